/*
 * Converts page margins between whole tenths of a millimetre, as stored, and text in millimetres
 * or inches, as typed, and runs the dialog that edits them together with the header text. FormShow
 * reads the settings and passes each margin through ShownMargin; OkClick sends the edits back
 * through StoredMargin and WritePrintMargin. InchUnits is fixed in FormShow and used again in
 * OkClick, so text is read in the unit it was shown in. The conversion, reading and writing
 * functions also serve the other print dialogs.
 */
#include "viewer/margindl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/datetime.h"
#include "foundation/formbuttons.h"
#include "foundation/general.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/settings.h"
#include "foundation/translate.h"
#include "platform/win16/profile.h"

namespace {

constexpr const char* kSection = kPrintDirSection;
// The order must match the edits array in OkClick, which pairs key and edit by index.
constexpr const char* kMarginKeys[5] = {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin", "HeaderMargin"};

// The clamp covers values edited by hand in the settings file, so callers get a margin within the
// allowed range.
int ReadMargin(const char* key, int defaultValue)
{
    return ClampMargin(GetPrivateProfileInt(kSection, key, defaultValue, SettingsFilePath));
}

TEdit* AddEdit(TMarginsDlg* form, const char* name, int top)
{
    auto* e = new TEdit(form);
    e->Name = name;
    e->SetParent(form);
    e->SetBounds(90, top, 70, 21);
    return e;
}

TLabel* AddLabel(TMarginsDlg* form, const char* caption, int left, int top, int width)
{
    auto* l = new TLabel(form);
    l->SetParent(form);
    l->SetBounds(left, top + 3, width, 16);
    l->SetCaption(caption);
    return l;
}

}  // namespace

std::string ShownMargin(int tenths, bool inches)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", inches ? tenths / 254.0 : tenths * 0.1);
    std::string shown = text;
    const size_t dot = shown.find('.');
    if (dot != std::string::npos)
        shown.replace(dot, 1, DecimalSeparator);
    return shown;
}

// Truncation undoes the rounding of ShownMargin in cases such as 0.79 inches: 0.79 * 254 = 200.66,
// which is stored as 200 again.
int StoredMargin(const std::string& text, bool inches)
{
    std::string number = text;
    // The locale's separator is read as the decimal point.
    if (std::strcmp(DecimalSeparator, ".") != 0) {
        // Only the first separator is replaced.
        const size_t at = number.find(DecimalSeparator);
        if (at != std::string::npos)
            number.replace(at, std::strlen(DecimalSeparator), ".");
    }
    const double value = StrToRealSafe(number.c_str()) * (inches ? 254.0 : 10.0);
    if (!std::isfinite(value))
        return 0;
    // The value is brought within a billion either way before the cast, because converting a
    // double that does not fit the integer type is undefined. Infinity and NaN have already been
    // turned into 0 above.
    return ClampMargin(static_cast<long long>(std::trunc(std::clamp(value, -1e9, 1e9))));
}

// The defaults are 20 mm for the four page margins and 5 mm for the header.
TPrintMargins ReadPrintMargins()
{
    TPrintMargins m;
    m.Left = ReadMargin("LeftMargin", 200);
    m.Right = ReadMargin("RightMargin", 200);
    m.Top = ReadMargin("TopMargin", 200);
    m.Bottom = ReadMargin("BottomMargin", 200);
    m.Header = ReadMargin("HeaderMargin", 50);
    return m;
}

std::string ReadPrintHeaderText()
{
    char text[260] = "";
    // The default text comes from the language strings and applies while the key is missing.
    GetPrivateProfileString(kSection, "HeaderText", LangStr(1437), text, sizeof text, SettingsFilePath);
    return text;
}

// Clamps on writing as well, since values also arrive from margins dragged in the print preview.
void WritePrintMargin(const char* key, int tenths)
{
    WritePrivateProfileString(kSection, key, std::to_string(ClampMargin(tenths)).c_str(), SettingsFilePath);
}

