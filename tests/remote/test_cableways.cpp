// Two copies on the virtual cable, the server in a second process, reached each way the program
// has: through the port device (NT) or the port table (Windows 95), with long names or short.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "cable_link_fixture.h"

namespace {

using kvtest::Bytes;
using kvtest::CableLink;

// The same steps on both ways of reaching the port: the NT way through the port device
// (\\.\LPTTORVELD1), the Windows 95 way through the BIOS printer-port table (0x378); each end
// of the cable on the same way.
struct BranchCase {
    const char* name;
    BYTE nt;
    const char* serverMode;
    bool tableAddress;  // whether the port's address from the table is reported
};

TEST_F(CableLink, TheSameStepsOnBothWaysToThePort)
{
    const BranchCase cases[] = {
        {"NT, the port device", 1, "nt", false},
        {"Windows 95, the port table", 0, "", true},
    };
    const std::string data = Bytes(4097, 21);
    Write("got/out", data);
    for (const BranchCase& c : cases) {
        SCOPED_TRACE(c.name);
        conn_.Disconnect();
        StopServer();
        std::filesystem::remove_all(Home("served/in"));
        std::filesystem::remove_all(Home("got/back"));
        log_.clear();
        IsWinNT = c.nt;
        serverMode_ = c.serverMode;
        StartServer();
        ASSERT_EQ(conn_.Connect(false), 0) << Log();
        EXPECT_EQ(std::count(log_.begin(), log_.end(), "1 port addr: 888"), c.tableAddress ? 1 : 0) << Log();
        conn_.SetDirectory("/");
        EXPECT_TRUE(ListedNames().count("C:")) << Log();
        conn_.SetDirectory("C:\\served");
        ASSERT_EQ(conn_.PutFile("C:\\got\\out", "in", 'I', false, 0), TransferOk) << Log();
        ASSERT_EQ(conn_.GetFile("in", "C:\\got\\back", data.size(), 'I', false), TransferOk) << Log();
        EXPECT_TRUE(Read("served/in") == data);
        EXPECT_EQ(kvtest::RunProgram({"cmp", Home("got/out"), Home("got/back")}), 0);
    }
}

// A client without long names connects with "CONNECT S": the server answers "OK S" and lists
// every name in its short form.
class CableLinkShortNames : public CableLink {
protected:
    void BeforeConnect() override
    {
        savedUnavailable_ = Win32Unavailable;
        Win32Unavailable = 1;
    }
    void TearDown() override
    {
        CableLink::TearDown();
        Win32Unavailable = savedUnavailable_;
    }
    BYTE savedUnavailable_ = 0;
};

TEST_F(CableLinkShortNames, ListsShortNames)
{
    EXPECT_TRUE(conn_.ShortNames);
    bool asked = false;
    for (const std::string& line : log_)
        asked = asked || line == "3 CONNECT S";
    EXPECT_TRUE(asked) << Log();
    Write("served/a long name.text", "x");
    Write("served/SHORT.TXT", "y");
    conn_.SetDirectory("C:\\served");
    const std::set<std::string> names = ListedNames();
    EXPECT_FALSE(names.count("a long name.text")) << Log();
    EXPECT_TRUE(names.count("SHORT.TXT")) << Log();
    // The long name comes as its 8.3 alias: eight characters at most with a "~", and the
    // extension cut to three.
    EXPECT_EQ(names.size(), 3u) << Log();
    for (const std::string& n : names) {
        if (n == ".." || n == "SHORT.TXT")
            continue;
        EXPECT_LE(n.size(), 12u) << n;
        EXPECT_NE(n.find('~'), std::string::npos) << n;
        EXPECT_TRUE(n.ends_with(".TEX")) << n;
    }
}

}  // namespace
