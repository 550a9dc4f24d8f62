// Server types in the connection settings file: storing, reading back, importing, the choice list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "remote/listparse.h"
#include "remote/listtemplate.h"
#include "remote/servertypes.h"

namespace {

// Checks how server types are kept as sections of an ini file and how a listing line is read with
// them. A type is a section whose templates are numbered from Template1; the same functions write
// it, read it back, list the names and import from another file. The fixture gives each test its
// own temporary folder with the settings path in ini_, and Write puts down the ini text a test
// starts from. The last test needs no file and calls the line reader directly.
class ServerTypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kvsrvtypesXXXXXX").string();
        // mkdtemp replaces the X's inside the buffer it is given, so it needs the string's own
        // writable data, and the finished name is read from that string afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        ini_ = (dir_ / "kcx_ftp.ini").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Write(const char* name, const char* text)
    {
        const std::string path = (dir_ / name).string();
        std::ofstream(path) << text;
        return path;
    }
    std::filesystem::path dir_;
    std::string ini_;
};

TEST_F(ServerTypes, AnEmptyMemoLineEndsTheListReadBack)
{
    WriteServerType(ini_, "Mine", "n* SSSS", {"", "DD n*"});
    // The reader stops at the first template that is empty. The blank second one therefore hides
    // "DD n*" behind it.
    EXPECT_EQ(ReadServerType(ini_, "Mine"), std::vector<std::string>{"n* SSSS"});
    WriteServerType(ini_, "Mine", "nn", {"SS n*", "DD n*"});
    EXPECT_EQ(ReadServerType(ini_, "Mine"), (std::vector<std::string>{"nn", "SS n*", "DD n*"}));
    EXPECT_TRUE(IsStoredServerType(ini_, "mine"));
    EXPECT_FALSE(IsStoredServerType(ini_, "Other"));
}

TEST_F(ServerTypes, OnlySectionsWithAFirstTemplateAreTypes)
{
    Write("kcx_ftp.ini", "[General]\nPortFrom=1\n[B]\nTemplate1=nn\n[a]\nTemplate2=x\nTemplate1=SS\n");
    EXPECT_EQ(StoredServerTypeNames(ini_), (std::vector<std::string>{"B", "a"}));
    const ServerTypeList list = ServerTypeListItems(ini_, "b");
    // Stored names follow three fixed entries and are sorted without regard to case, unlike the
    // file order above. So a is item 3 and B item 4, and "b" selects 4. "$$def" selects the entry
    // for a new type, an unknown name the automatic one.
    EXPECT_EQ(list.items, (std::vector<std::string>{"Auto detect", "Define new type (for exotic servers)",
                                                     "Import from file...", "a", "B"}));
    EXPECT_EQ(list.selection, 4);
    EXPECT_EQ(ServerTypeListItems(ini_, "$$def").selection, 1);
    EXPECT_EQ(ServerTypeListItems(ini_, "gone").selection, 0);
}

TEST_F(ServerTypes, ImportDeletesReplacesOnlyWhenAllowedAndAdds)
{
    Write("kcx_ftp.ini", "[OLD]\nTemplate1=nn\n[KEEP]\nTemplate1=SS\n");
    // A first template of "-" in the imported file deletes the type of that name.
    const std::string from = Write("other.ini", "[OLD]\nTemplate1=-\n[KEEP]\nTemplate1=DD\n[NEW]\nTemplate1=n*\nTemplate2=v*\n");
    std::vector<std::string> asked;
    EXPECT_TRUE(ImportServerTypesFrom(from, ini_, [&](const std::string& n) {
        asked.push_back(n);
        return false;
    }));
    // Only KEEP leads to a question: OLD is deleted and NEW added without one. Refusing it leaves
    // the old templates, yet the import still returns true.
    EXPECT_EQ(asked, std::vector<std::string>{"KEEP"});
    EXPECT_FALSE(IsStoredServerType(ini_, "OLD"));
    EXPECT_EQ(ReadServerType(ini_, "KEEP"), std::vector<std::string>{"SS"});
    EXPECT_EQ(ReadServerType(ini_, "NEW"), (std::vector<std::string>{"n*", "v*"}));
    EXPECT_TRUE(ImportServerTypesFrom(from, ini_, [](const std::string&) { return true; }));
    EXPECT_EQ(ReadServerType(ini_, "KEEP"), std::vector<std::string>{"DD"});
    // A file without a single type makes the import return false, so the null callback is never
    // needed here.
    EXPECT_FALSE(ImportServerTypesFrom(Write("none.ini", "[x]\ny=1\n"), ini_, nullptr));
}

TEST_F(ServerTypes, SamplesReadTheirServersLines)
{
    // Each sample on a line of its server's layout: a fit, with the name where the columns say.
    struct Row {
        const char* sample;
        const char* line;
        const char* name;
    } rows[] = {
        {"Unix", "-rw-r--r--   1 user     group     1234 Jan 05 10:20 read.me", "read.me"},
        {"Tandem Guardian", "FILENAME                   0001234 05 JAN 04 10 20 30", "FILENAME"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sample);
        const ServerTypeSample* s = nullptr;
        for (const ServerTypeSample& x : ServerTypeSamples())
            if (x.name == r.sample)
                s = &x;
        ASSERT_NE(s, nullptr);
        ListingEntry e;
        bool approx = false;
        EXPECT_LT(ParseTemplateListing(r.line, "", s->first, e, approx), 3);
        EXPECT_EQ(e.name, r.name);
    }
    EXPECT_EQ(ServerTypeSamples().size(), 6u);
    EXPECT_EQ(TemplateForStoring(" n*"), "-n*");
    EXPECT_EQ(TemplateForStoring("n* "), "n* ");
}

TEST(ServerTypeReading, TheDialogsLabelsForOneLine)
{
    const std::vector<std::string> defs = {"SSSS n*", "", "pppppppppp $SS n*"};
    ServerTypeLineReading r = InterpretServerTypeLine("drwxr-x--- 12 sub", "", defs);
    // The index counts the empty definition too: the third one fits, so used is 2. The ten p's
    // take "drwxr-x---", which gives <DIR> and 750, and a folder's size is shown as 0 although the
    // line says 12.
    EXPECT_EQ(r.used, 2);
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(r.name, "sub");
    EXPECT_EQ(r.size, "0");
    EXPECT_EQ(r.dateTime, "?");
    EXPECT_EQ(r.kind, "<DIR>  750");
    // A best count of 3 shows "error" for the name.
    r = InterpretServerTypeLine("12 34 56 78 xx xx xx f", "", {"SS SS SS SS SS SS SS n*"});
    // Seven number fields meet four numbers and three times "xx", which makes three errors.
    EXPECT_EQ(r.errors, 3);
    EXPECT_EQ(r.name, "error");
    r = InterpretServerTypeLine("1234 file", "", defs);
    EXPECT_EQ(r.used, 0);
    EXPECT_EQ(r.kind, "-");
}

}  // namespace
