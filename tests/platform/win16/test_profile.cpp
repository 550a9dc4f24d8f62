// Conformance tables for the profile (INI file) functions: each row is a call with the result
// Windows gives and the bytes it leaves in the buffer. The same tables run over CR LF and
// LF-only files.
#include "platform/win16/profile.h"

#include "platform/win16/two_writers.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "testworld.h"

namespace fs = std::filesystem;

namespace {

// Fills the buffers before a call. The value occurs in no expected result, so a byte that still
// holds it was not written.
constexpr unsigned char kSentinel = 0xA5;

// The de_DE.UTF-8 locale compiled once per run of the program (localedef takes seconds), in a
// private folder that goes when the program ends; "" when it cannot be compiled.
class GermanLocale {
public:
    // The locale is compiled on the first call and shared by later ones, so a run that never asks
    // for it does not pay for it. An empty string tells the caller that it could not be made.
    static const std::string& Folder()
    {
        static GermanLocale locale;
        return locale.folder;
    }
    ~GermanLocale()
    {
        if (!base.empty() && ::getpid() == owner)   // not in a forked child that exits
            fs::remove_all(base);
    }

private:
    // base is set as soon as the folder exists, folder only once the locale is in it. The
    // destructor goes by base and so removes the remains of a failed attempt as well.
    GermanLocale()
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be an array that
        // can be changed, not a pointer to a literal.
        char name[] = "/tmp/kvlocaleXXXXXX";
        if (::mkdtemp(name) == nullptr)
            return;
        base = name;
        // A target name with a slash makes localedef write to that folder instead of the system's
        // locale archive, so no special rights are needed.
        const std::string cmd = "localedef -i de_DE -f UTF-8 '" + base + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0 && fs::exists(base + "/de_DE.UTF-8"))
            folder = base;
    }
    // base is the folder to remove at the end, folder what callers get; they are equal on success,
    // and folder stays empty on failure.
    std::string base, folder;
    // The process that created the folder. A forked child inherits the object with this value, and
    // its own process id then differs.
    pid_t owner = ::getpid();
};

// Each test gets its own home and Windows directory, and the C locale.
class ProfileTest : public testing::Test {
protected:
    void SetUp() override { Build("/tmp"); }
    // The world below base: tests that write thousands of times use a memory file system,
    // where syncing costs nothing.
    void Build(const std::string& base)
    {
        // A test may call Build a second time after SetUp, so the world from the first call goes
        // before the next one is made.
        world_.reset();
        world_.emplace(base);
        root_ = world_->Home();
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        // Fixes the values that [intl] takes from the locale, whatever the user's own settings
        // are. The German test overrides both variables afterwards.
        setenv("LC_ALL", "C", 1);
        unsetenv("LOCPATH");
        windir_ = root_ + "/config/korvane";
        fs::create_directories(windir_);
        // The cache outlives a test, as it belongs to the process; without the reset, a file read
        // in an earlier world could answer for one in this world.
        kvprofile::ResetProfileCache();
    }
    void TearDown() override
    {
        // Both variables hold for the whole process, so they are removed here to keep a German
        // locale from reaching later tests.
        unsetenv("LC_ALL");
        unsetenv("LOCPATH");
        world_.reset();
    }

