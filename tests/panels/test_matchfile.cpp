// The criteria object: masks and their kinds, date and age limits from an injected clock, the
// saved-search record, the tests of one entry, and the text search against grep.
#include "panels/matchfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/datetime.h"
#include "foundation/settings.h"
#include "panels/copytree.h"
#include "foundation/mainport.h"
#include "platform/win16/profile.h"
#include "testworld.h"
#include "toolrun.h"
#include "tools/findfilescmd.h"
#include "foundation/registrations.h"

namespace fs = std::filesystem;

namespace {

// The clock every age test counts from. It is shared and mutable: a test that changes a field has
// to put it back, or later tests in the same process compute from the wrong time.
DosDateTimeRec fixedNow {2026, 3, 15, 10, 30, 20};
DosDateTimeRec FixedClock() { return fixedNow; }

// Builds the packed form in which entries carry their dates: the date fills the high word and the
// time the low word, so a later moment is a larger number and limits compare as plain integers.
// Seconds are stored in steps of two, which is why the tests use even ones. A date that cannot be
// packed fails the calling test through the EXPECT but does not stop it.
DWORD Packed(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0)
{
    DWORD p = 0;
    EXPECT_TRUE(PackDosDateTime({y, mo, d, h, mi, s}, p));
    return p;
}

class MatchFileTest : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first: the world it provides is what Host later reads the
        // home folder from.
        kvtest::WorldTest::SetUp();
        // Save writes to this file and LoadSearch finds its records there, so both depend on the
        // path being set before a test body runs.
        std::strcpy(SettingsFilePath, "c:\\korvane.ini");
        SetMatchFileClock(&FixedClock);
    }
    fs::path Host(const std::string& rel) const { return fs::path(world_->Home()) / rel; }
    void Write(const std::string& rel, const std::string& bytes)
    {
        // An ofstream creates the file but not its folders, and it would fail silently without
        // them. The unnamed stream in the next statement closes at its end, so the bytes are on
        // disk when this returns.
        fs::create_directories(Host(rel).parent_path());
        std::ofstream(Host(rel), std::ios::binary) << bytes;
    }
    // Writes one saved search as three keys of the "searches" section. LoadSearch("full"), for
    // instance, needs full_SearchFor, full_SearchText and full_SearchFlags.
    static void Save(const std::string& name, const std::string& mask, const std::string& text,
                     const std::string& flags)
    {
        WritePrivateProfileString("searches", (name + "_SearchFor").c_str(), mask.c_str(), SettingsFilePath);
        WritePrivateProfileString("searches", (name + "_SearchText").c_str(), text.c_str(), SettingsFilePath);
        WritePrivateProfileString("searches", (name + "_SearchFlags").c_str(), flags.c_str(), SettingsFilePath);
    }
};

// ---- masks ----

