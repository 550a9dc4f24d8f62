// The writers' own rules that need no outside program: the gzip wrapper of a TGZ, the empty
// archive, removals by an offset that belongs to no entry, error texts, temporary names, and a pack
// killed while it writes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "archive/packworld.h"
#include "archive/tarpack.h"
#include "archive/zipwriter.h"
#include "foundation/checksum.h"

namespace {

using packtest::PackWorld;

class PackWriters : public PackWorld {};

struct GzipCase {
    const char* archive;
    int level;
    const char* storedName;
    BYTE extraFlags;
};

TEST_F(PackWriters, TgzHeaderNamesTheTarAndItsLevel)
{
    const std::vector<GzipCase> cases = {
        {"backup.tgz", 9, "backup.tar", 2},
        {"backup", 1, "backup", 4},
        {"x.tar.gz", 6, "x.tar.tar", 0},
    };
    for (const GzipCase& c : cases) {
        SCOPED_TRACE(c.archive);
        ttarcollection* list = nullptr;
        ASSERT_EQ(TarOpenArchive("", list, true, true), PackOk);
        list = new ttarcollection;   // an empty archive: the two end blocks
        ASSERT_EQ(TarWriteArchive(list, "", Win(c.archive).c_str(), c.level, false, "", 0), PackOk);
        const std::string gz = Read(c.archive);
        EXPECT_EQ(BYTE(gz[8]), c.extraFlags);
        EXPECT_EQ(std::string(gz.data() + 10), c.storedName);
        TarFreeList(list);
    }
    ttarcollection* list = new ttarcollection;
    ASSERT_EQ(TarWriteArchive(list, "", Win("empty.tar").c_str(), 0, false, "", 0), PackOk);
    EXPECT_EQ(Read("empty.tar"), std::string(1024, '\0'));
    TarFreeList(list);
}

TEST_F(PackWriters, RemovingByAnOffsetOfNoEntryChangesNothing)
{
    Write("src/a.txt", "a");
    tzipcollection* zl = nullptr;
    ASSERT_EQ(ZipOpenArchive("", zl, true, true), PackOk);
    ASSERT_EQ(ZipAddFile(zl, Win("src/a.txt").c_str(), "a.txt", 1, 0x5D8E7000, 0x20, -1), PackOk);
    ASSERT_EQ(ZipWriteArchive(zl, "", Win("a.zip").c_str(), 6, false, "", 0), PackOk);
    ZipFreeList(zl);
    ASSERT_EQ(ZipOpenArchive(Win("a.zip").c_str(), zl, false, true), PackOk);
    EXPECT_EQ(ZipRemoveEntryAt(zl, 12345), PackOk);
    EXPECT_EQ(zl->Count(), 1);
    EXPECT_EQ(ZipRemoveEntryAt(zl, 0), PackOk);
    EXPECT_EQ(zl->Count(), 0);
    ZipFreeList(zl);
}

TEST_F(PackWriters, NamesNeverLeaveTheArchiveRoot)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"..\\..\\etc\\passwd", "etc/passwd"}, {"C:\\x\\y.txt", "x/y.txt"}, {"/abs/z", "abs/z"},
        {"a/./b/../c", "a/b/c"},               {"dir\\", "dir/"},
    };
    for (auto& [given, stored] : cases)
        EXPECT_EQ(SafeEntryName(given, '/'), stored) << given;
}

