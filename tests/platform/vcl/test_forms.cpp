// Forms and controls: components in creation order, the window procedure behind the handle,
// key preview, the close query and the class library's modal loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win16/keystate.h"
#include "platform/win16/screensize.h"
#include "platform/win16/user.h"
#include "vcl_app.h"

namespace {

class Forms : public ::testing::Test {
protected:
    void SetUp() override { EnsureVclApplication(); }
};

TEST_F(Forms, ComponentsKeepCreationOrderAndTheirTags)
{
    TForm form(nullptr);
    auto* a = new TLabel(&form);
    auto* b = new TButton(&form);
    auto* c = new TCheckBox(&form);
    a->Tag = 1;
    b->Tag = 4001;
    c->Tag = 7;
    ASSERT_EQ(form.ComponentCount(), 3);
    EXPECT_EQ(form.Components(0), a);
    EXPECT_EQ(form.Components(1)->Tag, 4001);
    EXPECT_EQ(form.Components(2), c);
    delete b;
    EXPECT_EQ(form.ComponentCount(), 2);
}

TEST_F(Forms, GeometryIsAbsoluteAndFormsHaveAFixedFrame)
{
    TForm form(nullptr);
    form.SetClientWidth(455);
    form.SetClientHeight(169);
    EXPECT_EQ(form.Width(), 455 + 2 * FormFrameX);
    EXPECT_EQ(form.Height(), 169 + FormCaptionY + FormFrameX);
    auto* box = new TGroupBox(&form);
    box->SetParent(&form);
    box->SetBounds(10, 20, 200, 100);
    auto* edit = new TEdit(&form);
    edit->SetParent(box);
    edit->SetBounds(8, 16, 120, 21);
    EXPECT_EQ(edit->Left(), 8);
    EXPECT_EQ(edit->Parent(), box);
    EXPECT_EQ(box->ControlCount(), 1);
}

// The frame a desktop draws around a window's client area, with the title bar above it.
QRect TitleBarFrame(const QWidget& window)
{
    return window.geometry().adjusted(-FormFrameX, -FormCaptionY, FormFrameX, FormFrameX);
}

// A shown form lies wholly on the screen, its title bar too, wherever it was asked to go, and a form
// that placed itself nowhere opens centred on the screen (it has no owner here), not where the
// desktop puts it.
TEST_F(Forms, AShownFormLiesWhollyOnTheScreen)
{
    kvwin::SetScreenSizeForTests(800, 600);
    const struct {
        int left, top;
        bool placed;
        QPoint wantAt;      // where the form stays (its position as given)
        QRect wantFrame;    // or where its frame is moved to (empty: stays)
    } cases[] = {
        {100, 80, true, {100, 80}, {}},               // on the screen: stays
        {700, 500, true, {}, {592, 373, 208, 227}},   // over the right and bottom edges: moved in
        {-50, -20, true, {}, {0, 0, 208, 227}},       // over the left and top edges
        {0, 0, false, {296, 186}, {}},                // never placed: centred
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top));
        TForm form(nullptr);
        form.SetClientWidth(200);
        form.SetClientHeight(200);
        if (c.placed)
            form.SetBounds(c.left, c.top, form.Width(), form.Height());
        form.Show();
        if (c.wantFrame.isEmpty())
            EXPECT_EQ(form.Widget()->pos(), c.wantAt);
        else
            EXPECT_EQ(TitleBarFrame(*form.Widget()), c.wantFrame);
        form.Hide();
    }
    kvwin::SetScreenSizeForTests(0, 0);
}

// Every window of the program with a title bar has it on the screen as it is shown, whoever made
// the window (a message box, a window of the desktop's kit); popups and frameless windows go where
// they are put.
TEST_F(Forms, EveryWindowShownAtTheScreensTopHasItsTitleBarOnIt)
{
    kvwin::SetScreenSizeForTests(800, 600);
    const struct {
        Qt::WindowFlags flags;
        bool titled;
        const char* note;
    } cases[] = {
        {Qt::Window, true, "a plain window"},
        {Qt::Dialog, true, "a dialog"},
        {Qt::Tool, true, "a tool window"},
        {Qt::Window | Qt::FramelessWindowHint, false, "a frameless window"},
        {Qt::ToolTip, false, "a tooltip"},
    };
    {
        SCOPED_TRACE("a form");
        TForm form(nullptr);
        form.SetBounds(300, 0, 208, 227);
        form.Show();
        EXPECT_EQ(TitleBarFrame(*form.Widget()).top(), 0);
        EXPECT_EQ(form.Widget()->pos().x(), 300);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        QWidget window(nullptr, c.flags);
        window.resize(200, 100);
        window.move(300, 0);
        window.show();
        if (c.titled)
            EXPECT_EQ(TitleBarFrame(window).top(), 0) << "moved down by as much as its title bar needs";
        else
            EXPECT_EQ(window.pos().y(), 0);
        EXPECT_EQ(window.pos().x(), 300) << "not moved sideways";
    }
    kvwin::SetScreenSizeForTests(0, 0);
}

TEST_F(Forms, SendMessageReachesTheFormsWindowProcedure)
{
    struct Probe : TForm {
        using TForm::TForm;
        void WndProc(TMessage& m) override
        {
            if (m.Msg == WM_USER + 1) {
                m.Result = 42;
                return;
            }
            TForm::WndProc(m);
        }
    } form(nullptr);
    const HWND h = form.Handle();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(SendMessage(h, WM_USER + 1, 0, 0), 42);
    SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Title"));
    EXPECT_EQ(form.Caption(), "Title");
}

