/*
 * The constructor builds a label and a button; clicking the button only raises a flag the caller
 * owns and does not close the window.
 */
#include "viewer/prnform.h"

TPrintForm::TPrintForm(TComponent* owner) : TForm(owner)
{
    SetCaption("Printing...");
    SetClientWidth(192);
    SetClientHeight(73);
    ProgressLabel = new TLabel(this);
    ProgressLabel->Name = "ProgressLabel";
    ProgressLabel->SetParent(this);
    ProgressLabel->SetBounds(8, 10, 176, 16);
    ProgressLabel->SetAlignment(TAlignment::taCenter);
    AbortButton = new TButton(this);
    AbortButton->Name = "AbortButton";
    AbortButton->SetParent(this);
    AbortButton->SetBounds(54, 38, 85, 25);
    AbortButton->SetCaption("Cancel");
    AbortButton->SetDefault(true);
    AbortButton->SetCancel(true);
    AbortButton->OnClick = [this](TObject*) {
        // The pointer is read at click time, so it can be set after construction; while null, a
        // click does nothing.
        if (AbortFlag != nullptr)
            *AbortFlag = true;
    };
}
