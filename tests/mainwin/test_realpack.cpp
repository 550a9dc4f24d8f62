// Packing as a user meets it in the window: Alt+F5 into a ZIP that already holds the name asks
// the overwrite question and does what each answer says, deselects what it packed; a folder
// holding two names that differ only in case packs both; big files pack the same on one
// processor and on all of them; a folder packed into a TGZ comes back whole from tar.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "archive/arctemp.h"
#include "archive/oneprocessor.h"
#include "platform/host/hostpath.h"
#include "realform.h"

namespace {

using realform::Stroke;

// Runs a program through argv in a folder (no shell); its exit status and standard output.
int RunIn(const std::string& dir, const std::vector<std::string>& argv, std::string* out = nullptr)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0)
            ::_exit(126);
        ::dup2(pipeFds[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(pipeFds[0]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (out != nullptr)
        *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RealPack : public RealFormTest {
protected:
    std::string Home(const std::string& rel) const { return world.home + "/" + rel; }
    // The contents of one member, as unzip gives it.
    std::string Member(const std::string& archive, const std::string& name) const
    {
        std::string out;
        EXPECT_EQ(RunIn(world.home, {"unzip", "-p", archive, name}, &out), 0) << archive << " " << name;
        return out;
    }
    // The members' names, as unzip -Z1 lists them.
    std::vector<std::string> Members(const std::string& archive) const
    {
        std::string out;
        EXPECT_EQ(RunIn(world.home, {"unzip", "-Z1", archive}, &out), 0) << archive;
        std::vector<std::string> names;
        std::size_t start = 0;
        for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
            names.push_back(out.substr(start, end - start));
        std::sort(names.begin(), names.end());
        return names;
    }
    // Each dialog that was up, with its texts.
    static std::string Titles(const std::vector<SeenDialog>& seen)
    {
        std::string out;
        for (const SeenDialog& d : seen) {
            out += "[" + d.title;
            for (const SeenLabel& l : d.labels)
                out += "|" + l.text;
            out += "]";
        }
        return out;
    }
    // Two Escapes for dialogs that should not come: they end such a dialog instead of leaving the
    // test waiting, and the count of unused answers shows they came.
    void AnswerUnexpected()
    {
        AnswerNextDialog({Stroke(Qt::Key_Escape)});
        AnswerNextDialog({Stroke(Qt::Key_Escape)});
    }
    // Alt+F5 with the pack dialog's packer and target typed over the proposed ones, then Enter;
    // no other dialog is expected.
    void PackWithAltF5(const std::string& packerAndTarget)
    {
        AnswerNextDialog({Stroke(Qt::Key_Home), Stroke(Qt::Key_End, Qt::ShiftModifier), packerAndTarget.c_str(),
                          Stroke(Qt::Key_Return)});
        AnswerUnexpected();
        Press(Qt::Key_F5, Qt::AltModifier);
        Settle();
        EXPECT_EQ(UnusedAnswers(), 2u) << Titles(seenDialogs);
    }
    // Selects the rows of these names in the left panel with Insert, as a user does.
    void Select(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            CursorTo(name);
            Press(Qt::Key_Insert);
        }
    }
};

// One answer to the overwrite question and what the ZIP holds afterwards.
struct OverwriteCase {
    const char* name;
    std::vector<Stroke> keys;  // the keys answering the first question
    int questions;             // how many overwrite questions come
    const char* a;             // a.txt in the archive afterwards
    const char* b;             // b.txt in the archive afterwards
    bool deselected;           // the packed rows are no longer selected
    const char* after;         // the caption of the box that ends the pack, or nullptr
};

class RealPackOverwrite : public RealPack, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(RealPackOverwrite, AltF5IntoAZipHoldingTheNamesActsOnTheAnswer)
{
    const OverwriteCase& c = GetParam();
    Write("old/a.txt", "old a");
    Write("old/b.txt", "old b");
    ASSERT_EQ(RunIn(Home("old"), {"zip", "-q", Home("right/set.zip"), "a.txt", "b.txt"}), 0);
    Write("left/a.txt", "new a");
    Write("left/b.txt", "new b");
    Start();
    Select({"a.txt", "b.txt"});
    ASSERT_EQ(SelectedNames(LeftPanel).size(), 2u);
    // The pack dialog: the packer and target typed over the proposed ones, then Enter.
    AnswerNextDialog({Stroke(Qt::Key_Home), Stroke(Qt::Key_End, Qt::ShiftModifier), "zip:c:\\right\\set.zip",
                      Stroke(Qt::Key_Return)});
    AnswerNextDialog(c.keys);
    for (int i = 1; i < c.questions; ++i)
        AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerUnexpected();
    Press(Qt::Key_F5, Qt::AltModifier);
    Settle();
    EXPECT_EQ(UnusedAnswers(), c.after != nullptr ? 1u : 2u) << Titles(seenDialogs);
    if (c.after != nullptr)
        EXPECT_EQ(seenDialogs.back().title, c.after);
    int asked = 0;
    for (const SeenDialog& d : seenDialogs)
        for (const SeenLabel& l : d.labels)
            if (l.text.find("Overwrite: ") != std::string::npos)
                ++asked;
    EXPECT_EQ(asked, c.questions) << Titles(seenDialogs);
    EXPECT_EQ(Members("right/set.zip"), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(Member("right/set.zip", "a.txt"), c.a);
    EXPECT_EQ(Member("right/set.zip", "b.txt"), c.b);
    EXPECT_EQ(SelectedNames(LeftPanel).empty(), c.deselected) << SelectedNames(LeftPanel).size();
    EXPECT_TRUE(Exists("left/a.txt")) << "packing keeps the sources";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RealPackOverwrite,
    ::testing::Values(OverwriteCase{"Overwrite", {Stroke(Qt::Key_Return)}, 2, "new a", "new b", true, nullptr},
                      OverwriteCase{"OverwriteAll", {Stroke(Qt::Key_A, Qt::AltModifier)}, 1, "new a", "new b", true, nullptr},
                      OverwriteCase{"Skip", {Stroke(Qt::Key_S, Qt::AltModifier)}, 2, "old a", "new b", true, nullptr},
                      OverwriteCase{"SkipAll", {Stroke(Qt::Key_K, Qt::AltModifier)}, 1, "old a", "old b", true, nullptr},
                      OverwriteCase{"Cancel", {Stroke(Qt::Key_Escape)}, 1, "old a", "old b", false, "Error creating ZIP!"}),
    [](const ::testing::TestParamInfo<OverwriteCase>& info) { return std::string(info.param.name); });

// Two names that differ only in case are two files on this system: both are packed, and nobody is
// asked whether one overwrites the other.
TEST_F(RealPack, AFolderWithNamesDifferingOnlyInCasePacksBoth)
{
    Write("left/site/index.html", "lower");
    Write("left/site/Index.html", "upper");
    Start();
    CursorTo("site");
    PackWithAltF5("zip:c:\\right\\site.zip");
    EXPECT_EQ(seenDialogs.size(), 1u) << "only the pack dialog: " << Titles(seenDialogs);
    ASSERT_TRUE(Exists("right/site.zip")) << Titles(seenDialogs);
    EXPECT_EQ(Members("right/site.zip"),
              (std::vector<std::string>{"site/", "site/Index.html", "site/index.html"}));
    EXPECT_EQ(Member("right/site.zip", "site/index.html"), "lower");
    EXPECT_EQ(Member("right/site.zip", "site/Index.html"), "upper");
}

// Alt+F5 in a ZIP packs the member under the cursor into a new ZIP through a private temporary
// folder, which is gone afterwards.
TEST_F(RealPack, AltF5InsideAZipPacksTheMemberAndLeavesNoTemporaryFolder)
{
    Write("pack/m.txt", "member");
    Write("pack/n.txt", "n");
    ASSERT_EQ(RunIn(Home("pack"), {"zip", "-q", Home("left/a.zip"), "m.txt", "n.txt"}), 0);
    Start();
    CursorTo("a.zip");
    Press(Qt::Key_Return);
    ASSERT_NE(RowOf(LeftPanel, "m.txt"), -1) << "Enter opened the archive";
    CursorTo("m.txt");
    PackWithAltF5("zip:c:\\right\\out.zip");
    ASSERT_TRUE(Exists("right/out.zip")) << Titles(seenDialogs);
    EXPECT_EQ(Members("right/out.zip"), std::vector<std::string>{"m.txt"});
    EXPECT_EQ(Member("right/out.zip", "m.txt"), "member");
    std::string temp = kvhost::HostPathOf(GetArchiveTempDir()).value_or("");
    while (!temp.empty() && temp.back() == '/')
        temp.pop_back();
    ASSERT_FALSE(temp.empty());
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(temp).parent_path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.rfind("_kv", 0) == 0 && name != "_kv" && name != "_kv_") << name << " is left behind";
    }
}

// Alt+F5 of big files compresses them on a thread per processor; the archive is the same as when
// one processor packs it, and unzip gives back every byte.
TEST_F(RealPack, AltF5OfBigFilesGivesTheSameZipOnOneProcessorAndOnAll)
{
    std::string text, noise;
    for (int i = 0; text.size() < 3000000; ++i)
        text += "line " + std::to_string(i) + " of a big text that packs well\n";
    for (std::uint32_t x = 1; noise.size() < 1000000;) {
        x = x * 1664525u + 1013904223u;
        noise.push_back(char(x >> 24));
    }
    Write("left/big.txt", text);
    Write("left/noise.bin", noise);
    Start();
    const auto pack = [&](const char* target) {
        Select({"big.txt", "noise.bin"});
        ASSERT_EQ(SelectedNames(LeftPanel).size(), 2u);
        PackWithAltF5(std::string("zip:c:\\right\\") + target);
        ForgetUnusedAnswers();
    };
    {
        OneProcessor single;
        ASSERT_TRUE(single.Ok());
        pack("one.zip");
    }
    pack("all.zip");
    ASSERT_TRUE(Exists("right/all.zip")) << Titles(seenDialogs);
    EXPECT_TRUE(Read("right/one.zip") == Read("right/all.zip"));
    EXPECT_EQ(Members("right/all.zip"), (std::vector<std::string>{"big.txt", "noise.bin"}));
    EXPECT_TRUE(Member("right/all.zip", "big.txt") == text);
    EXPECT_TRUE(Member("right/all.zip", "noise.bin") == noise);
}

// Alt+F5 of a folder into a TGZ: gzip takes the stream (its CRC and length), and tar gives back
// every file of every level, a name in UTF-8 and a name with a byte that is no UTF-8 as the host
// has them, and a file of many blocks byte for byte.
TEST_F(RealPack, AltF5OfAFolderIntoATgzGivesBackEveryFile)
{
    std::string noise;
    for (std::uint32_t x = 7; noise.size() < 300000;) {
        x = x * 1664525u + 1013904223u;
        noise.push_back(char(x >> 24));
    }
    const std::vector<std::pair<std::string, std::string>> files = {
        {"tree/a.txt", "first"},
        {"tree/sub/Gr\xC3\xB6\xC3\x9F" "e.txt", "umlaut"},
        {"tree/sub/raw\xFF.bin", "raw byte"},
        {"tree/sub/deep/noise.bin", noise},
        {"tree/empty.txt", ""}};
    for (auto& [rel, content] : files)
        Write("left/" + rel, content);
    Start();
    CursorTo("tree");
    PackWithAltF5("tgz:c:\\right\\tree.tgz");
    ASSERT_TRUE(Exists("right/tree.tgz")) << Titles(seenDialogs);
    std::string out;
    EXPECT_EQ(RunIn(world.home, {"gzip", "-t", "right/tree.tgz"}, &out), 0) << out;
    std::filesystem::create_directories(Home("x"));
    ASSERT_EQ(RunIn(world.home, {"tar", "xzf", "right/tree.tgz", "-C", "x"}, &out), 0) << out;
    for (auto& [rel, content] : files) {
        ASSERT_TRUE(Exists("x/" + rel)) << rel;
        EXPECT_TRUE(Read("x/" + rel) == content) << rel;
    }
}

// Alt+F5 of a folder into a TGZ walks every level of it, a hidden file and a folder whose name
// holds a byte that is no UTF-8 included; a link in it to a folder elsewhere is stored as the
// link, never followed.
TEST_F(RealPack, AltF5OfAFolderWalksEveryLevelButNoLinkedFolder)
{
    Write("left/site/.hidden", "hidden");
    Write("left/site/raw\xFE/in.txt", "inner");
    Write("left/site/raw\xFE/deeper/last.txt", "last");
    Write("outside/secret.txt", "secret");
    ASSERT_EQ(::symlink(Home("outside").c_str(), Home("left/site/link").c_str()), 0);
    Start();
    CursorTo("site");
    PackWithAltF5("tgz:c:\\right\\site.tgz");
    ASSERT_TRUE(Exists("right/site.tgz")) << Titles(seenDialogs);
    std::string out;
    ASSERT_EQ(RunIn(world.home, {"tar", "--quoting-style=literal", "-tzf", "right/site.tgz"}, &out), 0) << out;
    std::vector<std::string> names;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        names.push_back(line);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"site/", "site/.hidden", "site/link", "site/raw\xFE/",
                                               "site/raw\xFE/deeper/", "site/raw\xFE/deeper/last.txt",
                                               "site/raw\xFE/in.txt"}));
}

