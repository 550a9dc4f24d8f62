// The options dialog as a user meets it: opened from the menu, by a key bound to its commands and
// from the pack dialog; a change applied shows on the running window at once.
#include <gtest/gtest.h>

#include <QPushButton>

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

#include "config/confall.h"
#include "config/confcolor.h"
#include "config/conffont.h"
#include "config/conflang.h"
#include "config/confpack.h"
#include "foundation/startup.h"
#include "platform/win16/process.h"
#include "foundation/fileio.h"

#include <unistd.h>
#include "foundation/generalmisc.h"
#include "config/custcolr.h"
#include "platform/host/hostpath.h"
#include "platform/win16/commdlg.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/screensize.h"
#include "foundation/panelstate.h"
#include "foundation/startconfig.h"
#include "panels/panelsettings.h"
#include "foundation/userkeys.h"
#include "foundation/layoutcfg.h"
#include "foundation/settings.h"
#include "mainwin/realform.h"
#include "platform/win16/profile.h"
#include "remote/ftpsession.h"
#include "remote/tovinftp.h"
#include "viewer/viewsettings.h"

// The colour the file lists give an entry by the rules the file tools hold, -2 for none
// (tools/colorfilters.h, whose limit constant the colour dialog's header declares too).
std::int32_t GetColorFilterColor(const std::string& directory, const std::string& name,
                                 const std::string& extension, std::uint64_t size, DWORD dateTime, BYTE attributes,
                                 bool compressed, bool encrypted);

namespace {

using realform::Stroke;

// The default "<absent>" tells a missing key from one stored empty, a difference several tests
// depend on. Values longer than 299 characters come back cut to the buffer.
std::string Key(const char* section, const char* key)
{
    char value[300];
    GetPrivateProfileString(section, key, "<absent>", value, sizeof value, SettingsFilePath);
    return value;
}

// The options dialog that is up, found among the program's forms.
TDLGCONFIGALL* OpenOptions()
{
    // Searches from the end of the form list and gives nullptr when no options dialog is there.
    // Most strokes use the result unchecked, so they belong in a script that runs while the dialog
    // is up.
    for (int i = Screen->FormCount() - 1; i >= 0; --i)
        if (auto* d = dynamic_cast<TDLGCONFIGALL*>(Screen->Forms(i)))
            return d;
    return nullptr;
}

// Drives the dialog by script. A test queues its strokes with AnswerNextDialog, then sends the key
// that opens the dialog, and reads settings and noted values once that call is back. Strokes find
// the dialog through OpenOptions when they run, since it does not exist while the script is being
// built. UnusedAnswers being 0 shows that the dialogs expected did open.
class Options : public RealFormTest {
protected:
    void TearDown() override
    {
        // The hooks and the screen depth are global to the process, so they are put back here;
        // otherwise a later test would get this one's colour, font or 256-colour display.
        kvwin::SetColorDialogHook(nullptr);
        kvwin::SetFontDialogHook(nullptr);
        kvwin::SetScreenDepthForTests(0, 0);
        RealFormTest::TearDown();
    }
    // Configuration > Options from the menu bar, with the keys a user presses.
    void OpenFromMenu()
    {
        Press(Qt::Key_O, Qt::AltModifier);
        // Return takes the entry highlighted when the menu opens, so the Options entry has to be
        // that one.
        Press(Qt::Key_Return);
    }
    // A step that notes which page the dialog shows.
    Stroke NotePage()
    {
        return Stroke::Do([this](QWidget*) {
            TDLGCONFIGALL* d = OpenOptions();
            // A missing dialog is noted as -1, which shows up in the comparison of pages instead
            // of crashing the stroke. Notes pile up over a test, so a loop that compares per round
            // has to clear the list first.
            shownPages.push_back(d != nullptr ? d->Notebook->PageIndex() : -1);
        });
    }
    // A mouse click on a control of the dialog that is up.
    template <class Member>
    static Stroke ClickOn(Member control)
    {
        // The control is passed as a pointer to member and looked up on the dialog when the stroke
        // runs. The click lands 6 pixels from the left edge at half height, where a check box or
        // radio button has its mark, and not in blank space right of a short caption.
        return Stroke::Do([control](QWidget*) {
            QWidget* w = (OpenOptions()->*control)->Widget();
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(6, w->height() / 2));
        });
    }
    // What a user types into an edit of the dialog: all of its text replaced.
    template <class Member>
    static Stroke TypeInto(Member control, const char* text)
    {
        // The old text is removed by its own keystrokes before typing, so an empty text leaves the
        // edit empty, as the editor case of the round trip needs. The lambda keeps the pointer and
        // not a copy, so the text must outlive the script; string literals do.
        return Stroke::Do([control, text](QWidget*) {
            QWidget* w = (OpenOptions()->*control)->Widget();
            QTest::mouseClick(w, Qt::LeftButton);
            QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(w, Qt::Key_Delete);
            QTest::keyClicks(w, text);
        });
    }
    // A user's choice of an entry of a drop-down list of the dialog, by its text: the list opened
    // with Alt+Down, the cursor keys to the entry, Enter.
    template <class Member>
    static Stroke Choose(Member control, const char* entry)
    {
        return Stroke::Do([control, entry](QWidget*) {
            TComboBox* box = OpenOptions()->*control;
            // An entry matches when it equals the text or continues with a blank after it, so "F5"
            // finds "F5" but not a longer name that merely starts the same. The loop does not stop
            // at a hit, which makes the last match the target.
            int target = -1;
            for (int i = 0; i < box->ItemCount(); ++i)
                if (box->Item(i) == entry || box->Item(i).rfind(std::string(entry) + " ", 0) == 0)
                    target = i;
            // A failed ASSERT leaves this lambda and nothing more; the strokes after it still run,
            // so one missing entry can bring further failures after it.
            ASSERT_GE(target, 0) << entry;
            QWidget* w = box->Widget();
            w->setFocus();
            // Home puts the choice on entry 0, so pressing Down target times ends on entry target
            // whatever was chosen before. The index check afterwards catches a list that did not
            // follow the keys.
            QTest::keyClick(w, Qt::Key_Home);
            for (int i = 0; i < target; ++i)
                QTest::keyClick(w, Qt::Key_Down);
            ASSERT_EQ(box->ItemIndex(), target);
        });
    }
    // Ctrl+Tab as often as it takes from the Layout page to a page.
    static std::vector<Stroke> ToPage(int page)
    {
        // The page constant serves as the number of Ctrl+Tab presses, which works because the
        // dialog opens on Layout, page 0. The pages passed on the way are shown too, and OK may
        // write a page that has been shown, so a test that counts on an untouched page must mind
        // the route.
        return std::vector<Stroke>(static_cast<size_t>(page), Stroke(Qt::Key_Tab, Qt::ControlModifier));
    }
    static std::vector<Stroke> Then(std::vector<Stroke> a, const std::vector<Stroke>& b)
    {
        // The first list is taken by value, so the caller's own list stays as it was and the
        // longer copy is returned.
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    std::vector<int> shownPages;
};

TEST_F(Options, TheMenuOpensTheLayoutPageAndOkHidesTheCommandLineAndKeyRow)
{
    Start();
    ASSERT_TRUE(Korvane->CmdLine->Visible());
    ASSERT_TRUE(Korvane->idbCopy->Visible());
    AnswerNextDialog({NotePage(), Stroke::Click("Show command line"), Stroke::Click("Show function key buttons"),
                      Stroke::Click("OK")});
    OpenFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u) << "the dialog opened";
    EXPECT_EQ(shownPages, std::vector<int>{PageLayout});
    EXPECT_EQ(Key("Layout", "CmdLine"), "0");
    EXPECT_EQ(Key("Layout", "KeyButtons"), "0");
    // The button bar was not touched, yet its key is written: a change on the Layout page saves
    // the page's other settings with it. When nothing on that page changes the key stays absent,
    // as OnlyShownPagesAreWrittenAndLoadingLeavesApplyOff checks.
    EXPECT_EQ(Key("Layout", "ButtonBar"), "1");
    EXPECT_FALSE(Korvane->CmdLine->Visible()) << "the running window hides the command line";
    EXPECT_FALSE(Korvane->idbCopy->Visible()) << "and the function key row";
    // What is left fills the client area without overlapping.
    const TRect left = Korvane->LeftPanel->BoundsRect();
    const TRect bottom = Korvane->BottomPanel->BoundsRect();
    EXPECT_LE(left.bottom, Korvane->ClientHeight());
    // A hidden or empty bottom panel has no meaningful place, so its position is compared only
    // when it takes up room.
    if (Korvane->BottomPanel->Visible() && bottom.bottom > bottom.top)
        EXPECT_GE(bottom.top, left.bottom) << "the bottom row lies below the panels";
    // The settings come back unchanged at the next start.
    LoadLayoutSettings();
    EXPECT_EQ(LayoutFlags.CmdLine, 0);
    EXPECT_EQ(LayoutFlags.KeyButtons, 0);
}

// Every command of the dialog, bound to a key of the user's, opens its page; 493 and 498 are
// other commands and open no options.
// Apply acts on the running window while the dialog stays open, and leaves Apply off again.
TEST_F(Options, ApplyHidesTheCommandLineWhileTheDialogStaysOpen)
{
    Start();
    // The starting values are the failing ones, so a script that never reaches its noting stroke
    // cannot pass the checks below.
    bool hiddenWhileOpen = false, applyAfter = true, stillOpen = false;
    AnswerNextDialog({Stroke::Click("Show command line"), Stroke::Click("Show function key buttons"), Stroke::Click("Apply"),
                      Stroke::Do([&](QWidget*) {
                          // What counts here holds only while the dialog is up, so it is noted in
                          // the middle of the script. Capturing locals by reference works because
                          // the script has finished by the time OpenFromMenu returns.
                          hiddenWhileOpen = !Korvane->CmdLine->Visible() && !Korvane->idbCopy->Visible();
                          applyAfter = OpenOptions()->Apply->Enabled();
                          stillOpen = OpenOptions()->Widget()->isVisible();
                      }),
                      Stroke(Qt::Key_Escape)});
    OpenFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_TRUE(hiddenWhileOpen);
    EXPECT_FALSE(applyAfter);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(Korvane->CmdLine->Visible()) << "Cancel does not take back what Apply saved";
    EXPECT_EQ(Key("Layout", "CmdLine"), "0");
}

