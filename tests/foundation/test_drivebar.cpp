// The drive button bar over a drive table of its own: which buttons exist and how they look,
// rebuilding, the pressed drive, hints, clicks, the rows of the layout, the flat look and the
// shared hover timer, and that the bar renders at its size.
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "foundation/drivebar.h"
#include "foundation/fsworld.h"
#include "foundation/mainport.h"
#include "foundation/settings.h"
#include "foundation/startconfig.h"
#include "platform/host/hoststate.h"
#include "platform/host/platformini.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/gdi.h"
#include "platform/win16/profile.h"
#include "platform/win16/timers.h"
#include "remote/recording_slot.h"

namespace {

// A mountinfo line with a device number, so that the removable flag can be looked up.
std::string MountLine(int minor, const std::string& point, const std::string& type, const std::string& source)
{
    // Minor 1 gives "41 1 8:1 / <point> rw - <type> <source> rw". The device number 8:1 is also
    // the folder name under which the removable flag is looked up.
    return std::to_string(40 + minor) + " 1 8:" + std::to_string(minor) + " / " + point + " rw - " + type +
           " " + source + " rw\n";
}

// The form owns the bar and the bar its buttons, so a pointer from NewBar or Button is good only
// until the next NewBar, Build or rebuild. A test calls Build first, because the bar reads the
// drives when its buttons are made.
class DriveBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is created.
        EnsureVclApplication();
        ResetAnswers();
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a literal pointer.
        char tmpl[] = "/tmp/kvbarXXXXXX";
        base = mkdtemp(tmpl);
    }

    void TearDown() override
    {
        // The form goes first and takes the bar with it, so no bar is left when the globals and
        // folders it reads are changed.
        form.reset();
        ResetAnswers();
        std::filesystem::remove_all(base);
    }

    // The world: C: and D: of the test world, the given extra drive lines and mounts; the
    // settings file lives on C:.
    // What the bar asks elsewhere: the allowed drives, the hints' switch and the connection slots.
    static void ResetAnswers()
    {
        ResetMainFormPort();
        // An empty list lets every drive through.
        AllowedDrives.clear();
        // The value 3 contains bit 2, which the bar's hints need; the hints test drops to 1 to
        // switch them off.
        Tips = 3;
    }
    void Build(const std::string& extraDrives = "", const std::string& mounts = "")
    {
        // The old bar must go before its world is replaced. This lets a test call Build once per
        // table row.
        form.reset();
        world = std::make_unique<fstest::World>();
        world->Build(fstest::kLong, extraDrives, mounts);
        std::strcpy(SettingsFilePath, "C:\\korvane.ini");
    }

    // A folder per letter, as platform.ini drive lines.
    std::string Folders(const std::string& letters)
    {
        // "EF" creates two folders and returns "E=<base>/driveE" and "F=<base>/driveF", one per
        // line, ready for Build.
        std::string lines;
        for (char c : letters) {
            const std::string dir = base + "/drive" + c;
            std::filesystem::create_directories(dir);
            lines += std::string(1, c) + "=" + dir + "\n";
        }
        return lines;
    }

    // The bar on a form, built.
    TDrivePanel* NewBar(bool rootUp = false)
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 800, 200);
        // The form is the owner and frees the bar, hence the plain new.
        auto* bar = new TDrivePanel(form.get());
        bar->SetParent(form.get());
        // The second argument forces a build; with false the bar builds only if something changed.
        bar->BuildButtons(rootUp, true);
        return bar;
    }

    static std::string Captions(const TDrivePanel* bar)
    {
        // DriveButtons has a place for every possible drive and slot, null where there is no
        // button. The captions are lower case, with the slot digits after the letters, as in
        // "cdez3".
        std::string s;
        for (const TMySpeedButton* b : bar->DriveButtons)
            if (b != nullptr)
                s += b->Caption();
        return s;
    }

    static TMySpeedButton* Button(TDrivePanel* bar, char letter)
    {
        // The index in DriveLetters is also the index in DriveButtons. The character must be an
        // upper-case letter or a slot digit; anything else makes strchr return null and the index
        // meaningless. The result is null for a drive without a button.
        return bar->DriveButtons[std::strchr(DriveLetters, letter) - DriveLetters];
    }

    static void ClickAt(TControl* b, WPARAM keys = MK_LBUTTON)
    {
        // Press and release fall on the same point inside the button, which makes a complete
        // click.
        b->Perform(WM_LBUTTONDOWN, keys, MakePointParam(2, 2));
        b->Perform(WM_LBUTTONUP, 0, MakePointParam(2, 2));
    }

    std::string base;   // folders and mounts of the extra drives
    std::unique_ptr<fstest::World> world;
    std::unique_ptr<TForm> form;
};

