// The archive dialogs driven as the user drives them: the pack dialog's line, packer buttons and
// option switches; the two unpack dialogs' answers and F10; the packed-file properties of each
// packer kind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include <QWidget>

#include "archive/packinfd.h"
#include "archive/unzalldl.h"
#include "archive/unzipdl.h"
#include "archive/zipdl.h"
#include "foundation/dialog_driver.h"
#include "foundation/fsworld.h"
#include "foundation/inputdlg.h"
#include "foundation/langunit.h"
#include "foundation/mainport.h"
#include "panels/panelservices.h"
#include "foundation/startup.h"
#include "platform/host/hostpath.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/msgbox.h"

namespace {

// Each test registers what to do once a dialog is on screen and then calls the ordinary Show
// function, which returns when the dialog closes. The fixture supplies a world with fixed and
// removable drives, collects message box texts in boxes and answers them with OK.
class ArcDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureVclApplication();
        char tmpl[] = "/tmp/kvarcdlgXXXXXX";
        // mkdtemp writes the final name over the X's, so tmpl has to be a writable array and not a
        // pointer to a literal.
        base = mkdtemp(tmpl);
        // U: is a removable disk (its block device says so), C: and D: are fixed.
        std::filesystem::create_directories(base + "/usb");
        // The folder name 8:3 is the device number in the mount line given to Build. That number
        // is how the mounted U: folder leads to its "removable" file.
        std::filesystem::create_directories(base + "/sys/8:3");
        std::ofstream(base + "/sys/8:3/removable") << "1\n";
        world.Build(fstest::kLong, "U=" + base + "/usb\n",
                    "43 1 8:3 / " + base + "/usb rw - vfat /dev/sdz1 rw\n");
        // Starts from the options in force after Build and changes just the device folder, so the
        // world's drives stay as they were built. Reloading then makes the change count.
        kvhost::HostOptions o = kvhost::CurrentHostOptions();
        o.sysDevBlockDir = base + "/sys";
        kvhost::ReloadHostState(o);
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The hooks outlive a test, and several capture the fixture or a test's locals, so they
        // are removed here.
        SetModalShowHook(nullptr);
        kvwin::SetMessageBoxHook(nullptr);
        inputdlg::SetInputLineHook(nullptr);
        ResetMainFormPort();
        std::filesystem::remove_all(base);
    }

    // Carries the dialog's arguments in and its answers out, since ShowPackDialog takes most of
    // them by reference. The password starts non-empty so that a test can see the dialog clear it.
    struct Pack {
        WORD result = 0;
        std::string target;
        int type = 0, mode = 1;
        bool withPaths = true, recurse = true, separate = true;
        std::string password = "secret";
    };
    // Opens the pack dialog with target/type/count, runs the action on it, then presses OK
    // unless the action closed it.
    Pack RunPack(const std::string& target, int type, int count, std::function<void(TDLGZIP&)> action,
                 int mode = 1, bool separateAllowed = true)
    {
        Pack p;
        p.target = target;
        p.type = type;
        p.mode = mode;
        // This flag has two meanings: going in, whether separate archives may be offered; coming
        // out after OK, whether the box was ticked.
        p.separate = separateAllowed;
        // Registered before the dialog is shown, because ShowPackDialog does not return until the
        // dialog closes. The second function answers the directory tree if one opens.
        dialogtest::WhenShownWithTree<TDLGZIP>(
            [action](TDLGZIP& dlg) {
                action(dlg);
                // A ModalResult of 0 means that the dialog is still open. An action that set a
                // result or closed the dialog has decided the outcome, and OK is not pressed.
                if (dlg.ModalResult == 0)
                    dlg.Ok->Click();
                // OK can be refused, for instance for a target that is too long. Cancelling then
                // ends the dialog, so the test gets result 2 instead of waiting forever.
                if (dlg.ModalResult == 0)
                    dlg.ModalResult = mrCancel;
            },
            [this](TCHANGETREEDLG& tree, const std::string& start) {
                if (answerTree)
                    return answerTree(tree, start);
                // A tree that no test asked for is a failure, but it still has to be answered or
                // the run would hang. A null folder cancels it.
                ADD_FAILURE() << "the tree came up";
                dialogtest::AnswerTree(tree, nullptr);
            });
        // 259 is the room for the target in characters.
        p.result = ShowPackDialog(0, "Pack files", p.target, 259, p.withPaths, p.recurse, p.type, p.mode, count,
                                  nullptr, &p.password, p.separate);
        return p;
    }

    fstest::World world;
    std::string base;
    std::vector<std::string> boxes;
    // The directory tree a pack dialog opens (F10, its tree button).
    std::function<void(TCHANGETREEDLG&, const std::string& start)> answerTree;
};

