// The version information dialog: the main strings of a program file's version resource
// (description, company, versions, product, copyright), from the user's language's string table
// when the system is set to German, else US English, with fallbacks for files keyed otherwise.
// A Linux program shows the facts of the package that installed it.
#pragma once

#include <string>

#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/stdctrls.h"

class TVERSIONINFODLG : public tTovinForm {
public:
    explicit TVERSIONINFODLG(TComponent* owner);
    const char* WindowClassName() const override { return "TVERSIONINFODLG"; }
    TGroupBox* Versioninformation;
    TLabel *Filename, *Description, *Productname, *Company, *Fileversion, *Productversion, *Copyright;
    TLabel *id_verFilename, *id_verFileDescription, *id_verProductName, *id_verCompany,
        *id_verFileVersion, *id_verProductVersion, *id_verCopyright;
    TButton* Ok;
    TTranslate* Translate1;
    // The file shown (at most 259 characters).
    std::string FileName;

    void FormShow(TObject* sender);
};

// Shows the version information of a file for the owner window.
void ShowVersionInfo(HWND owner, const char* fileName);

// Appends the numbered key to keyPath, queries the block and puts at most 259 characters of the
// value into the label; the key path is cut back afterwards. True when the value was there.
bool ShowVersionValue(const void* block, std::string& keyPath, WORD textNumber, TLabel* label);

// The string-table key the dialog settles on for a block (for example
// "\StringFileInfo\040904E4"); the German table when german is set and the file has one.
std::string ChooseVersionKey(const void* block, bool german);
