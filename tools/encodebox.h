// The encode dialog: the target folder with its tree button, the kind (MIME, UUE, XXE) and the
// size of the parts, as lines per file or bytes per file (each computed from the other).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/tovinform.h"
#include "foundation/translate.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"

class TEncodeEditBox : public tTovinForm {
public:
    explicit TEncodeEditBox(TComponent* owner);
    const char* WindowClassName() const override { return "TEncodeEditBox"; }
    TLabel* InfoText;
    TEdit* Edit1;
    TRadioGroup* EncodeAs;
    TLabel* LinesLabel;
    TEdit* LinesPerFile;
    TLabel* BytesLabel;
    TEdit* BytesPerFile;
    TLabel* NoteLabel;
    TButton* BtnOK;
    TButton* BtnTree;
    TButton* BtnCancel;
    TButton* Button1;   // Help
    TTranslate* Translate1;

    // Encoded characters per line with CR LF: 78 for MIME, 63 for UUE and XXE.
    int Factor() const { return EncodeAs->ItemIndex() == 0 ? 78 : 63; }
    void LinesChange(TObject* sender);
    void BytesChange(TObject* sender);
    void EncodeAsClick(TObject* sender);
    void Edit1KeyDown(TObject* sender, WORD& key, TShiftState shift);
    void BtnTreeClick(TObject* sender);

private:
    bool writing_ = false; // one change handler writes the other field
};

// 1 on OK, 2 otherwise; encodeIndex 0 MIME, 1 UUE, 2 XXE.
int ShowEncodeDialog(HWND owner, const std::string& prompt, const std::string& caption, std::string& targetDir,
                     int room, std::int32_t& linesPerFile, int& encodeIndex);
