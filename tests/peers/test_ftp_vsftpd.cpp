// The FTP transport against vsftpd, started by the test on 127.0.0.1 from a config in the test's
// temporary folder (unprivileged, anonymous with its password checked against a list): files of
// several sizes down and up again in passive and active mode, a resumed download, a refused
// RETR over an existing file, a refused password, and the remote folder operations.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>

// The program's sockets header before the host's: the host's names are macros.
#include "remote/tovinftp.h"
#include "remote/listparse.h"
#include "foundation/fileio.h"
#include "foundation/thunks.h"
#include "foundation/transferrate.h"
#include "platform/win16/module.h"
#include "testworld.h"
#include "tests/peers/vsftpd_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Creates the QApplication on the first call and keeps it for the rest of the process; it is never
// deleted. Later calls find the static already set and do nothing, so each SetUp may call this.
void EnsureApp()
{
    static QApplication* app = [] {
        // The last argument 0 leaves a platform that is already set in the environment as it is.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // QApplication holds on to argc and argv for as long as it lives, so they are static and
        // not locals of the lambda.
        static int argc = 1;
        static char name[] = "vsftpd_test";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// Reads the whole file unchanged. A file that cannot be opened gives an empty string, the same as
// an empty file, so a comparison with empty contents does not prove that the file exists.
std::string ReadHost(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

// The same n and seed give the same bytes on every run, as the standard fixes the sequence of
// mt19937. Each byte is the low 8 bits of one output, so a longer string starts with the shorter
// one of the same seed.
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

// Each test gets a fresh world, a server of its own on `port` and the folder `served`, which the
// tests also reach directly as host files. That direct view is what the client's results are
// checked against. `ftp` stays null until a test calls Open or builds a client itself.
class VsftpdTest : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        EnsureApp();
        WorldTest::SetUp();
        kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR);
        const std::string dir = TheWorld().Root() + "/vsftpd";
        served = dir + "/served";
        fs::create_directories(served);
        // Replaces the mode with 0755 outright, so the umask of the test run does not decide who
        // can enter the served folder.
        fs::permissions(served, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        vsftpd = std::make_unique<kvpeer::VsftpdPeer>(dir, served, "tester@korvane");
        ASSERT_TRUE(vsftpd->up) << "vsftpd does not accept connections";
        port = vsftpd->port;
    }
    void TearDown() override
    {
        // The client goes before the server it talks to, and the server before the world whose
        // folder holds its files.
        ftp.reset();
        vsftpd.reset();
        WorldTest::TearDown();
        kvwin::SetLibraryFolderForTests("");
    }
    // Replaces any earlier client with a new one, so settings and handlers of the old one are
    // gone, but `log` keeps growing: a test that searches the log for one connection's lines
    // clears it first. Gives the result of Connect and does not check it.
    std::int16_t Open(const std::string& pass = "tester@korvane", bool passive = true)
    {
        ftp = std::make_unique<TTovinFtp>(nullptr);
        ftp->hostname = "127.0.0.1:" + std::to_string(port);
        ftp->username = "anonymous";
        ftp->password = pass;
        ftp->PassiveMode = passive;
        ftp->UnattendedMode = true;
        // One line per message, the type number first, as in "3 REST 9488". Tests search for these
        // prefixes, so the format must stay.
        ftp->OnStatusMessage = [this](TObject*, const std::string& m, TProtoFtp*, std::int16_t t) {
            log += std::to_string(t) + " " + m + "\n";
        };
        return ftp->Connect(true);
    }
    // The temporary stream is closed at the end of its statement, so the file is complete before
    // the server can be asked for it. A name may contain folders, but they must exist: none are
    // made here, and a failed write is not reported.
    std::string Serve(const std::string& name, const std::string& bytes)
    {
        std::ofstream(served + "/" + name, std::ios::binary) << bytes;
        return served + "/" + name;
    }
    // The host path of a file the client knows under C:\, so "C:\\big.bin" and Home("big.bin") are
    // the same file.
    std::string Home(const std::string& rel) { return TheWorld().Home() + "/" + rel; }

    std::unique_ptr<kvpeer::VsftpdPeer> vsftpd;
    int port = 0;
    std::string served;
    std::unique_ptr<TTovinFtp> ftp;
    std::string log;
};

// Each row makes a round trip: the served file goes down, then the local copy goes up under a
// "back_" name. Both results are compared with the original bytes, so two errors that cancel each
// other out are still caught on the way down.
TEST_F(VsftpdTest, FilesGoDownAndUpByteForByteInBothModes)
{
    const struct {
        std::size_t size;
        char mode;
        bool passive;
    } rows[] = {{0, 'I', true},    {1, 'I', true},    {4097, 'I', true}, {300000, 'I', true},
                {4097, 'I', false}, {300000, 'I', false}, {4097, 'A', true}};
    SetFtpPortRange(0, 0);  // no range for the first rows
    int n = 0;
    for (const auto& r : rows) {
        const std::string name = "f" + std::to_string(n++) + ".bin";
        // The text row holds only letters and one line end, 4098 bytes in all, because a text
        // transfer may convert line ends and random bytes could contain them by chance.
        const std::string bytes = r.mode == 'A' ? std::string(r.size, 'a') + "\n" : RandomBytes(r.size, r.size);
        Serve(name, bytes);
        if (!r.passive) {
            // In active mode the server connects to the client, so these are ports the client
            // listens on. The range has four: from 40000 it would be 40000 to 40003.
            const int from = FreePort();
            SetFtpPortRange(static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(from + 3));
        }
        ASSERT_EQ(Open("tester@korvane", r.passive), ConnectOk) << log;
        EXPECT_EQ(ftp->GetFile(name.c_str(), ("C:\\" + name).c_str(), 0, r.mode, false), TransferOk) << name << log;
        EXPECT_EQ(ReadHost(Home(name)), bytes) << name;
        // Makes sure the transfer really used the mode of the row and did not get through by
        // changing to the other one.
        EXPECT_EQ(ftp->PassiveNow(), r.passive) << name;
        const std::string back = "back_" + name;
        EXPECT_EQ(ftp->PutFile(("C:\\" + name).c_str(), back.c_str(), r.mode, false, 0), TransferOk) << name << log;
        EXPECT_EQ(ReadHost(served + "/" + back), bytes) << name;
        EXPECT_EQ(ftp->Disconnect(), 0);
    }
}

// A resumed download asks again for the last 512 bytes of the partial file and compares them with
// what it has. With 10000 bytes there it restarts at 10000 - 512 = 9488.
TEST_F(VsftpdTest, AResumedDownloadContinuesOnlyItsOwnPartialFile)
{
    const std::string bytes = RandomBytes(20000, 7);
    Serve("big.bin", bytes);
    std::string wrong = bytes.substr(0, 10000);
    // Position 9800 lies between 9488 and 9999, so the repeated bytes differ from the local ones.
    // A change before 9488 would not be seen by this comparison. Flipping a bit makes sure that
    // the byte really changes.
    wrong[9800] ^= 1;  // within the bytes asked for again
    const struct {
        std::string partial;
        std::int16_t result;
        std::string after;  // the local file afterwards
        const char* rest;   // the REST line sent, or null
    } rows[] = {
        {bytes.substr(0, 10000), TransferOk, bytes, "REST 9488"},  // the last 512 bytes again
        {bytes.substr(0, 5000), TransferOk, bytes, nullptr},       // too short: from the start
        {wrong, TransferAborted, wrong, "REST 9488"},              // another file's part stays
    };
    for (const auto& r : rows) {
        // The partial file is written anew for each row, as the row before has completed it or
        // left its own part there.
        std::ofstream(Home("big.bin"), std::ios::binary | std::ios::trunc) << r.partial;
        log.clear();
        ASSERT_EQ(Open(), ConnectOk);
        EXPECT_EQ(ftp->GetFile("big.bin", "C:\\big.bin", bytes.size(), 'I', true), r.result) << log;
        EXPECT_EQ(ReadHost(Home("big.bin")), r.after);
        // Holds in both directions: a row with a REST text must have sent the command, and a row
        // without one must not have. The leading line break ties the type number to the start of a
        // log line.
        EXPECT_EQ(log.find("\n3 REST ") != std::string::npos, r.rest != nullptr) << log;
        if (r.rest != nullptr)
            EXPECT_NE(log.find(r.rest), std::string::npos) << log;
        if (r.result == TransferAborted)
            EXPECT_NE(log.find("6 Source and target different!"), std::string::npos) << log;
        ftp->Disconnect();
    }
}

// The server holds the first 12000 of 30000 bytes, so the upload has 18000 left to append. The
// last argument of PutFile tells it how much the server has; it must match the served file or the
// joined result would be wrong.
TEST_F(VsftpdTest, AnUploadResumesWhereTheServersCopyEnds)
{
    const std::string bytes = RandomBytes(30000, 9);
    std::ofstream(Home("up.bin"), std::ios::binary) << bytes;
    Serve("up.bin", bytes.substr(0, 12000));
    ASSERT_EQ(Open(), ConnectOk);
    EXPECT_EQ(ftp->PutFile("C:\\up.bin", "up.bin", 'I', true, 12000), TransferOk) << log;
    EXPECT_EQ(ReadHost(served + "/up.bin"), bytes);
    EXPECT_NE(log.find("APPE up.bin"), std::string::npos);
    // Complete already: nothing moves.
    EXPECT_EQ(ftp->PutFile("C:\\up.bin", "up.bin", 'I', true, bytes.size()), TransferOk);
    // First and last occurrence being the same means there is exactly one APPE in the log, the one
    // of the first upload. The check before it has already ruled out that both searches found
    // nothing.
    EXPECT_EQ(log.find("APPE up.bin"), log.rfind("APPE up.bin"));
}

// The download is not a resume, so a successful one would replace keep.bin. The local file may
// therefore be emptied only once the server has agreed to send.
TEST_F(VsftpdTest, ARefusedDownloadLeavesTheExistingFile)
{
    std::ofstream(Home("keep.bin"), std::ios::binary) << "precious";
    ASSERT_EQ(Open(), ConnectOk);
    EXPECT_EQ(ftp->GetFile("missing.bin", "C:\\keep.bin", 0, 'I', false), 5);
    EXPECT_EQ(ReadHost(Home("keep.bin")), "precious");
}

// A tree going up into a folder the server has asks about each file it holds: a skipped file
// stays as it was and the rest of the tree still goes up; Cancel ends the tree.
TEST_F(VsftpdTest, ATreeIntoAnExistingFolderSkipsWhatTheAnswerSkips)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        fs::create_directories(Home("tree"));
        std::ofstream(Home(std::string("tree/") + name)) << "new " << name;
    }
    const struct {
        const char* what;
        bool cancel;
        std::int16_t result;
        const char* a;
        const char* b;
        int cUp;  // c.txt, which the server lacks, goes up (1), or not (0); -1: as the folder's order has it
    } rows[] = {
        {"skip a, overwrite b", false, 2, "old a.txt", "new b.txt", 1},
        {"cancel", true, 6, "old a.txt", "old b.txt", -1},
    };
    // Both rows share one connection, so what the client remembers of the first row's folder is
    // still there in the second.
    ASSERT_EQ(Open(), ConnectOk) << log;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // The target is rebuilt on the host, behind the client's back, so that each row starts
        // with old a.txt and b.txt and no c.txt.
        fs::remove_all(served + "/dest");
        fs::create_directories(served + "/dest");
        for (const char* name : {"a.txt", "b.txt"})
            std::ofstream(served + "/dest/" + name) << "old " << name;
        // Without this the second row could work from the cached listing of the first, in which
        // the folder's contents were different.
        ftp->InvalidateDir(ftp->GetDirectory() + "/dest");
        std::vector<std::string> asked;
        // The answers as the tree upload takes them: true overwrites the file asked about, false
        // alone skips it, and false with AutoCancel ends the whole tree. The handler is set again
        // for each row because it refers to that row's own variables.
        ftp->OnRequeststring = [&](TObject*, RequestKind, std::string& text, std::size_t, RequestAutoFlags& flags) {
            asked.push_back(text);
            if (r.cancel) {
                flags = AutoCancel;
                return false;
            }
            return text != "a.txt";
        };
        // Fresh flags for each row, so a choice made in one tree does not answer the questions of
        // the next.
        RequestAutoFlags flags = AutoAsk;
        // Names lowered, as the short names of the file layer come in capitals.
        EXPECT_EQ(ftp->PutDirTree("C:\\tree", "dest", 'I', flags, 2, false), r.result) << log;
        // Only a.txt and b.txt exist on the server, which makes two questions. Cancel at the first
        // question means the second is never asked, whichever of the two files comes first.
        EXPECT_EQ(asked.size(), r.cancel ? 1u : 2u);
        const auto read = [this](const char* name) {
            std::ifstream in(served + "/dest/" + name);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        EXPECT_EQ(read("a.txt"), r.a);
        EXPECT_EQ(read("b.txt"), r.b);
        if (r.cUp >= 0)
            EXPECT_EQ(fs::exists(served + "/dest/c.txt"), r.cUp == 1);
    }
}

