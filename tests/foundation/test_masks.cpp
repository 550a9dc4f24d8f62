/*
 * Checks, mostly from tables, how file masks match names, how a mask list falls apart into tokens,
 * how masks for folders differ from masks for files, and how a mask and a source name make a
 * target name. Two global switches shape the results: DbcsEnabled, which a guard object turns on
 * for the cases with non-ASCII letters, and Small83Names, which the tests that build names set by
 * hand before their first call. The table loops put the row's mask or list and its name into the
 * failure message, so a failing row can be told from the others.
 */
#include "foundation/masks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/general.h"

namespace {

// Turns the global DbcsEnabled on for one scope and puts the old value back at its end, also when
// a failed ASSERT leaves the test early. The old value is taken in the initializer list, before
// the body overwrites the flag.
struct DbcsOn {
    DbcsOn() : saved(DbcsEnabled) { DbcsEnabled = true; }
    ~DbcsOn() { DbcsEnabled = saved; }
    bool saved;
};

// The buffer goes in holding the mask and comes out holding the new name. Its 260 bytes are 259
// and the terminator, and the copy has no length check, so a test's mask has to be shorter than
// that.
std::string Apply(const char* mask, const char* source)
{
    char buf[260];
    std::strcpy(buf, mask);
    FsApplyNameMask(buf, source);
    return buf;
}

} // namespace

TEST(Masks, MatchWildcardTable)
{
    DbcsOn dbcs;
    struct Row {
        const char* mask;
        const char* name;
        bool match;
    };
    // A dot at the end of a mask limits the dots in the name: "*.TXT." takes README.TXT but not
    // A.B.TXT. In "*ab*ab" the second star first finds "ab" at offset 4 of xabyabab with text
    // still left over, and has to stretch on to the "ab" at offset 6.
    const Row rows[] = {
        {"*.*", "README", true},
        {"*.*", "README.TXT", true},
        {"*.", "README", true},
        {"*.", "README.TXT", false},
        {"*.TXT.", "README.TXT", true},
        {"*.TXT.", "A.B.TXT", false},
        {"A?C", "ABC", true},
        {"A?C", "AC", false},
        {"*A*B", "XAYB", true},
        {"*A*B", "XAB", true},
        {"*A*B", "XABC", false},
        {"", "", true},
        {"", "A", false},
        {"*", "", true},
        {"?", "", false},
        {"*.txt", "readme.TXT", true},
        {"read*", "README.TXT", true},
        {"*.txt", "a.txt.bak", false},
        {"a*a", "a", false},
        {"a*a", "aa", true},
        {"*ab*ab", "xabyabab", true},
        {"???", "äöü", true},   // "?" takes one character, not one byte
        {"ÄRGER*", "ärgerlich.doc", true},
        {"*.d?c", "x.doc", true},
        {"*.d?c", "x.dc", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.mask) + " ~ " + r.name);
        EXPECT_EQ(MatchWildcard(r.mask, r.name), r.match);
    }
}

TEST(Masks, NextMaskTokenSplitsAtBlanksSemicolonsAndQuotes)
{
    // The x that touches the opening quote turns up in none of the tokens, and the quote that is
    // never closed runs to the end of the text and still gives "open".
    char text[] = "*.txt;*.doc  x\"my file*\" next;\"open";
    LPSTR pos = nullptr;
    std::vector<std::string> masks;
    // The text is passed once; the later calls pass null and go on from pos.
    for (LPSTR m = NextMaskToken(text, pos); m; m = NextMaskToken(nullptr, pos))
        masks.emplace_back(m);
    EXPECT_EQ(masks, (std::vector<std::string>{"*.txt", "*.doc", "", "my file*", "next", "open"}));
}

TEST(Masks, DirMaskAndDots)
{
    EXPECT_EQ(IsDirMask("*.txt"), nullptr);
    const char* d = "temp\\";
    EXPECT_EQ(IsDirMask(d), d + 4);
    const char* q = "my dir\\\"";
    // The answer points at the backslash that ends the mask; a closing quote after it is stepped
    // over, so here it is offset 6 and not the last character.
    EXPECT_EQ(IsDirMask(q), q + 6);
    EXPECT_EQ(CountDots("a.b.c"), 2);
    EXPECT_EQ(CountDots(""), 0);
}

