// The quick-connect box: a host or an address typed or taken from the history of earlier ones,
// anonymous or not, and the proxy set to go through. Also the list of proxy sets that the
// connection boxes offer.
#pragma once

#include <string>

#include "foundation/smallctl.h"
#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"

// Fills a drop-down list with the proxy sets ("n (host)"), and "Define new" last; httpOnly: the
// HTTP proxies of the sets, else the FTP ones with their method.
void FillProxyList(TComboBox* combo, bool httpOnly);

// One proxy set: its connect method and the firewall's logon. httpOnly: the HTTP proxy keys of
// the set (httphost, httpuser, httppass), the method fixed.
class TFireWallDlg : public tTovinForm {
public:
    explicit TFireWallDlg(TComponent* owner);
    const char* WindowClassName() const override { return "TFireWallDlg"; }
    TRadioGroup* ProxyMethod;
    TGroupBox* LogonGroup;
    TEdit* id_Change_Host;
    TEdit* id_Change_User;
    TEdit* id_Change_Pass;
    TButton* id_OK;
    TButton* Cancel;
    TButton* Button1;
    TTranslate* Translate1;
    TResolutionFix* ResolutionFix1;
    int SetNumber = 1;
    bool HttpOnly = false;

    void id_OKClick(TObject* sender);
};

// Fills the dialog with proxy set n.
void LoadFirewallDialog(TFireWallDlg& form);
// Edits proxy set n (from 1); true on OK, when the set was written.
bool ShowFirewallDialog(HWND owner, int n, bool httpOnly);

class TNewConnDlg : public tTovinForm {
public:
    explicit TNewConnDlg(TComponent* owner);
    const char* WindowClassName() const override { return "TNewConnDlg"; }
    TLabel* InfoText;
    TComboBox* Edit1;
    TCheckBox* CheckBox1;
    TCheckBox* CheckUseFirewall;
    TComboBox* FireWallCombo;
    TButton* EditFirewall;
    TButton* BtnOK;
    TButton* BtnCancel;
    TButton* HelpButton;
    TTranslate* Translate1;
    TResolutionFix* ResolutionFix1;
    bool AutoAnonymous = true;
    bool HttpListShown = false;
    bool ListFilled = false;

    void Edit1Change(TObject* sender);
    void CheckBox1Click(TObject* sender);
    void CheckUseFirewallClick(TObject* sender);
    void EditFirewallClick(TObject* sender);
    void FireWallComboChange(TObject* sender);
    void BtnOKClick(TObject* sender);
    // The proxy list for the address: HTTP proxies for an "http://" address, else FTP ones.
    void FollowAddress(bool force);
    bool DefineNewSelected() const;
};

// 1 OK, 2 Cancel; anonymous and proxy (0 = none) come back either way. On OK the address (with
// its password) comes back and the history keeps it without the password.
int ShowQuickConnectDialog(HWND owner, bool& anonymous, int& proxy, std::string& address, int maxLength);
