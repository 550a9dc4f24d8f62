/*
 * Checks how a rename mask, an entry's name, its position and a fixed time become a new name. Most
 * of the ground is covered by a table: each row is copied by Build into a RenameSettings, run
 * through BuildNewName, and compared with the expected name or an expected refusal. The later
 * tests call the functions directly for what a row can't express: the target path, the
 * Win32Unavailable switch, output too long to keep, a pattern costly to match, and the counter
 * helpers alone.
 */
#include "tools/multirenname.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/thunks.h"

namespace {

// 5 March 2024, 14:05:36, as a packed DOS date-time (date in the high word).
constexpr DWORD kWhen = ((DWORD((2024 - 1980) << 9 | 3 << 5 | 5)) << 16) | (14 << 11 | 5 << 5 | 18);

// Rows fill these members by order, so a new member belongs at the end; put in the middle, it
// would shift the values of existing rows. A row that needs a late member, such as directory, has
// to spell out everything before it.
struct Case {
    const char* note;
    const char* mask;
    const char* name;  // the entry's name in the folder C:\A\B\ (or a full remote path)
    // Zero-based place of the entry in the run. The numeric counter is start + position * step:
    // "[C10+5:4]" at position 2 gives 10 + 2 * 5 = 20, padded to "0020".
    int position = 0;
    const char* expected;  // nullptr: an error
    const char* search = "";
    const char* replace = "";
    // As the rows show: 0 leaves the case alone, 1 is all lower, 2 all upper, 3 a capital first
    // letter only, 4 a capital on each word with the extension in lower case.
    int caseMode = 0;
    // When not empty, a plain [C] counts in letters from this value instead of in numbers.
    const char* letters = "";
    int start = 1, step = 1, digits = 0;
    const char* directory = "C:\\A\\B\\";
};

// Returns the name even when ok is false, so that a row wrongly accepted or refused can be looked
// at. The target path is dropped here; TargetKeepsTheEntrysFolder checks it.
std::string Build(const Case& c, bool& ok)
{
    RenameSettings s;
    s.Mask = c.mask;
    s.SearchFor = c.search;
    s.ReplaceWith = c.replace;
    s.CaseMode = c.caseMode;
    s.CounterLetters = c.letters;
    s.CounterStart = c.start;
    s.CounterStep = c.step;
    s.CounterDigits = c.digits;
    s.Directory = c.directory;
    std::string name, target;
    ok = BuildNewName(s, c.name, c.position, kWhen, name, target);
    return name;
}

}  // namespace

