// Cursors and dialog base units: a conformance table of calls and what Windows answers.
#include "platform/win16/kernelsvc.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

// Pins the answers of LoadCursor, GetDialogBaseUnits and SetCursor; the last is checked through
// Qt's override cursor and so needs an application object.
TEST(KernelSvc, StandardCursorsLoadOthersDoNot)
{
    struct Row {
        HINSTANCE instance;
        WORD id;
        HCURSOR handle;
    };
    // A standard id loads only with instance 0; with any other instance, here 7, even IDC_ARROW
    // gives 0.
    const Row rows[] = {
        {0, IDC_ARROW, IDC_ARROW}, {0, IDC_WAIT, IDC_WAIT}, {0, IDC_IBEAM, IDC_IBEAM},
        {0, 0x1234, 0},            {7, IDC_ARROW, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(LoadCursor(r.instance, r.id), r.handle);
    }
    EXPECT_EQ(LOWORD(GetDialogBaseUnits()), 8);
    EXPECT_EQ(HIWORD(GetDialogBaseUnits()), 16);
}

TEST(KernelSvc, SetCursorShowsTheOverrideCursorAndReturnsThePrevious)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    // Sets a known start, since the next call returns the cursor set before it. The arrow is shown
    // by having no override cursor at all.
    SetCursor(IDC_ARROW);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(SetCursor(IDC_WAIT), static_cast<HCURSOR>(IDC_ARROW));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(SetCursor(IDC_ARROW), static_cast<HCURSOR>(IDC_WAIT));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
