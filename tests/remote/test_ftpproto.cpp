// The transport base through a recording transport: status and speed lines, the overwrite
// question, the recursive download (with hostile names, retries and lost connections), the name
// list, the listing cache, templates and the text/binary choice.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/treequeue.h"
#include "remote/ftpproto.h"
#include "remote/recording_transport.h"
#include "testworld.h"

namespace {

namespace fs = std::filesystem;
using kvtest::RecordingTransport;

std::string ReadHost(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

// Gives each test a fresh world, a served folder and a connected transport. The callbacks write
// into the members below, so those must live as long as the transport can still report.
class FtpProtoTest : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The served folder lies beside the home, not in it, so a search of the home finds only
        // what was written there.
        servedRoot = TheWorld().Root() + "/served";
        fs::create_directories(servedRoot);
        ftp = std::make_unique<RecordingTransport>(servedRoot);
        // Marks the transport as connected without going through Connect, so the calls hold only
        // the connects a test causes.
        ftp->SetConnectedForTests(true);
        ftp->OnStatusMessage = [this](TObject*, const std::string& m, TProtoFtp*, std::int16_t t) {
            lines.push_back(std::to_string(t) + " " + m);
        };
        // Records the kind and the name as first asked, before an answer can change the name. A
        // question with no answer left counts as No and leaves the flags as they were.
        ftp->OnRequeststring = [this](TObject*, RequestKind rs, std::string& name, std::size_t, RequestAutoFlags& f) {
            asked.push_back(std::to_string(static_cast<int>(rs)) + " " + name);
            if (answers.empty())
                return false;
            auto [yes, flags, newName] = answers.front();
            answers.erase(answers.begin());
            f = flags;
            // An empty name in the answer means that the name asked about stays.
            if (!newName.empty())
                name = newName;
            return yes;
        };
    }
    std::string Serve(const std::string& rel, const std::string& bytes)
    {
        const fs::path p = fs::path(servedRoot) / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    std::string Home(const std::string& rel) { return TheWorld().Home() + "/" + rel; }

    std::string servedRoot;
    std::unique_ptr<RecordingTransport> ftp;
    std::vector<std::string> lines, asked;
    // Each answer holds Yes or No, the flags to hand back and a new name; they are used up from
    // the front.
    std::vector<std::tuple<bool, RequestAutoFlags, std::string>> answers;
};

// ---- status and speed lines ----

TEST_F(FtpProtoTest, StatusLineLosesItsLineEndAndCarriesTheConnectionNumber)
{
    // Only a number above 0 becomes a prefix: connection 3 gives "3:220 ready", while 0 and -1
    // give the bare text. The leading 3 in each expected line is the message type added by the
    // fixture.
    struct Row {
        std::int16_t connection;
        std::string line, expected;
    } rows[] = {
        {3, "220 ready\r\n", "3 3:220 ready"},
        {0, "220 ready\r\n", "3 220 ready"},  // slot 0 logs without a prefix
        {-1, "plain", "3 plain"},
        {9, "", ""},  // an empty line reports nothing
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line + " on " + std::to_string(r.connection));
        lines.clear();
        ftp->ConnectionNumber = r.connection;
        ftp->FireStatusMessage(r.line, LogDialogue);
        if (r.expected.empty())
            EXPECT_TRUE(lines.empty());
        else
            EXPECT_EQ(lines, std::vector<std::string>{r.expected});
    }
}

TEST_F(FtpProtoTest, SpeedLineGivesBytesAndRateAsTheTransferHad)
{
    // The time is in milliseconds: 500 bytes in 2000 give 250.0 bytes/s. Large rates change to
    // units of 1024: 2,048,000 bytes in one second are 2000.0 kbytes/s.
    struct Row {
        std::uint64_t bytes;
        std::int32_t elapsed;
        std::string ending;
    } rows[] = {
        {0, 0, "): a.txt -> C:\\a.txt"},             // only the first part
        {1234, 0, "C:\\a.txt 1,234 bytes"},          // no rate without a time
        {500, 2000, " 500 bytes, 250.0 bytes/s"},
        {2048000, 1000, " bytes, 2000.0 kbytes/s"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.ending);
        std::vector<std::pair<std::string, int>> got;
        ftp->FormatTransferSpeed([&](const std::string& l, std::int16_t t) { got.emplace_back(l, t); }, "a.txt",
                                 "C:\\a.txt", r.bytes, r.elapsed);
        // One call gives one line, even with 0 bytes and no time.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].second, LogSpeed);
        EXPECT_EQ(got[0].first.rfind("Copied (", 0), 0u);
        const std::string& l = got[0].first;
        if (r.bytes == 1234)
            EXPECT_NE(l.find(" bytes"), std::string::npos) << l;  // the separator follows the locale
        else
            EXPECT_EQ(l.substr(l.size() - std::min(l.size(), r.ending.size())), r.ending) << l;
    }
}