TEST_F(Options, EachCommandBoundToAUserKeyOpensItsPage)
{
    struct Row {
        const char* command;
        Qt::Key key;
        const char* keyName;
        int page;
    };
    // Twelve option commands and cm_EditMainMenu, which leads to the Language page as
    // cm_Options499 does. "CS+" in the key name stands for Ctrl+Shift, the two modifiers pressed
    // with the key in the loop below.
    const Row rows[] = {
        {"cm_Options485", Qt::Key_F1, "CS+F1", PageZip},        {"cm_Options486", Qt::Key_F2, "CS+F2", PageDisplay},
        {"cm_Options489", Qt::Key_F3, "CS+F3", PageFtp},        {"cm_Options490", Qt::Key_F4, "CS+F4", PageLayout},
        {"cm_Options491", Qt::Key_F5, "CS+F5", PagePacker},     {"cm_Options492", Qt::Key_F6, "CS+F6", PageFont},
        {"cm_Options494", Qt::Key_F7, "CS+F7", PageColor},      {"cm_Options495", Qt::Key_F8, "CS+F8", PageMisc},
        {"cm_Options496", Qt::Key_F9, "CS+F9", PageEditView},   {"cm_Options497", Qt::Key_F10, "CS+F10", PageTabstops},
        {"cm_Options499", Qt::Key_F11, "CS+F11", PageLanguage}, {"cm_Options516", Qt::Key_F12, "CS+F12", PageOperation},
        {"cm_EditMainMenu", Qt::Key_Q, "CS+Q", PageLanguage},
    };
    // The bindings and the command list are both in place before Start, so the key table the
    // window starts with already knows these keys and the names bound to them.
    for (const Row& row : rows)
        WritePrivateProfileString("Shortcuts", row.keyName, row.command, SettingsFilePath);
    ShipCommandList();
    Start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        // Cleared in each round, because the comparison below expects exactly the one page of this
        // row.
        shownPages.clear();
        AnswerNextDialog({NotePage(), Stroke(Qt::Key_Escape)});
        Press(row.key, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(UnusedAnswers(), 0u) << "the dialog opened";
        EXPECT_EQ(shownPages, std::vector<int>{row.page});
    }
}

// The pack dialog's Configure button opens the options at the ZIP packer page (ZIP is chosen)
// over the pack dialog, which stays up; its OK re-reads no panel under the pack dialog, while the
// options opened from the menu re-read both.
TEST_F(Options, ThePackDialogsConfigureButtonOpensTheZipPackerPage)
{
    Write("left/a.txt", "alpha");
    Start();
    CursorTo("a.txt");
    // Starts as true, so the check for false also fails when the noting stroke does not run.
    bool listedUnderPackDialog = true;
    // Scripts are used in the order the dialogs open: this one answers the pack dialog, the next
    // one the options opened from it. The strokes after the Configure click run once the options
    // have closed, which is the moment to see whether the panel was read again.
    AnswerNextDialog({Stroke::Click("Configure"),
                      Stroke::Do([&](QWidget*) { listedUnderPackDialog = RowOf(LeftPanel, "new.txt") != -1; }),
                      Stroke(Qt::Key_Escape)});
    // The file is created while the options are up, so the panel can list it only if it is read
    // again after that point.
    AnswerNextDialog({NotePage(), Stroke::Do([this](QWidget*) { Write("left/new.txt"); }), Stroke::Click("OK")});
    Press(Qt::Key_F5, Qt::AltModifier);
    EXPECT_EQ(UnusedAnswers(), 0u) << "both dialogs opened";
    EXPECT_EQ(shownPages, std::vector<int>{PageZip});
    EXPECT_FALSE(listedUnderPackDialog) << "no re-read for the pack dialog";
    EXPECT_TRUE(std::filesystem::is_empty(Host("right"))) << "nothing was packed";

    // The counterpart from the menu: newer.txt is created behind the panel's back, and a plain OK
    // with no change made is enough for the panel to show it.
    Write("left/newer.txt");
    AnswerNextDialog({Stroke::Click("OK")});
    OpenFromMenu();
    EXPECT_NE(RowOf(LeftPanel, "newer.txt"), -1) << "OK from the menu re-reads the panels";
}

TEST_F(Options, TabstopsDefaultThenCancelRestoresTheColumns)
{
    // 60 differs from the size column's default of 85, so pressing Default has something to move
    // and Cancel has something to bring back.
    WritePrivateProfileString("Tabstops", "0", "60", SettingsFilePath);
    Start();
    // The edge of the running panels is noted before, during and after the dialog, because Default
    // acts on the panels at once and not just on the edits.
    const int before = PanelMetrics.SizeEdge;
    int duringDialog = before;
    AnswerNextDialog(Then(ToPage(PageTabstops),
                          {Stroke::Click("Default"),
                           Stroke::Do([&](QWidget*) { duringDialog = PanelMetrics.SizeEdge; }),
                           Stroke(Qt::Key_Escape)}));
    OpenFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_NE(duringDialog, before) << "Default moved the size column of the running panels";
    EXPECT_EQ(PanelMetrics.SizeEdge, before) << "Cancel put it back";
    EXPECT_EQ(Key("Tabstops", "0"), "60") << "nothing written";
}

// Odd values typed into the column edits: no number falls back to the column's default, a number
// too big for a 16-bit column is held at its largest.
TEST_F(Options, TabstopsEditsWithOddValuesAreSavedAsTheirFallbacks)
{
    Start();
    AnswerNextDialog(Then(ToPage(PageTabstops),
                          {TypeInto(&TDLGCONFIGALL::id_tabSize, "abc"), TypeInto(&TDLGCONFIGALL::id_TabDate, "99999"),
                           Stroke::Click("directly after filename"), Stroke::Click("Use 12 hour AM/PM format"),
                           Stroke::Click("Show directory count in footer"), Stroke::Click("OK")}));
    OpenFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    // "abc" is no number, so the size column is saved as its default 85, and the running column
    // stands at the pixel place of 85 units.
    EXPECT_EQ(Key("Tabstops", "0"), "85");
    EXPECT_EQ(ColumnStops.t[0], CharUnitsToPixels(85));
    // 99999 does not fit a signed 16-bit value and is held at 32767 pixels. The expected place is
    // that limit turned into units and back, since the conversion rounds: with a character width
    // of 7, 32767 * 4 / 7 gives 18724 units. The check that follows makes sure the way back does
    // not pass the limit.
    EXPECT_EQ(ColumnStops.t[1], CharUnitsToPixels(MulDiv(32767, 4, PanelCharWidth)));
    EXPECT_LE(ColumnStops.t[1], 32767);
    EXPECT_EQ(Key("Configuration", "Aligned extension"), "0");
    // Showing the extension directly after the name is kept as -1 in the column table, where the
    // other columns have a pixel place, and as 0 under "Aligned extension" in the file.
    EXPECT_EQ(ColumnStops.e, -1);
    EXPECT_EQ(Key("Configuration", "ShowAMPM"), "1");
    EXPECT_EQ(Key("Configuration", "DirsInFooter"), "0");
    LoadConfiguration();
    EXPECT_FALSE(DirsInFooter);
}