TEST(Masks, MaskListTable)
{
    struct Row {
        const char* list;
        const char* name;
        bool file;
        bool dir;
    };
    // Masks after the bar refuse names, and a list with nothing before the bar takes all the
    // others. A mask ending in a backslash speaks of folders only: "temp\" leaves anything.txt
    // accepted as a file, yet as a folder only temp passes. File masks in turn do not limit
    // folders, so main.o is refused as a file and accepted as a folder.
    const Row rows[] = {
        {"*.txt *.doc | read*", "letter.doc", true, true},
        {"*.txt *.doc | read*", "readme.txt", false, true},
        {"*.txt *.doc | read*", "photo.jpg", false, true},
        {"| *.bak", "notes.txt", true, true},
        {"| *.bak", "notes.bak", false, true},
        {"temp\\", "anything.txt", true, false},
        {"temp\\", "temp", true, true},
        {"temp\\", "TEMP", true, true},
        {"*.c | obj\\ *.o", "obj", false, false},
        {"*.c | obj\\ *.o", "main.c", true, true},
        {"*.c | obj\\ *.o", "src", false, true},
        {"*.c | obj\\ *.o", "main.o", false, true},
        {"\"my file*\"", "my file one.txt", true, true},
        {"\"my file*\"", "my other.txt", false, true},
        {"\"my dir\\\"", "my dir", true, true},
        {"\"my dir\\\"", "other", true, false},
        {";;*.txt;;", "a.txt", true, true},
        {"", "a.txt", true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.list) + " ~ " + r.name);
        EXPECT_EQ(MatchMaskList(r.list, r.name), r.file);
        EXPECT_EQ(MatchDirMaskList(r.list, r.name), r.dir);
    }
}

TEST(Masks, LongListsAreCutAt511)
{
    std::string list(520, ';');
    list += "*.txt";
    // The only file mask lies beyond the bound: no file mask, every name is taken.
    EXPECT_TRUE(MatchMaskList(list.c_str(), "a.doc"));
}

TEST(Masks, PathDirMasksTestEveryDirectoryButNotTheFile)
{
    const char* list = "| .git\\ build\\";
    EXPECT_TRUE(MatchPathDirMasks(list, "src\\core\\main.c"));
    EXPECT_FALSE(MatchPathDirMasks(list, "src\\.git\\config"));
    EXPECT_FALSE(MatchPathDirMasks(list, "build\\x"));
    // With no backslash after it, build is the last part of the path and counts as the file, which
    // is not tested.
    EXPECT_TRUE(MatchPathDirMasks(list, "build"));
}

TEST(Masks, ApplyNameMaskTable)
{
    DbcsOn dbcs;
    Small83Names = false;
    struct Row {
        const char* mask;
        const char* source;
        const char* target;
    };
    const Row rows[] = {
        {"*.BAK", "LETTER.DOC", "LETTER.BAK"},
        {"??X*.*", "ABCDE.TXT", "ABXDE.TXT"},
        {"*", "NAME.TXT", "NAME"},
        {"*.*", "A.B.C", "A.B.C"},
        {"*.sfv", "a.txt", "a.sfv"},
        {"new.*", "old.txt", "new.txt"},
        {"*.", "name.txt", "name"},
        {"?????.?", "AB.CDE", "AB.C"},
        {"x?y", "äöü", "xöy"},
        {"*.*", "noext", "noext"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.mask) + " <- " + r.source);
        EXPECT_EQ(Apply(r.mask, r.source), r.target);
    }
}

// The result is cut to 259 bytes at a whole character: the cut never leaves half of one.
TEST(Masks, ApplyNameMaskCutsAtAWholeCharacter)
{
    DbcsOn dbcs;
    Small83Names = false;
    const std::string source = std::string(255, 'a') + ".t";
    const std::string whole = std::string(255, 'a') + ".\xC3\xA9";  // 258 bytes
    EXPECT_EQ(Apply("*.\xC3\xA9\xC3\xA9", source.c_str()), whole)
        << "the second two-byte character would end at byte 260";
    // 254 letters, the dot and two characters of two bytes make exactly 259, so nothing is cut.
    const std::string fits = std::string(254, 'a') + ".t";
    EXPECT_EQ(Apply("*.\xC3\xA9\xC3\xA9", fits.c_str()), std::string(254, 'a') + ".\xC3\xA9\xC3\xA9");
}

TEST(Masks, ApplyNameMaskShowsCapitalShortNamesInLowerCase)
{
    Small83Names = true;
    EXPECT_EQ(Apply("*.BAK", "README.TXT"), "Readme.BAK");
    EXPECT_EQ(Apply("*.*", "README.TXT"), "README.TXT");        // "*.*" keeps the name
    EXPECT_EQ(Apply("*.*", "LONGNAMES.TXT"), "LONGNAMES.TXT");
    EXPECT_EQ(Apply("?*.x", "LONGNAMES.TXT"), "LONGNAMES.x");   // longer than 8: as it is
    EXPECT_EQ(Apply("*.?", "Mixed.TXT"), "Mixed.T");
    EXPECT_EQ(Apply("*", "README.TXT"), "Readme");
    // The switch is global and is put back by hand. The checks above are EXPECTs, so this line is
    // reached even when one of them fails.
    Small83Names = false;
}