TEST_F(MatchFileTest, SetMaskGivesKindStartPathAndDirectoryMasks)
{
    // Each row gives the typed text and the fields SetMask must derive from it. In
    // "c:\data\sub\*.c" everything up to the last backslash becomes the start path and "*.c" stays
    // as the mask. In "*.c|obj\" the backslash belongs to a folder mask after the bar, so no start
    // path is split off. A leading "<" keeps the rest whole, path included. Quotes make "read me"
    // one name instead of a list of two.
    struct Case {
        const char* text;
        WORD kind;
        const char* mask;
        const char* start;
        bool relativeDirs, raw;
    } cases[] = {
        {"", MaskEveryName, "*.*", "", false, false},
        {"*.*", MaskEveryName, "*.*", "", false, false},
        {"*.txt", MaskWildcards, "*.txt", "", false, false},
        {"readme", MaskContains, "readme", "", false, false},
        {"\"read me\"", MaskContains, "read me", "", false, false},
        {"a.txt b.txt", MaskList, "a.txt b.txt", "", false, false},
        {"c:\\data\\sub\\*.c", MaskWildcards, "*.c", "c:\\data\\sub\\", false, false},
        {"\\\\server\\share\\x.doc", MaskList, "x.doc", "\\\\server\\share\\", false, false},
        {"*.c|obj\\", MaskWildcards, "*.c|obj\\", "", true, false},
        {"<c:\\x\\*.c", MaskList, "c:\\x\\*.c", "", false, true},
        {"\"c:\\a b\\*.c\"", MaskWildcards, "*.c\"", "c:\\a b\\", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TMatchFile m;
        // A left-over start path shows that SetMask clears the field when the new text has no
        // path, as most rows expect an empty one.
        m.StartPath = "stale\\";
        m.SetMask(c.text);
        EXPECT_EQ(m.MaskKind, c.kind);
        EXPECT_EQ(m.NameMask, c.mask);
        EXPECT_EQ(m.StartPath, c.start);
        EXPECT_EQ(m.RelativeDirMask, c.relativeDirs);
        EXPECT_EQ(m.RawMaskList, c.raw);
    }
}

TEST_F(MatchFileTest, NameKindsDecideWhichNamesMatch)
{
    // The rows cover letter case ("*.txt" takes A.TXT), a bare word found inside a name ("port" in
    // Report.doc), lists separated by spaces or semicolons, and a mask after the bar that takes
    // names away again (x.bak passes "*.*" but is dropped by "*.bak").
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"", "anything", true},       {"*.txt", "A.TXT", true},      {"*.txt", "a.doc", false},
        {"port", "Report.doc", true}, {"port", "rep.doc", false},    {"a.txt b.doc", "b.doc", true},
        {"*.*|*.bak", "x.bak", false}, {"<*.c;*.h", "m.h", true},    {"<*.c;*.h", "m.o", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " / " + c.name);
        TMatchFile m;
        m.SetMask(c.mask);
        bool abort = false;
        // Date, size and attributes are ordinary values and their criteria keep their defaults, so
        // the name alone decides the result.
        EXPECT_EQ(m.Matches("c:\\", c.name, Packed(2020, 1, 1), 10, 0x20, false, false, abort), c.match);
    }
}

TEST_F(MatchFileTest, DirectoryMasksDecideWhichFoldersAreEntered)
{
    TMatchFile m;
    m.SetMask("*.c|obj\\");
    // The folder mask after the bar excludes: obj is not entered, other folders are, and an empty
    // folder name passes.
    EXPECT_FALSE(m.MatchesDirectory("obj"));
    EXPECT_TRUE(m.MatchesDirectory("src"));
    EXPECT_TRUE(m.MatchesDirectory(""));
    // For a path inside an archive the folders along it are tested: obj in the middle is enough to
    // reject src\obj\x.c, while src\lib\x.c passes.
    EXPECT_FALSE(m.MatchesArchivePath("src\\obj\\x.c"));
    EXPECT_TRUE(m.MatchesArchivePath("src\\lib\\x.c"));
    TMatchFile plain;
    // Without a bar the same word is only a file name mask, so it does not keep the folder obj
    // from being entered.
    plain.SetMask("obj");
    EXPECT_TRUE(plain.MatchesDirectory("obj"));
}

// ---- dates, ages and sizes ----

TEST_F(MatchFileTest, DateLimitsIncludeTheWholeToDayAndUnreadableFromDatesPassNothing)
{
    // The date text comes from the program's own formatter, so the test does not depend on which
    // date order is in use.
    char today[32];
    FormatDosDate(Packed(2026, 3, 15), today, true);
    TMatchFile m;
    m.SetDateLimit(true, today);
    EXPECT_EQ(m.FromDateTime, Packed(2026, 3, 15));
    m.SetDateLimit(false, today);
    // A to-date without a time fills the low word with ones, which puts the limit above any time
    // of that day. With a time, as in the 12:30 case below, the limit is exactly that moment.
    EXPECT_EQ(m.ToDateTime, Packed(2026, 3, 15) | 0xFFFFu);
    m.SetDateLimit(false, "");
    // An empty text opens the limit on its side: the highest value for the to-date, zero for the
    // from-date. An unreadable from-date gets the highest value instead, so that no real date
    // reaches it.
    EXPECT_EQ(m.ToDateTime, 0xFFFFFFFFu);
    m.SetDateLimit(true, "");
    EXPECT_EQ(m.FromDateTime, 0u);
    m.SetDateLimit(true, "x");
    EXPECT_EQ(m.FromDateTime, 0xFFFFFFFFu);
    m.SetDateLimit(false, std::string(today) + " 12:30");
    EXPECT_EQ(m.ToDateTime, Packed(2026, 3, 15, 12, 30));

    // Mode 2 makes Matches apply both limits. With both set to the same day, 23:59:58 of that day
    // passes, while midnight of the next day and the last moment of the previous one fail.
    m.DateMode = 2;
    m.SetDateLimit(true, today);
    m.SetDateLimit(false, today);
    bool abort = false;
    EXPECT_TRUE(m.Matches("c:\\", "a", Packed(2026, 3, 15, 23, 59, 58), 1, 0x20, false, false, abort));
    EXPECT_FALSE(m.Matches("c:\\", "a", Packed(2026, 3, 16), 1, 0x20, false, false, abort));
    EXPECT_FALSE(m.Matches("c:\\", "a", Packed(2026, 3, 14, 23, 59, 58), 1, 0x20, false, false, abort));
    // These values stand outside the range on either side: 0 lies below the from-limit and the two
    // high ones lie above the to-limit.
    for (DWORD unknown : {0u, 0xFFFFFFFFu, 0xFFFFFFFEu})
        EXPECT_FALSE(m.Matches("c:\\", "a", unknown, 1, 0x20, false, false, abort)) << unknown;
}

