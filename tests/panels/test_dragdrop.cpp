// Drag and drop: uri-lists to and from other programs, drops from them as QDropEvents, the drop
// actions as tables of point, keys and panel kinds against the dialog or the files on disk the real
// engines give, and the drag loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

#include "panelfixture.h"
#include "toolrun.h"
#include "archive/codecbind.h"
#include "archive/unzipdl.h"
#include "archive/zipdl.h"
#include "foundation/langunit.h"
#include "foundation/tovinform.h"
#include "panels/dragdrop.h"
#include "panels/dropactions.h"
#include "panels/fileopservices.h"
#include "panels/inpcombo.h"
#include "platform/host/hostpath.h"
#include "platform/win16/dropfiles.h"
#include "platform/win16/keystate.h"
#include "platform/win16/messages.h"
#include "platform/win16/module.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"
#include "panels/panelservices.h"

namespace {

using paneltest::PanelFixture;

// The dialog an engine opened: "copy", "move", "shortcut" (the copy target dialog by its prompt),
// "pack" or "unpack", with the target it proposed.
struct Call {
    // Holds "box " and the caption when a message box was shown instead of a dialog, and the
    // window class name for a form of another kind, so an unexpected window shows up in the
    // comparison.
    std::string engine;
    std::string target;
};

// Each test starts with c:\src on the left, active and with the cursor on a.txt, and c:\dst on the
// right. Dialogs and message boxes are recorded in calls and cancelled, so a test reads there
// which engine was chosen and with what target, while the files stay as they are.
class DragDrop : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        kvwin::ClearDragInputs();
        InitDragDrop();
        kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR);
        ResetCodecBindingForTests();
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string& caption, UINT) {
            calls.push_back({"box " + caption, text});
            // The box is answered with Cancel at once, so an unforeseen question cannot hang the
            // run; it only adds an entry that the checks on calls.size() and calls.empty() notice.
            return IDCANCEL;
        });
        // The archive commands take the panels' selection through the panels' registration.
        InstallPanelServices();
        // Each engine's dialog is noted and cancelled.
        SetModalShowHook([this](tTovinForm& shown) {
            Call c;
            if (auto* copy = dynamic_cast<TInpComboDlg*>(&shown)) {
                const std::string prompt = copy->TextField->Caption();
                // rfind with position 0 is a prefix test. One dialog class serves three engines,
                // and a prompt that begins with neither "Copy" nor "Create" is counted as a move.
                c.engine = prompt.rfind("Copy", 0) == 0 ? "copy" : prompt.rfind("Create", 0) == 0 ? "shortcut" : "move";
                c.target = copy->InputLine->Text();
            } else if (auto* pack = dynamic_cast<TDLGZIP*>(&shown)) {
                c.engine = "pack";
                c.target = pack->ZipText->Text();
            } else if (auto* unpack = dynamic_cast<unpackdlg::TUnpackForm*>(&shown)) {
                c.engine = "unpack";
                c.target = unpack->UnzipText->Text();
            } else {
                c.engine = shown.WindowClassName();
            }
            calls.push_back(c);
            // The result is set from the event loop, after this hook has returned, and not while
            // the form is still being shown. The lambda holds a reference, so the form must live
            // until the timer fires.
            QTimer::singleShot(0, [&shown] { shown.ModalResult = 2; });
        });
        // The files must be on disk before the two Read calls below, which list them. Each panel
        // then has four rows: ".." and three entries, so rows from 4 on are empty places.
        for (const char* f : {"src/a.txt", "src/b.txt", "src/pack.zip", "dst/x.txt", "dst/arc.zip"})
            world.fs.Write(f);
        std::filesystem::create_directories(world.fs.home + "/dst/sub");
        world.form->Show();
        ActivePanel = LeftPanel;
        ASSERT_TRUE(Read("c:\\src", LeftPanel));
        ASSERT_TRUE(Read("c:\\dst", RightPanel));
        PanelListSetCaret(LeftPanel, IndexOf(LeftPanel, "a.txt"));
    }
    void TearDown() override
    {
        // Key states outlive a test: the archive test ends with Shift down, and a later test would
        // turn its copies into moves if the key were not released here.
        for (int vk : {VK_SHIFT, VK_MENU, VK_CONTROL, VK_RBUTTON})
            kvwin::SetKeyDown(vk, false);
        kvwin::ClearDragInputs();
        kvwin::SetUriListDragHook(nullptr);
        SetModalShowHook(nullptr);
        // The message box hook captures this fixture, so it has to go before the fixture is
        // destroyed.
        kvwin::SetMessageBoxHook(nullptr);
        ResetCodecBindingForTests();
        kvwin::SetLibraryFolderForTests("");
        PanelFixture::TearDown();
    }
    // The screen point of a row of a side's list.
    POINT RowPoint(PanelSide side, int row)
    {
        // Rows are taken as 16 pixels high and the point is the middle of one: row 3 gives y = 16
        // * 3 + 8 = 56. This holds for a list that is not scrolled; a row past the last entry
        // gives an empty place.
        return kvwin::ClientPointToScreen(PanelState[side].ListWindow, POINT{20, 16 * row + 8});
    }
    int IndexOf(PanelSide side, const std::string& name)
    {
        // The search covers the whole list from -1. Callers that need the entry check that the row
        // is not negative.
        return PanelState[side].FileList->FindName(-1, name.c_str());
    }
    std::vector<Call> calls;
};