    // Writes a file in the Windows directory; lines are given with "\n" and written with CR LF
    // when asked.
    void WriteFile(const std::string& name, const std::string& text, bool crlf = false)
    {
        // Each line feed gets a carriage return in front when crlf is set; a return already in the
        // text is not looked for, so callers pass plain "\n" only.
        std::string data;
        for (char c : text) {
            if (c == '\n' && crlf)
                data += '\r';
            data += c;
        }
        std::ofstream(windir_ + "/" + name, std::ios::binary) << data;
    }
    // Gives the raw bytes, with carriage returns kept, because several tests check which line ends
    // a write leaves behind. A missing file reads as an empty string.
    std::string ReadFile(const std::string& name)
    {
        std::ifstream in(windir_ + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Sorted, since a directory is listed in no fixed order. Names that begin with a dot are
    // included, so lock files and forgotten temporary files show up in the comparison.
    std::vector<std::string> DirEntries()
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(windir_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::optional<kvtest::World> world_;
    std::string root_;
    // The folder for bare file names such as "w.ini"; paths that start with C: are found below
    // root_ instead.
    std::string windir_;
};

// Holds the awkward cases on purpose: a key before any section, a section name that comes twice,
// blanks inside brackets, a lone quote, and a last line without a line end. The literal is broken
// before the e of the Unicode key because e is a hexadecimal digit and would otherwise be read as
// part of the escape \x9F.
const char kSample[] =
    "; leading comment\n"
    "orphan=before any section\n"
    "[Section1]\n"
    "  name1 = value1  \n"
    "Name2=\"quoted value\"\n"
    "name3=\n"
    "a line without equals\n"
    "\n"
    "; comment in section\n"
    "name4 = \"only leading\n"
    "[section1]\n"
    "name1=second section is never read\n"
    "[ Spaced ]\n"
    "key=  spaced  \n"
    "[Unicode]\n"
    "gr\xC3\xB6\xC3\x9F" "e=\xC3\xA4\xC3\xB6\xC3\xBC\n"
    "[Empty]\n"
    "[Quotes]\n"
    "q1=\"\"\n"
    "q2=\"a\"b\"\n"
    "=no name";

// One call and all that can be seen of it: section, key and def may be null, size is what the call
// is told about the buffer, and result is its return value.
struct GetRow {
    const char* section;
    const char* key;
    const char* def;
    int size;
    int result;
    // A std::string rather than a C string, because lists contain zeros. The closing zeros are
    // part of it, which is why the rows use the s suffix.
    std::string bytes;  // everything the call writes into the buffer
    const char* note;
};

using namespace std::string_literals;

// The result leaves out the closing zero. In lists it counts the zero after each name but not the
// last one: four keys of five letters give 4 * 6 = 24. A single value is cut to size - 1, a list
// to size - 2: with size 10, name1 and its zero take 6 bytes, Na takes 2, and two zeros close it,
// so the result is 8. With size 4 and two-byte letters, three bytes are free, but half a letter is
// dropped, which leaves 2.
const GetRow kGetRows[] = {
    {"Section1", "name1", "d", 64, 6, "value1\0"s, "blanks around names and values dropped"},
    {"SECTION1", "NAME1", "d", 64, 6, "value1\0"s, "names match without case"},
    {"section1", "name2", "d", 64, 12, "quoted value\0"s, "one pair of quotes dropped"},
    {"section1", "name3", "def", 64, 0, "\0"s, "an empty value is a value"},
    {"section1", "missing", "def  ", 64, 3, "def\0"s, "trailing blanks of the default dropped"},
    {"section1", "missing", nullptr, 64, 0, "\0"s, "null default is empty"},
    {"nosuch", "name1", "def", 64, 3, "def\0"s, "missing section gives the default"},
    {"section1", "name1", "d", 4, 3, "val\0"s, "cut to size - 1"},
    {"section1", "name1", "d", 1, 0, "\0"s, "room for the zero only"},
    {"section1", "missing", "default", 4, 3, "def\0"s, "the default is cut too"},
    {"section1", "name4", "d", 64, 13, "\"only leading\0"s, "a lone quote stays"},
    {"spaced", "KEY", "d", 64, 6, "spaced\0"s, "blanks inside brackets dropped"},
    {"section1", "orphan", "d", 64, 1, "d\0"s, "lines before any section belong to none"},
    {"section1", "a line without equals", "d", 64, 1, "d\0"s, "a line without = is no key"},
    {"section1", "; comment in section", "d", 64, 1, "d\0"s, "comments are no keys"},
    {"section1", "", "d", 64, 1, "d\0"s, "an empty key name matches nothing"},
    {"Unicode", "GR\xC3\x96\xC3\x9F" "E", "d", 64, 6, "\xC3\xA4\xC3\xB6\xC3\xBC\0"s,
     "UTF-8 names match without case"},
    {"Unicode", "gr\xC3\xB6\xC3\x9F" "e", "d", 4, 2, "\xC3\xA4\0"s, "a cut never splits a character"},
    {"quotes", "q1", "d", 64, 0, "\0"s, "empty quotes give an empty value"},
    {"quotes", "q2", "d", 64, 3, "a\"b\0"s, "only the outer pair of quotes goes"},
    {"section1", nullptr, "d", 64, 24, "name1\0Name2\0name3\0name4\0\0"s,
     "null key: every key of the first section"},
    {"section1", nullptr, "d", 8, 6, "name1\0\0\0"s, "key list cut: size - 2, two zeros"},
    {"section1", nullptr, "d", 10, 8, "name1\0Na\0\0"s, "last name cut, two zeros"},
    {"Empty", nullptr, "def", 64, 3, "def\0"s, "no keys: the default"},
    {"nosuch", nullptr, "def", 64, 3, "def\0"s, "missing section: the default"},
    {nullptr, nullptr, "d", 64, 46,
     "Section1\0section1\0Spaced\0Unicode\0Empty\0Quotes\0\0"s, "null section: every section"},
    {nullptr, "name1", "d", 12, 10, "Section1\0s\0\0"s, "section list cut: size - 2"},
    {nullptr, nullptr, "d", 2, 0, "\0\0"s, "no room for any name"},
    {nullptr, nullptr, "d", 1, 0, "\0"s, "room for one zero"},
};

// Runs each row against the named file in the Windows directory, which the caller must have
// written from kSample beforehand.
void RunGetTable(const char* fileName)
{
    for (size_t i = 0; i < std::size(kGetRows); ++i) {
        const GetRow& row = kGetRows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << row.note);
        // Sixteen bytes more than the call is told about, so that a write past the given size
        // lands in memory the test owns and can be seen.
        std::vector<char> buf(static_cast<size_t>(row.size) + 16, static_cast<char>(kSentinel));
        const int n = GetPrivateProfileString(row.section, row.key, row.def, buf.data(), row.size,
                                              fileName);
        EXPECT_EQ(n, row.result);
        // Compared by length, since a comparison of C strings would stop at the first zero and
        // miss the rest of a list.
        EXPECT_EQ(std::string(buf.data(), row.bytes.size()), row.bytes);
        // Everything after the expected bytes must be untouched: the call may neither pad the
        // unused part of the buffer nor write past it.
        for (size_t b = row.bytes.size(); b < buf.size(); ++b)
            ASSERT_EQ(static_cast<unsigned char>(buf[b]), kSentinel) << "byte " << b;
    }
}

}  // namespace

TEST_F(ProfileTest, GetTableOverCrLfFile)
{
    // With CR LF the carriage return must not become part of a value, so the results have to match
    // those of the LF file exactly.
    WriteFile("sample.ini", kSample, true);
    RunGetTable("sample.ini");
}

TEST_F(ProfileTest, GetTableOverLfFile)
{
    WriteFile("sample.ini", kSample, false);
    RunGetTable("sample.ini");
}

TEST_F(ProfileTest, GetWithoutBufferOrFile)
{
    // Without a buffer the result is 0, even though the default would have had a length of 1.
    EXPECT_EQ(GetPrivateProfileString("a", "b", "c", nullptr, 10, "sample.ini"), 0);
    char buf[4] = {'x', 'x', 'x', 'x'};
    // With size 0 not even the closing zero may be written, so the first byte has to survive.
    EXPECT_EQ(GetPrivateProfileString("a", "b", "c", buf, 0, "sample.ini"), 0);
    EXPECT_EQ(buf[0], 'x');
    // A missing file reads as empty.
    EXPECT_EQ(GetPrivateProfileString("a", "b", "def", buf, 4, "missing.ini"), 3);
    EXPECT_STREQ(buf, "def");
}

TEST_F(ProfileTest, IntTable)
{
    WriteFile("n.ini", "[n]\ndec=12\nlead= 42abc\nneg=-1\nhex=0x1F\nHEX=0X1f\nword=abc\nempty=\n"
                       "plus=+7\nquoted=\"5\"\nwrap=4294967297\nneghex=-0x10\n");
    struct Row {
        const char* key;
        UINT want;
        const char* note;
    };
    // A value that is present but no number gives 0, while an empty or missing one gives the
    // default. Results are cut to 32 bits: 4294967297 is 2^32 + 1 and gives 1, and -0x10 is -16,
    // which reads as 0xFFFFFFF0.
    const Row rows[] = {
        {"dec", 12, "decimal"},
        {"lead", 42, "leading digits, the rest ignored"},
        {"neg", 0xFFFFFFFFu, "negative numbers wrap to UINT, as on NT"},
        {"hex", 31, "0x prefix reads hexadecimal, as on NT"},
        {"word", 0, "no number: 0, not the default"},
        {"empty", 77, "empty value: the default"},
        {"missing", 77, "missing key: the default"},
        {"plus", 7, "plus sign"},
        {"quoted", 5, "quotes dropped first"},
        {"wrap", 1, "32-bit wrap-around"},
        {"neghex", 0xFFFFFFF0u, "signed hexadecimal"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << rows[i].note);
        // The default 77 equals none of the numbers in the file, so it is clear when it was used.
        // The section is asked for as N but stored as n.
        EXPECT_EQ(GetPrivateProfileInt("N", rows[i].key, 77, "n.ini"), rows[i].want);
    }
}

// ---- writing -------------------------------------------------------------------------------

TEST_F(ProfileTest, WritesKeepOrderCommentsAndUnknownLines)
{
    // Section A comes twice, so the test can show that only the first one is read and changed.
    WriteFile("w.ini",
              "; top\n[A]\nk1=1\n; note\nstray line\nk2=2\n\n; about B\n[B]\nx=1\n[A]\nk1=dup\n");
    struct Step {
        const char* section;
        const char* key;
        const char* value;
    };
    // The order counts: k3 is added after k2, which is the last key at that moment, and then k2 is
    // deleted.
    const Step steps[] = {
        {"a", "K1", "one"},       // changes the first match in place, keeps its spelling
        {"A", "k3", "3"},         // a new key after the section's last key
        {"a", "k2", nullptr},     // deletes the key
        {"a", "nokey", nullptr},  // deleting a missing key changes nothing
        {"C", "new", "v"},        // a new section at the end
        {"b", nullptr, nullptr},  // erases the section
        {"none", nullptr, nullptr},
    };
    // Deleting something that is not there, as with nokey and none, counts as success.
    for (const Step& s : steps)
        EXPECT_TRUE(WritePrivateProfileString(s.section, s.key, s.value, "w.ini"));
    // The file started with LF and is written back with CR LF throughout. The comment "; about B"
    // stands before the header of B, so it stays when that section is erased. k3 took its place
    // after k2 and before the blank line, and the new section C is set off by a blank line.
    EXPECT_EQ(ReadFile("w.ini"), "; top\r\n[A]\r\nk1=one\r\n; note\r\nstray line\r\nk3=3\r\n\r\n"
                                 "; about B\r\n[A]\r\nk1=dup\r\n\r\n[C]\r\nnew=v\r\n");
}

TEST_F(ProfileTest, SectionWriteReplacesTheKeysInOneStep)
{
    WriteFile("s.ini", "; top\n[Bar]\nk1=1\n; note\nk9=old\n\n; about B\n[B]\nx=1\n");
    const std::string path = windir_ + "/s.ini";
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    // The list is made of lines that each end in a zero, closed by one more zero; here the
    // literal's own terminator is that last one.
    EXPECT_TRUE(WritePrivateProfileSection("bar", "a=1\0b=\"q\"\0", "s.ini"));
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // The file has a new inode after a replace by rename. Writing into the old file would have
    // kept it.
    EXPECT_NE(before.st_ino, after.st_ino) << "one replace of the whole file";
    // The keys and the comment between them are gone, but the blank line and the comment that lead
    // to the next section stay. The header keeps its spelling although the call said "bar", and
    // the quotes are stored as given.
    EXPECT_EQ(ReadFile("s.ini"), "; top\r\n[Bar]\r\na=1\r\nb=\"q\"\r\n\r\n; about B\r\n[B]\r\nx=1\r\n");
    EXPECT_TRUE(WritePrivateProfileSection("New", "c=3\0", "s.ini"));
    char buf[16];
    GetPrivateProfileString("new", "c", "", buf, sizeof buf, "s.ini");
    EXPECT_STREQ(buf, "3");
    // An empty list leaves the section without keys, so the read below gets its default.
    EXPECT_TRUE(WritePrivateProfileSection("B", "\0", "s.ini"));
    EXPECT_EQ(GetPrivateProfileInt("B", "x", 7, "s.ini"), 7u);
    // A list line that would add lines of its own, or a key no call could name, changes nothing.
    const std::string kept = ReadFile("s.ini");
    // Three refusals: a value with a line break, a line without an equals sign and a line without
    // a name. A list is taken whole or not at all, which the comparison with kept confirms.
    EXPECT_FALSE(WritePrivateProfileSection("Bar", "a=1\r\n[x]\0", "s.ini"));
    EXPECT_FALSE(WritePrivateProfileSection("Bar", "novalue\0", "s.ini"));
    EXPECT_FALSE(WritePrivateProfileSection("Bar", "=v\0", "s.ini"));
    EXPECT_EQ(ReadFile("s.ini"), kept);
}

TEST_F(ProfileTest, WriteCreatesThePrivateFileAndReadsBack)
{
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "  \"v\"  ", "new.ini"));
    // The value is stored exactly as given. Blanks and quotes are dropped only on reading, blanks
    // first, so v comes back.
    EXPECT_EQ(ReadFile("new.ini"), "[S]\r\nk=  \"v\"  \r\n");
    char buf[16];
    EXPECT_EQ(GetPrivateProfileString("s", "K", "", buf, sizeof buf, "new.ini"), 1);
    EXPECT_STREQ(buf, "v");
    struct stat st;
    ASSERT_EQ(stat((windir_ + "/new.ini").c_str(), &st), 0);
    // A new file is readable and writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ProfileTest, WriteReplacesTheFileAtomically)
{
    WriteFile("a.ini", "[s]\nk=1\n");
    const std::string path = windir_ + "/a.ini";
    // A mode that differs from the 0600 of new files; otherwise the test could not tell a kept
    // mode from a fresh one.
    chmod(path.c_str(), 0640);
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    EXPECT_TRUE(WritePrivateProfileString("s", "k", "2", "a.ini"));
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // The old file still exists while the new one is written, so the two cannot share an inode
    // number.
    EXPECT_NE(before.st_ino, after.st_ino) << "a new file renamed over the old one";
    EXPECT_EQ(after.st_mode & 0777, 0640u) << "the mode is kept";
    EXPECT_EQ(DirEntries(), (std::vector<std::string>{".a.ini.lock", "a.ini"}))
        << "no temporary file left; the writers' lock file stays";
    // Writing the value the file already holds does not touch it.
    EXPECT_TRUE(WritePrivateProfileString("s", "k", "2", "a.ini"));
    struct stat again;
    ASSERT_EQ(stat(path.c_str(), &again), 0);
    // The same inode shows that a write without effect does not replace the file, which spares
    // other programs a needless change.
    EXPECT_EQ(again.st_ino, after.st_ino);
}

