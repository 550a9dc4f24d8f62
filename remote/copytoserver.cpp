/*
 * Shows a modal box with an editable target and the name of the stored session it goes to.
 * ShowCopyToServerDialog puts the caller's strings into the controls, runs the form and copies the
 * controls back. In between, Button3Click may replace both the session and the target, so the
 * controls hold the only current values while the box is open.
 */
#include "remote/copytoserver.h"

#include <QApplication>

#include "foundation/formbuttons.h"
#include "platform/vcl/forms.h"
#include "remote/ftpini.h"
#include "remote/sessiondlg.h"

namespace {

constexpr int kTextBase = 6050;
// Limits both the typed target and the session name asked of ShowConnectDialog.
constexpr int kRoom = 255;

}  // namespace

TButtonEditBox::TButtonEditBox(TComponent* owner) : tTovinForm(owner)
{
    SetClientWidth(392);
    SetClientHeight(132);
    Position = TPosition::poScreenCenter;
    InfoText = new TLabel(this);
    InfoText->SetParent(this);
    InfoText->SetBounds(8, 8, 376, 14);
    Input1 = new TEdit(this);
    Input1->Name = "Input1";
    Input1->SetParent(this);
    Input1->SetBounds(8, 26, 376, 21);
    Input1->SetMaxLength(kRoom);
    Button3 = new TButton(this);
    Button3->Name = "Button3";
    Button3->SetParent(this);
    Button3->SetBounds(8, 58, 128, 25);
    Button3->SetCaption("&Copy to server:");
    Button3->OnClick = [this](TObject* s) { Button3Click(s); };
    SessionName = new TLabel(this);
    SessionName->SetParent(this);
    SessionName->SetBounds(144, 63, 240, 14);
    Button1 = MakeOkButton(this, "Button1", "OK", {8, 98, 96, 26});
    Button2 = MakeCancelButton(this, "Button2", {116, 98, 96, 26});
    Translate1 = new TTranslate(this);
    Translate1->Tag = kTextBase;
    ResolutionFix1 = new TResolutionFix(this);
    SetActiveControl(Input1);
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

void TButtonEditBox::Button3Click(TObject*)
{
    // The current session goes in as the starting value; label and target change only when the
    // pick succeeds, and then together. A target typed earlier is overwritten by the session's
    // directory.
    std::string name = SessionName->Caption();
    if (ShowConnectDialog(Handle(), name, kRoom)) {
        SessionName->SetCaption(name);
        Input1->SetText(ReadSessionDirectory(name));
    }
    Input1->SetFocus();
}

int ShowCopyToServerDialog(HWND owner, const std::string& prompt, const std::string& caption, std::string& sessionName,
                           std::string& target)
{
    // Without a running QApplication the answer is the same as Cancel, and both strings stay
    // untouched.
    if (QApplication::instance() == nullptr)
        return 2;
    TButtonEditBox dlg(Application != nullptr ? Application->MainForm : nullptr);
    dlg.SetCaption(caption);
    dlg.InfoText->SetCaption(prompt);
    dlg.Input1->SetText(target);
    dlg.SessionName->SetCaption(sessionName);
    const bool ok = ShowModalFor(owner, &dlg) == mrOk;
    target = dlg.Input1->Text();
    sessionName = dlg.SessionName->Caption();
    return ok ? 1 : 2;
}