TEST_F(MatchFileTest, AgesCountBackFromTheClock)
{
    // Units run from -1 to 4: minutes, hours, days, weeks, months, years. Minutes and hours keep
    // the time of day, so 90 minutes before 10:30:20 is 09:00:20 and 11 hours reach back to
    // 23:30:20 the day before. From days upward the limit falls on midnight. Sixty years would
    // give 1966, before the first packable year, so the year is held at 1980 with month and day
    // kept. An unreadable count works as 1.
    struct Case {
        const char* n;
        int unit;
        DWORD from;
    } cases[] = {
        {"90", -1, Packed(2026, 3, 15, 9, 0, 20)},  {"2", 0, Packed(2026, 3, 15, 8, 30, 20)},
        {"11", 0, Packed(2026, 3, 14, 23, 30, 20)}, {"1", 1, Packed(2026, 3, 14)},
        {"2", 2, Packed(2026, 3, 1)},               {"3", 3, Packed(2025, 12, 15)},
        {"14", 3, Packed(2025, 1, 15)},             {"1", 4, Packed(2025, 3, 15)},
        {"60", 4, Packed(1980, 3, 15)},             {"x", 1, Packed(2026, 3, 14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.n) + " unit " + std::to_string(c.unit));
        TMatchFile m;
        m.SetNotOlderThan(c.n, c.unit);
        EXPECT_EQ(m.FromDateTime, c.from);
        EXPECT_EQ(m.DateMode, 1);
    }
}

// A count of any size, in any unit, gives a limit within the dates an entry can hold: a count
// reaching before the first of them takes every dated file, one reaching past the last takes none.
TEST_F(MatchFileTest, AnAgeOfAnySizeStaysWithinTheDatesAnEntryHolds)
{
    // The counts include both ends of the signed 64-bit range, where multiplying by a unit's
    // length would overflow unless the count is bounded first. A negative count places the limit
    // after the clock, so even a file stamped with the clock's own moment is too old.
    struct Case {
        const char* n;
        bool takesOld;  // a file of 1981-01-01 passes
        bool takesNow;  // a file of the clock's day passes
    } cases[] = {
        {"9223372036854775807", true, true},   {"999999999999", true, true},
        {"-9223372036854775808", false, false}, {"-999999999999", false, false},
    };
    for (const Case& c : cases) {
        for (int unit = -1; unit <= 4; ++unit) {
            SCOPED_TRACE(std::string(c.n) + " unit " + std::to_string(unit));
            TMatchFile m;
            // A marker no row should produce. Were it left in place it would read as a date in
            // 1989, which lets the 2026 file through and could hide a limit that was never set.
            m.FromDateTime = 0x12345678u;
            m.SetNotOlderThan(c.n, unit);
            EXPECT_EQ(m.DateMode, 1);
            EXPECT_NE(m.FromDateTime, 0x12345678u) << "a limit was set";
            // The top seven bits hold the year counted from 1980, so zero there means 1980 itself.
            if (c.takesOld)
                EXPECT_EQ(m.FromDateTime >> 25, 0u) << "the earliest year an entry holds";
            bool abort = false;
            EXPECT_EQ(m.Matches("c:\\", "a", Packed(1981, 1, 1), 1, 0x20, false, false, abort), c.takesOld);
            EXPECT_EQ(m.Matches("c:\\", "a", Packed(2026, 3, 15, 10, 30, 20), 1, 0x20, false, false, abort),
                      c.takesNow);
        }
    }
}