TEST_F(ProfileTest, WriteThroughALinkReplacesItsTarget)
{
    WriteFile("real.ini", "[s]\nk=1\n");
    // The link's target is relative, so it has to be resolved from the folder of the link.
    ASSERT_EQ(symlink("real.ini", (windir_ + "/link.ini").c_str()), 0);
    EXPECT_TRUE(WritePrivateProfileString("s", "k", "2", "link.ini"));
    struct stat st;
    // lstat looks at the link itself. A rename over its name would have turned it into a plain
    // file and left real.ini with the old value.
    ASSERT_EQ(lstat((windir_ + "/link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile("real.ini"), "[s]\r\nk=2\r\n");
}

TEST_F(ProfileTest, RefusesLineBreaksAndFlushesOnThreeNulls)
{
    // A line break in the value, the section or the key would add lines to the file, here even a
    // new section header.
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "a\r\n[evil]", "b.ini"));
    EXPECT_FALSE(WritePrivateProfileString("s\n", "k", "v", "b.ini"));
    EXPECT_FALSE(WritePrivateProfileString("s", "k\n=", "v", "b.ini"));
    // The refusal comes before anything is created, so not even an empty file is left.
    EXPECT_FALSE(fs::exists(windir_ + "/b.ini"));
    // Three nulls ask for a flush, which succeeds without a file; a null section together with a
    // key is an error.
    EXPECT_TRUE(WritePrivateProfileString(nullptr, nullptr, nullptr, "b.ini"));
    EXPECT_FALSE(WritePrivateProfileString(nullptr, "k", "v", "b.ini"));
}

TEST_F(ProfileTest, FileChangedByAnotherProgramIsReadFresh)
{
    WriteFile("c.ini", "[s]\nk=1\n");
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 0, "c.ini"), 1u);
    // Same size, rewritten in place: no cache may hide the change.
    std::ofstream(windir_ + "/c.ini", std::ios::binary | std::ios::in) << "[s]\nk=2\n";
    // Inode and size are as before and the two writes lie close together, so a cache that relied
    // on these alone would still answer 1.
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 0, "c.ini"), 2u);
}