// A key bound on the Misc. page: Control+Shift+F5 to "select all"; the binding is stored by the
// page's button at once, kept by Cancel, and the key table is read again when the dialog closes.
TEST_F(Options, AHotkeyBoundOnTheMiscPageWorksAfterCancel)
{
    ShipCommandList();
    Write("left/a.txt");
    Write("left/b.txt");
    Start();
    // One Ctrl+PgUp from Layout wraps round to Misc., the last page, so no other page is shown on
    // the way.
    AnswerNextDialog({Stroke(Qt::Key_PageUp, Qt::ControlModifier), ClickOn(&TDLGCONFIGALL::HOT_Control),
                      ClickOn(&TDLGCONFIGALL::HOT_Shift), Choose(&TDLGCONFIGALL::HOT_Keys, "F5"),
                      Choose(&TDLGCONFIGALL::HOT_Commands, "cm_SelectAll"), ClickOn(&TDLGCONFIGALL::HOT_OKBTN),
                      Stroke(Qt::Key_Escape)});
    OpenFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Key("Shortcuts", "CS+F5"), "cm_SelectAll");
    // Pressed after the dialog was left with Escape: both files get selected only if the binding
    // survived the cancel and the window took the new key without a restart.
    Press(Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(SelectedNames(LeftPanel), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// The stored colours as the Color page shows them and writes them back: a value of the table
// selects its (last) entry, another number the user's entry, no number or a negative one
// "default", written as -1.
TEST_F(Options, TheColorPageShowsAndWritesBackTheStoredColours)
{
    // One stored colour, the list entry it has to select, and the text OK has to write for it. The
    // rows for "abc", "-5" and the missing key all select entry 0, "default", and come back as
    // "-1", so a bad value does not outlive the save.
    struct Row {
        const char* key;
        const char* stored;  // nullptr: absent
        int entry;
        const char* written;
    };
    const Row rows[] = {
        {"ForeColor", "16777215", 17, "16777215"},
        {"MarkColor", "255", 5, "255"},
        {"BackColor", "abc", 0, "-1"},
        {"CursorColor", "-5", 0, "-1"},
        {"CursorText", nullptr, 0, "-1"},
    };
    // A row with nullptr is left out here, so its key is missing when the page reads it.
    for (const Row& row : rows)
        if (row.stored != nullptr)
            WritePrivateProfileString("Colors", row.key, row.stored, SettingsFilePath);
    Start();
    // Filled in the order the lambda below names the lists, which has to be the order of the rows,
    // since the expected indices are given as one vector.
    std::vector<int> entries;
    bool cursorFontEnabled = false;
    AnswerNextDialog(Then(ToPage(PageColor),
                          {Stroke::Do([&](QWidget*) {
                               TDLGCONFIGALL* d = OpenOptions();
                               for (TComboBox* c : {d->id_ForeColor, d->id_MarkColor, d->id_BackColor,
                                                    d->id_CursorColor, d->id_CursorFontColor})
                                   entries.push_back(c->ItemIndex());
                           }),
                           Stroke::Click("Use inverted selection"),
                           Stroke::Do([&](QWidget*) { cursorFontEnabled = OpenOptions()->id_CursorFontColor->Enabled(); }),
                           Stroke::Click("OK")}));
    OpenFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(entries, (std::vector<int>{17, 5, 0, 0, 0}));
    EXPECT_TRUE(cursorFontEnabled) << "an inverted selection enables the cursor font colour";
    for (const Row& row : rows)
        EXPECT_EQ(Key("Colors", row.key), row.written) << row.key;
    EXPECT_EQ(Key("Colors", "InverseSelection"), "1");
    EXPECT_EQ(Key("Colors", "InverseCursor"), "0");
    EXPECT_TRUE(PanelColors.InverseSelection) << "the running window took the colours";
    // The mask keeps the three colour bytes and leaves the top byte out of the comparison.
    EXPECT_EQ(PanelColors.MarkColor & 0xFFFFFF, 255);
}

// A colour of the user's own from the ">>" button, and a viewer colour set and set back to
// "default"; the viewer reloads its colours when one was written.
TEST_F(Options, TheColourDialogAndTheViewerColoursOfTheColorPage)
{
    // The hook answers in place of the system's colour dialog, so the \">>\" button yields this
    // colour without a window to script. 0x123456 is 1193046 in decimal, the form in which the
    // settings hold it.
    kvwin::SetColorDialogHook([](DWORD, DWORD*) -> std::optional<DWORD> { return 0x123456; });
    Start();
    LoadListerColors();
    // A marker put in after the colours were loaded. It equals neither 255 nor the default
    // 0x800000 expected below, so a match there shows the colours were read again and not merely
    // left alone.
    ListerColors().LinkColor = 1;
    // The entry's name starts with a blank, and the text given to Choose has to carry it, because
    // entries are matched from their first character.
    AnswerNextDialog(Then(ToPage(PageColor),
                          {ClickOn(&TDLGCONFIGALL::id_BackChooseColor), Choose(&TDLGCONFIGALL::id_OtherName, " Link color"),
                           Stroke::Do([](QWidget*) {
                               EXPECT_EQ(OpenOptions()->id_OtherColor->ItemIndex(), 0) << "no LinkColor: default";
                               EXPECT_TRUE(OpenOptions()->id_OtherColor->Enabled());
                           }),
                           Stroke::Do([](QWidget*) {
                               TComboBox* box = OpenOptions()->id_OtherColor;
                               box->Widget()->setFocus();
                               // The list stands on entry 0 as no colour is stored, so five
                               // presses reach entry 5, whose value is 255, the number the file is
                               // checked for. The mark colour test pairs the same entry and value.
                               for (int i = 0; i < 5; ++i)
                                   QTest::keyClick(box->Widget(), Qt::Key_Down);
                           }),
                           ClickOn(&TDLGCONFIGALL::id_ColorTypesEnabled), Stroke::Click("OK")}));
    OpenFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Key("Colors", "BackColor"), std::to_string(0x123456));
    EXPECT_EQ(Key("Lister", "LinkColor"), "255");
    EXPECT_EQ(ListerColors().LinkColor, 255) << "the viewer read its colours again";
    EXPECT_EQ(Key("Configuration", "ColorFilters"), "0");
    EXPECT_TRUE(ColorFiltersOff);
    // The second visit undoes the first: the own background now shows as entry 17, Home takes the
    // link colour back to entry 0, and a second click on the file type box switches those colours
    // on again. Both keys disappear, since "default" and "on" are stored by having no key.
    AnswerNextDialog(Then(ToPage(PageColor),
                          {Choose(&TDLGCONFIGALL::id_OtherName, " Link color"),
                           Stroke::Do([](QWidget*) { EXPECT_EQ(OpenOptions()->id_BackColor->ItemIndex(), 17); }),
                           Stroke::Do([](QWidget*) {
                               QWidget* w = OpenOptions()->id_OtherColor->Widget();
                               w->setFocus();
                               QTest::keyClick(w, Qt::Key_Home);
                           }),
                           ClickOn(&TDLGCONFIGALL::id_ColorTypesEnabled), Stroke::Click("OK")}));
    OpenFromMenu();
    EXPECT_EQ(Key("Lister", "LinkColor"), "<absent>") << "default again deletes the key";
    EXPECT_EQ(ListerColors().LinkColor, 0x800000);
    EXPECT_EQ(Key("Configuration", "ColorFilters"), "<absent>");
}

// On a display of 256 colours there is no colour of the user's own: no ">>" buttons, 17 entries.
TEST_F(Options, On256ColoursTheColorPageOffersNoColourOfItsOwn)
{
    // Eight bits per pixel make 256 colours. The 17 entries counted below are numbered 0 to 16, so
    // entry 17, where the own colour showed in the test above, does not exist here.
    kvwin::SetScreenDepthForTests(96, 8);
    Start();
    AnswerNextDialog(Then(ToPage(PageColor), {Stroke::Do([](QWidget*) {
                                                  TDLGCONFIGALL* d = OpenOptions();
                                                  EXPECT_FALSE(d->id_ForeChooseColor->Visible());
                                                  EXPECT_FALSE(d->id_OtherChooseColor->Visible());
                                                  EXPECT_EQ(d->id_ForeColor->ItemCount(), 17);
                                              }),
                                              Stroke(Qt::Key_Escape)}));
    OpenFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
}

// "Define colors by file type..." on the Color page: a type added that differs from a stored one
// only in letter case replaces it; OK writes the rules, the file lists reload them, and the box
// of colours by file type is checked.
TEST_F(Options, ColoursByFileTypeFromTheColorPage)
{
    WritePrivateProfileString("Colors", "ColorFilter1", "*.txt", SettingsFilePath);
    WritePrivateProfileString("Colors", "ColorFilter1Color", "255", SettingsFilePath);
    // Switched off at first, so the -2 checked below is due to the switch and not to a missing
    // rule; a colour afterwards proves both the new rule and the switch.
    WritePrivateProfileString("Configuration", "ColorFilters", "0", SettingsFilePath);
    kvwin::SetColorDialogHook([](DWORD, DWORD*) -> std::optional<DWORD> { return 0x00FF00; });
    Start();
    const auto colorOfText = [] { return GetColorFilterColor("c:\\", "a.txt", "", 1, 0, 0x20, false, false); };
    ASSERT_EQ(colorOfText(), -2) << "the colours by file type start switched off";
    bool typesBoxChecked = false;
    // Three dialogs nest, and their scripts are queued from the outside in: the options, the rule
    // list, the file type box. The options' remaining strokes, among them the look at the check
    // box, run after the two inner ones have closed.
    AnswerNextDialog(Then(ToPage(PageColor),
                          {Stroke::Click("Define colors by file type..."),
                           Stroke::Do([&](QWidget*) { typesBoxChecked = OpenOptions()->id_ColorTypesEnabled->Checked(); }),
                           Stroke::Click("OK")}));
    AnswerNextDialog({Stroke::Click("Add..."), Stroke::Click("OK")});
    std::string typeTitle;
    std::vector<std::string> typeButtons;
    // The stroke is handed the dialog's own widget, so the title and button texts are read from
    // the window a user would see, before anything is typed into it.
    AnswerNextDialog({Stroke::Do([&](QWidget* box) {
                          typeTitle = box->windowTitle().toStdString();
                          for (const QPushButton* b : box->findChildren<QPushButton*>())
                              typeButtons.push_back(b->text().toStdString());
                      }),
                      "*.TXT", Stroke(Qt::Key_Return)});
    OpenFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u) << "all three dialogs opened";
    // Three numbered texts in one call: each in its own place.
    EXPECT_EQ(typeTitle, "Specify file type");
    EXPECT_NE(std::find(typeButtons.begin(), typeButtons.end(), "&Define..."), typeButtons.end());
    EXPECT_EQ(Key("Colors", "ColorFilter1"), "*.TXT");
    // 65280 is 0x00FF00 in decimal, the colour the hook returned. It stands in rule 1 beside the
    // new spelling "*.TXT", and there is no rule 2, so the match ignored letter case.
    EXPECT_EQ(Key("Colors", "ColorFilter1Color"), "65280");
    EXPECT_EQ(Key("Colors", "ColorFilter2"), "<absent>") << "replaced, not added";
    EXPECT_EQ(colorOfText(), 0x00FF00) << "the file lists took the new rule";
    EXPECT_TRUE(typesBoxChecked);
    EXPECT_EQ(Key("Configuration", "ColorFilters"), "<absent>") << "colours by file type are on";
}

// The rule list's own handling, each case on five stored rules: what the user does, and the
// rules OK writes.
TEST_F(Options, TheColourRuleListEditsMovesAndDeletes)
{
    // The five stored rules have the colours 10 to 50, so a 1 in the result marks the rule that
    // went through the colour question.
    kvwin::SetColorDialogHook([](DWORD, DWORD*) -> std::optional<DWORD> { return 0x000001; });
    using Rules = std::vector<std::string>;
    // The steps are built per case by a function, and the file type boxes they open are answered
    // from typed, in order. The expected types and colours are two lists compared apart, so a rule
    // that moved without its colour would be noticed.
    struct Case {
        const char* name;
        std::function<std::vector<Stroke>(TDlgCustomColors*&)> steps;
        std::vector<const char*> typed;  // the answers of the file-type boxes it opens
        Rules after;
        std::vector<LONG> colors;
    };
    auto dialog = [] {
        for (int i = Screen->FormCount() - 1; i >= 0; --i)
            if (auto* d = dynamic_cast<TDlgCustomColors*>(Screen->Forms(i)))
                return d;
        // The cast gives both returns the same pointer type, which the deduced return type of the
        // lambda needs; a bare nullptr would not compile.
        return static_cast<TDlgCustomColors*>(nullptr);
    };
    // The row's rectangle is asked for when the stroke runs, since the list does not exist
    // earlier. The finder and the index are captured by value because the stroke is used after
    // this call has returned.
    auto row = [dialog](int i) {
        return Stroke::Do([dialog, i](QWidget*) {
            TListBox* list = dialog()->TypesList;
            const TRect r = list->ItemRect(i);
            QTest::mouseClick(list->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(10, (r.top + r.bottom) / 2));
        });
    };
    // Press, move and release are sent one by one, as a drag needs the mouse to move with the
    // button held. Both points are the vertical middles of their rows.
    auto drag = [dialog](int from, int to) {
        return Stroke::Do([dialog, from, to](QWidget*) {
            TListBox* list = dialog()->TypesList;
            auto at = [list](int i) {
                const TRect r = list->ItemRect(i);
                return QPoint(10, (r.top + r.bottom) / 2);
            };
            QTest::mousePress(list->Widget(), Qt::LeftButton, Qt::NoModifier, at(from));
            QTest::mouseMove(list->Widget(), at(to));
            QTest::mouseRelease(list->Widget(), Qt::LeftButton, Qt::NoModifier, at(to));
        });
    };
    // Renaming rule 2 to \"*.e\", a type rule 5 already has, leaves \"*.b\" with 20 and gives rule
    // 5 the new colour: 10, 20, 30, 40, 1. Deleting closes the gap, and dragging the last rule to
    // the top shifts the other four down by one. Shift+Up on the first rule changes nothing, while
    // Shift+Down swaps it with the second. A rule added with the first selected becomes the
    // second.
    const Case cases[] = {
        {"edit rule 2 onto rule 5", [&](auto&) { return std::vector<Stroke>{row(1), Stroke::Click("Edit..."), Stroke::Click("OK")}; },
         {"*.e"}, {"*.a", "*.b", "*.c", "*.d", "*.e"}, {10, 20, 30, 40, 1}},
        {"delete rule 3", [&](auto&) { return std::vector<Stroke>{row(2), Stroke::Click("Delete"), Stroke::Click("OK")}; },
         {}, {"*.a", "*.b", "*.d", "*.e"}, {10, 20, 40, 50}},
        {"drag the last to the top", [&](auto&) { return std::vector<Stroke>{drag(4, 0), Stroke::Click("OK")}; },
         {}, {"*.e", "*.a", "*.b", "*.c", "*.d"}, {50, 10, 20, 30, 40}},
        {"Shift+Up on the first", [&](auto&) { return std::vector<Stroke>{row(0), Stroke(Qt::Key_Up, Qt::ShiftModifier), Stroke::Click("OK")}; },
         {}, {"*.a", "*.b", "*.c", "*.d", "*.e"}, {10, 20, 30, 40, 50}},
        {"Shift+Down on the first", [&](auto&) { return std::vector<Stroke>{row(0), Stroke(Qt::Key_Down, Qt::ShiftModifier), Stroke::Click("OK")}; },
         {}, {"*.b", "*.a", "*.c", "*.d", "*.e"}, {20, 10, 30, 40, 50}},
        {"add after the selected", [&](auto&) { return std::vector<Stroke>{row(0), Stroke::Click("Add..."), Stroke::Click("OK")}; },
         {"*.new"}, {"*.a", "*.new", "*.b", "*.c", "*.d", "*.e"}, {10, 1, 20, 30, 40, 50}},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* types[] = {"*.a", "*.b", "*.c", "*.d", "*.e"};
        // Runs to 6 because adding leaves a sixth rule behind: its two keys are deleted with
        // nullptr, so a case does not depend on which one ran before. The five others are written
        // afresh with the colours 10, 20, 30, 40 and 50.
        for (int n = 1; n <= 6; ++n) {
            const std::string key = "ColorFilter" + std::to_string(n);
            WritePrivateProfileString("Colors", key.c_str(), n <= 5 ? types[n - 1] : nullptr, SettingsFilePath);
            WritePrivateProfileString("Colors", (key + "Color").c_str(), n <= 5 ? std::to_string(n * 10).c_str() : nullptr,
                                      SettingsFilePath);
        }
        // Present just to satisfy the signature of steps; the cases take the reference and do not
        // use it.
        TDlgCustomColors* unused = nullptr;
        AnswerNextDialog(c.steps(unused));
        // Ctrl+A comes first because the box of an edited rule may already hold a type, and the
        // typed text has to replace it and not join it.
        for (const char* typed : c.typed)
            AnswerNextDialog({Stroke(Qt::Key_A, Qt::ControlModifier), typed, Stroke(Qt::Key_Return)});
        // Opened directly on the main window and not through the Color page, so the case's script
        // answers the first dialog and no options dialog has to be closed around it.
        EXPECT_TRUE(ShowCustomColorsDialog(Korvane->Handle(), 0xFFFFFF));
        EXPECT_EQ(UnusedAnswers(), 0u);
        Rules after;
        std::vector<LONG> colors;
        // The rules are read back from the settings through the program's own reader, in stored
        // order, so the order checked is the one the file lists would get.
        for (const ColorFilterRule& rule : ReadColorFilters()) {
            after.push_back(rule.fileType);
            colors.push_back(rule.color);
        }
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(colors, c.colors);
    }
}