TEST_F(DriveBar, OneButtonPerDriveWithItsKindPictureAndPlace)
{
    for (const char* d : {"/net", "/cd", "/usb"})
        std::filesystem::create_directories(base + d);
    std::filesystem::create_directories(base + "/sys/8:3");
    // Only 8:3 gets the flag, so of the three mounts just the one built with minor 3 counts as
    // removable. The temporary stream is closed at the end of the statement, before the host state
    // is read.
    std::ofstream(base + "/sys/8:3/removable") << "1\n";
    const std::string mounts = MountLine(1, base + "/net", "nfs4", "server:/export") +
                               MountLine(2, base + "/cd", "iso9660", "/dev/sr0") +
                               MountLine(3, base + "/usb", "vfat", "/dev/sdz1");
    // W has a folder but no mount line of its own, and is expected to look like a fixed drive.
    Build(Folders("W") + "N=" + base + "/net\nO=" + base + "/cd\nU=" + base + "/usb\n", mounts);
    kvhost::HostOptions o = kvhost::CurrentHostOptions();
    o.sysDevBlockDir = base + "/sys";
    // The reload must come before NewBar, since a button gets its picture and tag when it is
    // built.
    kvhost::ReloadHostState(o);

    TDrivePanel* bar = NewBar();
    EXPECT_EQ(Captions(bar), "cdnouwz") << "the host layer always maps Z: to the root folder";
    struct Row {
        char letter;
        LONG tag;
        const char* hint;
        int spacing;
    };
    // N and O share tag 4 and differ in the hint alone. W is the one letter with a spacing of 1.
    const Row rows[] = {
        {'C', 3, "", 3},
        {'D', 3, "", 3},
        {'N', 4, "", 3},
        {'O', 4, "CD-ROM", 3},
        {'U', 2, "Removable disk", 3},
        {'W', 3, "", 1},
        {'Z', 3, "", 3},
    };
    int k = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.letter);
        TMySpeedButton* b = Button(bar, r.letter);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Tag, r.tag);
        EXPECT_EQ(b->Hint, r.hint);
        EXPECT_EQ(b->ShowHint, r.hint[0] != '\0');
        EXPECT_EQ(b->Spacing, r.spacing);
        EXPECT_EQ(b->Margin, 1);
        EXPECT_EQ(b->GroupIndex, 2);
        EXPECT_TRUE(b->AllowAllUp);
        EXPECT_FALSE(b->Glyph().isNull());
        EXPECT_EQ(b->NumGlyphs, 1);
        // Font height 11 + 5 is below the least height of 20.
        EXPECT_EQ(b->Height(), 20);
        EXPECT_EQ(b->Width(), 36);
        // k advances with the table, so the rows must stand in the order of the bar: 0, 38, 76 and
        // on to 228 for Z.
        EXPECT_EQ(b->Left(), 38 * k++);
        EXPECT_EQ(b->Top(), 3);
    }
    // The top gap of 3, the button height of 20 and 2 below make 25.
    EXPECT_EQ(bar->Height(), 25);
    EXPECT_EQ(bar->Width(), 38 * 7);
    EXPECT_EQ(bar->RootButton, nullptr);
    EXPECT_EQ(bar->InfoPanel, nullptr);
}

