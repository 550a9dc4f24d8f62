// The tree view, the tree dialog, quick search and compare directories on the test panels.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "foundation/panelaccess.h"
#include "foundation/tovinform.h"
#include "panelfixture.h"
#include "panels/comparedirs.h"
#include "panels/quicksearch.h"
#include "panels/treedlg.h"
#include "panels/treefile.h"
#include "panels/treeview.h"
#include "foundation/settings.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"

namespace {

using paneltest::PanelFixture;

// The low word is left free for a DOS time, which the tests OR in: the hour from bit 11, the
// minute from bit 5, and the seconds in steps of two. So 0x1000 is 02:00:00, 0x0800 is 01:00:00
// and 0x1001 is two seconds past 02:00.
constexpr DWORD kDay = 0x5A210000;  // a DOS date in the high word

// The text of the quick search line on the screen (empty when the box is closed).
std::string QuickLineText()
{
    // A zero handle is sorted out before the lookup. A box without a line edit gives the empty
    // string too, so an empty result alone does not prove that the box is closed.
    const QWidget* box = QuickSearchWindow != 0 ? kvwin::WidgetOf(QuickSearchWindow) : nullptr;
    const QLineEdit* line = box != nullptr ? box->findChild<QLineEdit*>() : nullptr;
    return line != nullptr ? line->text().toStdString() : std::string();
}

struct Entry {
    const char* name;
    DWORD time;
    std::uint64_t size;
    bool dir;
};

// Message boxes never wait for a user here: their text goes to boxes and the value of answer is
// returned. The hook reads answer at the moment of the call, so a test may change it after SetUp.
class TreePanels : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return answer;
        });
    }
    void TearDown() override
    {
        // The message hook holds this fixture's pointer, so it must be gone before the fixture is.
        // Quick search is closed while the panels still stand, ahead of the base teardown.
        kvwin::SetMessageBoxHook(nullptr);
        SetModalShowHook(nullptr);
        CloseQuickSearch();
        PanelFixture::TearDown();
    }
    // Fills a panel without reading a disk. The list is unsorted, so rows keep the order given and
    // tests can name them by index. A failed ASSERT leaves only this helper, not the calling test.
    void SetList(PanelSide side, const std::vector<Entry>& entries, const char* path)
    {
        auto list = std::make_unique<tfilecollection>(20, 20, smUnsorted, false, true, 0, 0);
        for (const Entry& e : entries) {
            // The 64-bit size is split over two fields: 5 + 4 GiB becomes low 5, high 1. Its low
            // half equals that of a plain 5, which is what the 4 GiB rows rely on.
            auto* item = new tfileitem(e.name, nullptr, DWORD(e.size), DWORD(e.size >> 32), e.time, 0,
                                       e.dir ? faDirectory : 0, 0, 0);
            ASSERT_TRUE(list->CollectionAtInsert(list->Count(), item));
        }
        // The panel's list box gets one blank row for each entry once it has been reset, so that
        // caret and selection indices fit the new FileList.
        PanelState[side].FileList = std::move(list);
        PanelState[side].Path = path;
        PanelListReset(side);
        for (size_t i = 0; i < entries.size(); ++i)
            world.list[side]->AddItem("");
    }
    std::vector<bool> Selected(PanelSide side)
    {
        std::vector<bool> out;
        for (int i = 0; i < PanelListCount(side); ++i)
            out.push_back(PanelListIsSelected(side, i));
        return out;
    }
    std::string Drive() { return world.fs.root + "/d"; }
    // Drive D:'s tree file, in the program's cache below the home folder.
    std::string TreeOfD()
    {
        // Tests open this path with an ofstream, which creates a file but no folders, so the
        // folder has to be made first.
        std::filesystem::create_directories(world.fs.home + "/.cache/korvane");
        return world.fs.home + "/.cache/korvane/treeinfo_D.kd";
    }
    std::vector<std::string> boxes;
    int answer = IDOK;
};

// ---- compare directories ----