TEST_F(ProfileTest, BareNamesAreFoundWithoutCaseInTheWindowsDirectory)
{
    WriteFile("win.ini", "[Desktop]\nWallpaper=none\n");
    char buf[16];
    EXPECT_EQ(GetProfileString("desktop", "wallpaper", "", buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "none");
    EXPECT_TRUE(WriteProfileString("Desktop", "Tile", "1"));
    // The existing win.ini is used in its own spelling, and the lock file follows that name. A
    // second file called WIN.INI would split the settings in two.
    EXPECT_EQ(DirEntries(), (std::vector<std::string>{".win.ini.lock", "win.ini"}));
    EXPECT_EQ(GetProfileInt("DESKTOP", "TILE", 0), 1u);
    EXPECT_EQ(GetPrivateProfileInt("Desktop", "Tile", 0, nullptr), 1u) << "null file is WIN.INI";
}

TEST_F(ProfileTest, NamesWithAFolderAreWindowsPaths)
{
    // Drive C: is the home of this world, so C:\cfg is the folder made here.
    fs::create_directories(root_ + "/cfg");
    EXPECT_TRUE(WritePrivateProfileString("s", "k", "v", "C:\\cfg\\app.ini"));
    EXPECT_TRUE(fs::exists(root_ + "/cfg/app.ini"));
    char buf[8];
    // Forward slashes are accepted as separators too.
    EXPECT_EQ(GetPrivateProfileString("s", "k", "", buf, sizeof buf, "C:/cfg/app.ini"), 1);
    // A folder that does not exist cannot take the file.
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", "C:\\nofolder\\app.ini"));
}

// ---- [intl] --------------------------------------------------------------------------------

TEST_F(ProfileTest, IntlFromTheCLocaleIsUsLike)
{
    struct Row {
        const char* key;
        const char* want;
    };
    // No WIN.INI exists here, so these values are made from the locale: iDate 0 is month first,
    // iTime 0 the 12-hour clock and iMeasure 1 the US system.
    const Row rows[] = {
        {"sDecimal", "."}, {"sThousand", ","}, {"sDate", "/"},       {"iDate", "0"},
        {"sTime", ":"},    {"iTime", "0"},     {"s1159", "AM"},      {"s2359", "PM"},
        {"iMeasure", "1"}, {"iCountry", "1"},  {"sShortDate", "M/d/yy"}, {"sCurrency", "$"},
        {"sLanguage", "enu"}, {"sList", ","},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        char buf[32];
        // The default "?" matches no expected value and would show that a key had no answer.
        GetProfileString("intl", row.key, "?", buf, sizeof buf);
        EXPECT_STREQ(buf, row.want);
    }
    // Numbers take the same way to the locale as strings; 7 would mean that the fallback was
    // missed.
    EXPECT_EQ(GetProfileInt("Intl", "iMeasure", 7), 1u);
    // Only WIN.INI has this fallback.
    char buf[8];
    EXPECT_EQ(GetPrivateProfileString("intl", "sDecimal", "?", buf, sizeof buf, "other.ini"), 1);
    EXPECT_STREQ(buf, "?");
}

TEST_F(ProfileTest, IntlKeysInWinIniWin)
{
    // One key that the locale also provides and one that it does not know, to show how the two
    // sources are merged.
    WriteFile("WIN.INI", "[intl]\nsDecimal=,\nsCustom=x\n");
    char buf[512];
    GetProfileString("intl", "sdecimal", "", buf, sizeof buf);
    EXPECT_STREQ(buf, ",");
    GetProfileString("intl", "sThousand", "", buf, sizeof buf);
    EXPECT_STREQ(buf, ",") << "the rest still from the locale";
    // The key list: the file's keys first, then the locale's others.
    const int n = GetProfileString("intl", nullptr, "", buf, sizeof buf);
    ASSERT_GT(n, 0);
    std::vector<std::string> keys;
    // Walks a list closed by two zeros: each step skips a name and its zero, and an empty name is
    // the end.
    for (const char* p = buf; *p != '\0'; p += std::strlen(p) + 1)
        keys.push_back(p);
    // Two keys come from the file and at least one more has to come from the locale.
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(keys[0], "sDecimal");
    EXPECT_EQ(keys[1], "sCustom");
    // sDecimal is known to both sources but must be listed once, in the place it has in the file.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "sDecimal"), 1);
    EXPECT_NE(std::find(keys.begin(), keys.end(), "iDate"), keys.end());
}

// A German locale, compiled once into a folder of its own (LOCPATH), gives German [intl] values.
TEST_F(ProfileTest, IntlFromAGermanLocale)
{
    const std::string& locdir = GermanLocale::Folder();
    if (locdir.empty())
        GTEST_FAIL() << "localedef or the de_DE locale source is missing (scripts/install-deps installs every outside program a test uses)";
    // LOCPATH tells the C library where to look for compiled locales, so the German one does not
    // have to be installed on the system.
    setenv("LOCPATH", locdir.c_str(), 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    struct Row {
        const char* key;
        const char* want;
    };
    // Here iDate 1 is day first, iTime 1 the 24-hour clock, which needs no text for the morning,
    // and iMeasure 0 the metric system. The currency sign is the euro in UTF-8, three bytes long.
    const Row rows[] = {
        {"sDecimal", ","},   {"sThousand", "."}, {"sList", ";"},     {"sDate", "."},
        {"iDate", "1"},      {"sShortDate", "dd.MM.yyyy"},           {"sTime", ":"},
        {"iTime", "1"},      {"iTLZero", "1"},   {"s1159", ""},      {"iMeasure", "0"},
        {"iCountry", "49"},  {"sLanguage", "deu"}, {"sCurrency", "\xE2\x82\xAC"},
        {"iCurrency", "3"},  {"iCurrDigits", "2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        char buf[32];
        GetProfileString("intl", row.key, "?", buf, sizeof buf);
        EXPECT_STREQ(buf, row.want);
    }
}

// ---- settings shared with other programs ---------------------------------------------------

TEST_F(ProfileTest, TwoProgramsWritingAtOnceLoseNothing)
{
    constexpr int kKeys = 1000;
    // Makes the world anew in memory, since each of the 2000 writes replaces the whole file.
    if (fs::is_directory("/dev/shm"))
        Build("/dev/shm");
    // The writer's number is part of the key, so the two never write the same one. An entry that
    // is missing was therefore lost, not overwritten by its rightful successor.
    auto key = [](int writer, int i) { return "w" + std::to_string(writer) + "k" + std::to_string(i); };
    const int present = kvtest::EntriesAfterTwoWriters(
        kKeys,
        [&](int writer, int i) {
            return WritePrivateProfileString("shared", key(writer, i).c_str(), std::to_string(i).c_str(),
                                             "both.ini") != FALSE;
        },
        [&](int writer, int i) {
            // The default becomes 0xFFFFFFFF as an unsigned number and so equals no index. A
            // default of 0 would hide the loss of the entry with index 0.
            return GetPrivateProfileInt("shared", key(writer, i).c_str(), -1, "both.ini") == UINT(i);
        });
    EXPECT_EQ(present, 2 * kKeys) << "every write reported success and is there (-1: one failed)";
}

TEST_F(ProfileTest, KeyNamesThatWouldReadBackAsSomethingElseAreRefused)
{
    // Written with LF, so that any rewrite would show in the final comparison as CR LF.
    WriteFile("k.ini", "[s]\nk=1\n");
    // Blanks around a name are dropped on reading: such a key would never be found again, and each
    // write would add one more line.
    const char* refused[] = {"a=b", "=", "[evil]", " [x", ";comment", "  ;x", "k\r", "k\nx",
                             " k", "k ", "\tk", "k\t", "   "};
    for (const char* key : refused) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(WritePrivateProfileString("s", key, "v", "k.ini"));
    }
    // "]" ends a section header early: "[a]b]" would be read as section "a".
    const char* refusedSections[] = {"a]b", "s]", "]"};
    for (const char* section : refusedSections) {
        SCOPED_TRACE(section);
        EXPECT_FALSE(WritePrivateProfileString(section, "k", "v", "k.ini"));
        // Erasing such a section is refused as well as writing into it.
        EXPECT_FALSE(WritePrivateProfileString(section, nullptr, nullptr, "k.ini"));
    }
    EXPECT_EQ(ReadFile("k.ini"), "[s]\nk=1\n") << "the file is untouched";
    // These characters matter only in certain places: a semicolon or an opening bracket at the
    // start of a line, a closing bracket within a header. Elsewhere they are part of the name and
    // have to read back.
    const char* kept[] = {"a;b", "a[b", "a]"};
    for (const char* key : kept) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(WritePrivateProfileString("s", key, "v", "k.ini"));
        char buf[8];
        EXPECT_EQ(GetPrivateProfileString("s", key, "", buf, sizeof buf, "k.ini"), 1);
    }
}

TEST_F(ProfileTest, QuotesAroundAValueGoAsWindowsStripsThem)
{
    struct Row {
        const char* stored;
        const char* read;
    };
    // One outer pair goes if both quotes are of the same kind, so a mixed pair or a single quote
    // stays. Blanks outside are dropped before that, blanks inside are kept: the padded row loses
    // two at each end and keeps one.
    const Row rows[] = {
        {"'single'", "single"},       {"''string''", "'string'"},   {"\"double\"", "double"},
        {"\"\"twice\"\"", "\"twice\""}, {"'mixed\"", "'mixed\""},     {"\"mixed'", "\"mixed'"},
        {"'", "'"},                   {"''", ""},                   {"'a'b'", "a'b"},
        {"  ' padded '  ", " padded "}, {"no'quotes'", "no'quotes'"}, {"'open", "'open"},
    };
    std::string text = "[q]\n";
    // Each row gets the key k plus its index, which the loop below forms again to read it.
    for (size_t i = 0; i < std::size(rows); ++i)
        text += "k" + std::to_string(i) + "=" + rows[i].stored + "\n";
    WriteFile("q.ini", text);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << rows[i].stored);
        char buf[32];
        const std::string key = "k" + std::to_string(i);
        EXPECT_EQ(GetPrivateProfileString("q", key.c_str(), "", buf, sizeof buf, "q.ini"),
                  static_cast<int>(std::strlen(rows[i].read)));
        EXPECT_STREQ(buf, rows[i].read);
    }
}