TEST_F(DriveBar, OnlyAllowedDrivesAndOpenConnectionSlots)
{
    Build(Folders("EF"));
    AllowedDrives = "DE";
    // The bits 0 and 2 of 0x0005 open the slots 0 and 2. The list of allowed drives removes C, F
    // and Z but has no effect on slots.
    kvtest::OpenRecordingSlots(0x0005);
    TDrivePanel* bar = NewBar();
    EXPECT_EQ(Captions(bar), "de02");
    EXPECT_EQ(Button(bar, '0')->Tag, 101);
    EXPECT_EQ(Button(bar, '2')->Tag, 101);
    EXPECT_FALSE(Button(bar, '2')->Glyph().isNull());
}

TEST_F(DriveBar, PictureThatCannotBeLoadedLeavesNoGlyph)
{
    Build();
    // The pictures must be registered before the test can load one to keep.
    RegisterDriveBitmaps();
    const HBITMAP kept = LoadBitmap(kvgdi::ProgramInstance, "diskhdd");
    ASSERT_NE(kept, 0);
    // The image is copied out of the bitmap here, because the handle is deleted on the next line.
    const QImage picture = *kvgdi::BitmapImage(kept);
    EXPECT_TRUE(DeleteObject(kept));
    // Counted after the test's own handle is gone, so that any surplus at the end comes from the
    // bar.
    const std::size_t gdiObjects = kvgdi::LiveObjectCount();
    // A null picture under the same name makes the load fail while the button is being built.
    kvgdi::RegisterBitmapResource("diskhdd", QImage());
    TDrivePanel* bar = NewBar();
    // The real picture goes back before any check, so a failing check cannot leave the shared
    // resource empty.
    kvgdi::RegisterBitmapResource("diskhdd", picture);
    EXPECT_TRUE(Button(bar, 'C')->Glyph().isNull());
    EXPECT_EQ(Button(bar, 'C')->Width(), 36) << "the button is made all the same";
    // The drives are the same as before, so only a forced build makes new buttons.
    bar->BuildButtons(false, true);
    EXPECT_FALSE(Button(bar, 'C')->Glyph().isNull());
    EXPECT_EQ(kvgdi::LiveObjectCount(), gdiObjects) << "the loaded bitmaps are given back";
}

TEST_F(DriveBar, RebuildsOnlyWhenDrivesOrSlotsChangeAndKeepsState)
{
    Build(Folders("E"));
    kvtest::OpenRecordingSlots(0);
    TDrivePanel* bar = NewBar(true);
    bar->SetInfoText("12 MB free");
    bar->SetActiveDrive('e');
    // The hint serves as a marker: a freshly built C button has an empty one, so the text survives
    // only as long as the button does.
    Button(bar, 'C')->Hint = "same button";

    bar->BuildButtons(true, false);
    EXPECT_EQ(Button(bar, 'C')->Hint, "same button") << "nothing changed: the buttons stay";

    // Bit 3 opens slot 3, which is a change although the drives stay the same.
    kvtest::OpenRecordingSlots(0x0008);
    bar->BuildButtons(true, false);
    EXPECT_EQ(Captions(bar), "cdez3");
    EXPECT_EQ(bar->GetActiveDrive(), 'E') << "the down state survives a rebuild";
    EXPECT_EQ(bar->GetInfoText(), "12 MB free");

    // Without its folder E is no longer a drive. It was the pressed one, so after the rebuild no
    // drive is active.
    std::filesystem::remove_all(base + "/driveE");
    bar->BuildButtons(true, false);
    EXPECT_EQ(Captions(bar), "cdz3");
    EXPECT_EQ(bar->GetActiveDrive(), '\0');

    Button(bar, 'C')->Hint = "same button";
    bar->BuildButtons(false, false);
    EXPECT_EQ(Button(bar, 'C')->Hint, "") << "another root/up choice is a change";
    EXPECT_EQ(bar->RootButton, nullptr);
    EXPECT_EQ(bar->InfoPanel, nullptr);
    EXPECT_EQ(bar->GetInfoText(), "");
    // There is no info panel to take the text now; the call must simply return.
    bar->SetInfoText("ignored");
}