TEST_F(FtpProtoTest, AProgressLineGrowsWithWhatIsKnownOfTheTransfer)
{
    // The time left is the rest divided by the rate: 250 * 45 bytes to go at 250 bytes/s give 45
    // s. It is left out when the size is 0, when nothing remains or when there is no rate; a
    // paused transfer shows its mark in place of the rate.
    struct Row {
        WORD verb;
        std::uint64_t position;
        bool paused;
        LONG rate;
        std::uint64_t size;
        const char* line;
    } rows[] = {
        {kTextDownload, 1234, false, 0, 5000, "Download: 1,234 bytes"},  // no rate measured yet
        {kTextUpload, 500, true, 0, 0, "Upload: 500 bytes <PAUSED>"},
        {kTextDownload, 500, false, 250, 0, "Download: 500 bytes, 250 bytes/s"},  // size unknown
        {kTextDownload, 500, false, 250, 500 + 250 * 45, "Download: 500 bytes, 250 bytes/s, 45 s"},
        {kTextUpload, 9000, false, 250, 9000, "Upload: 9,000 bytes, 250 bytes/s"},  // nothing left
    };
    for (const Row& r : rows) {
        // Passed by reference, so each row begins with its own and takes nothing over from the row
        // before.
        std::int64_t estimate = 0;
        EXPECT_EQ(TransferProgressLine(r.verb, r.position, r.paused, r.rate, r.size, estimate), r.line);
    }
}

// ---- the overwrite question ----

TEST_F(FtpProtoTest, OverwriteQuestionFollowsTheTargetAndTheFlags)
{
    // The two sizes, 10 and 3, are set against a remote size of 10: one file is complete, the
    // other can be continued.
    TheWorld().WriteFile("home/dl/same.bin", std::string(10, 'x'));
    TheWorld().WriteFile("home/dl/other.bin", std::string(3, 'x'));
    // The kind of question depends on the flags: an existing file is asked about as 8 with AutoAsk
    // but as 6 with AutoResume. A missing folder that cannot be made is kind 4, and No to it turns
    // the flags into AutoCancel. A new file resets AutoResume to AutoAsk, as there is nothing to
    // resume.
    struct Row {
        const char* name;
        RequestAutoFlags flagsIn;
        std::uint64_t remoteSize;
        bool expected;
        RequestAutoFlags flagsOut;
        const char* question;  // "" when none is asked
    } rows[] = {
        {"C:\\dl\\new.bin", AutoResume, 5, true, AutoAsk, ""},               // a new file: no question
        {"C:\\dl\\same.bin", AutoResumeAll, 10, false, AutoResumeAll, ""},   // resume all, complete: skipped
        {"C:\\dl\\other.bin", AutoResumeAll, 10, true, AutoResumeAll, ""},   // resume all: resumed
        {"C:\\dl\\other.bin", AutoAsk, 10, false, AutoAsk, "8 C:\\dl\\other.bin"},
        {"C:\\dl\\other.bin", AutoResume, 10, false, AutoResume, "6 C:\\dl\\other.bin"},
        {"C:\\missing\\deep\\x.bin", AutoAsk, 1, false, AutoCancel, "4 C:\\missing\\deep\\x.bin"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.flagsIn));
        // The answer queue stays empty in this test, so a question that is asked is also refused;
        // the rows that return true got there without one.
        asked.clear();
        std::string name = r.name;
        RequestAutoFlags flags = r.flagsIn;
        EXPECT_EQ(ftp->AskOverwriteTarget(name, flags, r.remoteSize), r.expected);
        EXPECT_EQ(flags, r.flagsOut);
        EXPECT_EQ(asked, r.question[0] ? std::vector<std::string>{r.question} : std::vector<std::string>{});
    }
    EXPECT_FALSE(fs::exists(Home("dl/new.bin")));  // the probe leaves nothing behind
}

