// Unix times to DOS date-times and back through the host's zone, the zone's bias, and the
// per-drive check of unpacked files' times.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdlib>
#include <ctime>

#include "foundation/timefuncs.h"
#include "fsworld.h"

namespace {

// A packed DOS date-time from its fields.
constexpr DWORD Dos(int y, int mo, int d, int h, int mi, int s)
{
    // The date is the high word: years since 1980 from bit 9, month from bit 5, then the day. The
    // low word has hours from bit 11, minutes from bit 5 and half the seconds. 2000-01-01 01:00:00
    // gives 0x2821 and 0x0800, so 0x28210800. Fields are not checked, which lets a test pack month
    // 13.
    return (static_cast<DWORD>(((y - 1980) << 9) | (mo << 5) | d) << 16) |
           static_cast<DWORD>((h << 11) | (mi << 5) | (s / 2));
}

class TimeFunctions : public ::testing::Test {
protected:
    void SetUp() override { world.Build(fstest::kLong); }
    // TZ belongs to the whole process; left alone, the last row's zone would carry over into later
    // tests.
    void TearDown() override { Zone("UTC"); }
    static void Zone(const char* tz)
    {
        // The C library takes over the new TZ when tzset is called. In such a value the sign is
        // reversed: "<+01>-1" is a zone named +01 that is one hour ahead of UTC.
        setenv("TZ", tz, 1);
        tzset();
    }
    fstest::World world;
};

// Seconds since 1970 as a file time (100 ns units since 1601).
std::uint64_t FileTimeOfUnix(std::int64_t s) { return static_cast<std::uint64_t>(s + 11644473600LL) * 10000000ULL; }

TEST_F(TimeFunctions, UnixToDosAndBackTable)
{
    struct Row {
        const char* zone;
        std::int64_t unix;
        bool daylight;
        DWORD dos;
        std::int64_t back;   // DosToUnixTime of dos
    };
    const std::int64_t y2000 = 946684800;      // 2000-01-01 00:00:00 UTC
    // Past 2147483647, the largest signed 32-bit time, so a conversion that narrows the seconds
    // would fail on it.
    const std::int64_t y2039 = 2200000000;     // 2039-09-18 23:06:40 UTC
    const std::int64_t summer = 1625140800;    // 2021-07-01 12:00:00 UTC
    // For clamped rows the way back gives the clamped date, not the input: 1980-01-01 00:00 local
    // is 315532800 - 3600 in a zone one hour ahead. In Berlin 12:00 UTC in July is 14:00 with
    // daylight time and 13:00 without; the same flag is used on the way back, so both return to
    // the starting second.
    const Row rows[] = {
        {"<+01>-1", y2000, false, Dos(2000, 1, 1, 1, 0, 0), y2000},
        {"<+01>-1", y2000, true, Dos(2000, 1, 1, 1, 0, 0), y2000},
        {"<+01>-1", y2039, true, Dos(2039, 9, 19, 0, 6, 40), y2039},
        {"<+01>-1", y2000 + 1, true, Dos(2000, 1, 1, 1, 0, 0), y2000},       // 2-second steps
        {"<+01>-1", 0, true, Dos(1980, 1, 1, 0, 0, 0), 315532800 - 3600},     // before 1980: clamped
        {"<+01>-1", -5000000000LL, true, Dos(1980, 1, 1, 0, 0, 0), 315532800 - 3600},
        {"<+01>-1", 5000000000LL, true, Dos(2107, 12, 31, 23, 59, 58), 4354819198LL - 3600},  // after 2107
        {"UTC", 4102444800LL, true, Dos(2100, 1, 1, 0, 0, 0), 4102444800LL},   // past 32 bits
        {"Europe/Berlin", summer, true, Dos(2021, 7, 1, 14, 0, 0), summer},
        {"Europe/Berlin", summer, false, Dos(2021, 7, 1, 13, 0, 0), summer},
        {"Australia/Sydney", y2000, true, Dos(2000, 1, 1, 11, 0, 0), y2000},  // daylight in January
        {"Australia/Sydney", y2000, false, Dos(2000, 1, 1, 10, 0, 0), y2000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.zone) + " " + std::to_string(r.unix) + (r.daylight ? " daylight" : ""));
        Zone(r.zone);
        EXPECT_EQ(UnixToDosTime(r.unix, r.daylight), r.dos);
        EXPECT_EQ(DosToUnixTime(r.dos, r.daylight), r.back);
    }
    Zone("<+01>-1");
    // 0 can stand for an invalid date without being mistaken for a real one, since DOS dates begin
    // in 1980.
    EXPECT_EQ(DosToUnixTime(0, true), 0) << "no date";
    EXPECT_EQ(DosToUnixTime(Dos(2000, 13, 1, 0, 0, 0), true), 0) << "month 13";
}