TEST_F(MatchFileTest, RelativeDateFollowsTheClockOnlyWithAnAge)
{
    TMatchFile m;
    // With no age text stored there is nothing to recompute, and the refresh reports that by
    // returning false.
    EXPECT_FALSE(m.RefreshRelativeDate());
    // The refresh works from the stored text and unit, so they are filled in here beside the call
    // that sets the first limit.
    m.NotOlderText = "2";
    m.NotOlderUnit = 0;
    m.SetNotOlderThan("2", 0);
    bool abort = false;
    const DWORD file = Packed(2026, 3, 15, 9, 0, 0);
    EXPECT_TRUE(m.Matches("c:\\", "a", file, 1, 0x20, false, false, abort));
    // Moving the clock alone changes nothing, because the limit is a stored value. It was
    // 08:30:20, so the 09:00 file passed; the refresh at 12:30:20 moves it to 10:30:20 and the
    // file drops out.
    fixedNow.Hour = 12;
    EXPECT_TRUE(m.Matches("c:\\", "a", file, 1, 0x20, false, false, abort)) << "not refreshed yet";
    EXPECT_TRUE(m.RefreshRelativeDate());
    EXPECT_FALSE(m.Matches("c:\\", "a", file, 1, 0x20, false, false, abort));
    // Restores the shared clock for the tests that follow. The checks above are EXPECTs, which do
    // not return early, so a failure among them still reaches this line.
    fixedNow.Hour = 10;
}

TEST_F(MatchFileTest, SizeAttributeAndStateTests)
{
    // The size codes show at their edges: 1 accepts sizes up to and including the limit, 2 only
    // larger ones, 3 only smaller ones, and 0 does not test the size. Required attributes must all
    // be present, so 0x20 fails against 0x21, while a single excluded bit is enough to reject.
    struct Case {
        WORD compare;
        std::int64_t limit;
        std::uint64_t size;
        BYTE required, excluded, attr;
        bool mustCompressed, compressed, match;
    } cases[] = {
        {1, 10, 10, 0, 0, 0x20, false, false, true},  {1, 10, 11, 0, 0, 0x20, false, false, false},
        {2, 10, 11, 0, 0, 0x20, false, false, true},  {2, 10, 10, 0, 0, 0x20, false, false, false},
        {3, 10, 9, 0, 0, 0x20, false, false, true},   {3, 10, 10, 0, 0, 0x20, false, false, false},
        {0, 0, 5, 0x21, 0, 0x21, false, false, true}, {0, 0, 5, 0x21, 0, 0x20, false, false, false},
        {0, 0, 5, 0, 0x02, 0x22, false, false, false}, {0, 0, 5, 0, 0, 0x20, true, false, false},
        {0, 0, 5, 0, 0, 0x20, true, true, true},
    };
    for (const Case& c : cases) {
        TMatchFile m;
        m.SizeCompare = c.compare;
        m.SizeLimit = c.limit;
        // The two attribute masks go with this switch, so it is turned on only for rows that fill
        // one of them.
        m.AttributesOn = c.required != 0 || c.excluded != 0;
        m.RequiredAttr = c.required;
        m.ExcludedAttr = c.excluded;
        m.MustBeCompressed = c.mustCompressed;
        bool abort = false;
        EXPECT_EQ(m.Matches("c:\\", "a", Packed(2020, 1, 1), c.size, c.attr, c.compressed, false, abort), c.match)
            << &c - cases;
    }
}

// ---- saved searches ----

