// Drag and drop: uri-lists to and from other programs, drops from them as QDropEvents, the drop
// actions as tables of point, keys and panel kinds against the engine called, and the drag loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <filesystem>

#include "panelfixture.h"
#include "foundation/langunit.h"
#include "panels/dragdrop.h"
#include "panels/dropactions.h"
#include "panels/mainformseams.h"
#include "platform/host/hostpath.h"
#include "platform/win16/dropfiles.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"

namespace {

using paneltest::PanelFixture;

// What the engines were asked to do.
struct Call {
    std::string engine;
    int kind = 0;
    std::string target;
    std::string source;
    std::vector<std::string> names;
};

class DragDrop : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        ResetPanelFormServices();
        kvwin::ClearDragInputs();
        InitDragDrop();
        auto& e = DropEngines();
        e.CopyMoveCommand = [this](int kind, const std::string& target, HWND, tfilecollection*, BYTE, BYTE, int, bool) {
            calls.push_back({"copymove", kind, target});
        };
        e.PackToArchiveCommand = [this](int kind, int, const std::string& target, HWND, int) {
            calls.push_back({"pack", kind, target});
        };
        e.UnpackSelectedCommand = [this](const std::string& target, HWND) { calls.push_back({"unpack", 0, target}); };
        e.PackFromArchiveCommand = [this](const std::string& target, HWND, int) {
            calls.push_back({"packfromarchive", 0, target});
        };
        e.DeleteFiles = [this](HWND, tfilecollection*, BYTE, BYTE, int) { calls.push_back({"delete"}); };
        e.CopyDroppedFiles = [this](int kind, const std::string& dir, const std::vector<std::string>& names,
                                    const std::string& target, HWND) {
            calls.push_back({"dropped", kind, target, dir, names});
        };
        e.PackDroppedFiles = [this](int kind, const std::string& dir, const std::vector<std::string>& names,
                                    const std::string& target, HWND) {
            calls.push_back({"packdropped", kind, target, dir, names});
        };
        for (const char* f : {"src/a.txt", "src/b.txt", "src/pack.zip", "dst/x.txt", "dst/arc.arj"})
            world.fs.Write(f);
        std::filesystem::create_directories(world.fs.home + "/dst/sub");
        world.form->Show();
        ActivePanel = LeftPanel;
        ASSERT_TRUE(Read("c:\\src", LeftPanel));
        ASSERT_TRUE(Read("c:\\dst", RightPanel));
    }
    void TearDown() override
    {
        for (int vk : {VK_SHIFT, VK_MENU, VK_CONTROL, VK_RBUTTON})
            kvwin::SetKeyDown(vk, false);
        kvwin::ClearDragInputs();
        kvwin::SetUriListDragHook(nullptr);
        ResetPanelFormServices();
        PanelFixture::TearDown();
    }
    // The screen point of a row of a side's list.
    POINT RowPoint(PanelSide side, int row)
    {
        return kvwin::ClientPointToScreen(PanelState[side].ListWindow, POINT{20, 16 * row + 8});
    }
    int IndexOf(PanelSide side, const std::string& name)
    {
        return PanelState[side].FileList->FindName(-1, name.c_str());
    }
    std::vector<Call> calls;
};