TEST_F(Forms, KeyPreviewSeesKeysFirstAndCanSwallowThem)
{
    TForm form(nullptr);
    form.KeyPreview = true;
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    std::vector<std::string> seen;
    form.OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
        seen.push_back("form");
        if (key == VK_F2)
            key = 0;
    };
    edit->OnKeyDown = [&](TObject*, WORD&, TShiftState) { seen.push_back("edit"); };
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    edit->QtEvent(&f3);
    EXPECT_TRUE(edit->QtEvent(&f2)) << "a swallowed key never reaches the widget";
    EXPECT_EQ(seen, (std::vector<std::string>{"form", "edit", "form"}));
}

TEST_F(Forms, CloseQueryCanRefuseAndTheCloseBoxComesAsSysCommand)
{
    TForm form(nullptr);
    bool allow = false;
    int closes = 0;
    form.OnCloseQuery = [&](TObject*, bool& can) { can = allow; };
    form.OnClose = [&](TObject*, TCloseAction&) { ++closes; };
    form.Show();
    SendMessage(form.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(form.Visible());
    allow = true;
    form.Widget()->close();   // the frame's close box
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(form.Visible());
}

TEST_F(Forms, AltF4ThatNoControlTookClosesTheForm)
{
    TForm form(nullptr);
    int closes = 0;
    form.OnClose = [&](TObject*, TCloseAction&) { ++closes; };
    form.Show();
    SendMessage(form.Handle(), WM_SYSKEYDOWN, VK_F3, static_cast<LPARAM>(ssAlt));
    EXPECT_EQ(closes, 0);
    SendMessage(form.Handle(), WM_SYSKEYDOWN, VK_F4, static_cast<LPARAM>(ssAlt));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(form.Visible());
}

// A form disabled while a short window of its own ran (a copy's progress) loses its focus; the
// desktop may never have moved the activation to that window, so the form stays the active one
// and no activation brings the focus back. Enabled again, it gives the focus to its control.
TEST_F(Forms, AFormEnabledAgainWhileActiveGivesTheFocusBackToItsControl)
{
    TForm form(nullptr);
    auto* first = new TEdit(&form);
    first->SetParent(&form);
    auto* second = new TEdit(&form);
    second->SetParent(&form);
    second->SetTop(40);
    form.Show();
    form.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Widget()->isActiveWindow(); }));
    form.SetActiveControl(second);
    ASSERT_TRUE(second->Widget()->hasFocus());

    EnableWindow(form.Handle(), FALSE);
    EXPECT_EQ(QApplication::focusWidget(), nullptr) << "a disabled form holds no focus";
    EnableWindow(form.Handle(), TRUE);
    EXPECT_TRUE(second->Widget()->hasFocus()) << "the control that had it, not the first one";

    // A form that is not the active window waits for its activation instead.
    TForm other(nullptr);
    other.Show();
    other.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.Widget()->isActiveWindow(); }));
    EnableWindow(form.Handle(), FALSE);
    EnableWindow(form.Handle(), TRUE);
    EXPECT_EQ(QApplication::activeWindow(), other.Widget());
    EXPECT_FALSE(second->Widget()->hasFocus());
}

TEST_F(Forms, CheckBoxCyclesAndRendersAtItsSize)
{
    TForm form(nullptr);
    auto* c = new TCheckBox(&form);
    c->SetParent(&form);
    c->AllowGrayed = true;
    int clicks = 0;
    c->OnClick = [&](TObject*) { ++clicks; };
    c->Toggle();
    EXPECT_EQ(c->State(), TCheckBoxState::cbGrayed);
    c->Toggle();
    EXPECT_EQ(c->State(), TCheckBoxState::cbChecked);
    EXPECT_EQ(clicks, 2);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 100, 20);
    panel->SetCaption("Panel");
    form.SetClientWidth(120);
    form.SetClientHeight(40);
    const QPixmap shot = form.Widget()->grab();
    EXPECT_EQ(shot.width(), 120);
    EXPECT_EQ(shot.height(), 40);
}

TEST_F(Forms, MemoCountsLinesAsTheClassLibraryDoes)
{
    TForm form(nullptr);
    auto* memo = new TMemo(&form);
    memo->SetParent(&form);
    struct Row {
        const char* text;
        int lines;
        const char* last;
        const char* back;   // the text read back
    };
    const Row rows[] = {
        {"", 0, "", ""},
        {"one", 1, "one", "one"},
        {"one\r\n", 1, "one", "one\r\n"},
        {"one\r\ntwo", 2, "two", "one\r\ntwo"},
        {"one\ntwo\rthree", 3, "three", "one\r\ntwo\r\nthree"},
        {"\r\n", 1, "", "\r\n"},
        {"a\r\n\r\nb", 3, "b", "a\r\n\r\nb"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        memo->SetText(r.text);
        EXPECT_EQ(memo->LineCount(), r.lines);
        EXPECT_EQ(memo->Line(r.lines - 1), r.lines > 0 ? r.last : "");
        EXPECT_EQ(memo->Line(r.lines), "") << "past the last line";
        EXPECT_EQ(memo->Text(), r.back);
    }
    int changes = 0;
    memo->OnChange = [&](TObject*) { ++changes; };
    memo->SetText("x");
    EXPECT_GT(changes, 0);
}

}  // namespace
