// The real-event fixture itself: what one test leaves on the desktop (the clipboard's text, the
// mouse pointer's place) is gone when the next test starts, so tests do not depend on their order.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>

#include "mainwin/realform.h"

namespace {

using RealFixture = RealFormTest;

TEST_F(RealFixture, TheClipboardAndThePointerComeBackForTheNextTest)
{
    const QPoint start = QCursor::pos();
    Start();
    QGuiApplication::clipboard()->setText("left over");
    QCursor::setPos(start + QPoint(123, 45));
    Settle();
    ASSERT_EQ(QCursor::pos(), start + QPoint(123, 45));
    // The end of this test and the start of the next one.
    TearDown();
    SetUp();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    EXPECT_EQ(QCursor::pos(), start);
}

}  // namespace