// The list of the fixture's server holds another password, so the login fails although the server
// is up. The client must also not count itself as connected afterwards.
TEST_F(VsftpdTest, AWrongPasswordIsRefused)
{
    EXPECT_EQ(Open("nobody@else"), ConnectFailed);
    EXPECT_FALSE(ftp->Connected());
}

// The steps build on each other: Rename and DeleteFile use bare names and need the client back in
// the starting folder, and the folder must be left again before it is removed. The blank in its
// name checks that it survives commands and replies in one piece.
TEST_F(VsftpdTest, FoldersAreMadeEnteredRenamedAndRemoved)
{
    Serve("old.txt", "x");
    ASSERT_EQ(Open(), ConnectOk);
    // Without a chroot the unprivileged server shows its real folders.
    const std::string root = ftp->GetDirectory();
    // Compared with the canonical path because the temporary folder may be reached through a link,
    // while the server reports the resolved path.
    EXPECT_EQ(fs::path(root), fs::canonical(served));
    EXPECT_TRUE(ftp->MakeDir("sub dir"));
    // The outcome of the change is read from Success(), so no other command may come in between.
    ftp->SetDirectory("sub dir");
    EXPECT_TRUE(ftp->Success());
    EXPECT_EQ(ftp->GetDirectory(), root + "/sub dir");
    EXPECT_TRUE(ftp->ChangeDirUp());
    EXPECT_EQ(ftp->GetDirectory(), root);
    EXPECT_TRUE(ftp->Rename("old.txt", "new.txt"));
    EXPECT_TRUE(fs::exists(served + "/new.txt"));
    EXPECT_TRUE(ftp->DeleteFile("new.txt"));
    EXPECT_FALSE(fs::exists(served + "/new.txt"));
    EXPECT_TRUE(ftp->RemoveDir("sub dir"));
    EXPECT_FALSE(fs::exists(served + "/sub dir"));
}