TEST_F(DragDrop, UriListsRoundTripLocalFilesAndRefuseTheRest)
{
    // Each name has something a URI must escape or a Windows name cannot hold: a space, a percent
    // sign, a hash, letters outside ASCII, a colon and a question mark.
    const std::vector<std::string> hosts = {"/tmp/a b.txt", "/tmp/100%.txt", "/tmp/#x", "/tmp/Grüße/ü.txt",
                                            "/tmp/a:b?.txt"};
    const std::string list = kvwin::UriListOfHostPaths(hosts);
    // The + 2 keeps the line end in the compared text, so the CR LF after the first entry is
    // checked too.
    EXPECT_EQ(list.substr(0, list.find("\r\n") + 2), "file:///tmp/a%20b.txt\r\n");
    EXPECT_NE(list.find("file:///tmp/100%25.txt\r\n"), std::string::npos);
    // Bytes are escaped, not characters: "ü" is C3 BC in UTF-8 and becomes %C3%BC, "ß" is C3 9F
    // and becomes %C3%9F.
    EXPECT_NE(list.find("file:///tmp/Gr%C3%BC%C3%9Fe/%C3%BC.txt"), std::string::npos);
    EXPECT_EQ(kvwin::HostPathsOfUriList(list), hosts);
    struct Row {
        const char* text;
        std::vector<std::string> paths;
        int refused;
    };
    // Comment and empty lines count neither as paths nor as refused. An empty host and localhost
    // in either case are local. Another host, another scheme, a relative or missing path, a
    // malformed escape such as %zz and an escaped NUL are each refused and counted.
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
        // Starting from -1 proves that the count is written even when it is 0.
        int refused = -1;
        EXPECT_EQ(kvwin::HostPathsOfUriList(r.text, &refused), r.paths);
        EXPECT_EQ(refused, r.refused);
    }
    // Host names that Windows names cannot hold come back through the private-use mapping.
    const std::string odd = world.fs.home + "/src/a:b?.txt";
    const auto windows = kvhost::WindowsPathOf(odd);
    ASSERT_TRUE(windows.has_value());
    // The search starts at index 2 to pass over the colon of the drive, which stands at index 1 as
    // in "c:\src".
    EXPECT_EQ(windows->find(':', 2), std::string::npos);
    EXPECT_EQ(kvhost::HostPathOf(*windows), odd);
}

