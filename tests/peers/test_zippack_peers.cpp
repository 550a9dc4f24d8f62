// The built-in ZIP writer and its driver against zip, unzip, zipinfo, 7z and unzipsfx: every
// archive it makes passes their tests and unpacks byte-identical; updates of archives made by zip
// keep the old entries byte for byte; failures leave the old archive as it was.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "archive/oneprocessor.h"
#include "archive/packworld.h"
#include "archive/unzip.h"
#include "archive/zipspan.h"
#include "archive/zipwriter.h"
#include "platform/win16/sysinfo.h"

namespace {

using packtest::PackWorld;

class ZipPack : public PackWorld {
protected:
    void SetUp() override
    {
        PackWorld::SetUp();
        // The program folder (where the self-extractor head lives) inside this test's world, not
        // beside the test program that another run may be using at the same time.
        std::filesystem::create_directories(Host("prog"));
        kvwin::SetModuleHostPathForTest(Host("prog/korvane"));
        for (const char* t : {"zip", "unzip", "zipinfo", "7z"})
            if (!arctest::HaveProgram(t))
                GTEST_SKIP() << t << " missing";
    }
    // Packs names of folder src into archiveRel (mode add).
    int Pack(const std::string& archiveRel, const std::vector<std::string>& names, const std::string& src = "src",
             bool paths = true, bool recurse = true, int mode = PackModeAdd)
    {
        std::vector<PackListEntry> list;
        for (auto& n : names)
            list.push_back(Entry(src, n));
        PackDriverArgs a = Args(mode, src, archiveRel, &list);
        a.WithPaths = paths;
        a.Recurse = recurse;
        a.Progress = progress;
        return PackZipInternal(a);
    }
    // A progress whose Cancel is pressed at its cancelAt-th look (0: never), and stays pressed.
    struct CancelAtLook : SilentProgress {
        int looks = 0;
        int cancelAt = 0;
        bool Cancelled() override { return ++looks >= cancelAt && cancelAt > 0; }
    };
    // A progress whose Cancel is pressed once the member's bar has reached cancelAt percent, the
    // share of its source read: a stage that does not hang on how the deflate threads are scheduled.
    struct CancelAtPercent : SilentProgress {
        int cancelAt = 101;
        int shown = 0;
        void ShowPercent(int percent, bool) override { shown = percent; }
        bool Cancelled() override { return shown >= cancelAt; }
    };
    // The progress the packs are given (none: their own).
    EngineProgress* progress = nullptr;
    void ExpectPeersAccept(const std::string& archiveRel)
    {
        std::string out;
        EXPECT_EQ(Tool({"unzip", "-t", archiveRel}, &out), 0) << out;
        EXPECT_EQ(out.find("warning"), std::string::npos) << out;
        EXPECT_EQ(Tool({"7z", "t", archiveRel}, &out), 0) << out;
    }
    // The bytes of every file below a folder of the world, by relative name.
    std::map<std::string, std::string> Tree(const std::string& rel) const
    {
        std::map<std::string, std::string> m;
        for (auto& e : std::filesystem::recursive_directory_iterator(Host(rel)))
            if (e.is_regular_file())
                m[std::filesystem::relative(e.path(), Host(rel)).string()] = Read(rel + "/" +
                    std::filesystem::relative(e.path(), Host(rel)).string());
        return m;
    }
    // Old entries' stored bytes (local data) by name, read through our own directory reader.
    std::map<std::string, std::string> StoredData(const std::string& archiveRel)
    {
        std::map<std::string, std::string> m;
        tzipcollection* list = nullptr;
        EXPECT_EQ(ZipOpenArchive(Win(archiveRel).c_str(), list, false, false), PackOk);
        const std::string bytes = Read(archiveRel);
        for (int i = 0; list && i < list->Count(); ++i) {
            tZipFileItem& it = *list->At(i);
            const std::size_t at = std::size_t(it.Offset);
            const std::size_t n = BYTE(bytes[at + 26]) | BYTE(bytes[at + 27]) << 8;
            const std::size_t e = BYTE(bytes[at + 28]) | BYTE(bytes[at + 29]) << 8;
            m[it.Name] = bytes.substr(at + 30 + n + e, it.Get32(zipcd::Packed));
        }
        ZipFreeList(list);
        return m;
    }
    std::vector<std::string> Names(const std::string& archiveRel)
    {
        std::string out;
        Tool({"zipinfo", "-1", archiveRel}, &out);
        std::vector<std::string> v;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            v.push_back(line);
        return v;
    }
};

// ---- new archives: the case table ----

struct NewCase {
    const char* what;
    int level;
    bool paths;
    bool recurse;
    std::vector<std::string> pick;            // names of src given to the driver
    std::vector<std::string> expectedNames;   // as zipinfo -1 lists them
};

TEST_F(ZipPack, NewArchivesPassThePeersAndUnpackIdentical)
{
    Write("src/empty.bin", "");
    Write("src/b8191.bin", packtest::RandomBytes(8191, 1));
    Write("src/b8192.txt", packtest::TextBytes(8192));
    Write("src/b8193.bin", packtest::RandomBytes(8193, 2));
    Write("src/text.txt", packtest::TextBytes(100000));
    Write("src/Äpfel.txt", "apples\n");
    Write("src/日本.txt", "nihon\n");
    Write("src/dir/inner/deep.txt", packtest::TextBytes(3000));
    Write("src/dir/top.bin", packtest::RandomBytes(70000, 3));
    Write("src/ro.txt", "read only\n");
    chmod(Host("src/ro.txt").c_str(), 0444);
    const std::vector<std::string> files = {"empty.bin", "b8191.bin", "b8192.txt", "b8193.bin", "text.txt",
                                            "Äpfel.txt", "日本.txt", "ro.txt"};
    const std::vector<NewCase> cases = {
        {"level 0 stores", 0, true, true, files, files},
        {"level 1", 1, true, true, files, files},
        {"level 6", 6, true, true, files, files},
        {"level 9", 9, true, true, files, files},
        {"folder with paths", 6, true, true, {"dir"}, {"dir/", "dir/inner/", "dir/inner/deep.txt", "dir/top.bin"}},
        {"folder without paths", 6, false, true, {"dir"}, {"deep.txt", "top.bin"}},
        {"folder without recurse", 6, true, false, {"dir"}, {"dir/", "dir/top.bin"}},
    };
    int n = 0;
    for (const NewCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetPacker("InternalZipRate", c.level);
        const std::string zip = "out" + std::to_string(n++) + ".zip";
        std::filesystem::create_directories(Host("x"));
        ASSERT_EQ(Pack(zip, c.pick, "src", c.paths, c.recurse), 0);
        ExpectPeersAccept(zip);
        auto names = Names(zip);
        std::vector<std::string> want = c.expectedNames;
        std::sort(names.begin(), names.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(names, want);
        // unzip and 7z unpack the same bytes as the sources.
        std::filesystem::remove_all(Host("u"));
        std::filesystem::remove_all(Host("s"));
        std::string out;
        EXPECT_EQ(Tool({"unzip", "-q", zip, "-d", "u"}, &out), 0) << out;
        EXPECT_EQ(Tool({"7z", "x", "-y", "-os", zip}, &out), 0) << out;
        for (auto& [name, bytes] : Tree("u")) {
            std::string base = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
            std::string srcRel = c.paths ? "src/" + name : (base == "deep.txt" ? "src/dir/inner/" : base == "top.bin" ? "src/dir/" : "src/") + base;
            EXPECT_TRUE(bytes == Read(srcRel)) << name;
            EXPECT_TRUE(Read("s/" + name) == bytes) << name;
        }
        EXPECT_EQ(Tree("u").size(), Tree("s").size());
        if (c.level == 0) {
            EXPECT_EQ(Tool({"zipinfo", "-v", zip}, &out), 0);
            EXPECT_EQ(out.find("deflated"), std::string::npos);
        }
        if (c.pick == files) {
            // Times in 2-second steps and the read-only attribute survive unzip.
            struct stat a {}, b {};
            stat(Host("src/text.txt").c_str(), &a);
            stat(Host("u/text.txt").c_str(), &b);
            EXPECT_EQ(a.st_mtime / 2, (b.st_mtime + 1) / 2);
            stat(Host("u/ro.txt").c_str(), &b);
            EXPECT_EQ(b.st_mode & 0222, 0u);
            // Our own reader lists the same names.
            auto listing = arctest::ListArchive(Win(zip));
            EXPECT_EQ(listing.entries.size(), files.size());
        }
    }
}

TEST_F(ZipPack, NonAsciiNamesAreStoredAsUtf8WithItsFlag)
{
    Write("src/日本.txt", "x");
    Write("src/Äpfel.txt", "y");
    ASSERT_EQ(Pack("n.zip", {"日本.txt", "Äpfel.txt"}), 0);
    tzipcollection* list = nullptr;
    ASSERT_EQ(ZipOpenArchive(Win("n.zip").c_str(), list, false, false), PackOk);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_TRUE(list->At(0)->Get16(zipcd::Flags) & zipcd::FlagUtf8);
    EXPECT_TRUE(list->At(1)->Get16(zipcd::Flags) & zipcd::FlagUtf8);
    EXPECT_EQ(list->At(1)->Name, "Äpfel.txt");
    ZipFreeList(list);
}

// ---- updates of archives made by zip ----

TEST_F(ZipPack, UpdatesKeepOldEntriesByteForByte)
{
    Write("z/a.txt", packtest::TextBytes(5000));
    Write("z/B.txt", packtest::TextBytes(700));
    Write("z/dir/c.txt", packtest::TextBytes(900));
    Write("z/dir/d.txt", "d");
    ASSERT_EQ(Tool({"sh", "-c", "cd z && zip -q -r ../old.zip a.txt B.txt dir && echo 'the comment' | zip -q -z ../old.zip"}), 0);
    // A member from a pipe carries a data descriptor.
    ASSERT_EQ(Tool({"sh", "-c", "printf 'piped data' | zip -q old.zip -"}), 0);
    const auto before = StoredData("old.zip");
    Write("src/b.txt", "new B\n");
    answers.Expect("overwrite B.txt", OverwriteAnswer::Overwrite);
    ASSERT_EQ(Pack("old.zip", {"b.txt"}), 0);
    ExpectPeersAccept("old.zip");
    // The case-only replacement keeps its place and takes the new case.
    auto names = Names("old.zip");
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[1], "b.txt");
    std::string out;
    Tool({"unzip", "-p", "old.zip", "b.txt"}, &out);
    EXPECT_EQ(out, "new B\n");
    Tool({"unzip", "-z", "old.zip"}, &out);
    EXPECT_NE(out.find("the comment"), std::string::npos);
    const auto after = StoredData("old.zip");
    for (auto& [name, bytes] : before) {
        if (name != "B.txt") {
            EXPECT_TRUE(after.at(name) == bytes) << name;
        }
    }
    EXPECT_TRUE(answers.AllAsked()) << "the one question, about the entry of the other case";
    EXPECT_EQ(Leftovers(".", "old.zip").size(), 0u) << "no temporary file stays";
}

TEST_F(ZipPack, DeleteByNamePrefixAndOffset)
{
    Write("z/a.txt", "a");
    Write("z/b.txt", "b");
    Write("z/dir/c.txt", "c");
    ASSERT_EQ(Tool({"sh", "-c", "cd z && zip -q -r ../d.zip a.txt b.txt dir"}), 0);
    // By name (single form).
    PackDriverArgs a = Args(PackModeDelete, "", "d.zip", nullptr);
    a.SingleName = "A.TXT";
    ASSERT_EQ(PackZipInternal(a), 0);
    EXPECT_EQ(Names("d.zip"), (std::vector<std::string> {"b.txt", "dir/", "dir/c.txt"}));
    // A folder by prefix, a file by its listed offset.
    auto listing = arctest::ListArchive(Win("d.zip"));
    std::vector<PackListEntry> list;
    for (auto& e : listing.entries)
        if (e.name == "b.txt") {
            PackListEntry p;
            p.Name = e.name;
            p.ReadOrder = e.offset;
            list.push_back(p);
        }
    PackListEntry folder;
    folder.Name = "dir";
    folder.Attr = faDirectory;
    list.push_back(folder);
    a = Args(PackModeDelete, "", "d.zip", &list);
    EXPECT_EQ(PackZipInternal(a), PackNoFiles);   // nothing left to write: the old archive stays
    EXPECT_EQ(Names("d.zip"), (std::vector<std::string> {"b.txt", "dir/", "dir/c.txt"}));
}

struct RenameCase {
    const char* from;
    const char* to;
    int code;
    std::vector<std::string> names;
};

TEST_F(ZipPack, RenameFilesAndFolders)
{
    Write("z/a.txt", "a");
    Write("z/dir/c.txt", "c");
    Write("z/dir/sub/e.txt", "e");
    ASSERT_EQ(Tool({"sh", "-c", "cd z && zip -q -r ../r.zip a.txt dir"}), 0);
    const std::string original = Read("r.zip");
    const std::vector<RenameCase> cases = {
        {"a.txt", "b.txt", 0, {"b.txt", "dir/", "dir/sub/", "dir/sub/e.txt", "dir/c.txt"}},
        {"a.txt", "A.TXT", 0, {"A.TXT", "dir/", "dir/sub/", "dir/sub/e.txt", "dir/c.txt"}},
        {"dir/", "new", 0, {"a.txt", "new/", "new/sub/", "new/sub/e.txt", "new/c.txt"}},
        {"dir/sub/e.txt", "dir/sub/f.txt", 0, {"a.txt", "dir/", "dir/sub/", "dir/sub/f.txt", "dir/c.txt"}},
        {"a.txt", "dir/c.txt", PackRenameFailed, {}},
        {"a.txt", "dir", PackRenameFailed, {}},
        {"dir/c.txt", "a.txt/x.txt", PackRenameFailed, {}},
        {"a.txt", "../evil.txt", PackRenameFailed, {}},
        {"a.txt", "/abs.txt", PackRenameFailed, {}},
        {"a.txt", "C:x.txt", PackRenameFailed, {}},
    };
    for (const RenameCase& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        Write("r.zip", original);
        PackDriverArgs a = Args(PackModeRename, "", "r.zip", nullptr);
        a.SingleName = c.from;
        a.SingleSource = c.to;
        ASSERT_EQ(PackZipInternal(a), c.code);
        if (c.code == 0) {
            EXPECT_EQ(Names("r.zip"), c.names);
            ExpectPeersAccept("r.zip");
        } else {
            EXPECT_TRUE(Read("r.zip") == original);
        }
        EXPECT_TRUE(Leftovers(".", "r.zip").empty());
    }
}

TEST_F(ZipPack, Zip64ArchivesAndHugeSourcesAreRefused)
{
    Write("z/a.txt", "a");
    ASSERT_EQ(Tool({"sh", "-c", "cd z && zip -q -fz ../z64.zip a.txt"}), 0);
    const std::string before = Read("z64.zip");
    Write("src/n.txt", "n");
    EXPECT_EQ(Pack("z64.zip", {"n.txt"}), PackBadArchive);
    EXPECT_TRUE(Read("z64.zip") == before);
    // A sparse file of 4 GiB + 1 byte: refused by its 64-bit size, not packed as 1 byte.
    std::filesystem::create_directories(Host("big"));
    ASSERT_EQ(truncate((Host("big/sparse.bin")).c_str(), 0), -1);
    { std::ofstream(Host("big/sparse.bin")); }
    ASSERT_EQ(truncate(Host("big/sparse.bin").c_str(), (1ll << 32) + 1), 0);
    EXPECT_EQ(Pack("huge.zip", {"sparse.bin"}, "big"), PackTooLarge);
    EXPECT_FALSE(std::filesystem::exists(Host("huge.zip")));
    EXPECT_EQ(Pack("huge2.zip", {"big"}, "."), PackTooLarge);
    EXPECT_FALSE(std::filesystem::exists(Host("huge2.zip")));
}

TEST_F(ZipPack, DamagedArchivesAreRefusedNotRead)
{
    Write("z/a.txt", packtest::TextBytes(2000));
    Write("z/b.txt", packtest::TextBytes(3000));
    ASSERT_EQ(Tool({"sh", "-c", "cd z && zip -q ../g.zip a.txt b.txt"}), 0);
    const std::string good = Read("g.zip");
    const std::size_t cd = good.rfind(std::string("PK\x01\x02", 4));
    const std::size_t end = good.rfind(std::string("PK\x05\x06", 4));
    struct Damage {
        const char* what;
        std::size_t at;
        std::string bytes;
    };
    const std::vector<Damage> damages = {
        {"directory offset past the file", end + 16, std::string("\xFF\xFF\xFF\x7F", 4)},
        {"local offset past the directory", cd + 42, std::string("\x00\x00\x10\x00", 4)},
        {"packed size past the next entry", cd + 20, std::string("\x00\x00\x01\x00", 4)},
        {"name length past the directory", good.find(std::string("PK\x01\x02", 4)) + 28, std::string("\xFF\x7F", 2)},
        {"local signature gone", 0, std::string("XX", 2)},
    };
    Write("src/n.txt", "n");
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::string bad = good;
        bad.replace(d.at, d.bytes.size(), d.bytes);
        Write("g.zip", bad);
        EXPECT_EQ(Pack("g.zip", {"n.txt"}), PackBadArchive);
        EXPECT_TRUE(Read("g.zip") == bad);
        EXPECT_TRUE(Leftovers(".", "g.zip").empty());
    }
}

