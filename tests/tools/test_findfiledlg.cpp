// The Find Files window driven as a user drives it: its option rules, the criteria it builds,
// saved searches stored, loaded and deleted, the define mode, and the drive choice.
#include "tools/findfiledlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/dialog_driver.h"
#include "foundation/inputdlg.h"
#include "foundation/settings.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/profile.h"
#include "testworld.h"
#include "tools/drivesel.h"

namespace {

// Runs the real Find Files window inside a temporary world with its own settings file. A test
// hands WithDialog an action, which runs while the modal window is up: it sets controls or clicks
// them, then reads back criteria, settings keys, result rows or pixels. Saving a search also asks
// for a name, which the tests answer through the input line hook. Both hooks are global, so they
// are installed before the window opens and removed in TearDown.
class FindFileDialog : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        kvtest::WorldTest::SetUp();
        // The application object has to exist before any widget is created.
        EnsureVclApplication();
        std::strcpy(SettingsFilePath, "c:\\korvane.ini");
    }
    void TearDown() override
    {
        // The hooks may hold references to locals of the finished test, so they are dropped before
        // another test can open a window.
        SetModalShowHook(nullptr);
        inputdlg::SetInputLineHook(nullptr);
        kvtest::WorldTest::TearDown();
    }
    // Runs the dialog; the action works in it while it is up, then the dialog is cancelled.
    static void WithDialog(std::function<void(TFindFile&)> action)
    {
        // Registered first, because the call that shows the dialog returns only after it has
        // closed. A failed ASSERT in the action leaves just the action, so the cancel below still
        // runs and the dialog does not stay open.
        dialogtest::WhenShown<TFindFile>([action](TFindFile& f) {
            action(f);
            if (f.ModalResult == mrNone)
                f.ModalResult = mrCancel;
        });
        std::string result;
        tfilecollection* list = nullptr;
        ShowFindFilesDialog(0, "c:\\data", result, list, false);
        // The list comes back through a reference and belongs to the caller; it stays null if the
        // dialog hands none over, and deleting null does nothing.
        delete list;
    }
    static void Click(TWinControl* c)
    {
        QWidget* w = c->Widget();
        // The point lies 8 pixels from the left edge, where a check box has its mark, rather than
        // in the centre, which may lie beyond a short caption.
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(8, w->height() / 2));
        QApplication::processEvents();
    }
    static std::string Key(const std::string& key)
    {
        char value[512];
        // The default text tells a key that is absent from one stored with an empty value.
        GetPrivateProfileString("searches", key.c_str(), "<absent>", value, sizeof value, SettingsFilePath);
        return value;
    }
};

TEST_F(FindFileDialog, OptionRulesFollowTheClicks)
{
    bool ran = false;
    WithDialog([&](TFindFile& f) {
        ran = true;
        EXPECT_FALSE(f.id_TextToFind->Enabled()) << "no text criterion yet";
        Click(f.id_DoFindText);
        EXPECT_TRUE(f.id_DoFindText->Checked());
        EXPECT_TRUE(f.id_TextToFind->Enabled());
        EXPECT_TRUE(f.id_wholewords->Enabled());
        // The date, age and duplicate controls lie on this page, which has to be in front before
        // the mouse can reach them.
        f.TabbedNotebook1->SetPageIndex(1);
        Click(f.id_SearchDate);
        EXPECT_TRUE(f.id_DateFrom->Enabled());
        Click(f.id_SearchDelay);
        EXPECT_FALSE(f.id_SearchDate->Checked()) << "a date window and an age exclude each other";
        EXPECT_FALSE(f.id_DateFrom->Enabled());
        EXPECT_TRUE(f.id_DelayEdit->Enabled());
        EXPECT_FALSE(f.id_SameContents->Enabled()) << "the duplicate boxes wait for their switch";
        Click(f.id_DupeFinder);
        EXPECT_TRUE(f.id_SameContents->Enabled());
        // One click clears the box, so the switch had come up with same size already ticked, as it
        // had same names.
        Click(f.id_SameSize);
        EXPECT_FALSE(f.id_SameSize->Checked());
        EXPECT_TRUE(f.id_SameNames->Checked());
        Click(f.id_SameContents);
        EXPECT_TRUE(f.id_SameSize->Checked()) << "same contents needs the same size";
        Click(f.id_SameNames);
        EXPECT_FALSE(f.id_SameNames->Checked());
        EXPECT_TRUE(f.id_SameSize->Checked());
        EXPECT_FALSE(f.id_searchselected->Enabled()) << "no selection in the active panel";
    });
    // If the window never appeared, the checks inside the action would be skipped silently; this
    // flag turns that into a failure.
    EXPECT_TRUE(ran);
}