// Alt+F5 of a folder holding links (to a file and a folder inside it, to a file outside) into a
// ZIP: no question comes, and zipinfo shows each link as a link; the outside file's bytes and the
// linked folder's files are not in the archive.
TEST_F(RealPack, AltF5OfAFolderWithLinksIntoAZipStoresTheLinksWithoutAQuestion)
{
    Write("left/tree/a.txt", "alpha");
    Write("left/tree/sub/b.txt", "beta");
    Write("outside/secret.txt", "the outside secret");
    ASSERT_EQ(::symlink("a.txt", Home("left/tree/tofile").c_str()), 0);
    ASSERT_EQ(::symlink("sub", Home("left/tree/todir").c_str()), 0);
    ASSERT_EQ(::symlink(Home("outside/secret.txt").c_str(), Home("left/tree/out").c_str()), 0);
    Start();
    CursorTo("tree");
    PackWithAltF5("zip:c:\\right\\tree.zip");
    ASSERT_TRUE(Exists("right/tree.zip")) << Titles(seenDialogs);
    EXPECT_EQ(Read("right/tree.zip").find("the outside secret"), std::string::npos);
    std::string out;
    ASSERT_EQ(RunIn(world.home, {"zipinfo", "right/tree.zip"}, &out), 0) << out;
    std::istringstream lines(out);
    std::vector<std::string> links;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("tree/todir/"), std::string::npos) << line;
        if (line.rfind("lrwxrwxrwx", 0) == 0)
            links.push_back(line.substr(line.rfind(' ') + 1));
    }
    std::sort(links.begin(), links.end());
    EXPECT_EQ(links, (std::vector<std::string>{"tree/out", "tree/todir", "tree/tofile"}));
}

}  // namespace

