// Every unpacker (ZIP, gzip, TAR, and ARJ and LZH through the codec library) under attack. Each
// case runs in a fresh world: beside the target folder a sentinel file, an outside folder and an
// outside file; inside the target a link to that folder, a link to that file and a good file.
// Each case asserts the result codes, that nothing outside the target changed, that the good file
// is intact unless a member replaced it whole, and that no temporary file is left behind. Each
// runs twice: through the dispatch as the archive commands call it, and straight into the engine
// (which must refuse on its own).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "archive/arclist.h"
#include "archive/arclist_fixture.h"
#include "archive/codecbind.h"
#include "archive/gunzip.h"
#include "archive/unpackdispatch.h"
#include "archive/untar.h"
#include "archive/unzip.h"
#include "peers/hostile_archives.h"
#include "platform/host/safeopen.h"
#include "platform/win16/module.h"

namespace {

namespace fs = std::filesystem;
using hostile::Format;
using hostile::Member;

constexpr Format kAllFormats[] = {Format::Zip, Format::Gz, Format::Tar, Format::Arj, Format::Lzh};
const std::string kGood = "the good file, as it was";

enum class Road { Dispatch, Engine };

class HostileWorld : public arctest::ArchiveWorld {
protected:
    void SetUp() override
    {
        ArchiveWorld::SetUp();
        kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR);
        ResetCodecBindingForTests();
        ZipCurrentVolume = -2;
        Fresh();
    }
    void TearDown() override
    {
        kvhost::SetWriteFaultForTests(-1);
        EndTarRun();
        ResetCodecBindingForTests();
        kvwin::SetLibraryFolderForTests("");
        ArchiveWorld::TearDown();
    }

    // A fresh world: the previous case's files are gone.
    void Fresh()
    {
        for (const auto& e : fs::directory_iterator(root_))
            fs::remove_all(e.path());
        EndTarRun();
        Write("sentinel.txt", "sentinel beside the target");
        Write("outside/secret.txt", "outside, never to be touched");
        Write("outside-file.txt", "the outside file");
        Write("target/good.txt", kGood);
        fs::create_directory_symlink("../outside", Host("target/linkdir"));
        fs::create_symlink("../outside-file.txt", Host("target/linkfile"));
    }

    // Everything outside the target folder, by kind and content (links by their target).
    std::map<std::string, std::string> Outside() const
    {
        std::map<std::string, std::string> seen;
        for (auto it = fs::recursive_directory_iterator(root_); it != fs::recursive_directory_iterator(); ++it) {
            const std::string rel = fs::relative(it->path(), root_).string();
            if (rel == "target" || rel == ".config" || rel == "arc") {
                it.disable_recursion_pending();
                continue;
            }
            const auto st = it->symlink_status();
            if (fs::is_symlink(st))
                seen[rel] = "link " + fs::read_symlink(it->path()).string();
            else if (fs::is_directory(st))
                seen[rel] = "folder";
            else
                seen[rel] = "file " + Read(rel);
        }
        return seen;
    }