// ---- pack dialog: the line follows the packer buttons ----

TEST_F(ArcDialogs, PackerButtonsRewriteTheLinesExtensionAndPrefix)
{
    // click points to the radio button to tick, or is null to check just the line as it opens.
    // opened and after are the full line before and after the click.
    struct Row {
        const char* target;
        int type;
        TRadioButton* TDLGZIP::*click;
        const char* opened;
        const char* after;
    };
    // The prefix follows the button in lower case, while the new extension copies the old one's
    // case: PACK.ZIP becomes PACK.ARJ. A double extension goes as a whole, so x.tar.zip becomes
    // x.gz. An extension that belongs to no packer, such as .doc, stays, and so do quotes around
    // the path.
    const Row rows[] = {
        {"c:\\a\\pack.zip", 1, nullptr, "zip:c:\\a\\pack.zip", "zip:c:\\a\\pack.zip"},
        {"c:\\a\\pack.zip", 1, &TDLGZIP::zip_ARJ, "zip:c:\\a\\pack.zip", "arj:c:\\a\\pack.arj"},
        {"C:\\A\\PACK.ZIP", 1, &TDLGZIP::zip_ARJ, "zip:C:\\A\\PACK.ZIP", "arj:C:\\A\\PACK.ARJ"},
        {"c:\\a\\x.tar.zip", 1, &TDLGZIP::zip_GZ, "zip:c:\\a\\x.tar.zip", "gz:c:\\a\\x.gz"},
        {"c:\\a\\x.tar.gz", 12, &TDLGZIP::zip_ZIP, "tgz:c:\\a\\x.tar.gz", "zip:c:\\a\\x.zip"},
        {"\"c:\\my dir\\pack.zip\"", 1, &TDLGZIP::zip_ARJ, "zip:\"c:\\my dir\\pack.zip\"",
         "arj:\"c:\\my dir\\pack.arj\""},
        {"c:\\a\\pack.doc", 1, &TDLGZIP::zip_TAR, "zip:c:\\a\\pack.doc", "tar:c:\\a\\pack.doc"},
        {"c:\\a\\pack.lzh", 3, &TDLGZIP::zip_LHA, "lha:c:\\a\\pack.lzh", "lha:c:\\a\\pack.lzh"},
        {"c:\\a\\pack.lzh", 3, &TDLGZIP::zip_UC2, "lha:c:\\a\\pack.lzh", "uc2:c:\\a\\pack.uc2"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.target);
        std::string opened, after;
        bool ticked = false;
        RunPack(r.target, r.type, 1, [&](TDLGZIP& dlg) {
            opened = dlg.ZipText->Text();
            if (r.click != nullptr)
                (dlg.*(r.click))->SetChecked(true);
            after = dlg.ZipText->Text();
            // Read after the line was rewritten, because the rewriting must not move the tick to
            // another button.
            ticked = r.click == nullptr || (dlg.*(r.click))->Checked();
            dlg.ModalResult = mrCancel;
        });
        EXPECT_EQ(opened, r.opened);
        EXPECT_EQ(after, r.after);
        EXPECT_TRUE(ticked);
    }
}

