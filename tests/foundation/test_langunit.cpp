// Numbered texts: language-file lookups (quarters, quotes, escapes, line ends, the 65520-byte
// limit), the built-in fall-back, texts that stay as they were read and the missing-number box.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/cmdlist.h"
#include "foundation/langunit.h"
#include "foundation/msgstrings.h"
#include "foundation/settings.h"
#include "foundation/texts_world.h"
#include "platform/win16/profile.h"

namespace {

// Opened in binary mode so that the line ends arrive unchanged. A file that cannot be opened gives
// an empty string, not an error.
std::string ReadData(const std::string& relative)
{
    std::ifstream in(std::string(KV_TEST_DATA) + "/" + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Tests write a language file, point the settings at it and load it; messages about missing
// numbers are collected in place of a box.
class LanguageFiles : public TextsWorld {
protected:
    void SetUp() override
    {
        TextsWorld::SetUp();
        missing_.clear();
        // The handler captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        SetMissingTextHandler([this](const std::string& m) { missing_.push_back(m); });
    }
    void TearDown() override
    {
        FreeLanguageFile();
        SetMissingTextHandler(nullptr);
        // BareNameIsReadFromTheProgramsLanguageFolder sets another program path, which would
        // otherwise stay for later tests.
        kvfoundation::OverrideProgramFileName(std::nullopt);
        TextsWorld::TearDown();
    }
    // Sets [Configuration] LanguageIni and loads that file.
    void Use(const std::string& value)
    {
        // Written before loading, because LoadLanguageFile takes the file's name from the
        // settings.
        WritePrivateProfileString("Configuration", "LanguageIni", value.c_str(), SettingsFilePath);
        LoadLanguageFile();
    }
    // The file name is the same each time, so a second call in a test overwrites the file and
    // loads it again.
    void UseBytes(const std::string& bytes) { Use(WriteFile("lang/kldm_tst.lng", bytes)); }

    std::string Lookup(int number)
    {
        char buffer[260];
        return LookupLanguageText(number, buffer, 255) ? std::string(buffer) : "<none>";
    }

    std::vector<std::string> missing_;
};

TEST_F(LanguageFiles, EveryTextLineIsFoundFromItsQuarter)
{
    UseBytes(ReadData("texts/kldm_tst.lng"));
    ASSERT_NE(LanguageFile().size, 0u);
    // All three quarter numbers must be set, or the look-ups below would not show that each
    // quarter is searched.
    for (int q = 0; q < 3; ++q)
        EXPECT_NE(LanguageFile().quarterNumber[q], NoLanguageNumber) << q;
    struct Row { int number; const char* text; };
    // Blanks around text 30 are kept. Text 40 decodes to one line end and single backslashes; the
    // doubled ones are C++ spelling.
    const Row rows[] = {
        {4, "Four"}, {10, "Ten"}, {20, "Twenty"}, {30, "  spaced  "},
        {40, "Line\nbreak\\backA\\q"}, {50, "Tab\there"}, {110, "One hundred ten"},
        {200, "Two hundred"}, {500, "Five hundred (not 5=five)"}, {900, "Nine hundred"},
        {1000, "Thousand"}, {4001, "Gut"},
        // Absent: a number between two lines, the key inside the line of 112, a "5=" inside a
        // text, a line of another shape, and numbers before the first and after the last.
        {12, "<none>"}, {5, "<none>"}, {2, "<none>"}, {30000, "<none>"}, {250, "<none>"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.number);
        EXPECT_EQ(Lookup(r.number), r.text);
    }
    EXPECT_EQ(LookupLanguageString(110), "One hundred ten");
    // This form has no success flag: absence comes back as an empty string.
    EXPECT_EQ(LookupLanguageString(12), "");
}

TEST_F(LanguageFiles, FileWithLfOnlyLinesEndsEachTextAtItsLine)
{
    std::string bytes = ReadData("texts/kldm_tst.lng");
    std::string lf;
    // Only the carriage returns go, so a text that ran past its line feed would show up with the
    // next line attached.
    for (char c : bytes)
        if (c != '\r')
            lf += c;
    UseBytes(lf);
    EXPECT_EQ(Lookup(10), "Ten");
    EXPECT_EQ(Lookup(20), "Twenty");
    EXPECT_EQ(Lookup(900), "Nine hundred");
    EXPECT_EQ(Lookup(12), "<none>");
}

TEST_F(LanguageFiles, FirstLineBehindAByteOrderMarkIsFound)
{
    // The literal is split behind the mark because a hex escape takes in every hex digit that
    // follows, and the 4 would become part of it.
    UseBytes("\xEF\xBB\xBF" "4=Vier\r\n20=Zwanzig\r\n");
    EXPECT_EQ(Lookup(4), "Vier");
    EXPECT_EQ(Lookup(20), "Zwanzig");
}

TEST_F(LanguageFiles, LangStrFallsBackToTheBuiltInText)
{
    UseBytes(ReadData("texts/kldm_tst.lng"));
    EXPECT_STREQ(LangStr(110), "One hundred ten");
    EXPECT_STREQ(LangStr(1348), "Nicht unterstützt!");
    // The built-in text of 10 reads a number; the language text "Ten" does not.
    EXPECT_STREQ(LangStr(10), "Do you really want to remove the %i selected files from archive?");
    // 12 is only inside the line of 112: the built-in text.
    EXPECT_STREQ(LangStr(12), "Target already exists:\r%s\rDo you want to overwrite it?");
    EXPECT_STREQ(LangStr(5), "&Overwrite;&All;&Skip;&Cancel");
    // Falling back to the built-in text does not count as missing; the handler is for numbers
    // found in neither place.
    EXPECT_TRUE(missing_.empty());
}

TEST_F(LanguageFiles, LanguageTextWithOtherConversionsIsNotUsed)
{
    UseBytes(ReadData("texts/kldm_tst.lng"));
    // The language text is used here because it reads the same values as the built-in one. For 171
    // and 1519 the built-in text wins.
    EXPECT_STREQ(LangStr(170), "Die Datei %s wurde geändert. In %s neu packen?");
    EXPECT_STREQ(LangStr(171),
                 "Do you really want to unpack the selected file to a temporary directory and "
                 "edit it?");
    EXPECT_STREQ(LangStr(1519), "%s / %s in %s / %s files");
}

TEST_F(LanguageFiles, FormatConversionsCompareByWhatTheyRead)
{
    struct Row { const char* a; const char* b; bool same; };
    // Width and flags do not matter: "%-20s" reads a string just as "%s" does. Size does, so "%i"
    // and "%li" differ. "%%" and the lone percent sign before a bracket read nothing, which is why
    // "100%% sure" matches a text without conversions.
    const Row rows[] = {
        {"%s and %i", "%-20s und %5i", true},
        {"%s", "%i", false},
        {"%i", "%li", false},
        {"100%% sure", "sicher", true},
        {"Go to (in %)", "Gehe zu (in %)", true},
        {"%i%% (G=%i%%,U=%li%%)", "%i%% (G=%i%%,U=%li%%)", true},
        {"none", "%s", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.b);
        EXPECT_EQ(SameFormatConversions(r.a, r.b), r.same);
    }
}

// Look-ups in one expression each get their own text, and a text held stays as it was read even
// after another language file is loaded.
TEST_F(LanguageFiles, EveryLookUpKeepsTheTextItAskedFor)
{
    UseBytes(ReadData("texts/kldm_tst.lng"));
    // All four pointers are held before any is read, so a single shared buffer would give the same
    // text four times.
    auto joined = [](const char* a, const char* b, const char* c, const char* d) {
        return std::string(a) + "|" + b + "|" + c + "|" + d;
    };
    EXPECT_EQ(joined(LangStr(4), LangStr(20), LangStr(110), LangStr(662)), "Four|Twenty|One hundred ten|From:  ");
    const char* held = LangStr(20);
    UseBytes("20=Zwanzig\r\n");
    EXPECT_STREQ(LangStr(20), "Zwanzig");
    EXPECT_STREQ(held, "Twenty");
    // On two char pointers EXPECT_EQ compares addresses, not characters.
    EXPECT_EQ(LangStr(20), LangStr(20)) << "one text, one storage";
}

TEST_F(LanguageFiles, WithoutLanguageFileTheBuiltInTableAnswers)
{
    Use("");
    EXPECT_EQ(LanguageFile().size, 0u);
    EXPECT_STREQ(LangStr(4001), "OK");
    EXPECT_STREQ(LangStr(662), "From:  ");
    // A file that cannot be found leaves nothing loaded, and the built-in table answers.
    Use("C:\\nowhere\\kldm_xyz.lng");
    EXPECT_EQ(LanguageFile().size, 0u);
    EXPECT_STREQ(LangStr(4002), "Cancel");
}

TEST_F(LanguageFiles, MissingNumberShowsItsBoxOncePerNumber)
{
    Use("");
    EXPECT_STREQ(LangStr(9999), "");
    EXPECT_STREQ(LangStr(9999), "");
    EXPECT_STREQ(LangStr(9998), "");
    // Three look-ups but two numbers: the second request for 9999 is not reported again.
    ASSERT_EQ(missing_.size(), 2u);
    EXPECT_EQ(missing_[0], "Error: String with ID Nr 9999 not found, please contact author!");
}

TEST_F(LanguageFiles, OnlyTheFirst65520BytesAreUsed)
{
    // The filler line alone is longer than the 65520 bytes kept, so 20 lies inside the part used
    // and 1348 behind it, where the built-in text answers.
    std::string bytes = "20=early\r\n; " + std::string(65600, 'x') + "\r\n1348=late\r\n";
    UseBytes(bytes);
    EXPECT_EQ(LanguageFile().size, MaxLanguageFileSize);
    EXPECT_STREQ(LangStr(20), "early");
    EXPECT_STREQ(LangStr(1348), "Function not supported!");
}

TEST_F(LanguageFiles, RightToLeftAndLanguageCodeComeFromTheFile)
{
    // The code is the three letters behind "kldm_" in the file name. The next file has neither
    // such a name nor the direction line, and both values go back to their defaults.
    Use(WriteFile("lang/kldm_heb.lng", "; righttoleft\r\n10=x\r\n"));
    EXPECT_TRUE(LanguageFile().rightToLeft);
    EXPECT_STREQ(LanguageFile().languageCode, "heb");
    Use(WriteFile("lang/english.lng", "10=x\r\n"));
    EXPECT_FALSE(LanguageFile().rightToLeft);
    EXPECT_STREQ(LanguageFile().languageCode, "");
}

TEST_F(LanguageFiles, BareNameIsReadFromTheProgramsLanguageFolder)
{
    // Set before loading: a name without a folder is looked up in "language" beside the program,
    // here C:\prog\language.
    kvfoundation::OverrideProgramFileName("C:\\prog\\korvane");
    WriteFile("prog/language/kldm_fra.lng", "20=Vingt\r\n");
    Use("kldm_fra.lng");
    EXPECT_STREQ(LanguageFile().languageCode, "fra");
    EXPECT_STREQ(LangStr(20), "Vingt");
}

TEST_F(LanguageFiles, MessageStringsAreCopiesOfTheCurrentTexts)
{
    UseBytes("662=Von:\r\n");
    // The copies are filled by this call, so it follows each load. 663 is not in the file and gets
    // its built-in text.
    ReloadMessageStrings();
    EXPECT_STREQ(MessageString(662), "Von:");
    EXPECT_STREQ(MessageString(663), "To   : ");
    EXPECT_STREQ(MessageString(1), "");
    Use("");
    ReloadMessageStrings();
    EXPECT_STREQ(MessageString(662), "From:  ");
    FreeMessageStrings();
    // After freeing, a number gives an empty string, not a pointer to released memory.
    EXPECT_STREQ(MessageString(662), "");
}

TEST(TextEscapes, DecodeTable)
{
    struct Row { const char* source; const char* decoded; };
    // An octal escape needs three digits: \101 is 64 + 1 = 65, "A", while \1 and \10 stay as
    // written. \777 is 511, of which the low byte 255 is kept. Unknown escapes and a backslash at
    // the end also stay.
    const Row rows[] = {
        {"a\\nb", "a\nb"}, {"a\\Nb", "a\nb"}, {"\\r\\R", "\r\r"}, {"\\t\\T", "\t\t"},
        {"x\\\\y", "x\\y"}, {"\\101", "A"}, {"\\q", "\\q"}, {"end\\", "end\\"},
        {"cut\\1", "cut\\1"}, {"cut\\10", "cut\\10"}, {"\\777", "\xFF"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.source);
        char out[64];
        DecodeTextEscapes(r.source, out);
        EXPECT_STREQ(out, r.decoded);
        // Decoding never lengthens a text, so a buffer as large as the source is enough.
        EXPECT_LE(std::strlen(out), std::strlen(r.source));
    }
}

}  // namespace