// The packed DOS date and time of t in UTC (vsftpd lists UTC times), to the minute; only the date
// for a time the server shows with its year (more than half a year away).
std::pair<WORD, WORD> ListedDosTime(std::time_t t, std::time_t now)
{
    std::tm u{};
    gmtime_r(&t, &u);
    // Bits 9 to 15 hold the years since 1980, bits 5 to 8 the month and bits 0 to 4 the day.
    // tm_year counts from 1900, hence the 80. 15 January 2024 gives 44 << 9 | 1 << 5 | 15 = 22575.
    const auto date = static_cast<WORD>(((u.tm_year - 80) << 9) | ((u.tm_mon + 1) << 5) | u.tm_mday);
    // A time in the future is also shown with its year, and so without a time of day.
    const bool withYear = t > now || now - t > 182 * 24 * 3600;
    // Hours from bit 11 and minutes from bit 5; the seconds stay 0 because the listing does not
    // show them. 12:34 gives 24576 + 1088 = 25664.
    return {date, withYear ? RemoteNoTime : static_cast<WORD>((u.tm_hour << 11) | (u.tm_min << 5))};
}

// Sets access and modification time alike. A link gets the time itself instead of passing it on to
// its target, which matters as the listing shows the link's own time.
void SetMtime(const std::string& path, std::time_t t)
{
    const timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Every entry FindFirst/FindNext give for the current folder, by name; ".." must come first.
std::map<std::string, RemoteSearchRec> ListAll(TTovinFtp& ftp)
{
    // LastFileError is shared state that each find call sets, so it is read directly after the
    // call. The loop stops at any value other than RemoteFindOk; the check after it tells a proper
    // end from an error. ".." is checked but not put into the map, so the map can be compared with
    // the served folder.
    std::map<std::string, RemoteSearchRec> entries;
    RemoteSearchRec rec;
    ftp.FindFirst(0, rec);
    EXPECT_EQ(LastFileError, RemoteFindOk);
    EXPECT_STREQ(rec.name, "..");
    for (ftp.FindNext(rec); LastFileError == RemoteFindOk; ftp.FindNext(rec))
        EXPECT_TRUE(entries.emplace(rec.name, rec).second) << "listed twice: " << rec.name;
    EXPECT_EQ(LastFileError, RemoteFindNoMore);
    ftp.FindClose(rec);
    return entries;
}

TEST_F(VsftpdTest, AListingAgreesWithTheServedFiles)
{
    const std::time_t now = std::time(nullptr);
    // Two days back is well inside the half year for which the time of day is listed. The division
    // cuts to a whole minute, as the listing has no seconds: 100019 becomes 99960.
    const std::time_t recent = (now - 2 * 24 * 3600) / 60 * 60;
    // Noon on 15 January of last year is at least 350 days ago on any day the test runs, so the
    // file is always listed with its year. timegm reads the fields as UTC, matching the times the
    // server lists.
    const std::time_t lastYear = [&] {
        std::tm t{};
        gmtime_r(&now, &t);
        std::tm j{};
        j.tm_year = t.tm_year - 1;
        j.tm_mon = 0;
        j.tm_mday = 15;
        j.tm_hour = 12;
        return timegm(&j);
    }();
    Serve("plain.txt", RandomBytes(5000, 1));
    Serve("with blank.txt", "");
    Serve("two  blanks and more.dat", RandomBytes(70000, 2));
    Serve("old.txt", "last year");
    fs::create_directory(served + "/sub folder");
    fs::create_symlink("plain.txt", served + "/link");
    // Done after everything in the folder has been created, since each write sets a new time. The
    // change of permissions below leaves the modification time alone.
    for (const auto& e : fs::directory_iterator(served))
        SetMtime(e.path().string(), e.path().filename() == "old.txt" ? lastYear : recent);
    // Mode 0640 differs from what a new file usually gets, so the comparison of modes below cannot
    // pass on a fixed default.
    fs::permissions(served + "/plain.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    ASSERT_EQ(Open(), ConnectOk) << log;
    const auto entries = ListAll(*ftp);
    std::set<std::string> names, served_names;
    for (const auto& [name, rec] : entries)
        names.insert(name);
    for (const auto& e : fs::directory_iterator(served))
        served_names.insert(e.path().filename().string());
    EXPECT_EQ(names, served_names) << log;
    for (const auto& [name, rec] : entries) {
        // lstat describes a link itself, as the listing does; stat would give the size and type of
        // plain.txt for "link".
        struct stat st {};
        ASSERT_EQ(::lstat((served + "/" + name).c_str(), &st), 0) << name;
        // Folders and links are listed without a size.
        EXPECT_EQ(rec.Size64(), S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0u) << name;
        EXPECT_EQ((rec.attr & ListingAttrDir) != 0, S_ISDIR(st.st_mode)) << name;
        EXPECT_EQ((rec.attr & ListingAttrLink) != 0, S_ISLNK(st.st_mode)) << name;
        EXPECT_EQ(rec.mode, st.st_mode & 0777) << name;
        const auto [date, time] = ListedDosTime(st.st_mtime, now);
        EXPECT_EQ(rec.date, date) << name;
        EXPECT_EQ(rec.time, time) << name;
    }
    EXPECT_EQ(entries.at("old.txt").time, RemoteNoTime);  // the last year's file shows its year
    EXPECT_NE(entries.at("plain.txt").time, RemoteNoTime);

    // A second listing of the folder comes from the cache until the folder is marked outdated.
    Serve("later.txt", "x");
    EXPECT_EQ(ListAll(*ftp).count("later.txt"), 0u);
    ftp->InvalidateDir(ftp->GetDirectory());
    EXPECT_EQ(ListAll(*ftp).count("later.txt"), 1u);
}

// The links inside the tree point at a file and a folder outside it. A client that entered
// "dirlink" would delete keepdir/inner.txt, so that file being intact is the real proof.
TEST_F(VsftpdTest, ATreeIsRemovedWithoutFollowingItsLinks)
{
    const std::string tree = served + "/tree";
    fs::create_directories(tree + "/sub dir/deeper");
    fs::create_directories(served + "/keepdir");
    Serve("keep.txt", "kept");
    Serve("keepdir/inner.txt", "kept too");
    Serve("tree/a.txt", "a");
    Serve("tree/sub dir/b.txt", "b");
    Serve("tree/sub dir/deeper/c.bin", RandomBytes(3000, 3));
    fs::create_directory(tree + "/empty");
    // A relative target counts from the folder the link is in, so this one means keep.txt directly
    // below the served folder.
    fs::create_symlink("../keep.txt", tree + "/ln");
    fs::create_symlink("../keepdir", tree + "/dirlink");

    ASSERT_EQ(Open(), ConnectOk) << log;
    const std::string root = ftp->GetDirectory();
    std::vector<std::string> trashed;
    // Deletions are reported with "TRASH" as their target and the bare name as source. Other
    // messages are ignored.
    ftp->OnFileTransferMessage = [&](TObject*, const std::string& source, const std::string& target) {
        if (target == "TRASH")
            trashed.push_back(source);
    };
    EXPECT_TRUE(ftp->RemoveDirTree("tree")) << log;
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_EQ(ReadHost(served + "/keep.txt"), "kept");
    EXPECT_EQ(ReadHost(served + "/keepdir/inner.txt"), "kept too");
    // Sorted because the order of deletion follows the listings. The expected names contain both
    // links, removed like files, and none of the folders.
    std::sort(trashed.begin(), trashed.end());
    EXPECT_EQ(trashed, (std::vector<std::string>{"a.txt", "b.txt", "c.bin", "dirlink", "ln"}));
    EXPECT_EQ(ftp->GetDirectory(), root);

    EXPECT_FALSE(ftp->RemoveDirTree("no such folder"));
}

// A proxy started from a config in the test's folder; stopped with the test.
class Proxy {
public:
    // A started process is not yet listening, so the port is tried until it accepts: at most 100
    // times with pauses of 50 ms, about 5 seconds. If the program is not installed, the loop is
    // skipped and `up` stays false, which callers must check before they use the proxy.
    Proxy(const std::string& program, const QStringList& args, int port)
    {
        process.setProgram(QString::fromStdString(program));
        process.setArguments(args);
        process.start();
        started = process.waitForStarted(5000);
        for (int i = 0; i < 100 && started && !up; ++i) {
            up = Accepting(port);
            if (!up)
                process.waitForFinished(50);  // returns early only when the proxy ended
        }
    }
    // Waits after the kill so that the process is gone before its QProcess is destroyed.
    ~Proxy()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    QProcess process;
    bool started = false;
    bool up = false;
};

// Writes the config into dir, which must exist, and then starts the proxy. "-d" keeps tinyproxy in
// the foreground; otherwise the process held here would end at once and the destructor could not
// stop the real one.
std::unique_ptr<Proxy> StartTinyproxy(const std::string& dir, int port, bool withLogin)
{
    std::ofstream(dir + "/tinyproxy.conf") << "Port " << port << "\nListen 127.0.0.1\nTimeout 60\nMaxClients 20\n"
                                           << "Allow 127.0.0.1\nLogLevel Critical\nUser root\nGroup root\n"
                                           << (withLogin ? "BasicAuth proxyuser proxypass\n" : "");
    return std::make_unique<Proxy>("tinyproxy", QStringList{"-d", "-c", QString::fromStdString(dir + "/tinyproxy.conf")},
                                   port);
}

// Like StartTinyproxy, for a SOCKS proxy without a login. "bind" and "bindreply" are allowed
// besides "connect" because in active mode the FTP server connects back through the proxy.
std::unique_ptr<Proxy> StartDante(const std::string& dir, int port)
{
    std::ofstream(dir + "/danted.conf")
        << "logoutput: " << dir << "/danted.log\ninternal: 127.0.0.1 port = " << port << "\nexternal: 127.0.0.1\n"
        << "clientmethod: none\nsocksmethod: none\nuser.privileged: root\nuser.unprivileged: root\n"
        << "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
        << "socks pass { from: 0.0.0.0/0 to: 0.0.0.0/0 command: connect bind bindreply }\n";
    return std::make_unique<Proxy>("danted", QStringList{"-f", QString::fromStdString(dir + "/danted.conf"), "-N", "1"},
                                   port);
}

TEST_F(VsftpdTest, TransfersGoThroughEachProxy)
{
    const std::string dir = TheWorld().Root() + "/vsftpd";
    const int httpPort = FreePort();
    const auto http = StartTinyproxy(dir, httpPort, false);
    const int socksPort = FreePort();
    const auto socks = StartDante(dir, socksPort);
    ASSERT_TRUE(http->up && socks->up) << "tinyproxy or danted did not start";
    // The HTTP proxy has only a passive row, since HTTP has no counterpart to the SOCKS bind
    // request that lets a server connect back. The SOCKS modes are run both ways.
    const struct {
        std::int16_t mode;
        int port;
        bool passive;
    } rows[] = {{9, httpPort, true}, {6, socksPort, true}, {7, socksPort, true}, {6, socksPort, false}, {7, socksPort, false}};
    int n = 0;
    for (const auto& r : rows) {
        const std::string name = "p" + std::to_string(n++) + ".bin";
        // n has already moved on, so p0.bin is made with seed 1. Every row has its own contents,
        // and a file left by another row cannot pass for this one.
        const std::string bytes = RandomBytes(70000, static_cast<unsigned>(n));
        Serve(name, bytes);
        // Built here and not with Open, as the firewall fields have to be set before Connect.
        ftp = std::make_unique<TTovinFtp>(nullptr);
        ftp->hostname = "127.0.0.1:" + std::to_string(port);
        ftp->username = "anonymous";
        ftp->password = "tester@korvane";
        ftp->FirewallMode = r.mode;
        ftp->FirewallHost = "127.0.0.1:" + std::to_string(r.port);
        ftp->PassiveMode = r.passive;
        ftp->UnattendedMode = true;
        log.clear();
        ftp->OnStatusMessage = [this](TObject*, const std::string& m, TProtoFtp*, std::int16_t t) {
            log += std::to_string(t) + " " + m + "\n";
        };
        ASSERT_EQ(ftp->Connect(true), ConnectOk) << r.mode << log;
        EXPECT_EQ(ftp->GetFile(name.c_str(), ("C:\\" + name).c_str(), 0, 'I', false), TransferOk) << r.mode << log;
        EXPECT_EQ(ReadHost(Home(name)), bytes) << r.mode;
        EXPECT_EQ(ftp->PassiveNow(), r.passive) << r.mode;
        EXPECT_EQ(ftp->PutFile(("C:\\" + name).c_str(), ("back_" + name).c_str(), 'I', false, 0), TransferOk)
            << r.mode << log;
        EXPECT_EQ(ReadHost(served + "/back_" + name), bytes) << r.mode;
        ftp->Disconnect();
    }
}

TEST_F(VsftpdTest, AnHttpProxyAsksForItsLogin)
{
    const std::string dir = TheWorld().Root() + "/vsftpd";
    const int httpPort = FreePort();
    const auto http = StartTinyproxy(dir, httpPort, true);
    ASSERT_TRUE(http->up) << "tinyproxy did not start";
    std::vector<std::string> asked;
    for (const bool answer : {false, true}) {
        // A new client for each round, so nothing from the refused login can help the second one.
        ftp = std::make_unique<TTovinFtp>(nullptr);
        ftp->hostname = "127.0.0.1:" + std::to_string(port);
        ftp->username = "anonymous";
        ftp->password = "tester@korvane";
        ftp->FirewallMode = 9;
        ftp->FirewallHost = "127.0.0.1:" + std::to_string(httpPort);
        ftp->UnattendedMode = true;
        // The text is filled in even in the round that returns false, which shows that the return
        // value decides and not the text.
        ftp->OnRequeststring = [&](TObject*, RequestKind kind, std::string& text, std::size_t, RequestAutoFlags&) {
            asked.push_back(std::to_string(static_cast<int>(kind)));
            text = kind == RequestKind::FirewallUserName ? "proxyuser" : "proxypass";
            return answer;
        };
        log.clear();
        ftp->OnStatusMessage = [this](TObject*, const std::string& m, TProtoFtp*, std::int16_t t) {
            log += std::to_string(t) + " " + m + "\n";
        };
        EXPECT_EQ(ftp->Connect(false), answer ? ConnectOk : ConnectFailed) << log;
        EXPECT_EQ(log.find("proxypass"), std::string::npos);  // the credentials never reach the log
        ftp->Disconnect();
    }
    // The first entry is from the refused round, where one refusal ends the login without a second
    // question. The other two are the user name and password questions of the round that succeeds.
    EXPECT_EQ(asked, (std::vector<std::string>{"9", "9", "7"}));
}

// A second server beside the fixture's, serving a folder of its own, and a connection to it.
class TwoServers : public VsftpdTest {
protected:
    // The base class comes first because it builds the world in which the second server gets its
    // folder. Both clients are connected when a test body starts.
    void SetUp() override
    {
        VsftpdTest::SetUp();
        const std::string dir2 = TheWorld().Root() + "/vsftpd2";
        served2 = dir2 + "/served";
        fs::create_directories(served2);
        second = std::make_unique<kvpeer::VsftpdPeer>(dir2, served2, "tester@korvane");
        ASSERT_TRUE(second->up) << "the second vsftpd did not start";
        ASSERT_EQ(Open(), ConnectOk);
        other = std::make_unique<TTovinFtp>(nullptr);
        other->hostname = second->Host();
        other->username = "anonymous";
        other->password = "tester@korvane";
        other->UnattendedMode = true;
        ASSERT_EQ(other->Connect(true), ConnectOk);
    }
    void TearDown() override
    {
        // Null when SetUp stopped before the second client was made; TearDown runs even then.
        if (other)
            other->Disconnect();
        other.reset();
        second.reset();
        VsftpdTest::TearDown();
    }
    std::string served2;
    std::unique_ptr<kvpeer::VsftpdPeer> second;
    std::unique_ptr<TTovinFtp> other;
};

TEST_F(TwoServers, FilesAreCopiedServerToServerInBothRoles)
{
    TTovinFtp& other = *this->other;
    const std::string bytes = RandomBytes(123457, 3);
    Serve("fxp.bin", bytes);
    // The client only steers the two control connections, and the bytes pass directly between the
    // servers. One server listens and the other connects to it: with false as the last argument
    // the source listens, with true the target.
    EXPECT_EQ(FxpCopyFile(ftp.get(), &other, "fxp.bin", "copy1.bin", bytes.size(), 'I', false), 0) << log;
    EXPECT_EQ(FxpCopyFile(ftp.get(), &other, "fxp.bin", "copy2.bin", bytes.size(), 'I', true), 0) << log;
    EXPECT_EQ(ReadHost(served2 + "/copy1.bin"), bytes);
    EXPECT_EQ(ReadHost(served2 + "/copy2.bin"), bytes);
    // A missing source: the passive side refuses its RETR.
    EXPECT_EQ(FxpCopyFile(ftp.get(), &other, "missing.bin", "copy3.bin", 0, 'I', false), 4);
    // A name that would inject a command is refused before anything is sent.
    EXPECT_EQ(FxpCopyFile(ftp.get(), &other, "fxp.bin", "x\r\nDELE fxp.bin", 0, 'I', false), 5);
    EXPECT_TRUE(fs::exists(served + "/fxp.bin"));
}

// md5sum's lines for every file below root (by relative path), and the folders, one a line; links
// are left out by the walk and show up as their absence.
std::string TreeSums(const std::string& root)
{
    QStringList files;
    std::string folders;
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).string();
        // Must be asked before is_directory, which follows links and would report a link to a
        // folder as a folder. The iterator itself does not enter linked folders, so a link back up
        // the tree does not make it run in circles.
        if (e.is_symlink())
            names.push_back("link " + rel);
        else if (e.is_directory())
            names.push_back("folder " + rel);
        else
            files << QString::fromStdString(rel);
    }
    // The order of directory iteration is not specified, so both lists are sorted to make two
    // equal trees give equal strings.
    std::sort(names.begin(), names.end());
    files.sort();
    QProcess md5;
    // Run from root, md5sum prints relative paths, and trees in different places can be compared
    // as text.
    md5.setWorkingDirectory(QString::fromStdString(root));
    // There must be at least one file below root: without arguments md5sum reads its standard
    // input and the wait below would run out. The names are passed as a list without a shell, so
    // blanks need no quoting.
    md5.start("md5sum", files);
    EXPECT_TRUE(md5.waitForFinished(10000));
    std::string all = md5.readAllStandardOutput().toStdString();
    for (const auto& n : names)
        all += n + "\n";
    return all;
}