TEST_F(ArcDialogs, TypingAPrefixTicksItsPackerAndClearsWhatThatPackerCannotDo)
{
    // The variables start as the opposite of what is expected, so the checks fail if the action
    // never ran. sfx is the exception in kind: its box is not ticked first, it must just not come
    // out ticked.
    bool lha = false, sfx = true, multi = true;
    std::string line;
    RunPack("c:\\a\\pack.zip", 1, 1, [&](TDLGZIP& dlg) {
        // Ticked first so that the change to LHA has something to clear.
        dlg.Multivolume->SetChecked(true);
        // Setting the text acts like typing. The lha: prefix ticks the button, and this in turn
        // changes .zip to .lzh in the same line.
        dlg.ZipText->SetText("lha:c:\\a\\pack.zip");
        lha = dlg.zip_LHA->Checked();
        line = dlg.ZipText->Text();
        sfx = dlg.CreateSFX->Checked();
        multi = dlg.Multivolume->Checked();
        dlg.ModalResult = mrCancel;
    });
    EXPECT_TRUE(lha);
    EXPECT_EQ(line, "lha:c:\\a\\pack.lzh");
    EXPECT_FALSE(sfx);
    EXPECT_FALSE(multi);
}

TEST_F(ArcDialogs, GzipOfSeveralFilesMakesOneArchiveEachUntilAnotherPackerIsChosen)
{
    std::string opened, switched;
    bool tickedAtOpen = false, tickedAfter = true;
    // Type 8 with three files: gzip holds one file per archive, so the dialog opens with "*" as
    // the name and the separate box ticked.
    const Pack p = RunPack("c:\\a\\pack.gz", 8, 3, [&](TDLGZIP& dlg) {
        opened = dlg.ZipText->Text();
        tickedAtOpen = dlg.CreateSeparateArchives->Checked();
        // The switch to ZIP brings back the name "pack" that the star had replaced, so the dialog
        // must remember it while the star is shown.
        dlg.zip_ZIP->SetChecked(true);
        switched = dlg.ZipText->Text();
        tickedAfter = dlg.CreateSeparateArchives->Checked();
    });
    EXPECT_EQ(opened, "gz:c:\\a\\*.gz");
    EXPECT_TRUE(tickedAtOpen);
    EXPECT_EQ(switched, "zip:c:\\a\\pack.zip");
    EXPECT_FALSE(tickedAfter);
    // The flag went in as true, meaning allowed, and came back false, the state of the box at OK.
    EXPECT_FALSE(p.separate);
    EXPECT_EQ(p.type, 1);
}

TEST_F(ArcDialogs, SeparateArchivesBoxTurnsTheNamePartIntoAStarAndBack)
{
    std::string ticked, cleared, typed;
    bool boxAfterTyping = true;
    const Pack p = RunPack("c:\\a\\pack.zip", 1, 2, [&](TDLGZIP& dlg) {
        dlg.CreateSeparateArchives->SetChecked(true);
        ticked = dlg.ZipText->Text();
        // Unticking restores the name from before the star, not an empty one.
        dlg.CreateSeparateArchives->SetChecked(false);
        cleared = dlg.ZipText->Text();
        dlg.CreateSeparateArchives->SetChecked(true);
        dlg.ZipText->SetText("zip:c:\\b\\one.zip");   // no "*": the box goes, the line stays
        typed = dlg.ZipText->Text();
        boxAfterTyping = dlg.CreateSeparateArchives->Checked();
    });
    EXPECT_EQ(ticked, "zip:c:\\a\\*.zip");
    EXPECT_EQ(cleared, "zip:c:\\a\\pack.zip");
    EXPECT_EQ(typed, "zip:c:\\b\\one.zip");
    EXPECT_FALSE(boxAfterTyping);
    // The target comes back without the "zip:" prefix; the packer is returned in type instead.
    EXPECT_EQ(p.target, "c:\\b\\one.zip");
    EXPECT_FALSE(p.separate);
}

