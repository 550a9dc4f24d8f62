// The quick view: which archive member describes an archive, and what the viewer pane is given to
// show as the cursor moves.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/arctemp.h"
#include "listworld.h"
#include "quickviewpane.h"
#include "platform/host/hostpath.h"
#include "mainwin/panelviews.h"
#include "panels/dragdrop.h"

namespace {

// Checks how archive members are ranked as descriptions, then follows what the quick view's pane
// receives while the caret moves, and how the view affects focus, drags and re-reading. The tests
// move the caret and call UpdateQuickView themselves, then use Take to read the text handed to the
// pane. That text is "folder|entry", with a leading tab when the folder holds an unpacked copy.
// Whether the view is open, which side is active and whether a drag runs are global state, so the
// order of steps within a test matters.
class QuickView : public ListFormWorld {
protected:
    void SetUp() override
    {
        ListFormWorld::SetUp();
    }
    // Every archive gets a source folder named after it, so members of one never mix with those of
    // another. The members are passed to zip in the order given, which matters where two of them
    // rank alike.
    void Zip(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& members)
    {
        const std::string dir = world.root + "/zipsrc-" + archive;
        std::string list;
        for (const auto& [name, content] : members) {
            // A member such as "docs/one.txt" needs its folder before the file can be written.
            std::filesystem::create_directories(std::filesystem::path(dir + "/" + name).parent_path());
            std::ofstream(dir + "/" + name) << content;
            list += " '" + name + "'";
        }
        ASSERT_EQ(std::system(("cd '" + dir + "' && zip -q '" + world.home + "/" + archive + "'" + list).c_str()), 0);
    }
    // What the pane was given since the last look ("(kept)": nothing).
    std::string Take()
    {
        // Copied before the record is set back to "(kept)", so the next Take reports only what was
        // given after this one.
        const std::string given = QuickViewGiven();
        KeepQuickViewGiven();
        return given;
    }
    // Gives an empty string if the path has no counterpart on the host.
    static std::string HostOf(const std::string& windowsPath) { return kvhost::HostPathOf(windowsPath).value_or(""); }
    std::string RightPathBar()
    {
        // The initializer zero-fills the whole buffer, and the length passed leaves the last byte
        // alone, so the text is terminated even when it fills the rest.
        char text[600] = "";
        GetPathLabel(RightPanel, text, sizeof text - 1);
        return text;
    }
};

TEST_F(QuickView, DescriptionRanks)
{
    // Rank 1 is the best and 0 means the member is no description. The folder part is ignored, and
    // 32767 bytes is the largest size that still ranks. An extension in all lower or all upper
    // case counts, but "info.Nfo" does not. A readme ending in .com is left out in either case.
    const struct {
        const char* name;
        std::uint64_t size;
        int rank;
    } rows[] = {
        {"FILE_ID.DIZ", 100, 1},  {"docs\\file_id.diz", 100, 1}, {"readme", 100, 2},   {"READ.ME", 100, 2},
        {"readme.com", 100, 0},   {"ReadMe.COM", 100, 0},        {"info.nfo", 100, 3}, {"INFO.NFO", 100, 3},
        {"info.Nfo", 100, 0},     {"notes.txt", 100, 4},         {"a.DOC", 100, 5},    {"notes.txt", 32767, 4},
        {"notes.txt", 32768, 0},  {"readme.txt", 40000, 0},      {"prog.exe", 10, 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(DescriptionRank(r.name, r.size), r.rank) << r.name << " " << r.size;
}

TEST_F(QuickView, TheBestDescriptionOfAnArchive)
{
    Zip("both.zip", {{"readme.txt", "r"}, {"FILE_ID.DIZ", "d"}, {"z.txt", "z"}});
    Zip("com.zip", {{"readme.com", "c"}, {"notes.txt", "n"}, {"later.txt", "l"}});
    Zip("big.zip", {{"readme.txt", std::string(40000, 'x')}, {"prog.exe", "p"}});
    // In com.zip the readme.com ranks 0, while notes.txt and later.txt both rank 4, so the earlier
    // member wins. In big.zip the readme is over the size limit and prog.exe has no rank, so
    // nothing is found.
    const struct {
        const char* archive;
        const char* best;
    } rows[] = {{"both.zip", "FILE_ID.DIZ"}, {"com.zip", "notes.txt"}, {"big.zip", ""}};
    for (const auto& r : rows) {
        // A new object for each row, so the empty name expected for big.zip cannot be hidden by
        // the previous result.
        TDescriptionMember best;
        const std::string path = "C:\\" + std::string(r.archive);
        EXPECT_EQ(FindDescriptionMember(path.c_str(), best), r.best[0] != '\0') << r.archive;
        EXPECT_EQ(best.name, r.best) << r.archive;
    }
}

TEST_F(QuickView, TheViewerFollowsTheCursorAsATable)
{
    world.Write("a.txt", "alpha");
    world.Write("sub/in.txt");
    Zip("both.zip", {{"readme.txt", "r"}, {"FILE_ID.DIZ", "d"}});
    Zip("big.zip", {{"readme.txt", std::string(40000, 'x')}});
    TKORVANE& f = MakeOn("C:\\");
    PanelListSetCaret(LeftPanel, IndexOf(LeftPanel, "a.txt"));
    // Read before the view opens, since the view then uses this path bar for its own entry.
    const std::string coveredPath = RightPathBar();
    OpenQuickView(f, LeftPanel);
    ASSERT_TRUE(QuickViewOpen());
    EXPECT_TRUE(QuickViewCovers(RightPanel));
    EXPECT_EQ(Take(), "C:\\|a.txt");
    EXPECT_TRUE(QuickViewPane()->Visible());
    EXPECT_FALSE(f.ListOf(RightPanel)->Visible()) << "the viewer covers the other panel";
    const std::string temp = GetArchiveTempDir() + "$q";
    // The rows are one sequence, not separate cases: "(kept)" is expected only because the row
    // before, or the opening, already showed the same entry. A folder is given with a trailing
    // backslash. both.zip is replaced by its unpacked description, while big.zip has none small
    // enough and is given as itself.
    const struct {
        const char* entry;
        std::string given;
        const char* pathBar;
    } rows[] = {
        {"a.txt", "(kept)", "a.txt"},
        {"sub", "C:\\|sub\\", "sub"},
        {"a.txt", "C:\\|a.txt", "a.txt"},
        {"a.txt", "(kept)", "a.txt"},
        {"both.zip", "\t" + temp + "|FILE_ID.DIZ", "both.zip/FILE_ID.DIZ"},
        {"big.zip", "C:\\|big.zip", "big.zip"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.entry);
        PanelListSetCaret(LeftPanel, IndexOf(LeftPanel, r.entry));
        UpdateQuickView();
        EXPECT_EQ(Take(), r.given);
        if (r.given == "(kept)")
            continue;
        EXPECT_EQ(RightPathBar(), r.pathBar);
    }
    // The copy made for both.zip is still there although the view has moved on to big.zip; closing
    // the view removes it.
    EXPECT_TRUE(std::filesystem::exists(HostOf(temp) + "/FILE_ID.DIZ"));
    PanelListSetCaret(LeftPanel, IndexOf(LeftPanel, "a.txt"));
    UpdateQuickView();
    EXPECT_EQ(Take(), "C:\\|a.txt");
    EXPECT_EQ(RightPathBar(), "a.txt");
    // Fetched before closing, because the check below asks the pane itself whether it has become
    // invisible.
    TLister* pane = QuickViewPane();
    CloseQuickView();
    EXPECT_FALSE(QuickViewOpen());
    EXPECT_FALSE(pane->Visible()) << "the pane goes";
    EXPECT_TRUE(f.ListOf(RightPanel)->Visible());
    EXPECT_EQ(RightPathBar(), coveredPath) << "the covered side shows its path again";
    EXPECT_FALSE(std::filesystem::exists(HostOf(temp))) << "the unpacked copies go with it";
}

TEST_F(QuickView, AMemberOfAnArchivePanelIsUnpackedAndShown)
{
    Zip("a.zip", {{"docs/one.txt", "one"}});
    TKORVANE& f = MakeOn("C:\\");
    PanelListSetCaret(LeftPanel, IndexOf(LeftPanel, "a.zip"));
    ExecuteListEntry(LeftPanel, true, false, false, 0);
    PanelListSetCaret(LeftPanel, IndexOf(LeftPanel, "docs"));
    ExecuteListEntry(LeftPanel, false, false, false, 0);
    ASSERT_EQ(std::string(GetPanelFullPath(LeftPanel)), "C:\\a.zip\\docs\\");
    // Within an archive panel, an entry's name keeps its path from the archive's root, even when
    // the panel already stands in docs.
    PanelListSetCaret(LeftPanel, IndexOf(LeftPanel, "docs\\one.txt"));
    OpenQuickView(f, LeftPanel);
    Take();
    // Moving to ".." and back makes the view hand over the member again; staying on it would give
    // "(kept)". The Take calls in between discard what is not under test.
    PanelListSetCaret(LeftPanel, IndexOf(LeftPanel, ".."));
    UpdateQuickView();
    Take();
    PanelListSetCaret(LeftPanel, IndexOf(LeftPanel, "docs\\one.txt"));
    UpdateQuickView();
    const std::string temp = GetArchiveTempDir() + "$q";
    // The copy lies directly in the temporary folder, without docs.
    EXPECT_EQ(Take(), "\t" + temp + "|one.txt");
    EXPECT_TRUE(std::filesystem::exists(HostOf(temp) + "/one.txt"));
    EXPECT_EQ(RightPathBar(), "docs\\one.txt") << "the entry's name in the panel";
}

TEST_F(QuickView, ViewChangesOfTheCoveredSideCloseIt)
{
    world.Write("a.txt");
    TKORVANE& f = MakeOn("C:\\");
    OpenQuickView(f, LeftPanel);
    ASSERT_TRUE(QuickViewOpen());
    // The same call is made for both sides, so the side alone decides whether the view closes.
    SetFullView(f, LeftPanel, false);
    EXPECT_TRUE(QuickViewOpen()) << "the shown side may change its view";
    SetFullView(f, RightPanel, false);
    EXPECT_FALSE(QuickViewOpen()) << "the covered side closes it";
    EXPECT_TRUE(boxes.empty());
}

// A drag finds no target on the side the quick view covers (the form tells the drag where its
// quick view lies).
TEST_F(QuickView, ADragTakesNoDropOnTheCoveredSide)
{
    world.Write("a.txt");
    TKORVANE& f = MakeOn("C:\\");
    // One screen point serves both checks, so the open quick view is the only difference between
    // them.
    const TPoint bar = f.PathOf(RightPanel)->ClientToScreen(TPoint{5, 5});
    DragActive = 1;
    EXPECT_TRUE(DragOverMainWindow(POINT{bar.x, bar.y})) << "the other panel takes the drag";
    OpenQuickView(f, LeftPanel);
    EXPECT_TRUE(QuickViewCovers(RightPanel));
    EXPECT_FALSE(DragOverMainWindow(POINT{bar.x, bar.y})) << "not while the quick view is open there";
    // The flag is global and would otherwise stay set for later tests.
    DragActive = 0;
}

}  // namespace

namespace {

// The focus commands and a click on a path bar give the focus to the quick view covering that
// side, with that side's path bar shown active; the shown side's list takes it back.
TEST_F(QuickView, TheSideItCoversFocusesTheQuickView)
{
    world.Write("a.txt");
    TKORVANE& f = MakeOn("C:\\");
    ASSERT_EQ(ActivePanel, LeftPanel);
    // Taken while the left side is active, as the reference colour for whichever bar should look
    // active later.
    const TColor activeBar = f.PathOf(LeftPanel)->Color();
    OpenQuickView(f, LeftPanel);
    ASSERT_TRUE(QuickViewCovers(RightPanel));
    Take();
    const struct {
        const char* what;
        std::function<void()> act;
        bool paneFocused;
        // The second row takes the focus away from the pane, so the third has to win it back
        // through the click.
        PanelSide activeBarSide;
    } rows[] = {
        {"4002", [&] { f.ExecuteCommand(4002, 0); }, true, RightPanel},
        {"4001", [&] { f.ExecuteCommand(4001, 0); }, false, LeftPanel},
        {"right path bar", [&] { f.PathClick(RightPanel, f.PathOf(RightPanel)); }, true, RightPanel},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Colours the left bar as active first, so a right bar in that colour must come from the
        // action.
        f.ColorPathBars(LeftPanel);
        r.act();
        EXPECT_EQ(QuickViewPane()->Focused(), r.paneFocused);
        EXPECT_EQ(f.PathOf(r.activeBarSide)->Color(), activeBar);
        EXPECT_EQ(ActivePanel, LeftPanel) << "the shown side stays the active one";
    }
    CloseQuickView();
    f.ExecuteCommand(4002, 0);
    EXPECT_TRUE(f.ListOf(RightPanel)->Focused()) << "no quick view: the list takes the focus";
}

}  // namespace

namespace {

// Coming back to the program re-reads only the side the quick view shows.
TEST_F(QuickView, ReturningToTheProgramLeavesTheCoveredSideAlone)
{
    world.Write("a.txt");
    TKORVANE& f = MakeOn("C:\\");
    kvwin::ProcessMessages();
    OpenQuickView(f, LeftPanel);
    ASSERT_TRUE(QuickViewCovers(RightPanel));
    // Static, because the filter's lambda captures nothing and can still reach it. It is cleared
    // since it outlives a run of the test.
    static std::vector<WPARAM> posted;
    posted.clear();
    kvwin::SetMessageFilter([](MSG& m) {
        if (m.message == WM_REREADPANELS)
            posted.push_back(m.wParam);
        return m.message == WM_REREADPANELS;
    });
    RereadOnActivate = 1;
    f.WMActivate(1);
    kvwin::ProcessMessages();
    // Removed before the check, so that no later test runs with this filter.
    kvwin::SetMessageFilter(nullptr);
    // Comparing the whole vector also fails if a second message is posted for the covered side.
    EXPECT_EQ(posted, std::vector<WPARAM>{1});
}

}  // namespace