// The list has a hundred places: a 101st rule is refused with a beep and nothing is asked.
TEST_F(Options, AHundredAndFirstColourRuleIsRefused)
{
    // Fills places 1 to 100, which leaves no free one for the rule added below.
    for (int n = 1; n <= 100; ++n) {
        const std::string key = "ColorFilter" + std::to_string(n);
        WritePrivateProfileString("Colors", key.c_str(), ("*." + std::to_string(n)).c_str(), SettingsFilePath);
        WritePrivateProfileString("Colors", (key + "Color").c_str(), "1", SettingsFilePath);
    }
    int colourQuestions = 0;
    // The hook has no captures, so it reaches the local counter through a static pointer. The
    // pointer is set in a separate statement because a static's initialiser runs a single time,
    // while the counter is a new local in each run.
    static int* asked = nullptr;
    asked = &colourQuestions;
    kvwin::SetColorDialogHook([](DWORD, DWORD*) -> std::optional<DWORD> {
        ++*asked;
        return 5;
    });
    Start();
    // The beep counter runs on through the process, so the expected value is one more than the
    // count noted here and not simply 1.
    const int beeps = kvwin::BeepCount();
    AnswerNextDialog({Stroke::Click("Add..."), Stroke::Click("OK")});
    // The file type is still asked for; the refusal comes after it and before the colour, which is
    // why the hook's count has to stay 0.
    AnswerNextDialog({"*.more", Stroke(Qt::Key_Return)});
    EXPECT_TRUE(ShowCustomColorsDialog(Korvane->Handle(), 0xFFFFFF));
    EXPECT_EQ(kvwin::BeepCount(), beeps + 1);
    EXPECT_EQ(colourQuestions, 0);
    EXPECT_EQ(ReadColorFilters().size(), 100u);
    EXPECT_EQ(Key("Colors", "ColorFilter101"), "<absent>");
}

// A settings file that cannot be written: OK says so once, with the file's name, and the dialog
// stays open instead of closing as if it had saved.
TEST_F(Options, AnUnwritableSettingsFileIsReportedOnceAndTheDialogStays)
{
    Start();
    // The settings name is relative to the Windows directory, so the path on the host is put
    // together from the two. This happens after Start, which could still use an ordinary file.
    const std::string host = kvhost::WindowsDirectoryHost() + "/" + SettingsFilePath;
    std::filesystem::remove(host);
    // A folder cannot be opened for writing as a file, so saving fails whatever rights the test
    // runs with; taking away the write permission would not stop a privileged user.
    std::filesystem::create_directories(host);  // a folder where the file should be
    bool stillOpen = false;
    AnswerNextDialog({Stroke::Click("Show command line"), Stroke::Click("OK"),
                      Stroke::Do([&](QWidget*) { stillOpen = OpenOptions() != nullptr && OpenOptions()->Widget()->isVisible(); }),
                      Stroke(Qt::Key_Escape)});
    // Answers the error message that the click on OK brings up. The strokes left in the first
    // script, the look at the dialog and Escape, run after the message has been closed.
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    OpenFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    // One failed save could fail at several keys, so the number of messages is checked as well as
    // the text.
    ASSERT_EQ(answeredTexts.size(), 1u) << "one message";
    EXPECT_NE(answeredTexts[0].find("File write error!"), std::string::npos) << answeredTexts[0];
    EXPECT_NE(answeredTexts[0].find(SettingsFilePath), std::string::npos) << answeredTexts[0];
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(Korvane->CmdLine->Visible()) << "nothing was applied";
    // The folder is empty, so a plain remove takes it away and the place is free again for the
    // file.
    std::filesystem::remove(host);
}

// Font and symbol sizes are kept in a section named after the screen size. The name is asked for
// at each call, so these tests hold on whatever screen they run.
std::string ScreenKey(const char* key)
{
    char section[64];
    GetScreenSizeSection(section);
    return Key(section, key);
}

// The writing side of ScreenKey; nullptr as the value deletes the key.
void PutScreenKey(const char* key, const char* value)
{
    char section[64];
    GetScreenSizeSection(section);
    WritePrivateProfileString(section, key, value, SettingsFilePath);
}

// A bigger file-list font chosen on the Font page makes the running window's rows taller, and
// comes back at the next start.
TEST_F(Options, ABiggerFileListFontRaisesTheRowHeight)
{
    kvwin::SetFontDialogHook([](const kvwin::FontDialogRequest& r) -> std::optional<LOGFONT> {
        // Starting from the font the page proposes keeps its face and weight, so the description
        // below changes in its size alone.
        LOGFONT lf = r.initial;
        // A negative height means character height in pixels. 16 points at 96 pixels per inch are
        // 16 * 96 / 72 = 21.3, so -21, and the page has to show and store that as 16 points again.
        lf.lfHeight = -MulDiv(16, 96, 72);
        return lf;
    });
    Start();
    // A copy of the row height from before the change; the check asks for taller rows and not for
    // a certain number, which depends on the font installed.
    const WORD before = ListItemHeight;
    std::string description;
    AnswerNextDialog(Then(ToPage(PageFont), {Stroke::Click("Change font:"),
                                             Stroke::Do([&](QWidget*) { description = OpenOptions()->IdFontFace1->Caption(); }),
                                             Stroke::Click("OK")}));
    OpenFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(description, "MS Sans Serif,16,b");
    EXPECT_EQ(ScreenKey("FontSize"), "16");
    EXPECT_GT(ListItemHeight, before) << "the rows grew at once";
}