// Names another program drops are copied or moved into the folder under the point, or packed into
// the archive under it, as the files on disk show.
TEST_F(DragDrop, AFileManagersDropBecomesWmDropfilesAndCopiesIntoThePanel)
{
    const HWND main = world.form->Handle();
    // The window has to accept files before a drop is delivered to it; the test takes this back at
    // its end.
    DragAcceptFiles(main, TRUE);
    QWidget* widget = kvwin::WidgetOf(main);
    ASSERT_NE(widget, nullptr);
    // The zip tool would try to update a file that already has this name, so the one from SetUp
    // goes first. The archive row needs a real archive to pack into.
    std::filesystem::remove(world.fs.home + "/dst/arc.zip");
    ASSERT_EQ(std::system(("cd " + world.fs.home + "/src && zip -q ../dst/arc.zip pack.zip").c_str()), 0);
    ASSERT_TRUE(Read("c:\\dst", RightPanel));
    struct Row {
        const char* what;
        std::string uris;
        const char* onEntry;   // the entry under the drop point, or nil for an empty place
        Qt::DropAction action;
        const char* into;      // where the two names land ("arc.zip": packed into it), nil: refused
        bool sourcesStay;
    };
    const std::string home = world.fs.home;
    // The list mixes a comment line, an empty host and localhost, so the accepted rows also cover
    // these forms on the way to the disk.
    const std::string two = "#from Dolphin\r\nfile://" + home + "/src/a.txt\r\nfile://localhost" + home +
                            "/src/b.txt\r\n";
    const Row rows[] = {
        {"into the folder", two, nullptr, Qt::CopyAction, "dst/", true},
        {"a move", two, nullptr, Qt::MoveAction, "dst/", false},
        {"into a directory", two, "sub", Qt::CopyAction, "dst/sub/", true},
        {"into an archive", two, "arc.zip", Qt::CopyAction, "arc.zip", true},
        {"a web link is refused", "http://example.org/a\r\n", nullptr, Qt::CopyAction, nullptr, true},
        {"another host is refused", "file://far/src/a.txt\r\n", nullptr, Qt::CopyAction, nullptr, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The move row takes the sources away, so they are written anew for each row. The targets
        // are removed below, so that a file found afterwards comes from this row's drop and no
        // name is there already.
        for (const char* f : {"src/a.txt", "src/b.txt"})
            world.fs.Write(f);
        for (const char* f : {"dst/a.txt", "dst/b.txt", "dst/sub/a.txt", "dst/sub/b.txt"})
            std::filesystem::remove(home + "/" + f);
        // Row 6 is empty even if the panel shows the two copied files: four entries and a.txt and
        // b.txt fill rows 0 to 5.
        const int row = r.onEntry != nullptr ? IndexOf(RightPanel, r.onEntry) : 6;
        ASSERT_GE(row, 0);
        const POINT screen = RowPoint(RightPanel, row);
        // A drop event carries a position relative to its widget, while RowPoint gives a screen
        // point.
        const QPoint at = widget->mapFromGlobal(QPoint(screen.x, screen.y));
        QMimeData data;
        data.setData("text/uri-list", QByteArray::fromStdString(r.uris));
        // The event only points to the mime data and does not own it, so data must outlive the
        // event.
        QDropEvent drop(QPointF(at), r.action, &data, Qt::LeftButton, Qt::NoModifier);
        drop.setDropAction(r.action);
        kvwin::TakeDropEvent(widget, drop);
        MSG msg{};
        // The filter lets through WM_DROPFILES alone, and PM_REMOVE takes it off the queue, so a
        // row cannot see the message of the row before.
        const bool posted = PeekMessage(&msg, main, WM_DROPFILES, WM_DROPFILES, PM_REMOVE) != 0;
        EXPECT_EQ(posted, r.into != nullptr);
        // A refused list posts no message, so there is no drop record to hand on and the disk
        // checks below do not apply.
        if (!posted)
            continue;
        // What the main form does with WM_DROPFILES.
        DropFilesFromOtherProgram(msg.hwnd, msg.wParam);
        // The index 0xFFFFFFFF asks for the number of files. The handler releases the record
        // itself, so its caller must not use or finish the handle afterwards.
        EXPECT_EQ(DragQueryFile(msg.wParam, 0xFFFFFFFFu, nullptr, 0), 0u) << "the record is freed";
        // The message reads calls[0] only when the check fails, and then there is an entry.
        EXPECT_TRUE(calls.empty()) << "no dialog: " << calls[0].engine;
        if (std::string(r.into) == "arc.zip") {
            // Sorting makes the comparison independent of the order in which the archive stores
            // its members. The old pack.zip has to be still there next to the two new names.
            EXPECT_EQ(kvtest::ToolOutput("unzip -Z1 '" + home + "/dst/arc.zip' | sort"), "a.txt\nb.txt\npack.zip\n");
        } else {
            for (const char* name : {"a.txt", "b.txt"})
                EXPECT_TRUE(std::filesystem::exists(home + "/" + r.into + name)) << name;
        }
        for (const char* name : {"src/a.txt", "src/b.txt"})
            EXPECT_EQ(std::filesystem::exists(home + "/" + name), r.sourcesStay) << name;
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
        std::vector<std::string> expect;  // the dialog, its proposed target
    };
    // The source is a.txt, the entry under the cursor, in every row. ".." of c:\dst stands for
    // c:\, which is why its target is c:\a.txt. The last row expects nothing: files dropped on an
    // empty place of their own panel stay where they are.
    const Row rows[] = {
        {"other panel", RightPanel, nullptr, 0, false, {"copy", "c:\\dst\\a.txt"}},
        {"a directory there", RightPanel, "sub", 0, false, {"copy", "c:\\dst\\sub\\a.txt"}},
        {"its parent", RightPanel, "..", 0, false, {"copy", "c:\\a.txt"}},
        {"a packer file", RightPanel, "arc.zip", 0, false, {"pack", "zip:c:\\dst\\arc.zip"}},
        {"Shift moves", RightPanel, nullptr, VK_SHIFT, false, {"move", "c:\\dst\\a.txt"}},
        {"Alt moves", RightPanel, nullptr, VK_MENU, false, {"move", "c:\\dst\\a.txt"}},
        {"the right button moves", RightPanel, nullptr, 0, true, {"move", "c:\\dst\\a.txt"}},
        {"an empty place of the own panel", LeftPanel, nullptr, 0, false, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        calls.clear();
        if (r.key != 0)
            kvwin::SetKeyDown(r.key, true);
        LastDragRightButton = r.right;
        // Row 8 lies below the four entries of either list, so it stands for an empty place.
        const int row = r.entry != nullptr ? IndexOf(r.side, r.entry) : 8;
        ASSERT_GE(row, 0);
        // No drag loop runs in this test, so the state is set by hand: the button above, the
        // active flag here, then the move over the point and at last the drop.
        DragActive = 1;
        const POINT at = RowPoint(r.side, row);
        // The other panel takes the drag at both entries and empty places; the own panel does not
        // take it at an empty place.
        EXPECT_EQ(DragOverMainWindow(at), r.side != ActivePanel || r.entry != nullptr);
        if (r.entry != nullptr) {
            EXPECT_EQ(DropTargetIndex, row);
            EXPECT_NE(PanelState[r.side].FileList->At(row)->ExtFlags & efHighlight, 0) << "drawn as the target";
        }
        DropInsideMainWindow(world.form->Handle(), 10, at);
        DragActive = 0;
        // The drop must forget the target and clear its highlight even though the dialog was
        // cancelled, or the row would stay drawn as a target.
        EXPECT_EQ(DropTargetIndex, -1);
        if (r.entry != nullptr)
            EXPECT_EQ(PanelState[r.side].FileList->At(row)->ExtFlags & efHighlight, 0) << "highlight cleared";
        if (r.key != 0)
            kvwin::SetKeyDown(r.key, false);
        ASSERT_EQ(calls.size(), r.expect.empty() ? 0u : 1u);
        if (r.expect.empty())
            continue;
        EXPECT_EQ(calls[0].engine, r.expect[0]);
        EXPECT_EQ(calls[0].target, r.expect[1]);
        EXPECT_TRUE(std::filesystem::exists(world.fs.home + "/src/a.txt")) << "cancelled";
    }
}

// Program Manager does not exist here: a drop on it makes shortcuts in the desktop's folder.
TEST_F(DragDrop, ADropOnProgramManagerMakesShortcutsOnTheDesktop)
{
    // No point is passed here. The entry under the cursor is a.txt, and the proposed name replaces
    // its extension: a.txt gives a.desktop.
    DropOnProgramManager(world.form->Handle(), 10);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].engine, "shortcut");
    EXPECT_EQ(calls[0].target, "C:\\Desktop\\a.desktop");
}

