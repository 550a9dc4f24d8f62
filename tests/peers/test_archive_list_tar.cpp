// TAR and gzip listings against `tar tv` and `gzip -l` of archives made during the test: GNU,
// ustar and pax formats with long names and links, a device entry, gzip files with and without
// their name field.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

#include "archive/arclist.h"
#include "archive/arclist_fixture.h"

namespace {

using arctest::ArchiveWorld;
using arctest::RunTool;

// Makes tar and gzip files with the system's tools and Python, and checks the library's listings
// against what `tar tvf` and `gzip -l` print. The fixture lays out one source tree with a long
// path, both kinds of link and an empty folder, which the tests pack in several formats.
// TarListing parses tar's text, and ExpectSameAsTar drops the devices from it before pairing the
// entries by position. The gzip test makes its own comparison, since such a file holds a single
// member whose name may have to come from the archive's file name.
struct TarEntry {
    char type = '-';
    std::uint64_t size = 0;
    std::string time, name;
};

// "-rw-r--r-- root/root 6 2026-12-14 14:05:19 d/a.txt" (links: "a -> b", "a link to b").
std::vector<TarEntry> TarListing(const std::string& file)
{
    std::string text;
    RunTool({"tar", "tvf", file, "--full-time"}, "/", &text);
    std::vector<TarEntry> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string mode, owner, size, date, clock;
        fields >> mode >> owner >> size >> date >> clock;
        // A mode is one type letter and nine permission letters; lines that don't begin with such
        // a word are not entries.
        if (mode.size() != 10)
            continue;
        std::string name;
        // The rest of the line is taken whole, so a name with spaces in it survives.
        std::getline(fields, name);
        name.erase(0, name.find_first_not_of(" "));
        // Cuts off the link target: "t/sym -> plain.txt" becomes "t/sym", and "t/hard link to
        // t/plain.txt" becomes "t/hard".
        for (const char* arrow : {" -> ", " link to "}) {
            std::size_t at = name.find(arrow);
            if (at != std::string::npos)
                name.resize(at);
        }
        TarEntry e;
        e.type = mode[0];
        // A device shows its two numbers, as in "1,3", where other entries have a size; it is
        // given size 0.
        e.size = size.find(',') == std::string::npos ? std::stoull(size) : 0;
        e.time = date + " " + clock;
        e.name = name;
        out.push_back(e);
    }
    return out;
}

class TarPeer : public ArchiveWorld {
protected:
    void SetUp() override
    {
        ArchiveWorld::SetUp();
        std::string deep = "a-rather-long-folder-name-for-testing/another-quite-long-folder-name-here";
        std::string longName = "a-file-name-that-is-long-enough-to-need-more-than-one-hundred-characters-"
                               "in-a-tar-header.txt";
        // At 168 characters the path is too long for the 100-byte name field, but it splits into a
        // folder part of 75 and a file name of 92. That fits ustar's prefix and name fields, so
        // all three formats can store it.
        longName_ = "t/" + deep + "/" + longName;
        Write("src/" + longName_, "long\n");
        std::string text;
        for (int i = 0; i < 2000; ++i)
            text += std::to_string(i) + "\n";
        Write("src/t/plain.txt", text);
        std::filesystem::create_symlink("plain.txt", Host("src/t/sym"));
        // Two names for one file: tar stores the data under the one it meets first and writes the
        // other as a link entry.
        std::filesystem::create_hard_link(Host("src/t/plain.txt"), Host("src/t/hard"));
        std::filesystem::create_directories(Host("src/t/empty"));
    }