TEST_F(TreePanels, ComparePairsTable)
{
    // Names pair without regard to case, and the newer file of a pair is selected. Two seconds'
    // difference counts as the same time, and 0xC000, hour 24, as hour 0 of that date. Equal times
    // with different sizes select both. Directories take part only with withDirs, and then by name
    // alone, except that a file and a directory of one name do not pair.
    const struct {
        Entry left, right;
        bool withDirs, leftSel, rightSel;
    } cases[] = {
        {{"a.txt", kDay | 0x1000, 5, false}, {"A.TXT", kDay | 0x0800, 5, false}, false, true, false},
        {{"a.txt", kDay | 0x1000, 5, false}, {"b.txt", kDay | 0x1000, 5, false}, false, true, true},
        {{"a.txt", kDay | 0x1000, 5, false}, {"a.txt", kDay | 0x1001, 5, false}, false, false, false},
        {{"a.txt", kDay | 0x1000, 5, false}, {"a.txt", kDay | 0x1000, 6, false}, false, true, true},
        {{"a.txt", kDay | 0xC000, 5, false}, {"a.txt", kDay | 0x0000, 5, false}, false, false, false},
        // 64-bit sizes: a difference of 4 GiB is a difference.
        {{"a.txt", kDay | 0x1000, 5, false}, {"a.txt", kDay | 0x1000, 5 + (1ull << 32), false}, false, true, true},
        {{"d", kDay, 0, true}, {"x", kDay, 0, true}, false, false, false},
        {{"d", kDay, 0, true}, {"x", kDay, 0, true}, true, true, true},
        {{"d", kDay, 0, true}, {"d", kDay | 0x1000, 0, true}, true, false, false},
        {{"n", kDay, 5, false}, {"n", kDay, 5, true}, true, true, true},
    };
    for (const auto& c : cases) {
        // The two paths differ on purpose: equal ones bring up the same-directory warning, which
        // would add to the boxes counted below.
        SetList(LeftPanel, {c.left}, "D:\\l\\");
        SetList(RightPanel, {c.right}, "D:\\r\\");
        boxes.clear();
        CompareDirectories(0, c.withDirs);
        EXPECT_EQ(Selected(LeftPanel), std::vector<bool>{c.leftSel}) << c.left.name << " / " << c.right.name;
        EXPECT_EQ(Selected(RightPanel), std::vector<bool>{c.rightSel}) << c.left.name << " / " << c.right.name;
        // One box is expected exactly when nothing was selected on either side.
        EXPECT_EQ(boxes.size(), !c.leftSel && !c.rightSel ? 1u : 0u);
    }
}

// Neither file has a partner, so a comparison that ran would select both. The unselected "a"
// therefore shows that Cancel stopped it before any marking.
TEST_F(TreePanels, SameDirectoryWarningCancelLeavesThePanels)
{
    SetList(LeftPanel, {{"a", kDay, 1, false}}, "D:\\same\\");
    SetList(RightPanel, {{"b", kDay, 1, false}}, "D:\\same\\");
    answer = IDCANCEL;
    CompareDirectories(0, false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Selected(LeftPanel), std::vector<bool>{false});
}