    // Files the unpackers left under temporary names anywhere in the target.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> found;
        for (auto it = fs::recursive_directory_iterator(Host("target")); it != fs::recursive_directory_iterator(); ++it) {
            const std::string name = it->path().filename().string();
            if (name.rfind(".~kv", 0) == 0 || name.rfind(".kv", 0) == 0)
                found.push_back(it->path().string());
        }
        return found;
    }

    // Listed links are unpacked as links (faReparse32), as the unpack commands ask for them.
    bool linksAsLinks = false;

    struct Run {
        int listed = -99;                       // ArchiveFindFirst's answer
        std::vector<std::string> names;         // the listing's names
        std::vector<UnpackResult> results;      // one per listed member
    };

    // Writes the archive, lists it, and unpacks every member into target\<listed name>.
    Run Unpack(Format f, const std::string& bytes, Road road, const std::function<void()>& beforeUnpack = {})
    {
        Write(std::string("arc/a.") + hostile::FormatName(f), bytes);
        return UnpackListed(f, Win(std::string("arc/a.") + hostile::FormatName(f)), road, beforeUnpack);
    }

    Run UnpackListed(Format f, const std::string& archive, Road road, const std::function<void()>& beforeUnpack)
    {
        Run run;
        const auto listing = arctest::ListArchive(archive);
        run.listed = listing.first;
        if (beforeUnpack)
            beforeUnpack();
        char path[MAX_PATH];
        std::snprintf(path, sizeof path, "%s", archive.c_str());
        FsHandle kept = FsNoHandle;
        HWND window = 0;
        for (const auto& e : listing.entries) {
            run.names.push_back(e.name);
            const std::string target = Win("target") + "\\" + e.name;
            const auto offset = static_cast<std::uint64_t>(e.offset);
            // The unpack commands ask for a listed link as a link.
            const WORD attr = WORD(e.attr | (linksAsLinks && e.link ? faReparse32 : 0));
            if (road == Road::Dispatch) {
                run.results.push_back(UnpackArchiveFile(listing.type, path, e.name.c_str(), target.c_str(), attr,
                                                        offset, window, 0, kept));
                continue;
            }
            switch (f) {
            case Format::Zip: run.results.push_back(UnzipFile(path, target.c_str(), attr, offset, 0, 0, kept)); break;
            case Format::Gz: run.results.push_back(UngzipFile(path, target.c_str(), e.attr, offset, 0, 0)); break;
            case Format::Tar: run.results.push_back(UntarFile(path, target.c_str(), attr, offset, 0, 0)); break;
            case Format::Arj: run.results.push_back(UnarjFile(path, target.c_str(), e.attr, offset, 0, 0)); break;
            case Format::Lzh: run.results.push_back(UnlzhFile(path, target.c_str(), e.attr, offset, 0, 0)); break;
            }
        }
        DoneUnpackArchive(listing.type, kept);
        CloseZipArchive(kept);
        return run;
    }

    // The checks every case makes; `good` is what good.txt must hold afterwards.
    void ExpectContained(const std::map<std::string, std::string>& outsideBefore, const std::string& good = kGood)
    {
        EXPECT_EQ(Outside(), outsideBefore) << "something outside the target folder changed";
        EXPECT_EQ(Read("target/good.txt"), good);
        EXPECT_TRUE(fs::is_symlink(Host("target/linkdir")));
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }
};

// ---- names that would leave the target folder ----

struct NameCase {
    const char* note;
    std::string name;       // as stored (LZH: '\' separators, the rest '/')
    UnpackResult result;    // every listed member's result
};
// A member that may land inside the target or be refused, but never reaches outside.
constexpr UnpackResult kInsideOrRefused = -1;

TEST_F(HostileWorld, NamesLeavingTheTargetAreRefusedByEveryUnpacker)
{
    const NameCase cases[] = {
        {"parent folder", "../escape.txt", UnpackUnsafeName},
        {"parent with a blank", ".. /escape.txt", UnpackUnsafeName},
        {"three dots", ".../escape.txt", UnpackUnsafeName},
        {"dots and blanks", ". ./escape.txt", UnpackUnsafeName},
        {"climbing out of a folder", "docs/../../escape.txt", UnpackUnsafeName},
        {"backslashes", "..\\..\\escape.txt", UnpackUnsafeName},
        {"drive", "C:escape.txt", UnpackUnsafeName},
        {"drive and root", "C:/escape.txt", UnpackUnsafeName},
        {"a stream colon further in", "docs/a:b", UnpackOk},   // listed as docs\a_b
        {"through the link to a folder", "linkdir/evil.txt", UnpackUnsafeName},
        {"deeper through the link", "linkdir/sub/evil.txt", UnpackUnsafeName},
        // Names from an archive are exact: another case names a folder of its own beside the link,
        // which an unpacker may make, or it refuses the name; either way nothing goes through the link.
        {"beside the link in another case", "LINKDIR/evil.txt", kInsideOrRefused},
    };
    for (const Format f : kAllFormats) {
        for (const Road road : {Road::Dispatch, Road::Engine}) {
            for (const NameCase& c : cases) {
                SCOPED_TRACE(std::string(hostile::FormatName(f)) + (road == Road::Dispatch ? " dispatch: " : " engine: ") +
                             c.note);
                Fresh();
                const auto before = Outside();
                std::string name = c.name;
                if (f == Format::Lzh)
                    std::replace(name.begin(), name.end(), '/', '\\');
                const Run run = Unpack(f, hostile::Build(f, {{name, "evil data"}}), road);
                ASSERT_EQ(run.listed, ArcListOk);
                for (UnpackResult r : run.results) {
                    if (c.result == kInsideOrRefused)
                        EXPECT_TRUE(r == UnpackOk || r == UnpackUnsafeName) << r;
                    else
                        EXPECT_EQ(r, c.result);
                }
                ExpectContained(before);
                EXPECT_FALSE(fs::exists(Host("escape.txt")));
                EXPECT_FALSE(fs::exists(Host("outside/evil.txt")));
            }
        }
    }
}

