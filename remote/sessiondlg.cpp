/*
 * Manages the stored connections through two modal forms. ShowConnectDialog runs TCONNECT, the
 * list of sessions, whose buttons hand a TSessionDetails to ShowConnectionDetails; that one fills
 * a TDETAILS form with LoadConnectionDetails, and its OK button writes the fields back through
 * SaveConnectionDetails. The number of the saved connection returns to the list, where
 * FillConnectionList reads the names again and selects the row; a negative number means that
 * nothing is to be refreshed. Both forms share the settings file rather than objects, so the list
 * must be refilled after each change.
 */
#include "remote/sessiondlg.h"

#include <QApplication>
#include <strings.h>

#include <algorithm>
#include <vector>

#include "foundation/formbuttons.h"
#include "foundation/inputdlg.h"
#include "foundation/panelaccess.h"
#include "foundation/panelstate.h"
#include "foundation/startup.h"
#include "panels/treedlg.h"
#include "platform/vcl/forms.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"
#include "remote/ftpini.h"
#include "remote/httpget.h"
#include "remote/quickconnect.h"
#include "remote/servertypedlg.h"
#include "remote/servertypes.h"

// ---- helpers ----

namespace {

constexpr int kListHelpContext = 450;
constexpr int kListTextBase = 6000;
constexpr int kDetailsHelpContext = 460;
constexpr int kDetailsTextBase = 6010;
// The common length limit of the input fields and prompts; the password field gets its own limit
// afterwards.
constexpr int kFieldRoom = 255;
constexpr int kKeepAliveRoom = 259;
constexpr const char* kTitle = "ftp";
constexpr const char* kNoHostSelected = "No host selected!";
constexpr const char* kNameUsed = "The session name is already used, use another one!";
constexpr const char* kNotWritten = "The connection settings file could not be written!";
constexpr int kFirstStoredType = 3;  // the server-type list: auto, define new, import, then the types

void Warn(HWND owner, const char* text) { MessageBox(owner, text, kTitle, MB_OK | MB_ICONEXCLAMATION); }

TButton* MakeButton(tTovinForm* form, const char* name, const char* caption, TButtonPlace p)
{
    auto* b = new TButton(form);
    b->Name = name;
    b->SetParent(form);
    b->SetBounds(p.left, p.top, p.width, p.height);
    b->SetCaption(caption);
    return b;
}

TLabel* MakeLabel(tTovinForm* form, const char* caption, int left, int top, int width)
{
    auto* l = new TLabel(form);
    l->SetParent(form);
    l->SetBounds(left, top, width, 14);
    l->SetCaption(caption);
    return l;
}

TEdit* MakeEdit(tTovinForm* form, const char* name, int left, int top, int width)
{
    auto* e = new TEdit(form);
    e->Name = name;
    e->SetParent(form);
    e->SetBounds(left, top, width, 21);
    e->SetMaxLength(kFieldRoom);
    return e;
}

TCheckBox* MakeCheck(tTovinForm* form, const char* name, const char* caption, int left, int top, int width)
{
    auto* c = new TCheckBox(form);
    c->Name = name;
    c->SetParent(form);
    c->SetBounds(left, top, width, 17);
    c->SetCaption(caption);
    return c;
}

// Sets a box without running its click handler.
void SetQuietly(TCheckBox* box, bool checked)
{
    // The handler is taken off for the change and put back after it. Controls that depend on the
    // box are not updated by this, so LoadConnectionDetails calls the click method itself
    // afterwards.
    const auto handler = box->OnClick;
    box->OnClick = nullptr;
    box->SetChecked(checked);
    box->OnClick = handler;
}

bool SameNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The section of this name is a stored session (it has a host).
bool SessionExists(const std::string& name) { return !ReadSessionHost(name).empty(); }

HWND OwnerOf(tTovinForm* form) { return form->Handle(); }

}  // namespace

// ---- TCONNECT ----

