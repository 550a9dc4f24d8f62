/*
 * Builds and runs the modal form that asks for a split's target folder, the bytes per file and
 * whether to delete the files already on the target disk. ShowSplitDialog fills the form from the
 * caller's values, waits for it to close and writes the answers back only after OK. While it is
 * open, typing in the path field or picking a folder from the tree changes the target, and the
 * drive letter decides whether the delete box is enabled. The texts from SplitSizeEntry fill the
 * size list, and the chosen text, not its index, is what gets parsed at the end.
 */
#include "tools/splitbox.h"

#include <QApplication>

#include "foundation/fileio.h"
#include "foundation/formbuttons.h"
#include "foundation/langunit.h"
#include "foundation/settings.h"
#include "panels/treedlg.h"
#include "platform/host/hostdrive.h"
#include "platform/win16/user.h"
#include "tools/splitfile.h"

// ---- helpers ----

namespace {

constexpr LONG SplitHelpContext = 510;

// A target whose first letter names a removable drive.
bool OnRemovableDrive(const std::string& target)
{
    if (target.empty())
        return false;
    // The cast to unsigned char matters because toupper is undefined for negative values, which a
    // non-ASCII first byte could give.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(target[0])));
    // Drives are numbered from 0, so "b:\x" asks about drive 1. A path starting with a backslash
    // fails the range test and counts as not removable.
    return letter >= 'A' && letter <= 'Z' && FsDriveType(letter - 'A') == kvhost::kDriveRemovable;
}

// The form is passed as owner and frees the button, so callers keep a plain pointer.
TButton* MakeButton(TSplitEditBox* form, const char* name, int left, int top, const char* caption)
{
    auto* button = new TButton(form);
    button->Name = name;
    button->SetParent(form);
    button->SetBounds(left, top, 90, 24);
    button->SetCaption(caption);
    return button;
}

} // namespace

// ---- the size entries ----

std::string SplitSizeEntry(int index)
{
    // With a comma as separator, entry 1 reads "1,44 MB (3.5")"; the inch figure keeps its point.
    // An index outside 0 to 8 yields an empty string.
    const std::string point = DecimalSeparator[0] != '\0' ? std::string(1, DecimalSeparator[0]) : ".";
    switch (index) {
    case 0: return LangStr(1264);
    case 1: return "1" + point + "44 MB (3.5\")";
    case 2: return "1" + point + "2 MB (5.25\")";
    case 3: return "720 k (3.5\")";
    case 4: return "360 k (5.25\")";
    case 5: return "100 MB (ZIP)";
    case 6: return "250 MB (ZIP)";
    case 7: return "650 MB (CD-R)";
    case 8: return "700 MB (CD-R)";
    }
    return {};
}

// ---- TSplitEditBox ----

