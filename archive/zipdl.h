// The "Pack files" dialog: one target line "packer:archive" with a row of packer buttons and the
// packing options. On OK the line becomes a packer type code, an archive path and the option
// switches the packing dispatcher understands; a line without a packer prefix means a plain copy
// or move to that path.
#pragma once

#include <string>

#include "archive/arctype.h"
#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/stdctrls.h"

class TDLGZIP : public tTovinForm {
public:
    explicit TDLGZIP(TComponent* owner);
    const char* WindowClassName() const override { return "TDLGZIP"; }

    TLabel* Prompt;
    TEdit* ZipText;
    TCheckBox* Storedir;
    TCheckBox* Recurse;
    TCheckBox* Multivolume;
    TCheckBox* MoveToArchive;
    TCheckBox* CreateSFX;
    TCheckBox* CreateSeparateArchives;
    TCheckBox* DoEncrypt;
    TGroupBox* Packer1;
    TRadioButton* zip_ZIP;
    TRadioButton* zip_ARJ;
    TRadioButton* zip_LHA;
    TRadioButton* zip_RAR;
    TRadioButton* zip_UC2;
    TRadioButton* zip_ACE;
    TRadioButton* zip_TAR;
    TRadioButton* zip_GZ;
    TRadioButton* zip_TGZ;
    TLabel* NeedsExternalLabel;
    TButton* ConfigNow;
    TButton* Ok;
    TButton* id_calltree;
    TButton* Cancel;
    TButton* Button1;
    TTranslate* Translate1;

    // The four prompts, formatted with the count when the dialog opens.
    std::string PackPrompt, MovePrompt, CopyPrompt, RenamePrompt;
    std::string EntryExtension;   // kept with the dialog; plays no further part
    std::string SavedBaseName;    // the name part put back when the separate box is cleared
    bool PromptShowsPacking = true;
    bool SeparateForced = false;  // the dialog ticked the separate box itself (GZ holds one file)
    int MaxLength = 259;

    // What OK found (read by ShowPackDialog).
    std::string ResultTarget;
    PackerTypeCode ResultType = 0;
    int ResultMode = 1;

    void ZipTextChange(TObject* sender);
    void zip_ZIPClick(TObject* sender);
    void zip_ARJClick(TObject* sender);
    void zip_LHAClick(TObject* sender);
    void zip_RARClick(TObject* sender);
    void zip_UC2Click(TObject* sender);
    void zip_ACEClick(TObject* sender);
    void zip_TARClick(TObject* sender);
    void zip_GZClick(TObject* sender);
    void zip_TGZClick(TObject* sender);
    void CreateSFXClick(TObject* sender);
    void MultivolumeClick(TObject* sender);
    void MoveToArchiveClick(TObject* sender);
    void CreateSeparateArchivesClick(TObject* sender);
    void ConfigNowClick(TObject* sender);
    void id_calltreeClick(TObject* sender);
    void ZipTextKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void Button1Click(TObject* sender);
    void OkClick(TObject* sender);

    // Puts the packer's extension and prefix into the line.
    void SetPackerInTarget(const std::string& extension, const std::string& prefix);
    // The packer button of a type code (nullptr for codes without one).
    TRadioButton* ButtonOf(PackerTypeCode type) const;
    // Ticks a packer button as a click does (its handler runs when it was not ticked).
    void TickPacker(TRadioButton* button);
    // Sets the line without the change handler (the handlers' own edits of the line).
    void SetLine(const std::string& line);
    std::string Line() const;

private:
    void SetPromptFor(bool packing);
    void RefuseLongTarget();
    void ClearRadio(TRadioButton* button);
    bool settingLine_ = false;
    bool quietSeparate_ = false;
};

// True when more than 4 characters precede the dot at dotPosition and the 4 before it are
// ".TAR" (any case): a.tar.gz keeps "tar.gz" as one extension.

bool IsTarDoubleExtension(const std::string& text, std::size_t dotPosition);

// Shows the dialog; 1 OK, 2 cancel. target: in the archive path (quoted or not, maybe with
// "/inner"), out the path without the prefix plus the switches OK appended (the whole line
// without a prefix). type: a negative code fixes the packer; out the prefix's code (0 for none).
// mode: 1 add, else move; out 3 or 1. password: cleared on OK. separate: in whether the
// separate-archives box may be used, out whether it is ticked (also after cancel).
WORD ShowPackDialog(HWND owner, const std::string& caption, std::string& target, int maxLength, bool& withPaths,
                    bool& recurse, int& type, int& mode, int count, const std::string* entryExtension,
                    std::string* password, bool& separate);
