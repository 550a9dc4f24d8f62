/*
 * Runs the quick-connect box and the box that edits one proxy set, both on top of the connection
 * settings file. ShowQuickConnectDialog seeds TNewConnDlg from the history and the caller's
 * values, runs it modally and reads the controls back; meanwhile FollowAddress keeps the proxy
 * list in step with the kind of address typed. Row i of that list stands for proxy set i + 1 and
 * the last row defines a new set, so the row index alone tells which set to edit. Loading and
 * saving a set must use the same key names, formed by FirewallKeyName.
 */
#include "remote/quickconnect.h"

#include <QApplication>
#include <strings.h>

#include <algorithm>
#include <vector>

#include "foundation/formbuttons.h"
#include "foundation/inputdlg.h"
#include "foundation/langunit.h"
#include "foundation/startup.h"
#include "platform/vcl/forms.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"
#include "remote/ftpini.h"
#include "remote/httpget.h"

// ---- helpers ----

namespace {

constexpr int kHelpContext = 480;
// Serves both as the visible rows of the drop-down and as the number of addresses kept in the
// settings file.
constexpr int kHistoryRows = 20;
constexpr size_t kHostRoom = 258;
constexpr const char* kHistorySection = "OldConnections";

bool IsHttpAddress(const std::string& text) { return strncasecmp(text.c_str(), "HTTP://", 7) == 0; }

// The marker a connect method adds to an FTP proxy's text.
const char* MethodMarker(int method)
{
    // The numbers are row indexes of kConnectMethods. A method without a marker adds nothing, so
    // with no host the set's text stays empty.
    switch (method) {
    case 4: return LangStr(1411);
    case 5: return " <HTTP>";
    case 6: return " <SOCKS4>";
    case 7: return " <SOCKS5>";
    case 9: return " <HTTP CONNECT>";
    default: return "";
    }
}

// The text of proxy set n in the list; empty ends the list.
std::string ProxyText(int n, bool httpOnly, bool& emptyMarker)
{
    emptyMarker = false;
    if (httpOnly) {
        std::string host = ReadFtpSetting("firewall", FirewallKeyName("httphost", n).c_str());
        // Set 1 without an HTTP host of its own falls back to the plain "host" key; for a later
        // set an empty host ends the list.
        if (host.empty() && n == 1)
            host = ReadFtpSetting("firewall", "host");
        return host;
    }
    std::string text = ReadFtpSetting("firewall", FirewallKeyName("host", n).c_str());
    const std::string methodKey = FirewallKeyName("Method", n);
    const int method = ReadFtpNumber("firewall", methodKey.c_str(), -1);
    // The marker counts as text: a set with method 6 and no host reads " <SOCKS4>" and is not
    // taken for an empty one.
    text += MethodMarker(method);
    // A set with a stored method but no text gets a placeholder, because an empty text would end
    // the list here and hide the sets after it.
    if (text.empty() && !ReadFtpSetting("firewall", methodKey.c_str()).empty()) {
        text = "<EMPTY>";
        emptyMarker = true;
    }
    return text;
}

}  // namespace

// ---- the proxy list ----

void FillProxyList(TComboBox* combo, bool httpOnly)
{
    combo->ClearItems();
    int emptyRunStart = -1;
    for (int n = 1;; ++n) {
        bool emptyMarker = false;
        const std::string text = ProxyText(n, httpOnly, emptyMarker);
        if (text.empty())
            break;
        if (!emptyMarker)
            emptyRunStart = -1;
        else if (emptyRunStart < 0)
            emptyRunStart = combo->ItemCount();
        combo->AddItem(std::to_string(n) + " (" + text.substr(0, kHostRoom) + ")");
    }
    // Only placeholders at the end are removed; one between real sets stays, so that row i remains
    // set i + 1. With the rows host, <EMPTY>, <EMPTY> the run starts at 1, both are deleted, and
    // "Define new" lands at index 1, which offers set 2 again.
    while (!httpOnly && emptyRunStart >= 0 && combo->ItemCount() > emptyRunStart)
        combo->DeleteItem(combo->ItemCount() - 1);
    combo->AddItem(LangStr(1420));
    // Each fill resets the selection, so a caller that wants another row must select it
    // afterwards.
    combo->SetItemIndex(0);
}

