// ARJ and LZH members show and get the time `arj v` and `lha v` (lhasa's LHa-for-UNIX listing)
// show, in a zone with daylight saving: the listing and the unpacked file's time go through one
// conversion, with the daylight saving of each member's own date. ZIP and TAR members unpacked
// one after the other onto one drive keep the times their files had.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <chrono>
#include <ctime>
#include <map>
#include <regex>
#include <sstream>

#include "archive/arclist.h"
#include "archive/arclist_fixture.h"
#include "archive/codecbind.h"
#include "archive/unpackdispatch.h"
#include "foundation/timefuncs.h"
#include "platform/win16/module.h"

namespace {

using arctest::DosText;
using arctest::RunTool;

class BerlinTimes : public arctest::ArchiveWorld {
protected:
    void SetUp() override
    {
        ArchiveWorld::SetUp();
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR);
        ResetCodecBindingForTests();
    }
    void TearDown() override
    {
        ResetCodecBindingForTests();
        kvwin::SetLibraryFolderForTests("");
        setenv("TZ", "UTC", 1);
        tzset();
        ArchiveWorld::TearDown();
    }

    // A file in src/ with a last-write time in seconds since 1970.
    void WriteAt(const std::string& name, std::time_t when)
    {
        Write("src/" + name, "contents of " + name + "\n");
        const struct timeval times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimes(Host("src/" + name).c_str(), times), 0);
    }

    // A program's output, run in src/ with this zone.
    std::string Tool(const std::vector<std::string>& argv)
    {
        std::vector<std::string> withZone = {"env", "TZ=Europe/Berlin"};
        withZone.insert(withZone.end(), argv.begin(), argv.end());
        std::string out;
        EXPECT_EQ(RunTool(withZone, Host("src"), &out), 0) << argv[0] << ": " << out;
        return out;
    }

    // Our listing's time of each member, and the local time the unpacked file got, as text.
    struct Ours {
        std::string listed;
        std::string unpacked;
    };
    std::map<std::string, Ours> ListAndUnpack(const std::string& archive)
    {
        std::map<std::string, Ours> out;
        const auto listing = arctest::ListArchive(Win("src/" + archive));
        EXPECT_EQ(listing.first, ArcListOk);
        char path[MAX_PATH];
        std::snprintf(path, sizeof path, "%s", Win("src/" + archive).c_str());
        FsHandle kept = FsNoHandle;
        HWND window = 0;
        for (const auto& e : listing.entries) {
            const std::string target = Win("out/" + archive + "/" + e.name);
            EXPECT_EQ(UnpackArchiveFile(listing.type, path, e.name.c_str(), target.c_str(), e.attr,
                                        static_cast<std::uint64_t>(e.offset), window, 0, kept),
                      UnpackOk);
            struct stat st {};
            EXPECT_EQ(::stat(Host("out/" + archive + "/" + e.name).c_str(), &st), 0);
            struct tm local {};
            localtime_r(&st.st_mtime, &local);
            char text[32];
            std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
            out[e.name] = {DosText(e.dateTime), text};
        }
        DoneUnpackArchive(listing.type, kept);
        return out;
    }
};

// `arj v`: "001) name", then a line with "YY-MM-DD hh:mm:ss" as the time modified.
std::map<std::string, std::string> ArjListedTimes(const std::string& text)
{
    std::map<std::string, std::string> times;
    const std::regex nameLine(R"(^\d{3}\) (.+)$)");
    const std::regex timeText(R"((\d{2})-(\d{2})-(\d{2}) (\d{2}:\d{2}:\d{2}))");
    std::istringstream in(text);
    std::string line, name;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, nameLine)) {
            name = m[1];
        } else if (!name.empty() && std::regex_search(line, m, timeText)) {
            times[name] = "20" + std::string(m[1]) + "-" + std::string(m[2]) + "-" + std::string(m[3]) + " " +
                          std::string(m[4]);
            name.clear();
        }
    }
    return times;
}

// `lha v`: "... Mon DD hh:mm name" for members of the last half year.
std::map<std::string, std::string> LhaListedTimes(const std::string& text)
{
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::map<std::string, std::string> times;
    const std::regex stamp(R"( ([A-Z][a-z]{2}) +(\d{1,2}) (\d{2}:\d{2}) (\S+)$)");
    std::istringstream in(text);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (line.rfind(" Total", 0) == 0 || !std::regex_search(line, m, stamp))
            continue;
        int month = 0;
        while (month < 12 && m[1] != months[month])
            ++month;
        char text[32];
        std::snprintf(text, sizeof text, "%02d-%02d %s", month + 1, std::stoi(m[2]), std::string(m[3]).c_str());
        times[m[4]] = text;
    }
    return times;
}