TSplitEditBox::TSplitEditBox(TComponent* owner) : tTovinForm(owner)
{
    SetClientWidth(372);
    SetClientHeight(118);
    HelpContext = SplitHelpContext;
    Position = TPosition::poScreenCenter;
    InfoText = new TLabel(this);
    InfoText->Name = "InfoText";
    InfoText->SetParent(this);
    InfoText->SetBounds(8, 4, 356, 16);
    InfoText->ShowAccelChar = false;
    Edit1 = new TEdit(this);
    Edit1->Name = "Edit1";
    Edit1->SetParent(this);
    Edit1->SetBounds(8, 22, 356, 21);
    Edit1->OnChange = [this](TObject* s) { Edit1Change(s); };
    Edit1->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { Edit1KeyDown(s, k, sh); };
    Label1 = new TLabel(this);
    Label1->Name = "Label1";
    Label1->SetParent(this);
    Label1->SetBounds(8, 52, 100, 16);
    Label1->SetCaption("&Bytes per file:");
    BytesPerFile = new TComboBox(this);
    BytesPerFile->Name = "BytesPerFile";
    BytesPerFile->SetParent(this);
    BytesPerFile->SetBounds(112, 48, 252, 21);
    BytesPerFile->DropDownCount = 11;
    EraseTargetDisk = new TCheckBox(this);
    EraseTargetDisk->Name = "EraseTargetDisk";
    EraseTargetDisk->SetParent(this);
    EraseTargetDisk->SetBounds(8, 72, 356, 17);
    EraseTargetDisk->SetCaption("&Delete files on target disk (removable disks only)");
    BtnOK = MakeOkButton(this, "BtnOK", "OK", {8, 92, 90, 24});
    BtnTree = MakeButton(this, "BtnTree", 102, 92, "&Tree");
    BtnTree->OnClick = [this](TObject* s) { BtnTreeClick(s); };
    BtnCancel = MakeCancelButton(this, "BtnCancel", {196, 92, 90, 24});
    Translate1 = new TTranslate(this);
    Translate1->Tag = 6030;
    // Positions must match the SplitSizeEntry indexes, since ShowSplitDialog preselects by number.
    for (int i = 0; i < SplitSizeEntries; ++i)
        BytesPerFile->AddItem(SplitSizeEntry(i));
    SetActiveControl(Edit1);
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

void TSplitEditBox::Edit1Change(TObject*)
{
    EraseTargetDisk->SetEnabled(OnRemovableDrive(Edit1->Text()));
}

void TSplitEditBox::Edit1KeyDown(TObject*, WORD& key, TShiftState)
{
    if (key == VK_F10 && BtnTree->Visible()) {
        // Zeroing the key marks it as handled, so F10 gets no further processing as a menu key.
        key = 0;
        BtnTreeClick(BtnTree);
    }
}

void TSplitEditBox::BtnTreeClick(TObject*)
{
    std::string text = Edit1->Text();
    // The dialog works on a local copy, so cancelling leaves the field as it was.
    if (!ChooseDirectory(Handle(), text, MAX_PATH - 1, Edit1->Handle()))
        return;
    Edit1->SetText(text);
    Edit1->SetFocus();
}

// ---- ShowSplitDialog ----

int ShowSplitDialog(HWND owner, const std::string& prompt, const std::string& caption, std::string& targetDir,
                    int room, std::int64_t& bytesPerFile, bool& eraseTarget)
{
    // Without a Qt application no window can be shown; the result is the same 2 as for a cancel,
    // with the caller's values untouched.
    if (QApplication::instance() == nullptr)
        return 2;
    TComponent* formOwner = owner != 0 && Application != nullptr && owner == Application->MainHandle()
                                ? static_cast<TComponent*>(Application->MainForm)
                                : nullptr;
    TSplitEditBox dlg(formOwner);
    dlg.SetCaption(caption);
    dlg.InfoText->SetCaption(prompt);
    dlg.Edit1->SetText(targetDir);
    // Called directly so that the delete box matches the initial target even if setting the text
    // raised no change event.
    dlg.Edit1Change(dlg.Edit1);
    dlg.BytesPerFile->SetItemIndex(OnRemovableDrive(targetDir) ? 0 : 1);
    if (ShowModalFor(owner, &dlg) != mrOk)
        return 2;
    // Disabling the box does not clear its tick: ticked for A: and then retargeted to a fixed
    // drive, it is still checked, so both states are tested.
    eraseTarget = dlg.EraseTargetDisk->Checked() && dlg.EraseTargetDisk->Enabled();
    targetDir = dlg.Edit1->Text();
    // Room counts bytes without a terminator, and a negative value means no limit. With room 3,
    // "C:\temp" becomes "C:\"; the drive test below sees the shortened path.
    if (room >= 0 && targetDir.size() > static_cast<std::size_t>(room))
        targetDir.resize(static_cast<std::size_t>(room));
    const std::string text = dlg.BytesPerFile->Text();
    // An empty target counts as removable here, although OnRemovableDrive returns false for it.
    const bool removable = targetDir.empty() || OnRemovableDrive(targetDir);
    // Entry 0 is a translated text rather than a size, so it is recognised by comparing with the
    // same language string and never parsed as a number.
    bytesPerFile = text == LangStr(1264) ? SplitSizeFromText("", removable) : SplitSizeFromText(text, removable);
    return 1;
}