TEST_F(FindFileDialog, BuildCriteriaTakesEveryControl)
{
    struct Case {
        const char* mask;
        const char* in;
        // The backslash and t are two characters here, as a user would type them, and
        // BuildCriteria makes one tab of them. Without case sensitivity the pattern is also
        // lowered, so Need\tle ends as need, a tab, le.
        const char* text;
        bool caseSensitive;
        const char* size;
        int sizeUnit;
        const char* startPath;
        const char* pattern;
        // The number is rounded to a whole one before the unit is applied, halves going to the
        // even neighbour: 2.5 bytes give 2, and 1.5 with unit 2 gives 2 * 1024 * 1024, not one and
        // a half times that. Text that is no number gives 0.
        std::int64_t sizeLimit;
        // A mask without wildcards is looked for inside the name, and several masks separated by a
        // space form a list.
        WORD kind;
    } cases[] = {
        {"*.txt", "c:\\data", "Need\\tle", false, "1", 1, "c:\\data", "need\tle", 1024, MaskWildcards},
        {"c:\\x\\*.c", "c:\\data", "Mixed", true, "2.5", 0, "c:\\x\\", "Mixed", 2, MaskWildcards},
        {"readme", "\\top", "", false, "1.5", 2, "c:\\top", "", 2 * 1024 * 1024, MaskContains},
        {"a.c b.c", "sub", "", false, "x", 0, "c:\\sub", "", 0, MaskList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        WithDialog([&](TFindFile& f) {
            f.id_SearchName->SetText(c.mask);
            f.id_SearchIn->SetText(c.in);
            f.id_DoFindText->SetChecked(c.text[0] != '\0');
            f.id_TextToFind->SetText(c.text);
            f.id_case->SetChecked(c.caseSensitive);
            f.id_SearchSize->SetChecked(true);
            f.id_LargerSmaller->SetItemIndex(1);
            f.id_SizeEdit->SetText(c.size);
            f.id_SizeUnit->SetItemIndex(c.sizeUnit);
            f.id_SearchAttribs->SetChecked(true);
            // The attribute boxes have three states. A checked one goes to RequiredAttr and an
            // unchecked one to ExcludedAttr; the boxes left alone appear in neither, which is why
            // both values below are single bits.
            f.id_Hidden->SetState(TCheckBoxState::cbChecked);
            f.id_ReadOnly->SetState(TCheckBoxState::cbUnchecked);
            // The depth limit is one less than the row chosen: row 2 gives 1 here, and row 3 gives
            // 2 in the saved search test.
            f.LimitDepthCombo->SetItemIndex(2);
            BuildCriteria(f);
            const TMatchFile& m = f.Search.criteria;
            EXPECT_EQ(m.StartPath, c.startPath);
            EXPECT_EQ(m.TextPattern, c.pattern);
            EXPECT_EQ(m.TextCriterion, c.text[0] != '\0');
            EXPECT_EQ(m.SizeCompare, 2);
            EXPECT_EQ(m.SizeLimit, c.sizeLimit);
            EXPECT_EQ(m.MaskKind, c.kind);
            EXPECT_EQ(m.RequiredAttr, 0x02);
            EXPECT_EQ(m.ExcludedAttr, 0x01);
            EXPECT_TRUE(m.AttributesOn);
            EXPECT_EQ(m.DepthLimit, 1);
        });
    }
}

TEST_F(FindFileDialog, SavedSearchesAreStoredLoadedAndDeleted)
{
    std::vector<std::string> asked;
    inputdlg::SetInputLineHook([&](const std::string&, const std::string&, std::string& text, int) -> WORD {
        asked.push_back(text);
        // Names the settings file cannot hold are asked again.
        static const char* answers[] = {"a=b", " lead", "[my] search"};
        // From the third question on the answer stays the same, so a further question cannot read
        // past the array; the count of questions is checked afterwards.
        text = answers[std::min<std::size_t>(asked.size() - 1, 2)];
        return mrOk;
    });
    // Kept outside the action, because the same text is compared with the stored key and again
    // with a second dialog that loads the search.
    std::string flags;
    WithDialog([&](TFindFile& f) {
        f.id_SearchName->SetText("*.log");
        f.id_searchpackers->SetChecked(true);
        f.id_DoFindText->SetChecked(true);
        f.id_TextToFind->SetText("error");
        f.id_wholewords->SetChecked(true);
        f.id_SearchDelay->SetChecked(true);
        f.id_DelayEdit->SetText("3");
        f.id_DelayUnit->SetItemIndex(4);
        f.id_SearchAttribs->SetChecked(true);
        f.id_Archive->SetState(TCheckBoxState::cbChecked);
        f.id_System->SetState(TCheckBoxState::cbUnchecked);
        f.id_DupeFinder->SetChecked(true);
        f.id_SameNames->SetChecked(false);
        f.LimitDepthCombo->SetItemIndex(3);
        f.TabbedNotebook1->SetPageIndex(2);
        // This one click brings up the name question three times, since the save goes on asking
        // until the hook returns a usable name.
        Click(f.id_Save);
        flags = SearchFlagsText(f);
        ASSERT_EQ(f.id_PreviousList->Count(), 1);
        // The name begins the key's line in the settings file, where a leading square bracket
        // would start a section, so the brackets are stored as round ones.
        EXPECT_EQ(f.id_PreviousList->Item(0), "(my) search");
    });
    EXPECT_EQ(asked.size(), 3u) << "two refused names, then the third";
    // The fields are split by bars, and a criterion that is off leaves its field empty. Here 3|3
    // is the age of 3 with unit row 4 stored as 3. In 12202 the 1 is Archive, the 0 is System and
    // each 2 is a box left undecided. In 1010 the duplicate switch and same size are on, same
    // names and same contents off. The last 2 is the depth limit.
    EXPECT_EQ(flags, "1|100002000020|||3|3||||12202|1010|2");
    EXPECT_EQ(Key("(my) search_SearchFor"), "*.log");
    EXPECT_EQ(Key("(my) search_SearchText"), "error");
    EXPECT_EQ(Key("(my) search_SearchFlags"), flags);
    EXPECT_EQ(Key("a=b_SearchFor"), "<absent>");

    // The search engine reads the stored text by itself, without the dialog, so both readers have
    // to agree on the format.
    TMatchFile m;
    ASSERT_TRUE(m.LoadSearch("(my) search"));
    EXPECT_TRUE(m.SearchArchives && m.WholeWords && m.FindDuplicates);
    EXPECT_EQ(m.NotOlderUnit, 3);
    EXPECT_EQ(m.RequiredAttr, 0x20);
    EXPECT_EQ(m.ExcludedAttr, 0x04);
    EXPECT_EQ(m.DepthLimit, 2);

    // Saving did not write this key; it is added by hand to show that deleting a search takes its
    // plugin entry along.
    WritePrivateProfileString("searches", "(my) search_plugin", "x", SettingsFilePath);
    WithDialog([&](TFindFile& f) {
        ASSERT_EQ(f.id_PreviousList->Count(), 1);
        // The search is loaded by a direct call, so the row is selected separately for the Delete
        // button further down.
        f.id_PreviousList->SetItemIndex(0);
        LoadSearchIntoDialog(f, "(my) search");
        EXPECT_EQ(f.id_SearchName->Text(), "*.log");
        EXPECT_EQ(SearchFlagsText(f), flags) << "what was stored comes back unchanged";
        f.TabbedNotebook1->SetPageIndex(2);
        Click(f.id_Delete);
        EXPECT_EQ(f.id_PreviousList->Count(), 0);
    });
    for (const char* suffix : {"_SearchFor", "_SearchIn", "_SearchText", "_SearchFlags", "_plugin"})
        EXPECT_EQ(Key(std::string("(my) search") + suffix), "<absent>") << suffix;
}

TEST_F(FindFileDialog, DefineModeEditsASavedSearch)
{
    // The dialog proposes the name it was opened with. Leaving the text unchanged and answering OK
    // stores the search under the same name, replacing the old one.
    inputdlg::SetInputLineHook([](const std::string&, const std::string&, std::string& text, int) -> WORD {
        EXPECT_EQ(text, "docs");
        return mrOk;
    });
    WritePrivateProfileString("searches", "docs_SearchFor", "*.doc", SettingsFilePath);
    // All four duplicate flags are on in the stored search, so the zeros found at the end must
    // come from the define mode.
    WritePrivateProfileString("searches", "docs_SearchFlags", "0|000000200020||||||||1111|", SettingsFilePath);
    // WithDialog does not fit here: it opens the ordinary search window and cancels it, while in
    // define mode the start button itself closes the window and accepts the selection.
    dialogtest::WhenShown<TFindFile>([](TFindFile& f) {
        EXPECT_EQ(f.Caption(), "Define selection");
        EXPECT_EQ(f.id_SearchName->Text(), "*.doc");
        EXPECT_FALSE(f.id_SearchIn->Enabled());
        EXPECT_FALSE(f.id_DupeFinder->Enabled());
        f.id_SearchName->SetText("*.doc *.rtf");
        Click(f.id_startsearch);
    });
    EXPECT_TRUE(ShowDefineSelectionDialog(0, "docs"));
    EXPECT_EQ(Key("docs_SearchFor"), "*.doc *.rtf");
    const std::string flags = Key("docs_SearchFlags");
    // The last six characters are the duplicate field with its bars; nothing follows the final
    // bar, as no depth limit is set.
    EXPECT_EQ(flags.substr(flags.size() - 6), "|0000|") << "a selection never searches duplicates";
}

TEST_F(FindFileDialog, DriveChoicePreselectsAndRebuildsTheSearchIn)
{
    const std::string home = world_->Home();
    std::filesystem::create_directories(home + "/d");
    // The drives are mapped before the box is filled. E is not named in the search-in text, so it
    // can show later that the hard disk button selects more than was preselected.
    world_->WritePlatformIni("[Drives]\nC=" + home + "\nD=" + home + "/d\nE=" + home + "\n");
    TDriveSelBox box(nullptr);
    box.FillDrives("D:\\Data;c:\\");
    std::vector<std::string> rows;
    for (int i = 0; i < box.DriveLbox->Count(); ++i)
        rows.push_back(box.DriveLbox->Item(i));
    // The machine may offer further drives, so only a minimum is required; it also protects the
    // two row accesses that follow.
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "[-c-]");
    EXPECT_EQ(rows[1], "[-d-]");
    // Only the drive of each entry counts: D:\Data selects d, and the result lists roots in the
    // order of the rows, not in the order typed.
    EXPECT_EQ(box.SelectedRoots(), "c:\\;d:\\");
    box.DriveLbox->SetSelected(0, false);
    box.DriveLbox->SetSelected(1, false);
    EXPECT_EQ(box.SelectedRoots(), "") << "OK with nothing selected empties the text";
    box.AllHardisksClick(nullptr);
    // A search backwards from position 0 can only match at the start, so this tests a prefix and
    // allows more drives after e.
    EXPECT_EQ(box.SelectedRoots().rfind("c:\\;d:\\;e:\\", 0), 0u) << box.SelectedRoots();
}

}  // namespace