namespace {

// More than 2 GB in all (two sparse files, each below the limit of one file): the question is
// asked, and No ends the pack as the user asked, with no error box and no archive.
TEST_F(RealPack, NoToTheTwoGigabyteQuestionEndsWithoutAnError)
{
    for (const char* name : {"left/big1.bin", "left/big2.bin"}) {
        Write(name, "");
        std::filesystem::resize_file(Home(name), 1500000000);
    }
    Start();
    Select({"big1.bin", "big2.bin"});
    AnswerNextDialog({Stroke(Qt::Key_Home), Stroke(Qt::Key_End, Qt::ShiftModifier), "zip:c:\\right\\big.zip",
                      Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke::Click("No")});
    AnswerUnexpected();
    Press(Qt::Key_F5, Qt::AltModifier);
    Settle();
    EXPECT_EQ(UnusedAnswers(), 2u) << Titles(seenDialogs);
    ASSERT_EQ(answeredTexts.size(), 1u) << Titles(seenDialogs);
    EXPECT_NE(answeredTexts[0].find("> 2 GB"), std::string::npos) << answeredTexts[0];
    EXPECT_FALSE(Exists("right/big.zip"));
}

}  // namespace

namespace {

// Alt+F5 of one file into a GZ shows the progress window ("GZIP:", from the file to the archive),
// and Escape in it stops the packing: "Pack aborted!", and no GZ is left.
TEST_F(RealPack, PackingIntoAGzShowsItsProgressAndEscapeStopsIt)
{
    Write("left/big.bin", "");
    ASSERT_EQ(RunIn(world.home, {"sh", "-c", "head -c 3000000 /dev/urandom > left/big.bin"}), 0);
    Start();
    CursorTo("big.bin");
    WatchProgressWindows(true);
    AnswerNextDialog({Stroke(Qt::Key_Home), Stroke(Qt::Key_End, Qt::ShiftModifier), "gz:c:\\right\\big.gz",
                      Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});   // "Pack aborted!"
    AnswerUnexpected();
    Press(Qt::Key_F5, Qt::AltModifier);
    Settle();
    EXPECT_EQ(UnusedAnswers(), 2u) << Titles(seenDialogs);
    ASSERT_FALSE(seenProgress.empty());
    EXPECT_EQ(seenProgress.back().action, "GZIP:");
    EXPECT_NE(seenProgress.back().text.find("big.bin"), std::string::npos) << seenProgress.back().text;
    EXPECT_NE(seenProgress.back().text.find("big.gz"), std::string::npos) << seenProgress.back().text;
    ASSERT_FALSE(answeredTexts.empty()) << Titles(seenDialogs);
    EXPECT_NE(answeredTexts.back().find("Pack aborted!"), std::string::npos) << answeredTexts.back();
    EXPECT_EQ(std::filesystem::directory_iterator(Home("right")), std::filesystem::directory_iterator())
        << "nothing is left in the target folder";
}

}  // namespace