TEST_F(DriveBar, ClicksReportTheCaptionCharacter)
{
    Build();
    TDrivePanel* bar = NewBar(true);
    std::vector<char> clicked;
    // The handler gets the bar as sender, not the button, and the character as the caption has it:
    // 'd', while ActiveDrive answers 'D'.
    bar->OnDriveClick = [&](TObject* sender, char drive) {
        EXPECT_EQ(sender, bar);
        clicked.push_back(drive);
    };
    ClickAt(Button(bar, 'D'));
    EXPECT_EQ(bar->ActiveDrive(), 'D');
    ClickAt(Button(bar, 'C'));
    EXPECT_EQ(bar->ActiveDrive(), 'C');
    EXPECT_FALSE(Button(bar, 'D')->Down()) << "the group lets the other drive pop up";
    // AllowAllUp would let a second click release the button, so the bar has to press it again
    // itself.
    ClickAt(Button(bar, 'C'));
    EXPECT_TRUE(Button(bar, 'C')->Down()) << "a click on the pressed drive keeps it down";
    // The root and up buttons report '\\' and '.', so one handler serves all buttons.
    ClickAt(bar->RootButton);
    ClickAt(bar->UpButton);
    EXPECT_FALSE(bar->RootButton->Down());
    EXPECT_EQ(clicked, (std::vector<char>{'d', 'c', 'c', '\\', '.'}));
    // A null sender is no button and must report nothing: the count stays at 5.
    bar->DriveButtonClick(nullptr);
    EXPECT_EQ(clicked.size(), 5u);

    std::vector<std::tuple<char, int, int>> right;
    bar->OnDriveRightClick = [&](TObject*, char drive, int x, int y) { right.emplace_back(drive, x, y); };
    Button(bar, 'D')->Perform(WM_RBUTTONDOWN, MK_RBUTTON, MakePointParam(3, 3));
    Button(bar, 'D')->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakePointParam(3, 3));
    Button(bar, 'D')->Perform(WM_LBUTTONUP, 0, MakePointParam(3, 3));
    POINT p{};
    // Perform does not move the real cursor, so reading it afterwards gives the position the
    // handler was told. That is a screen position, not the point (3, 3) in the message.
    GetCursorPos(&p);
    ASSERT_EQ(right.size(), 1u) << "only the right button reports";
    EXPECT_EQ(right[0], std::make_tuple('d', static_cast<int>(p.x), static_cast<int>(p.y)));
}

// A click whose handler rebuilds the bar (a connection it opened): the clicked button leaves the
// bar at once, and is freed only after its click is over.
TEST_F(DriveBar, AClickThatRebuildsTheBarLetsItsButtonFinishTheClick)
{
    Build();
    TDrivePanel* bar = NewBar();
    TMySpeedButton* clicked = Button(bar, 'D');
    // A QPointer turns null when its widget is destroyed, so the test can ask about the old button
    // without touching freed memory.
    QPointer<QWidget> old(clicked->Widget());
    int rebuilt = 0;
    bar->OnDriveClick = [&](TObject*, char) {
        // The forced build replaces the D button while its own mouse-up message is still being
        // handled.
        bar->BuildButtons(false, true);
        ++rebuilt;
    };
    ClickAt(clicked);
    ASSERT_EQ(rebuilt, 1);
    ASSERT_FALSE(old.isNull()) << "the clicked button outlives its own click";
    EXPECT_TRUE(old->isHidden());
    // The old button is known to be alive here, so the new one cannot have received the same
    // address by chance.
    EXPECT_NE(Button(bar, 'D'), clicked);
    EXPECT_TRUE(Button(bar, 'D')->Down()) << "the new button is the pressed drive";
    EXPECT_EQ(bar->ActiveDrive(), 'D');
    // No event loop runs in the test, so the pending deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull()) << "freed once the click is over";
}