TEST_F(DragDrop, UriListsRoundTripLocalFilesAndRefuseTheRest)
{
    const std::vector<std::string> hosts = {"/tmp/a b.txt", "/tmp/100%.txt", "/tmp/#x", "/tmp/Grüße/ü.txt",
                                            "/tmp/a:b?.txt"};
    const std::string list = kvwin::UriListOfHostPaths(hosts);
    EXPECT_EQ(list.substr(0, list.find("\r\n") + 2), "file:///tmp/a%20b.txt\r\n");
    EXPECT_NE(list.find("file:///tmp/100%25.txt\r\n"), std::string::npos);
    EXPECT_NE(list.find("file:///tmp/Gr%C3%BC%C3%9Fe/%C3%BC.txt"), std::string::npos);
    EXPECT_EQ(kvwin::HostPathsOfUriList(list), hosts);
    struct Row {
        const char* text;
        std::vector<std::string> paths;
        int refused;
    };
    const Row rows[] = {
        {"# a comment\r\nfile:///x/y\r\n\r\n", {"/x/y"}, 0},
        {"file://localhost/x/y\n", {"/x/y"}, 0},
        {"file://LOCALHOST/x/%41\n", {"/x/A"}, 0},
        {"file://otherhost/x\r\n", {}, 1},
        {"http://example.org/x\r\n", {}, 1},
        {"file:relative/x\r\n", {}, 1},
        {"file:///x%zz\r\n", {}, 1},
        {"file:///x%00y\r\n", {}, 1},
        {"file://\r\n", {}, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        int refused = -1;
        EXPECT_EQ(kvwin::HostPathsOfUriList(r.text, &refused), r.paths);
        EXPECT_EQ(refused, r.refused);
    }
    // Host names that Windows names cannot hold come back through the private-use mapping.
    const std::string odd = world.fs.home + "/src/a:b?.txt";
    const auto windows = kvhost::WindowsPathOf(odd);
    ASSERT_TRUE(windows.has_value());
    EXPECT_EQ(windows->find(':', 2), std::string::npos);
    EXPECT_EQ(kvhost::HostPathOf(*windows), odd);
}

TEST_F(DragDrop, AFileManagersDropBecomesWmDropfilesAndCopiesIntoThePanel)
{
    const HWND main = world.form->Handle();
    DragAcceptFiles(main, TRUE);
    QWidget* widget = kvwin::WidgetOf(main);
    ASSERT_NE(widget, nullptr);
    struct Row {
        const char* what;
        std::string uris;
        PanelSide side;
        const char* onEntry;   // the entry under the drop point, or nil for an empty place
        Qt::DropAction action;
        std::vector<std::string> expect;  // engine, kind, target
    };
    const std::string home = world.fs.home;
    const std::string two = "#from Dolphin\r\nfile://" + home + "/src/a.txt\r\nfile://localhost" + home +
                            "/src/b.txt\r\n";
    const Row rows[] = {
        {"into the folder", two, RightPanel, nullptr, Qt::CopyAction, {"dropped", "1", "c:\\dst\\"}},
        {"a move", two, RightPanel, nullptr, Qt::MoveAction, {"dropped", "3", "c:\\dst\\"}},
        {"into a directory", two, RightPanel, "sub", Qt::CopyAction, {"dropped", "1", "c:\\dst\\sub\\"}},
        {"into an archive", two, RightPanel, "arc.arj", Qt::CopyAction, {"packdropped", "1", "c:\\dst\\arc.arj"}},
        {"a web link is refused", "http://example.org/a\r\n", RightPanel, nullptr, Qt::CopyAction, {}},
        {"another host is refused", "file://far/src/a.txt\r\n", RightPanel, nullptr, Qt::CopyAction, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        calls.clear();
        const int row = r.onEntry != nullptr ? IndexOf(r.side, r.onEntry) : 6;
        ASSERT_GE(row, 0);
        const POINT screen = RowPoint(r.side, row);
        const QPoint at = widget->mapFromGlobal(QPoint(screen.x, screen.y));
        QMimeData data;
        data.setData("text/uri-list", QByteArray::fromStdString(r.uris));
        QDropEvent drop(QPointF(at), r.action, &data, Qt::LeftButton, Qt::NoModifier);
        drop.setDropAction(r.action);
        kvwin::TakeDropEvent(widget, drop);
        MSG msg{};
        const bool posted = PeekMessage(&msg, main, WM_DROPFILES, WM_DROPFILES, PM_REMOVE) != 0;
        EXPECT_EQ(posted, !r.expect.empty());
        if (!posted)
            continue;
        // What the main form does with WM_DROPFILES.
        DropFilesFromOtherProgram(msg.hwnd, msg.wParam);
        EXPECT_EQ(DragQueryFile(msg.wParam, 0xFFFFFFFFu, nullptr, 0), 0u) << "the record is freed";
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].engine, r.expect[0]);
        EXPECT_EQ(std::to_string(calls[0].kind), r.expect[1]);
        EXPECT_EQ(calls[0].target, r.expect[2]);
        EXPECT_EQ(calls[0].source, "C:\\src\\") << "the dropped names' folder is the source";
        EXPECT_EQ(calls[0].names, (std::vector<std::string>{"a.txt", "b.txt"}));
    }
    DragAcceptFiles(main, FALSE);
}

