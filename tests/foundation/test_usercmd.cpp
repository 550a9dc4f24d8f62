// User-command parameters: the placeholders, the quoting of a path and name, the escape rule and
// the list-file flags; the verb of a class and of an extension, from the registration database or
// the desktop's MIME associations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "config/usercmd.h"
#include "fsworld.h"
#include "platform/win16/registry.h"

namespace {

TUserCommandInput Input()
{
    TUserCommandInput in;
    in.activeDirLong = "C:\\My Files\\";
    in.activeDirShort = "C:\\MYFILE~1\\";
    in.otherDirLong = "D:\\Other Dir\\";
    in.otherDirShort = "D:\\OTHERD~1\\";
    in.fileLong = "long name.text";
    in.fileShort = "LONGNA~1.TEX";
    in.targetLong = "target file.doc";
    in.targetShort = "TARGET~1.DOC";
    in.listFile = "C:\\TMP\\~CMD1234.TMP";
    return in;
}

TEST(UserParameters, ExpansionTable)
{
    const TUserCommandInput in = Input();
    struct Row { const char* params; const char* expanded; };
    const Row rows[] = {
        {"%P%N", "\"C:\\My Files\\long name.text\""},
        {"%p%n", "C:\\MYFILE~1\\LONGNA~1.TEX"},
        {"%N", "\"long name.text\""},
        {"%n", "LONGNA~1.TEX"},
        {"%%N", "%N"},
        {"%%%N", "%\"long name.text\""},
        {"%o %O", "LONGNA~1 long name"},
        {"%e %E", "TEX text"},
        {"%t %T", "D:\\OTHERD~1\\ D:\\Other Dir\\"},
        {"%T%M", "\"D:\\Other Dir\\target file.doc\""},
        {"%M", "target file.doc"},
        {"%m", "TARGET~1.DOC"},
        {"%L", "C:\\TMP\\~CMD1234.TMP"},
        {"-x %q %", "-x  "},
        {"a%%b", "a%b"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ExpandUserParameters(r.params, in), r.expanded) << r.params;
    // The output stops at 259 characters.
    EXPECT_EQ(ExpandUserParameters(std::string(400, 'x'), in).size(), 259u);
}

TEST(UserParameters, APlaceholderCountsOnlyBehindAnOddRunOfPercents)
{
    EXPECT_TRUE(ContainsPlaceholder("%L", 'L'));
    EXPECT_FALSE(ContainsPlaceholder("%%L", 'L'));
    EXPECT_TRUE(ContainsPlaceholder("%%%L", 'L'));
    EXPECT_FALSE(ContainsPlaceholder("L", 'L'));
    EXPECT_FALSE(ContainsPlaceholder("", 'L'));
    const TListFileFlags none = ListFileFlagsOf("%P%N");
    EXPECT_FALSE(none.wanted);
    const TListFileFlags d = ListFileFlagsOf("x %d");
    EXPECT_TRUE(d.wanted);
    EXPECT_TRUE(d.shortNames);
    EXPECT_TRUE(d.namesOnly);
    EXPECT_TRUE(d.oem);
    const TListFileFlags big = ListFileFlagsOf("%L");
    EXPECT_TRUE(big.wanted);
    EXPECT_FALSE(big.shortNames || big.namesOnly || big.oem);
}

class ShellVerbs : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.Build(fstest::kLong);
        // The classes of the registration database: a named verb, a named verb without its key,
        // no name, and a "shell" key without verbs.
        Key("named\\shell", "print,open");
        Key("named\\shell\\print", "");
        Key("named\\shell\\open", "");
        Key("missingverb\\shell", "edit");
        Key("missingverb\\shell\\open", "");
        Key("firstonly\\shell\\view", "");
        Key("emptyshell\\shell", "");
        Key("noshell", "No shell");
        Key(".reg1", "named");
        Key(".reg2", "emptyshell");
        // The desktop: an application for CSV sheets in this world's XDG folders.
        std::filesystem::create_directories(world.root + "/data/applications");
        std::ofstream(world.root + "/data/applications/kv-sheet.desktop")
            << "[Desktop Entry]\nType=Application\nName=Sheet\nExec=true %f\n";
        std::ofstream(world.root + "/config/mimeapps.list") << "[Default Applications]\ntext/csv=kv-sheet.desktop;\n";
    }
    static void Key(const char* path, const char* value)
    {
        HKEY key = 0;
        ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, path, &key), ERROR_SUCCESS);
        if (value[0] != '\0')
            ASSERT_EQ(RegSetValue(key, nullptr, REG_SZ, value, 0), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    fstest::World world;
};

TEST_F(ShellVerbs, ClassVerbTable)
{
    struct Row { const char* cls; const char* verb; bool found; };
    const Row rows[] = {
        {"named", "print", true},          // the default value, cut at its ","
        {"missingverb", "Open", true},     // the named verb has no key: "open" does
        {"firstonly", "view", true},       // neither: the first sub-key
        {"emptyshell", "", false},         // no verb at all
        {"noshell", "", false},
        {"", "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.cls);
        bool found = !r.found;
        EXPECT_EQ(GetDefaultShellVerb(r.cls, &found), r.verb);
        EXPECT_EQ(found, r.found);
    }
}

// An extension the registration database lacks is known, verb "open", when the desktop has an
// application for its MIME type.
TEST_F(ShellVerbs, ExtensionVerbTable)
{
    struct Row { const char* ext; const char* verb; bool found; };
    const Row rows[] = {
        {".reg1", "print", true}, {"reg1", "print", true},
        {"reg2", "open", false},   // registered, but its class names no verb
        {"csv", "open", true},     // the desktop's application for text/csv
        {"CSV", "open", true},
        {"kvnone", "open", false}, // a type nobody knows
        {"", "open", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.ext);
        bool found = !r.found;
        EXPECT_EQ(GetDefaultVerbForExt(r.ext, &found), r.verb);
        EXPECT_EQ(found, r.found);
    }
    world.Write("sheet.csv", "a,b\n");
    world.Write("blob.kvnone", std::string("\x01\x02\x03", 3));
    EXPECT_TRUE(DesktopKnowsFile("C:\\sheet.csv"));
    EXPECT_FALSE(DesktopKnowsFile("C:\\blob.kvnone"));
    EXPECT_FALSE(DesktopKnowsExtension("../csv"));
}

}  // namespace