TEST_F(DriveBar, ActiveDriveTakesOnlyLettersWithButtons)
{
    Build();
    TDrivePanel* bar = NewBar();
    EXPECT_EQ(bar->GetActiveDrive(), '\0');
    // The rows run on one bar: after 'd' the next four must all leave D pressed, until 'C' moves
    // it. Q has no drive here and slot 5 is not open.
    struct Row {
        char set;
        char expected;
    } rows[] = {{'d', 'D'}, {'Q', 'D'}, {'!', 'D'}, {'5', 'D'}, {'\0', 'D'}, {'C', 'C'}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.set);
        bar->SetActiveDrive(r.set);
        EXPECT_EQ(bar->GetActiveDrive(), r.expected);
    }
}

TEST_F(DriveBar, DriveAtPointMatchesLetterButtonsOnly)
{
    Build();
    kvtest::OpenRecordingSlots(0x0001);
    TDrivePanel* bar = NewBar(true);
    bar->SetFlatButtons(true);
    // Buttons: c at 0, d at 38, z at 76, slot 0 at 114, root at 152.
    EXPECT_EQ(bar->DriveAtPoint(5, 5), 'C');
    EXPECT_EQ(HotSpeedButton, Button(bar, 'C')) << "the drive under a drag is hot-tracked";
    // D covers 38 to 73, so 73 is its last column; 74 already lies in the gap before Z.
    EXPECT_EQ(bar->DriveAtPoint(38 + 35, 22), 'D');
    EXPECT_EQ(bar->DriveAtPoint(38 + 36, 5), '\0') << "the right edge is outside";
    EXPECT_EQ(bar->DriveAtPoint(80, 5), 'Z');
    EXPECT_EQ(bar->DriveAtPoint(118, 5), '\0') << "a connection slot";
    EXPECT_EQ(bar->DriveAtPoint(bar->RootButton->Left() + 1, 5), '\0');
    // A flat bar of one row is 27 high, so this point is below it.
    EXPECT_EQ(bar->DriveAtPoint(5, 30), '\0');
}

TEST_F(DriveBar, HintsFromSettingsNetworkAndSlots)
{
    std::filesystem::create_directories(base + "/net/sub");
    // N: points to a folder below the mount point, so its hint must join the rest of the path to
    // the share: server:/export and sub become \\server\export\sub.
    Build("N=" + base + "/net/sub\n", MountLine(1, base + "/net", "nfs", "server:/export"));
    // Written before the bar exists, because configured hints are read while the buttons are
    // built.
    WritePrivateProfileString("DriveHints", "D", "Data disk", SettingsFilePath);
    WritePrivateProfileString("DriveHints", "1", "My server", SettingsFilePath);
    // The bits 1 and 2 open the slots 1 and 2; only slot 1 has a configured hint, so slot 2 falls
    // back to its connection's user and host.
    kvtest::OpenRecordingSlots(0x0006);
    TDrivePanel* bar = NewBar();
    EXPECT_EQ(Button(bar, 'D')->Hint, "Data disk") << "a configured hint is set when built";
    EXPECT_TRUE(Button(bar, 'D')->ShowHint);

    struct Row {
        char letter;
        const char* hint;
    } rows[] = {
        {'C', " "},  // a fixed drive without a label
        {'D', "Data disk"},
        {'N', "\\\\server\\export\\sub"},
        {'1', "My server"},
        {'2', "user@host2"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.letter);
        TMySpeedButton* b = Button(bar, r.letter);
        // With the hint switched off, the mouse move has to fill it in and show it again.
        b->ShowHint = false;
        b->Perform(WM_MOUSEMOVE, 0, MakePointParam(1, 1));
        EXPECT_EQ(b->Hint, r.hint);
        EXPECT_TRUE(b->ShowHint);
    }
    // A hint once built stays until the hints are hidden.
    Button(bar, 'C')->Hint = "kept";
    Button(bar, 'C')->Perform(WM_MOUSEMOVE, 0, MakePointParam(1, 1));
    EXPECT_EQ(Button(bar, 'C')->Hint, "kept");
    bar->HideDriveHints();
    EXPECT_FALSE(Button(bar, 'C')->ShowHint);
    EXPECT_TRUE(Button(bar, '2')->ShowHint) << "slot buttons keep their hints";
    // Without the drive-bar bit of Tips no hint shows.
    Tips = 1;
    Button(bar, '2')->Perform(WM_MOUSEMOVE, 0, MakePointParam(1, 1));
    EXPECT_FALSE(Button(bar, '2')->ShowHint);
}

