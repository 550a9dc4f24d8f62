// The outside packers' tables: exit codes to texts, the argv each template makes, how names are
// written for each program, and how typed options are split.
#include "archive/extpack.h"

#include <gtest/gtest.h>

#include "archive/extops.h"
#include "archive/extrun.h"

namespace {

TEST(PackerExit, CodesGiveTheirTexts)
{
    // The same exit code can mean different texts: code 1 gives 608 for kind 1 but 619 for kind
    // 1001. Codes without a text of their own end at 621 for kinds 1 and 2 and at 620 for 1001 and
    // 1002, as 77 and 99 show.
    const struct {
        int kind, code, text;
        // The default lets most rows leave the syntax out; a row that names one tests the codes of
        // that program under the same kind numbers.
        ExtSyntax syntax = ExtSyntax::None;
    } rows[] = {
        {1, 0, 0},         {1, -1, 0},        {1, 1, 608},        {1, 3, 609},        {1, 11, 610},
        {1, 12, 611},      {1, 18, 617},      {1, 255, 618},      {1, 77, 621},       {1001, 1, 619},
        {1001, 51, 609},   {1001, 8, 610},    {1001, 9, 612},     {1001, 11, 611},    {1001, 50, 613},
        {1001, 77, 620},   {2, 3, 622},       {1002, 4, 623},     {1002, 99, 620},    {2, 99, 621},
        {3, 2, 618},       {1003, 3, 613},    {4, 6, 617},        {1004, 255, 618},   {5, 200, 609},
        {1005, 175, 617},  {5, 163, 610},     {11, 6, 1125},      {1011, 9, 622},     {10, 1, 621},
        {1005, 2, 609, ExtSyntax::SevenZip},   {1011, 255, 618, ExtSyntax::SevenZip},
        {1011, 7, 615, ExtSyntax::SevenZip},   {1004, 1, 609, ExtSyntax::Unar},
        {1004, 5, 620, ExtSyntax::Unar},
    };
    for (const auto& r : rows)
        EXPECT_EQ(PackerExitTextNumber(r.kind, r.code, r.syntax), r.text) << r.kind << " " << r.code;
    // An exit code of 1 is turned into 0 for LZH, while ARJ keeps it.
    EXPECT_EQ(NormalizeExitCode(PackerLzh, 1), 0);
    EXPECT_EQ(NormalizeExitCode(PackerArj, 1), 1);
}

TEST(PackerPrograms, TheLanguageComesFromTheProgramsName)
{
    // Folder, either kind of slash, letter case and ".exe" play no part in the match. pkzip must
    // give None although "zip" is in its name, so the whole name has to be compared.
    const struct {
        const char* program;
        ExtSyntax syntax;
    } rows[] = {{"zip", ExtSyntax::Zip},           {"/usr/bin/unzip", ExtSyntax::Unzip},
                {"C:\\DOS\\ARJ.EXE", ExtSyntax::Arj}, {"lhasa", ExtSyntax::Lha},
                {"/opt/x/7za", ExtSyntax::SevenZip}, {"unar", ExtSyntax::Unar},
                {"pkzip.exe", ExtSyntax::None}};
    for (const auto& r : rows)
        EXPECT_EQ(SyntaxOfProgram(r.program), r.syntax) << r.program;
}

using Argv = std::vector<std::string>;

TEST(PackerTemplates, EachOperationGivesItsArgv)
{
    ExtJob base;
    // The space is deliberate: the path must remain one argv element, with no quotes added.
    base.archive = "/h/a b.x";
    base.target = "/t/p";
    base.listFile = "/tmp/~CMD1.TMP";
    // Target and list file are passed in the manner of each program: ARJ and RAR get the target
    // with a closing slash, unzip after -d, 7-Zip glued to -o, LHA inside its command word as
    // "w=/t/p". ARJ reads the list through "!", RAR and 7-Zip through "@".
    const struct {
        ExtSyntax syntax;
        ExtOp op;
        // Without paths zip gets -j and ARJ -e. Without overwriting unzip gets -n instead of -o,
        // and RAR gets -o-.
        bool paths, overwrite;
        // zip and unzip take the password as an argument of its own, so "p w" keeps its space; ARJ
        // and 7-Zip have it glued to the switch. RAR without a password gets -p-, which stops it
        // from asking for one.
        const char* password;
        // Typed options go before the archive. For LHA they are merged into the command word
        // without their dash: "-o5" turns "aq" into "aqo5".
        Argv options;
        Argv names;
        // An empty argv means that the program has no such operation here: adding with 7-Zip and
        // deleting with unzip.
        Argv argv;
        // The file fed to standard input. zip reads its names there because of "-@"; the other
        // programs expect it empty, as their names come through the command line.
        const char* input;
    } rows[] = {
        {ExtSyntax::Zip, ExtOp::Add, true, true, "", {}, {}, {"P", "-q", "-nw", "/h/a b.x", "-@"}, "/tmp/~CMD1.TMP"},
        {ExtSyntax::Zip, ExtOp::Move, false, true, "p w", {"-9"}, {},
         {"P", "-q", "-nw", "-j", "-m", "-P", "p w", "-9", "/h/a b.x", "-@"}, "/tmp/~CMD1.TMP"},
        {ExtSyntax::Zip, ExtOp::Delete, true, true, "", {}, {}, {"P", "-q", "-d", "/h/a b.x", "-@"}, "/tmp/~CMD1.TMP"},
        {ExtSyntax::Unzip, ExtOp::Extract, true, true, "", {}, {"a\\*"},
         {"P", "-q", "-o", "/h/a b.x", "a\\*", "-d", "/t/p"}, ""},
        {ExtSyntax::Unzip, ExtOp::Extract, true, false, "s", {}, {}, {"P", "-q", "-n", "-P", "s", "/h/a b.x", "-d", "/t/p"}, ""},
        {ExtSyntax::Unzip, ExtOp::Test, true, true, "", {}, {}, {"P", "-q", "-t", "/h/a b.x"}, ""},
        {ExtSyntax::Arj, ExtOp::Add, false, true, "pw", {}, {}, {"P", "a", "-y", "-e", "-gpw", "/h/a b.x", "!/tmp/~CMD1.TMP"}, ""},
        {ExtSyntax::Arj, ExtOp::Delete, true, true, "", {}, {}, {"P", "d", "-y", "-p1", "/h/a b.x", "!/tmp/~CMD1.TMP"}, ""},
        {ExtSyntax::Arj, ExtOp::Extract, true, true, "", {}, {},
         {"P", "x", "-y", "-p1", "/h/a b.x", "/t/p/", "!/tmp/~CMD1.TMP"}, ""},
        {ExtSyntax::Arj, ExtOp::Test, true, true, "", {}, {}, {"P", "t", "-y", "/h/a b.x"}, ""},
        {ExtSyntax::Lha, ExtOp::Add, true, true, "", {"-o5"}, {"-x"}, {"P", "aqo5", "/h/a b.x", "-x"}, ""},
        {ExtSyntax::Lha, ExtOp::Extract, true, true, "", {}, {}, {"P", "xqfw=/t/p", "/h/a b.x"}, ""},
        {ExtSyntax::Lha, ExtOp::Test, true, true, "", {}, {}, {"P", "tq", "/h/a b.x"}, ""},
        {ExtSyntax::Rar, ExtOp::Extract, true, false, "", {}, {},
         {"P", "x", "-c-", "-y", "-o-", "-p-", "/h/a b.x", "@/tmp/~CMD1.TMP", "/t/p/"}, ""},
        {ExtSyntax::Unar, ExtOp::Extract, true, true, "", {}, {}, {"P", "-q", "-D", "-f", "-o", "/t/p", "/h/a b.x"}, ""},
        {ExtSyntax::Unar, ExtOp::Test, true, true, "", {}, {}, {"lsar", "-t", "/h/a b.x"}, ""},
        {ExtSyntax::SevenZip, ExtOp::Extract, true, true, "k", {}, {},
         {"P", "x", "-y", "-bd", "-aoa", "-o/t/p", "-pk", "/h/a b.x", "-spd", "@/tmp/~CMD1.TMP"}, ""},
        {ExtSyntax::SevenZip, ExtOp::Test, true, true, "", {}, {}, {"P", "t", "-y", "-bd", "/h/a b.x"}, ""},
        {ExtSyntax::SevenZip, ExtOp::Add, true, true, "", {}, {}, {}, ""},
        {ExtSyntax::Unzip, ExtOp::Delete, true, true, "", {}, {}, {}, ""},
    };
    for (const auto& r : rows) {
        ExtProgram p;
        // A placeholder that shows where the configured program ends up. Testing with unar is the
        // exception: that row expects lsar in its place.
        p.program = "P";
        p.syntax = r.syntax;
        // A fresh copy for each row, so that a password or names from one row cannot reach the
        // next.
        ExtJob job = base;
        job.op = r.op;
        job.withPaths = r.paths;
        job.overwrite = r.overwrite;
        job.password = r.password;
        job.options = r.options;
        job.names = r.names;
        const ExtStep step = BuildPackerStep(p, job);
        EXPECT_EQ(step.argv, r.argv) << int(r.syntax) << " " << int(r.op);
        EXPECT_EQ(step.input, r.input) << int(r.syntax) << " " << int(r.op);
    }
    // A multi-volume ARJ set is unpacked across its volumes.
    ExtJob volumes = base;
    volumes.op = ExtOp::Test;
    // Adds "-v" to the ARJ test command, which otherwise matches the row for testing above.
    volumes.multiVolume = true;
    EXPECT_EQ(BuildPackerStep(ExtProgram {"arj", {}, ExtSyntax::Arj}, volumes).argv,
              (Argv {"arj", "t", "-y", "-v", "/h/a b.x"}));
    // Switches written in the setting follow the program.
    ExtProgram p {"zip", {"-b", "/tmp"}, ExtSyntax::Zip};
    // base sets no operation, so this also pins the defaults of ExtJob: adding, with paths and
    // without a password. The setting's own switches come before those of the template.
    EXPECT_EQ(BuildPackerStep(p, base).argv, (Argv {"zip", "-b", "/tmp", "-q", "-nw", "/h/a b.x", "-@"}));
}

TEST(PackerNames, EachProgramReadsItsNamesLiterally)
{
    // Names that a program would take as a switch or a pattern. A file on the host gets "./"
    // before a leading dash for zip and ARJ, while LHA takes it unchanged. For members, zip's
    // delete escapes pattern characters with a backslash, and unzip writes a leading dash as
    // "[-]". ARJ and RAR refuse a wildcard in a member to delete, which could otherwise hit other
    // members.
    const struct {
        ExtSyntax syntax;
        ExtOp op;
        // Tells a file on the host from a member of the archive: zip leaves "a*[b]" alone as a
        // host file but escapes such characters in a member.
        bool hostFile;
        const char* name;
        bool ok;
        const char* out;
    } rows[] = {
        {ExtSyntax::Zip, ExtOp::Add, true, "-x y", true, "./-x y"},
        {ExtSyntax::Zip, ExtOp::Add, true, "a*[b]", true, "a*[b]"},
        {ExtSyntax::Zip, ExtOp::Delete, false, "d/a*[b]?\\", true, "d/a\\*\\[b\\]\\?\\\\"},
        {ExtSyntax::Unzip, ExtOp::Extract, false, "-a*", true, "[-]a\\*"},
        {ExtSyntax::Unzip, ExtOp::Extract, false, "q\"u;o$`", true, "q\"u;o$`"},
        {ExtSyntax::Arj, ExtOp::Add, true, "-lead", true, "./-lead"},
        {ExtSyntax::Arj, ExtOp::Delete, false, "a?b", false, ""},
        {ExtSyntax::Lha, ExtOp::Add, true, "-lead", true, "-lead"},
        {ExtSyntax::Lha, ExtOp::Delete, false, "st*r", true, "st*r"},
        {ExtSyntax::Rar, ExtOp::Delete, false, "x*", false, ""},
    };
    for (const auto& r : rows) {
        std::string out;
        EXPECT_EQ(ProgramName(r.syntax, r.op, r.name, r.hostFile, out), r.ok) << r.name;
        // After a refusal out is not looked at, so callers must check the result before using the
        // name.
        if (r.ok) {
            EXPECT_EQ(out, r.out) << r.name;
        }
    }
}

TEST(PackerOptions, TypedOptionsSplitByTheWindowsRules)
{
    EXPECT_EQ(SplitPackerOptions(""), Argv {});
    // Blanks alone give no argument at all, not one empty argument, which a packer could take for
    // a file name.
    EXPECT_EQ(SplitPackerOptions("  "), Argv {});
    EXPECT_EQ(SplitPackerOptions("-9 -z"), (Argv {"-9", "-z"}));
    // Quotes hold "two words" together and are dropped, while a backslash before a quote makes it
    // an ordinary character: a\"b arrives as a"b.
    EXPECT_EQ(SplitPackerOptions("-P \"two words\" a\\\"b"), (Argv {"-P", "two words", "a\"b"}));
    // Characters special to a Unix shell neither split nor expand anything; the text stays one
    // literal argument.
    EXPECT_EQ(SplitPackerOptions("-x;rm$HOME`id`"), (Argv {"-x;rm$HOME`id`"}));
}

}  // namespace