TEST_F(DragDrop, FromAnArchiveCopyingUnpacksAndMovingDoesNothing)
{
    world.fs.Write("src/in/one.txt");
    ASSERT_EQ(std::system(("cd " + world.fs.home + "/src && zip -q -r ../z.zip in").c_str()), 0);
    ASSERT_TRUE(Read("c:\\z.zip", LeftPanel));
    // A length above 0 tells that the panel lists the inside of an archive and not a directory;
    // the drop must then choose unpacking instead of copying.
    ASSERT_GT(PanelState[LeftPanel].FileList->ArchivePathLen, 0);
    PanelListSetCaret(LeftPanel, IndexOf(LeftPanel, "in"));
    for (bool move : {false, true}) {
        calls.clear();
        // The first pass releases Shift and copies, the second holds it and moves. The key stays
        // down after the loop until TearDown.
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
    // The index -1 addresses all rows, so this clears the whole selection and leaves the cursor
    // where it is.
    PanelListSelect(LeftPanel, false, -1);
    // Nothing selected: the entry under the cursor is dragged, selected only for the drag.
    const POINT over = RowPoint(RightPanel, IndexOf(RightPanel, "sub"));
    // The inputs must be queued before DragSelectedFiles is called, because its loop takes them
    // from there. The button release ends the loop with a drop pending.
    kvwin::PushDragInput({kvwin::DragInput::MouseMove, over, 0});
    kvwin::PushDragInput({kvwin::DragInput::LeftUp, over, 0});
    ASSERT_TRUE(DragSelectedFiles(world.form->Handle()));
    // Between the two calls DragTempSelection keeps the row that was selected only for the drag.
    // DropFilesOnWindow uses it to undo the selection and sets it back to -1.
    EXPECT_EQ(DragTempSelection, a);
    DropFilesOnWindow(world.form->Handle(), 10);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].engine, "copy");
    EXPECT_EQ(calls[0].target, "c:\\dst\\sub\\a.txt");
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
    // All rows are selected, but of the four only a.txt, b.txt and pack.zip are returned.
    EXPECT_EQ(DraggedNames(LeftPanel).size(), 3u) << "\"..\" is never among the names";
    kvwin::PushDragInput({kvwin::DragInput::MouseMove, RowPoint(RightPanel, 1), 0});
    // Escape comes while the pointer is over a valid target, so the false result is due to the key
    // and not to the place.
    kvwin::PushDragInput({kvwin::DragInput::KeyDown, RowPoint(RightPanel, 1), VK_ESCAPE});
    EXPECT_FALSE(DragSelectedFiles(world.form->Handle()));
    EXPECT_FALSE(PanelListIsSelected(LeftPanel, 0));
    EXPECT_TRUE(calls.empty());
}