TEST_F(MatchFileTest, LoadSearchReadsEveryFlagsField)
{
    // Fields are separated by bars and counted by position, so empty ones must stay in place.
    // Counting from zero, field 1 holds the digit switches, 4 and 5 the age and its unit (1 day,
    // hence 14 March), 6 to 8 the size comparison, number and unit, 9 the attributes, 10 the
    // duplicate switches and 11 the depth.
    Save("full", "*.txt", "Hello", "1|100000200020|||1|1|||||1000|");
    TMatchFile m;
    ASSERT_TRUE(m.LoadSearch("full"));
    EXPECT_TRUE(m.SearchArchives);
    EXPECT_TRUE(m.WholeWords);
    EXPECT_FALSE(m.CaseSensitive);
    // A search that ignores case stores its pattern in lower case. The case-sensitive record below
    // keeps its "X" as written.
    EXPECT_EQ(m.TextPattern, "hello");
    EXPECT_TRUE(m.TextCriterion);
    EXPECT_TRUE(m.MustNotBeCompressed) << "the sixth digit is 0";
    EXPECT_FALSE(m.MustBeCompressed || m.MustBeEncrypted || m.MustNotBeEncrypted);
    EXPECT_EQ(m.DateMode, 1);
    EXPECT_EQ(m.NotOlderText, "1");
    EXPECT_EQ(m.FromDateTime, Packed(2026, 3, 14));
    EXPECT_EQ(m.SizeCompare, 0);
    EXPECT_FALSE(m.AttributesOn);
    EXPECT_TRUE(m.FindDuplicates);
    // The duplicate digits do not all mean the same: comparing contents is switched on by a 1, but
    // comparing name and size by a 0. So "1000" turns name and size on, and "0111" below turns
    // them off.
    EXPECT_FALSE(m.DupSameContents);
    EXPECT_TRUE(m.DupSameName);
    EXPECT_TRUE(m.DupSameSize);
    EXPECT_EQ(m.DepthLimit, -1);

    Save("more", "<*.c", "X", "0|010101111010|||||2|1.5|1|10201|0111|2");
    TMatchFile n;
    ASSERT_TRUE(n.LoadSearch("more"));
    EXPECT_TRUE(n.CaseSensitive);
    EXPECT_EQ(n.TextPattern, "X");
    EXPECT_TRUE(n.NotContaining);
    EXPECT_TRUE(n.MustBeCompressed);
    EXPECT_TRUE(n.HexText && n.UnicodeText && n.RawMaskList);
    EXPECT_FALSE(n.TextRegEx);
    EXPECT_TRUE(n.MustBeEncrypted);
    EXPECT_FALSE(n.Utf8Text);
    EXPECT_EQ(n.DateMode, 0);
    // The comparison is stored one lower than the field's value, so the saved 2 becomes 3, and an
    // empty field leaves it at 0.
    EXPECT_EQ(n.SizeCompare, 3);
    // Rounding comes before scaling: 1.5 becomes 2 and then 2048 bytes, where scaling first would
    // give 1536.
    EXPECT_EQ(n.SizeLimit, 2048) << "1.5 rounds half to even, then kbytes";
    EXPECT_TRUE(n.AttributesOn);
    // In "10201" a 1 requires an attribute, a 0 excludes it and a 2 leaves it open. The two ones
    // give 0x20 and 0x10, the two zeros 0x01 and 0x04, and 0x02 appears in neither mask.
    EXPECT_EQ(n.RequiredAttr, 0x20 | 0x10);
    EXPECT_EQ(n.ExcludedAttr, 0x01 | 0x04);
    EXPECT_FALSE(n.FindDuplicates);
    EXPECT_TRUE(n.DupSameContents);
    EXPECT_FALSE(n.DupSameName);
    EXPECT_FALSE(n.DupSameSize);
    EXPECT_EQ(n.DepthLimit, 2);
}