TEST_F(TwoServers, ATreeIsCopiedServerToServerToANewNameInBothRoles)
{
    const std::string tree = served + "/tree";
    fs::create_directories(tree + "/sub/deeper");
    fs::create_directories(tree + "/empty");
    Serve("tree/a.bin", RandomBytes(70000, 11));
    Serve("tree/with blank.txt", "text\n");
    Serve("tree/sub/b.bin", RandomBytes(4097, 12));
    Serve("tree/sub/deeper/c.bin", "c");
    Serve("outside.bin", "not part of the tree");
    // Taken before the links are added, so a link or a linked file that was copied would show up
    // as an extra line.
    const std::string expected = TreeSums(tree);
    // Links are never copied or entered: the server would follow them out of the tree.
    fs::create_symlink("../../outside.bin", tree + "/sub/link.bin");
    // This link leads to a folder that contains the tree itself, so following it would copy the
    // tree into itself again and again.
    fs::create_symlink(served, tree + "/up");
    const std::string start1 = ftp->GetDirectory(), start2 = other->GetDirectory();
    for (const bool passiveTarget : {false, true}) {
        const std::string name = passiveTarget ? "copy passive target" : "copy passive source";
        RequestAutoFlags flags = AutoAsk;
        EXPECT_EQ(FxpCopyTree(ftp.get(), other.get(), "tree", name.c_str(), 'I', flags, passiveTarget), 0) << log;
        EXPECT_EQ(TreeSums(served2 + "/" + name), expected) << name;
        EXPECT_EQ(ftp->GetDirectory(), start1);
        EXPECT_EQ(other->GetDirectory(), start2);
    }
    // Into a tree that is there already: each file the target holds is asked about; an answer
    // with another name stores the file under it.
    std::set<std::string> asked;
    // Returning false skips the file, and the copy as a whole still counts as successful. For
    // a.bin the changed text together with true gives the new name. The names asked about are kept
    // in a set, so their order does not matter.
    ftp->OnRequeststring = [&asked](TObject*, RequestKind kind, std::string& text, std::size_t, RequestAutoFlags&) {
        EXPECT_EQ(kind, RequestKind::TargetExists);
        asked.insert(text);
        if (text != "a.bin")
            return false;
        text = "a again.bin";
        return true;
    };
    RequestAutoFlags flags = AutoAsk;
    EXPECT_EQ(FxpCopyTree(ftp.get(), other.get(), "tree", "copy passive source", 'I', flags, false), 0) << log;
    EXPECT_EQ(asked, (std::set<std::string>{"a.bin", "with blank.txt", "b.bin", "c.bin"}));
    EXPECT_EQ(ReadHost(served2 + "/copy passive source/a again.bin"), ReadHost(tree + "/a.bin"));
    // A missing source folder copies nothing.
    EXPECT_EQ(FxpCopyTree(ftp.get(), other.get(), "no such tree", "x", 'I', flags, false), 5);
    // The missing source is noticed before the target folder is made.
    EXPECT_FALSE(fs::exists(served2 + "/x"));
}

