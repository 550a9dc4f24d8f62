// The built-in string table: data/strings.lng is sorted, has no duplicate numbers, is what the
// program carries, reads back through the language-file lookup, and holds every number that the
// program's code asks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "foundation/langunit.h"
#include "foundation/msgstrings.h"
#include "foundation/settings.h"
#include "foundation/strtable.h"
#include "foundation/texts_world.h"
#include "platform/win16/profile.h"

namespace {

// Two folders above the test data. The folders data, foundation and the other source folders are
// looked up below it.
const std::filesystem::path kRoot = std::filesystem::path(KV_TEST_DATA).parent_path().parent_path();

// Reads in binary mode, so that the CR of each line end is kept for the line check. A file that
// cannot be opened gives an empty string and no error.
std::string ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string TableBytes() { return ReadAll(kRoot / "data" / "strings.lng"); }

TEST(BuiltinTable, IsSortedWithoutDuplicateNumbers)
{
    const auto texts = ParseTextTable(TableBytes());
    // Without this floor an empty or unreadable file would pass, since the loop below would have
    // nothing to compare.
    ASSERT_GT(texts.size(), 400u);
    // Strictly less covers both rules at once: a number that goes down fails, and so does one that
    // repeats.
    for (size_t i = 1; i < texts.size(); ++i)
        EXPECT_LT(texts[i - 1].number, texts[i].number) << "line of " << texts[i].number;
}

TEST(BuiltinTable, EveryLineIsATextLineOrAComment)
{
    std::istringstream in(TableBytes());
    std::string line;
    while (std::getline(in, line)) {
        // getline strips the LF but leaves the CR, so a blank line arrives as one character. An
        // empty string here means a bare LF, and back() and pop_back() must not be called on it.
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\r') << line;  // CR LF line ends, as a language file has them
        line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        // The text after the equals sign may be empty. The dot does not match a CR, so a stray one
        // inside a line fails here.
        EXPECT_TRUE(std::regex_match(line, std::regex("[0-9]+=.*"))) << line;
    }
}

TEST(BuiltinTable, ProgramCarriesTheDataFile)
{
    const auto file = ParseTextTable(TableBytes());
    const auto& built = BuiltinTexts();
    // Has to stop the test on a difference, because the loop uses one index for both tables.
    ASSERT_EQ(file.size(), built.size());
    for (size_t i = 0; i < file.size(); ++i) {
        EXPECT_EQ(file[i].number, built[i].number);
        EXPECT_EQ(file[i].text, built[i].text) << file[i].number;
    }
    char buffer[256];
    // The return value is the length without the closing zero, and the last argument limits the
    // characters, not the bytes of the buffer. A limit of 3 gives "&De" plus the zero, so 255 fits
    // a buffer of 256. An unknown number gives -1.
    EXPECT_EQ(LoadBuiltinText(4001, buffer, 255), 2);
    EXPECT_STREQ(buffer, "OK");
    EXPECT_EQ(LoadBuiltinText(662, buffer, 255), 7);  // "From:  " keeps its two blanks
    EXPECT_EQ(LoadBuiltinText(4, buffer, 3), 3);
    EXPECT_STREQ(buffer, "&De");
    EXPECT_EQ(LoadBuiltinText(9999, buffer, 255), -1);
}

class BuiltinTableAsLanguageFile : public TextsWorld {};

TEST_F(BuiltinTableAsLanguageFile, ReadsBackThroughTheLanguageFileLookup)
{
    const std::string bytes = TableBytes();
    ASSERT_LT(bytes.size(), MaxLanguageFileSize);
    const std::string path = WriteFile("kldm_eng.lng", bytes);
    // The settings must name the language file before LoadLanguageFile is called.
    WritePrivateProfileString("Configuration", "LanguageIni", path.c_str(), SettingsFilePath);
    LoadLanguageFile();
    for (const NumberedText& t : BuiltinTexts()) {
        char buffer[260];
        ASSERT_TRUE(LookupLanguageText(t.number, buffer, 255)) << t.number;
        // The lookup is limited to 255 characters, so a text of 300 would be expected back as its
        // first 255.
        EXPECT_EQ(std::string(buffer), t.text.substr(0, 255)) << t.number;
    }
    FreeLanguageFile();
}

// Every LangStr(number) in the program's sources, and the common texts.
TEST(BuiltinTable, HoldsEveryNumberTheCodeAsksFor)
{
    // The common texts' numbers, as their table in the source lists them.
    std::set<int> asked;
    const std::string common = ReadAll(kRoot / "foundation" / "msgstrings.cpp");
    std::smatch table;
    // Takes what stands between the braces after kNumbers, over several lines if need be, up to
    // the first closing brace. If that table is renamed or its start is laid out differently, the
    // test stops here instead of checking fewer numbers.
    ASSERT_TRUE(std::regex_search(common, table, std::regex(R"(kNumbers = \{([^}]*)\})")));
    const std::string numbers = table[1].str();
    const std::regex number("[0-9]+");
    for (std::sregex_iterator m(numbers.begin(), numbers.end(), number), end; m != end; ++m)
        asked.insert(std::stoi(m->str()));
    ASSERT_FALSE(asked.empty());
    // Matches calls with a plain decimal number. LangStr(662) is collected, while a call with a
    // variable or a sum, such as LangStr(base + 1), is not, so its numbers go unchecked here.
    const std::regex call(R"(LangStr\(\s*([0-9]+)\s*\))");
    for (const char* dir : {"foundation", "panels", "mainwin", "archive", "codecs", "viewer",
                            "tools", "remote", "config", "helpers32", "install", "app"}) {
        if (!std::filesystem::exists(kRoot / dir))
            continue;
        for (const auto& f : std::filesystem::recursive_directory_iterator(kRoot / dir)) {
            const std::string ext = f.path().extension().string();
            if (ext != ".cpp" && ext != ".h")
                continue;
            const std::string source = ReadAll(f.path());
            for (std::sregex_iterator m(source.begin(), source.end(), call), end; m != end; ++m)
                asked.insert(std::stoi((*m)[1]));
        }
    }
    char buffer[256];
    // A length of 0 is accepted: a text may be there and be empty, and a missing number gives -1.
    for (int number : asked)
        EXPECT_GE(LoadBuiltinText(number, buffer, 255), 0) << "no built-in text " << number;
}

}  // namespace