TEST_F(MatchFileTest, ShortAndBrokenFlagsStillLoadWithLaterCriteriaOff)
{
    // The digits stop right after the sixth, the compression one, and all later fields are absent.
    // Each absent criterion must come out as off rather than keep a record from loading.
    Save("two", "*.c", "", "0|000000");
    TMatchFile m;
    ASSERT_TRUE(m.LoadSearch("two"));
    EXPECT_EQ(m.DateMode, 0);
    EXPECT_EQ(m.SizeCompare, 0);
    EXPECT_FALSE(m.AttributesOn);
    EXPECT_EQ(m.DepthLimit, -1);
    EXPECT_FALSE(m.TextCriterion);
    EXPECT_TRUE(m.MustNotBeCompressed) << "digit 6 is 0";

    // Every field holds something malformed, and each falls back by itself: "=" reads as 0 and so
    // gives comparison 1, "nan" gives limit 0, three attribute digits are too few and switch the
    // test off, and a depth of -5 becomes -1.
    Save("junk", "*", "", "1|abc|zz|||q|=|nan|7|123|1|-5");
    TMatchFile j;
    ASSERT_TRUE(j.LoadSearch("junk"));
    EXPECT_EQ(j.DateMode, 1);
    EXPECT_EQ(j.FromDateTime, 0xFFFFFFFFu) << "an unreadable from-date lets nothing through";
    EXPECT_EQ(j.SizeCompare, 1);
    EXPECT_EQ(j.SizeLimit, 0);
    EXPECT_FALSE(j.AttributesOn);
    EXPECT_EQ(j.DepthLimit, -1);

    TMatchFile none;
    EXPECT_FALSE(none.LoadSearch("missing"));
    // The first character chooses the form: ">" loads a saved search by name and "<" takes the
    // rest as a raw mask list. A missing record and plain masks without either sign both give
    // null, so callers must check the result.
    EXPECT_EQ(CreateMatchFileFromText(">missing"), nullptr);
    EXPECT_EQ(CreateMatchFileFromText("*.c"), nullptr);
    const auto raw = CreateMatchFileFromText("<*.c *.h");
    ASSERT_NE(raw, nullptr);
    EXPECT_TRUE(raw->RawMaskList);
    EXPECT_EQ(raw->NameMask, "*.c *.h");
    const auto loaded = CreateMatchFileFromText(">two");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->NameMask, "*.c");
}

TEST_F(MatchFileTest, ArchiveNamesByExtensionAndByTheUsersMasks)
{
    // The user's masks must be in the settings before the first name is tested, since they are
    // read once and then kept. Here they are the only reason h.7z passes; the other accepted names
    // go by their extension, in any case, and only the last extension counts, so a.zip.bak fails.
    WritePrivateProfileString("Configuration", "SearchInFiles", "*.7z *.cab", SettingsFilePath);
    for (const char* yes : {"a.zip", "B.ARJ", "c.lzh", "d.rar", "e.gz", "f.tar", "g.jar", "h.7z"})
        EXPECT_TRUE(IsSearchableArchiveName(std::string("c:\\x\\") + yes)) << yes;
    for (const char* no : {"a.txt", "noext", "a.zip.bak", "x.tgz"})
        EXPECT_FALSE(IsSearchableArchiveName(std::string("c:\\x\\") + no)) << no;
    // The setting is emptied and a name not asked about before is used, so a pass can only come
    // from the masks kept in memory.
    WritePrivateProfileString("Configuration", "SearchInFiles", "", SettingsFilePath);
    EXPECT_TRUE(IsUserArchiveName("c:\\x\\a.cab")) << "and kept for the run";
}

// ---- the panels' and the copy's seams ----

TEST_F(MatchFileTest, SeamsHandOutTheCriteria)
{
    Save("cfiles", "*.c", "", "0|");
    // Registers the criteria factory that the next lines reach through FilterServices. The ASSERT
    // after it ends the test if nothing was registered, before the empty slot is called.
    InstallFindFilesCommands();
    ASSERT_TRUE(FilterServices().filterCriteria);
    auto criteria = FilterServices().filterCriteria(">cfiles");
    ASSERT_NE(criteria, nullptr);
    bool abort = false;
    EXPECT_TRUE(criteria->Matches("c:\\", "m.c", Packed(2020, 1, 1), 3, 0x20, false, false, abort));
    EXPECT_FALSE(criteria->Matches("c:\\", "m.h", Packed(2020, 1, 1), 3, 0x20, false, false, abort));
    EXPECT_EQ(FilterServices().filterCriteria(">nothing"), nullptr);
    auto masks = FilterServices().filterCriteria("<*.h");
    ASSERT_NE(masks, nullptr);
    EXPECT_TRUE(masks->Matches("c:\\", "m.h", Packed(2020, 1, 1), 3, 0x20, false, false, abort));
    EXPECT_FALSE(masks->Matches("c:\\", "m.c", Packed(2020, 1, 1), 3, 0x20, false, false, abort));
}

