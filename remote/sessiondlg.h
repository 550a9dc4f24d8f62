// The stored sessions of the connection settings file as the user sees them: the list to pick one
// to connect to (and to add, edit, duplicate or delete sessions), and the form that edits one.
#pragma once

#include <optional>
#include <string>

#include "foundation/smallctl.h"
#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"

class TCONNECT : public tTovinForm {
public:
    explicit TCONNECT(TComponent* owner);
    const char* WindowClassName() const override { return "TCONNECT"; }
    TLabel* ListLabel;
    TListBox* id_Connect_List;
    TButton* Connect;
    TButton* New;
    TButton* NewUrl;
    TButton* DuplicateEntry;
    TButton* Edit;
    TButton* Delete;
    TButton* Cancel;
    TButton* HelpButton;
    TTranslate* Translate1;
    TResolutionFix* ResolutionFix1;

    void FormCreate();
    void ConnectClick(TObject* sender);
    void NewClick(TObject* sender);
    void NewUrlClick(TObject* sender);
    void EditClick(TObject* sender);
    void DeleteClick(TObject* sender);
    void DuplicateEntryClick(TObject* sender);
    // The selected session's name; empty when none is selected.
    std::string SelectedName();

private:
    bool HasSelection();
    // Asks the name of a session made from an address; false when the user gave none.
    bool AskNewSessionName(std::string& name);
};

// Refills the list from [connections]: select 0 keeps the selected index, a number selects the
// session stored under it, -1 selects nothing.
void FillConnectionList(int select, TCONNECT* form);

class TDETAILS : public tTovinForm {
public:
    explicit TDETAILS(TComponent* owner);
    const char* WindowClassName() const override { return "TDETAILS"; }
    TEdit* id_Change_Session;
    TEdit* id_Change_Host;
    TButton* id_change_anonymous;
    TEdit* id_Change_User;
    TEdit* id_change_pass;
    TLabel* PasswordWarning;
    TEdit* id_Change_Directory;
    TEdit* id_LocalDirectory;
    TButton* id_LocalDirBrowse;
    TEdit* id_InitCommands;
    TComboBox* id_HostTypes;
    TCheckBox* id_Firewall;
    TComboBox* FireWallCombo;
    TButton* EditFirewall;
    TCheckBox* id_Passive_Mode;
    TCheckBox* id_keepalive;
    TComboBox* id_keepalive_command;
    TEdit* id_keepalive_interval;
    TButton* id_OK;
    TButton* Cancel;
    TButton* HelpButton;
    TTranslate* Translate1;
    TResolutionFix* ResolutionFix1;

    std::string OpenedName;       // the session's name when the form opened; empty for a new one
    bool AnonymousChosen = false;  // the anonymous button was used
    int ResultNumber = 0;          // the [connections] number when added or renamed, else 0

    void id_OKClick(TObject* sender);
    void id_Change_AnonymousClick(TObject* sender);
    void id_LocalDirBrowseClick(TObject* sender);
    void id_HostTypesCloseup(TObject* sender);
    void id_FirewallClick(TObject* sender);
    void EditFirewallClick(TObject* sender);
    void FireWallComboChange(TObject* sender);
    void id_keepaliveClick(TObject* sender);
    bool DefineNewProxySelected() const;
    // Writes the session; false keeps the form open (a refusal was told, or an import ran).
    bool SaveConnectionDetails();

private:
    bool ImportSelected() const;
    void RunServerTypeImport();
};

// What the details form starts with; an absent value is read from the stored session (when one
// is named) or left at the form's default.
struct TSessionDetails {
    std::optional<std::string> session, host, user, password, directory, localDirectory, initCommands, hostType,
        keepAlive;
    bool passive = true;
    int firewall = -100;  // -100: the stored session's proxy set
};

// Fills the form before it shows (the proxy and server-type lists, the values).
void LoadConnectionDetails(TDETAILS& form, const TSessionDetails& details);

// The [connections] number when the session was added or renamed, 0 when saved under its old
// name, -1 when cancelled.
int ShowConnectionDetails(HWND owner, const TSessionDetails& details);

// The list of stored sessions; whatever the answer, the session selected at the end comes back in
// name and becomes [connections] default. True when the user chose to connect.
bool ShowConnectDialog(HWND owner, std::string& name, int maxLength);