TEST_F(TimeFunctions, BiasOfTheZoneAtAMoment)
{
    struct Row {
        const char* zone;
        std::int64_t unix;
        // Minutes to add to local time to reach UTC, so zones ahead of it are negative: Berlin has
        // -60 in winter, New York 240 in summer.
        LONG withDaylight;
        LONG standard;
    };
    // The second figure leaves daylight time out even while it is in force. Sydney has it in
    // January, which gives -660 against -600.
    const Row rows[] = {
        {"<+01>-1", 946684800, -60, -60},
        {"Europe/Berlin", 1625140800, -120, -60},    // July
        {"Europe/Berlin", 1609502400, -60, -60},     // January
        {"Australia/Sydney", 946684800, -660, -600},
        {"America/New_York", 1625140800, 240, 300},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.zone);
        Zone(r.zone);
        EXPECT_EQ(TimeZoneBiasAt(FileTimeOfUnix(r.unix), true), r.withDaylight);
        EXPECT_EQ(TimeZoneBiasAt(FileTimeOfUnix(r.unix), false), r.standard);
    }
}

// A file found with its time marks its drive; later files there are left as they are, others
// drives still get their time.
TEST_F(TimeFunctions, ExtractedFileTimeChecksEachDriveOnce)
{
    // An even number of seconds, because the format stores them halved; an odd one could not come
    // back equal.
    const DWORD when = Dos(2001, 2, 3, 4, 5, 6);
    // Sets the access and the modification time of a host file. The ASSERT is allowed here because
    // the lambda returns nothing; dosOf below returns a value and has to use EXPECT.
    auto stamp = [](const std::string& host, std::time_t t) {
        const struct timeval tv[2] = {{t, 0}, {t, 0}};
        ASSERT_EQ(::utimes(host.c_str(), tv), 0);
    };
    auto dosOf = [](const std::string& host) {
        struct stat st {};
        EXPECT_EQ(::stat(host.c_str(), &st), 0);
        return UnixToDosTime(st.st_mtime, true);
    };
    world.Write("a.txt");
    world.Write("b.txt");
    std::ofstream(world.root + "/d/c.txt") << "x";
    // This moment is in September 2001, so it cannot be taken for the February date that the test
    // sets.
    for (const char* f : {"/home/a.txt", "/home/b.txt", "/d/c.txt"})
        stamp(world.root + f, 1000000000);

    // The calls build on each other, because the check remembers drives from one call to the next.
    // Reordering them changes what the later lines prove.
    SetExtractedFileTime("C:\\a.txt", 0);
    EXPECT_NE(dosOf(world.home + "/a.txt"), when) << "a time of 0 does nothing";
    SetExtractedFileTime("C:\\a.txt", when);
    EXPECT_EQ(dosOf(world.home + "/a.txt"), when) << "a wrong time is set";
    SetExtractedFileTime("C:\\missing.txt", when);
    // The file has the right time by now, from the call before, and finding it so marks the drive.
    // The small drive letter must count as the same drive as the C: in the next call.
    SetExtractedFileTime("c:\\a.txt", when);
    SetExtractedFileTime("C:\\b.txt", when);
    EXPECT_NE(dosOf(world.home + "/b.txt"), when) << "a right time marks drive C:, not looked at again";
    SetExtractedFileTime("D:\\c.txt", when);
    EXPECT_EQ(dosOf(world.root + "/d/c.txt"), when) << "another drive is";
}

}  // namespace