    void ExpectSameAsTar(const std::string& rel)
    {
        SCOPED_TRACE(rel);
        arctest::Listing ours = arctest::ListArchive(Win(rel));
        ASSERT_EQ(ours.first, ArcListOk);
        EXPECT_EQ(ours.type, PackerTar);
        std::vector<TarEntry> theirs;
        for (const TarEntry& e : TarListing(Host(rel)))
            if (e.type != 'c' && e.type != 'b')
                theirs.push_back(e);   // devices are not listed
        ASSERT_EQ(ours.entries.size(), theirs.size());
        for (std::size_t i = 0; i < theirs.size(); ++i) {
            const auto& o = ours.entries[i];
            const auto& t = theirs[i];
            SCOPED_TRACE(t.name);
            EXPECT_EQ(o.name, arctest::Backslashed(t.name).substr(0, MAX_PATH - 1));   // names are cut
            EXPECT_EQ(o.size, t.size);
            // tar doesn't compress, so both sizes are the same.
            EXPECT_EQ(o.packed, t.size);
            EXPECT_EQ(o.attr, t.type == 'd' ? 0x10 : 0x20);
            EXPECT_EQ(arctest::DosText(o.dateTime), arctest::EvenSeconds(t.time));
            // A tar archive is made of 512-byte blocks and a header begins on a block boundary.
            EXPECT_EQ(o.offset % 512, 0);
            EXPECT_FALSE(o.unsafe);
        }
    }

    // Relative to src and written with '/', so it goes through Backslashed before it is compared
    // with a listed name.
    std::string longName_;
};

TEST_F(TarPeer, GnuUstarAndPaxMatchTar)
{
    for (const char* format : {"gnu", "ustar", "pax"}) {
        std::string name = std::string(format) + ".tar";
        ASSERT_EQ(RunTool({"tar", "--format=" + std::string(format), "-cf", "../" + name, "t"}, Host("src")), 0);
        ExpectSameAsTar(name);
        arctest::Listing ours = arctest::ListArchive(Win(name));
        bool sawLong = false;
        // Makes sure that the long path is listed in full, which a mere match with tar's list
        // wouldn't show by itself.
        for (const auto& e : ours.entries)
            sawLong = sawLong || e.name == arctest::Backslashed(longName_);
        EXPECT_TRUE(sawLong) << format;
    }
}

TEST_F(TarPeer, NamesBeyondTheUstarFieldsComeFromLongNameHeaders)
{
    // 277 characters, so the listed name is cut to 259. The last part alone has 154, more than
    // ustar's name field holds, which is why that format is left out here.
    std::string huge = "t/" + std::string(120, 'n') + "/" + std::string(150, 'm') + ".txt";
    Write("src/" + huge, "x");
    for (const char* format : {"gnu", "pax"}) {
        std::string name = std::string(format) + "-huge.tar";
        ASSERT_EQ(RunTool({"tar", "--format=" + std::string(format), "-cf", "../" + name, "t"}, Host("src")), 0);
        ExpectSameAsTar(name);
    }
}

TEST_F(TarPeer, MemberStartPointsAtTheLongNameHeader)
{
    // With a single member in the archive, its long-name header must be the first block, at offset
    // 0.
    ASSERT_EQ(RunTool({"tar", "--format=gnu", "-cf", "../gnu.tar", longName_}, Host("src")), 0);
    std::string file = Read("gnu.tar");
    ArchiveSearchRecord rec;
    ASSERT_EQ(ArchiveFindFirst(Win("gnu.tar").c_str(), rec), ArcListOk);
    EXPECT_EQ(std::string(rec.Name), arctest::Backslashed(longName_));
    EXPECT_EQ(rec.MemberStart, 0);
    // The long-name entry takes one block for its header and one for the 168-character name, so
    // the member's own header can't start before 1024.
    EXPECT_GE(rec.HeaderOffset, 1024);
    // Byte 156 of a tar header is the entry type: 'L' for a GNU long name, '0' for a regular file.
    EXPECT_EQ(file[std::size_t(rec.MemberStart) + 156], 'L');
    EXPECT_EQ(file[std::size_t(rec.HeaderOffset) + 156], '0');
}

