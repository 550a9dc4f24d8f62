/*
 * Lets the user edit a drive's volume label and hands the result to the file-system layer.
 * ShowVolumeLabelDialog sets the root path and the current label before the modal run, and OkClick
 * reads both back from the form. CheckVolumeLabel decides first: a refused label keeps the dialog
 * open for correction, while a failed write is reported and the dialog closes all the same. A
 * result of true therefore means that OK was accepted, not that the label was written.
 */
#include "mainwin/volumedlg.h"

#include <cstdio>

#include "foundation/fileio.h"
#include "foundation/formbuttons.h"
#include "foundation/langunit.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "foundation/programstart.h"
#include "platform/win16/msgbox.h"

namespace {

constexpr int kMaxLabel = 11;

// The characters DOS refuses in a volume label: " & ( ) * + , . / : ; < = > ? [ \ ] ^ | and the
// broken bar of the Windows code page (U+00A6 here).
bool ForbiddenInLabel(unsigned char c)
{
    // The hyphen (0x2D) lies just between two of the tested ranges and stays allowed.
    return c == 0x22 || c == 0x26 || (c >= 0x28 && c <= 0x2C) || c == 0x2E || c == 0x2F ||
           (c >= 0x3A && c <= 0x3F) || (c >= 0x5B && c <= 0x5E) || c == 0x7C;
}

void Warn(HWND owner, const std::string& text)
{
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBox(owner, text.c_str(), kApplicationTitle, MB_ICONEXCLAMATION);
}

}  // namespace

// The checks run in order and the first hit decides: a label of a blank followed by an asterisk
// gives 135, not 136. An empty label passes.
WORD CheckVolumeLabel(const std::string& label)
{
    if (label.empty())
        return 0;
    if (label[0] == ' ')
        return 135;
    // In UTF-8 the broken bar is the two bytes C2 A6, which the byte-wise test below cannot
    // recognise, so the pair is searched for as a whole.
    if (label.find("\xC2\xA6") != std::string::npos)
        return 136;
    for (unsigned char c : label)
        if (ForbiddenInLabel(c))
            return 136;
    return 0;
}

TVOLLABELDLG::TVOLLABELDLG(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Set volume label");
    SetClientWidth(258);
    SetClientHeight(64);
    HelpContext = 410;
    Volumelabel = new TLabel(this);
    Volumelabel->Name = "Volumelabel";
    Volumelabel->SetParent(this);
    Volumelabel->SetBounds(8, 10, 90, 16);
    Volumelabel->SetCaption("&Volume label:");
    idLabelName = new TEdit(this);
    idLabelName->Name = "idLabelName";
    idLabelName->SetParent(this);
    idLabelName->SetBounds(100, 6, 150, 21);
    idLabelName->SetMaxLength(kMaxLabel);
    // With mrNone the button does not end the dialog by itself; OkClick sets ModalResult once the
    // label has passed the check.
    Ok = MakeOkButton(this, "Ok", "OK", {40, 34, 85, 25}, mrNone);
    Ok->OnClick = [this](TObject* s) { OkClick(s); };
    Cancel = MakeCancelButton(this, "Cancel", {133, 34, 85, 25});
    Translate1 = new TTranslate(this);
    Translate1->Tag = 5820;
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

void TVOLLABELDLG::OkClick(TObject*)
{
    const std::string label = idLabelName->Text();
    if (const WORD refusal = CheckVolumeLabel(label)) {
        Warn(Handle(), LangStr(refusal));
        return;
    }
    if (!FsSetVolumeLabel(RootPath.c_str(), label.c_str())) {
        char text[512];
        std::snprintf(text, sizeof text, LangStr(0), label.c_str());
        Warn(Handle(), text);
    }
    ModalResult = mrOk;
}

bool ShowVolumeLabelDialog(HWND owner, const char* rootPath)
{
    TVOLLABELDLG dlg(nullptr);
    dlg.RootPath = std::string(rootPath ? rootPath : "").substr(0, MAX_PATH - 1);
    char label[64] = "";
    // A label that cannot be read is shown as an empty field, whatever the call left in the
    // buffer.
    if (!FsGetVolumeLabel(dlg.RootPath.c_str(), label, sizeof label))
        label[0] = 0;
    dlg.idLabelName->SetText(label);
    RECT list{};
    PanelListWindowRect(ActivePanel, list);
    // Centres the dialog over the active panel's list: with a list from 100 to 500 and a dialog
    // 260 wide, left is 100 + (400 - 260) / 2 = 170.
    dlg.SetBounds(list.left + ((list.right - list.left) - dlg.Width()) / 2,
                  list.top + ((list.bottom - list.top) - dlg.Height()) / 2, dlg.Width(), dlg.Height());
    return ShowModalFor(owner, &dlg) == mrOk;
}