// What the Font page shows of stored keys, and what it writes back after a change.
TEST_F(Options, TheFontPageReadsOddKeysAndWritesOnlyWhatDiffersForTheDialogFont)
{
    // One visit: the keys found, the dialog font picked with the third button, the three
    // descriptions and the symbol size shown before that, and the keys expected after OK, where
    // "<absent>" means not there.
    struct Row {
        std::vector<std::pair<const char*, const char*>> stored;
        LOGFONT chosenDialog;  // the dialog font chosen (face, size, weight, character set)
        std::array<std::string, 3> shown;
        std::string icon;
        std::vector<std::pair<const char*, const char*>> written;
    };
    auto font = [](const char* face, int size, int weight, BYTE charSet) {
        LOGFONT lf;
        // The point size becomes a negative pixel height, rounded to the nearest: 8 points give
        // -11 and 10 points give -13 at 96 pixels per inch.
        lf.lfHeight = -MulDiv(size, 96, 72);
        lf.lfWeight = weight;
        lf.lfCharSet = charSet;
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
        return lf;
    };
    // In the first row the dialog font picked equals the default, so none of its four keys is
    // written. In the second, sizes of "abc" count as 8, and Arial 10 differs in face, size,
    // character set and weight, so all four appear. In the third, character set 238 is shown after
    // the font, the window font takes the list font's 10 points as its own, and character set 0
    // for the dialog font is not worth a key.
    const Row rows[] = {
        {{},
         font("MS Sans Serif", 8, 400, 1),
         {"MS Sans Serif,8,b", "MS Sans Serif,8,b", "MS Sans Serif,8"},
         "9",
         {{"FontNameDialog", "<absent>"}, {"FontSizeDialog", "<absent>"}, {"FontCharsetDialog", "<absent>"},
          {"FontWeightDialog", "<absent>"}, {"FontCharset", "1"}, {"Iconsize", "9"}}},
        {{{"FontSize", "abc"}, {"FontSizeWindow", "abc"}, {"FontSizeDialog", "abc"}, {"FontCharset", "0"}},
         font("Arial", 10, 700, 2),
         {"MS Sans Serif,8,b", "MS Sans Serif,8,b", "MS Sans Serif,8"},
         "9",
         {{"FontNameDialog", "Arial"}, {"FontSizeDialog", "10"}, {"FontCharsetDialog", "2"},
          {"FontWeightDialog", "700"}, {"FontCharset", "<absent>"}, {"FontSize", "8"}}},
        {{{"FontSize", "10"}, {"FontCharset", "238"}, {"Iconsize", "12"}},
         font("MS Sans Serif", 8, 400, 0),
         {"MS Sans Serif,10,b,238", "MS Sans Serif,10,b", "MS Sans Serif,8"},
         "12",
         {{"FontCharsetDialog", "<absent>"}, {"FontSizeWindow", "10"}, {"FontCharset", "238"}}},
    };
    Start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown[0]);
        // All ten keys are cleared first, because OK in the round before wrote some of them, and a
        // leftover would pass for a stored value of this row.
        for (const char* key : {"FontName", "FontSize", "FontCharset", "FontWeight", "FontSizeWindow",
                                "FontSizeDialog", "FontNameDialog", "FontCharsetDialog", "FontWeightDialog", "Iconsize"})
            PutScreenKey(key, nullptr);
        for (const auto& [key, value] : row.stored)
            PutScreenKey(key, value);
        // Static so that the hook, which has no captures, can read it. The assignment is a
        // separate statement because the initialiser would run in the first round alone.
        static LOGFONT chosen;
        chosen = row.chosenDialog;
        kvwin::SetFontDialogHook([](const kvwin::FontDialogRequest&) -> std::optional<LOGFONT> { return chosen; });
        std::array<std::string, 3> shown;
        std::string icon;
        // The descriptions are copied before the font button is pressed, so they show what was
        // read from the file and not what the hook returned.
        AnswerNextDialog(Then(ToPage(PageFont),
                              {Stroke::Do([&](QWidget*) {
                                   TDLGCONFIGALL* d = OpenOptions();
                                   shown = {d->IdFontFace1->Caption(), d->IdFontFace2->Caption(), d->IdFontFace3->Caption()};
                                   icon = d->idiconsize->Text();
                               }),
                               ClickOn(&TDLGCONFIGALL::ChangeFont3), Stroke::Click("OK")}));
        OpenFromMenu();
        EXPECT_EQ(UnusedAnswers(), 0u);
        EXPECT_EQ(shown, row.shown);
        EXPECT_EQ(icon, row.icon);
        for (const auto& [key, value] : row.written)
            EXPECT_EQ(ScreenKey(key), value) << key;
    }
}

// At a 12 point dialog font and a 12 point file list font the dialog keeps one width from page to
// page, and each font sample shows whole in height inside its frame.
TEST_F(Options, EveryPageKeepsTheWidthAndTheFontSamplesShowWhole)
{
    char section[64];
    GetScreenSizeSection(section);
    // Written as plain text before Start, so the window comes up with these fonts in use.
    // Appending keeps what the file already holds.
    std::ofstream(world.root + "/config/korvane/KALDRITH.INI", std::ios::app)
        << "[" << section << "]\nFontNameDialog=DejaVu Sans\nFontSizeDialog=12\nFontName=DejaVu Sans Mono\nFontSize=12\n"
        << "FontNameWindow=DejaVu Sans Mono\nFontSizeWindow=12\n";
    Start();
    std::vector<int> widths;
    std::vector<std::string> cut;
    std::vector<Stroke> strokes;
    // Builds one long script: a single Ctrl+Tab leads from page to page, with a measuring stroke
    // on each. The page number is captured by value, as the loop variable has moved on when the
    // strokes run; the result vectors are captured by reference.
    for (int page = 0; page < OptionPageCount; ++page) {
        if (page > 0)
            strokes.emplace_back(Qt::Key_Tab, Qt::ControlModifier);
        strokes.push_back(Stroke::Do([&widths, &cut, page](QWidget*) {
            TDLGCONFIGALL* d = OpenOptions();
            widths.push_back(d->Width());
            // The width is noted on all pages, but the three samples exist on the Font page, so
            // the rest is done there alone.
            if (page != PageFont)
                return;
            for (TLabel* sample : {d->id_FontExample, d->id_FontExample2, d->id_FontExample3}) {
                const QWidget* w = sample->Widget();
                const QRect frame = w->parentWidget()->contentsRect();
                // A sample counts as cut when its font is taller than the label or when the label
                // reaches past its parent's contents on the left or right. A widget's geometry is
                // given in its parent's coordinates, so it can be compared with that rectangle
                // directly.
                if (QFontMetrics(w->font()).height() > w->height() || w->geometry().right() > frame.right() ||
                    w->geometry().left() < frame.left())
                    cut.push_back(sample->Name);
            }
        }));
    }
    strokes.emplace_back(Qt::Key_Escape);
    AnswerNextDialog(strokes);
    OpenFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_EQ(widths.size(), static_cast<size_t>(OptionPageCount));
    // Page 0 is the measure, so the loop starts at 1. The size check above it stops the test
    // before a missing width could be indexed.
    for (int page = 1; page < OptionPageCount; ++page)
        EXPECT_EQ(widths[static_cast<size_t>(page)], widths[0]) << "page " << page;
    // The message is built when the check fails, so front() is not asked of an empty list.
    EXPECT_TRUE(cut.empty()) << cut.front();
}

TEST_F(Options, TheExampleSymbolIsTheSymbolSizeAtTheScreensPixelsPerInch)
{
    // The three results agree with size * pixels per inch / 54 with the fraction dropped: 12 * 96
    // / 54 = 21.3 gives 21, 9 * 96 / 54 is 16 exactly, and 12 * 120 / 54 = 26.7 gives 26, not 27.
    EXPECT_EQ(IconExamplePixels(12, 96), 21);
    EXPECT_EQ(IconExamplePixels(9, 96), 16);
    EXPECT_EQ(IconExamplePixels(12, 120), 26);
}

// Looking at the Font page and leaving it writes none of its keys.
TEST_F(Options, VisitingTheFontPageWritesNoFontKey)
{
    Start();
    // The counterpart of the test with odd keys, where a font was picked before OK: with nothing
    // changed, showing the page and pressing OK must leave the section without these keys.
    AnswerNextDialog(Then(ToPage(PageFont), {Stroke::Click("OK")}));
    OpenFromMenu();
    EXPECT_EQ(ScreenKey("FontSize"), "<absent>");
    EXPECT_EQ(ScreenKey("Iconsize"), "<absent>");
}

// Adds three language files before the window starts. Their first line is the name shown in the
// list, and the lines after it replace texts by number. Tests start the window themselves, so they
// can first store a language.
class LanguageOptions : public Options {
protected:
    void SetUp() override
    {
        Options::SetUp();
        ShipCommandList();
        std::filesystem::create_directories(Host("prog/language"));
        // Text 5102 holds several titles separated by a written \"\\n\", two characters in the
        // file and not a line break. The test of the list below shows where the four parts end up.
        Write("prog/language/kldm_deu.lng", "Deutsch\r\n1072=F3 Ansicht\r\n5102=A\\nB\\nC\\nSprache\r\n");
        // Both the language's name and the file's name contain brackets, so the list entry cannot
        // be split at its first "(" to find the file.
        Write("prog/language/kldm_n(2).lng", "Neu (beta)\r\n1072=F3 Neu\r\n");
        // A first line of 300 characters is no usable name. The expected list has no entry for
        // this file.
        Write("prog/language/kldm_bad.lng", std::string(300, 'x') + "\r\n");
    }
    // A click on an entry of the language list.
    static Stroke ClickLanguage(const char* entry)
    {
        // The entry is found by its full text and clicked in the middle of its row. When it is
        // missing, the failure is recorded with the text looked for, and the script goes on to its
        // closing stroke so that the dialog does not stay open.
        return Stroke::Do([entry](QWidget*) {
            TListBox* list = OpenOptions()->id_langlist;
            for (int i = 0; i < list->Count(); ++i)
                if (list->Item(i) == entry) {
                    const TRect r = list->ItemRect(i);
                    QTest::mouseClick(list->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(10, (r.top + r.bottom) / 2));
                    return;
                }
            ADD_FAILURE() << "no entry " << entry;
        });
    }
    std::vector<std::string> listed;
    std::string menuProposed;
    Stroke NoteList()
    {
        return Stroke::Do([this](QWidget*) {
            TListBox* list = OpenOptions()->id_langlist;
            listed.clear();
            // The selected entry is marked with " *", so one list of strings checks both the
            // entries and the choice.
            for (int i = 0; i < list->Count(); ++i)
                listed.push_back(list->Item(i) + (i == list->ItemIndex() ? " *" : ""));
        });
    }
};

// The list offers the built-in English and each language file with a first line (the name); the
// stored file is selected whatever its case, and its text 5102 titles the pages. A name holding
// "(" chooses its own file, its menu file is proposed, and the running window takes the language.
TEST_F(LanguageOptions, TheListNamesTheFilesAndAChoiceSwitchesTheRunningWindow)
{
    // Stored in capitals while the file on disk is in small letters, so the language is found only
    // by a comparison that ignores case.
    WritePrivateProfileString("Configuration", "LanguageIni", "KLDM_DEU.LNG", SettingsFilePath);
    Start();
    EXPECT_EQ(Korvane->idbList->Caption(), "F3 Ansicht") << "the stored language is in use";
    std::vector<std::string> categories;
    AnswerNextDialog(Then(ToPage(PageLanguage),
                          {NoteList(), Stroke::Do([&](QWidget*) {
                               TListBox* list = OpenOptions()->CategoryList;
                               for (int i = 0; i < list->Count(); ++i)
                                   categories.push_back(list->Item(i));
                           }),
                           ClickLanguage("Neu (beta) (kldm_n(2).lng)"),
                           Stroke::Do([this](QWidget*) { menuProposed = OpenOptions()->id_main_name->Text(); }),
                           Stroke::Click("OK")}));
    OpenFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(listed, (std::vector<std::string>{" English", "Deutsch (kldm_deu.lng) *", "Neu (beta) (kldm_n(2).lng)"}));
    // The parts of text 5102 are A, B, C and Sprache: A and B title the two groups at places 0 and
    // 6, C the page at place 1, and Sprache the Language page, which keeps its English name in
    // brackets so that it can be found in a foreign language. Pages without a part keep their
    // built-in titles.
    EXPECT_EQ(categories, (std::vector<std::string>{"A", "  C", "  Font", "  Color", "  Tabstops", "  Sprache (Language)", "B",
                                                    "  Edit/View", "  FTP", "Packer", "  Zip packer", "Misc."}));
    // Proposed from the language file's name with the ending changed, from kldm_n(2).lng to
    // kldm_n(2).mnu. OK stores the proposal although no such menu file was created here.
    EXPECT_EQ(menuProposed, "kldm_n(2).mnu");
    EXPECT_EQ(Key("Configuration", "LanguageIni"), "kldm_n(2).lng");
    EXPECT_EQ(Key("Configuration", "Mainmenu"), "kldm_n(2).mnu");
    EXPECT_EQ(Korvane->idbList->Caption(), "F3 Neu") << "the running window speaks the new language";
}