TEST_F(ArcDialogs, ALineWithoutPrefixIsAPlainCopyAndThePromptSaysSo)
{
    std::string prompt, movePrompt;
    Pack p = RunPack("c:\\a\\pack.zip", 1, 2, [&](TDLGZIP& dlg) {
        // Without a prefix no packer is meant, so the type comes back as 0 and the password is
        // emptied, as nothing is going to be encrypted.
        dlg.ZipText->SetText("c:\\backup");
        prompt = dlg.Prompt->Caption();
        // The move box changes the wording at once. It is unticked again below so that the mode
        // returned is still 1.
        dlg.MoveToArchive->SetChecked(true);
        movePrompt = dlg.Prompt->Caption();
        dlg.MoveToArchive->SetChecked(false);
    });
    EXPECT_EQ(prompt, "Copy 2 file(s) to ");
    EXPECT_EQ(movePrompt, "Rename/move 2 file(s) to ");
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.type, 0);
    EXPECT_EQ(p.target, "c:\\backup");
    EXPECT_EQ(p.mode, 1);
    EXPECT_EQ(p.password, "");

    // Mode 3 opens the dialog as a move. The line keeps its prefix this time, so the prompt speaks
    // of packing and deleting, and mode and type come back as they went in.
    p = RunPack("c:\\a\\pack.zip", 1, 2, [&](TDLGZIP& dlg) { prompt = dlg.Prompt->Caption(); }, 3);
    EXPECT_EQ(prompt, "Move (Pack & DELETE) 2 file(s) to archive");
    EXPECT_EQ(p.mode, 3);
    EXPECT_EQ(p.type, 1);
    EXPECT_EQ(p.target, "c:\\a\\pack.zip");
}

TEST_F(ArcDialogs, ATargetLongerThanTheRoomIsRefusedNotCut)
{
    // The edit takes the room plus a prefix; a plain path that long is one character too many.
    const std::string longPath = "c:\\" + std::string(253, 'a') + ".zip";
    for (const std::string& typed : {longPath}) {
        bool stayedOpen = false;
        const Pack p = RunPack("c:\\a\\x.zip", 1, 1, [&](TDLGZIP& dlg) {
            dlg.ZipText->SetText(typed);
            // OK is clicked inside the action so that its refusal can be seen: ModalResult is
            // still 0 afterwards. A shortened path could name a different file, hence the refusal,
            // and the caller's target stays as it was.
            dlg.Ok->Click();
            stayedOpen = dlg.ModalResult == 0;
            dlg.ModalResult = mrCancel;
        });
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(p.result, 2);
        EXPECT_EQ(p.target, "c:\\a\\x.zip");
    }
}

TEST_F(ArcDialogs, MultiVolumeAndSelfExtractorSwitches)
{
    // sfx chooses which box is ticked: the self-extractor when true, otherwise multi-volume.
    // result is 1 for OK and 2 when OK was refused and RunPack cancelled.
    struct Row {
        const char* target;
        int type;
        bool sfx;
        const char* answer;   // the volume size typed; nullptr: no question expected
        WORD result;
        const char* out;
        int outType;
    };
    // On the removable U: no size is asked and ARJ gets -vva; on the fixed C: the typed size goes
    // into the switch. For RAR 720 gets an "f" and 650 a "k". ZIP takes -&v on U: or without a
    // drive, but is refused on C:. "65 -x*" is refused because it would add a further switch to
    // the packer's command line.
    const Row rows[] = {
        {"u:\\x.arj", 2, false, nullptr, 1, "u:\\x.arj -vva", 2},
        {"c:\\x.arj", 2, false, "1440", 1, "c:\\x.arj -vv1440", 2},
        {"c:\\x.rar", 4, false, "720", 1, "c:\\x.rar -v720f", 4},
        {"c:\\x.rar", 4, false, "650", 1, "c:\\x.rar -v650k", 4},
        {"x.ace", 11, false, "1200", 1, "x.ace -v1200", 11},
        {"u:\\x.zip", 1, false, nullptr, 1, "u:\\x.zip -&v", 1},
        {"x.zip", 1, false, nullptr, 1, "x.zip -&v", 1},
        {"c:\\x.zip", 1, false, nullptr, 2, "c:\\x.zip", 1},
        {"c:\\x.rar", 4, false, "65 -x*", 2, "c:\\x.rar", 4},
        {"c:\\x.arj", 2, true, nullptr, 1, "c:\\x.exe -je", 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.target);
        boxes.clear();
        int asked = 0;
        // Stands in for the size question and returns 1, the OK answer. It is set anew for each
        // row, with its own counter, and also checks that the question offers 1440 to begin with.
        inputdlg::SetInputLineHook([&](const std::string&, const std::string& prompt, std::string& text, int) {
            ++asked;
            EXPECT_EQ(prompt, LangStr(175));
            EXPECT_EQ(text, "1440");
            text = r.answer ? r.answer : "";
            return WORD(1);
        });
        const Pack p = RunPack(r.target, r.type, 1, [&](TDLGZIP& dlg) {
            if (r.sfx)
                dlg.CreateSFX->SetChecked(true);
            else
                dlg.Multivolume->SetChecked(true);
        });
        // Rows without an answer must not ask at all, so both a missing and a needless question
        // are caught.
        EXPECT_EQ(asked, r.answer ? 1 : 0);
        EXPECT_EQ(p.result, r.result);
        if (r.result == 1) {
            EXPECT_EQ(p.target, r.out);
            EXPECT_EQ(p.type, r.outType);
        } else {
            EXPECT_EQ(p.target, r.out) << "cancel leaves the target";
        }
        // Just the ZIP on a fixed disk explains its refusal in a box. The bad RAR size is refused
        // without one.
        const bool fixedZip = r.type == 1 && r.result == 2;
        EXPECT_EQ(boxes, fixedZip ? std::vector<std::string>{LangStr(186)} : std::vector<std::string>{});
    }
}

