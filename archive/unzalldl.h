// The "Unpack files" dialog of whole archives selected in a normal panel: the target folder, the
// mask of the entries to unpack, path names, overwriting and one folder per archive.
#pragma once

#include <string>

#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/stdctrls.h"

class TDLGUNZIPALL : public tTovinForm {
public:
    explicit TDLGUNZIPALL(TComponent* owner);
    const char* WindowClassName() const override { return "TDLGUNZIPALL"; }
    TLabel* Prompt;
    TEdit* UnzipText;
    TLabel* Filestounpack;
    TEdit* FileList;
    TCheckBox* Pathextract;
    TCheckBox* Overwrite;
    TCheckBox* SeparateSubdir;
    TButton* Ok;
    TButton* id_calltree;
    TButton* Cancel;
    TButton* Button1;
    TTranslate* Translate1;

    void id_calltreeClick(TObject* sender);
    void UnzipTextKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void Button1Click(TObject* sender);
};

// Owned by the main window. 1 OK (target and mask each cut to maxLength, the three flags written
// back), 2 cancel (nothing written).
WORD ShowUnzipAllDialog(const std::string& caption, const std::string& prompt, std::string& target, std::string& mask,
                        int maxLength, bool& withPaths, bool& overwrite, bool& separateFolders);