// Apply with the built-in English closes the dialog and opens it again on the Language page; the
// language is gone from the settings and the window speaks English.
TEST_F(LanguageOptions, ApplyWithTheBuiltInLanguageReopensOnTheLanguagePage)
{
    WritePrivateProfileString("Configuration", "LanguageIni", "kldm_deu.lng", SettingsFilePath);
    Start();
    AnswerNextDialog(Then(ToPage(PageLanguage), {ClickLanguage(" English"), Stroke::Click("Apply")}));
    // Queued for the dialog that comes back after Apply. Without a second opening this script
    // would stay unused and the count below would show it.
    AnswerNextDialog({NotePage(), Stroke::Click("OK")});
    OpenFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u) << "the dialog came back";
    EXPECT_EQ(shownPages, std::vector<int>{PageLanguage});
    EXPECT_EQ(Key("Configuration", "LanguageIni"), "<absent>");
    // The two keys differ on purpose: the language key is deleted, while the menu key stays with
    // an empty value.
    EXPECT_EQ(Key("Configuration", "Mainmenu"), "");
    EXPECT_EQ(Korvane->idbList->Caption(), "F3 View");
}

// The menu file opens in the editor as one argument, blanks and all.
TEST_F(LanguageOptions, TheMenuFileIsOneArgumentOfTheEditor)
{
    // The command line is taken apart again by the program's own splitter, so the check is on what
    // the editor would receive and not on how the path was quoted.
    const std::vector<std::string> args = kvwin::SplitCommandLine(MenuEditCommandLine("C:\\my menus\\main (1).mnu"));
    EXPECT_EQ(args, (std::vector<std::string>{"notepad.exe", "C:\\my menus\\main (1).mnu"}));
}

// A program file of a size whose fingerprint is the one asked for (bytes placed by weight).
std::string FileWithFingerprint(std::uint32_t fingerprint, std::uint32_t size)
{
    // Starts as zeros, which add nothing to the sum, so the bytes not set below do not matter.
    std::string bytes(size, '\0');
    std::uint32_t left = fingerprint;
    // Undoes the sum of byte times place, where the place runs from 1 to 1024 and starts again in
    // each block. Going from the heaviest place down, a byte takes as much of the rest as fits.
    // For 12345, place 1024 takes 12, which is 12288, and place 57 takes the 57 left over. A sum
    // too big for the size would come back too small, without a sign of it.
    for (std::uint32_t block = 0; block * 1024 < size && left != 0; ++block)
        for (std::uint32_t pos = 1024; pos >= 1 && left != 0; --pos) {
            const std::uint32_t at = block * 1024 + pos - 1;
            // Places past the end of a short last block are passed over, and so are two fixed
            // offsets, which stay zero. 0x1D01 is the byte whose change the patching test below
            // looks for.
            if (at >= size || at == 0x1D01 || at == 0x20A0)
                continue;
            const std::uint32_t b = std::min<std::uint32_t>(255, left / pos);
            bytes[at] = static_cast<char>(b);
            left -= b * pos;
        }
    return bytes;
}

TEST_F(Options, ThePackerFingerprintSumsEachBlockByPlace)
{
    const std::string path = std::filesystem::temp_directory_path() / ("kvfp" + std::to_string(getpid()));
    struct Row {
        std::string bytes;
        std::uint32_t fingerprint;
    };
    // Two bytes give 1 * 1 + 2 * 2 = 5. A full block of ones gives 1 + 2 + ... + 1024 = 524800,
    // and the byte after it counts with place 1 again, adding 5. Two full blocks of 0xFF give 2 *
    // 255 * 524800 = 267648000. The last row makes sure FileWithFingerprint and the program agree,
    // which the next test builds on.
    const Row rows[] = {
        {"\x01\x02", 1 + 4},
        {std::string(1024, '\x01') + "\x05", 524800 + 5},
        {std::string(2048, '\xFF'), 2 * 255 * 524800u},
        {FileWithFingerprint(0x03AF2BE4, 91136), 0x03AF2BE4},
    };
    Start();
    for (const Row& row : rows) {
        Write("fp.bin", row.bytes);
        std::uint32_t fingerprint = 0, size = 0;
        ASSERT_TRUE(PackerFileFingerprint("C:\\fp.bin", fingerprint, size));
        EXPECT_EQ(fingerprint, row.fingerprint);
        EXPECT_EQ(size, row.bytes.size());
    }
    std::uint32_t f = 0, n = 0;
    // A missing file is reported through the return value.
    EXPECT_FALSE(PackerFileFingerprint("C:\\missing.exe", f, n));
}

// "Use ZIP-NT 2.01" ticked for a packer: what is asked and what is stored, by the program file.
TEST_F(Options, ZipNtIsRecognisedByItsFingerprintAndPatchedAsACopy)
{
    struct Case {
        const char* name;
        std::uint32_t fingerprint, size;  // size 0: no file
        // One script for each message box expected, in order; an empty list means the program must
        // decide without asking.
        std::vector<std::vector<Stroke>> answers;  // the message boxes
        const char* zipnt;
        const char* packerAfter;
        bool copyMade;
    };
    // A packer recognised as unpatched asks twice when accepted, stores 3 and points to the
    // patched copy; refused at the first box it stores 0 and keeps the path. The two other known
    // fingerprints store 2 and 1 without a question. An unknown program and a missing file ask
    // once and store 1 when accepted.
    const Case cases[] = {
        {"unpatched, patched", 0x03AF2BE4, 91136, {{Stroke(Qt::Key_Return)}, {Stroke(Qt::Key_Return)}}, "3",
         "C:\\nt\\kldmzip#.exe", true},
        {"unpatched, refused", 0x32C70847, 112128, {{Stroke(Qt::Key_Escape)}}, "0", "C:\\nt\\zipnt.exe", false},
        {"second style", 0x233272DD, 104448, {}, "2", "C:\\nt\\zipnt.exe", false},
        {"ready", 0x671A2CBB, 126976, {}, "1", "C:\\nt\\zipnt.exe", false},
        {"another program, accepted", 12345, 5000, {{Stroke(Qt::Key_Return)}}, "1", "C:\\nt\\zipnt.exe", false},
        {"no such file", 0, 0, {{Stroke(Qt::Key_Return)}}, "1", "C:\\nt\\zipnt.exe", false},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is made anew, so a copy left by an earlier case can neither satisfy nor spoil
        // this one.
        std::filesystem::remove_all(Host("nt"));
        std::filesystem::create_directories(Host("nt"));
        // With the key gone the box starts unticked, so the click in the script ticks it. A value
        // left by the case before would turn that click into its opposite.
        WritePrivateProfileString("Packer", "zipnt", nullptr, SettingsFilePath);
        const std::string original = c.size != 0 ? FileWithFingerprint(c.fingerprint, c.size) : "";
        if (c.size != 0)
            Write("nt/zipnt.exe", original);
        // The path is typed before the box is ticked, because ticking is what makes the program
        // look at the packer's file.
        AnswerNextDialog(Then(ToPage(PageZip), {TypeInto(&TDLGCONFIGALL::zip_packer, "C:\\nt\\zipnt.exe"),
                                                Stroke::Click("Use ZIP-NT 2.01"), Stroke::Click("OK")}));
        for (const auto& answer : c.answers)
            AnswerNextDialog(answer);
        OpenFromMenu();
        EXPECT_EQ(UnusedAnswers(), 0u);
        EXPECT_EQ(Key("Packer", "zipnt"), c.zipnt);
        EXPECT_EQ(Key("Packer", "ZIP"), c.packerAfter);
        EXPECT_EQ(Exists("nt/kldmzip#.exe"), c.copyMade);
        if (c.copyMade) {
            // The expected copy is made from the bytes the test wrote itself. The file is 91136
            // bytes long, so offset 0x1D01 lies inside it, and it was left zero when the file was
            // built.
            std::string patched = original;
            patched[0x1D01] = '\n';
            EXPECT_EQ(Read("nt/kldmzip#.exe"), patched) << "a whole copy with the one byte changed";
            EXPECT_EQ(Read("nt/zipnt.exe"), original) << "the packer itself stays as it was";
            // Counts what is in the folder: the packer and its copy make 2, so a temporary file
            // left behind would be a third.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Host("nt")), {}), 2) << "no leftovers";
        }
    }
}

// The Zip packer and Packer pages with odd stored values, and a temporary folder typed as a
// reference to the environment.
TEST_F(Options, ThePackerPagesReadOddValuesAndCheckTheTemporaryFolder)
{
    // 12 lies above the highest rate. The page has to show it as the maximum, with 9 in the edit,
    // and write 9 back.
    WritePrivateProfileString("Packer", "InternalZipRate", "12", SettingsFilePath);
    WritePrivateProfileString("Packer", "zipnt", "2", SettingsFilePath);
    WritePrivateProfileString("Configuration", "FirstTimeZIP", "1", SettingsFilePath);
    std::filesystem::create_directories(Host("ziptemp/sub"));
    // The folder exists under this name, so the reference typed below leads to a real place. The
    // variable belongs to the process and is removed at the end of the test.
    setenv("KVZIPTEMP", "C:\\ziptemp", 1);
    Start();
    bool maxChosen = false, zipntTicked = false;
    std::string rate;
    // Goes to the Packer page first and then one page further, so the Packer page is certainly
    // shown; that visit is what turns FirstTimeZIP from 1 to 0.
    AnswerNextDialog(Then(ToPage(PagePacker),
                          {Stroke(Qt::Key_Tab, Qt::ControlModifier),
                           Stroke::Do([&](QWidget*) {
                               TDLGCONFIGALL* d = OpenOptions();
                               maxChosen = d->internalzip_max->Checked();
                               zipntTicked = d->zip_zipnt->Checked();
                               rate = d->internalzip_value->Text();
                           }),
                           TypeInto(&TDLGCONFIGALL::internalzip_tempdir, "%KVZIPTEMP%\\sub"),
                           Stroke::Click("OK")}));
    OpenFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_TRUE(maxChosen);
    EXPECT_EQ(rate, "9");
    EXPECT_TRUE(zipntTicked) << "no question while loading";
    EXPECT_EQ(Key("Packer", "zipnt"), "2");
    EXPECT_EQ(Key("Packer", "InternalZipRate"), "9");
    EXPECT_EQ(Key("Packer", "InternalzipTemp"), "%KVZIPTEMP%\\sub") << "stored as typed";
    EXPECT_EQ(Key("Configuration", "FirstTimeZIP"), "0") << "the Packer page was shown";

    // A folder that is not there: said once, the rest of the page is not written.
    char before[MAX_PATH];
    // Checking a folder can mean changing into it, so the current directory is noted here and
    // compared after the visit.
    FsGetDir(before, 0, sizeof before);
    // Three changes in one visit: a folder that does not exist, a rate that is no number and a box
    // to tick. The last one tells whether saving went on after the folder was refused.
    AnswerNextDialog(Then(ToPage(PageZip), {TypeInto(&TDLGCONFIGALL::internalzip_tempdir, "C:\\nowhere"),
                                            TypeInto(&TDLGCONFIGALL::internalzip_value, "x"),
                                            ClickOn(&TDLGCONFIGALL::zip_83name), Stroke::Click("OK")}));
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    OpenFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_FALSE(answeredTexts.empty());
    EXPECT_NE(answeredTexts.back().find("Invalid path: C:\\nowhere!"), std::string::npos) << answeredTexts.back();
    EXPECT_EQ(Key("Packer", "InternalzipTemp"), "%KVZIPTEMP%\\sub");
    // The 0 comes from the visit before. The click would have made it 1, had the page been written
    // to its end.
    EXPECT_EQ(Key("Packer", "Zip83Name"), "0") << "not written after the bad folder";
    char after[MAX_PATH];
    FsGetDir(after, 0, sizeof after);
    EXPECT_STREQ(after, before) << "the check leaves the current directory as it was";

    // The default choice needs no folder, so nothing is complained about, the stored folder is
    // removed and saving reaches the rate, where \"x\" becomes 6.
    AnswerNextDialog(Then(ToPage(PageZip), {TypeInto(&TDLGCONFIGALL::internalzip_value, "x"), Stroke::Click("default (\"set temp=\" in autoexec.bat)"), Stroke::Click("OK")}));
    OpenFromMenu();
    EXPECT_EQ(Key("Packer", "InternalZipRate"), "6") << "a rate that is no number";
    EXPECT_EQ(Key("Packer", "InternalzipTemp"), "<absent>");
    unsetenv("KVZIPTEMP");
}