TEST_F(ArcDialogs, RarSelfExtractorKeepsThePrefixButLeavesTheRarButton)
{
    bool rar = true, multi = true;
    std::string line;
    const Pack p = RunPack("c:\\a\\pack.rar", 4, 1, [&](TDLGZIP& dlg) {
        // Ticked first to show that the self-extractor box switches it off; the two do not go
        // together.
        dlg.Multivolume->SetChecked(true);
        dlg.CreateSFX->SetChecked(true);
        line = dlg.ZipText->Text();
        rar = dlg.zip_RAR->Checked();
        multi = dlg.Multivolume->Checked();
    });
    // The prefix still names RAR although its button is no longer ticked, so the type must come
    // from the prefix for p.type to be 4. The -sfx switch is added to the returned target and is
    // not in the line.
    EXPECT_EQ(line, "rar:c:\\a\\pack.exe");
    EXPECT_FALSE(rar);
    EXPECT_FALSE(multi);
    EXPECT_EQ(p.type, 4);
    EXPECT_EQ(p.target, "c:\\a\\pack.exe -sfx");
}

TEST_F(ArcDialogs, ANegativeTypeFixesThePacker)
{
    std::vector<std::string> enabled;
    bool separateEnabled = true;
    // The sign says that the packer may not be changed, and the rest is the type: -4 is RAR and
    // comes back as 4.
    const Pack p = RunPack("c:\\a\\x.rar", -4, 1, [&](TDLGZIP& dlg) {
        // Collects the enabled buttons by name, so a failure shows which ones were left open by
        // mistake.
        for (TRadioButton* b : {dlg.zip_ZIP, dlg.zip_ARJ, dlg.zip_LHA, dlg.zip_RAR, dlg.zip_UC2, dlg.zip_ACE,
                                dlg.zip_TAR, dlg.zip_GZ, dlg.zip_TGZ})
            if (b->Enabled())
                enabled.push_back(b->Name);
        separateEnabled = dlg.CreateSeparateArchives->Enabled();
    });
    EXPECT_EQ(enabled, std::vector<std::string>{"zip_RAR"});
    // Separate archives are not offered here, although RunPack allowed them.
    EXPECT_FALSE(separateEnabled);
    EXPECT_EQ(p.type, 4);
    EXPECT_EQ(p.target, "c:\\a\\x.rar");
    EXPECT_FALSE(p.separate);
}