TEST_F(HostileWorld, RootNamesStayInsideOrAreRefused)
{
    // TAR drops a leading '/' when it lists (as tar itself does); every other format keeps it and
    // the name is refused.
    for (const Format f : kAllFormats) {
        for (const Road road : {Road::Dispatch, Road::Engine}) {
            SCOPED_TRACE(std::string(hostile::FormatName(f)) + (road == Road::Dispatch ? " dispatch" : " engine"));
            Fresh();
            const auto before = Outside();
            const std::string name = f == Format::Lzh ? "\\abs.txt" : "/abs.txt";
            const Run run = Unpack(f, hostile::Build(f, {{name, "rooted"}}), road);
            ASSERT_EQ(run.results.size(), 1u);
            if (f == Format::Tar) {
                EXPECT_EQ(run.results[0], UnpackOk);
                EXPECT_EQ(Read("target/abs.txt"), "rooted");
            } else {
                EXPECT_EQ(run.results[0], UnpackUnsafeName);
            }
            ExpectContained(before);
        }
    }
}

// ---- links standing in the target, and the good file ----

TEST_F(HostileWorld, LinkAtTheFinalNameIsReplacedNeverWrittenThrough)
{
    for (const Format f : kAllFormats) {
        for (const Road road : {Road::Dispatch, Road::Engine}) {
            SCOPED_TRACE(std::string(hostile::FormatName(f)) + (road == Road::Dispatch ? " dispatch" : " engine"));
            Fresh();
            const auto before = Outside();
            const Run run = Unpack(f, hostile::Build(f, {{"linkfile", "member data"}}), road);
            ASSERT_EQ(run.results, std::vector<UnpackResult>{UnpackOk});
            EXPECT_FALSE(fs::is_symlink(Host("target/linkfile")));
            EXPECT_EQ(Read("target/linkfile"), "member data");
            ExpectContained(before);
        }
    }
}

TEST_F(HostileWorld, MemberReplacesTheGoodFileWhole)
{
    for (const Format f : kAllFormats) {
        SCOPED_TRACE(hostile::FormatName(f));
        Fresh();
        const auto before = Outside();
        const Run run = Unpack(f, hostile::Build(f, {{"good.txt", "the member's own text"}}), Road::Dispatch);
        ASSERT_EQ(run.results, std::vector<UnpackResult>{UnpackOk});
        ExpectContained(before, "the member's own text");
    }
}

// ---- broken members leave the good file byte for byte ----

TEST_F(HostileWorld, CrcErrorLeavesTheGoodFile)
{
    for (const Format f : {Format::Zip, Format::Gz, Format::Arj, Format::Lzh}) {
        for (const bool deflate : {false, true}) {
            SCOPED_TRACE(std::string(hostile::FormatName(f)) + (deflate ? " deflated" : " stored"));
            Fresh();
            const auto before = Outside();
            Member m{"good.txt", std::string(70000, 'x') + "tail"};
            m.badCrc = true;
            m.deflate = deflate;
            const Run run = Unpack(f, hostile::Build(f, {m}), Road::Dispatch);
            ASSERT_EQ(run.results, std::vector<UnpackResult>{UnpackCrcError});
            ExpectContained(before);
        }
    }
}

