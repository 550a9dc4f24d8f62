// The built-in ZIP and TAR writers against unzip and tar where the host's names and files are
// odd: a name with a line feed or bytes that are not UTF-8 is stored as the host's bytes (unzip
// and tar list exactly those bytes, and our own unpacking gives the host name back), a FIFO in
// the files to pack is never opened (it is reported as a file that cannot be read, and the run
// goes on), and a TAR archive ends with the two zero blocks tar expects.
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "archive/arccmds.h"
#include "archive/packworld.h"
#include "archive/tarpack.h"
#include "platform/host/hostnames.h"
#include "platform/win16/msgbox.h"

namespace fs = std::filesystem;

namespace {

using packtest::PackWorld;

class PackHostBytes : public PackWorld {
protected:
    void SetUp() override
    {
        PackWorld::SetUp();
        for (const char* t : {"tar", "unzip"})
            if (!arctest::HaveProgram(t))
                GTEST_SKIP() << t << " missing";
        answers.everyOverwrite = OverwriteAnswer::Overwrite;
        answers.everyError = ErrorAnswer::Skip;
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            messages.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        kvwin::SetMessageBoxHook(nullptr);
        PackWorld::TearDown();
    }
    // Packs host names of src (each given by its host name) with the writer of type.
    int Pack(const std::string& archiveRel, const std::vector<std::string>& hostNames, PackerTypeCode type)
    {
        std::vector<PackListEntry> list;
        for (const std::string& n : hostNames)
            list.push_back(Entry("src", kvhost::WindowsNameOf(n)));
        PackDriverArgs a = Args(PackModeAdd, "src", archiveRel, &list);
        if (type == PackerZip)
            return PackZipInternal(a);
        return type == PackerGz ? PackGzipInternal(a) : PackTarInternal(a, type);
    }
    std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> v;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            v.push_back(line);
        return v;
    }

    std::vector<std::string> messages;
};

const std::string kLineFeedName = "two\nlines.txt";
const std::string kLatin1Name = "caf\xE9.txt";   // ISO 8859-1, not UTF-8

TEST_F(PackHostBytes, OddHostNamesAreStoredAsTheirBytesAndComeBack)
{
    Write("src/" + kLineFeedName, "line feed");
    Write("src/" + kLatin1Name, "latin-1");
    const struct {
        PackerTypeCode type;
        const char* archive;
        std::vector<std::string> list;
        std::vector<std::string> listed;   // unzip shows a control byte as '^' and a letter
    } rows[] = {
        {PackerZip, "h.zip", {"unzip", "-Z1", "h.zip"}, {"two^Jlines.txt", kLatin1Name}},
        {PackerTar, "h.tar", {"tar", "--quoting-style=literal", "-tf", "h.tar"}, {"two", "lines.txt", kLatin1Name}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.archive);
        ASSERT_EQ(Pack(r.archive, {kLineFeedName, kLatin1Name}, r.type), 0);
        std::string out;
        ASSERT_EQ(Tool(r.list, &out), 0) << out;
        EXPECT_EQ(Lines(out), r.listed) << out;
        const std::string bytes = Read(r.archive);
        EXPECT_NE(bytes.find(kLineFeedName), std::string::npos);
        EXPECT_NE(bytes.find(kLatin1Name), std::string::npos);
        // Not the private-use characters that stand for a line feed and for the byte E9.
        EXPECT_EQ(bytes.find("\xEF\x80\x8A"), std::string::npos);
        EXPECT_EQ(bytes.find("\xEF\x83\xA9"), std::string::npos);
        // Our own unpacking gives the host names back.
        const std::string target = std::string("out_") + r.archive;
        fs::create_directories(Host(target));
        BYTE flags = 0;
        EXPECT_TRUE(UnpackArchive(0, r.type, Win(r.archive), Win(target), "*.*", true, flags, false, false, false));
        EXPECT_EQ(Read(target + "/" + kLineFeedName), "line feed");
        EXPECT_EQ(Read(target + "/" + kLatin1Name), "latin-1");
        // Packed again, each name finds its entry; deleted by the name the listing shows, it goes.
        ASSERT_EQ(Pack(r.archive, {kLineFeedName, kLatin1Name}, r.type), 0);
        ASSERT_EQ(Tool(r.list, &out), 0) << out;
        EXPECT_EQ(Lines(out), r.listed) << out;
        PackDriverArgs del = Args(PackModeDelete, "", r.archive, nullptr);
        del.SingleName = kvhost::WindowsNameOf(kLatin1Name);
        ASSERT_EQ(r.type == PackerZip ? PackZipInternal(del) : PackTarInternal(del, r.type), 0);
        ASSERT_EQ(Tool(r.list, &out), 0) << out;
        EXPECT_EQ(Lines(out), std::vector<std::string>(r.listed.begin(), r.listed.end() - 1)) << out;
        ASSERT_EQ(Pack(r.archive, {kLatin1Name}, r.type), 0);
    }
    // And the tools unpack the same bytes (unzip drops control bytes from the names it writes).
    fs::create_directories(Host("by_unzip"));
    ASSERT_EQ(arctest::RunTool({"unzip", "-q", "../h.zip"}, Host("by_unzip")), 0);
    EXPECT_EQ(Read("by_unzip/" + kLatin1Name), "latin-1");
    fs::create_directories(Host("by_tar"));
    ASSERT_EQ(Tool({"tar", "xf", "h.tar", "-C", "by_tar"}), 0);
    EXPECT_EQ(Read("by_tar/" + kLineFeedName), "line feed");
    EXPECT_EQ(Read("by_tar/" + kLatin1Name), "latin-1");
}

