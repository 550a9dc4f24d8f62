// FTP through a web proxy against real peers: squid, started by the test from a config in the
// test's temporary folder, in front of vsftpd (anonymous, also started by the test). The listing
// must equal vsftpd's folder, a download must match by md5sum, an upload must arrive, a missing
// folder must fail, and a DELETE squid refuses must be reported with nothing changed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// The program's sockets header before the host's: the host's names are macros.
#include "remote/httpproxyftp.h"
#include "platform/win16/module.h"
#include "testworld.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "tests/peers/squid_peer.h"
#include "tests/peers/vsftpd_peer.h"

namespace {

namespace fs = std::filesystem;

void EnsureApp()
{
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "squid_test";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

std::string ReadHost(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

std::string RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen() & 0xff);
    return s;
}

using kvpeer::Accepting;
using kvpeer::FreePort;

// A peer program until the test ends; up when it accepts on its port.
bool StartPeer(QProcess& process, const char* program, const QStringList& args, int port)
{
    process.setProgram(program);
    process.setArguments(args);
    process.start();
    if (!process.waitForStarted(5000))
        return false;
    for (int i = 0; i < 200; ++i) {
        if (Accepting(port))
            return true;
        process.waitForFinished(50);  // returns early only when the program ended
    }
    return false;
}

std::string Md5Sum(const std::string& path)
{
    QProcess md5;
    md5.start("md5sum", {QString::fromStdString(path)});
    md5.waitForFinished(30000);
    return md5.readAllStandardOutput().left(32).toStdString();
}

class SquidProxyTest : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        EnsureApp();
        WorldTest::SetUp();
        kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR);
        const std::string dir = TheWorld().Root() + "/peers";
        served = dir + "/served";
        fs::create_directories(served + "/docs");
        for (const std::string& d : {served, served + "/docs"})
            fs::permissions(d, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
        ftpPort = FreePort();
        std::ofstream(dir + "/vsftpd.conf")
            << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << ftpPort
            << "\nbackground=NO\nrun_as_launching_user=YES\nanonymous_enable=YES\nlocal_enable=NO\n"
            << "anon_root=" << served << "\nwrite_enable=YES\nanon_upload_enable=YES\n"
            << "anon_other_write_enable=YES\nanon_world_readable_only=NO\nanon_umask=022\nseccomp_sandbox=NO\n"
            << "xferlog_enable=NO\npasv_enable=YES\nconnect_from_port_20=NO\npasv_address=127.0.0.1\n";
        ASSERT_TRUE(StartPeer(ftp, "vsftpd", {QString::fromStdString(dir + "/vsftpd.conf")}, ftpPort))
            << "vsftpd did not start";
        squid = std::make_unique<kvpeer::SquidPeer>(dir);
        ASSERT_TRUE(squid->up) << "squid did not start";
        proxyPort = squid->port;
    }
    void TearDown() override
    {
        squid.reset();
        ftp.kill();
        ftp.waitForFinished(5000);
        WorldTest::TearDown();
        kvwin::SetLibraryFolderForTests("");
    }
    void Aim(THttpProxyFtp& t)
    {
        t.hostname = "127.0.0.1:" + std::to_string(ftpPort);
        t.username = "anonymous";
        t.FirewallHost = "127.0.0.1:" + std::to_string(proxyPort);
        t.OnStatusMessage = [this](TObject*, const std::string& line, TProtoFtp*, std::int16_t) { log += line + "\n"; };
    }
    std::string Serve(const std::string& name, const std::string& bytes)
    {
        std::ofstream(served + "/" + name, std::ios::binary) << bytes;
        return served + "/" + name;
    }
    std::string Home(const std::string& rel) { return TheWorld().Home() + "/" + rel; }

    QProcess ftp;
    std::unique_ptr<kvpeer::SquidPeer> squid;
    int ftpPort = 0, proxyPort = 0;
    std::string served, log;
};

