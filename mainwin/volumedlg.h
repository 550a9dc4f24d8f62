// The volume label dialog of command 505: shows the label of the active panel's drive, checks a
// new one for the characters DOS does not allow in labels and writes it through the file-system
// layer. This platform reads labels but does not write them: the write is answered "Access
// denied" and the dialog closes as after any failed write.
#pragma once

#include <string>

#include "foundation/smallctl.h"
#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/stdctrls.h"

class TVOLLABELDLG : public tTovinForm {
public:
    explicit TVOLLABELDLG(TComponent* owner);
    const char* WindowClassName() const override { return "TVOLLABELDLG"; }
    TLabel* Volumelabel;
    TEdit* idLabelName;
    TButton* Ok;
    TButton* Cancel;
    TTranslate* Translate1;
    // The root path of the drive (259 characters).
    std::string RootPath;

    void OkClick(TObject* sender);
};

// Shows the dialog for the drive of rootPath; true when it ended with OK.
bool ShowVolumeLabelDialog(HWND owner, const char* rootPath);

// The text number that refuses a label (135 a leading blank, 136 a character DOS does not allow
// in labels), or 0 when the label may be written.
WORD CheckVolumeLabel(const std::string& label);