// ---- failures leave the old archive as it was ----

// The driver shows its steps through the progress its caller gives (the commands give the
// progress window), none of its own.
TEST_F(ZipPack, TheStepsAreShownThroughTheCallersProgress)
{
    struct Steps : SilentProgress {
        std::vector<std::string> actions;
        int percents = 0;
        void ShowAction(const std::string& text) override { actions.push_back(text); }
        void ShowPercent(int, bool) override { ++percents; }
    } steps;
    Write("src/a.bin", packtest::RandomBytes(100000, 3));
    Write("src/b.txt", packtest::TextBytes(100000));
    progress = &steps;
    ASSERT_EQ(Pack("steps.zip", {"a.bin", "b.txt"}), 0);
    ASSERT_GE(steps.actions.size(), 2u);
    EXPECT_EQ(steps.actions[0], "ZIP prep:");
    EXPECT_EQ(steps.actions[1], "ZIP:");
    EXPECT_GT(steps.percents, 0);
    ExpectPeersAccept("steps.zip");
}

TEST_F(ZipPack, CancelAtEachStageKeepsTheOldArchive)
{
    Write("z/a.txt", packtest::TextBytes(50000));
    ASSERT_EQ(Tool({"sh", "-c", "cd z && zip -q ../c.zip a.txt"}), 0);
    const std::string before = Read("c.zip");
    Write("src/one.txt", packtest::TextBytes(200000));
    Write("src/two.bin", packtest::RandomBytes(100000, 5));
    // Count the looks at the progress's Cancel of a whole run, then cancel at each of them in turn.
    // On one processor the deflate runs in the caller's thread, so each run looks as often.
    OneProcessor single;
    CancelAtLook counting;
    progress = &counting;
    SetPacker("VerifyZip", 0);
    ASSERT_EQ(Pack("count.zip", {"one.txt", "two.bin"}), 0);
    const int total = counting.looks;
    ASSERT_GT(total, 3);
    for (int stage = 1; stage <= total; ++stage) {
        SCOPED_TRACE(stage);
        CancelAtLook cancelling;
        cancelling.cancelAt = stage;
        progress = &cancelling;
        EXPECT_EQ(Pack("c.zip", {"one.txt", "two.bin"}), PackCancelled);
        EXPECT_TRUE(Read("c.zip") == before);
        auto left = Leftovers(".", "c.zip");
        EXPECT_EQ(left, (std::vector<std::string> {"count.zip"}));
    }
}