TEST_F(TarPeer, DevicesArePassedOver)
{
    if (!arctest::HaveProgram("python3"))
        GTEST_FAIL() << "python3 is needed (scripts/install-deps installs every outside program a test uses)";
    // Python's tarfile can write a device entry from plain values, with no device node on disk. It
    // stands between two files, so the listing must go on after it.
    const char* script =
        "import tarfile, io\n"
        "with tarfile.open('dev.tar', 'w', format=tarfile.GNU_FORMAT) as t:\n"
        "    i = tarfile.TarInfo('before.txt'); i.size = 3; i.mtime = 1700000000\n"
        "    t.addfile(i, io.BytesIO(b'abc'))\n"
        "    c = tarfile.TarInfo('dev/null'); c.type = tarfile.CHRTYPE; c.devmajor = 1; c.devminor = 3\n"
        "    c.mtime = 1700000000; t.addfile(c)\n"
        "    i = tarfile.TarInfo('after.txt'); i.size = 0; i.mtime = 1700000000; t.addfile(i)\n";
    ASSERT_EQ(RunTool({"python3", "-c", script}, root_), 0);
    ExpectSameAsTar("dev.tar");
    arctest::Listing ours = arctest::ListArchive(Win("dev.tar"));
    ASSERT_EQ(ours.entries.size(), 2u);
    EXPECT_EQ(ours.entries[1].name, "after.txt");
}

// gzip -lN: compressed, uncompressed, ratio and the name stored in the file (or the file's own).
TEST_F(TarPeer, GzipWithAndWithoutNameMatchesGzip)
{
    ASSERT_EQ(RunTool({"tar", "-cf", "../data.tar", "t"}, Host("src")), 0);
    std::string named, bare, tgz;
    ASSERT_EQ(RunTool({"gzip", "-c", "data.tar"}, root_, &named), 0);
    Write("named.gz", named);
    // With -n gzip stores neither name nor time, so the listed name has to be derived from the
    // archive's own.
    ASSERT_EQ(RunTool({"gzip", "-n", "-c", "src/t/plain.txt"}, root_, &bare), 0);
    Write("notes.gz", bare);
    // The same bytes under another ending: .gz is simply dropped, while .tgz turns into .tar.
    Write("data.tgz", bare);
    struct Case { const char* file; const char* name; };
    for (const Case& c : {Case{"named.gz", "data.tar"}, Case{"notes.gz", "notes"}, Case{"data.tgz", "data.tar"}}) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(GetArchiveType(Win(c.file).c_str()), PackerGz);
        arctest::Listing ours = arctest::ListArchive(Win(c.file));
        ASSERT_EQ(ours.first, ArcListOk);
        ASSERT_EQ(ours.entries.size(), 1u);
        const auto& o = ours.entries[0];
        EXPECT_EQ(o.name, c.name);
        std::string text;
        ASSERT_EQ(RunTool({"gzip", "-l", Host(c.file)}, root_, &text), 0);
        // Skips gzip's heading line; the figures begin on the second.
        std::istringstream in(text.substr(text.find('\n') + 1));
        std::uint64_t compressed = 0, uncompressed = 0;
        in >> compressed >> uncompressed;
        EXPECT_EQ(o.size, uncompressed);
        // Takes off 10 bytes of header and 8 of trailer. named.gz also stores "data.tar" with a
        // closing zero, 9 bytes more.
        EXPECT_EQ(o.packed, compressed - 18 - (std::string(c.file) == "named.gz" ? 9 : 0));
        EXPECT_EQ(o.method, 8);
        EXPECT_EQ(o.attr, 0x20);
    }
    // The name field's time, or the file's own when it is 0.
    struct stat st {};
    ASSERT_EQ(stat(Host("data.tar").c_str(), &st), 0);
    arctest::Listing withTime = arctest::ListArchive(Win("named.gz"));
    char expect[64];
    std::tm tm {};
    time_t t = st.st_mtime;
    gmtime_r(&t, &tm);
    // Seconds are rounded down to even ones, as DOS times count in steps of two: 21 / 2 * 2 is 20.
    std::snprintf(expect, sizeof expect, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec / 2 * 2);
    EXPECT_EQ(arctest::DosText(withTime.entries[0].dateTime), expect);
}

} // namespace
