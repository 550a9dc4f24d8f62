// The progress window of a print run: the sheet being printed and a Cancel button that asks the
// run to stop at the next entry.
#pragma once

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

class TPrintForm : public TForm {
public:
    explicit TPrintForm(TComponent* owner);
    const char* WindowClassName() const override { return "TPrintForm"; }
    TLabel* ProgressLabel;
    TButton* AbortButton;
    // Set by the Cancel button.
    bool* AbortFlag = nullptr;
};