TEST_F(FtpProtoTest, ARenameAnswerChecksTheNewName)
{
    TheWorld().WriteFile("home/dl/a.bin", "old");
    // b.bin does not exist, so the new name passes its own check without a second question. Had it
    // existed, the empty queue would have refused it.
    answers.push_back({true, AutoAsk, "C:\\dl\\b.bin"});
    std::string name = "C:\\dl\\a.bin";
    RequestAutoFlags flags = AutoAsk;
    EXPECT_TRUE(ftp->AskOverwriteTarget(name, flags, 3));
    EXPECT_EQ(name, "C:\\dl\\b.bin");
    EXPECT_EQ(asked, std::vector<std::string>{"8 C:\\dl\\a.bin"});
}

// ---- the recursive download ----

TEST_F(FtpProtoTest, TreeDownloadCopiesFilesAndFoldersAndReturnsToItsStart)
{
    Serve("pub/a.txt", "alpha");
    Serve("pub/sub dir/b.bin", std::string(1000, 'b'));
    Serve("pub/sub dir/é ü.txt", "umlaut");
    fs::create_directories(servedRoot + "/pub/empty");
    // Sets the starting folder directly. It has to exist on the server, since the download goes
    // back to it when done.
    ftp->CurrentDirForTests() = "/start";
    fs::create_directories(servedRoot + "/start");
    RequestAutoFlags flags = AutoAsk;
    std::int16_t options = 0;
    EXPECT_EQ(ftp->GetDirTree("/pub", "C:\\dl\\pub", 'I', flags, options), TransferOk);
    EXPECT_EQ(ReadHost(Home("dl/pub/a.txt")), "alpha");
    EXPECT_EQ(ReadHost(Home("dl/pub/sub dir/b.bin")), std::string(1000, 'b'));
    EXPECT_EQ(ReadHost(Home("dl/pub/sub dir/é ü.txt")), "umlaut");
    EXPECT_TRUE(fs::is_directory(Home("dl/pub/empty")));
    EXPECT_EQ(ftp->GetDirectory(), "/start");
    // The folders it made go to the tree files.
    auto added = TakeTreeDirsAdded();
    // Sorted so that the check does not depend on the order in which the listing gave the folders.
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, (std::vector<std::string>{"C:\\dl\\pub", "C:\\dl\\pub\\empty", "C:\\dl\\pub\\sub dir"}));
}

TEST_F(FtpProtoTest, PreservedDatesComeFromTheListing)
{
    fs::create_directories(servedRoot + "/pub");
    // An extra entry appears in the listing with whatever date the test gives it, independent of
    // the dates of host files.
    RemoteSearchRec dated = RecordingTransport::Entry("dated.txt", 0, 6);
    // The DOS date packs years since 1980, month and day: 21 << 9, 2 << 5 and 3 make 10819, which
    // is 3 February 2001. The time has the hour from bit 11 up, so 12 << 11 is noon.
    dated.date = static_cast<WORD>(((2001 - 1980) << 9) | (2 << 5) | 3);
    dated.time = static_cast<WORD>(12 << 11);
    RemoteSearchRec noTime = RecordingTransport::Entry("notime.txt", 0, 6);
    noTime.date = dated.date;
    noTime.time = RemoteNoTime;  // a date without a time of day: midnight
    ftp->extraEntries["/pub"] = {dated, noTime};
    RequestAutoFlags flags = AutoAsk;
    // The bit 2 asks for the listing's dates on the local files; the other tree tests pass 0.
    std::int16_t options = 2;
    ASSERT_EQ(ftp->GetDirTree("/pub", "C:\\dl", 'I', flags, options), TransferOk);
    for (const char* name : {"dl/dated.txt", "dl/notime.txt"}) {
        SCOPED_TRACE(name);
        struct stat st {};
        ASSERT_EQ(::stat(Home(name).c_str(), &st), 0);
        std::tm local {};
        // The listing's time is taken as local time, so it must be read back as such to give 12
        // and 0 in any time zone.
        localtime_r(&st.st_mtime, &local);
        EXPECT_EQ(local.tm_year + 1900, 2001);
        EXPECT_EQ(local.tm_mday, 3);
        EXPECT_EQ(local.tm_hour, std::string(name) == "dl/dated.txt" ? 12 : 0);
    }
}