TEST(MultiRenameName, BuildsEveryCaseOfTheTable)
{
    // Some rows worth tracing: "ab|cd" with the single replacement "1" turns "abcd" into "1cd",
    // then removes "cd", since the second pair has no replacement. With "?p" to "X?p", the ? in
    // the replacement takes the matched character at its own position, the second, so "Äp" becomes
    // "Xpp" and not "XÄp". In "[N2--2]" the second minus belongs to the end, counted from the
    // back.
    const Case cases[] = {
        {"name and extension", "[N].[E]", "readme", 0, "readme"},
        {"last dot splits", "[N].[E]", "a.b.c", 0, "a.b.c"},
        {"span", "[N2-4]", "abcdef.txt", 0, "bcd"},
        {"count", "[N3,2]", "abcdef.txt", 0, "cd"},
        {"open span", "[N3-]", "abcdef.txt", 0, "cdef"},
        {"from the end, open", "[N-2-]", "abcdef.txt", 0, "ef"},
        {"single from the end", "[N-3]", "abcdef.txt", 0, "d"},
        {"span to the second from the end", "[N2--2]", "abcdef.txt", 0, "bcde"},
        {"empty span leaves the extension", "[N5-2].[E]", "abcdef.txt", 0, ".txt"},
        {"range without digits is broken", "[N-]", "abcdef.txt", 0, nullptr},
        {"counter in width 3", "[C]", "f", 0, "001", "", "", 0, "", 1, 1, 3},
        {"tenth file", "[C]", "f", 9, "010", "", "", 0, "", 1, 1, 3},
        {"letter counter wraps", "[C]", "f", 26, "BA", "", "", 0, "A"},
        {"two letters", "[C]", "f", 26, "BA", "", "", 0, "AA"},
        {"lower letters", "[C]", "f", 27, "bb", "", "", 0, "a"},
        {"negative start 1", "[C-3:3]", "f", 0, "-03"},
        {"negative start 2", "[C-3:3]", "f", 1, "-02"},
        {"negative start 4", "[C-3:3]", "f", 3, "000"},
        {"own start, step and width", "[C10+5:4]", "f", 2, "0020"},
        {"width only", "[C:3]", "f", 1, "002"},
        {"letter after C is a letter counter", "[CN]", "f", 1, "O"},
        {"blank separates counter and name", "[C N]", "f", 0, "1f"},
        {"negative step", "[C10-2]", "f", 2, "6"},
        {"literal brackets", "[[]N[]]", "f", 0, "[N]"},
        {"lone closing bracket", "a]", "f", 0, nullptr},
        {"unknown token", "[X]", "f", 0, nullptr},
        {"open bracket at the end", "[N", "f.txt", 0, "f"},
        {"forbidden character in the mask", "a?b", "f", 0, nullptr},
        {"date", "[YMD]", "f", 0, "20240305"},
        {"short year", "[y]", "f", 0, "24"},
        {"time", "[hms]", "f", 0, "140536"},
        {"parent and grandparent", "[G]-[P]", "f.txt", 0, "A-B"},
        {"no parent at the root", "x[P][G]", "f.txt", 0, "x", "", "", 0, "", 1, 1, 0, "C:\\"},
        {"parent, no grandparent", "[P]|[G]", "f", 0, nullptr},
        {"parent, no grandparent", "[P][G]", "f", 0, "A", "", "", 0, "", 1, 1, 0, "C:\\A\\"},
        {"bare range of the path", "[4]", "f", 0, "A"},
        {"bare range holding the drive's colon", "[1-2]", "f", 0, nullptr},
        {"search with ?", "[N].[E]", "abcabc.txt", 0, "xbzxbz.txt", "A?C", "x?z"},
        {"pairs run one after the other", "[N]", "abcd", 0, "1", "ab|cd", "1"},
        {"trailing star takes the rest", "[N].[E]", "abcd.txt", 0, "aXcd.txt", "b*", "X*"},
        {"pattern starting with a star never matches", "[N]", "abcd", 0, "abcd", "*b", "X"},
        {"empty pattern", "[N]", "abcd", 0, "abcd", "|", "x|y"},
        {"each word, extension kept low", "[N].[E]", "my file-name.TXT", 0, "My File-Name.txt",
         "", "", 4},
        {"word capitals in the mask", "[F][N]", "hello world", 0, "Hello World"},
        {"upper state", "[U]x[N]", "abc", 0, "XABC"},
        {"lower, then unchanged", "[L]AB[n]CD", "f", 0, "abCD"},
        {"first letter", "[N]", "hELLO wORLD", 0, "Hello world", "", "", 3},
        {"all upper", "[N].[E]", "äpfel.txt", 0, "ÄPFEL.TXT", "", "", 2},
        {"all lower", "[N].[E]", "ÄPFEL.TXT", 0, "äpfel.txt", "", "", 1},
        {"UTF-8 range counts characters", "[N2-3]", "Äpfel.txt", 0, "pf"},
        {"UTF-8 range takes a whole character", "[N1]", "Äpfel.txt", 0, "Ä"},
        {"UTF-8 range from the end", "[N-2-]", "naïve", 0, "ve"},
        {"UTF-8 single character", "[N3]", "naïve", 0, "ï"},
        {"UTF-8 search with ?", "[N]", "Äpfel", 0, "ÄXfel", "?p", "?X"},
        {"replacement aligned by position", "[N]", "Äpfel", 0, "Xppfel", "?p", "X?p"},
        {"UTF-8 case-insensitive search", "[N]", "äpfel", 0, "Bpfel", "Ä", "B"},
        {"UTF-8 word capitals", "[F][N]", "öl und äpfel", 0, "Öl Und Äpfel"},
        {"replace into another folder", "[N]", "a.txt", 0, nullptr, "A", "..\\x"},
        {"replace with a slash", "[N]", "a", 0, nullptr, "A", "x/y"},
        {"empty name", "[N5-2]", "abcdef", 0, nullptr},
        {"a dot alone", ".", "f", 0, nullptr},
        {"two dots", "..", "f", 0, nullptr},
        {"control character", "[N]", "ab", 0, nullptr, "B", "\t"},
        {"remote path", "[N]_[P].[E]", "f.txt", 0, "f_pub.txt", "", "", 0, "", 1, 1, 0,
         "1:/pub/"},
    };
    // The row number goes into the trace because notes may repeat, as "parent, no grandparent"
    // does.
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << row++ << ": " << c.note);
        bool ok = false;
        const std::string name = Build(c, ok);
        // Refusal rows need their own branch: comparing a std::string with a null pointer is
        // undefined.
        if (c.expected == nullptr) {
            EXPECT_FALSE(ok) << name;
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(name, c.expected);
        }
    }
}

