// The main form's layout over window sizes, layout switches, arrangements and dividers: every
// visible control inside its parent's client area, no two visible siblings overlapping, and the
// panel widths as the split computes them. A picture of each case is kept in the build folder.
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "mainform_world.h"
#include "foundation/drivebar.h"

namespace {

// Takes the main form through each pairing of kSizes and kVariants, with a new form for each pair
// and one set of checks run on it. A variant changes layout globals or the form's divider before
// the first ArrangeControls; then the window gets its size, the form is arranged and resized, and
// CheckChildren walks its controls. Variants that write globals outlive the form they were applied
// to, so the globals are reset before the next one is made. Two further tests switch one flag on a
// living form and arrange it again.
struct Variant {
    const char* name;
    void (*apply)(TKORVANE& f);
};

void AllOn(TKORVANE&)
{
    // Starting from default flags keeps out whatever was set before; DriveBar1 is then on whatever
    // its default is.
    LayoutFlags = TLayoutFlags();
    LayoutFlags.DriveBar1 = 1;
}
void AllOff(TKORVANE&)
{
    TLayoutFlags& l = LayoutFlags;
    l.ButtonBar = l.DriveBar1 = l.DriveBar2 = l.DriveBarFlat = l.InterfaceFlat = l.DriveCombo = 0;
    l.CurDir = l.TabHeader = l.StatusBar = l.CmdLine = l.KeyButtons = l.HistoryHotlistButtons = 0;
}
void Vertical(TKORVANE&) { VerticalArrangement = true; }
void TwoDriveBars(TKORVANE&)
{
    LayoutFlags.DriveBar1 = 1;
    LayoutFlags.DriveBar2 = 1;
}
void TreeSide(TKORVANE&) { PanelState[0].ViewMode = vmTree; }
// The divider counts in thousandths of the width: 0 leaves the left list no room and 1000 the
// right one, and the test expects that list to be hidden.
void Divider0(TKORVANE& f) { f.SetDivider(0); }
void Divider1000(TKORVANE& f) { f.SetDivider(1000); }
void Divider500(TKORVANE& f) { f.SetDivider(500); }

// The test picks out some variants by comparing apply with a function's address, so a variant with
// expectations of its own has to be a named function.
const Variant kVariants[] = {
    {"allon", &AllOn},     {"alloff", &AllOff},     {"vertical", &Vertical}, {"twobars", &TwoDriveBars},
    {"tree", &TreeSide},   {"div0", &Divider0},     {"div500", &Divider500}, {"div1000", &Divider1000},
};

// w and h leave out the frame and caption, which are added before SetBounds. A maximised row uses
// neither, hence its zeros.
struct Size {
    int w, h;
    bool maximised;
    const char* name;
};
const Size kSizes[] = {{20, 20, false, "20x20"},       {640, 480, false, "640x480"},
                       {1024, 768, false, "1024x768"}, {1920, 1080, false, "1920x1080"},
                       {0, 0, true, "maximised"}};

bool HasArea(const TControl* c) { return c->Width() > 0 && c->Height() > 0; }

// Whether the control is seen: it and its parents visible and of some size.
bool Seen(const TControl* c)
{
    // The topmost control has no parent, so it is held to its visibility alone and not to its
    // area.
    for (const TControl* p = c; p != nullptr; p = p->Parent())
        if (!p->Visible() || (p->Parent() != nullptr && !HasArea(p)))
            return false;
    return true;
}

bool Overlap(const TControl* a, const TControl* b)
{
    // Touching edges do not count: for a at 0 with width 10 and b at 10, the test 10 < 0 + 10
    // fails.
    return a->Left() < b->Left() + b->Width() && b->Left() < a->Left() + a->Width() &&
           a->Top() < b->Top() + b->Height() && b->Top() < a->Top() + a->Height();
}

// Negative sizes fail in either mode; bounds and overlaps are checked only when strict, since a
// tiny window cannot hold its controls. clientTop is the lowest Top allowed, 0 for nested panels.
void CheckChildren(const TWinControl* parent, int clientTop, const std::string& where, bool strict)
{
    std::vector<const TControl*> seen;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        const TControl* c = parent->Controls(i);
        EXPECT_GE(c->Width(), 0) << where << " " << c->Name;
        EXPECT_GE(c->Height(), 0) << where << " " << c->Name;
        if (!Seen(c))
            continue;
        // The drive list is placed off the panel's edge when it is hidden; a shown one is inside.
        if (strict) {
            EXPECT_GE(c->Left(), 0) << where << " " << c->Name;
            EXPECT_GE(c->Top(), clientTop) << where << " " << c->Name;
            EXPECT_LE(c->Left() + c->Width(), parent->ClientWidth()) << where << " " << c->Name;
            EXPECT_LE(c->Top() + c->Height(), parent->ClientHeight()) << where << " " << c->Name;
        }
        // The list holds only the visible siblings already passed, so each pair is compared once.
        for (const TControl* other : seen)
            if (strict)
                EXPECT_FALSE(Overlap(c, other)) << where << " " << c->Name << " / " << other->Name;
        seen.push_back(c);
        // The walk goes down only into a TMyPanel with "Panel" in its name; the children of other
        // controls are not looked at.
        if (auto* w = dynamic_cast<const TWinControl*>(c))
            if (dynamic_cast<const TMyPanel*>(c) != nullptr && c->Name.find("Panel") != std::string::npos)
                CheckChildren(w, 0, where + "/" + c->Name, strict);
    }
}