// The same as Key, for the separate file of the connection settings.
std::string FtpKey(const char* section, const char* key)
{
    char value[300];
    GetPrivateProfileString(section, key, "<absent>", value, sizeof value, FtpSettingsFilePath);
    return value;
}

// The FTP page with odd stored and typed values: each row is one visit, what it shows and what
// it writes to the connection settings file.
TEST_F(Options, TheFtpPageNormalisesWhatItReadsAndWrites)
{
    // The stored transfer mode and the list index it must show, the strokes, and the five keys
    // expected after OK. rangeFrom is what the FTP client itself holds afterwards, 0 when it has
    // no range.
    struct Row {
        const char* storedMode;
        int shownMode;
        std::vector<Stroke> steps;
        const char* mode, *retries, *delay, *from, *to;
        WORD rangeFrom;
    };
    // Clicks only when the box is not yet as wanted, because its state at the start of a visit
    // depends on what the visit before has saved.
    auto box = [](bool on) { return Stroke::Do([on](QWidget*) {
        TCheckBox* c = OpenOptions()->FtpPORTlimitrange;
        if (c->Checked() != on)
            QTest::mouseClick(c->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(6, c->Height() / 2));
    }); };
    // A small \"a\" is understood and written as \"A\"; \"Q\" selects nothing and is written as
    // \"I\". Retries of \"abc\" become 10 and a delay of -5 becomes 0, and the later rows find
    // these values again. The range 500 to 600 is not taken, 2000 to 3000 is. 70000 is above
    // 65535, the highest port, so the last row stores no range and also removes the one saved by
    // the row before. The rows therefore have to run in this order.
    const Row rows[] = {
        {"a", 2, {TypeInto(&TDLGCONFIGALL::FTP_Retry, "abc"), TypeInto(&TDLGCONFIGALL::FTP_retry_delay, "-5"), box(true),
                  TypeInto(&TDLGCONFIGALL::FtpPortFrom, "500"), TypeInto(&TDLGCONFIGALL::FtpPortTo, "600")},
         "A", "10", "0", "<absent>", "<absent>", 0},
        {"Q", -1, {box(true), TypeInto(&TDLGCONFIGALL::FtpPortFrom, "2000"), TypeInto(&TDLGCONFIGALL::FtpPortTo, "3000")},
         "I", "10", "0", "2000", "3000", 2000},
        {"X", 0, {box(true), TypeInto(&TDLGCONFIGALL::FtpPortFrom, "2000"), TypeInto(&TDLGCONFIGALL::FtpPortTo, "70000")},
         "X", "10", "0", "<absent>", "<absent>", 0},
    };
    // What the range edits show at each visit: the proposal while there is no range.
    const char* const shownFromBefore[] = {"10000", "10000", "2000"};
    Start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.storedMode);
        const size_t n = static_cast<size_t>(&row - rows);
        WritePrivateProfileString("General", "transfermode", row.storedMode, FtpSettingsFilePath);
        // Starts at -2 because -1 is a real answer here, the one for a list with nothing selected.
        int shownMode = -2;
        std::string shownFrom;
        // The mode and the range are noted before the row's own strokes, so they show what the
        // page read and not what was typed.
        std::vector<Stroke> steps = Then(ToPage(PageFtp), {Stroke::Do([&](QWidget*) {
            shownMode = OpenOptions()->FtpTransferModeBox->ItemIndex();
            shownFrom = OpenOptions()->FtpPortFrom->Text();
        })});
        steps = Then(steps, row.steps);
        steps.push_back(Stroke::Click("OK"));
        AnswerNextDialog(steps);
        OpenFromMenu();
        EXPECT_EQ(UnusedAnswers(), 0u);
        EXPECT_EQ(shownMode, row.shownMode);
        EXPECT_EQ(shownFrom, shownFromBefore[n]);
        EXPECT_EQ(FtpKey("General", "transfermode"), row.mode);
        EXPECT_EQ(FtpKey("General", "ConnectRetries"), row.retries);
        EXPECT_EQ(FtpKey("General", "WaitDelay"), row.delay);
        EXPECT_EQ(FtpKey("General", "PortFrom"), row.from);
        EXPECT_EQ(FtpKey("General", "PortTo"), row.to);
        EXPECT_EQ(FtpPortRangeFrom(), row.rangeFrom) << "the FTP client binds in the range saved";
    }
}

// A range stored in the connection settings is the client's from the start, and the FTP page
// shows it.
TEST_F(Options, TheFtpPageShowsTheRangeTheClientStartedWith)
{
    // Written before Start, as the client takes its range when the program starts; it is checked
    // before the dialog opens, so the page cannot have set it.
    WritePrivateProfileString("General", "PortFrom", "4000", FtpSettingsFilePath);
    WritePrivateProfileString("General", "PortTo", "4100", FtpSettingsFilePath);
    Start();
    EXPECT_EQ(FtpPortRangeFrom(), 4000);
    std::string shownFrom, shownTo;
    bool checked = false;
    AnswerNextDialog(Then(ToPage(PageFtp), {Stroke::Do([&](QWidget*) {
                                                shownFrom = OpenOptions()->FtpPortFrom->Text();
                                                shownTo = OpenOptions()->FtpPortTo->Text();
                                                checked = OpenOptions()->FtpPORTlimitrange->Checked();
                                            }),
                                            Stroke::Click("Cancel")}));
    OpenFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_TRUE(checked);
    EXPECT_EQ(shownFrom, "4000");
    EXPECT_EQ(shownTo, "4100");
}

// A log file name changed on the FTP page takes the connection log's next line.
TEST_F(Options, TheFtpLogGoesToTheNameSavedOnTheFtpPage)
{
    WritePrivateProfileString("General", "LogFile", "C:\\one.log", FtpSettingsFilePath);
    Start();
    // A line before the dialog opens creates the first log, so the client has already used the old
    // name when the new one is saved.
    WriteFtpLog("first", 0);
    ASSERT_TRUE(Exists("one.log"));
    AnswerNextDialog(Then(ToPage(PageFtp), {TypeInto(&TDLGCONFIGALL::FtpLogFileName, "C:\\two.log"),
                                            Stroke::Click("OK")}));
    OpenFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    WriteFtpLog("second", 0);
    EXPECT_EQ(Read("two.log"), "second\r\n");
    // Still just the first line: the change moves the log to the new file at once and adds nothing
    // to the old one.
    EXPECT_EQ(Read("one.log"), "first\r\n");
}

// Automatic transfer mode opens the editor of the masks sent as text; "in the active panel"
// removes FtpOpenIn; no log file writes LogFile empty.
TEST_F(Options, TheFtpPagesChoicesAndTheirKeys)
{
    WritePrivateProfileString("General", "FtpOpenIn", "2", FtpSettingsFilePath);
    WritePrivateProfileString("General", "LogFile", "C:\\ftp.log", FtpSettingsFilePath);
    Start();
    AnswerNextDialog(Then(ToPage(PageFtp), {Choose(&TDLGCONFIGALL::FtpTransferModeBox, "Automatic"),
                                            Choose(&TDLGCONFIGALL::FtpOpenInBox, "in the active panel"),
                                            Stroke::Click("Create a log file:"), Stroke::Click("OK")}));
    // Answers the box that choosing "Automatic" opens. End moves behind the masks already there,
    // so the typed one is added and the others stay, which is why the check below looks for a part
    // of the text and not for the whole.
    AnswerNextDialog({Stroke(Qt::Key_End), " *.me", Stroke(Qt::Key_Return)});  // the masks sent as text
    OpenFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    const std::string ascii = FtpKey("General", "ASCII");
    EXPECT_NE(ascii.find(" *.me"), std::string::npos) << ascii;
    EXPECT_EQ(FtpKey("General", "transfermode"), "X");
    EXPECT_EQ(FtpKey("General", "FtpOpenIn"), "<absent>");
    // The key is kept with an empty value, unlike FtpOpenIn, which is deleted.
    EXPECT_EQ(FtpKey("General", "LogFile"), "");
}