TEST_F(FtpProtoTest, AResumedDownloadStartsFromThePartialFileAndReplacesItWhenComplete)
{
    TheWorld().WriteFile("home/dl/part.bin", "abc");
    {
        DownloadTarget out;
        // The result is the offset to continue from, here the three bytes already in the file.
        ASSERT_EQ(out.OpenForResume("C:\\dl\\part.bin"), 3);
        ASSERT_TRUE(out.Write("def", 3));
        // The argument asks to keep what has arrived, but that holds only where no file stood
        // before; compare new.bin below.
        out.Fail(true);  // broken again: an existing file is never replaced by a partial one
    }
    EXPECT_EQ(ReadHost(Home("dl/part.bin")), "abc");
    {
        DownloadTarget out;
        ASSERT_EQ(out.OpenForResume("C:\\dl\\part.bin"), 3);
        ASSERT_TRUE(out.Write("def", 3));
        // Only here does the finished content take the old file's name; until then "abc" can be
        // read there unchanged.
        ASSERT_TRUE(out.Commit());
    }
    EXPECT_EQ(ReadHost(Home("dl/part.bin")), "abcdef");
    {
        DownloadTarget out;  // a partial download kept where nothing stood
        ASSERT_TRUE(out.Open("C:\\dl\\new.bin"));
        ASSERT_TRUE(out.Write("12", 2));
        out.Fail(true);
    }
    EXPECT_EQ(ReadHost(Home("dl/new.bin")), "12");
    DownloadTarget none;
    // -1 means that there is no file to resume, which an offset could not express.
    EXPECT_EQ(none.OpenForResume("C:\\dl\\absent.bin"), -1);
    EXPECT_FALSE(none.Open("C:\\nofolder\\x.bin"));  // a download makes no folders
    for (const char* bad : {"C:\\dl\\line\nfeed", "C:\\dl\\..", "C:\\dl\\"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(none.Open(bad));
    }
    // Two files are expected, part.bin and new.bin. A third would be a working file that Fail or
    // Commit did not remove.
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(Home("dl")))
        files += e.is_regular_file();
    EXPECT_EQ(files, 2u);  // no private names left behind
}

TEST_F(FtpProtoTest, HostileNamesNeverLandOutsideTheTarget)
{
    fs::create_directories(servedRoot + "/pub");
    // Names a server may send: they are files or folders of the listing, never paths.
    for (const char* name : {"..\\x", "a\\b", "C:x", "line\nfeed", "..", "/etc"})
        ftp->extraEntries["/pub"].push_back(RecordingTransport::Entry(name, 0, 6));
    // 0x10 is the DOS directory attribute, so these three are offered as folders to enter.
    for (const char* name : {"/abs", "\\abs", "C:dir"})
        ftp->extraEntries["/pub"].push_back(RecordingTransport::Entry(name, 0x10));
    Serve("pub/good.txt", "good");
    RequestAutoFlags flags = AutoAsk;
    std::int16_t options = 0;
    // A refused name makes the result a failure, yet the rest of the folder is still fetched.
    EXPECT_EQ(ftp->GetDirTree("/pub", "C:\\dl\\in", 'I', flags, options), TransferFailed);
    EXPECT_EQ(ReadHost(Home("dl/in/good.txt")), "good");
    std::vector<std::string> written;
    // Searches the whole home and not just the target, so that a file landing elsewhere is found.
    // What lies under .config is left out, as it does not come from the download.
    for (const auto& e : fs::recursive_directory_iterator(TheWorld().Home()))
        if (e.is_regular_file() && e.path().string().find("/.config/") == std::string::npos)
            written.push_back(fs::relative(e.path(), TheWorld().Home()).string());
    EXPECT_EQ(written, std::vector<std::string>{"dl/in/good.txt"});
    // The folder name with a drive must not even be sent to the server.
    for (const std::string& call : ftp->calls)
        EXPECT_EQ(call.find("SetDirectory C:"), std::string::npos) << call;
}

