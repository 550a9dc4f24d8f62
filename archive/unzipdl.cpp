// The "Unpack files" dialog of an archive panel's selection.
#include "archive/unzipdl.h"

#include "foundation/inputdlg.h"

namespace {

constexpr WORD kVkF10 = 121;

}  // namespace

unpackdlg::TButtonRow unpackdlg::MakeButtonRow(tTovinForm& dialog, int top)
{
    int x = 8;
    auto button = [&dialog, &x, top](const char* name, const char* caption) {
        TButton* b = new TButton(&dialog);
        b->Name = name;
        b->SetParent(&dialog);
        b->SetBounds(x, top, 85, 25);
        b->SetCaption(caption);
        x += 92;
        return b;
    };
    TButtonRow row{};
    row.ok = button("Ok", "OK");
    row.ok->Tag = 4001;
    row.ok->SetDefault(true);
    row.ok->ModalResult = mrOk;
    row.tree = button("id_calltree", "&Tree");
    row.cancel = button("Cancel", "Cancel");
    row.cancel->Tag = 4002;
    row.cancel->SetCancel(true);
    row.cancel->ModalResult = mrCancel;
    row.help = button("Button1", "Help");
    row.help->Tag = 4003;
    return row;
}

void unpackdlg::ChooseIntoEdit(tTovinForm& dialog, TEdit* edit)
{
    std::string folder = edit->Text().substr(0, 255);
    if (inputdlg::ChooseDirectory(dialog.Handle(), folder, 255, edit->Handle()))
        edit->SetText(folder);
    edit->SetFocus();
}

TDLGUNZIP::TDLGUNZIP(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Unpack files");
    SetClientWidth(420);
    SetClientHeight(120);
    HelpContext = 160;
    Prompt = new TLabel(this);
    Prompt->Name = "Prompt";
    Prompt->SetParent(this);
    Prompt->SetBounds(8, 8, 404, 16);
    Prompt->SetCaption("Unpack &file to:");
    UnzipText = new TEdit(this);
    UnzipText->Name = "UnzipText";
    UnzipText->SetParent(this);
    UnzipText->SetBounds(8, 26, 404, 21);
    PathExtract = new TCheckBox(this);
    PathExtract->Name = "PathExtract";
    PathExtract->SetParent(this);
    PathExtract->SetBounds(8, 54, 400, 18);
    PathExtract->SetCaption("&Unpack path names if stored with files");
    Overwrite = new TCheckBox(this);
    Overwrite->Name = "Overwrite";
    Overwrite->SetParent(this);
    Overwrite->SetBounds(8, 74, 400, 18);
    Overwrite->SetCaption("&Overwrite existing files");
    const unpackdlg::TButtonRow row = unpackdlg::MakeButtonRow(*this, 94);
    Ok = row.ok;
    id_calltree = row.tree;
    Cancel = row.cancel;
    Button1 = row.help;
    Translate1 = new TTranslate(this);
    Translate1->Tag = 5440;
    id_calltree->OnClick = [this](TObject* s) { id_calltreeClick(s); };
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    // F10 on any control, and on the form itself, acts as the Tree button.
    const TKeyEvent f10 = [this](TObject* s, WORD& key, TShiftState shift) { UnzipTextKeyDown(s, key, shift); };
    for (TWinControl* c : {static_cast<TWinControl*>(UnzipText), static_cast<TWinControl*>(PathExtract),
                           static_cast<TWinControl*>(Overwrite), static_cast<TWinControl*>(Ok),
                           static_cast<TWinControl*>(id_calltree), static_cast<TWinControl*>(Cancel),
                           static_cast<TWinControl*>(Button1)})
        c->OnKeyDown = f10;
    OnKeyDown = f10;
}

void TDLGUNZIP::id_calltreeClick(TObject*)
{
    unpackdlg::ChooseIntoEdit(*this, UnzipText);
}

void TDLGUNZIP::UnzipTextKeyDown(TObject* sender, WORD& key, TShiftState)
{
    if (key != kVkF10)
        return;
    key = 0;
    id_calltreeClick(sender);
}

void TDLGUNZIP::Button1Click(TObject*)
{
    // FIXME: the help system (its own later subsystem) shows the topic of HelpContext here.
}

WORD ShowUnzipDialog(HWND owner, const std::string& caption, const std::string& prompt, std::string& target,
                     int maxLength, bool& withPaths, bool& overwrite)
{
    TDLGUNZIP dlg(nullptr);
    dlg.SetCaption(caption);
    dlg.Prompt->SetCaption(prompt);
    dlg.UnzipText->SetMaxLength(maxLength);
    dlg.UnzipText->SetText(target);
    dlg.PathExtract->SetChecked(withPaths);
    dlg.Overwrite->SetChecked(overwrite);
    dlg.UnzipText->SetFocus();
    if (ShowModalFor(owner, &dlg) != mrOk)
        return 2;
    target = dlg.UnzipText->Text().substr(0, static_cast<std::size_t>(maxLength));
    withPaths = dlg.PathExtract->Checked();
    overwrite = dlg.Overwrite->Checked();
    return 1;
}