TCONNECT::TCONNECT(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Connect to ftp server");
    SetClientWidth(376);
    SetClientHeight(236);
    HelpContext = kListHelpContext;
    Position = TPosition::poScreenCenter;
    ListLabel = MakeLabel(this, "Connect &to:", 8, 8, 200);
    id_Connect_List = new TListBox(this);
    id_Connect_List->Name = "id_Connect_List";
    id_Connect_List->SetParent(this);
    // The list sorts itself, so a row index says nothing about the number of a stored connection;
    // rows are therefore looked up by name.
    id_Connect_List->SetListStyle(id_Connect_List->ListStyle() | LBS_SORT);
    id_Connect_List->SetBounds(8, 26, 220, 200);
    id_Connect_List->OnDblClick = [this](TObject* s) { ConnectClick(s); };
    // mrNone leaves the closing to ConnectClick, which refuses while no row is selected.
    Connect = MakeOkButton(this, "Connect", "&Connect", {240, 26, 128, 25}, mrNone);
    Connect->OnClick = [this](TObject* s) { ConnectClick(s); };
    New = MakeButton(this, "New", "&New connection...", {240, 56, 128, 25});
    New->OnClick = [this](TObject* s) { NewClick(s); };
    NewUrl = MakeButton(this, "NewUrl", "New &URL...", {240, 84, 128, 25});
    NewUrl->OnClick = [this](TObject* s) { NewUrlClick(s); };
    DuplicateEntry = MakeButton(this, "DuplicateEntry", "Duplicate entry...", {240, 112, 128, 25});
    DuplicateEntry->OnClick = [this](TObject* s) { DuplicateEntryClick(s); };
    Edit = MakeButton(this, "Edit", "&Edit...", {240, 140, 128, 25});
    Edit->OnClick = [this](TObject* s) { EditClick(s); };
    Delete = MakeButton(this, "Delete", "&Delete", {240, 168, 128, 25});
    Delete->OnClick = [this](TObject* s) { DeleteClick(s); };
    Cancel = MakeCancelButton(this, "Cancel", {240, 201, 62, 25});
    HelpButton = MakeButton(this, "HelpButton", "&Help", {306, 201, 62, 25});
    HelpButton->OnClick = [this](TObject*) { Application->HelpContext(HelpContext); };
    Translate1 = new TTranslate(this);
    // The base number of this form's texts for the translation component; the details form uses
    // another one.
    Translate1->Tag = kListTextBase;
    ResolutionFix1 = new TResolutionFix(this);
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
    // Runs last because it fills and selects in the list box created above.
    FormCreate();
}

void FillConnectionList(int select, TCONNECT* form)
{
    TListBox* list = form->id_Connect_List;
    // Read before Clear, which loses the selection. The parameter select works in three ways: 0
    // keeps the row, a positive number selects that stored connection, and a negative one selects
    // nothing.
    const int before = list->ItemIndex();
    list->Clear();
    // Stored connections are numbered from 1 without gaps; the first empty name ends the list.
    for (int i = 1;; ++i) {
        const std::string name = StoredConnection(i);
        if (name.empty())
            break;
        list->AddItem(name);
    }
    int index = -1;
    if (select == 0) {
        // Keeps the row within the new list: row 4 becomes 2 when only three entries are left, no
        // selection becomes row 0, and an empty list gives -1.
        index = std::min(std::max(before, 0), list->Count() - 1);
    } else if (select > 0) {
        // A number past the last connection gives an empty name, which matches no row and leaves
        // the index at -1.
        const std::string name = StoredConnection(select);
        for (int i = 0; i < list->Count(); ++i)
            if (list->Item(i) == name)
                index = i;
    }
    list->SetItemIndex(index);
    form->SetActiveControl(list);
}

void TCONNECT::FormCreate()
{
    FillConnectionList(-1, this);
    // The name that ShowConnectDialog stored when the dialog was last closed. If that connection
    // is gone, nothing is selected.
    const std::string chosen = ReadFtpSetting("connections", "default");
    for (int i = 0; i < id_Connect_List->Count(); ++i)
        if (!chosen.empty() && id_Connect_List->Item(i) == chosen)
            id_Connect_List->SetItemIndex(i);
}

bool TCONNECT::HasSelection()
{
    // Tells the user itself when nothing is selected, so callers simply return on false.
    if (id_Connect_List->ItemIndex() >= 0)
        return true;
    Warn(OwnerOf(this), kNoHostSelected);
    return false;
}

std::string TCONNECT::SelectedName()
{
    const int index = id_Connect_List->ItemIndex();
    return index >= 0 ? id_Connect_List->Item(index) : std::string();
}

void TCONNECT::ConnectClick(TObject*)
{
    if (HasSelection())
        ModalResult = mrOk;
}

void TCONNECT::NewClick(TObject*)
{
    // With neither a session nor a host set, LoadConnectionDetails takes this as a new connection
    // and fills in only the defaults.
    const int number = ShowConnectionDetails(OwnerOf(this), TSessionDetails{});
    if (number >= 0)
        FillConnectionList(number, this);
}

