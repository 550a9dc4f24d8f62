// ZIP listings against `unzip -Z -v` of archives made by zip and 7z during the test.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "archive/arclist.h"
#include "archive/zipdir.h"
#include "archive/arclist_fixture.h"

namespace {

using arctest::ArchiveWorld;
using arctest::Listing;
using arctest::RunTool;

// One entry as unzip -Z -v describes it.
struct UnzipEntry {
    std::string name;
    std::uint64_t offset = 0, packed = 0, size = 0;
    std::string method, dosTime, host;
    bool encrypted = false;
    // As unzip prints it, counted from 1; 0 means that no such line was read.
    int disk = 0;
    // Stays -1 when unzip prints no MS-DOS attribute line for the entry.
    int dosAttr = -1;
};

// Returns what follows the key, without the spaces around it. The result is empty both when the
// key is missing and when nothing follows it; UnzipListing relies on that to try one key after
// another.
std::string After(const std::string& line, const std::string& key)
{
    std::size_t at = line.find(key);
    if (at == std::string::npos)
        return {};
    std::string v = line.substr(at + key.size());
    v.erase(0, v.find_first_not_of(' '));
    v.erase(v.find_last_not_of(' ') + 1);
    return v;
}

std::vector<UnzipEntry> UnzipListing(const std::string& dir, const std::string& file)
{
    std::string text;
    RunTool({"unzip", "-Z", "-v", file}, dir, &text);
    std::vector<UnzipEntry> out;
    std::istringstream in(text);
    std::string line;
    // 0 before the first entry, 1 while the entry's name is awaited, 2 once it has been read. Each
    // entry heading sets it back to 1.
    int state = 0;
    while (std::getline(in, line)) {
        if (line.rfind("Central directory entry #", 0) == 0) {
            out.emplace_back();
            state = 1;
            continue;
        }
        // The lines before the first entry describe the archive as a whole and belong to no entry.
        if (out.empty())
            continue;
        UnzipEntry& e = out.back();
        // The name is the first indented line after the heading that is neither blank nor a dashed
        // rule. State 1 keeps the indented detail lines further down from being taken for names.
        if (state == 1 && line.rfind("  ", 0) == 0 && line.find_first_not_of(' ') != std::string::npos &&
            line.find("---") == std::string::npos && line.find("There are an extra") == std::string::npos) {
            // Just the two-space indent is removed, so spaces that belong to the name stay.
            e.name = line.substr(2);
            state = 2;
            continue;
        }
        // Each branch assigns v anew, and the first key with a value wins. "compressed size:" is
        // also found inside "uncompressed size:", so that branch checks for the longer word;
        // without the check the full size would end up in packed. The disk value reads like "disk
        // 1", hence the second After.
        std::string v;
        if (!(v = After(line, "offset of local header from start of archive:")).empty())
            e.offset = std::stoull(v);
        else if (!(v = After(line, "file system or operating system of origin:")).empty())
            e.host = v;
        else if (!(v = After(line, "compression method:")).empty())
            e.method = v;
        else if (!(v = After(line, "file security status:")).empty())
            e.encrypted = v == "encrypted";
        else if (!(v = After(line, "file last modified on (DOS date/time):")).empty())
            e.dosTime = v;
        else if (!(v = After(line, "compressed size:")).empty() && line.find("uncompressed") == std::string::npos)
            e.packed = std::stoull(v);
        else if (!(v = After(line, "uncompressed size:")).empty())
            e.size = std::stoull(v);
        else if (!(v = After(line, "disk number on which file begins:")).empty())
            e.disk = std::stoi(After(v, "disk"));
        else if (line.find("MS-DOS file attributes (") != std::string::npos)
            e.dosAttr = std::stoi(line.substr(line.find('(') + 1, 2), nullptr, 16);
    }
    return out;
}

int MethodNumber(const std::string& text)
{
    static const std::map<std::string, int> table = {
        {"none (stored)", 0}, {"deflated", 8}, {"deflated (enhanced-64k)", 9}, {"bzipped", 12}};
    auto it = table.find(text);
    // A text outside the table gives -1 and not 0, because 0 means stored.
    return it == table.end() ? -1 : it->second;
}

// "2026 Dec 14 14:05:20" as "2026-12-14 14:05:20".
std::string UnzipTime(const std::string& text)
{
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::istringstream in(text);
    std::string year, mon, day, time;
    in >> year >> mon >> day >> time;
    // Stays 0 if no month name matches, which prints as "00" and so can't equal a real date.
    int m = 0;
    for (int i = 0; i < 12; ++i)
        if (mon == months[i])
            m = i + 1;
    char buf[40];
    // The day is read as a number and padded, so "4" becomes "04".
    std::snprintf(buf, sizeof buf, "%s-%02d-%02d %s", year.c_str(), m, std::stoi(day), time.c_str());
    return buf;
}

bool DosHost(const std::string& host)
{
    // rfind with position 0 tests for a prefix, so whatever unzip prints after the system's name
    // doesn't matter.
    return host.rfind("MS-DOS", 0) == 0 || host.rfind("NTFS", 0) == 0 || host.rfind("VFAT", 0) == 0 ||
           host.rfind("OS/2", 0) == 0;
}

class ZipPeer : public ArchiveWorld {
protected:
    void SetUp() override
    {
        ArchiveWorld::SetUp();
        // The failure ends SetUp, and gtest then skips the test body.
        if (!arctest::HaveProgram("zip") || !arctest::HaveProgram("unzip"))
            GTEST_FAIL() << "zip and unzip are needed (scripts/install-deps installs every outside program a test uses)";
        Write("src/d/a.txt", "hello\n");
        std::string big;
        for (int i = 0; i < 3000; ++i)
            big += std::to_string(i * 7919) + "\n";
        Write("src/d/c.txt", big);
        // A long run of one byte and then digits, in contrast to the tiny a.txt and the empty file
        // below: the set covers strong, slight and no compression.
        Write("src/d/sub/b.bin", std::string(5000, '\x5A') + big.substr(0, 700));
        Write("src/d/sub/empty.txt", "");
    }