// The transfers' clock for the speed limit: it moves only when the throttle waits, so the waits
// add up to the time the limit asks for, however fast the loopback is.
struct WaitRecorder {
    // Static because TransferClock takes plain functions, which have no object to keep their state
    // in.
    static inline DWORD now = 0;
    static inline DWORD waited = 0;
    static DWORD Now() { return now; }
    static void Sleep(DWORD ms)
    {
        now += ms;
        waited += ms;
    }
};

// The order of the rows matters: the uploads send the C:\slow.bin that the first downloads have
// fetched.
TEST_F(VsftpdTest, ASpeedLimitStretchesBothDirectionsToItsRate)
{
    const std::string bytes = RandomBytes(200000, 21);
    Serve("slow.bin", bytes);
    const TransferClock recorder{&WaitRecorder::Now, &WaitRecorder::Sleep};
    // The clock is handed over by address, and the call with nullptr at the end takes it out of
    // use before this local goes away.
    SetTransferClock(&recorder);
    const struct {
        std::int32_t limit;
        bool upload;
        // 200000 bytes at 40000 a second take 5000 ms, and the bounds of 4500 and 5100 leave some
        // room for how the throttle divides its waits. Without a limit no wait at all is allowed.
        DWORD least, most;  // milliseconds waited
    } rows[] = {{0, false, 0, 0}, {40000, false, 4500, 5100}, {0, true, 0, 0}, {40000, true, 4500, 5100},
                {999, false, 0, 0}};  // below 1000 bytes a second the limit does not wait
    ASSERT_EQ(Open(), ConnectOk);
    for (const auto& r : rows) {
        ftp->SetSpeedLimit(r.limit);
        // Only the sum is cleared. `now` runs on, as a clock that jumped back would upset the
        // measuring of the rate.
        WaitRecorder::waited = 0;
        if (r.upload) {
            EXPECT_EQ(ftp->PutFile("C:\\slow.bin", "slow up.bin", 'I', false, 0), TransferOk) << log;
            EXPECT_EQ(ReadHost(served + "/slow up.bin"), bytes);
        } else {
            EXPECT_EQ(ftp->GetFile("slow.bin", "C:\\slow.bin", 0, 'I', false), TransferOk) << log;
            EXPECT_EQ(ReadHost(Home("slow.bin")), bytes);
        }
        EXPECT_GE(WaitRecorder::waited, r.least) << r.limit << (r.upload ? " up" : " down");
        EXPECT_LE(WaitRecorder::waited, r.most) << r.limit << (r.upload ? " up" : " down");
    }
    SetTransferClock(nullptr);
}