TEST_F(DriveBar, ArrangeButtonsInRows)
{
    // Drive buttons are 36 wide (38 with the gap), 20 high; root and up 16 wide.
    struct Row {
        int drives;
        bool rootUp;
        bool flat;
        int width;
        int height;
        int lastLeft, lastTop;   // the last drive button
        int infoLeft, infoTop;   // -1: no info panel
        const char* note;
    };
    // One row is 25 high and each further row adds 22, which gives 47 and 69. Laid out this way
    // the first button starts at 1, so the third of a row is at 1 + 2 * 38 = 77. A width of 114
    // holds exactly three.
    const Row rows[] = {
        {6, false, false, 114, 47, 77, 25, -1, -1, "three per row: the row opened after the sixth is dropped"},
        {5, false, false, 114, 47, 39, 25, -1, -1, "a half-full second row"},
        {3, false, true, 800, 27, 77, 3, -1, -1, "one row, flat adds 2"},
        {2, true, false, 800, 25, 39, 3, 114, 3, "root, up and info panel in the first row"},
        {2, true, false, 300, 47, 39, 3, 3, 25, "less than six widths left: the info panel moves down"},
        {3, true, false, 152, 69, 77, 3, 3, 47, "root wraps, then the info panel gets a row too"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        // C and D are there anyway, so only the drives beyond two need folders: 5 gives "EFG".
        Build(Folders(std::string("EFGH").substr(0, static_cast<size_t>(r.drives - 2))));
        // Leaving out Z removes the root drive that the host layer adds, so that the number of
        // buttons equals drives.
        AllowedDrives = "ABCDEFGHIJKLMNOPQRSTUVWXY";
        TDrivePanel* bar = NewBar(r.rootUp);
        bar->SetFlatButtons(r.flat);
        EXPECT_EQ(bar->ArrangeButtons(r.width), r.height);
        EXPECT_EQ(bar->Height(), r.height);
        EXPECT_EQ(bar->Width(), r.width);
        // The letters follow on from C without a gap, so 5 drives end with G.
        const TMySpeedButton* last = Button(bar, "CDEFGH"[r.drives - 1]);
        EXPECT_EQ(last->Left(), r.lastLeft);
        EXPECT_EQ(last->Top(), r.lastTop);
        if (r.infoLeft >= 0) {
            ASSERT_NE(bar->InfoPanel, nullptr);
            EXPECT_EQ(bar->InfoPanel->Left(), r.infoLeft);
            EXPECT_EQ(bar->InfoPanel->Top(), r.infoTop);
            // The panel runs to 5 short of the bar's width, measured from the left gap of 3: at
            // width 300 and left 3 it is 295 wide, at 800 and 114 it is 684.
            EXPECT_EQ(bar->InfoPanel->Width(), r.width - (r.infoLeft - 3) - 5);
            EXPECT_EQ(bar->InfoPanel->Height(), 20);
        }
    }
}

TEST_F(DriveBar, FlatButtonsReachEveryButtonAndTheInfoPanel)
{
    Build();
    TDrivePanel* bar = NewBar(true);
    EXPECT_EQ(bar->InfoPanel->BevelOuter, TPanelBevel::bvLowered);
    bar->SetFlatButtons(true);
    for (TMySpeedButton* b : {Button(bar, 'C'), Button(bar, 'D'), bar->RootButton, bar->UpButton})
        EXPECT_TRUE(b->FlatButton());
    EXPECT_EQ(bar->InfoPanel->BevelOuter, TPanelBevel::bvNone);
    // The forced build makes new buttons and a new info panel, so the flat look must come from the
    // bar and not from the old controls.
    bar->BuildButtons(true, true);
    EXPECT_TRUE(Button(bar, 'C')->FlatButton()) << "rebuilt buttons are flat too";
    EXPECT_EQ(bar->InfoPanel->BevelOuter, TPanelBevel::bvNone);
    EXPECT_EQ(bar->Height(), 27);
}

TEST_F(DriveBar, HoverTimerFollowsTheMouseAndStopsWithAnyButton)
{
    Build();
    TDrivePanel* bar = NewBar();
    bar->SetFlatButtons(true);
    // The hover test compares real screen positions, so the form has to be on the screen.
    form->Show();
    TMySpeedButton* c = Button(bar, 'C');
    const TPoint over = c->ClientToScreen(TPoint{5, 5});
    QCursor::setPos(over.x, over.y);
    if (!c->IsMouseOver())
        GTEST_SKIP() << "this platform does not move the cursor";
    c->Perform(WM_MOUSEMOVE, 0, MakePointParam(5, 5));
    EXPECT_EQ(HotSpeedButton, c);
    EXPECT_NE(SpeedButtonHoverTimer, 0u);
    // Calling the timer procedure directly stands for one tick, so the test neither waits nor
    // depends on timing.
    SpeedButtonTimerProc(0, WM_TIMER, SpeedButtonHoverTimer, 0);
    EXPECT_EQ(HotSpeedButton, c) << "a still mouse keeps the button raised";
    // The frame's top-left pixel: the highlight while raised, the face colour while flat.
    const QRgb face = vcl::QtColor(clBtnFace).rgb(), highlight = vcl::QtColor(clBtnHighlight).rgb();
    ASSERT_NE(face, highlight);
    EXPECT_EQ(c->Widget()->grab().toImage().pixel(0, 0), highlight);
    // Far outside the button, so the next tick finds the mouse gone, flattens the button and ends
    // the timer.
    QCursor::setPos(over.x + 500, over.y + 500);
    SpeedButtonTimerProc(0, WM_TIMER, SpeedButtonHoverTimer, 0);
    EXPECT_EQ(HotSpeedButton, nullptr);
    EXPECT_EQ(SpeedButtonHoverTimer, 0u);
    EXPECT_EQ(c->Widget()->grab().toImage().pixel(0, 0), face);

    QCursor::setPos(over.x, over.y);
    // The timer had stopped, so the button must be made hot again before the rebuild can be tried
    // on a running timer.
    c->Perform(WM_MOUSEMOVE, 0, MakePointParam(5, 5));
    ASSERT_NE(SpeedButtonHoverTimer, 0u);
    bar->BuildButtons(false, true);   // destroys every button, the hot one too
    // A timer left running, or a hot button left set, would lead the next tick to a destroyed
    // button.
    EXPECT_EQ(SpeedButtonHoverTimer, 0u);
    EXPECT_EQ(HotSpeedButton, nullptr);
}

TEST_F(DriveBar, RendersAtItsSize)
{
    Build(Folders("EF"));
    kvtest::OpenRecordingSlots(0x0001);
    for (bool flat : {false, true}) {
        SCOPED_TRACE(flat);
        TDrivePanel* bar = NewBar();
        bar->SetFlatButtons(flat);
        bar->ShowDrives(true);
        bar->SetInfoText("1,234 k of 5,678 k free");
        const int height = bar->ArrangeButtons(640);
        // Counted after the layout and before the grab, so a difference can only come from
        // painting.
        const std::size_t gdiObjects = kvgdi::LiveObjectCount();
        // The grab renders the widget into a pixmap, so the form need not be shown.
        const QPixmap shot = bar->Widget()->grab();
        EXPECT_FALSE(shot.isNull());
        EXPECT_EQ(shot.width(), 640);
        EXPECT_EQ(shot.height(), height);
        EXPECT_EQ(kvgdi::LiveObjectCount(), gdiObjects) << "painting leaks no bitmap";
    }
}

}  // namespace