bool TCONNECT::AskNewSessionName(std::string& name)
{
    for (;;) {
        // Each round starts with an empty prompt; a cancelled or empty one ends the loop with
        // false.
        name.clear();
        if (InputLineDialogPlain(OwnerOf(this), kTitle, "New title for menu entry:", name, kFieldRoom) != IDOK ||
            name.empty())
            return false;
        // Sessions share the settings file with sections such as "connections", "firewall" and
        // "General". The adjusted name, not the typed one, is checked and returned.
        name = AvoidReservedSectionName(name);
        if (!SessionExists(name))
            return true;
        Warn(OwnerOf(this), kNameUsed);
    }
}

// A session made from an address typed into the quick-connect box.
void TCONNECT::NewUrlClick(TObject*)
{
    bool anonymous = true;
    // The proxy used last is offered again; 0 stands for none.
    int proxy = ReadFtpNumber("firewall", "default", 0);
    std::string address;
    if (ShowQuickConnectDialog(OwnerOf(this), anonymous, proxy, address, kFieldRoom) != 1 || address.empty())
        return;
    std::string name;
    if (!AskNewSessionName(name))
        return;
    // The entry is registered first, and the number it gets is used at the end to select it in the
    // list. 0 means that it could not be stored.
    const int number = AddStoredConnection(name);
    if (number == 0) {
        Warn(OwnerOf(this), kNotWritten);
        return;
    }
    const UrlParts parts = SplitUrl(address);
    std::string user = parts.user;
    // A user name in the address takes precedence; "anonymous" only fills in for a missing one.
    if (user.empty() && anonymous)
        user = "anonymous";
    bool ok = WriteFtpSetting(name, "host", parts.host);
    // The write stands before "&& ok" so that it is carried out even when an earlier one failed.
    // The other way round the first failure would skip all remaining keys.
    ok = WriteFtpSetting(name, "username", user) && ok;
    ok = WriteFtpSetting(name, "anonymous", anonymous ? "1" : "") && ok;
    ok = WriteFtpPassword(name, "password", parts.password) && ok;
    ok = WriteFtpSetting(name, "directory", parts.path) && ok;
    ok = WriteFtpSetting(name, "localdir", "") && ok;
    // The address says nothing about passive mode, so the setting last saved in the details form
    // is copied.
    ok = WriteFtpSetting(name, "pasvmode", std::to_string(ReadFtpNumber("default", "pasvmode", 0))) && ok;
    const std::string set = proxy > 0 ? std::to_string(proxy) : std::string();
    ok = WriteFtpSetting(name, "firewall", set) && ok;
    // Remembers the proxy as the suggestion for the next new connection; an empty value means
    // none.
    ok = WriteFtpSetting("firewall", "default", set) && ok;
    if (!ok)
        Warn(OwnerOf(this), kNotWritten);
    // Also runs after a failed write, since the entry itself has been added by then.
    FillConnectionList(number, this);
}

void TCONNECT::EditClick(TObject*)
{
    if (!HasSelection())
        return;
    TSessionDetails details;
    // Only the session name is set, so every field of the form is read from that section.
    details.session = SelectedName();
    const int number = ShowConnectionDetails(OwnerOf(this), details);
    if (number >= 0)
        FillConnectionList(number, this);
}

void TCONNECT::DuplicateEntryClick(TObject*)
{
    if (!HasSelection())
        return;
    TStoredSession s;
    if (!ReadStoredConnection(SelectedName(), s)) {
        MessageBeep(MB_ICONHAND);
        return;
    }
    // The session name stays unset on purpose of the form's rules: LoadConnectionDetails then
    // leaves OpenedName empty, the user has to enter a title, and saving adds a new connection
    // instead of changing the original.
    TSessionDetails details;
    details.host = s.host;
    details.user = s.user;
    std::string password = ReadFtpSetting(SelectedName(), "password");
    // A password handed over in TSessionDetails has to be plain text, because
    // LoadConnectionDetails unscrambles only the one it reads from the file itself.
    UnscramblePassword(password);
    details.password = password;
    details.directory = s.directory;
    details.localDirectory = s.localDirectory;
    details.initCommands = s.initCommands;
    details.hostType = s.serverType;
    details.keepAlive = s.keepAlive;
    // This value counts only because user is set as well; the form ignores it otherwise.
    details.passive = s.passive;
    details.firewall = s.proxy;
    const int number = ShowConnectionDetails(OwnerOf(this), details);
    if (number >= 0)
        FillConnectionList(number, this);
}