    // Our listing and unzip's agree entry by entry; shift = bytes in front the offsets omit.
    void ExpectSameAsUnzip(const std::string& rel, std::int64_t shift = 0)
    {
        SCOPED_TRACE(rel);
        Listing ours = arctest::ListArchive(Win(rel));
        ASSERT_EQ(ours.first, ArcListOk);
        EXPECT_EQ(ours.type, PackerZip);
        std::vector<UnzipEntry> theirs = UnzipListing(root_, Host(rel));
        // Must hold before the loop, which uses one index for both lists.
        ASSERT_EQ(ours.entries.size(), theirs.size());
        std::string file = Read(rel);
        for (std::size_t i = 0; i < theirs.size(); ++i) {
            SCOPED_TRACE(theirs[i].name);
            const auto& o = ours.entries[i];
            std::string expectName = theirs[i].name;
            for (char& c : expectName)
                if (c == '/')
                    c = '\\';
            EXPECT_EQ(o.name, expectName);
            EXPECT_EQ(o.size, theirs[i].size);
            EXPECT_EQ(o.packed, theirs[i].packed);
            EXPECT_EQ(o.method, MethodNumber(theirs[i].method));
            EXPECT_EQ(arctest::DosText(o.dateTime), UnzipTime(theirs[i].dosTime));
            // The masked flag is compared with 1, so this also fixes the value of
            // ArcFlagEncrypted.
            EXPECT_EQ(o.flags & ArcFlagEncrypted, theirs[i].encrypted ? 1 : 0);
            // The library counts disks from 0 and unzip from 1.
            EXPECT_EQ(o.disk + 1, theirs[i].disk);
            EXPECT_EQ(o.offset, std::int64_t(theirs[i].offset) + shift);
            // Attributes are expected from DOS-like hosts; entries made on any other system are
            // listed with 0.
            EXPECT_EQ(o.attr, DosHost(theirs[i].host) ? theirs[i].dosAttr : 0);
            ASSERT_LT(std::uint64_t(o.offset) + 4, file.size());
            // The signature of a local file header: the offset must be right in the file itself
            // and not merely agree with unzip's.
            EXPECT_EQ(file.substr(std::size_t(o.offset), 4), std::string("PK\3\4"));
            EXPECT_FALSE(o.unsafe);
        }
    }
};

TEST_F(ZipPeer, StoredAndDeflatedArchivesMatchUnzip)
{
    ASSERT_EQ(RunTool({"zip", "-q", "-0", "-r", "../stored.zip", "d"}, Host("src")), 0);
    ASSERT_EQ(RunTool({"zip", "-q", "-9", "-r", "../deflated.zip", "d"}, Host("src")), 0);
    // With -k zip marks the entries as made under MS-DOS, which brings the attribute comparison
    // for DOS hosts into play.
    ASSERT_EQ(RunTool({"zip", "-q", "-k", "-r", "../dos.zip", "d"}, Host("src")), 0);
    ExpectSameAsUnzip("stored.zip");
    ExpectSameAsUnzip("deflated.zip");
    ExpectSameAsUnzip("dos.zip");
}

TEST_F(ZipPeer, DataDescriptorsFromAPipeMatchUnzip)
{
    std::string bytes;
    // zip can't seek back in a pipe to fill in sizes, so it writes them behind the data. The right
    // figures then have to come from the central directory.
    ASSERT_EQ(RunTool({"sh", "-c", "zip -q - d/a.txt d/c.txt | cat"}, Host("src"), &bytes), 0);
    Write("piped.zip", bytes);
    std::string stdinZip;
    // The data come from standard input, so zip doesn't know their size when it starts the entry.
    ASSERT_EQ(RunTool({"zip", "-q", "-", "-"}, Host("src"), &stdinZip, std::string(4000, 'q')), 0);
    Write("stdin.zip", stdinZip);
    ExpectSameAsUnzip("piped.zip");
    ExpectSameAsUnzip("stdin.zip");
}

TEST_F(ZipPeer, LongCommentIsSteppedOver)
{
    ASSERT_EQ(RunTool({"zip", "-q", "-r", "../c.zip", "d"}, Host("src")), 0);
    std::string comment(60000, 'c');
    // zip reads a comment up to a line holding a single dot.
    comment += "\n.\n";
    ASSERT_EQ(RunTool({"zip", "-q", "-z", "../c.zip"}, Host("src"), nullptr, comment), 0);
    // The source files together are far smaller than 60000 bytes, so this size is reached only if
    // the comment was stored.
    ASSERT_GT(Read("c.zip").size(), 60000u);
    ExpectSameAsUnzip("c.zip");
}

TEST_F(ZipPeer, ForeignBytesInFrontAreFoundByTheShift)
{
    ASSERT_EQ(RunTool({"zip", "-q", "-r", "../plain.zip", "d"}, Host("src")), 0);
    // The offsets inside the archive stay as they were, now 300 too low. The reader has to work
    // out the difference: a member recorded at 0 must be listed at 300.
    Write("front.zip", std::string(300, '\x90') + Read("plain.zip"));
    // plain.zip is checked against unzip first, so that it can serve as the measure for front.zip.
    ExpectSameAsUnzip("plain.zip");
    Listing ours = arctest::ListArchive(Win("front.zip"));
    Listing plain = arctest::ListArchive(Win("plain.zip"));
    ASSERT_EQ(ours.first, ArcListOk);
    ASSERT_EQ(ours.entries.size(), plain.entries.size());
    for (std::size_t i = 0; i < plain.entries.size(); ++i)
        EXPECT_EQ(ours.entries[i].offset, plain.entries[i].offset + 300);
}

TEST_F(ZipPeer, ForcedZip64MatchesUnzip)
{
    // -fz forces Zip64 fields even though these files are far too small to need them.
    ASSERT_EQ(RunTool({"zip", "-q", "-fz", "-r", "../z64.zip", "d"}, Host("src")), 0);
    ExpectSameAsUnzip("z64.zip");
}

TEST_F(ZipPeer, EncryptedEntriesAreFlagged)
{
    ASSERT_EQ(RunTool({"zip", "-q", "-P", "secret", "-r", "../enc.zip", "d"}, Host("src")), 0);
    // The flag is compared entry by entry with unzip's own statement, in ExpectSameAsUnzip.
    ExpectSameAsUnzip("enc.zip");
}

TEST_F(ZipPeer, SevenZipDeflate64MatchesUnzip)
{
    if (!arctest::HaveProgram("7z"))
        GTEST_FAIL() << "7z is needed (scripts/install-deps installs every outside program a test uses)";
    ASSERT_EQ(RunTool({"7z", "a", "-tzip", "-mm=Deflate64", "../d64.zip", "d"}, Host("src")), 0);
    ExpectSameAsUnzip("d64.zip");
    Listing ours = arctest::ListArchive(Win("d64.zip"));
    // One entry with method 9 is enough: the empty file, for one, has nothing to compress. Without
    // this check the test could pass on an archive that holds no Deflate64 at all.
    bool sawDeflate64 = false;
    for (const auto& e : ours.entries)
        sawDeflate64 = sawDeflate64 || e.method == 9;
    EXPECT_TRUE(sawDeflate64);
}

} // namespace
