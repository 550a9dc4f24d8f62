// COMMDLG's open and save dialogs, and the one file dialog behind them and behind comdlg32's.
#pragma once

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win16/wintypes.h"

// The record of the open and save dialogs (72 bytes in its 16-bit layout, 76 in its 32-bit one;
// pointers are as wide as a pointer here).
struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPSTR lpstrFile;
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
};
constexpr DWORD kOpenFileNameSize16 = 72;

constexpr DWORD OFN_READONLY = 0x1;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
constexpr DWORD OFN_HIDEREADONLY = 0x4;

// GetOpenFileName / GetSaveFileName: TRUE when the user chose a file (its path is in lpstrFile).
BOOL GetOpenFileName(OPENFILENAME* record);
BOOL GetSaveFileName(OPENFILENAME* record);

namespace kvwin {

// What a file dialog is asked for, taken from either record.
struct FileDialogRequest {
    bool save = false;
    HWND owner = 0;
    std::vector<std::pair<std::string, std::string>> filters;  // description, patterns (";")
    DWORD filterIndex = 0;                                     // 1 = the first filter
    std::string startName;                                     // the file buffer's text
    std::string initialDir;                                    // Windows path
    std::string title;
    DWORD flags = 0;
};

// The filter list of a record: pairs of zero-terminated texts, ending in an empty text.
std::vector<std::pair<std::string, std::string>> ParseFilterList(LPCSTR filter);

// Whether a file dialog's filter patterns (";" between them) list a host file: a pattern matches
// its name, or the patterns name "*.exe" and the file is a program without an extension (programs
// here seldom carry one, and the process layer starts such a file as "*.exe" would be started).
bool FilterListsFile(const std::string& patterns, const std::string& hostPath);

// Shows the dialog; the chosen file as a Windows path, nothing when the user cancelled. Without
// a Qt application (and without a hook) the dialog answers as cancelled.
std::optional<std::string> RunFileDialog(const FileDialogRequest& request);

// Replaces the dialog by a function (tests, scripted runs); nil restores the dialog.
using FileDialogHook = std::function<std::optional<std::string>(const FileDialogRequest&)>;
void SetFileDialogHook(FileDialogHook hook);

// Puts a chosen path into a record's file buffer, name title buffer and offsets; false when the
// buffer is too small (Windows fails the dialog then).
bool StoreChosenFile(const std::string& chosen, LPSTR file, DWORD maxFile, LPSTR fileTitle,
                     DWORD maxFileTitle, WORD& nameOffset, WORD& extensionOffset);

// Runs the dialog for either record (16-bit or 32-bit layout) whose size field is recordSize or
// the record's size here; TRUE when a file was chosen and stored.
template <typename Record>
BOOL RunFileRecord(Record* o, bool save, DWORD recordSize)
{
    if (o == nullptr || (o->lStructSize != recordSize && o->lStructSize != sizeof(Record)))
        return FALSE;
    FileDialogRequest r;
    r.save = save;
    r.owner = o->hwndOwner;
    r.filters = ParseFilterList(o->lpstrFilter);
    r.filterIndex = o->nFilterIndex;
    if (o->lpstrFile != nullptr && o->nMaxFile > 0)
        r.startName.assign(o->lpstrFile, strnlen(o->lpstrFile, o->nMaxFile));
    r.initialDir = o->lpstrInitialDir ? o->lpstrInitialDir : "";
    r.title = o->lpstrTitle ? o->lpstrTitle : "";
    r.flags = o->Flags;
    const std::optional<std::string> chosen = RunFileDialog(r);
    return chosen && StoreChosenFile(*chosen, o->lpstrFile, o->nMaxFile, o->lpstrFileTitle,
                                     o->nMaxFileTitle, o->nFileOffset, o->nFileExtension);
}

}  // namespace kvwin

// ---- the colour dialog ----

// The record of ChooseColor (its fields as the 16-bit and 32-bit records name them; colours are
// 0x00BBGGRR).
struct CHOOSECOLOR {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    DWORD rgbResult;
    DWORD* lpCustColors;   // the sixteen custom colours, read and written back
    DWORD Flags;
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
};
constexpr DWORD CC_RGBINIT = 0x1;
constexpr DWORD CC_FULLOPEN = 0x2;

// TRUE when the user chose a colour (rgbResult); the custom colours the user set come back in
// lpCustColors. CC_RGBINIT starts from rgbResult.
BOOL ChooseColor(CHOOSECOLOR* record);

namespace kvwin {
// Replaces the colour dialog by a function (tests): it gets the start colour and the custom
// colours and answers the chosen colour, or nothing for Cancel.
using ColorDialogHook = std::function<std::optional<DWORD>(DWORD start, DWORD* customColors)>;
void SetColorDialogHook(ColorDialogHook hook);
}  // namespace kvwin

// ---- the font dialog ----

#include "platform/win16/gdi.h"

