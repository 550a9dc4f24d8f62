// The command-line words of a connection panel become the server's commands.
#include <gtest/gtest.h>

#include <string>

#include "remote/ftpaliases.h"

namespace {

struct AliasCase {
    const char* typed;
    const char* sent;
};

TEST(FtpAliases, TypedWordsBecomeServerCommands)
{
    const AliasCase cases[] = {
        {"md new dir", "MKD new dir"},
        {"cd ..", "CWD .."},
        {"quote any TEXT", "any TEXT"},
        {"chmod 644 a file", "SITE chmod 644 a file"},
        {"Bye", "QUIT"},
        {"closed", "QUITd"},        // a prefix without a blank takes whatever follows
        {"mdtm x", "mdtm x"},       // "MD " needs its blank
        {"STAT", "STAT"},
        {"delete x", "DELE x"},     // "DEL " does not begin "delete x"
        {"retr a b", "GET a b"},
    };
    for (const AliasCase& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string text = c.typed;
        MapFtpCommandAlias(text);
        EXPECT_EQ(text, c.sent);
    }
}

TEST(FtpAliases, TheResultIsCutToItsRoom)
{
    std::string text = "md " + std::string(300, 'x');
    MapFtpCommandAlias(text, 255);
    EXPECT_EQ(text.size(), 255u);
    EXPECT_EQ(text.substr(0, 5), "MKD x");
}

TEST(FtpAliases, ModeDigitsAreOctal)
{
    EXPECT_EQ(ChmodCommandText(0755, "a"), "SITE chmod 755 a");
    EXPECT_EQ(ChmodCommandText(0100644, "b c"), "SITE chmod 644 b c");
}

}  // namespace