// Clean names are kept as they are; a name one step from clean (the other separator, an empty,
// "." or ".." part, a drive, a lone separator) is still cleaned, with either separator.
TEST_F(PackWriters, CleanNamesAreKeptAndNearlyCleanOnesCleaned)
{
    struct NameCase {
        std::string given;
        char sep;
        std::string stored;
    };
    const std::vector<NameCase> cases = {
        {"", '/', ""},
        {"a", '/', "a"},
        {"a/b.txt", '/', "a/b.txt"},
        {"a/b/", '/', "a/b/"},
        {"a\\b", '\\', "a\\b"},
        {"a\\b\\", '\\', "a\\b\\"},
        {".hidden/..x/x..", '/', ".hidden/..x/x.."},
        {"ab:c/d", '/', "ab:c/d"},
        {"a\\b", '/', "a/b"},
        {"a/b", '\\', "a\\b"},
        {"/", '/', ""},
        {"\\", '\\', ""},
        {"/a", '/', "a"},
        {"a//b", '/', "a/b"},
        {"a\\\\b", '\\', "a\\b"},
        {"a//", '/', "a/"},
        {".", '/', ""},
        {"./a", '/', "a"},
        {"a/.", '/', "a"},
        {"a/./", '/', "a/"},
        {"a/..", '/', "a"},
        {"../a", '\\', "a"},
        {"a\\..\\b", '\\', "a\\b"},
        {"c:", '/', ""},
        {"c:a", '/', "a"},
        {"c:\\a\\", '\\', "a\\"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.given + " sep " + c.sep);
        EXPECT_EQ(SafeEntryName(c.given, c.sep), c.stored);
        std::string inPlace = c.given;
        MakeSafeEntryName(inPlace, c.sep);
        EXPECT_EQ(inPlace, c.stored);
    }
}

// The TAR list finds each name again however long it grows (its index is rebuilt past every
// removal): the same name replaces its entry, the same name in another case is an entry of its
// own, and a removed name can be added anew.
TEST_F(PackWriters, TheTarListFindsEveryNameAgainAfterGrowingAndRemovals)
{
    constexpr int Files = 300;
    const auto nameOf = [](int i) { return "d" + std::to_string(i % 7) + "\\file" + std::to_string(i) + ".txt"; };
    ttarcollection* list = nullptr;
    ASSERT_EQ(TarOpenArchive("", list, true, true), PackOk);
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < Files; ++i)
            ASSERT_EQ(TarAddFile(list, "C:\\src\\x", nameOf(i).c_str(), i, 0x5D8E7000, 0x20, -1), PackOk);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), Files);
    EXPECT_EQ(list->At(Files - 1)->Size, Files - 1);
    ASSERT_EQ(TarAddFile(list, "C:\\src\\x", "D3\\FILE3.TXT", 1, 0x5D8E7000, 0x20, -1), PackOk);
    EXPECT_EQ(list->Count(), Files + 1);
    EXPECT_EQ(list->At(Files)->Name, "D3\\FILE3.TXT");
    ASSERT_EQ(TarRemoveEntry(list, nameOf(10).c_str()), PackOk);
    ASSERT_EQ(TarRemoveByPrefix(list, "d5"), PackOk);
    EXPECT_EQ(list->Count(), Files + 1 - 1 - 43);   // d5 held 43 of the names
    for (int i = 0; i < Files; ++i)
        ASSERT_EQ(TarAddFile(list, "C:\\src\\y", nameOf(i).c_str(), 7, 0x5D8E7000, 0x20, -1), PackOk);
    EXPECT_EQ(list->Count(), Files + 1);
    for (int i = 0; i < list->Count(); ++i)
        EXPECT_EQ(list->At(i)->Source, list->At(i)->Name == "D3\\FILE3.TXT" ? "C:\\src\\x" : "C:\\src\\y")
            << list->At(i)->Name;
    TarFreeList(list);
}