TEST_F(FtpProtoTest, ALinkedFolderOnTheServerIsNotDescendedInto)
{
    Serve("pub/a.txt", "a");
    Serve("elsewhere/secret.txt", "s");
    // The link stands inside the folder being copied but leads out of it.
    fs::create_directory_symlink(servedRoot + "/elsewhere", servedRoot + "/pub/link");
    RequestAutoFlags flags = AutoAsk;
    std::int16_t options = 0;
    // Skipping a link does not count as a failure.
    EXPECT_EQ(ftp->GetDirTree("/pub", "C:\\dl", 'I', flags, options), TransferOk);
    EXPECT_EQ(ReadHost(Home("dl/a.txt")), "a");
    EXPECT_FALSE(fs::exists(Home("dl/link")));
    for (const std::string& c : ftp->calls)
        EXPECT_NE(c, "SetDirectory link");
}

TEST_F(FtpProtoTest, AFolderThatCannotBeEnteredIsSkippedWithoutFailure)
{
    RequestAutoFlags flags = AutoAsk;
    std::int16_t options = 0;
    EXPECT_EQ(ftp->GetDirTree("/nowhere", "C:\\dl\\x", 'I', flags, options), TransferOk);
    // The local folder is made only after the remote one could be entered, so a skipped folder
    // leaves no empty copy.
    EXPECT_FALSE(fs::exists(Home("dl/x")));
}

TEST_F(FtpProtoTest, RetriesFollowTheResumeAbilityAndTheTransferredBytes)
{
    // The scripted results are used up one for each GetFile, and once they are gone the file is
    // really transferred. With {5, 5} the third call succeeds after two pauses of 3000; with {5,
    // 5, 5} the third fails as well and no pause follows it. 5 is a failure that may be retried, 6
    // an abort.
    struct Row {
        bool canResume;
        std::deque<std::int16_t> results;
        std::int16_t expected;
        int getCalls;
        std::vector<int> pauses;
    } rows[] = {
        {true, {5, 5}, TransferOk, 3, {3000, 3000}},          // third try transfers
        {true, {5, 5, 5}, TransferFailed, 3, {3000, 3000}},   // three tries, then it fails
        {false, {5}, TransferFailed, 1, {}},                  // no resume: no retry
        {true, {6}, TransferFailed, 1, {}},                   // an abort is not retried
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.getCalls));
        Serve("pub/f.bin", "data");
        // Without this the file from the row before would raise the overwrite question.
        fs::remove_all(Home("dl"));
        ftp->calls.clear();
        ftp->pauses.clear();
        ftp->SetCanResumeForTests(r.canResume);
        ftp->getResults["f.bin"] = r.results;
        RequestAutoFlags flags = AutoAsk;
        std::int16_t options = 0;
        EXPECT_EQ(ftp->GetDirTree("/pub", "C:\\dl", 'I', flags, options), r.expected);
        int gets = 0;
        for (const std::string& c : ftp->calls)
            gets += c.rfind("GetFile f.bin", 0) == 0;
        EXPECT_EQ(gets, r.getCalls);
        EXPECT_EQ(ftp->pauses, r.pauses);
        std::string lastGet;
        for (const std::string& c : ftp->calls)
            if (c.rfind("GetFile", 0) == 0)
                lastGet = c;
        // A retry asks to resume, while a first attempt does not; so the last call carries the
        // mark exactly when there was more than one.
        EXPECT_EQ(lastGet.find(" resume") != std::string::npos, r.getCalls > 1) << lastGet;
    }
}

TEST_F(FtpProtoTest, ALostConnectionIsRestoredOrEndsTheTree)
{
    Serve("pub/a.bin", "aaaa");
    Serve("pub/b.bin", "bbbb");
    // Breaks a.bin after two of its four bytes. The connection is then lost as well, and no
    // attempt to connect again succeeds.
    ftp->breakAfter["a.bin"] = 2;
    ftp->dropConnection = true;
    ftp->connectWorks = false;
    RequestAutoFlags flags = AutoAsk;
    std::int16_t options = 0;
    EXPECT_EQ(ftp->GetDirTree("/pub", "C:\\dl", 'I', flags, options), TransferFailed);
    int connects = 0;
    for (const std::string& c : ftp->calls)
        connects += c == "Connect";
    // Ten attempts are made before the tree is given up, and b.bin is not tried without a
    // connection.
    EXPECT_EQ(connects, 10);
    EXPECT_FALSE(fs::exists(Home("dl/a.bin")));  // the partial file is not left as the file
    EXPECT_FALSE(fs::exists(Home("dl/b.bin")));  // the tree stopped
}

