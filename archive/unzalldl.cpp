// The "Unpack files" dialog of whole archives.
#include "archive/unzalldl.h"

#include "foundation/mainform.h"

TDLGUNZIPALL::TDLGUNZIPALL(TComponent* owner) : TUnpackForm(owner, 190)
{
    Prompt = AddLabel("Prompt", "Unpack file to:", 8);
    UnzipText = AddEdit("UnzipText", 26);
    Filestounpack = AddLabel("Filestounpack", "&Files to unpack:", 54);
    FileList = AddEdit("FileList", 72);
    FileList->SetText("*.*");
    Pathextract = AddBox("Pathextract", "&Unpack path names if stored with files", 100, 404);
    Overwrite = AddBox("Overwrite", "&Overwrite existing files", 120, 404);
    SeparateSubdir = AddBox("SeparateSubdir", "Unpack each archive to a &separate subdir (name of the archive)", 140, 404);
    FinishForm(162, 5460, {UnzipText, FileList, Pathextract, Overwrite, SeparateSubdir});
}

WORD ShowUnzipAllDialog(const std::string& caption, const std::string& prompt, std::string& target, std::string& mask,
                        int maxLength, bool& withPaths, bool& overwrite, bool& separateFolders)
{
    TDLGUNZIPALL dlg(nullptr);
    dlg.FileList->SetText(mask);
    dlg.Pathextract->SetChecked(withPaths);
    dlg.SeparateSubdir->SetChecked(separateFolders);
    if (!dlg.Ask(MainFormHandle(), caption, prompt, target, maxLength, overwrite))
        return 2;
    const std::size_t room = static_cast<std::size_t>(maxLength);
    mask = dlg.FileList->Text().substr(0, room);
    withPaths = dlg.Pathextract->Checked();
    separateFolders = dlg.SeparateSubdir->Checked();
    return 1;
}
