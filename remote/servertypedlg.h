// The dialog in which the user writes a server type's definition strings and tries them on the
// server's real listing: every change shows how the selected raw line is read.
#pragma once

#include <string>
#include <vector>

#include "foundation/tovinform.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"

class Thostdefinedlg : public tTovinForm {
public:
    explicit Thostdefinedlg(TComponent* owner);
    const char* WindowClassName() const override { return "Thostdefinedlg"; }
    TEdit* id_defstring1;
    TListBox* id_RawList;
    TMemo* id_defstring2plus;
    TLabel* id_filename;
    TLabel* id_filesize;
    TLabel* id_datetime;
    TLabel* id_directory;
    TLabel* id_errors;
    TLabel* id_defstringused;
    TButton* Button1;
    TButton* Button2;
    TButton* Button3;   // Help
    TButton* Button4;
    // "Load existing type...": the stored types, a separator, "Import from file..." and the
    // samples; built on first use and again after an import.
    TPopupMenu* LoadMenu;

    std::string DesignedCaption;
    std::string TypeName;
    bool NameFromCaller = false;
    bool MustAskName = false;
    std::string SettingsFile;  // the connection settings file the type is saved in

    void id_defstringChange(TObject* sender);
    void id_RawListClick(TObject* sender);
    void Button1Click(TObject* sender);
    void Button4Click(TObject* sender);
    void BuildLoadMenu();
    // A stored type fills both definition controls and, unless the caller named the type, gives
    // the dialog its name; a sample fills them and leaves the name alone.
    void LoadStoredType(const std::string& name);
    void LoadSample(std::string_view first, std::string_view additional);
    // The first definition string and every non-empty memo line.
    [[nodiscard]] std::vector<std::string> Definitions() const;
};

// Asks for another settings file ("Browse", *.ini) and copies its server types into the
// connection settings file, each existing one only after a yes; true when the file held a type.
bool ImportServerTypes(HWND owner);

// Opens the dialog on the raw listing file (HTML pages of a web proxy become plain lines first).
// On OK, templates gets the definition strings (a leading blank written as '-') and name the
// type's name; true on OK.
bool ShowServerTypeDialog(HWND owner, std::string& name, const std::string& listingFile,
                          const std::string& currentPath, std::vector<std::string>& templates,
                          std::size_t maxLen, bool isHttpProxy);