TEST_F(FtpProtoTest, ABrokenDownloadLeavesTheOldFileAsItWas)
{
    Serve("pub/a.bin", "new contents");
    TheWorld().WriteFile("home/dl/a.bin", "old");
    // Four bytes of the new contents arrive before the break; they must not show up in the old
    // file.
    ftp->breakAfter["a.bin"] = 4;
    RequestAutoFlags flags = AutoOverwriteAll;
    answers.push_back({true, AutoOverwriteAll, ""});
    std::int16_t options = 0;
    EXPECT_EQ(ftp->GetDirTree("/pub", "C:\\dl", 'I', flags, options), TransferFailed);
    EXPECT_EQ(ReadHost(Home("dl/a.bin")), "old");
    // Only a.bin may be there, so the count shows that the partial data was removed.
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(Home("dl")))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1u);  // no partial file left under another name either
}

TEST_F(FtpProtoTest, AResumeAnswerResumesThatFileOnly)
{
    Serve("pub/a.bin", "a-new");
    Serve("pub/b.bin", "b-new");
    TheWorld().WriteFile("home/dl/a.bin", "a");
    TheWorld().WriteFile("home/dl/b.bin", "b");
    // Each file gets its own answer, and the Resume for a.bin must not carry over to b.bin: that
    // would make the second question kind 6 instead of 8 and add " resume" to its call.
    answers.push_back({true, AutoResume, ""});  // a.bin: Resume
    answers.push_back({true, AutoAsk, ""});     // b.bin: Overwrite
    RequestAutoFlags flags = AutoAsk;
    std::int16_t options = 0;
    EXPECT_EQ(ftp->GetDirTree("/pub", "C:\\dl", 'I', flags, options), TransferOk);
    std::vector<std::string> gets;
    for (const std::string& c : ftp->calls)
        if (c.rfind("GetFile", 0) == 0)
            gets.push_back(c);
    EXPECT_EQ(gets, (std::vector<std::string>{"GetFile a.bin C:\\dl\\a.bin resume", "GetFile b.bin C:\\dl\\b.bin"}));
    EXPECT_EQ(asked, (std::vector<std::string>{"8 C:\\dl\\a.bin", "8 C:\\dl\\b.bin"}));
}

TEST_F(FtpProtoTest, CancellingANewNameEndsTheWholeTree)
{
    Serve("pub/a.bin", "a");
    Serve("pub/b.bin", "b");
    TheWorld().WriteFile("home/dl/a.bin", "old");
    // a.bin exists: renamed into a folder that is not there, which cannot be made (kind 4);
    // that question is cancelled, and b.bin is never fetched.
    answers.push_back({true, AutoAsk, "C:\\nofolder\\a.bin"});
    // The false answers the second question, kind 4. The flags it hands back are AutoAsk, so the
    // AutoCancel seen at the end is set by the transport itself.
    answers.push_back({false, AutoAsk, ""});
    RequestAutoFlags flags = AutoAsk;
    std::int16_t options = 0;
    EXPECT_EQ(ftp->GetDirTree("/pub", "C:\\dl", 'I', flags, options), TransferFailed);
    EXPECT_EQ(asked, (std::vector<std::string>{"8 C:\\dl\\a.bin", "4 C:\\nofolder\\a.bin"}));
    EXPECT_EQ(flags, AutoCancel);
    for (const std::string& c : ftp->calls)
        EXPECT_EQ(c.rfind("GetFile", 0), std::string::npos) << c;
    EXPECT_EQ(ReadHost(Home("dl/a.bin")), "old");
}