// A file of hole zero bytes (taking no room) followed by tail.
void MakeSparse(const std::string& path, std::uint64_t hole, const std::string& tail)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Writing past the end leaves a gap that reads as zeros. The seek alone does not make the file
    // longer, so with an empty tail the file would stay empty.
    out.seekp(static_cast<std::streamoff>(hole));
    out << tail;
}

TEST_F(VsftpdTest, AResumePastFourGiBContinuesASparsePartialFile)
{
    // Files past 4 GiB are reached through the long-name file layer, as on every system that has one.
    InitCall32();
    BindWin32Functions();
    FsSetLongNameMode(true);
    // 4294971392, which no longer fits in 32 bits. An offset cut to 32 bits would come out as 4096
    // and lead to the wrong place.
    const std::uint64_t hole = (4ull << 30) + 4096;
    const std::string tail = RandomBytes(20000, 31);
    MakeSparse(served + "/huge.bin", hole, tail);
    // The same hole with the first half of the tail, so 10000 bytes are missing.
    MakeSparse(Home("huge.bin"), hole, tail.substr(0, 10000));
    ASSERT_EQ(Open(), ConnectOk);
    EXPECT_EQ(ftp->GetFile("huge.bin", "C:\\huge.bin", hole + tail.size(), 'I', true), TransferOk) << log;
    // The expected offset is 4294971392 + 10000 - 512 = 4294980880. The line break at the end
    // makes sure that the number ends there.
    EXPECT_NE(log.find("REST " + std::to_string(hole + 10000 - 512) + "\n"), std::string::npos) << log;
    struct stat st {};
    ASSERT_EQ(::lstat(Home("huge.bin").c_str(), &st), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), hole + tail.size());
    // st_blocks counts units of 512 bytes. The data itself needs far less than 1 MiB, while a
    // written-out hole would take more than 4 GiB.
    EXPECT_LT(st.st_blocks * 512, 1 << 20) << "the partial file's hole was written out";
    // Two md5sum processes run side by side, which avoids loading more than 4 GiB into strings as
    // ReadHost would.
    QProcess ours, theirs;
    ours.start("md5sum", {QString::fromStdString(Home("huge.bin"))});
    theirs.start("md5sum", {QString::fromStdString(served + "/huge.bin")});
    ASSERT_TRUE(ours.waitForFinished(120000) && theirs.waitForFinished(120000));
    // Only the 32 hex digits of the sum are compared, since the rest of each line is the path.
    EXPECT_EQ(ours.readAllStandardOutput().left(32), theirs.readAllStandardOutput().left(32));
    // The mode applies beyond this test's own objects, so it is switched back for the tests that
    // follow.
    FsSetLongNameMode(false);
}

}  // namespace
