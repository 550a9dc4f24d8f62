// The "Unpack files" dialog of an archive panel's selection, and what it shares with the one of
// whole archives.
#include "archive/unzipdl.h"

#include "foundation/formbuttons.h"
#include "foundation/inputdlg.h"

namespace {

constexpr WORD kVkF10 = 121;

}  // namespace

namespace unpackdlg {

TUnpackForm::TUnpackForm(TComponent* owner, int clientHeight) : tTovinForm(owner)
{
    SetCaption("Unpack files");
    SetClientWidth(420);
    SetClientHeight(clientHeight);
    HelpContext = 160;
}

TLabel* TUnpackForm::AddLabel(const char* name, const char* caption, int y)
{
    TLabel* l = new TLabel(this);
    l->Name = name;
    l->SetParent(this);
    l->SetBounds(8, y, 404, 16);
    l->SetCaption(caption);
    return l;
}

TEdit* TUnpackForm::AddEdit(const char* name, int y)
{
    TEdit* e = new TEdit(this);
    e->Name = name;
    e->SetParent(this);
    e->SetBounds(8, y, 404, 21);
    return e;
}

TCheckBox* TUnpackForm::AddBox(const char* name, const char* caption, int y, int width)
{
    TCheckBox* b = new TCheckBox(this);
    b->Name = name;
    b->SetParent(this);
    b->SetBounds(8, y, width, 18);
    b->SetCaption(caption);
    return b;
}

void TUnpackForm::FinishForm(int buttonTop, int translateTag, std::initializer_list<TWinControl*> controls)
{
    auto button = [this, buttonTop](const char* name, const char* caption, int x) {
        TButton* b = new TButton(this);
        b->Name = name;
        b->SetParent(this);
        b->SetBounds(x, buttonTop, 85, 25);
        b->SetCaption(caption);
        return b;
    };
    Ok = MakeOkButton(this, "Ok", "OK", {8, buttonTop, 85, 25});
    id_calltree = button("id_calltree", "&Tree", 100);
    Cancel = MakeCancelButton(this, "Cancel", {192, buttonTop, 85, 25});
    Button1 = button("Button1", "Help", 284);
    Button1->Tag = 4003;
    Translate1 = new TTranslate(this);
    Translate1->Tag = translateTag;
    id_calltree->OnClick = [this](TObject* s) { id_calltreeClick(s); };
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    const TKeyEvent f10 = TreeKey();
    for (TWinControl* c : controls)
        c->OnKeyDown = f10;
    for (TWinControl* c : {Ok, id_calltree, Cancel, Button1})
        c->OnKeyDown = f10;
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

TKeyEvent TUnpackForm::TreeKey()
{
    return [this](TObject* s, WORD& key, TShiftState shift) { UnzipTextKeyDown(s, key, shift); };
}

void TUnpackForm::id_calltreeClick(TObject*)
{
    std::string folder = UnzipText->Text().substr(0, 255);
    if (inputdlg::ChooseDirectory(Handle(), folder, 255, UnzipText->Handle()))
        UnzipText->SetText(folder);
    UnzipText->SetFocus();
}

void TUnpackForm::UnzipTextKeyDown(TObject* sender, WORD& key, TShiftState)
{
    if (key != kVkF10)
        return;
    key = 0;
    id_calltreeClick(sender);
}

void TUnpackForm::Button1Click(TObject*)
{
    Application->HelpContext(HelpContext);
}

bool TUnpackForm::Ask(HWND owner, const std::string& caption, const std::string& prompt, std::string& target,
                      int maxLength, bool& overwrite)
{
    SetCaption(caption);
    Prompt->SetCaption(prompt);
    UnzipText->SetMaxLength(maxLength);
    UnzipText->SetText(target);
    Overwrite->SetChecked(overwrite);
    UnzipText->SetFocus();
    if (ShowModalFor(owner, this) != mrOk)
        return false;
    target = UnzipText->Text().substr(0, static_cast<std::size_t>(maxLength));
    overwrite = Overwrite->Checked();
    return true;
}

}  // namespace unpackdlg

TDLGUNZIP::TDLGUNZIP(TComponent* owner) : TUnpackForm(owner, 120)
{
    Prompt = AddLabel("Prompt", "Unpack &file to:", 8);
    UnzipText = AddEdit("UnzipText", 26);
    PathExtract = AddBox("PathExtract", "&Unpack path names if stored with files", 54, 400);
    Overwrite = AddBox("Overwrite", "&Overwrite existing files", 74, 400);
    FinishForm(94, 5440, {UnzipText, PathExtract, Overwrite});
    // F10 on the form itself too.
    OnKeyDown = TreeKey();
}

WORD ShowUnzipDialog(HWND owner, const std::string& caption, const std::string& prompt, std::string& target,
                     int maxLength, bool& withPaths, bool& overwrite)
{
    TDLGUNZIP dlg(nullptr);
    dlg.PathExtract->SetChecked(withPaths);
    if (!dlg.Ask(owner, caption, prompt, target, maxLength, overwrite))
        return 2;
    withPaths = dlg.PathExtract->Checked();
    return 1;
}