TMarginsDlg::TMarginsDlg(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Print margins and header");
    SetClientWidth(330);
    SetClientHeight(250);
    HelpContext = 650;
    auto* margins = new TGroupBox(this);
    margins->SetParent(this);
    margins->SetBounds(8, 4, 314, 150);
    margins->SetCaption("Margins:");
    // These three arrays run in parallel, one entry per row. The third holds the addresses of the
    // members, so the loop can store each new edit in its own field.
    const char* labels[5] = {"&Left:", "&Right:", "&Top:", "&Bottom:", "&Header:"};
    const char* names[5] = {"LeftEdit", "RightEdit", "TopEdit", "BottomEdit", "HeaderEdit"};
    TEdit** edits[5] = {&LeftEdit, &RightEdit, &TopEdit, &BottomEdit, &HeaderEdit};
    for (int i = 0; i < 5; ++i) {
        const int top = 22 + i * 25;
        AddLabel(this, labels[i], 20, top, 66);
        *edits[i] = AddEdit(this, names[i], top);
        Units[i] = AddLabel(this, "mm", 166, top, 30);
        Units[i]->Name = "mm" + std::to_string(i + 1);
    }
    auto* header = new TGroupBox(this);
    header->SetParent(this);
    header->SetBounds(8, 158, 314, 54);
    header->SetCaption("Header");
    AddLabel(this, "Header te&xt:", 20, 176, 80);
    HeaderTextEdit = new TEdit(this);
    HeaderTextEdit->Name = "HeaderTextEdit";
    HeaderTextEdit->SetParent(this);
    HeaderTextEdit->SetBounds(104, 176, 210, 21);
    // 259 characters plus the terminating zero fill the 260 byte buffer of ReadPrintHeaderText; a
    // longer text would be cut when read back.
    HeaderTextEdit->SetMaxLength(259);
    AddLabel(this, "Example: %d - Page %p/%t   ->   c:\\ - Page 1/3", 8, 200, 314);
    Ok = MakeOkButton(this, "Ok", "OK", {76, 220, 85, 25}, mrNone);
    Ok->OnClick = [this](TObject* s) { OkClick(s); };
    Cancel = MakeCancelButton(this, "Cancel", {170, 220, 85, 25});
    Translate1 = new TTranslate(this);
    Translate1->Tag = 6300;
    OnShow = [this](TObject* s) { FormShow(s); };
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

void TMarginsDlg::FormShow(TObject*)
{
    HeaderTextEdit->SetText(ReadPrintHeaderText());
    // Asked anew at each showing, so a changed measurement setting takes effect the next time the
    // dialog opens.
    InchUnits = UseInchUnits();
    const TPrintMargins m = ReadPrintMargins();
    const int values[5] = {m.Left, m.Right, m.Top, m.Bottom, m.Header};
    TEdit* edits[5] = {LeftEdit, RightEdit, TopEdit, BottomEdit, HeaderEdit};
    const std::string unit = LangStr(InchUnits ? 1352 : 1351);
    for (int i = 0; i < 5; ++i) {
        edits[i]->SetText(ShownMargin(values[i], InchUnits));
        Units[i]->SetCaption(unit);
    }
}

void TMarginsDlg::OkClick(TObject*)
{
    // Cuts the text to the length the reader can take, whatever the edit let through.
    WritePrivateProfileString(kSection, "HeaderText", HeaderTextEdit->Text().substr(0, 259).c_str(), SettingsFilePath);
    TEdit* edits[5] = {LeftEdit, RightEdit, TopEdit, BottomEdit, HeaderEdit};
    for (int i = 0; i < 5; ++i)
        WritePrintMargin(kMarginKeys[i], StoredMargin(edits[i]->Text(), InchUnits));
    // Set last, because it ends the modal run with the result that ShowMarginsDialog reports as
    // true.
    ModalResult = mrOk;
}

bool ShowMarginsDialog(HWND owner)
{
    TMarginsDlg dlg(nullptr);
    dlg.Position = TPosition::poScreenCenter;
    return ShowModalFor(owner != 0 ? owner : MainFormHandle(), &dlg) == mrOk;
}