// ---- TFireWallDlg ----

namespace {

constexpr int kFirewallHelpContext = 470;
constexpr int kFirewallTextBase = 6010;
// Both method constants are indexes into kConnectMethods, and the same index is stored under
// "Method"; reordering the table would change what saved sets mean.
constexpr int kHttpMethod = 5;
constexpr int kTransparentMethod = 4;

// The connect methods in the order of their numbers in the settings file.
const char* const kConnectMethods[] = {
    "Send command &USER user@hostname",
    "Send command S&ITE (with logon)",
    "Send command &OPEN ",
    "USER user@firewalluser@hostname / PASS pass@firewallpass",
    "Transparent",
    "HTTP Proxy with FTP support",
    "SOCKS4",
    "SOCKS5 (basic authentication)",
    "USER user@hostname firewalluser PASS pass ACCT firewallpass",
    "HTTP CONNECT",
};

TEdit* MakeLogonEdit(TFireWallDlg* form, TGroupBox* group, const char* name, const char* caption, int top)
{
    auto* label = new TLabel(form);
    label->SetParent(group);
    label->SetBounds(8, top + 3, 96, 14);
    label->SetCaption(caption);
    auto* edit = new TEdit(form);
    edit->Name = name;
    edit->SetParent(group);
    edit->SetBounds(108, top, 272, 21);
    edit->SetMaxLength(255);
    return edit;
}

// Replaces what follows the last colon, or adds a port where there is none: "proxy:21" and "proxy"
// both become "proxy:8080".
std::string PortTo8080(const std::string& host)
{
    const size_t colon = host.rfind(':');
    return (colon == std::string::npos ? host : host.substr(0, colon)) + ":8080";
}

// The stored form is scrambled and is turned back in place, so these keys must be written with
// WriteFtpPassword, as id_OKClick does.
std::string ReadProxyPassword(const char* base, int n)
{
    std::string password = ReadFtpSetting("firewall", FirewallKeyName(base, n).c_str());
    UnscramblePassword(password);
    return password;
}

}  // namespace