// Deflate runs on a thread per processor: big and tiny members come out the same whether one
// processor or all of them did the work, and unzip and 7z take them.
TEST_F(ZipPack, OneProcessorAndAllOfThemMakeTheSameArchive)
{
    const std::map<std::string, std::string> files = {{"big.txt", packtest::TextBytes(3000000)},
                                                      {"noise.bin", packtest::RandomBytes(1000000, 3)},
                                                      {"empty", ""},
                                                      {"one", "x"},
                                                      {"small.txt", packtest::TextBytes(100)}};
    std::vector<std::string> names;
    for (auto& [name, bytes] : files) {
        Write("src/" + name, bytes);
        names.push_back(name);
    }
    {
        OneProcessor single;
        ASSERT_TRUE(single.Ok());
        ASSERT_EQ(Pack("one.zip", names), 0);
    }
    ASSERT_EQ(Pack("all.zip", names), 0);
    EXPECT_TRUE(Read("one.zip") == Read("all.zip"));
    ExpectPeersAccept("all.zip");
    for (auto& [name, bytes] : files) {
        std::string out;
        EXPECT_EQ(Tool({"unzip", "-p", "all.zip", name}, &out), 0);
        EXPECT_TRUE(out == bytes) << name;
    }
    EXPECT_LT(Read("all.zip").size(), 1000000u + 3000000u / 4);
}

