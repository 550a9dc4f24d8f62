// The Associate dialog: ties a file extension to a program or to a registered file type. In
// registry mode (the main window's Associate With) it keeps the registration database's
// extension key, file type and open command, and mirrors each change into WIN.INI [Extensions];
// in INI mode (the options dialog's viewer associations) it keeps only the [Extensions] section
// of the settings file it is given, which F3 reads for its outside viewers.
#pragma once

#include <string>
#include <vector>

#include "foundation/tovinform.h"
#include "platform/vcl/stdctrls.h"

class TTranslate;

class TASSOCIATEDLG : public tTovinForm {
public:
    explicit TASSOCIATEDLG(TComponent* owner);
    const char* WindowClassName() const override { return "TASSOCIATEDLG"; }

    TComboBox* id_as_extension;
    TComboBox* id_as_assotiations;
    TButton* Ok;
    TButton* Cancel;
    TButton* id_as_search;
    TButton* id_as_edit;
    TEdit* id_as_desktop;             // the desktop's own default for the extension, read-only
    TCheckBox* id_as_desktopdefault;  // also make the association the desktop's default
    TTranslate* Translate1;

    bool RegistryMode = true;
    bool RefusePrograms = false;
    std::string IniFile = "WIN.INI";
    std::string Section = "Extensions";
    std::string Extension;          // the extension passed in
    std::string InitialAssociation; // replaces the association text at Show when not empty
    bool Changed = false;           // the association text was typed or picked since the last save
    bool Saved = false;             // something was stored while the dialog was open
    std::string PreviousKey;        // the extension key the association text belongs to
    // Entry i: the registry name of the file type shown as item i of the association box; ""
    // for "(none)" and for programs listed from an INI section.
    std::vector<std::string> TypeList;

    void FormShow();
    void FillTypesFromRegistry();
    void FillExtensionsFromIni();
    void id_as_extensionChange();
    bool SaveAssociation(const std::string& extensionText);
    bool SaveTypeAssociation(const std::string& typeKey, const std::string& extensionKey);
    int FindPrefixForTest(const std::string& text) const { return FindPrefix(text); }

private:
    void OkClick();
    void CancelClick();
    void SearchClick();
    void EditClick();
    // Adds an item at its sorted place, with its type in the parallel list.
    int AddAssociation(const std::string& text, const std::string& type);
    // The first item beginning with text, without case; -1 when none.
    int FindPrefix(const std::string& text) const;
    void SetAssociationText(const std::string& text);
    void ShowDesktopDefault(const std::string& extensionKey);
    // After a save: the desktop's default follows only when the box is ticked.
    void ApplyDesktopDefault(const std::string& extensionKey, bool none);
    void WriteSectionValue(const std::string& extensionKey, std::string command);
    bool filling_ = false;
};

// The extension key of an extension text: a leading dot unless the text holds one, blanks
// dropped; without long names cut to the dot and three letters when cutShort is set.
std::string AssociationKeyOf(const std::string& text, bool cutShort);

// Runs the dialog; true when it ended with OK (something was stored).
bool ShowAssociateDialog(HWND owner, const std::string& extension, bool registryMode, bool refusePrograms,
                         const std::string& iniFile, const std::string& initialAssociation);

// The dialog as the main window's Associate With (on the registration database and WIN.INI) or,
// with iniMode, on the settings file's own viewer list (the options dialog's Associate button).
bool ShowAssociateDialogFor(HWND owner, const std::string& extension, bool iniMode);
