// The "Unpack files" dialog of whole archives selected in a normal panel: the target folder, the
// mask of the entries to unpack, path names, overwriting and one folder per archive.
#pragma once

#include <string>

#include "archive/unzipdl.h"

class TDLGUNZIPALL : public unpackdlg::TUnpackForm {
public:
    explicit TDLGUNZIPALL(TComponent* owner);
    const char* WindowClassName() const override { return "TDLGUNZIPALL"; }
    TLabel* Filestounpack;
    TEdit* FileList;
    TCheckBox* Pathextract;
    TCheckBox* SeparateSubdir;
};

// Owned by the main window. 1 OK (target and mask each cut to maxLength, the three flags written
// back), 2 cancel (nothing written).
WORD ShowUnzipAllDialog(const std::string& caption, const std::string& prompt, std::string& target, std::string& mask,
                        int maxLength, bool& withPaths, bool& overwrite, bool& separateFolders);