// The record of the font dialog.
struct CHOOSEFONT {
    DWORD lStructSize = 0;
    HWND hwndOwner = 0;
    HDC hDC = 0;                   // the printer's context for CF_PRINTERFONTS
    LOGFONT* lpLogFont = nullptr;  // in (CF_INITTOLOGFONTSTRUCT) and out
    int iPointSize = 0;            // out: tenths of a point
    DWORD Flags = 0;
    DWORD rgbColors = 0;
    LPARAM lCustData = 0;
    void* lpfnHook = nullptr;
    LPCSTR lpTemplateName = nullptr;
    HINSTANCE hInstance = 0;
    LPSTR lpszStyle = nullptr;
    WORD nFontType = 0;            // out: the *_FONTTYPE bits
    int nSizeMin = 0;              // points, with CF_LIMITSIZE
    int nSizeMax = 0;
};

constexpr DWORD CF_SCREENFONTS = 0x1;
constexpr DWORD CF_PRINTERFONTS = 0x2;
constexpr DWORD CF_BOTH = 0x3;
constexpr DWORD CF_SHOWHELP = 0x4;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x40;
constexpr DWORD CF_EFFECTS = 0x100;
constexpr DWORD CF_ANSIONLY = 0x400;
constexpr DWORD CF_NOVECTORFONTS = 0x800;
constexpr DWORD CF_LIMITSIZE = 0x2000;
constexpr DWORD CF_FIXEDPITCHONLY = 0x4000;
constexpr DWORD CF_FORCEFONTEXIST = 0x10000;
constexpr DWORD CF_SCALABLEONLY = 0x20000;
constexpr DWORD CF_TTONLY = 0x40000;

constexpr WORD BOLD_FONTTYPE = 0x0100;
constexpr WORD ITALIC_FONTTYPE = 0x0200;
constexpr WORD REGULAR_FONTTYPE = 0x0400;
constexpr WORD SCREEN_FONTTYPE = 0x2000;
constexpr WORD PRINTER_FONTTYPE = 0x4000;

// ChooseFont: Windows shows the font dialog and fills the record's logical font, point size and
// font type on OK (TRUE); FALSE on cancel, the record unchanged. Here Qt's font dialog; heights
// are screen pixels (96 per inch) for screen and printer fonts alike, as the Windows dialog
// returns them.
BOOL ChooseFont(CHOOSEFONT* record);

namespace kvwin {

// What the font dialog is asked for.
struct FontDialogRequest {
    HWND owner = 0;
    LOGFONT initial;      // the record's font when CF_INITTOLOGFONTSTRUCT, else a blank one
    DWORD flags = 0;
    int sizeMin = 0;      // points; 0 = no limit
    int sizeMax = 0;
};

// Replaces the dialog by a function (scripted runs) that returns the chosen font or nothing for
// cancel; nil restores the dialog.
using FontDialogHook = std::function<std::optional<LOGFONT>(const FontDialogRequest&)>;
void SetFontDialogHook(FontDialogHook hook);

// The point size of a logical font's height in screen pixels (a cell height counts as the
// character height); at least 1.
int PointsOfHeight(int height);

}  // namespace kvwin

// ---- the print dialog ----

#include "platform/win16/globalmem.h"

// The record of the print and printer set-up dialogs.
struct PRINTDLG {
    DWORD lStructSize = 0;
    HWND hwndOwner = 0;
    HGLOBAL hDevMode = 0;   // not used here: the printer's settings stay Qt's
    HGLOBAL hDevNames = 0;  // a DEVNAMES block: in, the printer to show; out, the one chosen
    HDC hDC = 0;
    DWORD Flags = 0;
    WORD nFromPage = 0;
    WORD nToPage = 0;
    WORD nMinPage = 0;
    WORD nMaxPage = 0;
    WORD nCopies = 1;
    HINSTANCE hInstance = 0;
};

// The header of a device-names block; the zero-terminated driver, device and port names follow
// at the offsets (bytes from the block's start).
struct DEVNAMES {
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
};

constexpr DWORD PD_ALLPAGES = 0x0;
constexpr DWORD PD_SELECTION = 0x1;
constexpr DWORD PD_PAGENUMS = 0x2;
constexpr DWORD PD_NOSELECTION = 0x4;
constexpr DWORD PD_NOPAGENUMS = 0x8;
constexpr DWORD PD_PRINTTOFILE = 0x20;
constexpr DWORD PD_PRINTSETUP = 0x40;
constexpr DWORD PD_RETURNDC = 0x100;
constexpr DWORD PD_DISABLEPRINTTOFILE = 0x80000;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x100000;

// PrintDlg: Windows shows the print dialog (or, with PD_PRINTSETUP, the printer set-up) and on
// OK (TRUE) puts the chosen printer into hDevNames (a new block; the caller frees it) and the
// range into Flags, nFromPage and nToPage. Here Qt's print dialog over the printer object's
// printers; a file printer's file name goes to the printer object (OutputFileName) and sets
// PD_PRINTTOFILE. The printer object's current printer does not change: the caller applies the
// names.
BOOL PrintDlg(PRINTDLG* record);

namespace kvwin {

// A device-names block of the three names (device at offset 8, then driver, then port), and the
// names read from one; false for a handle that is no such block.
HGLOBAL MakeDevNames(const std::string& device, const std::string& driver, const std::string& port);
bool ReadDevNames(HGLOBAL block, std::string& device, std::string& driver, std::string& port);

}  // namespace kvwin