TFireWallDlg::TFireWallDlg(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Firewall settings");
    SetClientWidth(404);
    SetClientHeight(396);
    HelpContext = kFirewallHelpContext;
    Position = TPosition::poScreenCenter;
    ProxyMethod = new TRadioGroup(this);
    ProxyMethod->Name = "ProxyMethod";
    ProxyMethod->SetParent(this);
    ProxyMethod->SetBounds(8, 8, 388, 226);
    ProxyMethod->SetCaption("Connect method");
    for (const char* method : kConnectMethods)
        ProxyMethod->AddItem(method);
    LogonGroup = new TGroupBox(this);
    LogonGroup->SetParent(this);
    LogonGroup->SetBounds(8, 240, 388, 112);
    LogonGroup->SetCaption("Firewall logon");
    id_Change_Host = MakeLogonEdit(this, LogonGroup, "id_Change_Host", "&Host name:", 18);
    id_Change_User = MakeLogonEdit(this, LogonGroup, "id_Change_User", "&User name:", 44);
    id_Change_Pass = MakeLogonEdit(this, LogonGroup, "id_Change_Pass", "&Password:", 70);
    id_Change_Pass->SetPasswordChar('*');
    id_Change_Pass->SetMaxLength(MaxStoredPasswordLength);
    auto* warning = new TLabel(this);
    warning->SetParent(LogonGroup);
    warning->SetBounds(108, 94, 272, 14);
    warning->SetCaption("Warning: Storing the password is insecure!");
    // With mrNone the button does not close the box by itself; id_OKClick sets ModalResult once
    // the settings are written.
    id_OK = MakeOkButton(this, "id_OK", "OK", {8, 362, 96, 26}, mrNone);
    id_OK->OnClick = [this](TObject* s) { id_OKClick(s); };
    Cancel = MakeCancelButton(this, "Cancel", {116, 362, 96, 26});
    Button1 = new TButton(this);
    Button1->Name = "Button1";
    Button1->SetParent(this);
    Button1->SetBounds(224, 362, 96, 26);
    Button1->SetCaption("&Help");
    Button1->OnClick = [this](TObject*) { Application->HelpContext(HelpContext); };
    Translate1 = new TTranslate(this);
    Translate1->Tag = kFirewallTextBase;
    ResolutionFix1 = new TResolutionFix(this);
    SetActiveControl(id_Change_Host);
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

// SetNumber and HttpOnly are read from the form, so both must be set before this call.
void LoadFirewallDialog(TFireWallDlg& form)
{
    const int n = form.SetNumber;
    if (form.HttpOnly) {
        form.ProxyMethod->SetItemIndex(kHttpMethod);
        // The method is shown but locked, since id_OKClick stores none for an HTTP-only set.
        form.ProxyMethod->SetEnabled(false);
        std::string host = ReadFtpSetting("firewall", FirewallKeyName("httphost", n).c_str());
        // Set 1 borrows the plain "host" value while it has no HTTP host, with the port changed to
        // 8080. This is a proposal only, until OK stores it under "httphost".
        if (host.empty() && n == 1) {
            host = ReadFtpSetting("firewall", "host");
            if (!host.empty())
                host = PortTo8080(host);
        }
        form.id_Change_Host->SetText(host);
        form.id_Change_User->SetText(ReadFtpSetting("firewall", FirewallKeyName("httpuser", n).c_str()));
        form.id_Change_Pass->SetText(ReadProxyPassword("httppass", n));
        return;
    }
    const int method = ReadFtpNumber("firewall", FirewallKeyName("Method", n).c_str(), 0);
    // A stored number outside the table, such as 12, selects method 0.
    form.ProxyMethod->SetItemIndex(method >= 0 && method < form.ProxyMethod->ItemCount() ? method : 0);
    form.id_Change_Host->SetText(ReadFtpSetting("firewall", FirewallKeyName("host", n).c_str()));
    form.id_Change_User->SetText(ReadFtpSetting("firewall", FirewallKeyName("username", n).c_str()));
    form.id_Change_Pass->SetText(ReadProxyPassword("password", n));
}

void TFireWallDlg::id_OKClick(TObject*)
{
    const int n = SetNumber;
    const std::string host = id_Change_Host->Text();
    const std::string user = id_Change_User->Text();
    const std::string pass = id_Change_Pass->Text();
    auto key = [n](const char* base) { return FirewallKeyName(base, n); };
    bool ok = true;
    if (HttpOnly) {
        // The write stands to the left of "&& ok" so that it runs even after an earlier one
        // failed; swapped, the remaining keys would be skipped.
        ok = WriteFtpSetting("firewall", key("httphost").c_str(), host) && ok;
        ok = WriteFtpSetting("firewall", key("httpuser").c_str(), host.empty() ? std::string() : user) && ok;
        ok = WriteFtpPassword("firewall", key("httppass").c_str(), host.empty() ? std::string() : pass) && ok;
    } else {
        const int method = ProxyMethod->ItemIndex();
        // The transparent method keeps its logon without a host; for the other methods an empty
        // host clears the user name and password too.
        const bool logon = !host.empty() || method == kTransparentMethod;
        ok = WriteFtpSetting("firewall", key("Method").c_str(), std::to_string(std::max(method, 0))) && ok;
        ok = WriteFtpSetting("firewall", key("host").c_str(), host) && ok;
        ok = WriteFtpSetting("firewall", key("username").c_str(), logon ? user : std::string()) && ok;
        ok = WriteFtpPassword("firewall", key("password").c_str(), logon ? pass : std::string()) && ok;
    }
    // ModalResult is left alone after a failed write, so the box stays open with what the user
    // typed.
    if (!ok) {
        MessageBox(Handle(), "The connection settings file could not be written!", "ftp", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    ModalResult = mrOk;
}

bool ShowFirewallDialog(HWND owner, int n, bool httpOnly)
{
    if (QApplication::instance() == nullptr || n < 1)
        return false;
    TFireWallDlg dlg(Application != nullptr ? Application->MainForm : nullptr);
    dlg.SetNumber = n;
    dlg.HttpOnly = httpOnly;
    LoadFirewallDialog(dlg);
    return ShowModalFor(owner, &dlg) == mrOk;
}

// ---- TNewConnDlg ----

TNewConnDlg::TNewConnDlg(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("ftp");
    SetClientWidth(360);
    SetClientHeight(168);
    HelpContext = kHelpContext;
    Position = TPosition::poScreenCenter;
    InfoText = new TLabel(this);
    InfoText->SetParent(this);
    InfoText->SetBounds(8, 8, 340, 14);
    InfoText->SetCaption("Connect to (host or URL):");
    Edit1 = new TComboBox(this);
    Edit1->Name = "Edit1";
    Edit1->SetParent(this);
    Edit1->SetBounds(8, 26, 344, 21);
    Edit1->DropDownCount = kHistoryRows;
    Edit1->OnChange = [this](TObject* s) { Edit1Change(s); };
    CheckBox1 = new TCheckBox(this);
    CheckBox1->Name = "CheckBox1";
    CheckBox1->SetParent(this);
    CheckBox1->SetBounds(8, 56, 340, 17);
    CheckBox1->SetCaption("anonymous connection");
    CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
    CheckUseFirewall = new TCheckBox(this);
    CheckUseFirewall->Name = "CheckUseFirewall";
    CheckUseFirewall->SetParent(this);
    CheckUseFirewall->SetBounds(8, 78, 340, 17);
    CheckUseFirewall->SetCaption("Use &firewall (proxy server)");
    CheckUseFirewall->OnClick = [this](TObject* s) { CheckUseFirewallClick(s); };
    FireWallCombo = new TComboBox(this);
    FireWallCombo->Name = "FireWallCombo";
    FireWallCombo->SetParent(this);
    FireWallCombo->SetStyle(TComboBoxStyle::csDropDownList);
    FireWallCombo->SetBounds(24, 100, 240, 21);
    FireWallCombo->OnChange = [this](TObject* s) { FireWallComboChange(s); };
    EditFirewall = new TButton(this);
    EditFirewall->Name = "EditFirewall";
    EditFirewall->SetParent(this);
    EditFirewall->SetBounds(272, 98, 80, 24);
    EditFirewall->SetCaption("&Change...");
    EditFirewall->OnClick = [this](TObject* s) { EditFirewallClick(s); };
    BtnOK = MakeOkButton(this, "BtnOK", "OK", {8, 134, 96, 26}, mrNone);
    BtnOK->OnClick = [this](TObject* s) { BtnOKClick(s); };
    BtnCancel = MakeCancelButton(this, "BtnCancel", {116, 134, 96, 26});
    HelpButton = new TButton(this);
    HelpButton->Name = "HelpButton";
    HelpButton->SetParent(this);
    HelpButton->SetBounds(224, 134, 96, 26);
    HelpButton->SetCaption("&Help");
    HelpButton->OnClick = [this](TObject*) { Application->HelpContext(HelpContext); };
    Translate1 = new TTranslate(this);
    ResolutionFix1 = new TResolutionFix(this);
    SetActiveControl(Edit1);
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

void TNewConnDlg::FollowAddress(bool force)
{
    const bool http = IsHttpAddress(Edit1->Text());
    if (!force && ListFilled && http == HttpListShown)
        return;
    FillProxyList(FireWallCombo, http);
    HttpListShown = http;
    ListFilled = true;
}

// While the user has not decided, an address with a user name is not anonymous.
void TNewConnDlg::Edit1Change(TObject*)
{
    if (AutoAnonymous) {
        // The handler is taken off while the box is set, so that a click raised by SetChecked
        // cannot pass for the user's own and end the automatic choice.
        const auto handler = CheckBox1->OnClick;
        CheckBox1->OnClick = nullptr;
        CheckBox1->SetChecked(Edit1->Text().find('@') == std::string::npos);
        CheckBox1->OnClick = handler;
    }
    FollowAddress(false);
}

void TNewConnDlg::CheckBox1Click(TObject*) { AutoAnonymous = false; }

void TNewConnDlg::CheckUseFirewallClick(TObject*)
{
    FireWallCombo->SetEnabled(CheckUseFirewall->Checked());
    EditFirewall->SetEnabled(CheckUseFirewall->Checked());
}

bool TNewConnDlg::DefineNewSelected() const
{
    return FireWallCombo->ItemIndex() == FireWallCombo->ItemCount() - 1;
}

void TNewConnDlg::EditFirewallClick(TObject*)
{
    // Read before the refill below resets it. On an ordinary row index + 1 is that row's set; on
    // "Define new" it is the next number, so with two sets listed index 2 edits set 3.
    const int index = FireWallCombo->ItemIndex();
    if (!ShowFirewallDialog(Handle(), index + 1, IsHttpAddress(Edit1->Text())))
        return;
    FollowAddress(true);
    // A newly defined set now stands where "Define new" was, so the same index selects it. If the
    // list became shorter, the last row is taken.
    FireWallCombo->SetItemIndex(std::min(index, FireWallCombo->ItemCount() - 1));
}

void TNewConnDlg::FireWallComboChange(TObject* sender)
{
    // Picking "Define new" opens the editor at once. If that is cancelled the row stays selected,
    // and BtnOKClick opens the editor again.
    if (CheckUseFirewall->Checked() && DefineNewSelected())
        EditFirewallClick(sender);
}

void TNewConnDlg::BtnOKClick(TObject* sender)
{
    // "Define new" names no set to connect through, so OK opens the editor and leaves this box
    // open; the user then presses OK once more.
    if (CheckUseFirewall->Checked() && DefineNewSelected()) {
        EditFirewallClick(sender);
        return;
    }
    ModalResult = mrOk;
}

// ---- ShowQuickConnectDialog ----

namespace {

// The address at the top of the history, earlier rows after it without their duplicates.
void SaveQuickConnectHistory(const std::string& text, const std::vector<std::string>& old)
{
    // With text b and the old rows a, b, c the result is b, a, c. When 20 other rows exist
    // already, the last of them drops out.
    std::vector<std::string> rows{text};
    for (const std::string& row : old)
        if (row != text && static_cast<int>(rows.size()) < kHistoryRows)
            rows.push_back(row);
    // All 20 keys are written, unused ones as empty text, so that no row of a longer earlier
    // history is left behind.
    for (int i = 0; i < kHistoryRows; ++i)
        WriteFtpSetting(kHistorySection, std::to_string(i).c_str(),
                        i < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(i)] : std::string());
}

}  // namespace

int ShowQuickConnectDialog(HWND owner, bool& anonymous, int& proxy, std::string& address, int maxLength)
{
    if (QApplication::instance() == nullptr)
        return 2;
    TNewConnDlg dlg(Application != nullptr ? Application->MainForm : nullptr);
    const std::vector<std::string> history = ReadComboInputHistory(kHistorySection, FtpSettingsFilePath);
    for (const std::string& row : history)
        dlg.Edit1->AddItem(row);
    dlg.CheckBox1->SetChecked(anonymous);
    dlg.CheckUseFirewall->SetChecked(proxy > 0);
    dlg.Edit1->SetText(address);
    // This must follow SetText, since the address decides which list is shown, and come before the
    // proxy is selected, since filling resets the selection.
    dlg.FollowAddress(true);
    // The last row is not a set: with three sets there are four rows, so proxy 3 selects index 2,
    // while 4 leaves the first row selected.
    if (proxy > 0 && proxy < dlg.FireWallCombo->ItemCount())
        dlg.FireWallCombo->SetItemIndex(proxy - 1);
    // Called directly so that the proxy controls match the check box even when SetChecked changed
    // nothing.
    dlg.CheckUseFirewallClick(nullptr);
    // Set again after the seeding, in which SetChecked may have run CheckBox1Click; from here on a
    // click by the user ends the automatic choice.
    dlg.AutoAnonymous = true;
    const bool ok = ShowModalFor(owner, &dlg) == mrOk;
    anonymous = dlg.CheckBox1->Checked();
    // A selected "Define new" row counts as no proxy and gives 0, the same as an unchecked box.
    proxy = dlg.CheckUseFirewall->Checked() && !dlg.DefineNewSelected() ? dlg.FireWallCombo->ItemIndex() + 1 : 0;
    if (!ok)
        return 2;
    address = dlg.Edit1->Text().substr(0, static_cast<size_t>(maxLength));
    std::string shown = address;
    StripUrlPassword(shown);
    if (!shown.empty())
        SaveQuickConnectHistory(shown, history);
    return 1;
}