TEST_F(BerlinTimes, ArjMembersShowAndGetTheTimeArjShows)
{
    WriteAt("summer.txt", 1626352496);   // 2021-07-15 12:34:56 UTC, summer time in Berlin
    WriteAt("winter.txt", 1610714096);   // 2021-01-15 12:34:56 UTC, winter time
    Tool({"arj", "a", "-y", "t.arj", "summer.txt", "winter.txt"});
    const auto theirs = ArjListedTimes(Tool({"arj", "v", "t.arj"}));
    ASSERT_EQ(theirs.size(), 2u);
    EXPECT_EQ(theirs.at("summer.txt"), "2021-07-15 14:34:56");
    EXPECT_EQ(theirs.at("winter.txt"), "2021-01-15 13:34:56");
    const auto ours = ListAndUnpack("t.arj");
    ASSERT_EQ(ours.size(), 2u);
    for (const auto& [name, time] : theirs) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ours.at(name).listed, time);
        EXPECT_EQ(ours.at(name).unpacked, time);
    }
}

TEST_F(BerlinTimes, LzhMembersOfEveryLevelShowAndGetTheTimeLhaShows)
{
    // Members of the last half year, which `lha v` shows to the minute, 50 days apart, so that
    // both sides of a change of daylight saving are met whenever the test runs.
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) {
        names.push_back("m" + std::to_string(i) + ".txt");
        WriteAt(names.back(), (now - (10 + 50 * i) * 86400) / 2 * 2);
    }
    for (const char* level : {"0", "1", "2"}) {
        SCOPED_TRACE(std::string("level ") + level);
        const std::string archive = std::string("l") + level + ".lzh";
        std::vector<std::string> add = {"lha", std::string("a") + level, archive};
        add.insert(add.end(), names.begin(), names.end());
        Tool(add);
        const auto theirs = LhaListedTimes(Tool({"lhasa", "v", archive}));
        ASSERT_EQ(theirs.size(), names.size());
        const auto ours = ListAndUnpack(archive);
        ASSERT_EQ(ours.size(), names.size());
        for (const auto& [name, time] : theirs) {
            SCOPED_TRACE(name);
            // "YYYY-MM-DD hh:mm:ss" against lha's "MM-DD hh:mm".
            EXPECT_EQ(ours.at(name).listed.substr(5, 11), time);
            EXPECT_EQ(ours.at(name).unpacked.substr(5, 11), time);
        }
    }
}

// The first ZIP member found with its time marks the drive, so nothing looks at later files
// there: the TAR members unpacked next must have got their times while they were written.
TEST_F(BerlinTimes, ZipThenTarOntoOneDriveKeepTheirTimes)
{
    const std::map<std::string, std::time_t> when = {
        {"summer.txt", 1626352496},   // 2021-07-15 12:34:56 UTC
        {"winter.txt", 1610714096},   // 2021-01-15 12:34:56 UTC
        {"later.txt", 2200000000},    // 2039-09-18 23:06:40 UTC, past 32-bit seconds
    };
    for (const auto& [name, t] : when)
        WriteAt(name, t);
    Tool({"zip", "-q", "-X", "t.zip", "summer.txt", "winter.txt", "later.txt"});
    Tool({"tar", "cf", "t.tar", "summer.txt", "winter.txt", "later.txt"});
    for (const char* archive : {"t.zip", "t.tar"}) {
        SCOPED_TRACE(archive);
        const auto ours = ListAndUnpack(archive);
        ASSERT_EQ(ours.size(), when.size());
        for (const auto& [name, t] : when) {
            SCOPED_TRACE(name);
            struct stat st {};
            ASSERT_EQ(::stat(Host("out/" + std::string(archive) + "/" + name).c_str(), &st), 0);
            EXPECT_EQ(st.st_mtime, t);
        }
        // The drive is marked after the first archive: a file there is no longer looked at.
        WriteAt("probe.txt", when.at("winter.txt"));
        SetExtractedFileTime(Win("src/probe.txt").c_str(), UnixToDosTime(when.at("summer.txt"), true));
        struct stat probe {};
        ASSERT_EQ(::stat(Host("src/probe.txt").c_str(), &probe), 0);
        EXPECT_EQ(probe.st_mtime, when.at("winter.txt"));
    }
}

}  // namespace