// The round trip of the Layout, Display, Operation, Edit/View and Misc. pages: stored values
// (odd ones among them) as the program reads them at its start, the dialog opened and closed
// with OK (after the steps of the row), then what the file holds, what the program reads back,
// and what the dialog shows when it opens again.
TEST_F(Options, PagesWriteWhatTheProgramReadsBackAndShowTheSameAgain)
{
    using Keys = std::vector<std::tuple<const char*, const char*, const char*>>;
    // One page's visit. The stored values are followed by the strokes made before OK, and then
    // come the three views of the result: the keys in the file, the variables of the program after
    // loading, and a string describing the controls. The name is also the key into shownStates
    // below.
    struct Row {
        const char* name;
        Keys stored;
        int page;
        std::vector<Stroke> steps;
        Keys written;
        std::function<void()> readBack;  // checks on the values read back at a start
        std::function<std::string(TDLGCONFIGALL&)> state;  // the controls that show them
    };
    // Gives a 1 or 0 for each box, with "-" behind it when the box is disabled, so "00-1-00-"
    // reads as five boxes: off, off and disabled, on and disabled, off, off and disabled.
    auto checks = [](TDLGCONFIGALL& d, std::initializer_list<TCheckBox*> boxes) {
        std::string out;
        for (TCheckBox* b : boxes)
            out += std::string(b->Checked() ? "1" : "0") + (b->Enabled() ? "" : "-");
        return out;
    };
    // Radio buttons in a row as 1 and 0. A group with no choice shows as zeros alone, which is how
    // an unknown stored value looks.
    auto radios = [](std::initializer_list<TRadioButton*> buttons) {
        std::string out;
        for (TRadioButton* b : buttons)
            out += b->Checked() ? "1" : "0";
        return out;
    };
    const std::string quoted = "\"C:\\Program Files\\v.exe\" -x";
    // Rows without strokes rely on OK writing a page because it was shown. Values out of range
    // come back corrected: symbols 7 as 0, EXE and LNK symbols 2 as 1, quick search 9 as 0, only
    // once 2 and the confirmation 2 as 0, and a missing CountSpace as 1. An editor left empty is
    // stored as "none".
    const Row rows[] = {
        {"tips 2, symbols 7",
         {{"Configuration", "Tips", "2"}, {"Configuration", "Showicons", "7"}, {"Configuration", "ShowEXEandLNKicons", "0"}},
         PageDisplay,
         {},
         {{"Configuration", "Tips", "2"}, {"Configuration", "Showicons", "0"}, {"Configuration", "ShowEXEandLNKicons", "0"}},
         [] { EXPECT_EQ(Tips, 2); EXPECT_EQ(Showicons, 0); },
         [&](TDLGCONFIGALL& d) {
             return checks(d, {d.IdConf_tooltips, d.IdConf_drivetips}) +
                    radios({d.IdConfAllAndEXE, d.IdConfShowAllIcons, d.IdConfshowStandardIcons, d.IdConfShowNoIcons});
         }},
        {"EXE and LNK symbols 2",
         {{"Configuration", "Showicons", "2"}, {"Configuration", "ShowEXEandLNKicons", "2"}},
         PageDisplay,
         {},
         {{"Configuration", "Showicons", "2"}, {"Configuration", "ShowEXEandLNKicons", "1"}},
         [] { EXPECT_EQ(ShowEXEandLNKicons, 1); },
         [&](TDLGCONFIGALL& d) { return radios({d.IdConfAllAndEXE, d.IdConfShowAllIcons}); }},
        {"quick search 9, only once 2, no CountSpace",
         {{"Configuration", "AltSearch", "9"}, {"Configuration", "onlyonce", "2"}, {"Configuration", "CountSpace", nullptr}},
         PageOperation,
         {},
         {{"Configuration", "AltSearch", "0"}, {"Configuration", "onlyonce", "0"}, {"Configuration", "CountSpace", "1"}},
         [] { EXPECT_EQ(AltSearch, 0); EXPECT_EQ(CountSpace, 1); },
         [&](TDLGCONFIGALL& d) {
             return checks(d, {d.IdConf_oneinstanceonly, d.IdConf_Countfiles}) +
                    radios({d.IdConfAltForMenu, d.IdConfAltForQuickSearch, d.IdConfLetterQuickSearch});
         }},
        {"a quoted viewer and an empty editor",
         {{"Configuration", "Viewertype", "2"}},
         PageEditView,
         {TypeInto(&TDLGCONFIGALL::IdConfview, "\"C:\\Program Files\\v.exe\" -x"), TypeInto(&TDLGCONFIGALL::IdConfed, "")},
         {{"Configuration", "Viewertype", "2"}, {"Configuration", "Editor", "none"}},
         [&] { EXPECT_EQ(ViewerProgram, quoted); EXPECT_EQ(EditorProgram, "none"); EXPECT_EQ(Viewertype, 2); },
         [&](TDLGCONFIGALL& d) {
             return d.IdConfview->Text() + "|" + d.IdConfed->Text() + "|" + d.idConfonefile1->Caption() + "," +
                    d.IdConfexternalview1->Caption();
         }},
        {"a confirmation of 2",
         {{"Confirmation", "deleteDirs", "2"}},
         PageMisc,
         {},
         {{"Confirmation", "deleteDirs", "0"}, {"Confirmation", "OverwriteFiles", "1"}},
         [] {},
         [&](TDLGCONFIGALL& d) { return checks(d, {d.confirm_dirs, d.confirm_overwrite}); }},
        {"drive buttons off, current directory off",
         {{"Layout", "DriveBar1", "1"}, {"Layout", "DriveBar2", "1"}, {"Layout", "HistoryHotlistButtons", "1"}},
         PageLayout,
         {Stroke::Click("Show drive buttons"), Stroke::Click("Show current directory")},
         {{"Layout", "DriveBar1", "0"}, {"Layout", "DriveBar2", "0"}, {"Layout", "CurDir", "0"},
          {"Layout", "HistoryHotlistButtons", "0"}},
         [] { EXPECT_EQ(LayoutFlags.DriveBar2, 0); EXPECT_EQ(LayoutFlags.HistoryHotlistButtons, 0); },
         [&](TDLGCONFIGALL& d) {
             return checks(d, {d.idShowDriveButtons, d.idTwoDriveBars, d.idFlatDriveBar, d.idShowCurDir,
                               d.idShowHistHotButtons});
         }},
    };
    // What state returns at the first and at the second opening. For quick search 9 the first
    // string is 01000, where none of the three radio buttons is chosen; after OK has written 0 it
    // is 01100, with the first one chosen. Looked up with at(), so a row without an entry here
    // throws.
    const std::map<std::string, std::pair<std::string, std::string>> shownStates = {
        {"tips 2, symbols 7", {"010001", "010001"}},
        {"EXE and LNK symbols 2", {"10", "10"}},
        {"quick search 9, only once 2, no CountSpace", {"01000", "01100"}},
        {"a quoted viewer and an empty editor", {"none|notepad.exe|Alt+F3,F3", quoted + "|none|Alt+F3,F3"}},
        {"a confirmation of 2", {"01", "01"}},
        {"drive buttons off, current directory off", {"11111", "00-1-00-"}},
    };
    Start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A nullptr value deletes the key, which is how the row without CountSpace gets its
        // missing key.
        for (const auto& [section, key, value] : row.stored)
            WritePrivateProfileString(section, key, value, SettingsFilePath);
        // What the program reads at its start.
        LoadConfiguration();
        LoadLayoutSettings();
        std::string before, after;
        // The state is taken before the row's strokes, so it describes the stored values alone.
        AnswerNextDialog(Then(Then(ToPage(row.page), {Stroke::Do([&](QWidget*) { before = row.state(*OpenOptions()); })}),
                              Then(row.steps, {Stroke::Click("OK")})));
        OpenFromMenu();
        EXPECT_EQ(UnusedAnswers(), 0u);
        for (const auto& [section, key, value] : row.written)
            EXPECT_EQ(Key(section, key), value) << key;
        // Loading again throws away what the dialog left in memory, so readBack sees the values
        // that came out of the file.
        LoadConfiguration();
        LoadLayoutSettings();
        row.readBack();
        // The second opening is left with Escape, so it writes nothing the next row would find.
        AnswerNextDialog(Then(ToPage(row.page), {Stroke::Do([&](QWidget*) { after = row.state(*OpenOptions()); }),
                                                 Stroke(Qt::Key_Escape)}));
        OpenFromMenu();
        EXPECT_EQ(before, shownStates.at(row.name).first);
        EXPECT_EQ(after, shownStates.at(row.name).second);
    }
}

TEST_F(Options, OptionValuesOfOtherCommandsOpenNothing)
{
    // These numbers lie between those of the option commands, so a plain range check would let
    // them through; -1 says there is no page.
    EXPECT_EQ(OptionPageOfValue(493), -1);
    EXPECT_EQ(OptionPageOfValue(498), -1);
    EXPECT_EQ(OptionPageOfValue(5), PageLanguage);
    EXPECT_EQ(OptionPageOfValue(485), PageZip);
}

// Ctrl+PgUp and Ctrl+Shift+Tab go back, Ctrl+Tab and Ctrl+PgDn forward, both wrapping.
TEST_F(Options, CtrlTabAndCtrlPageKeysWalkThePagesRoundTheEnds)
{
    Start();
    // From Layout, Ctrl+PgUp wraps back to Misc., Ctrl+Tab wraps forward to Layout, Ctrl+PgDn goes
    // on to Display, and Ctrl+Shift+Tab returns to Layout. Qt reports Tab with Shift held as
    // Key_Backtab, so that is the key sent.
    AnswerNextDialog({NotePage(), Stroke(Qt::Key_PageUp, Qt::ControlModifier), NotePage(),
                      Stroke(Qt::Key_Tab, Qt::ControlModifier), NotePage(),
                      Stroke(Qt::Key_PageDown, Qt::ControlModifier), NotePage(),
                      Stroke(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier), NotePage(),
                      Stroke(Qt::Key_Escape)});
    OpenFromMenu();
    EXPECT_EQ(shownPages, (std::vector<int>{PageLayout, PageMisc, PageLayout, PageDisplay, PageLayout}));
}

// A page is read when it is first shown and written only when it was shown; loading never
// enables Apply; every save writes [Configuration] test.
TEST_F(Options, OnlyShownPagesAreWrittenAndLoadingLeavesApplyOff)
{
    Start();
    bool applyAfterWalk = true;
    // Display is shown and then left again for Layout, so OK is pressed on a page other than the
    // one whose keys are looked for below. No control is touched on either page.
    AnswerNextDialog({Stroke(Qt::Key_Tab, Qt::ControlModifier), Stroke(Qt::Key_PageUp, Qt::ControlModifier),
                      Stroke::Do([&](QWidget*) { applyAfterWalk = OpenOptions()->Apply->Enabled(); }),
                      Stroke::Click("OK")});
    OpenFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_FALSE(applyAfterWalk) << "showing pages enables nothing";
    EXPECT_NE(Key("Configuration", "test"), "<absent>");
    EXPECT_EQ(Key("Configuration", "Showicons"), "2") << "the Display page was shown and is written";
    EXPECT_EQ(Key("Layout", "ButtonBar"), "<absent>") << "the Layout page changed nothing";
    EXPECT_EQ(Key("Configuration", "AltSearch"), "<absent>") << "the Operation page was never shown";
    EXPECT_EQ(Key("Configuration", "Viewertype"), "<absent>");
}

}  // namespace