// A tree's members are compressed ahead of their turn, many at once, small ones whole and big
// ones by blocks: for trees of many small files, of one big file and of both, the archive is the
// same whether one processor or all of them packed it, and unzip gives back every file.
TEST_F(ZipPack, TreesGiveTheSameArchiveOnOneProcessorAndOnAll)
{
    using Files = std::map<std::string, std::string>;
    struct Row {
        const char* what;
        int level;
        Files files;
    };
    Files many;
    for (int i = 0; i < 400; ++i)
        many["d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt"] =
            packtest::TextBytes(std::size_t(i * 37 % 3000));
    Files mixed = {{"big.txt", packtest::TextBytes(3000000)},
                   {"a/edge.txt", packtest::TextBytes(512 * 1024)},
                   {"a/edge1.txt", packtest::TextBytes(512 * 1024 + 1)},
                   {"a/noise.bin", packtest::RandomBytes(200000, 9)},
                   {"a/empty", ""},
                   {"b/c/small.txt", packtest::TextBytes(100)},
                   {"b/one", "x"}};
    for (int i = 0; i < 60; ++i)
        mixed["m/f" + std::to_string(i)] = packtest::TextBytes(std::size_t(i * 1711 % 40000));
    const Row rows[] = {{"many small files", 6, many},
                        {"many small files, level 9", 9, many},
                        {"one big file", 6, {{"big.bin", packtest::TextBytes(6000000)}}},
                        {"mixed", 6, mixed},
                        {"mixed, level 1", 1, mixed}};
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string src = "t" + std::to_string(++n);
        for (auto& [name, bytes] : row.files)
            Write(src + "/tree/" + name, bytes);
        SetPacker("InternalZipRate", row.level);
        const std::string one = src + "one.zip", all = src + "all.zip";
        {
            OneProcessor single;
            ASSERT_TRUE(single.Ok());
            ASSERT_EQ(Pack(one, {"tree"}, src), 0);
        }
        ASSERT_EQ(Pack(all, {"tree"}, src), 0);
        EXPECT_TRUE(Read(one) == Read(all));
        ExpectPeersAccept(all);
        std::string out;
        const std::string unpacked = src + "u";
        ASSERT_EQ(Tool({"unzip", "-q", all, "-d", unpacked}, &out), 0) << out;
        EXPECT_TRUE(Tree(unpacked + "/tree") == row.files);
    }
}

