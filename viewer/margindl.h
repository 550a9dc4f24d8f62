// The margins and header dialog of the file-list print, and the [PrintDir] margins it edits.
// Margins are kept in whole tenths of a millimetre and shown in millimetres or inches by the
// system's measurement setting.
#pragma once

#include <string>

#include "foundation/tovinform.h"
#include "platform/vcl/stdctrls.h"
#include "viewer/printlayout.h"

class TTranslate;

// A stored value as the edits show it: two decimals with the locale's separator.
std::string ShownMargin(int tenths, bool inches);
// A typed value as it is stored: the number (0 when it is none) times 254 for inches or 10 for
// millimetres, truncated, held within 0 to 32767.
int StoredMargin(const std::string& text, bool inches);

// The settings section of the file-list print: margins, header text and font.
inline constexpr const char* kPrintDirSection = "PrintDir";

// [PrintDir] margins and header text (each margin held within 0 to 32767).
TPrintMargins ReadPrintMargins();
std::string ReadPrintHeaderText();
void WritePrintMargin(const char* key, int tenths);

class TMarginsDlg : public tTovinForm {
public:
    explicit TMarginsDlg(TComponent* owner);
    const char* WindowClassName() const override { return "TMarginsDlg"; }
    TEdit* LeftEdit;
    TEdit* RightEdit;
    TEdit* TopEdit;
    TEdit* BottomEdit;
    TEdit* HeaderEdit;
    TLabel* Units[5];
    TEdit* HeaderTextEdit;
    TButton* Ok;
    TButton* Cancel;
    TTranslate* Translate1;
    bool InchUnits = false;

    void FormShow(TObject* sender);
    void OkClick(TObject* sender);
};

// Runs the dialog for the owner (0: the main window); true when it ended with OK (the values are
// written then; Cancel writes nothing).
bool ShowMarginsDialog(HWND owner);
