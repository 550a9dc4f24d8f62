// The connection toolbar: built on the main form while a connection is open, taken away with the
// last one.
#include "foundation/ftptoolbar.h"

#include "foundation/langunit.h"
#include "foundation/mainport.h"
#include "foundation/menuwalk.h"
#include "foundation/registrations.h"
#include "foundation/settings.h"
#include "foundation/startconfig.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win16/messages.h"

TFtpToolbar FtpToolbar;
std::vector<HWND> ViewerWindowList;

namespace {

constexpr UINT kRereadPanels = WM_USER + 3;

bool AnyConnectionOpen()
{
    const TConnectionServices& connections = ConnectionServices();
    return connections.openSlotMask && connections.openSlotMask() != 0;
}

// The connection items of the form's menu.
void EnableConnectionItems(bool enable)
{
    if (MainFormPort().menu != nullptr)
        EnableConnectionMenuItems(MainFormPort().menu, enable);
}

void Relayout()
{
    if (MainFormPort().relayout)
        MainFormPort().relayout();
}

void BuildToolbar()
{
    TWinControl* form = MainFormPort().form;
    auto* bar = new TPanel(form);
    bar->SetParent(form);
    bar->BevelOuter = TPanelBevel::bvLowered;
    bar->TabStop = false;
    bar->SetBounds(0, 0, form->ClientWidth(), 29);
    FtpToolbar.bar = bar;
    auto* caption = new TLabel(bar);
    caption->SetParent(bar);
    caption->SetBounds(8, 7, 24, 13);
    caption->SetCaption("FTP");
    FtpToolbar.caption = caption;
    auto* modeLabel = new TLabel(bar);
    modeLabel->SetParent(bar);
    modeLabel->SetBounds(48, 7, 86, 13);
    FtpToolbar.modeLabel = modeLabel;
    auto* box = new TComboBox(bar);
    box->SetParent(bar);
    box->SetStyle(TComboBoxStyle::csDropDownList);
    box->TabStop = false;
    box->SetBounds(136, 4, 177, 21);
    FtpToolbar.modeBox = box;
    auto* button = new TButton(bar);
    button->SetParent(bar);
    button->TabStop = false;
    button->SetBounds(316, 4, 97, 21);
    FtpToolbar.disconnect = button;
    if (FtpToolbar.logList != nullptr) {
        FtpToolbar.logList->SetParent(bar);
        FtpToolbar.logList->SetBounds(416, 0, 300, 30);
        FtpToolbar.logList->Show();
    }
}

}  // namespace

int CreateFtpToolbar()
{
    if (const HWND main = MainFormPortWindow(); main != 0)
        SendMessage(main, kRereadPanels, 4, 0);
    // Without a main form there is no form to hold the toolbar.
    if (!AnyConnectionOpen() || MainFormPort().form == nullptr)
        return 0;
    if (FtpToolbar.bar == nullptr) {
        EnableConnectionItems(true);
        BuildToolbar();
    }
    FtpToolbar.modeLabel->SetCaption(LangStr(1155));
    FtpToolbar.disconnect->SetCaption(LangStr(1157));
    // The mode is taken first: refilling the box selects its first item for a moment, and its
    // change handler would take that for the user's choice.
    const int mode = FtpTransferMode == 'X' ? 0 : FtpTransferMode == 'A' ? 2 : 1;
    FtpToolbar.modeBox->ClearItems();
    for (const std::string& item : SplitAtLf(LangStr(1232)))
        FtpToolbar.modeBox->AddItem(item);
    FtpToolbar.modeBox->SetItemIndex(mode);
    Relayout();
    return 0;
}

int RemoveFtpToolbar()
{
    if (FtpToolbar.bar == nullptr)
        return 0;
    // The toolbar stays while a connection is open.
    if (AnyConnectionOpen())
        return 1;
    EnableConnectionItems(false);
    if (FtpToolbar.logList != nullptr) {
        // The log list is the form's; it stays, hidden, for the next bar.
        FtpToolbar.logList->Hide();
        FtpToolbar.logList->SetParent(MainFormPort().form);
    }
    delete FtpToolbar.bar;
    FtpToolbar.bar = nullptr;
    FtpToolbar.caption = FtpToolbar.modeLabel = nullptr;
    FtpToolbar.modeBox = nullptr;
    FtpToolbar.disconnect = nullptr;
    Relayout();
    if (const HWND main = MainFormPortWindow(); main != 0)
        SendMessage(main, kRereadPanels, 4, 0);
    return 0;
}

