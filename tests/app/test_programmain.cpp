// The program start's unit order, and the units' exit routines on the program's exit chain.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QStyle>

#include <string>
#include <vector>

#include "app/programmain.h"
#include "foundation/langunit.h"
#include "foundation/msgstrings.h"
#include "foundation/runtime.h"
#include "platform/vcl/graphics.h"
#include "testworld.h"

namespace {

TEST(ProgramUnits, InitialiseInTheProgramsOrder)
{
    const std::vector<std::string> expected = {
        "general helpers",
        "32-bit calls",
        "32-bit functions of the file layer",
        "start-up environment",
        "class library keyboard state",
        "language file",
        "message texts",
        "checksums",
        "remote transfer base",
        "connection sessions",
        "FTP transport",
        "ZIP writer",
        "file icons",
        "archive temporary folders",
        "main window procedures",
        "connection panels and commands",
        "later command units",
        "viewer window",
        "configuration",
    };
    std::vector<std::string> names;
    for (const ProgramUnit& unit : ProgramUnits()) {
        names.emplace_back(unit.name);
        EXPECT_NE(unit.init, nullptr) << unit.name;
    }
    EXPECT_EQ(names, expected);
}

class ExitChainOfUnits : public kvtest::WorldTest {};

TEST_F(ExitChainOfUnits, TextUnitsFreeTheirTextsThroughTheExitChain)
{
    InitLanguageUnit();
    InitMessageStrings();
    // 656 is the first of the common texts.
    EXPECT_STRNE(MessageString(656), "");
    RunExitProcs();
    EXPECT_STREQ(MessageString(656), "") << "freed at program end";
}

// The program's application object has the look its forms are laid out for: the classic style
// and the default form font, not the desktop's.
TEST(ProgramStart, TheApplicationHasTheClassicStyleAndTheFormFont)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr) << "no other test of this program makes one";
    static int argc = 1;
    static char name[] = "korvane";
    static char* argv[] = {name, nullptr};
    const std::unique_ptr<QApplication> app = StartApplication(argc, argv);
    EXPECT_EQ(QApplication::style()->name().toLower().toStdString(), "windows");
    EXPECT_EQ(QApplication::font().toString().toStdString(), TFont().ToQFont().toString().toStdString());
}

}  // namespace
