// Links in what the built-in writers pack, checked by zipinfo, unzip and tar: a tree holding links
// (to a file or a folder, inside the tree or out of it, and one that names nothing) packs without a
// question, each link stored as a link whose target is never read nor descended into; a copy that
// was swapped for a link is packed back as that link; and our own unpack restores the links that
// stay inside its target and refuses the others.
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "archive/arctemp.h"
#include "archive/packworld.h"
#include "archive/unpacksel.h"

namespace {

namespace fs = std::filesystem;
using packtest::PackWorld;

const std::string kSecret = "outside, never to be packed";

// A link of the test tree: its name below src and its text.
struct TreeLink {
    const char* name;
    std::string text;
};

class PackLinks : public PackWorld {
protected:
    void SetUp() override
    {
        PackWorld::SetUp();
        for (const char* t : {"zipinfo", "unzip", "tar"})
            if (!arctest::HaveProgram(t))
                GTEST_SKIP() << t << " missing";
        Write("src/tree/a.txt", "alpha");
        Write("src/tree/sub/b.txt", "beta");
        Write("outside/secret.txt", kSecret);
        for (const TreeLink& l : Links())
            ASSERT_EQ(::symlink(l.text.c_str(), Host(std::string("src/") + l.name).c_str()), 0) << l.name;
    }
    std::vector<TreeLink> Links() const
    {
        return {
            {"tree/tofile", "a.txt"},                        // a file inside the tree
            {"tree/todir", "sub"},                           // a folder inside the tree
            {"tree/sub/up", "../a.txt"},                     // a file one folder up, still inside
            {"tree/out", Host("outside")},                   // a folder outside, by an absolute text
            {"tree/outfile", "../../outside/secret.txt"},    // a file outside, by a relative text
            {"tree/dangling", "nowhere"},                    // nothing at all
        };
    }
    int Pack(const std::string& archiveRel, PackerTypeCode type)
    {
        std::vector<PackListEntry> list {Entry("src", "tree")};
        PackDriverArgs a = Args(PackModeAdd, "src", archiveRel, &list);
        return type == PackerZip ? PackZipInternal(a) : PackTarInternal(a, type);
    }
    // The lines of a tool's listing.
    std::vector<std::string> Lines(const std::vector<std::string>& argv)
    {
        std::string out;
        EXPECT_EQ(Tool(argv, &out), 0) << out;
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // The listing's line that ends with name (zipinfo) or holds "name -> " (tar).
    static std::string LineOf(const std::vector<std::string>& lines, const std::string& name)
    {
        for (const std::string& l : lines)
            if (l.find(" " + name + " -> ") != std::string::npos ||
                (l.size() >= name.size() + 1 && l.compare(l.size() - name.size() - 1, std::string::npos, " " + name) == 0))
                return l;
        return {};
    }
};

// zipinfo shows each link with the mode "lrwxrwxrwx"; unzip makes each one a link with its text;
// nothing below a linked folder went in, and the outside file's bytes are nowhere in the archive.
TEST_F(PackLinks, ATreeWithLinksPacksToZipWithoutAQuestionAndZipinfoShowsLinks)
{
    ASSERT_EQ(Pack("t.zip", PackerZip), 0);
    EXPECT_EQ(answers.asked, std::vector<std::string>{});
    const auto lines = Lines({"zipinfo", "t.zip"});
    for (const TreeLink& l : Links()) {
        const std::string line = LineOf(lines, l.name);
        EXPECT_EQ(line.rfind("lrwxrwxrwx", 0), 0u) << l.name << ": " << line;
    }
    EXPECT_EQ(LineOf(lines, "tree/a.txt").rfind("-", 0), 0u);
    for (const std::string& l : lines) {
        EXPECT_EQ(l.find("tree/todir/"), std::string::npos) << l;
        EXPECT_EQ(l.find("secret"), std::string::npos) << l;
    }
    EXPECT_EQ(Read("t.zip").find(kSecret), std::string::npos);
    std::string out;
    ASSERT_EQ(Tool({"unzip", "-q", "t.zip", "-d", "x"}, &out), 0) << out;
    for (const TreeLink& l : Links()) {
        ASSERT_TRUE(fs::is_symlink(Host(std::string("x/") + l.name))) << l.name;
        EXPECT_EQ(fs::read_symlink(Host(std::string("x/") + l.name)).string(), l.text) << l.name;
    }
    EXPECT_EQ(Read("x/tree/sub/b.txt"), "beta");
}

// tar -tv shows each link as "l... name -> text"; the linked folder's files are not in it.
TEST_F(PackLinks, ATreeWithLinksPacksToTarAndTgzWithoutAQuestionAndTarShowsLinks)
{
    for (const auto& [archive, type] : {std::pair<std::string, PackerTypeCode>{"t.tar", PackerTar}, {"t.tgz", PackerTgz}}) {
        SCOPED_TRACE(archive);
        ASSERT_EQ(Pack(archive, type), 0);
        EXPECT_EQ(answers.asked, std::vector<std::string>{});
        const auto lines = Lines({"tar", "-tvf", archive});
        for (const TreeLink& l : Links()) {
            const std::string line = LineOf(lines, l.name);
            EXPECT_EQ(line.rfind("lrwxrwxrwx", 0), 0u) << l.name << ": " << line;
            EXPECT_NE(line.find(std::string(l.name) + " -> " + l.text), std::string::npos) << line;
        }
        for (const std::string& l : lines)
            EXPECT_EQ(l.find("tree/todir/"), std::string::npos) << l;
    }
    EXPECT_EQ(Read("t.tar").find(kSecret), std::string::npos);
}

// A link whose text is longer than the TAR header's field goes whole through a long-link block.
TEST_F(PackLinks, ALinkTextLongerThanTheHeaderFieldIsStoredWhole)
{
    const std::string text = std::string(150, 'd') + "/" + std::string(60, 'f');
    ASSERT_EQ(::symlink(text.c_str(), Host("src/tree/long").c_str()), 0);
    ASSERT_EQ(Pack("t.tar", PackerTar), 0);
    const auto lines = Lines({"tar", "-tvf", "t.tar"});
    EXPECT_NE(LineOf(lines, "tree/long").find("tree/long -> " + text), std::string::npos);
}

// The watched copy of a member (or of an inner archive) that was swapped for a link before it
// goes back: the archive receives the link, never the bytes of the file it names.
TEST_F(PackLinks, ACopySwappedForALinkIsPackedBackAsThatLink)
{
    answers.everyOverwrite = OverwriteAnswer::Overwrite;
    for (const auto& [archive, type] : {std::pair<std::string, PackerTypeCode>{"outer.zip", PackerZip},
                                        {"outer.tar", PackerTar}}) {
        SCOPED_TRACE(archive);
        Write("src/note.txt", "the member as it was");
        std::vector<PackListEntry> list {Entry("src", "note.txt")};
        PackDriverArgs a = Args(PackModeAdd, "src", archive, &list);
        ASSERT_EQ(type == PackerZip ? PackZipInternal(a) : PackTarInternal(a, type), 0);
        fs::remove_all(Host("copy"));
        fs::create_directories(Host("copy"));
        ASSERT_EQ(::symlink(Host("outside/secret.txt").c_str(), Host("copy/note.txt").c_str()), 0);
        ASSERT_TRUE(RepackChangedFile("note.txt", Win(archive), "", 0, "", Win("copy") + "\\"));
        EXPECT_EQ(Read(archive).find(kSecret), std::string::npos);
        const auto lines = type == PackerZip ? Lines({"zipinfo", archive}) : Lines({"tar", "-tvf", archive});
        EXPECT_EQ(LineOf(lines, "note.txt").rfind("lrwxrwxrwx", 0), 0u) << LineOf(lines, "note.txt");
    }
}

// A GZ holds no link: the copy swapped for a link is not packed back at all (the source cannot be
// read), and the GZ keeps what it held.
TEST_F(PackLinks, ACopySwappedForALinkIsNotPackedBackIntoAGz)
{
    Write("copy/note.txt", "the member as it was");
    PackDriverArgs a = Args(PackModeAdd, "", "outer.gz", nullptr);
    a.SingleSource = Win("copy/note.txt");
    ASSERT_EQ(PackGzipInternal(a), 0);
    const std::string before = Read("outer.gz");
    fs::remove(Host("copy/note.txt"));
    ASSERT_EQ(::symlink(Host("outside/secret.txt").c_str(), Host("copy/note.txt").c_str()), 0);
    answers.yesNo.push_back(true);   // the GZ exists: overwrite it
    answers.everyError = ErrorAnswer::Skip;
    kvwin::SetMessageBoxHook([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
    EXPECT_FALSE(RepackChangedFile("note.txt", Win("outer.gz"), "", 0, "", Win("copy") + "\\"));
    kvwin::SetMessageBoxHook(nullptr);
    EXPECT_EQ(Read("outer.gz"), before);
}

// Our own unpack of what we packed: the links that stay inside the target come back as links with
// their texts; the two that lead out of it are refused and reported, and nothing is written there.
TEST_F(PackLinks, OurUnpackRestoresTheLinksInsideAndRefusesTheOthers)
{
    answers.everyError = ErrorAnswer::Skip;
    for (const auto& [archive, type] : {std::pair<std::string, PackerTypeCode>{"t.zip", PackerZip},
                                        {"t.tar", PackerTar}}) {
        SCOPED_TRACE(archive);
        answers.errorQuestions.clear();
        fs::remove_all(Host("y"));
        fs::create_directories(Host("y"));
        ASSERT_EQ(Pack(archive, type), 0);
        BYTE flags = 0;
        UnpackArchiveInternal(type, Win(archive), Win("y"), "*.*", true, flags, 0);
        for (const TreeLink& l : Links()) {
            const std::string at = std::string("y/") + l.name;
            const bool leaves = std::string(l.name) == "tree/out" || std::string(l.name) == "tree/outfile";
            EXPECT_EQ(fs::is_symlink(Host(at)), !leaves) << l.name;
            EXPECT_EQ(fs::exists(fs::symlink_status(Host(at))), !leaves) << l.name;
            if (!leaves)
                EXPECT_EQ(fs::read_symlink(Host(at)).string(), l.text) << l.name;
        }
        EXPECT_EQ(answers.errorQuestions.size(), 2u);
        EXPECT_EQ(Read("y/tree/sub/b.txt"), "beta");
    }
}

}  // namespace
