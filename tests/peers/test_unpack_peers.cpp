// The built-in unpackers against the real programs: every member of archives made by zip, 7z,
// gzip and tar during the test unpacks byte-identical to `unzip -p`, `gzip -dc` and `tar -xO`.
#include <gtest/gtest.h>

#include <random>

#include "archive/arclist.h"
#include "archive/arclist_fixture.h"
#include "archive/gunzip.h"
#include "archive/unpackdispatch.h"
#include "archive/untar.h"
#include "archive/unzip.h"
#include "platform/host/hostpath.h"

namespace {

using arctest::ArchiveWorld;
using arctest::ListArchive;
using arctest::RunTool;

// The seed is fixed by the caller, so the same arguments give the same bytes on every run. With
// text set, the data is drawn from five short words and packs well, with many repeated runs;
// without it, the bytes are random and hardly shrink at all.
std::string Sample(std::size_t size, unsigned seed, bool text)
{
    std::mt19937 rng(seed);
    std::string s;
    const char* words[] = {"member ", "archive ", "window ", "\r\n", "panel "};
    while (s.size() < size) {
        if (text)
            s += words[rng() % 5];
        else
            s += static_cast<char>(rng());
    }
    // Text grows by whole words of 2 to 8 characters, so the loop can overshoot by up to 7; the
    // cut makes the size exact.
    s.resize(size);
    return s;
}

// Each test starts from the same source tree under src/, makes archives of it with outside tools
// in the folder above, and unpacks into out/.
class UnpackPeers : public ArchiveWorld {
protected:
    void SetUp() override
    {
        ArchiveWorld::SetUp();
        // The drive table follows this test's home folder (C:).
        kvhost::ReloadHostState();
        ZipCurrentVolume = -2;
        // The sizes are chosen by what they exercise: 300000 bytes of text is more than four times
        // the 64 KiB window of Deflate64, and 70000 random bytes do not fit in one stored Deflate
        // block, which holds at most 65535. The empty file and the empty folder cover members
        // without data.
        Write("src/docs/readme.txt", Sample(300000, 1, true));
        Write("src/docs/sub/note.txt", "short note\r\n");
        Write("src/bin.dat", Sample(70000, 2, false));
        Write("src/empty.txt", "");
        std::filesystem::create_directories(Host("src/emptydir"));
    }

    // Runs in src/ unless told otherwise, which is why archive names in the calls begin with
    // "../". A failing tool is recorded with EXPECT, since ASSERT cannot be used in a function
    // that returns a value; the caller still gets whatever output there was.
    std::string Tool(const std::vector<std::string>& argv, const std::string& dir = "src")
    {
        std::string out;
        EXPECT_EQ(RunTool(argv, Host(dir), &out), 0) << argv[0];
        return out;
    }