TEST_F(ArcDialogs, TheSeparateBoxIsOnlyOfferedWhenTheCallerAllowsIt)
{
    for (bool allowed : {false, true}) {
        // Starts as the wrong value, so the test fails if the dialog never appeared.
        bool enabled = !allowed;
        RunPack("c:\\a\\x.zip", 1, 2, [&](TDLGZIP& dlg) {
            enabled = dlg.CreateSeparateArchives->Enabled();
            dlg.ModalResult = mrCancel;
        }, 1, allowed);
        EXPECT_EQ(enabled, allowed);
    }
}

// F10 and the tree button open the panels' directory tree (their registration, made at the
// program's start); the folder chosen there replaces the line's folder, keeping its prefix and name.
TEST_F(ArcDialogs, F10AndTheTreeButtonPickAFolderKeepingPrefixAndName)
{
    std::filesystem::create_directories(world.home + "/out");
    InstallPanelServices();
    std::vector<std::string> starts;
    answerTree = [&starts](TCHANGETREEDLG& tree, const std::string& start) {
        starts.push_back(start);
        dialogtest::AnswerTree(tree, "out");
    };
    std::string afterF10, afterTree;
    RunPack("c:\\a\\pack.zip", 1, 1, [&](TDLGZIP& dlg) {
        // The key goes to a check box and not to the edit, because F10 has to work from wherever
        // the focus is.
        dialogtest::PressKey(dlg.Recurse, Qt::Key_F10);
        afterF10 = dlg.ZipText->Text();
        // A line without a prefix is a plain copy target. The picked folder then replaces it
        // whole, and "plain" is not kept as a name.
        dlg.ZipText->SetText("c:\\plain");
        dlg.id_calltree->Click();
        afterTree = dlg.ZipText->Text();
        dlg.ModalResult = mrCancel;
    });
    EXPECT_EQ(afterF10, "zip:c:\\out\\pack.zip");
    EXPECT_EQ(afterTree, "c:\\out\\");
    // The tree is given the path without "zip:", so it can start in the folder that the line
    // names.
    EXPECT_EQ(starts, (std::vector<std::string>{"c:\\a\\pack.zip", "c:\\plain"}));
}

// ---- unpack dialogs ----

TEST_F(ArcDialogs, UnpackDialogsWriteBackOnlyOnOkAndCutToTheRoom)
{
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        std::string target = "c:\\t", mask = "*.*";
        bool paths = true, overwrite = false, separate = false;
        dialogtest::WhenShown<TDLGUNZIP>([ok](TDLGUNZIP& dlg) {
            dlg.UnzipText->SetText("c:\\a-long-target");
            dlg.PathExtract->SetChecked(false);
            dlg.Overwrite->SetChecked(true);
            (ok ? dlg.Ok : dlg.Cancel)->Click();
        });
        // The room of 8 is smaller than the typed text, so just "c:\a-lon" comes back. Unlike the
        // pack dialog, this one shortens the target instead of refusing it.
        EXPECT_EQ(ShowUnzipDialog(0, "Unpack files", "Unpack selected 1 file(s) to ", target, 8, paths, overwrite),
                  ok ? 1 : 2);
        EXPECT_EQ(target, ok ? "c:\\a-lon" : "c:\\t");
        // PathExtract was unticked, so paths turns false on OK and keeps its true on Cancel.
        EXPECT_EQ(paths, !ok);
        EXPECT_EQ(overwrite, ok);

        // Set back because the first dialog changed them when OK was pressed.
        target = "c:\\t";
        paths = true;
        overwrite = false;
        dialogtest::WhenShown<TDLGUNZIPALL>([ok](TDLGUNZIPALL& dlg) {
            dlg.UnzipText->SetText("c:\\out");
            dlg.FileList->SetText("*.txt *.doc");
            dlg.SeparateSubdir->SetChecked(true);
            dlg.Overwrite->SetChecked(true);
            (ok ? dlg.Ok : dlg.Cancel)->Click();
        });
        // The room of 8 holds for target and mask alike: "c:\out" fits with its six characters,
        // while "*.txt *.doc" is cut to "*.txt *.".
        EXPECT_EQ(ShowUnzipAllDialog("Unpack files", LangStr(101), target, mask, 8, paths, overwrite, separate),
                  ok ? 1 : 2);
        EXPECT_EQ(target, ok ? "c:\\out" : "c:\\t");
        EXPECT_EQ(mask, ok ? "*.txt *." : "*.*");
        EXPECT_EQ(separate, ok);
        EXPECT_EQ(overwrite, ok);
    }
}