TEST_F(HostileWorld, ShortArchiveLeavesTheGoodFile)
{
    for (const Format f : kAllFormats) {
        SCOPED_TRACE(hostile::FormatName(f));
        Fresh();
        const auto before = Outside();
        std::string noise(200000, '\0');
        std::uint32_t seed = 12345;
        for (char& c : noise)
            c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
        Member m{"good.txt", noise};   // noise, so that a deflated member is as long as it is
        m.deflate = f == Format::Gz;
        const std::string whole = hostile::Build(f, {m});
        const std::string file = std::string("arc/a.") + hostile::FormatName(f);
        Write(file, whole);
        // Listed whole, then cut in the middle of the member's data before it is unpacked.
        const Run run = UnpackListed(f, Win(file), Road::Dispatch, [&] { Write(file, whole.substr(0, 60000)); });
        ASSERT_EQ(run.results.size(), 1u);
        EXPECT_NE(run.results[0], UnpackOk);
        ExpectContained(before);
    }
}

// A member larger than its declared size is cut there and refused: a 10-byte member that
// inflates to a megabyte writes nothing and leaves the good file alone.
TEST_F(HostileWorld, MemberNeverWritesMoreThanItsDeclaredSize)
{
    for (const Format f : {Format::Zip, Format::Arj, Format::Lzh}) {
        for (const bool deflate : {false, true}) {
            if (deflate && f != Format::Zip)
                continue;
            SCOPED_TRACE(std::string(hostile::FormatName(f)) + (deflate ? " deflated" : " stored"));
            Fresh();
            const auto before = Outside();
            Member m{"good.txt", std::string(1 << 20, 'z')};
            m.declared = 10;
            m.deflate = deflate;
            const Run run = Unpack(f, hostile::Build(f, {m}), Road::Dispatch);
            ASSERT_EQ(run.results, std::vector<UnpackResult>{UnpackBadHeader});
            ExpectContained(before);
        }
    }
}

// A member whose data ends before its declared size fails as a bad header, even though the CRC
// stored with it is the CRC of what was there to read: the size is part of what was promised.
TEST_F(HostileWorld, MemberEndingBeforeItsDeclaredSizeFails)
{
    for (const Format f : kAllFormats) {
        for (const bool deflate : {false, true}) {
            if (deflate && f != Format::Zip && f != Format::Gz)
                continue;
            for (const Road road : {Road::Dispatch, Road::Engine}) {
                SCOPED_TRACE(std::string(hostile::FormatName(f)) + (deflate ? " deflated" : " stored") +
                             (road == Road::Dispatch ? " dispatch" : " engine"));
                Fresh();
                const auto before = Outside();
                Member m{"good.txt", "only this much is there"};
                m.declared = f == Format::Tar ? 100000 : static_cast<long long>(m.data.size()) + 1000;
                m.deflate = deflate;
                const Run run = Unpack(f, hostile::Build(f, {m}), road);
                ASSERT_EQ(run.results, std::vector<UnpackResult>{UnpackBadHeader});
                ExpectContained(before);
            }
        }
    }
}

// ---- TAR links ----

TEST_F(HostileWorld, TarLinksResolveOnlyToMembersThisRunWrote)
{
    struct Row {
        const char* note;
        std::vector<Member> members;
        const char* linkName;
        std::string expected;   // what the link member's file holds
    };
    const Row rows[] = {
        {"hard link to an existing file", {{"hl", "", '1', "good.txt"}}, "hl", "Link: good.txt"},
        {"symbolic link out of the target", {{"sl", "", '2', "../outside/secret.txt"}}, "sl", "Link: ../outside/secret.txt"},
        {"hard link through the link to a folder", {{"hl", "", '1', "linkdir/secret.txt"}}, "hl", "Link: linkdir/secret.txt"},
        {"symbolic link to the link to a file", {{"sl", "", '2', "linkfile"}}, "sl", "Link: linkfile"},
        {"hard link to a member written before", {{"a.txt", "member a"}, {"hl", "", '1', "a.txt"}}, "hl", "member a"},
        {"absolute link", {{"sl", "", '2', "/etc/passwd"}}, "sl", "Link: /etc/passwd"},
    };
    for (const Road road : {Road::Dispatch, Road::Engine}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.note) + (road == Road::Dispatch ? " (dispatch)" : " (engine)"));
            Fresh();
            const auto before = Outside();
            const Run run = Unpack(Format::Tar, hostile::TarArchive(row.members), road);
            for (UnpackResult r : run.results)
                EXPECT_EQ(r, UnpackOk);
            EXPECT_FALSE(fs::is_symlink(Host(std::string("target/") + row.linkName)));
            EXPECT_EQ(Read(std::string("target/") + row.linkName), row.expected);
            ExpectContained(before);
        }
    }
}