TEST_F(FtpProtoTest, ALocalPathOver259CharactersIsSkippedNeverCut)
{
    // "C:\dl" with one such folder is 5 + 131 = 136 characters and fits; with the second it is 267
    // and goes over 259. The inner folder is skipped and the result is a failure, but ok.txt still
    // arrives.
    const std::string longName(130, 'n');
    Serve("pub/" + longName + "/" + longName + "/f.txt", "deep");
    Serve("pub/ok.txt", "ok");
    RequestAutoFlags flags = AutoAsk;
    std::int16_t options = 0;
    EXPECT_EQ(ftp->GetDirTree("/pub", "C:\\dl", 'I', flags, options), TransferFailed);
    EXPECT_EQ(ReadHost(Home("dl/ok.txt")), "ok");
    EXPECT_FALSE(fs::exists(Home("dl/" + longName + "/" + longName)));
}

// ---- the name list ----

TEST_F(FtpProtoTest, NameLookupTellsExactFromOtherCase)
{
    // Two names that differ only in case; the host's file system must keep them apart for this
    // test.
    Serve("readme", "1");
    Serve("README", "2");
    Serve("zeta", "3");
    RemoteNameList list;
    ASSERT_TRUE(ftp->ListRemoteNames(list));
    ASSERT_EQ(list->size(), 3u);
    // The result is 1 for the exact name, 2 for a name found only in another case and 0 for none.
    // An exact match wins even when the other spelling is listed too, and the index is checked
    // only for exact ones.
    struct Row {
        const char* name;
        std::int16_t result;
        const char* at;
    } rows[] = {{"README", 1, "README"}, {"readme", 1, "readme"}, {"Readme", 2, nullptr}, {"none", 0, nullptr}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        int index = -1;
        EXPECT_EQ(TProtoFtp::FindRemoteName(*list, r.name, index), r.result);
        if (r.at != nullptr) {
            EXPECT_EQ((*list)[static_cast<std::size_t>(index)], r.at);
        }
        EXPECT_EQ(TProtoFtp::LookupRemoteName(*list, r.name), r.result);
    }
    TProtoFtp::FreeNameList(list);
    // Freeing also clears the caller's variable, so the list cannot be used afterwards by mistake.
    EXPECT_EQ(list, nullptr);
}

TEST_F(FtpProtoTest, AnAbortedNameListIsNone)
{
    Serve("a", "1");
    ftp->Abort();
    RemoteNameList list;
    EXPECT_FALSE(ftp->ListRemoteNames(list));
    // An aborted listing must not be handed over as an empty one, which would say that the server
    // has no such files.
    EXPECT_EQ(list, nullptr);
}

// ---- the listing cache ----