// Every header block, the GNU long-name block included, carries the sum of its bytes (the
// checksum field counted as spaces) in octal, also where the name is all high bytes.
TEST_F(PackWriters, TarHeaderChecksumsAreTheirBlocksByteSums)
{
    const auto expectSummed = [](const BYTE* block) {
        unsigned sum = 0;
        for (int i = 0; i < 512; ++i)
            sum += i >= 148 && i < 156 ? unsigned(' ') : block[i];
        char field[8];
        std::snprintf(field, sizeof field, "%07o", sum);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block) + 148, 7), field);
        EXPECT_EQ(block[155], 0);
    };
    struct HeaderCase {
        std::string name;
        bool directory;
        bool longNames;
    };
    const std::vector<HeaderCase> cases = {
        {"a", false, true},
        {std::string(100, '\xFF'), false, true},
        {"dir/", true, true},
        {std::string(120, '\xFE') + "/" + std::string(60, '\xFD'), false, false},
        {std::string(300, '\xFF'), false, true},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name.size());
        std::string longBlocks;
        BYTE header[512];
        ASSERT_TRUE(BuildTarHeader(c.name, 0x7FFFFFFF, 0x7FFFFFFF, c.directory, c.longNames, longBlocks, header));
        expectSummed(header);
        if (!longBlocks.empty())
            expectSummed(reinterpret_cast<const BYTE*>(longBlocks.data()));
    }
}

// A folder walk stores the 8.3 aliases where asked to, of folders and files alike, and the long
// names otherwise.
TEST_F(PackWriters, AFolderWalkStoresShortNamesOnlyWhereAsked)
{
    Write("src/Long Folder Name/Long File Name.txt", "long");
    Write("src/Long Folder Name/SHORT.TXT", "short");
    for (const bool use83 : {true, false}) {
        SCOPED_TRACE(use83);
        ttarcollection* list = nullptr;
        ASSERT_EQ(TarOpenArchive("", list, true, true), PackOk);
        std::int64_t total = 0;
        ASSERT_EQ(TarAddPath(list, Win("src").c_str(), "", 0x5D8E7000, faDirectory, true, true, -1, use83, total), PackOk);
        ASSERT_NE(list, nullptr);
        std::vector<std::string> names;
        for (int i = 0; i < list->Count(); ++i)
            names.emplace_back(list->At(i)->Name);
        std::sort(names.begin(), names.end());
        ASSERT_EQ(names.size(), 3u);
        if (use83) {
            for (const std::string& n : names)
                for (const char c : n)
                    EXPECT_TRUE(c != ' ' && !(c >= 'a' && c <= 'z')) << n;
            EXPECT_EQ(names[0].find('\\'), names[0].size() - 1) << names[0];
            EXPECT_LE(names[0].size(), 13u) << names[0];
            EXPECT_EQ(names[2], names[0] + "SHORT.TXT");
        } else {
            EXPECT_EQ(names, (std::vector<std::string>{"Long Folder Name\\", "Long Folder Name\\Long File Name.txt",
                                                       "Long Folder Name\\SHORT.TXT"}));
        }
        TarFreeList(list);
    }
}

TEST_F(PackWriters, ErrorTextsAndTheirZipWord)
{
    const std::vector<std::pair<int, int>> numbers = {{1, 1120}, {2, 1121}, {3, 1122}, {9, 54}, {13, 176},
                                                      {14, 1138}, {15, 611}, {16, 1354}, {17, 1198}, {99, 1132}};
    for (auto& [code, number] : numbers)
        EXPECT_EQ(PackErrorTextNumber(code), number) << code;
    std::string t = "Error reading original ZIP file!";
    ReplaceZipWord(t, PackerTgz);
    EXPECT_EQ(t, "Error reading original TGZ file!");
    t = "Error creating ZIP!";
    ReplaceZipWord(t, PackerGz);
    EXPECT_EQ(t, "Error creating GZ !");
}

TEST_F(PackWriters, AFileOfTwoGibMinusOneIsRefusedOneByteLessIsTaken)
{
    tzipcollection* zl = nullptr;
    ASSERT_EQ(ZipOpenArchive("", zl, true, true), PackOk);
    EXPECT_EQ(ZipAddFile(zl, "C:\\x", "x", PackMaxFileSize, 0, 0x20, -1), PackTooLarge);
    EXPECT_EQ(ZipAddFile(zl, "C:\\x", "x", PackMaxFileSize - 1, 0, 0x20, -1), PackOk);
    ZipFreeList(zl);
}