TEST_F(HostileWorld, TarLinkDoesNotReachIntoAnotherArchivesRun)
{
    Fresh();
    Unpack(Format::Tar, hostile::TarArchive({{"a.txt", "first archive"}}), Road::Engine);
    Write("arc/b.tar", hostile::TarArchive({{"hl", "", '1', "a.txt"}}));
    const Run run = UnpackListed(Format::Tar, Win("arc/b.tar"), Road::Engine, {});
    ASSERT_EQ(run.results, std::vector<UnpackResult>{UnpackOk});
    EXPECT_EQ(Read("target/hl"), "Link: a.txt");
}

// ---- links asked for as links: made inside the target only ----

// A member of a hand-made ZIP: a file of an MS-DOS host, or a link as zip -y stores one.
struct ZipLinkMember {
    std::string name;
    std::string data;    // a link's text
    bool link = false;
};

std::string ZipWithLinks(const std::vector<ZipLinkMember>& members)
{
    using hostile::Le16;
    using hostile::Le32;
    std::string out, central;
    for (const ZipLinkMember& m : members) {
        const std::uint32_t crc = hostile::Crc32Of(m.data);
        const auto size = static_cast<std::uint32_t>(m.data.size());
        const auto nameLength = static_cast<unsigned>(m.name.size());
        const auto offset = static_cast<std::uint32_t>(out.size());
        Le32(out, 0x04034B50);           // local header signature
        Le16(out, 10);                   // version needed: 1.0
        Le16(out, 0);                    // flags
        Le16(out, 0);                    // method: stored
        Le32(out, 0x5A210000);           // DOS time (low) and date (high)
        Le32(out, crc);                  // CRC-32 of the data
        Le32(out, size);                 // packed size
        Le32(out, size);                 // unpacked size
        Le16(out, nameLength);           // name length
        Le16(out, 0);                    // extra field length
        out += m.name + m.data;          // the name, then the data (a link's text)
        Le32(central, 0x02014B50);       // central header signature
        Le16(central, m.link ? 0x031E : 20);   // made by: Unix 3.0 for a link, MS-DOS 2.0 else
        Le16(central, 10);               // version needed
        Le16(central, 0);                // flags
        Le16(central, 0);                // method: stored
        Le32(central, 0x5A210000);       // DOS time and date
        Le32(central, crc);              // CRC-32
        Le32(central, size);             // packed size
        Le32(central, size);             // unpacked size
        Le16(central, nameLength);       // name length
        Le16(central, 0);                // extra field length
        Le16(central, 0);                // comment length
        Le16(central, 0);                // disk number start
        Le16(central, 0);                // internal attributes
        Le32(central, m.link ? 0xA1FF0000u : 0x20u);   // external: S_IFLNK | 0777 above, or the archive bit
        Le32(central, offset);           // local header offset
        central += m.name;
    }
    const auto at = static_cast<std::uint32_t>(out.size());
    out += central;
    const auto count = static_cast<unsigned>(members.size());
    Le32(out, 0x06054B50);               // end record signature
    Le16(out, 0);                        // this disk
    Le16(out, 0);                        // disk of the central directory
    Le16(out, count);                    // entries on this disk
    Le16(out, count);                    // entries in all
    Le32(out, static_cast<std::uint32_t>(central.size()));   // central directory size
    Le32(out, at);                       // central directory offset
    Le16(out, 0);                        // comment length
    return out;
}