// A cancel while blocks of a big file are still on the workers leaves no archive behind.
TEST_F(ZipPack, CancelWhileBlocksAreBeingCompressedLeavesNoArchive)
{
    Write("src/big.txt", packtest::TextBytes(8000000));
    SetPacker("VerifyZip", 0);
    for (const int stage : {25, 50, 90}) {
        SCOPED_TRACE(stage);
        CancelAtPercent cancelling;
        cancelling.cancelAt = stage;
        progress = &cancelling;
        EXPECT_EQ(Pack("c.zip", {"big.txt"}), PackCancelled);
        EXPECT_FALSE(std::filesystem::exists(Host("c.zip")));
        EXPECT_EQ(Leftovers(".", "c.zip"), std::vector<std::string> {});
    }
}

TEST_F(ZipPack, AFullDiskKeepsTheOldArchiveAndLeavesNoTemporaryFile)
{
    Write("z/a.txt", packtest::TextBytes(10000));
    ASSERT_EQ(Tool({"sh", "-c", "cd z && zip -q ../f.zip a.txt"}), 0);
    const std::string before = Read("f.zip");
    Write("src/big.bin", packtest::RandomBytes(300000, 9));
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim {200000, 200000};
        setrlimit(RLIMIT_FSIZE, &lim);
        _exit(Pack("f.zip", {"big.bin"}));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), PackWriteError);
    EXPECT_TRUE(Read("f.zip") == before);
    EXPECT_TRUE(Leftovers(".", "f.zip").empty());
}