// A progress that, once the writer shows its second entry going into the new archive, tells the
// test through a pipe and waits there for ever: the point at which the test kills the pack.
struct StopInSecondEntry : SilentProgress {
    int tell = -1;
    void ShowNames(const std::string& from, const std::string& to) override
    {
        (void)from;
        if (to.size() > 6 && to.compare(to.size() - 6, 6, "/b.txt") == 0) {
            (void)!::write(tell, "w", 1);
            for (;;)
                ::pause();
        }
    }
};

// Packs list into archive in a child process, as a pack of its own: with stop, killed (kill -9)
// once it writes b.txt; else left to end. True when the child reached the stop, or ended well.
bool PackInChild(const PackDriverArgs& args, bool stop)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        StopInSecondEntry point;
        point.tell = ready[1];
        PackDriverArgs a = args;
        if (stop)
            a.Progress = &point;
        std::_Exit(PackZipInternal(a) == PackOk && !stop ? 0 : 1);
    }
    ::close(ready[1]);
    char mark = 0;
    const bool reached = ::read(ready[0], &mark, 1) == 1;
    ::close(ready[0]);
    if (stop)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return stop ? reached : WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A pack killed (kill -9) while it writes: a new archive is never there under its name half
// written, an archive added to stays as it was, and the next pack into the folder leaves nothing
// of the killed one beside them. (Each pack runs in a child of its own: a child forked after
// the packer's worker threads started in this process would wait for them for ever.)
TEST_F(PackWriters, APackKilledWhileWritingLeavesNoBrokenArchiveAndNoLeftovers)
{
    Write("src/a.txt", packtest::TextBytes(200000));
    Write("src/b.txt", packtest::TextBytes(300000));
    Write("src/c.txt", "c");
    std::filesystem::create_directories(Host("out"));
    const std::vector<PackListEntry> old = {Entry("src", "c.txt")};
    ASSERT_TRUE(PackInChild(Args(PackModeAdd, "src", "out/old.zip", &old), false));
    const std::string oldBytes = Read("out/old.zip");
    const std::vector<PackListEntry> both = {Entry("src", "a.txt"), Entry("src", "b.txt")};
    for (const char* archive : {"out/new.zip", "out/old.zip"}) {
        SCOPED_TRACE(archive);
        ASSERT_TRUE(PackInChild(Args(PackModeAdd, "src", archive, &both), true)) << "the pack reached b.txt";
        EXPECT_FALSE(std::filesystem::exists(Host("out/new.zip")));
        EXPECT_EQ(Read("out/old.zip"), oldBytes);
    }
    // The next pack into the folder sweeps what the killed ones left.
    const std::vector<PackListEntry> one = {Entry("src", "c.txt")};
    ASSERT_EQ(PackZipInternal(Args(PackModeAdd, "src", "out/next.zip", &one)), PackOk);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Host("out")))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"next.zip", "old.zip"}));
}

// The members read ahead are opened through their folder, held since it was opened without
// following a link: a source folder swapped for a link after the listing packs nothing of what
// the link leads to (each member is asked about as unreadable, and skipped here).
TEST_F(PackWriters, AFolderSwappedForALinkAfterTheListingPacksNothingThroughIt)
{
    const std::vector<std::string> names = {"a.txt", "b.txt", "c.txt"};
    for (const std::string& name : names) {
        Write("src/sub/" + name, "mine");
        Write("lure/" + name, "what the link leads to");
    }
    answers.everyError = ErrorAnswer::Skip;
    tzipcollection* zl = nullptr;
    ASSERT_EQ(ZipOpenArchive("", zl, true, true), PackOk);
    for (const std::string& name : names)
        ASSERT_EQ(ZipAddFile(zl, Win("src/sub/" + name).c_str(), ("sub\\" + name).c_str(), 4, 0x5D8E7000, 0x20, -1),
                  PackOk);
    zl->SourceRoot = Win("src");
    std::filesystem::rename(Host("src/sub"), Host("src/kept"));
    std::filesystem::create_directory_symlink(Host("lure"), Host("src/sub"));
    EXPECT_EQ(ZipWriteArchive(zl, "", Win("s.zip").c_str(), 6, false, "", 0), PackOk);
    ZipFreeList(zl);
    EXPECT_EQ(answers.errorQuestions.size(), names.size());
    // An archive of no entries opens as no list.
    ASSERT_EQ(ZipOpenArchive(Win("s.zip").c_str(), zl, false, true), PackOk);
    const int count = zl != nullptr ? zl->Count() : 0;
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(zl->At(i)->Get32(zipcd::Size), 4u) << i;
    EXPECT_EQ(count, 0);
    ZipFreeList(zl);
}

