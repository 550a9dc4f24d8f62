/*
 * Edits the viewer's two printer fonts and four page margins, and wraps the system's printer
 * set-up dialog for shared use. Fonts and margins are loaded in FormShow and stored in OkClick,
 * with the margin text converted by the functions of the margins dialog. The printer follows
 * another path: its button calls RunPrinterSetup, which changes the shared Printer() object at
 * once and does not wait for OK. InchUnits is set on showing and must stay unchanged until OkClick
 * has read the edits.
 */
#include "viewer/printcnf.h"

#include <cstring>

#include "foundation/datetime.h"
#include "foundation/formbuttons.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/settings.h"
#include "foundation/translate.h"
#include "platform/vcl/printers.h"
#include "platform/win16/commdlg.h"
#include "platform/win16/profile.h"
#include "viewer/listerfont.h"
#include "viewer/margindl.h"
#include "viewer/viewsettings.h"

namespace {

// Same order as the Margins array. The list print uses the same key names, but these are read and
// written under the viewer's section, so the two sets of margins stay separate.
constexpr const char* kMarginKeys[4] = {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"};

// A missing key comes back as an empty string, which ShowFont takes as "use the default font".
std::string Setting(const char* key)
{
    char text[100] = "";
    GetPrivateProfileString(kListerSection, key, "", text, sizeof text, SettingsFilePath);
    return text;
}

// A font button with its "default" box: the setting as the caption, or the box checked.
void ShowFont(const char* key, TButton* button, TCheckBox* defaultBox)
{
    const std::string spec = Setting(key);
    if (spec.empty())
        defaultBox->SetChecked(true);
    else
        button->SetCaption(spec);
}

// Counterpart of ShowFont. The caption is stored only when the default box is clear and the text
// does not start with the placeholder's dot; otherwise null deletes the key, which ShowFont later
// shows as a checked box.
void WriteFont(const char* key, const TButton* button, const TCheckBox* defaultBox)
{
    const std::string caption = button->Caption();
    const bool keep = !defaultBox->Checked() && !caption.empty() && caption[0] != '.';
    WritePrivateProfileString(kListerSection, key, keep ? caption.c_str() : nullptr, SettingsFilePath);
}

// With no current printer the name is the same three dots that the button starts with.
std::string CurrentPrinterName()
{
    const TPrinterDevice* d = Printer()->Current();
    return d != nullptr ? d->Name : "...";
}

}  // namespace

bool RunPrinterSetup(HWND owner)
{
    std::string device, driver, port;
    Printer()->GetPrinter(device, driver, port);
    PRINTDLG pd;
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner;
    pd.Flags = PD_PRINTSETUP;
    // With a current printer the dialog opens on it; without one the handle is left alone and the
    // dialog makes its own choice.
    if (!device.empty())
        pd.hDevNames = kvwin::MakeDevNames(device, driver, port);
    const bool confirmed = PrintDlg(&pd) != FALSE;
    // The names are read from pd.hDevNames after the call because the dialog puts the user's
    // choice there. The printer object is changed only after a confirmed dialog whose names could
    // be read.
    if (confirmed && kvwin::ReadDevNames(pd.hDevNames, device, driver, port))
        Printer()->SetPrinter(device, driver, port);
    // The handle belongs to the caller of PrintDlg, so it is released after both OK and Cancel.
    if (pd.hDevNames != 0)
        GlobalFree(pd.hDevNames);
    return confirmed;
}

TPrintConfDlg::TPrintConfDlg(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Print configuration");
    SetClientWidth(360);
    SetClientHeight(250);
    HelpContext = 600;
    // These three helpers return the new control, so that callers can keep it in a member; the
    // fixed captions need no member and drop the result.
    auto label = [this](const char* caption, int left, int top, int width) {
        auto* l = new TLabel(this);
        l->SetParent(this);
        l->SetBounds(left, top + 4, width, 16);
        l->SetCaption(caption);
        return l;
    };
    auto button = [this](const char* name, int top) {
        auto* b = new TButton(this);
        b->Name = name;
        b->SetParent(this);
        b->SetBounds(90, top, 170, 25);
        b->SetCaption("...");
        return b;
    };
    auto box = [this](const char* name, int top) {
        auto* c = new TCheckBox(this);
        c->Name = name;
        c->SetParent(this);
        c->SetBounds(270, top + 4, 80, 17);
        c->SetCaption("&Default");
        return c;
    };
    label("Printer:", 8, 8, 80);
    PrinterButton = button("PrinterButton", 8);
    label("Fixed:", 8, 40, 80);
    id_PrinterButton = button("id_PrinterButton", 40);
    id_PrinterDefault = box("id_PrinterDefault", 40);
    label("Variable:", 8, 72, 80);
    id_PrinterVarButton = button("id_PrinterVarButton", 72);
    id_PrinterVarDefault = box("id_PrinterVarDefault", 72);
    const char* names[4] = {"&Left:", "&Right:", "&Top:", "&Bottom:"};
    for (int i = 0; i < 4; ++i) {
        // Lays the margins out in two rows of two: i = 3 gives top 106 + 30 = 136 and left 8 + 176
        // = 184.
        const int top = 106 + (i / 2) * 30, left = 8 + (i % 2) * 176;
        label(names[i], left, top, 60);
        Margins[i] = new TEdit(this);
        Margins[i]->SetParent(this);
        Margins[i]->SetBounds(left + 62, top, 70, 21);
        Units[i] = label("mm", left + 136, top, 30);
    }
    // Made with mrNone so that a click does not close the form before OkClick has written the
    // settings.
    Ok = MakeOkButton(this, "Ok", "OK", {90, 210, 85, 25}, mrNone);
    Ok->OnClick = [this](TObject* s) { OkClick(s); };
    Cancel = MakeCancelButton(this, "Cancel", {185, 210, 85, 25});
    MakeHelpButton(this, "id_globalhelp", {270, 210, 85, 25});
    Translate1 = new TTranslate(this);
    Translate1->Tag = 6300;
    // The caption is refreshed whatever the outcome; after Cancel the current printer is the old
    // one and its name is simply shown again.
    PrinterButton->OnClick = [this](TObject*) {
        RunPrinterSetup(Handle());
        PrinterButton->SetCaption(CurrentPrinterName());
    };
    // Font numbers 4 and 5 go with the keys Font4 and Font5 that FormShow and OkClick use. Only
    // the first handler limits the choice to fixed pitch faces.
    id_PrinterButton->OnClick = [this](TObject*) {
        ChooseListerFont(Handle(), 4, id_PrinterButton, id_PrinterDefault, CF_PRINTERFONTS | CF_FIXEDPITCHONLY);
    };
    id_PrinterVarButton->OnClick = [this](TObject*) {
        ChooseListerFont(Handle(), 5, id_PrinterVarButton, id_PrinterVarDefault, CF_PRINTERFONTS);
    };
    OnShow = [this](TObject* s) { FormShow(s); };
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

void TPrintConfDlg::FormShow(TObject*)
{
    ShowFont("Font4", id_PrinterButton, id_PrinterDefault);
    ShowFont("Font5", id_PrinterVarButton, id_PrinterVarDefault);
    if (Printer()->Current() != nullptr)
        PrinterButton->SetCaption(CurrentPrinterName());
    InchUnits = UseInchUnits();
    for (int i = 0; i < 4; ++i) {
        // A missing margin counts as 200, that is 20 mm, and a stored one is clamped before it is
        // shown.
        const int value = ClampMargin(GetPrivateProfileInt(kListerSection, kMarginKeys[i], 200, SettingsFilePath));
        Margins[i]->SetText(ShownMargin(value, InchUnits));
        Units[i]->SetCaption(LangStr(InchUnits ? 1352 : 1351));
    }
}

void TPrintConfDlg::OkClick(TObject*)
{
    WriteFont("Font4", id_PrinterButton, id_PrinterDefault);
    WriteFont("Font5", id_PrinterVarButton, id_PrinterVarDefault);
    // StoredMargin already returns a clamped number, so it is written as it is: with inches shown,
    // "1" is stored as 254, and text that is no number as 0.
    for (int i = 0; i < 4; ++i)
        WritePrivateProfileString(kListerSection, kMarginKeys[i],
                                  std::to_string(StoredMargin(Margins[i]->Text(), InchUnits)).c_str(),
                                  SettingsFilePath);
    ModalResult = mrOk;
}

bool ShowPrintConfDialog(HWND owner)
{
    // With a null owner the form's life is this scope, and each call starts with fresh controls.
    TPrintConfDlg dlg(nullptr);
    dlg.Position = TPosition::poScreenCenter;
    return ShowModalFor(owner != 0 ? owner : MainFormHandle(), &dlg) == mrOk;
}