TEST_F(PackHostBytes, AFifoIsReportedAndNeverOpened)
{
    Write("src/a.txt", "before the fifo");
    Write("src/z.txt", "after the fifo");
    ASSERT_EQ(mkfifo(Host("src/pipe").c_str(), 0600), 0);
    for (const auto& [type, archive] : {std::pair {PackerZip, "f.zip"}, std::pair {PackerTar, "f.tar"},
                                        std::pair {PackerTgz, "f.tgz"}}) {
        SCOPED_TRACE(archive);
        answers.errorQuestions.clear();
        // A blocking open of the FIFO would wait here for a writer that never comes.
        Pack(archive, {"a.txt", "pipe", "z.txt"}, type);
        ASSERT_EQ(answers.errorQuestions.size(), 1u);
        EXPECT_NE(answers.errorQuestions[0].text.find("pipe"), std::string::npos) << answers.errorQuestions[0].text;
        std::string out;
        ASSERT_EQ(Tool(type == PackerZip ? std::vector<std::string> {"unzip", "-Z1", archive}
                                         : std::vector<std::string> {"tar", "tf", archive},
                       &out),
                  0)
            << out;
        EXPECT_EQ(Lines(out), (std::vector<std::string> {"a.txt", "z.txt"})) << out;
    }
    // One found in a folder that is packed is reported the same way.
    Write("src/d/f.txt", "in the folder");
    ASSERT_EQ(mkfifo(Host("src/d/pipe").c_str(), 0600), 0);
    for (const auto& [type, archive] : {std::pair {PackerZip, "d.zip"}, std::pair {PackerTar, "d.tar"}}) {
        SCOPED_TRACE(archive);
        answers.errorQuestions.clear();
        Pack(archive, {"d"}, type);
        EXPECT_EQ(answers.errorQuestions.size(), 1u);
        std::string out;
        ASSERT_EQ(Tool(type == PackerZip ? std::vector<std::string> {"unzip", "-Z1", archive}
                                         : std::vector<std::string> {"tar", "tf", archive},
                       &out),
                  0)
            << out;
        EXPECT_EQ(Lines(out), (std::vector<std::string> {"d/", "d/f.txt"})) << out;
    }
    // GZ holds the one file: it cannot be read, nothing is made.
    EXPECT_EQ(Pack("pipe.gz", {"pipe"}, PackerGz), PackSourceOpen);
    EXPECT_FALSE(fs::exists(Host("pipe.gz")));
    EXPECT_FALSE(messages.empty());
}

TEST_F(PackHostBytes, ATarEndsWithTwoZeroBlocksAndTarDoesNotWarn)
{
    Write("src/a.txt", "a");
    ASSERT_EQ(Pack("e.tar", {"a.txt"}, PackerTar), 0);
    const std::string tar = Read("e.tar");
    ASSERT_GE(tar.size(), 3u * 512);
    EXPECT_EQ(tar.size(), 512u + 512u + 1024u);
    EXPECT_EQ(tar.substr(tar.size() - 1024), std::string(1024, '\0'));
    std::string out;
    EXPECT_EQ(Tool({"tar", "tvf", "e.tar"}, &out), 0);
    EXPECT_EQ(out.find("tar: "), std::string::npos) << out;
    // An update keeps the end whole.
    Write("src/b.txt", "b");
    ASSERT_EQ(Pack("e.tar", {"b.txt"}, PackerTar), 0);
    EXPECT_EQ(Tool({"tar", "tvf", "e.tar"}, &out), 0);
    EXPECT_EQ(out.find("tar: "), std::string::npos) << out;
    EXPECT_EQ(Read("e.tar").substr(Read("e.tar").size() - 1024), std::string(1024, '\0'));
}

}  // namespace