namespace {

// A search started with the Start button fills the result list; Ctrl+C in it copies the names.
TEST_F(FindFileDialog, StartFillsTheResultListAndCtrlCCopiesTheNames)
{
    const std::string home = world_->Home();
    std::filesystem::create_directories(home + "/data/sub");
    std::ofstream(home + "/data/a.txt") << "a";
    std::ofstream(home + "/data/sub/b.txt") << "b";
    std::ofstream(home + "/data/c.doc") << "c";
    WithDialog([&](TFindFile& f) {
        f.id_SearchName->SetText("*.txt");
        Click(f.id_startsearch);
        ASSERT_TRUE(f.Expanded);
        // The count is read straight after the click, so the search has to be complete by the time
        // Click returns.
        ASSERT_EQ(f.id_ResultBox->Count(), 3) << "the status row and two hits";
        EXPECT_EQ(f.ResultRowText(0), " [2 files and 0 directories found]");
        EXPECT_EQ(f.id_StatusPanel->Caption(), f.ResultRowText(0));
        EXPECT_EQ(f.ResultRowText(1), "c:\\data\\a.txt");
        EXPECT_EQ(f.ResultRowText(2), "c:\\data\\sub\\b.txt");
        // Each row of 16 pixels shows its text: inside the row (its focus frame left out) some
        // pixels differ from the row's background.
        EXPECT_EQ(f.id_ResultBox->ItemHeight(), 16);
        const QImage shot = f.id_ResultBox->Widget()->grab().toImage();
        for (int row = 0; row < 3; ++row) {
            // Item rectangles are measured inside the list's border while the picture includes it,
            // so each coordinate is shifted by the 2 pixels of the frame.
            const TRect r = f.id_ResultBox->ItemRect(row);
            const int frame = 2;
            // The background is sampled near the right end, beyond the short texts, and separately
            // for each row, because a selected row has another colour.
            const QRgb back = shot.pixel(r.right + frame - 2, r.top + frame + 1);
            int ink = 0;
            for (int y = r.top + frame + 1; y < r.bottom + frame - 1; ++y)
                for (int x = r.left + frame + 1; x < r.left + frame + 200; ++x)
                    ink += shot.pixel(x, y) != back;
            EXPECT_GT(ink, 0) << "row " << row;
        }
        EXPECT_TRUE(f.id_ResultBox->Focused());
        QTest::keyClick(f.id_ResultBox->Widget(), Qt::Key_C, Qt::ControlModifier);
        QApplication::processEvents();
    });
    // Each name ends in a line break, the last one too, and the status row is left out.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "c:\\data\\a.txt\r\nc:\\data\\sub\\b.txt\r\n");
}

// Each row of the result list shows its hit: a file by its whole name, a folder in brackets, a
// duplicate by its name and the folder it lies in.
TEST_F(FindFileDialog, EachResultRowShowsItsHit)
{
    const std::string home = world_->Home();
    std::filesystem::create_directories(home + "/data/sub");
    // The two files agree in name, size and contents, so they form a pair under the duplicate
    // options that are ticked by default.
    std::ofstream(home + "/data/a.txt") << "same";
    std::ofstream(home + "/data/sub/a.txt") << "same";
    struct Case {
        // The mask sub finds only the folder. The path of c:\data\sub\a.txt contains it as well,
        // but the mask is held against the name alone.
        const char* mask;
        bool duplicates;
        std::vector<std::string> rows;   // after the status row
    } cases[] = {
        {"*.txt", false, {"c:\\data\\a.txt", "c:\\data\\sub\\a.txt"}},
        {"sub", false, {"[c:\\data\\sub]"}},
        {"*.txt", true, {"a.txt  -  c:\\data\\sub", "a.txt  -  c:\\data"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mask << (c.duplicates ? ", duplicates" : ""));
        WithDialog([&](TFindFile& f) {
            f.id_SearchName->SetText(c.mask);
            f.id_DupeFinder->SetChecked(c.duplicates);
            Click(f.id_startsearch);
            std::vector<std::string> rows;
            for (int row = 1; row < f.id_ResultBox->Count(); ++row)
                rows.push_back(f.ResultRowText(row));
            // The order counts too: among duplicates the file in the subfolder comes first, the
            // reverse of the plain search.
            EXPECT_EQ(rows, c.rows);
        });
    }
}

// A hit wider than the result list: the list's horizontal extent covers the widest row, and a
// click on the arrow of the horizontal scroll bar that shows moves the rows left. A new search
// takes the extent back.
TEST_F(FindFileDialog, AHitWiderThanTheListScrollsSideways)
{
    // A hit down folders of short names, in a list narrowed to less than its whole name.
    const std::string home = world_->Home();
    std::string deep = home + "/data";
    for (int level = 0; level < 3; ++level)
        deep += "/wwwwwwww";
    std::filesystem::create_directories(deep);
    std::ofstream(deep + "/w.txt") << "w";
    std::ofstream(home + "/data/a.txt") << "a";
    WithDialog([&](TFindFile& f) {
        f.id_SearchName->SetText("*.txt");
        TWidthListBox* const list = f.id_ResultBox;
        // Narrowed before the search, so that the hits are added to a list already too small for
        // them.
        list->SetWidth(200);
        Click(f.id_startsearch);
        ASSERT_EQ(list->Count(), 3) << "the status row and two hits";
        // Draws at once rather than at some later event, so the extent and positions read below
        // belong to a list that has been painted.
        list->Widget()->repaint();
        // Measured with the list's own font, since the extent is compared to the pixel.
        const QFontMetrics metrics(list->Font().ToQFont());
        int widest = 0;
        for (int row = 0; row < list->Count(); ++row)
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(f.ResultRowText(row))));
        const LRESULT extent = SendMessage(list->Handle(), LB_GETHORIZONTALEXTENT, 0, 0);
        EXPECT_EQ(extent, widest + 5) << "the widest row and a margin";
        EXPECT_GT(extent, list->ClientRect().right);
        QScrollBar* bar = nullptr;
        for (QScrollBar* b : list->Widget()->findChildren<QScrollBar*>())
            if (b->orientation() == Qt::Horizontal)
                bar = b;
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->isVisibleTo(list->Widget()));
        const TRect before = list->ItemRect(1);
        // Position and picture are both kept, because the rows could report a new place without
        // being drawn there.
        const QImage shownBefore = list->Widget()->grab().toImage();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() - 3, bar->height() / 2));
        QApplication::processEvents();
        EXPECT_LT(list->ItemRect(1).left, before.left) << "the rows moved left";
        EXPECT_NE(list->Widget()->grab().toImage(), shownBefore) << "and are drawn there";
        Click(f.id_NewSearch);
        EXPECT_EQ(SendMessage(list->Handle(), LB_GETHORIZONTALEXTENT, 0, 0), 0) << "a new search starts narrow";
        EXPECT_FALSE(bar->isVisibleTo(list->Widget()));
    });
}