class MainLayout : public MainFormWorld {};

TEST_F(MainLayout, EveryCaseFitsItsWindow)
{
    const QString folder = QStringLiteral(KV_PROGRAM_DIR "/../tests/layout");
    QDir().mkpath(folder);
    for (const Size& size : kSizes) {
        for (const Variant& v : kVariants) {
            const std::string name = std::string(size.name) + "-" + v.name;
            SCOPED_TRACE(name);
            ResetGlobals();
            TKORVANE& f = Make();
            v.apply(f);
            f.ArrangeControls();
            if (size.maximised) {
                f.SetWindowState(TWindowState::wsMaximized);
            } else {
                f.SetWindowState(TWindowState::wsNormal);
                f.SetBounds(0, 0, size.w + 2 * FormFrameX, size.h + FormCaptionY + FormFrameX);
            }
            f.ArrangeControls();
            f.FormResize();
            // The divider variants are applied again after the last resize, so the checks see a
            // divider set at the final width.
            if (v.apply == &Divider0 || v.apply == &Divider500 || v.apply == &Divider1000)
                v.apply(f);
            const bool roomy = f.ClientWidth() >= 300 && f.ClientHeight() >= 200;
            CheckChildren(&f, f.ClientTop(), name, roomy);
            const int cw = f.ClientWidth();
            if (roomy && !VerticalArrangement) {
                // The split: left L, divider 3, right R.
                const int d = f.CurrentDivider();
                // With a client width of 640 and a divider of 500 this gives 500 * 640 / 1000 - 2
                // = 318 on the left and 640 - 318 - 3 = 319 on the right. The clamp keeps a
                // divider of 0 from giving -2.
                const int expectedLeft = std::clamp(d * cw / 1000 - 2, 0, cw - 3);
                const bool setDivider = v.apply == &Divider0 || v.apply == &Divider500 || v.apply == &Divider1000;
                if (!setDivider) {
                    EXPECT_EQ(f.LeftPanel->Width(), expectedLeft);
                    EXPECT_EQ(f.RightPanel->Width(), cw - expectedLeft - 3);
                }
                EXPECT_EQ(f.LeftPanel->Width() + 3 + f.RightPanel->Width(), cw);
                // The function keys share the width in sevenths.
                const int w = f.BottomPanel->Width(), p = (w - 2) / 7;
                // For a width of 640, p is 638 / 7 = 91: the copy key starts at 183, and the exit
                // key takes the remainder, 640 - 546 - 2 = 92.
                EXPECT_EQ(f.idbCopy->Left(), 2 * p + 1);
                EXPECT_EQ(f.idbExit->Width(), w - 6 * p - 2);
            }
            if (v.apply == &Divider0)
                EXPECT_FALSE(f.LeftList->Visible());
            if (v.apply == &Divider1000)
                EXPECT_FALSE(f.RightList->Visible());
            if (v.apply == &TreeSide)
                EXPECT_EQ(f.RightHeader->Height(), 0);
            if (roomy && v.apply == &TwoDriveBars && f.DriveBar(1) != nullptr)
                EXPECT_EQ(f.DriveBar(1)->Left(), cw / 2);
            f.Widget()->grab().save(folder + "/" + QString::fromStdString(name) + ".png");
            // The form goes before the next round resets the globals it was built on.
            form.reset();
        }
    }
}

TEST_F(MainLayout, StatusLinesOffLetTheListsReachThePanelBottom)
{
    TKORVANE& f = Make();
    // The flag changes after the form is made, so the same form has to follow it on the next
    // arrangement.
    LayoutFlags.StatusBar = 0;
    f.ArrangeControls();
    f.FormResize();
    EXPECT_EQ(f.LeftSize->Height(), 0);
    EXPECT_EQ(f.LeftList->Top() + f.LeftList->Height(), f.LeftPanel->Height() - 2);
}

TEST_F(MainLayout, AnEmptyCommandLineHidesWhenItsSwitchIsOff)
{
    TKORVANE& f = Make();
    // Taken while the command line still has its row; the keys must move up from here and later
    // come back to exactly this place.
    const int keysTop = f.idbList->Top();
    LayoutFlags.CmdLine = 0;
    f.ArrangeControls();
    f.FormResize();
    EXPECT_FALSE(CmdLineVisible);
    EXPECT_FALSE(f.CmdLine->Visible());
    EXPECT_LT(f.idbList->Top(), keysTop);
    f.CmdLine->SetText("ls");
    f.CmdLineChange();
    EXPECT_TRUE(CmdLineVisible);
    EXPECT_EQ(f.idbList->Top(), keysTop);
}

}  // namespace