TEST_F(SquidProxyTest, TheListingIsVsftpdsFolderAndFilesMatchByMd5sum)
{
    const std::vector<std::pair<std::string, std::size_t>> files{{"big file.bin", 3u << 20}, {"data.bin", 300000},
                                                                  {"small.txt", 1234}};
    for (std::size_t i = 0; i < files.size(); ++i)
        Serve(files[i].first, RandomBytes(files[i].second, static_cast<unsigned>(i + 1)));
    THttpProxyFtp t(nullptr);
    Aim(t);
    ASSERT_EQ(t.Connect(false), 0) << log;
    // squid gives sizes in whole kilobytes, rounded up.
    std::vector<std::string> expected{"docs/"}, listed;
    for (const auto& [name, size] : files)
        expected.push_back(name + " " + std::to_string((size + 1023) / 1024 * 1024));
    RemoteSearchRec rec;
    t.FindFirst(0, rec);
    ASSERT_TRUE(t.Success()) << log;
    for (t.FindNext(rec); t.Success(); t.FindNext(rec))
        listed.push_back(std::string(rec.name) + ((rec.attr & 0x10) ? "/" : " " + std::to_string(rec.Size64())));
    t.FindClose(rec);
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);

    for (const auto& [name, size] : files) {
        SCOPED_TRACE(name);
        EXPECT_EQ(t.GetFile(name.c_str(), ("C:\\" + name).c_str(), size, 'I', false), 2) << log;
        EXPECT_EQ(Md5Sum(Home(name)), Md5Sum(served + "/" + name));
    }
    // A resume: the first part is there already. squid 5.7 answers the range with 206 and the
    // right Content-Range but skips the offset twice (it asks the server to restart there and cuts
    // the reply as well), so the bytes it sends belong elsewhere: the file must then stay as it was.
    const std::string whole = RandomBytes(300000, 2);
    std::ofstream(Home("part.bin"), std::ios::binary) << whole.substr(0, 100000);
    if (t.GetFile("data.bin", "C:\\part.bin", 300000, 'I', true) == 2)
        EXPECT_EQ(Md5Sum(Home("part.bin")), Md5Sum(served + "/data.bin"));
    else
        EXPECT_TRUE(ReadHost(Home("part.bin")) == whole.substr(0, 100000));
    // Over an existing file the complete download replaces it.
    EXPECT_EQ(t.GetFile("data.bin", "C:\\small.txt", 300000, 'I', false), 2);
    EXPECT_EQ(Md5Sum(Home("small.txt")), Md5Sum(served + "/data.bin"));
}

TEST_F(SquidProxyTest, UploadsArriveAMissingFolderFailsAndARefusedDeleteChangesNothing)
{
    std::ofstream(Home("up load.bin"), std::ios::binary) << RandomBytes(200000, 7);
    Serve("keep.txt", "keep");
    // squid 5.7 at times aborts on the listing of an empty folder (an assertion in its forwarding
    // when the end of the listing is read before its data), which ends the proxy for the rest of
    // the test: the folder listed holds a file.
    Serve("docs/inside.txt", "inside");
    THttpProxyFtp t(nullptr);
    Aim(t);
    ASSERT_EQ(t.Connect(false), 0) << log;
    EXPECT_EQ(t.PutFile("C:\\up load.bin", "up load.bin", 'I', false, 0), 2) << log;
    EXPECT_EQ(Md5Sum(served + "/up load.bin"), Md5Sum(Home("up load.bin")));

    t.SetDirectory("missing");
    EXPECT_FALSE(t.Success());
    EXPECT_EQ(t.GetDirectory(), "/");
    t.SetDirectory("docs");
    EXPECT_TRUE(t.Success()) << log;
    EXPECT_EQ(t.GetDirectory(), "/docs/");
    t.SetDirectory("..");

    EXPECT_FALSE(t.DeleteFile("keep.txt"));
    EXPECT_TRUE(fs::exists(served + "/keep.txt"));
}

} // namespace