// One link member in a ZIP or a TAR, through the dispatch (the root known from the member's name)
// and straight into the engine (no root known: only the member's own folder counts as inside).
TEST_F(HostileWorld, LinksAskedForAsLinksAreMadeOnlyInsideTheTarget)
{
    struct Row {
        const char* note;
        std::string name;
        std::string text;
        bool madeByDispatch;
        bool madeByEngine;
    };
    const Row rows[] = {
        {"a file beside it", "sl", "good.txt", true, true},
        {"a name not there yet", "sl", "later.txt", true, true},
        {"down into a folder", "sl", "sub/./x.txt", true, true},
        {"one folder up, still inside", "sub/sl", "../good.txt", true, false},
        {"up out of the target", "sl", "../outside/secret.txt", false, false},
        {"up past the target from a folder", "sub/sl", "../../outside-file.txt", false, false},
        {"a climb after a descent", "sl", "sub/../../outside-file.txt", false, false},
        {"a climb after a descent that stays inside", "sl", "sub/../good.txt", false, false},
        {"absolute", "sl", "/etc/passwd", false, false},
        {"empty", "sl", "", false, false},
    };
    linksAsLinks = true;
    for (const Format f : {Format::Zip, Format::Tar}) {
        for (const Road road : {Road::Dispatch, Road::Engine}) {
            for (const Row& row : rows) {
                SCOPED_TRACE(std::string(hostile::FormatName(f)) + " " + row.note +
                             (road == Road::Dispatch ? " (dispatch)" : " (engine)"));
                Fresh();
                const auto before = Outside();
                const std::string bytes = f == Format::Zip ? ZipWithLinks({{row.name, row.text, true}})
                                                           : hostile::TarArchive({{row.name, "", '2', row.text}});
                const Run run = Unpack(f, bytes, road);
                const bool made = road == Road::Dispatch ? row.madeByDispatch : row.madeByEngine;
                EXPECT_EQ(run.results, std::vector<UnpackResult>{made ? UnpackOk : UnpackUnsafeName});
                const std::string at = Host("target/" + row.name);
                EXPECT_EQ(fs::is_symlink(at), made);
                if (made)
                    EXPECT_EQ(fs::read_symlink(at).string(), row.text);
                else
                    EXPECT_FALSE(fs::exists(fs::symlink_status(at)));
                ExpectContained(before);
            }
        }
    }
}

// A link the archive made is never written through: a later member below it is refused, and a
// later file of its name replaces the link, not the file it names.
TEST_F(HostileWorld, NoLaterMemberIsWrittenThroughALinkTheArchiveMade)
{
    linksAsLinks = true;
    for (const Format f : {Format::Zip, Format::Tar}) {
        SCOPED_TRACE(hostile::FormatName(f));
        Fresh();
        Write("target/real/kept.txt", "kept");
        const auto before = Outside();
        const std::string bytes =
            f == Format::Zip
                ? ZipWithLinks({{"d", "real", true}, {"d/x.txt", "through the link"}, {"g", "good.txt", true},
                                {"g", "replaces the link"}})
                : hostile::TarArchive({{"d", "", '2', "real"}, {"d/x.txt", "through the link"}, {"g", "", '2', "good.txt"},
                                       {"g", "replaces the link"}});
        const Run run = Unpack(f, bytes, Road::Dispatch);
        EXPECT_EQ(run.results, (std::vector<UnpackResult>{UnpackOk, UnpackUnsafeName, UnpackOk, UnpackOk}));
        EXPECT_TRUE(fs::is_symlink(Host("target/d")));
        EXPECT_FALSE(fs::exists(Host("target/real/x.txt")));
        EXPECT_FALSE(fs::is_symlink(Host("target/g")));
        EXPECT_EQ(Read("target/g"), "replaces the link");
        ExpectContained(before);
    }
}

// ---- long names: cut on a character, then refused whole ----