    // Unpacks every member of a listed archive into out/ through the dispatch; checks each file
    // against what check(name) gives.
    void UnpackAll(const std::string& archive, const std::function<std::string(const std::string&)>& check)
    {
        const auto listing = ListArchive(Win(archive));
        // ASSERT in a helper ends only the helper, so a test calling UnpackAll goes on after a
        // fatal failure here.
        ASSERT_EQ(listing.first, ArcListOk);
        ASSERT_FALSE(listing.entries.empty()) << "an empty listing checks nothing";
        char path[MAX_PATH];
        std::snprintf(path, sizeof path, "%s", Win(archive).c_str());
        // One handle variable serves the whole loop: it starts as FsNoHandle, is passed to each
        // member's call, and goes to DoneUnpackArchive at the end, which must leave it at
        // FsNoHandle again.
        FsHandle kept = FsNoHandle;
        HWND window = 0;
        for (const auto& e : listing.entries) {
            SCOPED_TRACE(e.name);
            const std::string target = Win("out/" + e.name);
            const UnpackResult r = UnpackArchiveFile(listing.type, path, e.name.c_str(), target.c_str(), e.attr,
                                                     static_cast<std::uint64_t>(e.offset), window, 0, kept);
            ASSERT_EQ(r, UnpackOk);
            std::string rel = e.name;
            // The listing may separate folders with backslashes, while the host file system and
            // the outside tools expect forward slashes.
            std::replace(rel.begin(), rel.end(), '\\', '/');
            // A folder is known by its attribute or by a trailing slash. It has no contents to
            // compare, so only its existence is checked and check() is not asked about it.
            if ((e.attr & faDirectory) || rel.back() == '/') {
                EXPECT_TRUE(std::filesystem::is_directory(Host("out/" + rel)));
                continue;
            }
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing hundreds of kilobytes of
            // contents.
            EXPECT_TRUE(Read("out/" + rel) == check(rel));
        }
        DoneUnpackArchive(listing.type, kept);
        EXPECT_EQ(kept, FsNoHandle);
    }
};

TEST_F(UnpackPeers, ZipMembersMatchUnzip)
{
    // Level -0 stores the members, while -1 and -9 are the fastest and the strongest compression,
    // so stored and deflated data both go through the unpacker.
    for (const char* level : {"-9", "-0", "-1"}) {
        SCOPED_TRACE(level);
        std::filesystem::remove_all(Host("out"));
        // zip adds to an archive that already exists, so the old one is removed to make each level
        // start afresh.
        std::filesystem::remove(Host("a.zip"));
        Tool({"zip", "-q", "-r", level, "../a.zip", "."});
        UnpackAll("a.zip", [&](const std::string& name) { return Tool({"unzip", "-p", "a.zip", name}, "."); });
    }
}

TEST_F(UnpackPeers, Deflate64MembersMadeBy7z)
{
    // A missing 7z fails the test rather than skipping it, so a machine without the tool cannot
    // pass unnoticed.
    if (!arctest::HaveProgram("7z"))
        GTEST_FAIL() << "7z missing (scripts/install-deps installs every outside program a test uses)";
    Tool({"7z", "a", "-tzip", "-mm=Deflate64", "-mx=9", "../d.zip", "docs", "bin.dat"});
    const auto listing = ListArchive(Win("d.zip"));
    ASSERT_FALSE(listing.entries.empty());
    // Method 9 is Deflate64 in the ZIP format. At least one member must really use it; otherwise
    // the comparison below could succeed without running that decoder.
    bool sawDeflate64 = false;
    for (const auto& e : listing.entries)
        sawDeflate64 |= e.method == 9;
    EXPECT_TRUE(sawDeflate64);
    UnpackAll("d.zip", [&](const std::string& name) { return Read("src/" + name); });
}

TEST_F(UnpackPeers, StreamedMemberTakesItsCrcFromTheDescriptor)
{
    // zip reading standard input writes the member "-" with a data descriptor.
    Tool({"sh", "-c", "zip -q ../s.zip - < docs/readme.txt"});
    // The archive holds one member, so the name is ignored and the contents are compared with the
    // file that was piped in.
    UnpackAll("s.zip", [&](const std::string&) { return Read("src/docs/readme.txt"); });
}

TEST_F(UnpackPeers, OldMethodsFromRealArchives)
{
    // All three archives hold the same text, so one expected file serves each of them.
    const std::string expected = [] {
        std::ifstream f(std::string(KV_TEST_DATA) + "/unpack/reduce-shrink-implode.expected.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }();
    for (const char* file : {"shrink.zip", "reduce.zip", "implode.zip"}) {
        SCOPED_TRACE(file);
        // The archives name the member in different case; a file that stands there is replaced
        // under its own name, so each archive unpacks into a fresh folder.
        std::filesystem::remove_all(Host("out"));
        std::filesystem::copy_file(std::string(KV_TEST_DATA) + "/unpack/" + file, Host(file),
                                   std::filesystem::copy_options::overwrite_existing);
        UnpackAll(file, [&](const std::string&) { return expected; });
    }
}

TEST_F(UnpackPeers, CrcErrorLeavesAnExistingFileAlone)
{
    // Storing with -0 means that a changed data byte still unpacks to the full length, so the CRC
    // is the only thing that can show the damage.
    Tool({"zip", "-q", "-0", "../c.zip", "bin.dat"});
    std::string zip = Read("c.zip");
    // The local header has 30 fixed bytes, then the 7 characters of "bin.dat". Index 137 is 100
    // bytes past the name, which leaves room for an extra field before the data begins.
    zip[30 + 7 + 100] ^= 1;   // a byte of the stored data
    Write("c.zip", zip);
    Write("out/bin.dat", "the old file");
    const auto listing = ListArchive(Win("c.zip"));
    ASSERT_EQ(listing.entries.size(), 1u);
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s", Win("c.zip").c_str());
    FsHandle kept = FsNoHandle;
    EXPECT_EQ(UnzipFile(path, Win("out/bin.dat").c_str(), 0x20, listing.entries[0].offset, 0, 0, kept), UnpackCrcError);
    EXPECT_EQ(Read("out/bin.dat"), "the old file");
    DWORD crc = 0;
    // Testing the member without writing it must find the same error, using the handle variable
    // from the call above.
    EXPECT_EQ(TestZipFile(path, listing.entries[0].offset, 0, 0, crc, kept), UnpackCrcError);
    CloseZipArchive(kept);
    // One entry in out/ means that the failed unpacking left no partial or temporary file beside
    // the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Host("out")), {}), 1);
}

TEST_F(UnpackPeers, EncryptedMemberGivesAnErrorAndNoFile)
{
    Tool({"zip", "-q", "-P", "secret", "../e.zip", "docs/readme.txt"});
    const auto listing = ListArchive(Win("e.zip"));
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_TRUE(listing.entries[0].flags & ArcFlagEncrypted);
    // Even the right password is turned down here, so the unpacking below has to fail.
    EXPECT_FALSE(UnzipSetPassword("secret"));
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s", Win("e.zip").c_str());
    FsHandle kept = FsNoHandle;
    const UnpackResult r = UnzipFile(path, Win("out/readme.txt").c_str(), 0x20, listing.entries[0].offset, 0, 0, kept);
    CloseZipArchive(kept);
    // Encrypted bytes read as packed data can go wrong at different stages, so any of these three
    // errors is accepted; what matters is that none of them is UnpackOk and that no file appears.
    EXPECT_TRUE(r == UnpackCrcError || r == UnpackReadError || r == UnpackBadHeader) << r;
    EXPECT_FALSE(std::filesystem::exists(Host("out/readme.txt")));
}

TEST_F(UnpackPeers, NamesLeavingTheTargetFolderAreRefused)
{
    Tool({"zip", "-q", "../a.zip", "empty.txt"});
    // The offset belongs to a real, intact member, so a refusal below can only come from the
    // names.
    const auto listing = ListArchive(Win("a.zip"));
    char path[MAX_PATH];
    std::snprintf(path, sizeof path, "%s", Win("a.zip").c_str());
    FsHandle kept = FsNoHandle;
    HWND window = 0;
    // The names cover a step up, a path from the root, a path relative to a drive, and one that
    // enters a folder and then climbs two levels, ending one above the start. The target path
    // itself is harmless, so the member name alone must cause the refusal.
    for (const char* name : {"..\\evil.txt", "\\evil.txt", "C:evil.txt", "a\\..\\..\\evil.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(UnpackArchiveFile(PackerZip, path, name, Win("out\\x.txt").c_str(), 0x20, listing.entries[0].offset,
                                    window, 0, kept),
                  UnpackBadHeader);
    }
    // UnzipFile gets no member name, so here the climbing step is in the target path; followed, it
    // would lead to evil.txt beside out/.
    EXPECT_EQ(UnzipFile(path, Win("out\\..\\evil.txt").c_str(), 0x20, listing.entries[0].offset, 0, 0, kept),
              UnpackBadHeader);
    CloseZipArchive(kept);
    EXPECT_FALSE(std::filesystem::exists(Host("evil.txt")));
}

// ---- gzip ----

TEST_F(UnpackPeers, GzipMatchesGzipAndConcatenatedMembersUnpackWhole)
{
    Write("b.txt", "second member, different\n");
    // The gzip format lets members follow one another in one file, and their contents join when
    // unpacked. ab.gz joins two different members, and aa.gz gives the 300000 bytes twice.
    Tool({"sh", "-c", "gzip -c src/docs/readme.txt > a.gz && gzip -c b.txt > b.gz && cat a.gz b.gz > ab.gz && "
                      "cat a.gz a.gz > aa.gz"},
         ".");
    for (const char* file : {"a.gz", "ab.gz", "aa.gz"}) {
        SCOPED_TRACE(file);
        const std::string target = Win(std::string("out/") + file + ".txt");
        ASSERT_EQ(UngzipFile(Win(file).c_str(), target.c_str(), 0x20, 0, 0, 0), UnpackOk);
        EXPECT_TRUE(Read(std::string("out/") + file + ".txt") == Tool({"gzip", "-dc", file}, "."));
        DWORD crc = 0;
        EXPECT_EQ(TestGzipFile(Win(file).c_str(), 0, 0, 0, crc), UnpackOk);
    }
}

TEST_F(UnpackPeers, GzipCrcLengthAndHeaderFaults)
{
    Tool({"sh", "-c", "gzip -c src/docs/readme.txt > a.gz"}, ".");
    const std::string good = Read("a.gz");
    // Each row flips the lowest bit of one byte, with "at" used as an index from the start of the
    // file. The last 8 bytes are the CRC and then the length, low byte first, so the change at
    // size - 4 turns 300000 into 300001. Index 2 follows the two signature bytes.
    struct Row {
        const char* note;
        std::size_t at;   // from the end when above the size
        UnpackResult result;
    } rows[] = {
        {"trailer CRC", good.size() - 8, UnpackCrcError},
        // A size that is not the data's: the member is broken even with its CRC right.
        {"trailer length", good.size() - 4, UnpackBadHeader},
        {"method byte", 2, UnpackBadHeader},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        std::string bad = good;
        bad[row.at] ^= 1;
        Write("bad.gz", bad);
        EXPECT_EQ(UngzipFile(Win("bad.gz").c_str(), Win("out/bad.txt").c_str(), 0x20, 0, 0, 0), row.result);
        EXPECT_FALSE(std::filesystem::exists(Host("out/bad.txt")));
    }
    // An empty file fails at the header, while half a file has a good header and runs out of
    // packed data, hence the two different results.
    Write("zero.gz", "");
    EXPECT_EQ(UngzipFile(Win("zero.gz").c_str(), Win("out/zero.txt").c_str(), 0x20, 0, 0, 0), UnpackBadHeader);
    Write("cut.gz", good.substr(0, good.size() / 2));
    EXPECT_EQ(UngzipFile(Win("cut.gz").c_str(), Win("out/cut.txt").c_str(), 0x20, 0, 0, 0), UnpackReadError);
}

// ---- TAR ----

TEST_F(UnpackPeers, TarMembersMatchTarAndLinksResolveInside)
{
    // A hard link shares its contents with docs/readme.txt. Since docs comes first on the tar
    // command line, hard.txt is stored as a reference to the earlier member, without data of its
    // own.
    Tool({"ln", "docs/readme.txt", "hard.txt"});
    // The link's target is relative to the folder that holds the link, so it must resolve to
    // docs/readme.txt.
    Tool({"ln", "-s", "readme.txt", "docs/soft.txt"});
    Tool({"ln", "-s", "../../../../etc/passwd", "escape.txt"});
    Tool({"tar", "-cf", "../t.tar", "docs", "bin.dat", "empty.txt", "hard.txt", "escape.txt"});
    const auto listing = ListArchive(Win("t.tar"));
    ASSERT_EQ(listing.first, ArcListOk);
    for (const auto& e : listing.entries) {
        SCOPED_TRACE(e.name);
        std::string rel = e.name;
        std::replace(rel.begin(), rel.end(), '\\', '/');
        ASSERT_EQ(UntarFile(Win("t.tar").c_str(), Win("out/" + e.name).c_str(), e.attr, e.offset, 0, 0), UnpackOk);
        if (e.attr & faDirectory)
            continue;
        // Links to a member come out as files with that member's contents. A link leading outside
        // the archive is not followed: its file holds only "Link: " and the target as text.
        if (rel == "hard.txt" || rel == "docs/soft.txt")
            EXPECT_TRUE(Read("out/" + rel) == Read("src/docs/readme.txt"));
        else if (rel == "escape.txt")
            EXPECT_EQ(Read("out/" + rel), "Link: ../../../../etc/passwd");
        else
            EXPECT_TRUE(Read("out/" + rel) == Tool({"tar", "-xOf", "t.tar", rel}, "."));
    }
    DWORD crc = 0;
    EXPECT_EQ(TestTarFile(Win("t.tar").c_str(), 0, 0, 0, crc), UnpackOk);
}

// ---- dispatch ----

TEST_F(UnpackPeers, DispatchMasksAndTypesWithoutAnEngine)
{
    // Read as bits, 895 is 1023 - 128, so bits 0 to 9 without bit 7; 256 is bit 8 alone and 1 is
    // bit 0. A type that gives no methods has the mask 0.
    EXPECT_EQ(GetSupportedMethods(PackerZip), 895u);
    EXPECT_EQ(GetSupportedMethods(PackerGz), 256u);
    EXPECT_EQ(GetSupportedMethods(PackerTar), 1u);
    EXPECT_EQ(GetSupportedMethods(PackerRar), 255u);
    EXPECT_EQ(GetSupportedMethods(10300), 255u);
    EXPECT_EQ(GetSupportedMethods(5), 0u);
    char path[MAX_PATH] = "C:\\x.rar";
    // The 7 is a marker, not an opened handle. It must survive both the refused RAR call and
    // DoneUnpackArchive for a TAR, which shows that neither of them changes the variable.
    FsHandle kept = 7;
    HWND window = 0;
    EXPECT_EQ(UnpackArchiveFile(PackerRar, path, "a", "C:\\out\\a", 0x20, 0, window, 0, kept), UnpackNotSupported);
    DoneUnpackArchive(PackerTar, kept);
    EXPECT_EQ(kept, 7u);
}

}  // namespace