TEST_F(ProfileTest, AnUnchangedFileIsNotReadAgain)
{
    WriteFile("big.ini", "[s]\nk=1\n");
    const std::string path = windir_ + "/big.ini";
    // A file last changed long ago: its stamp can be trusted.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    // This first read fills the cache with the value 1, which the next check relies on.
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 0, "big.ini"), 1u);
    // Changed in place behind the stamp's back (same inode, size and time): the cached copy
    // shows that the second read did not read the file.
    std::ofstream(path, std::ios::binary | std::ios::in) << "[s]\nk=2\n";
    // Puts the old time back after the change. The system still updates the inode's change time,
    // so the cache must not depend on that one.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 0, "big.ini"), 1u) << "one stat, no read";
    // Any change of the stamp is seen.
    const timespec newer[2] = {{1000000100, 0}, {1000000100, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), newer, 0), 0);
    // The file has held 2 since the change above; only the newer time makes the cache read it.
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 0, "big.ini"), 2u);
    std::ofstream(path, std::ios::binary | std::ios::in) << "[s]\nk=3\n";
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), newer, 0), 0);
    kvprofile::ResetProfileCache();
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 0, "big.ini"), 3u) << "the reset forgets the copy";
}

TEST_F(ProfileTest, AReaderSeesTheOldFileOrTheNewNeverAPart)
{
    if (fs::is_directory("/dev/shm"))
        Build("/dev/shm");
    // Long enough that a file written in place would spend time without its last line.
    const std::string big(4000, 'x');
    ASSERT_TRUE(WritePrivateProfileString("s", "v", big.c_str(), "r.ini"));
    // Written second, so that it stands after the long value. If this key can be read, everything
    // before it is there too.
    ASSERT_TRUE(WritePrivateProfileString("s", "end", "1", "r.ini"));
    // The pipe carries no data. It only tells the reader when the writer is gone, as its end is
    // closed when that process ends, even after a crash.
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        close(done[0]);
        bool ok = true;
        for (int i = 0; i < 300 && ok; ++i)
            ok = WritePrivateProfileString("s", "v", (big + std::to_string(i)).c_str(), "r.ini") != FALSE;
        _exit(ok ? 0 : 1);  // closing the pipe tells the reader
    }
    // The parent has to give up its own copy of the write end, or the pipe would never report a
    // hang-up and the loop below would not end.
    close(done[1]);
    int reads = 0, partial = 0;
    // With a timeout of 0, poll returns 0 while the writer is alive and 1 once its end of the pipe
    // is closed. Each round in between reads the key and counts a miss.
    for (pollfd p{done[0], POLLIN, 0}; poll(&p, 1, 0) == 0; ++reads)
        partial += GetPrivateProfileInt("s", "end", 0, "r.ini") != 1u;
    close(done[0]);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Without a single read during the writes, the check for partial files would prove nothing.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(partial, 0) << "the last line of the file was always there";
}