TEST_F(DragDrop, LeavingTheProgramHandsAUriListToTheDesktopAndDeletesNothing)
{
    // Being static, the text can be written by a lambda without captures. It also survives a
    // repeated run of the test, hence the clear below.
    static std::string handed;
    kvwin::SetUriListDragHook([](HWND, const std::string& list) {
        handed = list;
        return true;  // whatever the receiver did (even a move)
    });
    handed.clear();
    PanelListSelect(LeftPanel, false, -1);
    PanelListSelect(LeftPanel, true, IndexOf(LeftPanel, "a.txt"));
    // The point is far outside the window, which makes the loop hand the list to the hook. No
    // button release is queued, as the loop ends there.
    kvwin::PushDragInput({kvwin::DragInput::MouseMove, POINT{-5000, -5000}, 0});
    // False means that no drop is left for DropFilesOnWindow, although the hook reported success.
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
    // The status line lies outside the list, so the point hits no entry. It must be accepted for
    // the panel it belongs to.
    const TControl* status = world.statusLine[RightPanel];
    const TPoint inStatus = status->ClientToScreen(TPoint{5, 5});
    EXPECT_TRUE(DragOverMainWindow(POINT{inStatus.x, inStatus.y})) << "the other panel's status line";
    const TPoint inOwnStatus = world.statusLine[LeftPanel]->ClientToScreen(TPoint{5, 5});
    EXPECT_FALSE(DragOverMainWindow(POINT{inOwnStatus.x, inOwnStatus.y})) << "the own panel's status line";
    DragActive = 0;
}

}  // namespace

namespace {

// Printing by association: programs are refused, an archive panel cannot print, and a start that
// fails reports its own reason (a missing file: "file not found").
TEST_F(DragDrop, PrintingReportsWhyItCouldNotStart)
{
    std::vector<std::string> boxes;
    // This replaces the hook from SetUp and captures the local vector by reference, so it is
    // removed before the test returns.
    kvwin::SetMessageBoxHook([&](HWND, const std::string& text, const std::string&, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    const struct {
        const char* file;
        // Number of the language text expected in the box. No prog.exe is written to disk, yet
        // text 124 is expected and not the one for a missing file, so programs are refused before
        // the file is looked for.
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