// ---- the text search ----

// A corpus of ASCII files and the file sets grep finds in it.
class TextSearchTest : public MatchFileTest {
protected:
    void MakeCorpus()
    {
        // The fixed seed makes the corpus repeatable, so a difference from grep can be reproduced.
        std::mt19937 gen(38);
        const char* words[] = {"alpha", "beta", "Gamma", "delta", "needle", "Needles", "xneedle", "_needle",
                               "hay", "stack", "NEEDLE", "need"};
        auto filler = [&](std::size_t n) {
            std::string s;
            while (s.size() < n) {
                s += words[gen() % 12];
                s += " \n,.-"[gen() % 5];
            }
            s.resize(n);
            return s;
        };
        // Text that can never hold the pattern: its letters leave out n, e and l. Any hit in a
        // file built from it is therefore the one placed there on purpose.
        auto clean = [&](std::size_t n) {
            std::string s(n, 'a');
            for (char& c : s)
                c = "bcdfg hjk\n"[gen() % 10];
            return s;
        };
        // Hits across the 16384-byte edge, ending exactly at it, starting right after it, at the
        // very end, at the very start, a word glued to letters, and files without it.
        const std::string hit = "needle";
        // The lengths are worked out around 16384. After 16381 bytes of filling, "nee" lies before
        // the edge and "dle" after it; after 16378 the six letters end exactly on it. In
        // second_block_glued.txt the word starts at 16381 and crosses the edge with an underscore
        // on each side, which counts as a word character. exact_block.txt is two full blocks with
        // nothing after them.
        files = {
            {"edge_across.txt", clean(16381) + hit + clean(100)},
            {"edge_end.txt", clean(16384 - 6) + hit + " tail"},
            {"edge_end_glued.txt", clean(16384 - 6) + hit + "s tail"},
            {"edge_start.txt", clean(16384) + hit + " x"},
            {"at_end.txt", clean(40000) + " " + hit},
            {"at_end_glued.txt", clean(40000) + " x" + hit},
            {"at_start.txt", hit + " " + clean(30)},
            {"upper.txt", clean(20000) + " NEEDLE " + clean(20000)},
            {"mixed.txt", filler(50000)},
            {"mixed2.txt", filler(3000)},
            {"none.txt", clean(33000)},
            {"empty.txt", ""},
            {"short.txt", "nee"},
            {"exact_block.txt", clean(32768)},
            {"second_block_glued.txt", clean(16380) + "_needle_" + clean(10)},
        };
        for (const auto& [name, text] : files)
            Write("corpus/" + name, text);
    }
    // Runs grep inside the corpus folder so that it prints bare names, comparable with the keys of
    // `files`. LC_ALL=C makes it judge letters and words byte by byte, and the set removes any
    // dependence on output order.
    std::set<std::string> Grep(const std::string& options) const
    {
        const std::string out =
            kvtest::ToolOutput("cd '" + Host("corpus").string() + "' && LC_ALL=C grep " + options + " -- needle *.txt");
        std::set<std::string> names;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            names.insert(line);
        return names;
    }
    // Fills the criteria directly instead of loading a record, so the pattern has to be given in
    // lower case, the form a search ignoring case expects. Name, date and size tests stay at their
    // defaults, which leaves the text to decide.
    std::set<std::string> Ours(bool words, bool caseSensitive, bool notContaining)
    {
        TMatchFile m;
        m.TextCriterion = true;
        m.WholeWords = words;
        m.CaseSensitive = caseSensitive;
        m.NotContaining = notContaining;
        m.TextPattern = "needle";
        std::set<std::string> names;
        for (const auto& [name, text] : files) {
            bool abort = false;
            if (m.Matches("c:\\corpus", name.c_str(), 0x50000000, text.size(), 0x20, false, false, abort))
                names.insert(name);
        }
        return names;
    }
    std::vector<std::pair<std::string, std::string>> files;
};