namespace {

// Whether another process could take the writers' lock of a file in the Windows folder now.
bool OtherProcessCouldLock(const std::string& lockPath)
{
    const pid_t child = fork();
    if (child == 0) {
        // The child opens the file itself, because flock belongs to the open file and an inherited
        // descriptor would share the parent's lock. A lock file that does not exist yet is created
        // and counts as free.
        const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
        // LOCK_NB makes a held lock fail at once instead of blocking. If the child gets the lock,
        // its exit releases it again, so the probe changes nothing for later callers.
        _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// A change made of a read and several writes holds the lock across all of them: the writes
// inside take it again without waiting, and their end does not give it up.
TEST_F(ProfileTest, AWriteLockSpansTheWritesInsideIt)
{
    // The lock is a file of its own beside the data, named with a leading dot and the ending
    // .lock. The data file itself is replaced on each write, so a lock on it would be lost with
    // the old inode.
    const std::string lockPath = windir_ + "/.w.ini.lock";
    {
        const kvprofile::WriteLock lock("w.ini");
        // The remaining checks mean nothing without the lock, so the test stops here if it was not
        // taken.
        ASSERT_TRUE(lock.Held());
        EXPECT_TRUE(WritePrivateProfileString("s", "a", "1", "w.ini"));
        EXPECT_TRUE(WritePrivateProfileString("s", "b", "2", "w.ini"));
        // The writes inside have taken and released the lock by now. If the inner release had
        // freed it, the other process would get it here.
        EXPECT_FALSE(OtherProcessCouldLock(lockPath)) << "still held after the writes inside";
    }
    EXPECT_TRUE(OtherProcessCouldLock(lockPath)) << "given up with the outer lock";
    EXPECT_EQ(GetPrivateProfileInt("s", "b", 0, "w.ini"), 2u);
}