TEST_F(ZipPack, AnUnreadableSourceIsAskedAboutAndSkipped)
{
    Write("src/ok.txt", "ok");
    Write("src/gone.txt", "gone");
    std::vector<PackListEntry> list = {Entry("src", "ok.txt"), Entry("src", "gone.txt")};
    std::filesystem::remove(Host("src/gone.txt"));
    answers.errors = {ErrorAnswer::Skip};
    PackDriverArgs a = Args(PackModeAdd, "src", "s.zip", &list);
    EXPECT_EQ(PackZipInternal(a), 0);
    ASSERT_EQ(answers.errorQuestions.size(), 1u);
    const ErrorQuestion& q = answers.errorQuestions[0];
    EXPECT_EQ(q.text.rfind("Cannot open file for reading!\r\r", 0), 0u) << q.text;
    EXPECT_NE(q.text.find("gone.txt"), std::string::npos) << q.text;
    EXPECT_EQ(q.choices, ErrorChoices::SkipRetrySkipAllAbort);
    EXPECT_EQ(q.caption, "ZIP");
    EXPECT_EQ(Names("s.zip"), (std::vector<std::string> {"ok.txt"}));
}

TEST_F(ZipPack, MovedSourcesGoOnlyAfterTheReplace)
{
    Write("z/a.txt", "a");
    ASSERT_EQ(Tool({"sh", "-c", "cd z && zip -q ../m.zip a.txt"}), 0);
    Write("src/m1.txt", "m1");
    Write("src/m2.txt", "m2");
    // A failed write (the archive cannot be replaced: a folder blocks the temporary name's copy)
    // is simulated by a cancel during the write: the sources stay.
    SilentProgress cancelled;
    cancelled.Cancel();
    progress = &cancelled;
    EXPECT_EQ(Pack("m.zip", {"m1.txt", "m2.txt"}, "src", true, true, PackModeMove), PackCancelled);
    EXPECT_TRUE(std::filesystem::exists(Host("src/m1.txt")));
    progress = nullptr;
    EXPECT_EQ(Pack("m.zip", {"m1.txt", "m2.txt"}, "src", true, true, PackModeMove), 0);
    EXPECT_FALSE(std::filesystem::exists(Host("src/m1.txt")));
    EXPECT_FALSE(std::filesystem::exists(Host("src/m2.txt")));
    EXPECT_EQ(Names("m.zip"), (std::vector<std::string> {"a.txt", "m1.txt", "m2.txt"}));
}

