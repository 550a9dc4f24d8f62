// The drive tip: while a panel's drive list is dropped down, a borderless window beside it shows
// for each drive what it is (floppy size, removable disk, CD-ROM, network path, volume label,
// connection slot name, or the user's [DriveHints] text), row by row next to the list's rows.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

// The texts of one drive list: one per character "0".."Z" (empty = none), the network flag, and
// whether the list closed while they were built.
struct TDriveTipTexts {
    std::array<std::optional<std::string>, 'Z' - '0' + 1> text;
    bool network = false;
    bool aborted = false;
    std::optional<std::string>& At(char c) { return text[static_cast<size_t>(c - '0')]; }
};

// The text of one drive letter (before the [DriveHints] entry).
std::string DriveTipProbe(char letter);
// Builds the texts of a drive list's entries ("[-c-]"); stillOpen tells whether the list is
// still dropped down (checked before each entry, with pending messages processed).
TDriveTipTexts BuildDriveTipTexts(const std::vector<std::string>& entries, const std::function<bool()>& stillOpen);
// The width of the tip: the widest text that is not a single blank (with "Network
// Neighborhood" when the flag is set) + 8, or 0 when there is none.
int DriveTipWidth(const TDriveTipTexts& texts, const TCanvas& canvas);

class TDriveTip : public TForm {
public:
    explicit TDriveTip(TComponent* owner);
    TDriveTipTexts Texts;
    TComboBox* DriveList = nullptr;
    int ItemHeight = 16;
    int WindowHeight = 0;
    TColor TextColor = clBlack;
    TColor BackColor = clWhite;
    TFont TipFont;
    void FormCreate();
    void FormShow();
    void FormPaint();
};

// Opens the tip beside a dropped-down drive list; HideDriveTip frees it (safe when none).
void ShowDriveTip(TForm* owner, TComboBox* driveList, const TFont& font, TColor textColor, TColor backColor);
void HideDriveTip();