void TCONNECT::DeleteClick(TObject*)
{
    if (!HasSelection())
        return;
    const std::string name = SelectedName();
    if (MessageBox(OwnerOf(this), name.c_str(), "Delete:", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Row and scroll position are taken before the deletion, because refilling the list resets
    // both.
    const int index = id_Connect_List->ItemIndex();
    const int top = id_Connect_List->TopIndex();
    DeleteStoredConnection(name);
    FillConnectionList(-1, this);
    // The entry that moved up is selected, or the new last one: deleting row 2 of three selects
    // row 1, and deleting the only entry gives -1.
    id_Connect_List->SetItemIndex(std::min(index, id_Connect_List->Count() - 1));
    id_Connect_List->SetTopIndex(top);
}

bool ShowConnectDialog(HWND owner, std::string& name, int maxLength)
{
    // Without a running application object no form can be shown, so this counts as cancelled.
    if (QApplication::instance() == nullptr)
        return false;
    TCONNECT dlg(Application != nullptr ? Application->MainForm : nullptr);
    // A name the caller brings (the session chosen before) is selected when it is stored.
    for (int i = 0; i < dlg.id_Connect_List->Count(); ++i)
        if (!name.empty() && dlg.id_Connect_List->Item(i) == name)
            dlg.id_Connect_List->SetItemIndex(i);
    const bool ok = ShowModalFor(owner, &dlg) == mrOk;
    const std::string chosen = dlg.SelectedName();
    // Done after Cancel as well: name and the stored default follow the row that was selected at
    // closing, and only the return value tells whether to connect. The stored default keeps the
    // full name, while the caller's copy is cut to maxLength.
    if (!chosen.empty()) {
        name = chosen.substr(0, static_cast<size_t>(maxLength));
        WriteFtpSetting("connections", "default", chosen);
    }
    return ok;
}

// ---- TDETAILS ----

TDETAILS::TDETAILS(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("FTP: connection details");
    SetClientWidth(440);
    SetClientHeight(404);
    HelpContext = kDetailsHelpContext;
    Position = TPosition::poScreenCenter;
    const int left = 8, field = 150, width = 282;
    MakeLabel(this, "&Session:", left, 11, 140);
    id_Change_Session = MakeEdit(this, "id_Change_Session", field, 8, width);
    MakeLabel(this, "&Host name[:Port]:", left, 38, 140);
    id_Change_Host = MakeEdit(this, "id_Change_Host", field, 35, width);
    id_change_anonymous = MakeButton(this, "id_change_anonymous", "&Anonymous login (e-mail address as password)",
                                     {field, 60, width, 24});
    id_change_anonymous->OnClick = [this](TObject* s) { id_Change_AnonymousClick(s); };
    MakeLabel(this, "&User name:", left, 92, 140);
    id_Change_User = MakeEdit(this, "id_Change_User", field, 89, width);
    MakeLabel(this, "&Password", left, 119, 140);
    id_change_pass = MakeEdit(this, "id_change_pass", field, 116, width);
    id_change_pass->SetPasswordChar('*');
    // Replaces the general limit set by MakeEdit with the longest password that can be stored.
    id_change_pass->SetMaxLength(MaxStoredPasswordLength);
    PasswordWarning = MakeLabel(this, "Warning: Storing the password is insecure!", field, 139, width);
    MakeLabel(this, "Remote &Dir:", left, 161, 140);
    id_Change_Directory = MakeEdit(this, "id_Change_Directory", field, 158, width);
    MakeLabel(this, "&Local dir:", left, 188, 140);
    id_LocalDirectory = MakeEdit(this, "id_LocalDirectory", field, 185, width - 36);
    id_LocalDirBrowse = MakeButton(this, "id_LocalDirBrowse", ">>", {field + width - 32, 184, 32, 23});
    id_LocalDirBrowse->OnClick = [this](TObject* s) { id_LocalDirBrowseClick(s); };
    MakeLabel(this, "Send &Commands:", left, 215, 140);
    id_InitCommands = MakeEdit(this, "id_InitCommands", field, 212, width);
    MakeLabel(this, "Server &type:", left, 242, 140);
    id_HostTypes = new TComboBox(this);
    id_HostTypes->Name = "id_HostTypes";
    id_HostTypes->SetParent(this);
    // Entries can only be picked, not typed, so the row index alone identifies the choice.
    // SaveConnectionDetails depends on this.
    id_HostTypes->SetStyle(TComboBoxStyle::csDropDownList);
    id_HostTypes->DropDownCount = 12;
    id_HostTypes->SetBounds(field, 239, width, 21);
    id_HostTypes->OnChange = [this](TObject* s) { id_HostTypesCloseup(s); };
    id_Firewall = MakeCheck(this, "id_Firewall", "Use &firewall (proxy server)", left, 268, 200);
    id_Firewall->OnClick = [this](TObject* s) { id_FirewallClick(s); };
    FireWallCombo = new TComboBox(this);
    FireWallCombo->Name = "FireWallCombo";
    FireWallCombo->SetParent(this);
    FireWallCombo->SetStyle(TComboBoxStyle::csDropDownList);
    FireWallCombo->SetBounds(field + 60, 266, width - 144, 21);
    FireWallCombo->OnChange = [this](TObject* s) { FireWallComboChange(s); };
    // Opens the editor for the proxy of the selected row; the same editor is reached by choosing
    // the last row of the list.
    EditFirewall = MakeButton(this, "EditFirewall", "&Change...", {field + width - 80, 265, 80, 23});
    EditFirewall->OnClick = [this](TObject* s) { EditFirewallClick(s); };
    id_Passive_Mode = MakeCheck(this, "id_Passive_Mode", "Use passive mode for transfers (like a WWW browser)", left,
                                294, 420);
    id_Passive_Mode->SetChecked(true);
    id_keepalive = MakeCheck(this, "id_keepalive", "Send command to &keep connection alive:", left, 318, 420);
    id_keepalive->OnClick = [this](TObject* s) { id_keepaliveClick(s); };
    MakeLabel(this, "C&ommand:", 24, 343, 64);
    id_keepalive_command = new TComboBox(this);
    id_keepalive_command->Name = "id_keepalive_command";
    id_keepalive_command->SetParent(this);
    // This box keeps the default style, unlike the other two, so a command that is not among the
    // three suggestions can be typed.
    id_keepalive_command->SetBounds(90, 340, 90, 21);
    for (const char* c : {"NOOP", "PWD", "SYST"})
        id_keepalive_command->AddItem(c);
    id_keepalive_command->SetText("NOOP");
    MakeLabel(this, "Send interval: &every", 196, 343, 130);
    id_keepalive_interval = MakeEdit(this, "id_keepalive_interval", 330, 340, 60);
    id_keepalive_interval->SetText("90");
    MakeLabel(this, "s", 396, 343, 20);
    id_OK = MakeOkButton(this, "id_OK", "OK", {8, 372, 96, 26}, mrNone);
    id_OK->OnClick = [this](TObject* s) { id_OKClick(s); };
    Cancel = MakeCancelButton(this, "Cancel", {116, 372, 96, 26});
    HelpButton = MakeButton(this, "HelpButton", "&Help", {224, 372, 96, 26});
    HelpButton->OnClick = [this](TObject*) { Application->HelpContext(HelpContext); };
    Translate1 = new TTranslate(this);
    Translate1->Tag = kDetailsTextBase;
    ResolutionFix1 = new TResolutionFix(this);
    // Both boxes start unchecked, and these two calls disable the fields that belong to them.
    id_FirewallClick(nullptr);
    id_keepaliveClick(nullptr);
    SetActiveControl(id_Change_Session);
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

bool TDETAILS::DefineNewProxySelected() const
{
    // The last row of the proxy list is the entry for a new proxy. The rows before it are the
    // stored proxies, row 0 being proxy number 1.
    return FireWallCombo->ItemIndex() == FireWallCombo->ItemCount() - 1;
}

bool TDETAILS::ImportSelected() const { return id_HostTypes->ItemIndex() == 2; }

void TDETAILS::id_Change_AnonymousClick(TObject*)
{
    // The address is one setting for all sessions, so a later anonymous login is offered the same
    // one.
    std::string mail = ReadFtpSetting("General", "e-mail");
    if (InputLineDialogPlain(OwnerOf(this), kTitle, "Your e-mail address as password:", mail, kFieldRoom) == IDOK) {
        WriteFtpSetting("General", "e-mail", mail);
        id_Change_User->SetText("anonymous");
        // The address is not copied into the password field. An empty password together with
        // AnonymousChosen marks the session as anonymous when it is saved.
        id_change_pass->SetText("");
        AnonymousChosen = true;
    }
    id_Change_User->SetFocus();
}

void TDETAILS::id_LocalDirBrowseClick(TObject*)
{
    std::string dir = id_LocalDirectory->Text();
    // An empty field starts the browsing in the folder of the active panel.
    if (dir.empty())
        dir = GetPanelPath(ActivePanel);
    if (ChooseDirectory(OwnerOf(this), dir, MAX_PATH, id_LocalDirectory->Handle()))
        id_LocalDirectory->SetText(dir);
    id_LocalDirectory->SetFocus();
}

// "Import from file..." chosen: the types that came in and the list lacks join it from the
// fourth row on, the first of them selected (or "Define new type" when none came).
void TDETAILS::RunServerTypeImport()
{
    // The rows as they were before the import, needed to tell new types from those the list
    // already shows. An overwritten type keeps its row.
    std::vector<std::string> before;
    for (int i = 0; i < id_HostTypes->ItemCount(); ++i)
        before.push_back(id_HostTypes->Item(i));
    // Row 1, "Define new type", is the result when nothing is added, and also serves as the "none
    // found yet" mark below; this works because inserted rows start at 3.
    int selected = 1;
    if (ImportServerTypes(OwnerOf(this))) {
        int at = kFirstStoredType;
        for (const std::string& type : StoredServerTypeNames(FtpSettingsFilePath)) {
            if (std::find(before.begin(), before.end(), type) != before.end())
                continue;
            // Inserting pushes the older types down. With one type A in row 3, importing B and C
            // gives B in row 3, C in row 4 and A in row 5, and B is selected.
            id_HostTypes->InsertItem(at, type);
            if (selected == 1)
                selected = at;
            ++at;
        }
    }
    // The handler is removed for the selection, so that setting the row cannot start the handling
    // of a choice again. Moving away from row 2 also ends the import state that OK checks for.
    const auto handler = id_HostTypes->OnChange;
    id_HostTypes->OnChange = nullptr;
    id_HostTypes->SetItemIndex(selected);
    id_HostTypes->OnChange = handler;
}

void TDETAILS::id_HostTypesCloseup(TObject*)
{
    // The other rows need no action here; their choice is read when the form is saved.
    if (ImportSelected())
        RunServerTypeImport();
}

void TDETAILS::id_FirewallClick(TObject*)
{
    // The method only looks at the box, so it can also be called with a null sender to bring the
    // fields in line with it.
    FireWallCombo->SetEnabled(id_Firewall->Checked());
    EditFirewall->SetEnabled(id_Firewall->Checked());
}

void TDETAILS::id_keepaliveClick(TObject*)
{
    id_keepalive_command->SetEnabled(id_keepalive->Checked());
    id_keepalive_interval->SetEnabled(id_keepalive->Checked());
}

void TDETAILS::EditFirewallClick(TObject*)
{
    const int index = FireWallCombo->ItemIndex();
    // Proxy numbers start at 1 and rows at 0, hence the + 1. With the last row selected this is
    // the number following the last stored proxy.
    if (!ShowFirewallDialog(OwnerOf(this), index + 1, false))
        return;
    // The editor may have changed the number or names of the proxies, so the list is read again.
    // The old row is kept where it exists, otherwise the last one is selected.
    FillProxyList(FireWallCombo, false);
    FireWallCombo->SetItemIndex(std::min(index, FireWallCombo->ItemCount() - 1));
}

void TDETAILS::FireWallComboChange(TObject* sender)
{
    // Choosing the entry for a new proxy opens the editor at once, but only while the proxy box is
    // checked.
    if (id_Firewall->Checked() && DefineNewProxySelected())
        EditFirewallClick(sender);
}

void TDETAILS::id_OKClick(TObject* sender)
{
    // The row for a new proxy must not be saved as a proxy number. OK opens the editor instead and
    // leaves the form open, so the user confirms again with a real proxy selected.
    if (id_Firewall->Checked() && DefineNewProxySelected()) {
        EditFirewallClick(sender);
        return;
    }
    if (SaveConnectionDetails())
        ModalResult = mrOk;
}

bool TDETAILS::SaveConnectionDetails()
{
    // The import row is an action and not a server type. It is carried out here and the form stays
    // open, which also guarantees that row 2 is not selected further down.
    if (ImportSelected()) {
        RunServerTypeImport();
        return false;
    }
    std::string host = id_Change_Host->Text();
    if (strncasecmp(host.c_str(), "ftp://", 6) == 0)
        host.erase(0, 6);
    std::string name = id_Change_Session->Text();
    if (name.empty() || host.empty()) {
        Warn(OwnerOf(this), "You MUST at least specify a session and host name!");
        return false;
    }
    name = AvoidReservedSectionName(name);
    // OpenedName is the section the form was loaded from; it is empty for a new or duplicated
    // connection.
    const bool isNew = OpenedName.empty();
    if (isNew || name != OpenedName) {
        // A rename that only changes the case, such as "work" to "Work", is let through, because
        // the section found under the new name is then the session itself.
        if (SessionExists(name) && (isNew || !SameNoCase(name, OpenedName))) {
            Warn(OwnerOf(this), kNameUsed);
            return false;
        }
        if (isNew) {
            // Nothing has been written up to this point, so every refusal above leaves the file
            // untouched.
            ResultNumber = AddStoredConnection(name);
            if (ResultNumber == 0) {
                Warn(OwnerOf(this), kNotWritten);
                return false;
            }
        } else {
            // The number has to be looked up before the rename, while the old name can still be
            // found in the list.
            for (int i = 1; !StoredConnection(i).empty(); ++i)
                if (SameNoCase(StoredConnection(i), OpenedName))
                    ResultNumber = i;
            // The old section goes with the rename; its keys are all written below.
            RenameStoredConnection(OpenedName, name);
        }
    }
    const std::string user = id_Change_User->Text();
    const std::string password = id_change_pass->Text();
    // As in NewUrlClick, each write comes before "&& ok", so one failure does not keep the
    // remaining keys from being written.
    bool ok = WriteFtpSetting(name, "host", host);
    ok = WriteFtpSetting(name, "username", user) && ok;
    // Either the user name says so, or the anonymous button was used and no password was entered
    // since. In the second case the user name may be a different one.
    const bool anonymous = SameNoCase(user, "anonymous") || (AnonymousChosen && password.empty());
    ok = WriteFtpSetting(name, "anonymous", anonymous ? "1" : "") && ok;
    ok = WriteFtpPassword(name, "password", password) && ok;
    ok = WriteFtpSetting(name, "directory", id_Change_Directory->Text()) && ok;
    std::string local = id_LocalDirectory->Text();
    // The local folder is stored with backslashes: "c:/ftp/in" becomes "c:\ftp\in". The remote
    // folder is written as typed.
    std::replace(local.begin(), local.end(), '/', '\\');
    ok = WriteFtpSetting(name, "localdir", local) && ok;
    ok = WriteFtpSetting(name, "InitCommands", id_InitCommands->Text()) && ok;
    const char* passive = id_Passive_Mode->Checked() ? "1" : "0";
    ok = WriteFtpSetting(name, "pasvmode", passive) && ok;
    // The choice also becomes the default for the next new connection, as does the proxy below.
    ok = WriteFtpSetting("default", "pasvmode", passive) && ok;
    // The number of the proxy, which is its row plus one; an unchecked box is stored as an empty
    // value.
    const std::string set = id_Firewall->Checked() ? std::to_string(FireWallCombo->ItemIndex() + 1) : std::string();
    ok = WriteFtpSetting(name, "firewall", set) && ok;
    ok = WriteFtpSetting("firewall", "default", set) && ok;
    const int type = id_HostTypes->ItemIndex();
    // Row 0, or no selection, stores an empty value for automatic detection; row 1 stores the
    // define request; from row 3 on the name of the type itself is stored.
    const std::string hostType = type <= 0 ? std::string()
                                 : type == 1 ? std::string(ServerTypeDefineRequest)
                                             : id_HostTypes->Item(type);
    ok = WriteFtpSetting(name, "hosttype", hostType) && ok;
    // Text that does not start with a number gives 0, and an interval of 0 turns the keep-alive
    // off just as an unchecked box does.
    const int interval = std::atoi(id_keepalive_interval->Text().c_str());
    std::string keepAlive;
    // Interval and command share one value, for example "90,NOOP"; LoadConnectionDetails splits it
    // at the first comma.
    if (id_keepalive->Checked() && interval != 0)
        keepAlive = (std::to_string(interval) + "," + id_keepalive_command->Text()).substr(0, kKeepAliveRoom);
    ok = WriteFtpSetting(name, "keepalive", keepAlive) && ok;
    // A failed write is never taken for saved: the form stays, and Cancel leaves it.
    if (!ok) {
        Warn(OwnerOf(this), kNotWritten);
        // The section exists under this name by now. Without this, a second OK would treat the
        // connection as new or still to be renamed and could refuse the name as already used.
        OpenedName = name;
        return false;
    }
    return true;
}

void LoadConnectionDetails(TDETAILS& form, const TSessionDetails& d)
{
    // The proxy list has to be filled first, since its item count decides below whether a stored
    // number is valid.
    FillProxyList(form.FireWallCombo, false);
    const std::string section = d.session.value_or(std::string());
    // A type given by the caller wins, even an empty one; only an unset value is looked up in the
    // section.
    const std::string hostType = d.hostType ? *d.hostType : ReadFtpSetting(section, "hosttype");
    const ServerTypeList types = ServerTypeListItems(FtpSettingsFilePath, hostType);
    for (const std::string& item : types.items)
        form.id_HostTypes->AddItem(item);
    form.id_HostTypes->SetItemIndex(types.selection);
    // A wholly new connection: the remaining fields keep what the constructor put in, and
    // OpenedName is not set.
    if (!d.session && !d.host) {
        const int set = ReadFtpNumber("firewall", "default", 0);
        // The comparison leaves out the last row, the one for a new proxy. With two stored proxies
        // there are three rows, so 2 selects row 1, while 3 falls back to row 0.
        form.FireWallCombo->SetItemIndex(set > 0 && set < form.FireWallCombo->ItemCount() ? set - 1 : 0);
        form.id_Passive_Mode->SetChecked(ReadFtpNumber("default", "pasvmode", 0) != 0);
        return;
    }
    // An open connection saved under a new name has no section to fall back on.
    auto stored = [&](const char* key) { return section.empty() ? std::string() : ReadFtpSetting(section, key); };
    // A given value is used even when it is empty, so an open connection's cleared field is not
    // replaced by the stored one.
    auto value = [&](const std::optional<std::string>& given, const char* key) { return given ? *given : stored(key); };
    form.id_Change_Session->SetText(section);
    // SaveConnectionDetails compares the edited name with this one to tell a rename from a plain
    // save.
    form.OpenedName = section;
    form.id_Change_Host->SetText(value(d.host, "host"));
    form.id_Change_User->SetText(value(d.user, "username"));
    std::string password = d.password ? *d.password : stored("password");
    // The password in the file is scrambled, while one given by the caller is already plain and
    // must not be converted.
    if (!d.password)
        UnscramblePassword(password);
    form.id_change_pass->SetText(password);
    form.id_Change_Directory->SetText(value(d.directory, "directory"));
    form.id_LocalDirectory->SetText(value(d.localDirectory, "localdir"));
    form.id_InitCommands->SetText(value(d.initCommands, "InitCommands"));
    // A plain bool cannot show whether it was given, so the presence of the user name decides
    // whether d.passive is used or the stored setting is read.
    form.id_Passive_Mode->SetChecked(d.user ? d.passive : ReadSessionPassive(section));
    // -100 stands for "not given". Only then is the section asked, and a connection without one
    // gets 0, meaning no proxy.
    const int set = d.firewall != -100 ? d.firewall : section.empty() ? 0 : ReadSessionFirewall(section);
    SetQuietly(form.id_Firewall, set > 0);
    form.FireWallCombo->SetItemIndex(set > 0 && set < form.FireWallCombo->ItemCount() ? set - 1 : 0);
    // Needed because the box was set without its handler: this enables or disables the proxy list
    // and its button.
    form.id_FirewallClick(nullptr);
    const std::string keepAlive = value(d.keepAlive, "keepalive");
    // "90,NOOP" gives the interval 90 and the command NOOP; later commas stay part of the command.
    // A value without a comma leaves the box unchecked and the constructor's suggestions in place.
    if (const size_t comma = keepAlive.find(','); comma != std::string::npos) {
        SetQuietly(form.id_keepalive, true);
        form.id_keepalive_interval->SetText(keepAlive.substr(0, comma));
        form.id_keepalive_command->SetText(keepAlive.substr(comma + 1));
        form.id_keepaliveClick(nullptr);
    }
}

int ShowConnectionDetails(HWND owner, const TSessionDetails& details)
{
    if (QApplication::instance() == nullptr)
        return -1;
    TDETAILS dlg(Application != nullptr ? Application->MainForm : nullptr);
    LoadConnectionDetails(dlg, details);
    // Cancelling gives -1, which the list form takes as "nothing to refresh".
    if (ShowModalFor(owner, &dlg) != mrOk)
        return -1;
    // Set only when SaveConnectionDetails adds or renames a connection; a save under the unchanged
    // name leaves the form's initial value.
    return dlg.ResultNumber;
}
