// The modal base form and its modal loop.
#include "foundation/tovinform.h"

#include "platform/vcl/vclmsgs.h"
#include "platform/host/globalreset.h"
#include "platform/win16/user.h"

namespace {

// A function-local static is constructed on first use, so the hook can be set or cleared even
// while other static objects are still being initialised.
ModalShowHook& TheModalShowHook()
{
    static ModalShowHook hook;
    return hook;
}

const kvhost::GlobalReset kModalHookResetRegistered(kvhost::ResetStage::Foundation,
                                                    [] { TheModalShowHook() = nullptr; });

}  // namespace

void SetModalShowHook(ModalShowHook hook)
{
    TheModalShowHook() = std::move(hook);
}

tTovinForm::tTovinForm(TComponent* owner) : TForm(owner)
{
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetBorderIcons(biSystemMenu);
}

void tTovinForm::CreateParams(TCreateParams& params)
{
    // Each creation of the window starts as not modal. ShowModalFor therefore sets the flag only
    // after the handle exists.
    InModal = 0;
    TForm::CreateParams(params);
    if (auto* o = dynamic_cast<TWinControl*>(Owner()); o != nullptr)
        params.WndParent = o->Handle();
    else
        params.WndParent = GetLastActivePopup(Application->MainHandle());
    params.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
}

void tTovinForm::CloseOrCancel()
{
    // Inside the modal loop only the result is set; the loop then asks the close query and hides
    // the form itself.
    if (InModal)
        ModalResult = mrCancel;
    else
        Close();
}

void tTovinForm::WndProc(TMessage& m)
{
    if (m.Msg == WM_CLOSE) {
        CloseOrCancel();
        return;
    }
    TForm::WndProc(m);
}

void tTovinForm::ModalCloseQuery()
{
    if (!CloseQuery())
        ModalResult = 0;
}

WORD ShowModalFor(HWND owner, tTovinForm* form)
{
    if (TheModalShowHook())
        TheModalShowHook()(*form);
    form->Handle();
    form->InModal = 1;
    HWND remembered = GetActiveWindow();
    form->Show();
    HWND disabled = 0;
    if (owner != 0 && owner != GetDesktopWindow()) {
        disabled = owner;
    } else if (auto* o = dynamic_cast<TWinControl*>(form->Owner()); o != nullptr) {
        disabled = o->Handle();
    }
    // Only a window that was enabled is enabled again afterwards.
    if (disabled != 0 && IsWindowEnabled(disabled))
        EnableWindow(disabled, FALSE);
    else
        disabled = 0;
    form->Perform(CM_ACTIVATE, 0, 0);
    // Cleared after activation, so a result set by the hook or by CM_ACTIVATE handling is dropped;
    // an answer has to arrive through a message handled in the loop.
    form->ModalResult = 0;
    while (true) {
        // Termination ends the loop as Cancel without asking the close query, so a form cannot
        // refuse it.
        if (Application->Terminated()) {
            form->ModalResult = mrCancel;
            break;
        }
        if (form->ModalResult != 0) {
            form->ModalCloseQuery();
            if (form->ModalResult != 0)
                break;
        }
        Application->HandleMessage();
    }
    const WORD result = static_cast<WORD>(form->ModalResult);
    form->ModalResult = 0;
    form->Perform(CM_DEACTIVATE, 0, 0);
    // If the activation has moved to another window meanwhile, it is left there.
    if (GetActiveWindow() != form->Handle())
        remembered = 0;
    // The owner is enabled before the form hides; otherwise Windows finds it disabled and may
    // activate another program's window.
    if (disabled != 0)
        EnableWindow(disabled, TRUE);
    form->Hide();
    if (remembered != 0 && IsWindow(remembered))
        SetActiveWindow(remembered);
    return result;
}