// The flag is global and consulted during the call, so it is set before each ApplyRenameMask. The
// same mask and time give "140536" with it on and "14.05.36" with it off; dots are used since a
// colon can't stand in a Windows file name.
TEST(MultiRenameName, TimeTokenSeparatesOnlyWithThe32BitFunctions)
{
    const BYTE saved = Win32Unavailable;
    RenameSettings s;
    s.Mask = "[t]";
    std::string out;
    Win32Unavailable = 1;
    ASSERT_TRUE(ApplyRenameMask(s, "C:\\f", 0, kWhen, out));
    EXPECT_EQ(out, "140536");
    Win32Unavailable = 0;
    ASSERT_TRUE(ApplyRenameMask(s, "C:\\f", 0, kWhen, out));
    EXPECT_EQ(out, "14.05.36");
    Win32Unavailable = saved;
}

// The entry's name may carry a subfolder. The mask works on the last part alone, and the target is
// the directory, that subfolder and the new name joined.
TEST(MultiRenameName, TargetKeepsTheEntrysFolder)
{
    RenameSettings s;
    s.Directory = "C:\\A\\";
    s.Mask = "x[N].[E]";
    std::string name, target;
    ASSERT_TRUE(BuildNewName(s, "sub\\f.txt", 0, kWhen, name, target));
    EXPECT_EQ(name, "xf.txt");
    EXPECT_EQ(target, "C:\\A\\sub\\xf.txt");
}

TEST(MultiRenameName, LongOutputIsCutAtAWholeCharacter)
{
    RenameSettings s;
    // In UTF-8 "ä" takes two bytes, making 260 in all. Overlong output still succeeds, but the
    // letter is dropped whole, never leaving half of it behind.
    s.Mask = std::string(258, 'a') + "ä";
    std::string out;
    ASSERT_TRUE(ApplyRenameMask(s, "C:\\f", 0, kWhen, out));
    EXPECT_EQ(out, std::string(258, 'a'));
    s.Mask = "[N]";
    s.SearchFor = "F";
    // Also 260 bytes, yet both letters go: room is tighter here than for the mask alone, which
    // kept 258 bytes above.
    s.ReplaceWith = std::string(256, 'b') + "äö";
    std::string name, target;
    ASSERT_TRUE(BuildNewName(s, "f", 0, kWhen, name, target));
    EXPECT_EQ(name, std::string(256, 'b'));
}

// No "b" exists, so a matcher that retries every split among the stars would take exponential
// time. Nothing measures the time; such a matcher would show as a test that doesn't finish.
// Without a match the name stays unchanged.
TEST(MultiRenameName, ManyStarsOnALongNameAnswerAtOnce)
{
    RenameSettings s;
    s.Mask = "[N]";
    s.SearchFor = "a*a*a*a*a*a*a*a*a*a*a*a*a*a*b";
    s.ReplaceWith = "x";
    std::string name, target;
    ASSERT_TRUE(BuildNewName(s, std::string(200, 'a'), 0, kWhen, name, target));
    EXPECT_EQ(name, std::string(200, 'a'));
}

TEST(MultiRenameName, CounterForms)
{
    // The minus sign counts towards the width, while a number longer than the width is kept whole.
    EXPECT_EQ(FormatCounter(-5, 3), "-05");
    EXPECT_EQ(FormatCounter(12345, 3), "12345");
    EXPECT_EQ(FormatCounter(7, 0), "7");
    EXPECT_EQ(FormatCounter(1, 999999999).size(), kRenameNameRoom) << "a huge width is cut to a name's room";
    // Letters are base 26 digits with A as zero, so Z (25) plus 1 is 26, written "BA" and not "AA"
    // as in spreadsheet columns.
    EXPECT_EQ(AdvanceLetters("Z", 1), "BA");
    EXPECT_EQ(AdvanceLetters("AZ", 1), "BA");
    EXPECT_EQ(AdvanceLetters("Q", 0), "Q");
    // A negative step leaves letters as they are, unlike the numeric counter, where "[C10-2]"
    // counts down.
    EXPECT_EQ(AdvanceLetters("Q", -3), "Q");
    // 676 is 1 * 26 * 26 + 0 * 26 + 0, hence B, A, A: the text grows by as many letters as the
    // carry needs.
    EXPECT_EQ(AdvanceLetters("A", 26 * 26), "BAA");
}