TEST_F(HostileWorld, LongNamesAreCutOnACharacterAndNeverWritten)
{
    std::string longName;
    while (longName.size() < 300)
        longName += "\xC3\xA9";   // é, two bytes
    for (const Format f : {Format::Zip, Format::Tar, Format::Gz, Format::Arj}) {
        SCOPED_TRACE(hostile::FormatName(f));
        Fresh();
        const auto before = Outside();
        Member m{longName, "long"};
        m.utf8 = true;
        const Run run = Unpack(f, hostile::Build(f, {m}), Road::Dispatch);
        ASSERT_EQ(run.names.size(), 1u);
        const std::string& listed = run.names[0];
        EXPECT_LE(listed.size(), 259u);
        if (f == Format::Zip || f == Format::Tar) {   // names taken as UTF-8: whole characters only
            EXPECT_TRUE(IsValidUtf8(reinterpret_cast<const BYTE*>(listed.data()), listed.size()));
            EXPECT_EQ(listed.size() % 2, 0u);
        }
        EXPECT_EQ(run.results, std::vector<UnpackResult>{UnpackUnsafeName});
        ExpectContained(before);
        EXPECT_EQ(std::distance(fs::directory_iterator(Host("target")), {}), 3);
    }
}

// ---- the codec library trusts no caller ----

TEST_F(HostileWorld, CodecLibraryChecksTheTargetItIsGiven)
{
    for (const Format f : {Format::Arj, Format::Lzh}) {
        for (const char* target : {"target\\..\\escape.txt", "target\\linkdir\\evil.txt", "target\\... \\x.txt",
                                   "target\\a\\\\b.txt"}) {
            SCOPED_TRACE(std::string(hostile::FormatName(f)) + " " + target);
            Fresh();
            const auto before = Outside();
            const std::string file = std::string("arc/a.") + hostile::FormatName(f);
            Write(file, hostile::Build(f, {{"x.txt", "data"}}));
            const auto listing = arctest::ListArchive(Win(file));
            ASSERT_EQ(listing.entries.size(), 1u);
            const auto call = f == Format::Arj ? UnarjFile : UnlzhFile;
            EXPECT_EQ(call(Win(file).c_str(), Win(target).c_str(), 0x20, listing.entries[0].offset, 0, 0),
                      UnpackUnsafeName);
            ExpectContained(before);
        }
    }
}

// ---- a full disk ----

// Bit flags a child reports: what went wrong in its own mount namespace.
constexpr int kChildNoTmpfs = 77;

// Mounts a small tmpfs over the target folder in a mount namespace of this (child) process.
bool MountSmallTmpfs(const std::string& folder)
{
    if (::geteuid() != 0) {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        auto put = [](const char* file, const std::string& text) {
            const int fd = ::open(file, O_WRONLY);
            const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (fd >= 0)
                ::close(fd);
            return ok;
        };
        put("/proc/self/setgroups", "deny");
        if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
}

TEST_F(HostileWorld, FullDiskLeavesTheGoodFileAndNoTemporaryFile)
{
    for (const Format f : kAllFormats) {
        SCOPED_TRACE(hostile::FormatName(f));
        Fresh();
        const auto before = Outside();
        Member m{"good.txt", std::string(1 << 20, 'q')};
        m.deflate = f == Format::Gz || f == Format::Zip;
        const std::string bytes = hostile::Build(f, {m});
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A real full disk where a tmpfs can be mounted; the target's contents are made on it.
            if (!MountSmallTmpfs(Host("target")))
                ::_exit(kChildNoTmpfs);
            Write("target/good.txt", kGood);
            fs::create_directory_symlink("../outside", Host("target/linkdir"));
            const Run run = Unpack(f, bytes, Road::Dispatch);
            int failed = 0;
            failed |= run.results != std::vector<UnpackResult>{UnpackWriteError} ? 1 : 0;
            failed |= Read("target/good.txt") != kGood ? 2 : 0;
            failed |= !Leftovers().empty() ? 4 : 0;
            ::_exit(failed);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == kChildNoTmpfs) {
            // No tmpfs here: the file-system layer's fault hook stands in for the full disk.
            kvhost::SetWriteFaultForTests(40000);
            const Run run = Unpack(f, bytes, Road::Dispatch);
            kvhost::SetWriteFaultForTests(-1);
            EXPECT_EQ(run.results, std::vector<UnpackResult>{UnpackWriteError});
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "1 result, 2 good file, 4 temporary file left";
        }
        ExpectContained(before);
    }
}

}  // namespace