// Small members are read ahead on a reader thread of their own. Members that changed since the
// listing (gone, grown past what is read ahead, shrunk, grown a little) come out as their files
// stand at their turn, and those that cannot be read are asked about at their turn, in list order.
// The same names in several folders each give their own folder's file.
TEST_F(PackWriters, MembersThatChangedSinceTheListingArePackedAsTheyStandAndAskedAboutInOrder)
{
    struct Change {
        int at;
        std::size_t size;   // the file's size at its turn; 0: removed
    };
    const Change changes[] = {{3, 0}, {7, 600 * 1024}, {11, 10}, {18, 5000}, {25, 0}, {31, 0}, {38, 700 * 1024}};
    const int files = 40;
    std::vector<std::string> contents(files);
    tzipcollection* zl = nullptr;
    ASSERT_EQ(ZipOpenArchive("", zl, true, true), PackOk);
    for (int i = 0; i < files; ++i) {
        const std::string name = "d" + std::to_string(i / 10) + "/f" + std::to_string(i % 10);
        contents[i] = packtest::TextBytes(std::size_t(1000 + i * 311));
        Write("src/" + name, contents[i]);
        ASSERT_EQ(ZipAddFile(zl, Win("src/" + name).c_str(), name.c_str(),
                             std::int64_t(contents[i].size()), 0x5D8E7000, 0x20, -1),
                  PackOk);
    }
    zl->SourceRoot = Win("src");
    std::vector<std::string> unreadable;
    for (const Change& c : changes) {
        const std::string rel = "src/d" + std::to_string(c.at / 10) + "/f" + std::to_string(c.at % 10);
        if (c.size == 0) {
            std::filesystem::remove(Host(rel));
            unreadable.push_back(Win(rel));
            contents[c.at].clear();
        } else {
            contents[c.at] = packtest::TextBytes(c.size);
            Write(rel, contents[c.at]);
        }
    }
    answers.everyError = ErrorAnswer::Skip;
    ASSERT_EQ(ZipWriteArchive(zl, "", Win("c.zip").c_str(), 6, false, "", 0), PackOk);
    // Each member's data unpacks to the CRC its header gives.
    EXPECT_EQ(ZipVerifyArchive(zl, Win("c.zip").c_str(), false), PackOk);
    ZipFreeList(zl);
    std::vector<std::string> asked;
    for (const ErrorQuestion& q : answers.errorQuestions)
        asked.push_back(q.path);
    EXPECT_EQ(asked, unreadable);

    ASSERT_EQ(ZipOpenArchive(Win("c.zip").c_str(), zl, false, true), PackOk);
    ASSERT_NE(zl, nullptr);
    std::vector<std::string> kept;
    for (int i = 0; i < files; ++i)
        if (!contents[i].empty())
            kept.push_back(contents[i]);
    ASSERT_EQ(zl->Count(), int(kept.size()));
    for (int i = 0; i < zl->Count(); ++i) {
        DWORD crc = 0xFFFFFFFFu;
        Crc32Update(kept[i].data(), kept[i].size(), crc);
        EXPECT_EQ(zl->At(i)->Get32(zipcd::Size), kept[i].size()) << i;
        EXPECT_EQ(zl->At(i)->Get32(zipcd::Crc), ~crc) << i;
    }
    ZipFreeList(zl);
}

}  // namespace