// A new archive, and the new state of an archive added to, are written under a fresh private name
// beside the target, never under the target's name nor over any file there.
TEST_F(ZipPack, TemporaryNamesAreFreshPrivateNamesBesideTheTarget)
{
    Write("t/a.zip", "x");
    for (const char* target : {"t/a.zip", "t/new.zip"}) {
        SCOPED_TRACE(target);
        std::string name = Win(target);
        ASSERT_TRUE(TempArchiveName(name, "", "zip"));
        ASSERT_EQ(name.rfind(Win("t/.kv"), 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
        EXPECT_FALSE(std::filesystem::exists(Host("t/" + name.substr(Win("t/").size()))));
    }
}

// ---- self-extractor head ----

TEST_F(ZipPack, UnzipsfxHeadRunsAndAnUpdateKeepsIt)
{
    if (!arctest::HaveProgram("unzipsfx"))
        GTEST_SKIP();
    std::string stub;
    Tool({"sh", "-c", "command -v unzipsfx"}, &stub);
    stub.erase(stub.find_last_not_of("\n") + 1);
    // The stub is the user's "sfxhead.sfx" in the program folder.
    const std::string stubPath = SfxHeadPath();
    auto host = kvhost::HostPathOf(stubPath);
    ASSERT_TRUE(host);
    std::filesystem::copy_file(stub, *host, std::filesystem::copy_options::overwrite_existing);
    Write("src/one.txt", packtest::TextBytes(4000));
    Write("src/two.bin", packtest::RandomBytes(5000, 4));
    EXPECT_EQ(Pack("self.exe", {"one.txt"}), 0);
    Write("src/two.bin", packtest::RandomBytes(5000, 4));
    EXPECT_EQ(Pack("self.exe", {"two.bin"}), 0);   // an update keeps the head
    // Delete mode with the name ":::" on a ZIP renamed to ".exe" gives it the head.
    Write("z/p.txt", "p");
    ASSERT_EQ(Tool({"sh", "-c", "cd z && zip -q ../p.exe p.txt"}), 0);
    PackDriverArgs head = Args(PackModeDelete, "", "p.exe", nullptr);
    head.SingleName = ":::";
    EXPECT_EQ(PackZipInternal(head), 0);
    EXPECT_EQ(Read("p.exe").substr(0, 4), "\x7F" "ELF");
    std::filesystem::remove(*host);
    std::string out;
    EXPECT_EQ(Tool({"unzip", "-tq", "p.exe"}, &out), 0) << out;
    EXPECT_EQ(Tool({"unzip", "-t", "self.exe"}, &out), 0) << out;
    EXPECT_EQ(out.find("warning"), std::string::npos) << out;
    chmod(Host("self.exe").c_str(), 0755);
    std::filesystem::create_directories(Host("run"));
    EXPECT_EQ(arctest::RunTool({Host("self.exe")}, Host("run"), &out), 0) << out;
    EXPECT_TRUE(Read("run/one.txt") == Read("src/one.txt"));
    EXPECT_TRUE(Read("run/two.bin") == Read("src/two.bin"));
    EXPECT_EQ(Read("self.exe").substr(0, 4), "\x7F" "ELF");
}

TEST_F(ZipPack, AMissingStubGivesAnArchiveWithoutHead)
{
    std::filesystem::remove(*kvhost::HostPathOf(SfxHeadPath()));
    Write("src/one.txt", "1");
    EXPECT_EQ(Pack("plain.exe", {"one.txt"}), 0);
    EXPECT_EQ(Read("plain.exe").substr(0, 4), std::string("PK\x03\x04", 4));
    ExpectPeersAccept("plain.exe");
}

// ---- spanned sets ----

TEST_F(ZipPack, SpannedSetJoinsWithZipAndCancelGivesFive)
{
    // Three volumes; no entry spans more than two (zip -s 0 of this system loses data of an
    // entry over three volumes, also in sets that zip -s makes itself).
    Write("src/a.bin", packtest::RandomBytes(150000, 7));
    Write("src/b.txt", packtest::TextBytes(40000));
    Write("src/c.bin", packtest::RandomBytes(120000, 8));
    SetPacker("VerifyZip", 0);
    SetPacker("InternalZipRate", 6);
    SetZipVolumeCapForTests(100 * 1024);
    // Each prompt takes the full volume out of the drive: it is moved aside as name.z01, ...
    auto takeOut = [&](const NextDiskQuestion& q, std::string*) {
        char name[16];
        std::snprintf(name, sizeof name, "set.z%02d", q.disk - 1);
        std::filesystem::rename(Host("vol/set.zip"), Host("vol/" + std::string(name)));
        return true;
    };
    answers.disks = {takeOut, takeOut};
    std::filesystem::create_directories(Host("vol"));
    std::vector<PackListEntry> list = {Entry("src", "a.bin"), Entry("src", "b.txt"), Entry("src", "c.bin")};
    PackDriverArgs a = Args(PackModeAdd, "src", "vol/set.zip", &list);
    a.Spanned = true;
    ASSERT_EQ(PackZipInternal(a), 0);
    EXPECT_EQ(answers.asked, (std::vector<std::string>{"disk 2 Please insert disk number 2!",
                                                       "disk 3 Please insert disk number 3!"}));
    for (auto& e : std::filesystem::directory_iterator(Host("vol")))
        EXPECT_LE(std::filesystem::file_size(e.path()), 100u * 1024) << e.path();
    EXPECT_EQ(std::filesystem::file_size(Host("vol/set.z01")), 100u * 1024) << "a full disk is filled";
    std::string out;
    EXPECT_EQ(Tool({"7z", "t", "vol/set.zip"}, &out), 0) << out;
    ASSERT_EQ(Tool({"zip", "-q", "-s", "0", "vol/set.zip", "--out", "joined.zip"}, &out), 0) << out;
    ExpectPeersAccept("joined.zip");
    EXPECT_EQ(Tool({"unzip", "-q", "joined.zip", "-d", "j"}, &out), 0) << out;
    EXPECT_TRUE(Read("j/a.bin") == Read("src/a.bin"));
    EXPECT_TRUE(Read("j/b.txt") == Read("src/b.txt"));
    EXPECT_TRUE(Read("j/c.bin") == Read("src/c.bin"));
    // Cancel at the first prompt.
    std::filesystem::remove_all(Host("vol"));
    std::filesystem::create_directories(Host("vol"));
    answers.disks = {[](const NextDiskQuestion&, std::string*) { return false; }};
    EXPECT_EQ(PackZipInternal(a), PackCancelled);
    EXPECT_TRUE(answers.disks.empty()) << "asked for the next disk";
}

} // namespace