TEST_F(DragDrop, DropsInsideTheWindowByPlaceKeysAndPanelKind)
{
    struct Row {
        const char* what;
        PanelSide side;
        const char* entry;   // drop target entry (nil: an empty place of the list)
        int key;             // held key (0 none)
        bool right;          // right mouse button
        std::vector<std::string> expect;
    };
    const Row rows[] = {
        {"other panel", RightPanel, nullptr, 0, false, {"copymove", "1", "c:\\dst\\"}},
        {"a directory there", RightPanel, "sub", 0, false, {"copymove", "1", "c:\\dst\\sub\\"}},
        {"its parent", RightPanel, "..", 0, false, {"copymove", "1", "c:\\"}},
        {"a packer file", RightPanel, "arc.arj", 0, false, {"pack", "1", "c:\\dst\\arc.arj"}},
        {"Shift moves", RightPanel, nullptr, VK_SHIFT, false, {"copymove", "3", "c:\\dst\\"}},
        {"Alt moves", RightPanel, nullptr, VK_MENU, false, {"copymove", "3", "c:\\dst\\"}},
        {"the right button moves", RightPanel, nullptr, 0, true, {"copymove", "3", "c:\\dst\\"}},
        {"an empty place of the own panel", LeftPanel, nullptr, 0, false, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        calls.clear();
        if (r.key != 0)
            kvwin::SetKeyDown(r.key, true);
        LastDragRightButton = r.right;
        const int row = r.entry != nullptr ? IndexOf(r.side, r.entry) : 8;
        ASSERT_GE(row, 0);
        DragActive = 1;
        const POINT at = RowPoint(r.side, row);
        EXPECT_EQ(DragOverMainWindow(at), r.side != ActivePanel || r.entry != nullptr);
        if (r.entry != nullptr) {
            EXPECT_EQ(DropTargetIndex, row);
            EXPECT_NE(PanelState[r.side].FileList->At(row)->ExtFlags & efHighlight, 0) << "drawn as the target";
        }
        DropInsideMainWindow(world.form->Handle(), 10, at);
        DragActive = 0;
        EXPECT_EQ(DropTargetIndex, -1);
        if (r.entry != nullptr)
            EXPECT_EQ(PanelState[r.side].FileList->At(row)->ExtFlags & efHighlight, 0) << "highlight cleared";
        if (r.key != 0)
            kvwin::SetKeyDown(r.key, false);
        ASSERT_EQ(calls.size(), r.expect.empty() ? 0u : 1u);
        if (r.expect.empty())
            continue;
        EXPECT_EQ(calls[0].engine, r.expect[0]);
        EXPECT_EQ(std::to_string(calls[0].kind), r.expect[1]);
        EXPECT_EQ(calls[0].target, r.expect[2]);
    }
}

TEST_F(DragDrop, FromAnArchiveCopyingUnpacksAndMovingDoesNothing)
{
    world.fs.Write("src/in/one.txt");
    ASSERT_EQ(std::system(("cd " + world.fs.home + "/src && zip -q -r ../z.zip in").c_str()), 0);
    ASSERT_TRUE(Read("c:\\z.zip", LeftPanel));
    ASSERT_GT(PanelState[LeftPanel].FileList->ArchivePathLen, 0);
    for (bool move : {false, true}) {
        calls.clear();
        kvwin::SetKeyDown(VK_SHIFT, move);
        DropInsideMainWindow(world.form->Handle(), 10, RowPoint(RightPanel, 8));
        ASSERT_EQ(calls.size(), move ? 0u : 1u);
        if (!move) {
            EXPECT_EQ(calls[0].engine, "unpack");
            EXPECT_EQ(calls[0].target, "c:\\dst\\");
        }
    }
}

TEST_F(DragDrop, TheDragLoopDropsOnTheOtherPanelAndUndoesItsSelection)
{
    const int a = IndexOf(LeftPanel, "a.txt");
    PanelListSetCaret(LeftPanel, a);
    PanelListSelect(LeftPanel, false, -1);
    // Nothing selected: the entry under the cursor is dragged, selected only for the drag.
    const POINT over = RowPoint(RightPanel, IndexOf(RightPanel, "sub"));
    kvwin::PushDragInput({kvwin::DragInput::MouseMove, over, 0});
    kvwin::PushDragInput({kvwin::DragInput::LeftUp, over, 0});
    ASSERT_TRUE(DragSelectedFiles(world.form->Handle()));
    EXPECT_EQ(DragTempSelection, a);
    DropFilesOnWindow(world.form->Handle(), 10);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target, "c:\\dst\\sub\\");
    EXPECT_EQ(PanelListSelCount(LeftPanel), 0) << "the temporary selection is undone";
    EXPECT_EQ(DragTempSelection, -1);
    EXPECT_EQ(DragActive, 0);
}