// A dotted line runs along the bottom of the last row of a set of duplicates.
TEST_F(FindFileDialog, TheLastRowOfASetOfDuplicatesIsUnderlinedDotted)
{
    const std::string home = world_->Home();
    std::filesystem::create_directories(home + "/data/sub");
    std::ofstream(home + "/data/a.txt") << "same";
    std::ofstream(home + "/data/sub/a.txt") << "same";
    WithDialog([&](TFindFile& f) {
        f.id_SearchName->SetText("*.txt");
        f.id_DupeFinder->SetChecked(true);
        Click(f.id_startsearch);
        ASSERT_EQ(f.id_ResultBox->Count(), 3) << "the status row and the pair";
        // Moves the selection to the status row, so that no highlight or focus frame on the last
        // row adds colour changes of its own.
        f.id_ResultBox->SetItemIndex(0);
        const QImage shot = f.id_ResultBox->Widget()->grab().toImage();
        const TRect r = f.id_ResultBox->ItemRect(2);
        // The bottom of the rectangle lies just past the row, so the last line of pixels is one
        // above it, again shifted by the frame.
        const int frame = 2, y = r.bottom - 1 + frame;
        int changes = 0;
        // Each dot brings a change of colour at both its edges, so 20 changes mean about ten dots,
        // while a solid line or an empty row would give none. Starting one pixel in keeps x - 1
        // inside the row.
        for (int x = r.left + frame + 1; x < r.right + frame - 1; ++x)
            changes += shot.pixel(x, y) != shot.pixel(x - 1, y);
        EXPECT_GE(changes, 20) << "dots along the whole row";
    });
}

}  // namespace