TEST_F(TextSearchTest, FindsTheSameFilesAsGrep)
{
    MakeCorpus();
    // Each grep option string is paired with the equal switches: w for whole words, i for ignoring
    // case, and -L in place of -l for files that do not contain the text.
    struct Case {
        const char* grep;
        bool words, caseSensitive, notContaining;
    } cases[] = {
        {"-lF", false, true, false},  {"-liF", false, false, false}, {"-lwF", true, true, false},
        {"-lwiF", true, false, false}, {"-LF", false, true, true},   {"-LwiF", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grep);
        const std::set<std::string> theirs = Grep(c.grep);
        // Guards against a comparison that proves nothing: if grep could not run, its set would be
        // empty and might agree with an equally empty result.
        EXPECT_FALSE(theirs.empty());
        EXPECT_EQ(Ours(c.words, c.caseSensitive, c.notContaining), theirs);
    }
}

TEST_F(TextSearchTest, HitOffsetsHexTextAndUnreadableFiles)
{
    MakeCorpus();
    TMatchFile m;
    m.TextPattern = "needle";
    m.CaseSensitive = true;
    bool abort = false;
    // The result is the byte offset of the hit in the whole file, not within a block, or -1 for no
    // match.
    EXPECT_EQ(m.FindTextInFile("c:\\corpus\\edge_across.txt", abort), 16381);
    EXPECT_EQ(m.FindTextInFile("c:\\corpus\\edge_start.txt", abort), 16384);
    EXPECT_EQ(m.FindTextInFile("c:\\corpus\\none.txt", abort), -1);
    m.HexText = true;
    // These are the ASCII codes of "needle", so the hex search must arrive at the same offset as
    // the plain one.
    m.TextPattern = "6e 65 65 64 6c 65";
    EXPECT_EQ(m.FindTextInFile("c:\\corpus\\edge_across.txt", abort), 16381);
    m.HexText = false;
    m.TextPattern = "needle";
    m.NotContaining = true;
    // In the negated sense there is no hit to point at, so a match is reported as offset 0.
    // Callers have to test for -1, not for zero.
    EXPECT_EQ(m.FindTextInFile("c:\\corpus\\none.txt", abort), 0);
    EXPECT_EQ(m.FindTextInFile("c:\\corpus\\missing.txt", abort), -1) << "a file that cannot be read never matches";

    // A FIFO would block a reader for ever, also behind a link: it never matches, in both senses.
    ASSERT_EQ(mkfifo(Host("corpus/pipe").c_str(), 0600), 0);
    fs::create_symlink(Host("corpus/pipe"), Host("corpus/pipelink"));
    // NotContaining is still on here. A pipe holds no readable text and could pass as "does not
    // contain", yet the answer must be -1; the last check repeats it with the switch off.
    EXPECT_EQ(m.FindTextInFile("c:\\corpus\\pipe", abort), -1);
    EXPECT_EQ(m.FindTextInFile("c:\\corpus\\pipelink", abort), -1);
    m.NotContaining = false;
    EXPECT_EQ(m.FindTextInFile("c:\\corpus\\pipelink", abort), -1);
}

TEST_F(TextSearchTest, TextCriterionSkipsDirectoriesAndArchivesSearchedInside)
{
    // This is plain text under an archive's name, so what follows depends on the name and the
    // SearchArchives switch, not on real archive contents.
    Write("t/a.zip", "needle");
    Write("t/b.txt", "needle");
    TMatchFile m;
    m.TextCriterion = true;
    m.TextPattern = "needle";
    bool abort = false;
    EXPECT_TRUE(m.Matches("c:\\t", "a.zip", 0x50000000, 6, 0x20, false, false, abort));
    // Attribute 0x10 marks a directory, which has no contents to search and so fails any text
    // criterion.
    EXPECT_FALSE(m.Matches("c:\\t", "sub", 0x50000000, 0, 0x10, false, false, abort));
    m.SearchArchives = true;
    EXPECT_FALSE(m.Matches("c:\\t", "a.zip", 0x50000000, 6, 0x20, false, false, abort)) << "its members count";
    // An ordinary file is still searched with archives switched on. The folder is given with a
    // closing backslash here and without one above, and both forms must lead to the file.
    EXPECT_TRUE(m.Matches("c:\\t\\", "b.txt", 0x50000000, 6, 0x20, false, false, abort));
}

}  // namespace