TEST_F(ArcDialogs, F10InAnyBoxOfTheUnpackDialogOpensTheTree)
{
    std::filesystem::create_directories(world.home + "/picked");
    InstallPanelServices();
    int trees = 0;
    std::string target = "c:\\t";
    bool paths = true, overwrite = false;
    std::string afterPick, afterCancel;
    // The second pick is cancelled: the edit keeps its text.
    dialogtest::WhenShownWithTree<TDLGUNZIP>(
        [&](TDLGUNZIP& dlg) {
            // Pressed in a check box first and in the edit afterwards; both must open the tree for
            // the target.
            dialogtest::PressKey(dlg.Overwrite, Qt::Key_F10);
            afterPick = dlg.UnzipText->Text();
            dialogtest::PressKey(dlg.UnzipText, Qt::Key_F10);
            afterCancel = dlg.UnzipText->Text();
            dlg.Ok->Click();
        },
        [&trees](TCHANGETREEDLG& tree, const std::string&) {
            // The count goes up before it is compared, so the first tree picks the folder and the
            // second gets null, which cancels it.
            dialogtest::AnswerTree(tree, ++trees == 1 ? "picked" : nullptr);
        });
    ShowUnzipDialog(0, "Unpack files", "p", target, 259, paths, overwrite);
    EXPECT_EQ(trees, 2);
    EXPECT_EQ(afterPick, "c:\\picked\\");
    EXPECT_EQ(afterCancel, "c:\\picked\\");
    EXPECT_EQ(target, "c:\\picked\\");
}

// ---- packed-file properties ----

struct InfoRow {
    // Up to attr the fields are what a listing would supply; the texts after them are what the
    // dialog should show for it.
    PackerTypeCode type;
    std::uint32_t size, packed;
    WORD method;
    BYTE attr;
    const char* packer;
    const char* packedText;
    const char* ratio;
    const char* methodText;
    const char* attrText;
};