TEST_F(DragDrop, DotDotIsNeverDraggedAndEscCancels)
{
    PanelListSelect(LeftPanel, false, -1);
    PanelListSetCaret(LeftPanel, 0);
    ASSERT_EQ(PanelState[LeftPanel].FileList->At(0)->Name, "..");
    EXPECT_FALSE(DragSelectedFiles(world.form->Handle())) << "\"..\" alone is not dragged";
    PanelListSelect(LeftPanel, true, -1);
    EXPECT_EQ(DraggedNames(LeftPanel).size(), 3u) << "\"..\" is never among the names";
    kvwin::PushDragInput({kvwin::DragInput::MouseMove, RowPoint(RightPanel, 1), 0});
    kvwin::PushDragInput({kvwin::DragInput::KeyDown, RowPoint(RightPanel, 1), VK_ESCAPE});
    EXPECT_FALSE(DragSelectedFiles(world.form->Handle()));
    EXPECT_FALSE(PanelListIsSelected(LeftPanel, 0));
    EXPECT_TRUE(calls.empty());
}

TEST_F(DragDrop, LeavingTheProgramHandsAUriListToTheDesktopAndDeletesNothing)
{
    static std::string handed;
    kvwin::SetUriListDragHook([](HWND, const std::string& list) {
        handed = list;
        return true;  // whatever the receiver did (even a move)
    });
    handed.clear();
    PanelListSelect(LeftPanel, false, -1);
    PanelListSelect(LeftPanel, true, IndexOf(LeftPanel, "a.txt"));
    kvwin::PushDragInput({kvwin::DragInput::MouseMove, POINT{-5000, -5000}, 0});
    EXPECT_FALSE(DragSelectedFiles(world.form->Handle()));
    EXPECT_EQ(handed, "file://" + world.fs.home + "/src/a.txt\r\n");
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(std::filesystem::exists(world.fs.home + "/src/a.txt"));
}

}  // namespace

namespace {

TEST_F(DragDrop, TheOtherPanelsWholeAreaTakesTheDrag)
{
    DragActive = 1;
    const TControl* status = world.statusLine[RightPanel];
    const TPoint inStatus = status->ClientToScreen(TPoint{5, 5});
    EXPECT_TRUE(DragOverMainWindow(POINT{inStatus.x, inStatus.y})) << "the other panel's status line";
    const TPoint inOwnStatus = world.statusLine[LeftPanel]->ClientToScreen(TPoint{5, 5});
    EXPECT_FALSE(DragOverMainWindow(POINT{inOwnStatus.x, inOwnStatus.y})) << "the own panel's status line";
    PanelFormServices().QuickViewOn = [](PanelSide side) { return side == RightPanel; };
    EXPECT_FALSE(DragOverMainWindow(POINT{inStatus.x, inStatus.y})) << "not while the quick view is open there";
    DragActive = 0;
}

}  // namespace

namespace {

// Printing by association: programs are refused, an archive panel cannot print, and a start that
// fails reports its own reason (a missing file: "file not found").
TEST_F(DragDrop, PrintingReportsWhyItCouldNotStart)
{
    std::vector<std::string> boxes;
    kvwin::SetMessageBoxHook([&](HWND, const std::string& text, const std::string&, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    const struct {
        const char* file;
        WORD text;
    } rows[] = {{"C:\\src\\prog.exe", 124}, {"C:\\src\\missing.txt", 30002}};
    for (const auto& r : rows) {
        boxes.clear();
        PrintFileByAssociation(world.form->Handle(), r.file);
        EXPECT_EQ(boxes, std::vector<std::string>{LangStr(r.text)}) << r.file;
    }
    kvwin::SetMessageBoxHook(nullptr);
}

}  // namespace
