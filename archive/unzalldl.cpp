// The "Unpack files" dialog of whole archives.
#include "archive/unzalldl.h"

#include "archive/unzipdl.h"
#include "foundation/mainform.h"

namespace {

constexpr WORD kVkF10 = 121;

}  // namespace

TDLGUNZIPALL::TDLGUNZIPALL(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Unpack files");
    SetClientWidth(420);
    SetClientHeight(190);
    HelpContext = 160;
    auto label = [this](const char* name, const char* caption, int y) {
        TLabel* l = new TLabel(this);
        l->Name = name;
        l->SetParent(this);
        l->SetBounds(8, y, 404, 16);
        l->SetCaption(caption);
        return l;
    };
    auto edit = [this](const char* name, int y) {
        TEdit* e = new TEdit(this);
        e->Name = name;
        e->SetParent(this);
        e->SetBounds(8, y, 404, 21);
        return e;
    };
    auto box = [this](const char* name, const char* caption, int y) {
        TCheckBox* b = new TCheckBox(this);
        b->Name = name;
        b->SetParent(this);
        b->SetBounds(8, y, 404, 18);
        b->SetCaption(caption);
        return b;
    };
    Prompt = label("Prompt", "Unpack file to:", 8);
    UnzipText = edit("UnzipText", 26);
    Filestounpack = label("Filestounpack", "&Files to unpack:", 54);
    FileList = edit("FileList", 72);
    FileList->SetText("*.*");
    Pathextract = box("Pathextract", "&Unpack path names if stored with files", 100);
    Overwrite = box("Overwrite", "&Overwrite existing files", 120);
    SeparateSubdir = box("SeparateSubdir", "Unpack each archive to a &separate subdir (name of the archive)", 140);
    const unpackdlg::TButtonRow row = unpackdlg::MakeButtonRow(*this, 162);
    Ok = row.ok;
    id_calltree = row.tree;
    Cancel = row.cancel;
    Button1 = row.help;
    Translate1 = new TTranslate(this);
    Translate1->Tag = 5460;
    id_calltree->OnClick = [this](TObject* s) { id_calltreeClick(s); };
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    const TKeyEvent f10 = [this](TObject* s, WORD& key, TShiftState shift) { UnzipTextKeyDown(s, key, shift); };
    for (TWinControl* c : std::initializer_list<TWinControl*>{UnzipText, FileList, Pathextract, Overwrite,
                                                               SeparateSubdir, Ok, id_calltree, Cancel, Button1})
        c->OnKeyDown = f10;
}

void TDLGUNZIPALL::id_calltreeClick(TObject*)
{
    unpackdlg::ChooseIntoEdit(*this, UnzipText);
}

void TDLGUNZIPALL::UnzipTextKeyDown(TObject* sender, WORD& key, TShiftState)
{
    if (key != kVkF10)
        return;
    key = 0;
    id_calltreeClick(sender);
}

void TDLGUNZIPALL::Button1Click(TObject*)
{
    // FIXME: the help system (its own later subsystem) shows the topic of HelpContext here.
}

WORD ShowUnzipAllDialog(const std::string& caption, const std::string& prompt, std::string& target, std::string& mask,
                        int maxLength, bool& withPaths, bool& overwrite, bool& separateFolders)
{
    TDLGUNZIPALL dlg(nullptr);
    dlg.SetCaption(caption);
    dlg.Prompt->SetCaption(prompt);
    dlg.UnzipText->SetMaxLength(maxLength);
    dlg.UnzipText->SetText(target);
    dlg.FileList->SetText(mask);
    dlg.Pathextract->SetChecked(withPaths);
    dlg.Overwrite->SetChecked(overwrite);
    dlg.SeparateSubdir->SetChecked(separateFolders);
    dlg.UnzipText->SetFocus();
    if (ShowModalFor(MainFormHandle(), &dlg) != mrOk)
        return 2;
    const std::size_t room = static_cast<std::size_t>(maxLength);
    target = dlg.UnzipText->Text().substr(0, room);
    mask = dlg.FileList->Text().substr(0, room);
    withPaths = dlg.Pathextract->Checked();
    overwrite = dlg.Overwrite->Checked();
    separateFolders = dlg.SeparateSubdir->Checked();
    return 1;
}
