// FTP through a web proxy as a user meets it: a proxy set of method 5 (HTTP proxy with FTP
// support) in the settings, Ctrl+N and a server's address open the server through squid in one
// panel, and F5 copies a file down; squid and vsftpd are started by each test on 127.0.0.1.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

// The program's sockets header before the host's: the host's names are macros.
#include "remote/httpproxyftp.h"
#include "mainwin/realform.h"
#include "remote/ftpini.h"
#include "remote/ftpsession.h"

#include "tests/peers/squid_peer.h"
#include "tests/peers/vsftpd_peer.h"

namespace {

namespace fs = std::filesystem;
using realform::Stroke;

std::string RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen() & 0xff);
    return s;
}

class ProxyWindow : public RealFormTest {
protected:
    void SetUp() override
    {
        RealFormTest::SetUp();
        const std::string served = Host("served"), peers = world.root + "/peers";
        for (const std::string& d : {served, served + "/docs", peers})
            fs::create_directories(d);
        for (const std::string& d : {served, served + "/docs"})
            fs::permissions(d, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
        server = std::make_unique<kvpeer::VsftpdPeer>(peers, served);
        ASSERT_TRUE(server->up) << "vsftpd does not accept connections";
        proxy = std::make_unique<kvpeer::SquidPeer>(peers);
        ASSERT_TRUE(proxy->up) << "squid does not accept connections";
    }
    void TearDown() override
    {
        for (int n = 0; n < SlotCount; ++n)
            FreeSlotConnection(n);
        RealFormTest::TearDown();
    }

    std::unique_ptr<kvpeer::VsftpdPeer> server;
    std::unique_ptr<kvpeer::SquidPeer> proxy;
};

TEST_F(ProxyWindow, CtrlNThroughAnHttpProxyListsTheServerAndF5CopiesAFileDown)
{
    Write("served/big file.bin", RandomBytes(300000, 5));
    Write("served/small.txt", "small");
    Start();
    // Proxy set 1: the web proxy, offered by the new-connection box.
    WriteFtpSetting("firewall", "Method", "5");
    WriteFtpSetting("firewall", "host", proxy->Host());
    WriteFtpSetting("firewall", "default", "1");
    AnswerNextDialog({("ftp://anonymous:guest@" + server->Host() + "/").c_str(), Stroke(Qt::Key_Return)});
    Press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u) << "the address was asked";
    Settle();
    ASSERT_NE(GetSlotConnection(0), nullptr);
    EXPECT_NE(dynamic_cast<THttpProxyFtp*>(GetSlotConnection(0)), nullptr) << "the slot goes through the proxy";
    EXPECT_EQ(Names(LeftPanel), (std::vector<std::string>{"..", "docs", "big file.bin", "small.txt"}));

    CursorTo("big file.bin");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Download to:" the other panel's folder
    Press(Qt::Key_F5);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(RunToolIn(".", "md5sum < 'right/big file.bin'"), RunToolIn(".", "md5sum < 'served/big file.bin'"));
    Settle();
    EXPECT_NE(RowOf(RightPanel, "big file.bin"), -1) << "the local panel was re-read";
}

}  // namespace