// Only "same" agrees in time and size, so it leaves both lists. "new" is 04:00 against 02:00 and
// is selected on the left alone, while its older partner stays listed. "big" differs by 4 GiB and
// is selected on both sides. The unpaired "dir" stays, unselected.
TEST_F(TreePanels, MarkNewerHideSameRemovesIdenticalPairs)
{
    SetList(LeftPanel, {{"dir", kDay, 0, true}, {"same", kDay, 7, false}, {"new", kDay | 0x2000, 1, false},
                        {"big", kDay, 5, false}}, "D:\\L\\");
    SetList(RightPanel, {{"same", kDay, 7, false}, {"new", kDay | 0x1000, 1, false},
                         {"big", kDay, 5 + (1ull << 32), false}}, "D:\\R\\");
    PanelState[LeftPanel].ListingCheckValue = 5;
    PanelState[RightPanel].ListingCheckValue = 6;
    MarkNewerHideSame(0, PanelState[LeftPanel].ListingCheckValue, PanelState[RightPanel].ListingCheckValue);
    EXPECT_EQ(Names(LeftPanel), (std::vector<std::string>{"dir", "new", "big"}));
    EXPECT_EQ(Names(RightPanel), (std::vector<std::string>{"new", "big"}));
    EXPECT_EQ(Selected(LeftPanel), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(Selected(RightPanel), (std::vector<bool>{false, true}));
    EXPECT_EQ(PanelState[LeftPanel].ListingCheckValue, 0);
    char label[600] = {};
    GetPathLabel(LeftPanel, label, sizeof label);
    // rfind with position 0 can match only at the start, so this checks the label's prefix.
    EXPECT_EQ(std::string(label).rfind("Comparison: ", 0), 0u) << label;
    for (int i = 0; i < PanelState[LeftPanel].FileList->Count(); ++i)
        EXPECT_EQ(PanelState[LeftPanel].FileList->At(i)->Attr & 0x80, 0);
}

// ---- quick search ----

TEST_F(TreePanels, QuickSearchTypingTable)
{
    // With rows abc, bar.txt and Beta, "b" stops at row 1. A second "b" fits no name as "bb", so
    // the text stays "b" and the caret moves to the next match, row 2; a third wraps back to row
    // 1. The "z" of "bz" is dropped. "abc." accepts a name without an extension, and a first
    // letter that matches nothing leaves the line empty.
    const struct {
        const char* typed;
        int cursor;
        const char* text;
    } cases[] = {
        {"b", 1, "b"}, {"bz", 1, "b"}, {"bb", 2, "b"}, {"bbb", 1, "b"}, {"be", 2, "be"},
        {".", 0, "."}, {"abc.", 0, "abc."}, {"x", 0, ""},
    };
    for (const auto& c : cases) {
        SetList(LeftPanel, {{"abc", kDay, 1, false}, {"bar.txt", kDay, 1, false}, {"Beta", kDay, 1, false}},
                "D:\\");
        ActivePanel = LeftPanel;
        PanelListSetCaret(LeftPanel, 0);
        // The first character opens the box and is searched for at once; the others follow one by
        // one as keystrokes would. The caret starts at row 0 in each case, so the rows do not
        // depend on each other.
        ShowQuickSearch(LeftPanel, static_cast<WORD>(c.typed[0]), PanelMetrics.Font, true);
        for (const char* p = c.typed + 1; *p != 0; ++p)
            QuickSearchAddChar(*p);
        EXPECT_EQ(PanelListCaretIndex(LeftPanel), c.cursor) << c.typed;
        EXPECT_EQ(QuickLineText(), c.text) << c.typed;
        CloseQuickSearch();
        // Closing the box must also take the hit flags off the items, or they would outlive the
        // search.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(PanelState[LeftPanel].FileList->At(i)->ExtFlags & efQuickSearchHit, 0) << c.typed;
    }
}

// Rows 0 and 2 both begin with "a"; the backward search has to end on row 2.
TEST_F(TreePanels, QuickSearchBackwardWrapsAndEmptyPanelDoesNothing)
{
    SetList(LeftPanel, {{"a1", kDay, 1, false}, {"b", kDay, 1, false}, {"a2", kDay, 1, false}}, "D:\\");
    ActivePanel = LeftPanel;
    EXPECT_TRUE(QuickSearchFind(LeftPanel, -1, "a", false));
    EXPECT_EQ(PanelListCaretIndex(LeftPanel), 2);
    SetList(RightPanel, {}, "D:\\x\\");
    ActivePanel = RightPanel;
    ShowQuickSearch(RightPanel, 'a', PanelMetrics.Font, true);
    EXPECT_EQ(QuickLineText(), "");
}

// ---- tree view ----

class TreeView : public TreePanels {
protected:
    // The folders and the tree mode must be in place before the read. If that read fails, the
    // ASSERT here keeps the test body from running.
    void SetUp() override
    {
        TreePanels::SetUp();
        for (const char* d : {"alpha/one", "alpha/two", "beta"})
            std::filesystem::create_directories(Drive() + "/" + d);
        PanelState[LeftPanel].ViewMode = vmTree;
        ActivePanel = LeftPanel;
        ASSERT_TRUE(Read("D:\\"));
    }
};

TEST_F(TreeView, TopLevelThenExpandAndCollapse)
{
    EXPECT_EQ(Names(LeftPanel), (std::vector<std::string>{".\\.", "alpha", "beta"}));
    // The top bit of SizeLow marks a row that has subdirectories: alpha has two, beta has none. It
    // shares the field with the tree line mask, so tests look at it through a mask.
    EXPECT_NE(PanelState[LeftPanel].FileList->At(1)->SizeLow & 0x80000000u, 0u);
    EXPECT_EQ(PanelState[LeftPanel].FileList->At(2)->SizeLow & 0x80000000u, 0u);
    // Two pixels right of the collapsed row's box centre expands; the name does not.
    EXPECT_EQ(TreeExpanderHit(1, 8 + 2), 1);
    EXPECT_EQ(TreeExpanderHit(1, 60), 0);
    PanelListSetCaret(LeftPanel, 1);
    ExpandTreeEntry(LeftPanel);
    EXPECT_EQ(Names(LeftPanel), (std::vector<std::string>{".\\.", "alpha", "alpha\\one", "alpha\\two", "beta"}));
    EXPECT_EQ(PanelListCount(LeftPanel), 5);
    // The hit test answers 1 for a collapsed row's box, 0 for a miss and 2 for a row already
    // expanded.
    EXPECT_EQ(TreeExpanderHit(1, 32767), 2);
    // A subdirectory deleted meanwhile goes at the next expansion.
    std::filesystem::remove(Drive() + "/alpha/one");
    PanelListSetCaret(LeftPanel, 1);
    ExpandTreeEntry(LeftPanel);
    EXPECT_EQ(Names(LeftPanel), (std::vector<std::string>{".\\.", "alpha", "alpha\\two", "beta"}));
    EXPECT_EQ(PanelListCount(LeftPanel), 4);
    // Row 3 is now beta, which has nothing below it, so collapsing reports false and leaves the
    // list alone.
    PanelListSetCaret(LeftPanel, 3);
    EXPECT_FALSE(CollapseTreeEntry(LeftPanel));
    PanelListSetCaret(LeftPanel, 1);
    EXPECT_TRUE(CollapseTreeEntry(LeftPanel));
    EXPECT_EQ(Names(LeftPanel), (std::vector<std::string>{".\\.", "alpha", "beta"}));
}

// Only the top level is listed at the start, so alpha\two can be found only if alpha was expanded
// on the way.
TEST_F(TreeView, ShowPathExpandsAndMarks)
{
    ShowPathInTreeView("D:\\alpha\\two", LeftPanel);
    const int i = PanelState[LeftPanel].FileList->FindName(-1, "alpha\\two");
    ASSERT_GE(i, 0);
    EXPECT_EQ(TreeOpenMarkIndex, i);
    EXPECT_EQ(PanelListCaretIndex(LeftPanel), i);
    EXPECT_NE(PanelState[LeftPanel].FileList->At(i)->ExtFlags & efHighlight, 0);
}

TEST_F(TreeView, OldStyleScansOnceThenReadsTheFile)
{
    WritePrivateProfileString("Configuration", "OldStyleTree", "1", SettingsFilePath);
    // The list read in SetUp and its check value are both discarded, so the rows checked next come
    // from a new read under the changed setting.
    PanelState[LeftPanel].FileList.reset();
    PanelState[LeftPanel].ListingCheckValue = -1;
    ASSERT_TRUE(Read("D:\\"));
    EXPECT_EQ(Names(LeftPanel), (std::vector<std::string>{".\\.", "alpha", "alpha\\one", "alpha\\two", "beta"}));
    EXPECT_TRUE(std::filesystem::exists(TreeOfD()));
    std::filesystem::create_directories(Drive() + "/gamma");
    PanelState[LeftPanel].ListingCheckValue = -1;
    ASSERT_TRUE(Read("D:\\"));
    // The stored file is taken: the new folder is not scanned.
    EXPECT_EQ(PanelState[LeftPanel].FileList->FindName(-1, "gamma"), -1);
}

// ---- tree lines ----

TEST(TreeLines, OneRowDrawnIntoAnImage)
{
    // Levels are 16 pixels apart with their lines at x = 8 and x = 24, and the row's middle is y =
    // 8. In the mask 0x80000001, bit 0 carries the level 0 line on, the clear bit 1 makes this row
    // a last child, and the top bit asks for the box.
    QImage image(64, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TCanvas canvas;
    canvas.SetPainter(&painter);
    canvas.Pen.Color = 0x0000FF;  // red
    DrawTreeLines(canvas, RECT{0, 0, 64, 16}, 1, 0x80000001u, false);
    painter.end();
    // Masking removes the alpha byte. The pen's 0x0000FF has red in its low byte, while Qt keeps
    // red in the high one, hence 0xFF0000 in the checks.
    auto at = [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
    EXPECT_EQ(at(8, 2), 0xFF0000u);    // level 0 line goes on
    EXPECT_EQ(at(24, 1), 0xFF0000u);   // own line from the top (last child)
    EXPECT_EQ(at(24, 14), 0xFFFFFFu);  // ... ends at the middle
    EXPECT_EQ(at(31, 8), 0xFF0000u);   // the branch to the name
    EXPECT_EQ(at(20, 8), 0x000000u);   // the box's left side
    EXPECT_EQ(at(22, 6), 0xFFFFFFu);   // inside the box
    EXPECT_EQ(at(23, 8), 0x000000u);   // the minus
    EXPECT_EQ(at(24, 7), 0x000000u);   // the plus stroke
}

// ---- tree dialog ----

TEST_F(TreePanels, TreeDialogSelectsTheNearestListedParent)
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadTree reads it.
    std::ofstream(TreeOfD(), std::ios::binary) << "[alpha]\r\n[zeta]\r\n";
    TCHANGETREEDLG dlg(nullptr);
    dlg.Path = "D:\\alpha\\beta";
    dlg.LoadTree();
    // Row 0 is the root, so alpha is row 1. The file has no alpha\beta, and the selection falls
    // back to its parent.
    EXPECT_EQ(dlg.TreeListbox->Perform(LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(dlg.treecurrent->Caption(), "[alpha]");
    // A letter no name begins with changes nothing.
    char32_t key = 'q';
    dlg.TreeListboxKeyPress(nullptr, key);
    EXPECT_EQ(dlg.TreeQuick->Caption(), "");
    key = 'Z';
    dlg.TreeListboxKeyPress(nullptr, key);
    EXPECT_EQ(dlg.TreeQuick->Caption(), "z");
    EXPECT_EQ(dlg.TreeListbox->Perform(LB_GETCURSEL, 0, 0), 2);
    // The first Escape only clears the quick search text; with no text left, the second one
    // cancels the dialog. The key is set again in between, so the second call gets Escape whatever
    // the handler left in the variable.
    WORD esc = VK_ESCAPE;
    dlg.TreeListboxKeyDown(nullptr, esc, 0);
    EXPECT_EQ(dlg.TreeQuick->Caption(), "");
    EXPECT_EQ(dlg.ModalResult, 0);
    esc = VK_ESCAPE;
    dlg.TreeListboxKeyDown(nullptr, esc, 0);
    EXPECT_EQ(dlg.ModalResult, mrCancel);
}

TEST_F(TreePanels, TreeDialogOkGivesRootOrPathWithBackslash)
{
    std::ofstream(TreeOfD(), std::ios::binary) << "[alpha]\r\n";
    for (int row : {0, 1}) {
        TCHANGETREEDLG dlg(nullptr);
        dlg.Path = "D:\\";
        dlg.LoadTree();
        // OkClick builds the path from the selected row: row 0 gives "D:\" and row 1 gives
        // "D:\alpha\", both with a closing backslash.
        dlg.TreeListbox->Perform(LB_SETCURSEL, static_cast<WPARAM>(row), 0);
        dlg.OkClick(nullptr);
        EXPECT_EQ(dlg.ModalResult, mrOk);
        EXPECT_EQ(dlg.Path, row == 0 ? "D:\\" : "D:\\alpha\\");
    }
}

TEST_F(TreePanels, ChooseDirectoryStartsInTheOtherPanelForARelativePath)
{
    PanelState[RightPanel].Path = "D:\\other\\";
    ActivePanel = LeftPanel;
    std::string started;
    SetModalShowHook([&](tTovinForm& form) {
        auto* dlg = dynamic_cast<TCHANGETREEDLG*>(&form);
        ASSERT_NE(dlg, nullptr);
        started = dlg->Path;
        // The zero timer fires once the event loop runs, so Cancel is clicked in the open dialog
        // and not from inside this hook. Without it the modal call would wait for a user.
        QTimer::singleShot(0, [dlg] { dlg->Cancel->Click(); });
    });
    std::string text = "relative\\dir";
    EXPECT_FALSE(ChooseDirectory(0, text, 259, 0));
    EXPECT_EQ(started, "D:\\other\\");
    text = "D:";
    ChooseDirectory(0, text, 259, 0);
    EXPECT_EQ(started, "D:\\");
}

}  // namespace
