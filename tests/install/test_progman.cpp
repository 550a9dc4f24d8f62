// The menu group and the launcher: every file written passes desktop-file-validate (the menu
// merge file is checked as XML), item texts with blanks, "%" and quotes stay values, 25 items
// give 20, missing files are dropped, and a foreign file at the launcher's place is untouched.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "install/progman.h"
#include "runworld.h"

namespace {

using setuptest::Quote;
using setuptest::ReadAll;

// Fixture with the target folder already set. "C:\" stands for the private home, so a file put
// under .local/share/korvane by Write() is the one that an item of the group or the launcher
// names.
class Progman : public setuptest::RunWorld {
public:
    void SetUp() override
    {
        // The base set-up comes first, so that nothing it prepares can undo the target folder set
        // on the next line.
        RunWorld::SetUp();
        SetupRun().targetFolder = "C:\\.local\\share\\korvane\\";
    }
    // Gives bare file names as a set, so the tests can compare content without depending on
    // directory order. A duplicate name cannot occur in one folder.
    std::set<std::string> Files(const std::string& folder) const
    {
        std::set<std::string> out;
        // directory_iterator throws on a missing folder. Without this check, the test that expects
        // no entries at all would fail where the folder was never made.
        if (std::filesystem::exists(folder))
            for (const auto& e : std::filesystem::directory_iterator(folder))
                out.insert(e.path().filename().string());
        return out;
    }
    std::string Applications() const { return fs.home + "/.local/share/applications"; }
};

TEST_F(Progman, GroupFilesAreValidAndHoldTheirTextsAsValues)
{
    for (const char* f : {"korvane", "my tool", "50%", "say \"hi\"", "back\\slash"})
        Write(std::string(".local/share/korvane/") + f, "x");
    // Item 1 carries its title after the inner quotes and comma. Item 4 names no file on disk, and
    // item 5 is cut at its first quote, which leaves no existing name either. Items 1, 2 and 3
    // remain, hence three entries.
    WriteInf("[Group]\nGroupname=Korvane & Co\n1=korvane\",\"Korvane File Manager\n2=my tool\n3=50%\n"
             "4=missing.exe\n5=say \"hi\"\n");
    // The conversation must be open before the group is created; NoConversationNoGroup shows what
    // happens without it.
    ASSERT_TRUE(InitiateProgmanDde());
    CreateProgramGroup("Korvane & Co");
    const auto apps = Files(Applications());
    ASSERT_EQ(apps.size(), 3u) << "the missing file is dropped; the quote ends a file name";
    for (const auto& name : apps) {
        SCOPED_TRACE(name);
        int status = 0;
        // The path goes through Quote() because a shell runs the command. Standard error is joined
        // to the output so that the validator's complaint appears in the failure text.
        const std::string out = kvtest::ToolOutput("desktop-file-validate " + Quote(Applications() + "/" + name) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out.find("error"), std::string::npos) << out;
    }
    // The group name becomes part of the file name: letters turn to lower case and the blank, "&"
    // and blank each turn into "-", so "Korvane & Co" gives "korvane---co". The item's number
    // follows.
    const std::string first = ReadAll(Applications() + "/korvane-setup-korvane---co-1.desktop");
    EXPECT_NE(first.find("Name=Korvane File Manager\n"), std::string::npos) << first;
    EXPECT_NE(first.find("Exec=\"" + Target("korvane") + "\"\n"), std::string::npos) << first;
    const std::string percent = ReadAll(Applications() + "/korvane-setup-korvane---co-3.desktop");
    // In an Exec line "%" starts a field code, so a literal one is written twice: "50%" becomes
    // "50%%". Here the program is also passed to env as an argument, unlike item 1, whose path
    // stands first in the line.
    EXPECT_NE(percent.find("Exec=env \"" + Target("50%%") + "\"\n"), std::string::npos) << percent;
    const std::string dir = fs.home + "/.local/share/desktop-directories/korvane-setup-korvane---co.directory";
    int status = 0;
    const std::string out = kvtest::ToolOutput("desktop-file-validate " + Quote(dir) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    const std::string merge = fs.home + "/.config/menus/applications-merged/korvane-setup-korvane---co.menu";
    const std::string xml = ReadAll(merge);
    EXPECT_NE(xml.find("<Name>Korvane &amp; Co</Name>"), std::string::npos) << xml;
    // The parser prints "ok" only if the whole file is well-formed. A Python traceback would land
    // in the same output and break the comparison.
    EXPECT_EQ(kvtest::ToolOutput("python3 -c 'import sys,xml.dom.minidom as m; m.parse(sys.argv[1]); print(\"ok\")' " +
                                 Quote(merge) + " 2>&1"),
              "ok\n");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Progman, TwentyFiveItemsGiveTwenty)
{
    std::string inf = "[Group]\nGroupname=Many\n";
    for (int i = 1; i <= 25; ++i) {
        // All 25 programs exist, so none is dropped as missing and only the limit on items can
        // bring the count down to 20.
        Write(".local/share/korvane/tool" + std::to_string(i), "x");
        inf += std::to_string(i) + "=tool" + std::to_string(i) + "\n";
    }
    WriteInf(inf);
    ASSERT_TRUE(InitiateProgmanDde());
    CreateProgramGroup("Many");
    EXPECT_EQ(Files(Applications()).size(), 20u);
}

TEST_F(Progman, NoConversationNoGroup)
{
    Write(".local/share/korvane/korvane", "x");
    WriteInf("[Group]\nGroupname=G\n1=korvane\n");
    // InitiateProgmanDde() is left out on purpose. The item itself is valid, so the message and
    // the empty folder come from the lacking conversation alone.
    CreateProgramGroup("G");
    EXPECT_TRUE(Shown("Could not create program manager group!"));
    EXPECT_TRUE(Files(Applications()).empty());
}

TEST_F(Progman, LauncherReplacesOnlyItsOwnLink)
{
    Write(".local/share/korvane/korvane", "program");
    // The old install further down gets this library beside its program too, while "other/korvane"
    // has none. A link to the first is replaced and a link to the second is kept.
    Write(".local/share/korvane/libkvwin.so", "library");
    const std::string link = fs.home + "/.local/bin/korvane";
    EXPECT_TRUE(WriteLauncher("C:\\.local\\share\\korvane\\korvane"));
    EXPECT_EQ(std::filesystem::read_symlink(link), Target("korvane"));
    // A link into an earlier install is replaced.
    Write("old/korvane", "old");
    Write("old/libkvwin.so", "old");
    std::filesystem::remove(link);
    std::filesystem::create_symlink(H("old/korvane"), link);
    EXPECT_TRUE(WriteLauncher("C:\\.local\\share\\korvane\\korvane"));
    EXPECT_EQ(std::filesystem::read_symlink(link), Target("korvane"));
    // Anything else stays.
    struct Case {
        const char* name;
        std::function<void()> place;
    } cases[] = {
        {"a file of its own", [&] { Write(".local/bin/korvane", "#!/bin/sh\necho mine\n"); }},
        {"a link elsewhere", [&] { Write("other/korvane", "x"); std::filesystem::create_symlink(H("other/korvane"), link); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // create_symlink() throws if the name is taken, and the link made by the earlier
        // WriteLauncher() call or the previous case is still there.
        std::filesystem::remove(link);
        c.place();
        // symlink_status() looks at the link itself, not at what it leads to. Type and content
        // together show that a file did not turn into a link, nor a link into something else.
        const auto before = std::filesystem::symlink_status(link).type();
        const std::string content = ReadAll(link);
        EXPECT_FALSE(WriteLauncher("C:\\.local\\share\\korvane\\korvane"));
        EXPECT_EQ(std::filesystem::symlink_status(link).type(), before);
        EXPECT_EQ(ReadAll(link), content);
    }
    EXPECT_EQ(Files(fs.home + "/.local/bin"), std::set<std::string>{"korvane"}) << "no temporary link left";
}

}  // namespace

// An install folder holding "%": the entry's program is one the desktop's launcher (gio) loads
// and starts, and the program it starts is the one in that folder.
TEST_F(Progman, AnInstallFolderHoldingAPercentGivesAnEntryTheLauncherStarts)
{
    // Replaces the folder set in SetUp(). In an Exec line the "%f" inside "50%files" would be read
    // as the field code for a file, so this name shows whether the percent was escaped.
    SetupRun().targetFolder = "C:\\50%files\\";
    Write("50%files/tool", "#!/bin/sh\necho started > \"$HOME/started.txt\"\n");
    // The script needs its execute bit to be started; this call sets the mode to exactly read,
    // write and execute for the owner.
    std::filesystem::permissions(fs.home + "/50%files/tool", std::filesystem::perms::owner_all);
    WriteInf("[Group]\nGroupname=Tools\n1=tool\n");
    ASSERT_TRUE(InitiateProgmanDde());
    CreateProgramGroup("Tools");
    const std::string entry = Applications() + "/korvane-setup-tools-1.desktop";
    int status = 0;
    std::string out = kvtest::ToolOutput("desktop-file-validate " + Quote(entry) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    // HOME is passed on to the started script, which writes to "$HOME/started.txt". Without it the
    // file would land outside the private home and the wait below would run out.
    out = kvtest::ToolOutput("HOME=" + Quote(fs.home) + " gio launch " + Quote(entry) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << out << ReadAll(entry);
    // gio returns once the program is started; it writes its file at once.
    for (int i = 0; i < 200 && !std::filesystem::exists(fs.home + "/started.txt"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReadAll(fs.home + "/started.txt"), "started\n");
}