TEST(PackedFileInfo, EachKindShowsWhatItsListingKnows)
{
    // The ratio is the share saved, rounded: 333 of 1000 gives 67%, and growth to 1200 gives -20%.
    // Size 0 gives 0% without dividing, and a packed size of 0xFFFFFFFF counts as unknown. RAR and
    // ACE methods are character codes, so 0x33 is "3". A method without a name appears as a
    // right-aligned number: 0x39 as 57. Attribute 0x21 sets r and a.
    const InfoRow rows[] = {
        {PackerZip, 1000, 333, 8, 0x20, "zip", "333 Bytes", "67%", "deflated", "-a--"},
        {PackerZip, 1000, 1200, 0, 0x00, "zip", "1,200 Bytes", "-20%", "stored ", "----"},
        {PackerZip, 0, 0, 9, 0x00, "zip", "0 Bytes", "0%", "deflate64(TM)", "----"},
        {PackerZip, 10, 5, 12, 0x00, "zip", "5 Bytes", "50%", "     12", "----"},
        {PackerGz, 100, 50, 8, 0x00, "gz", "50 Bytes", "50%", "deflated", "----"},
        {PackerTar, 100, 100, 0, 0x00, "tar", "100 Bytes", "0%", "stored ", "----"},
        {PackerArj, 100, 40, 1, 0x00, "arj", "40 Bytes", "60%", "1: best", "----"},
        {PackerArj, 100, 40, 7, 0x00, "arj", "40 Bytes", "60%", "    7", "----"},
        {PackerLzh, 100, 40, 5, 0x00, "lha", "40 Bytes", "60%", "-lh5-", "----"},
        {PackerLzh, 100, 40, 6, 0x00, "lha", "40 Bytes", "60%", "-lzs-", "----"},
        {PackerLzh, 100, 40, 9, 0x00, "lha", "40 Bytes", "60%", "    9", "----"},
        {PackerRar, 100, 40, 0x33, 0x03, "rar", "40 Bytes", "60%", "3: normal", "r-h-"},
        {PackerRar, 100, 40, 0x39, 0x00, "rar", "40 Bytes", "60%", "   57", "----"},
        {PackerAce, 100, 40, 0x35, 0x04, "ace", "40 Bytes", "60%", "5: best", "---s"},
        {PackerUc2, 100, 40, 2, 0x21, "uc2", "?", "?", "?", "ra--"},
        {PackerCab, 100, 40, 0, 0x00, "cab", "40 Bytes", "60%", "cab", "----"},
        {PackerZip, 100, 0xFFFFFFFF, 8, 0x00, "zip", "?", "?", "deflated", "----"},
        // Kinds without a name or method of their own.
        {PackerNone, 100, 40, 8, 0x00, "?", "40 Bytes", "60%", "?", "----"},
        {PackerTgz, 100, 40, 8, 0x00, "?", "40 Bytes", "60%", "?", "----"},
        {PackerZipInternal, 100, 40, 8, 0x00, "?", "40 Bytes", "60%", "?", "----"},
        {10010, 100, 40, 8, 0x00, "?", "40 Bytes", "60%", "?", "----"},
    };
    for (const InfoRow& r : rows) {
        SCOPED_TRACE(std::to_string(r.type) + " " + r.methodText);
        ArchiveSearchRecord rec;
        rec.Type = r.type;
        rec.Size = r.size;
        rec.PackSize = r.packed;
        rec.Method = r.method;
        rec.Attr = r.attr;
        // Packs 14 March 2020, 15:09:26 in the DOS layout: date in the high word with years
        // counted from 1980, time in the low word. Seconds are stored halved, so 13 stands for 26.
        rec.DateTime = (DWORD(((2020 - 1980) << 9) | (3 << 5) | 14) << 16) | (15 << 11) | (9 << 5) | 13;
        std::strcpy(rec.Name, "sub\\file.txt");
        const TPackedFileInfo info = DescribePackedFile(rec);
        EXPECT_EQ(info.File, "sub\\file.txt");
        EXPECT_EQ(info.Packer, r.packer);
        EXPECT_EQ(info.PackedSize, r.packedText);
        EXPECT_EQ(info.Ratio, r.ratio);
        EXPECT_EQ(info.Method, r.methodText);
        EXPECT_EQ(info.Attributes, r.attrText);
        // Looks just for the year and the seconds, so the order and separators of the date and
        // time formats do not matter.
        EXPECT_NE(info.Date.find("2020"), std::string::npos) << info.Date;
        EXPECT_NE(info.Time.find("26"), std::string::npos) << info.Time;
    }
}

TEST(PackedFileInfo, TheDialogAnswersTheUsersChoice)
{
    // This test has no fixture, so it must start the application itself before a dialog can be
    // made.
    EnsureVclApplication();
    // Pairs each button with the number that ShowPackedFileInfo returns for it, which is how the
    // caller learns what to do next.
    struct Row { TButton* TDLGPACKERINFO::*button; int answer; };
    const Row rows[] = {{&TDLGPACKERINFO::Close, 0}, {&TDLGPACKERINFO::id_Unpackandstart, 1},
                        {&TDLGPACKERINFO::Button1, 2}};
    ArchiveSearchRecord rec;
    rec.Type = PackerZip;
    rec.Size = 2000;
    rec.PackSize = 1000;
    std::strcpy(rec.Name, "a.txt");
    for (const Row& r : rows) {
        std::string shown;
        dialogtest::WhenShown<TDLGPACKERINFO>([&](TDLGPACKERINFO& dlg) {
            // Read before the click, while the dialog is still open. 1000 of 2000 bytes gives 50%.
            shown = dlg.packed_compression->Text();
            (dlg.*(r.button))->Click();
        });
        EXPECT_EQ(ShowPackedFileInfo(0, rec), r.answer);
        EXPECT_EQ(shown, "50%");
    }
    // No TearDown runs for a plain TEST, so the hook is removed here to keep it from acting on
    // dialogs of later tests.
    SetModalShowHook(nullptr);
}

}  // namespace