TEST_F(FtpProtoTest, AnOutdatedListingIsFetchedAgainAndItsFileGoesAtThePurge)
{
    const std::string first = TProtoFtp::NewListingFile();
    ASSERT_FALSE(first.empty());
    // The name is a path as the program sees it; the test needs the host's path to look at the
    // file itself.
    const auto host = kvhost::HostPathOf(first);
    ASSERT_TRUE(host);
    struct stat st {};
    ASSERT_EQ(::stat(host->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // listings are private

    // From here the cache looks after the file: it is the cache that deletes it at the purge.
    ftp->AddCachedListing("/pub", first);
    std::string file;
    EXPECT_TRUE(ftp->FindCachedListing("/pub", file));
    EXPECT_EQ(file, first);
    EXPECT_FALSE(ftp->FindCachedListing("/PUB", file));  // the lookup keeps case
    EXPECT_FALSE(ftp->FindCachedListing(".", file));
    ftp->InvalidateDir("/PUB");                           // invalidating ignores it
    EXPECT_FALSE(ftp->FindCachedListing("/pub", file));
    // Invalidating stops the listing from being found but leaves its file for anyone still reading
    // it, until the purge.
    EXPECT_TRUE(fs::exists(*host));
    ftp->PurgeStaleListings();
    EXPECT_FALSE(fs::exists(*host));
    EXPECT_EQ(ftp->CachedListingCount(), 0u);
}

TEST_F(FtpProtoTest, AVanishedListingFileIsDroppedAndTheCacheIsClearedWithTheTransport)
{
    const std::string a = TProtoFtp::NewListingFile(), b = TProtoFtp::NewListingFile();
    // The second name must differ although the first file is still empty and not yet in the cache.
    ASSERT_NE(a, b);
    ftp->AddCachedListing("/a", a);
    ftp->AddCachedListing("/b", b);
    fs::remove(*kvhost::HostPathOf(a));
    std::string file;
    EXPECT_FALSE(ftp->FindCachedListing("/a", file));
    // The failed lookup itself removed the entry for "/a"; "/b" stays.
    EXPECT_EQ(ftp->CachedListingCount(), 1u);
    // Taken before the reset, while the file still exists.
    const std::string hostB = *kvhost::HostPathOf(b);
    ftp.reset();
    EXPECT_FALSE(fs::exists(hostB));
}

// ---- templates, modes and paths ----

TEST_F(FtpProtoTest, TemplatesKeepThirtyTwoLinesAndTheirBackslashes)
{
    ftp->SetServerType("mine", "first");
    for (int i = 1; i < 40; ++i)
        ftp->SetServerType("mine", i == 5 ? "back\\slash" : ("line" + std::to_string(i)).c_str());
    EXPECT_EQ(ftp->TemplateLineCount(), 32);
    EXPECT_STREQ(ftp->GetServerTemplateLine(31), "line31");
    EXPECT_STREQ(ftp->GetServerTemplateLine(32), "");
    EXPECT_TRUE(ftp->AnyTemplateHasBackslash());
    EXPECT_STREQ(ftp->GetServerTypeName(), "mine");
    // Null for both clears the name, the lines and the note that a line has a backslash.
    ftp->SetServerType(nullptr, nullptr);
    EXPECT_EQ(ftp->TemplateLineCount(), 0);
    EXPECT_FALSE(ftp->AnyTemplateHasBackslash());
    EXPECT_STREQ(ftp->GetServerTypeName(), "");
    EXPECT_EQ(TProtoFtp::TemplateKeyName(12), "Template12");
}

TEST_F(FtpProtoTest, AutomaticModeChoosesTextByTheMasks)
{
    ftp->SetTextExtensions(DefaultTextMasks);
    struct Row {
        char mode;
        const char* name;
        char expected;
    } rows[] = {
        {'X', "README.TXT;3", 'A'}, {'X', "pub/archive.zip", 'I'}, {'X', "dir/src/main.cpp", 'A'},
        {'X', "notes.txt;x", 'I'},  {'A', "a.zip", 'A'},           {'I', "a.txt", 'I'},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(ftp->ChooseTransferMode(r.mode, r.name), r.expected);
    }
}

TEST(FtpProtoPaths, RemoteComponentsAndJoinedPaths)
{
    // A component must be one plain name: separators, a drive colon, control characters, "." and
    // ".." are refused, while blanks and letters beyond ASCII are fine.
    struct Row {
        const char* name;
        bool safe;
    } rows[] = {{"a.txt", true},  {"..", false},       {".", false}, {"", false},      {"a\\b", false},
                {"a/b", false},   {"C:x", false},      {"line\nfeed", false}, {"tab\tx", false}, {"ü ö", true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(IsSafeRemoteComponent(r.name), r.safe);
    }
    // The wildcards cannot stand in a Windows file name, so each becomes "_".
    EXPECT_EQ(JoinRemoteName("C:\\dl", "a*b?.txt"), "C:\\dl\\a_b_.txt");
    EXPECT_EQ(JoinRemoteName("C:\\dl\\", "x"), "C:\\dl\\x");
    // 5 + 1 + 300 = 306 characters are too many for a path; the result is empty rather than a
    // shortened name that could meet another file.
    EXPECT_EQ(JoinRemoteName("C:\\dl", std::string(300, 'x')), "");
    EXPECT_TRUE(TProtoFtp::IsAbsoluteRemotePath("/x"));
    EXPECT_TRUE(TProtoFtp::IsAbsoluteRemotePath("\\x"));
    EXPECT_FALSE(TProtoFtp::IsAbsoluteRemotePath("x/"));
    EXPECT_FALSE(TProtoFtp::IsAbsoluteRemotePath(""));
    EXPECT_EQ(ConnectResultText(9), "Could not load Winsock library, no Internet access installed!");
    // A code without a text of its own gives an empty one.
    EXPECT_EQ(ConnectResultText(11), "");
}

}  // namespace
