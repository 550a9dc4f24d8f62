// The setup ZIP directory reader against zipinfo: archives made by zip (comments, a directory
// larger than one window, self-extractors, one archive stored in another) are walked and every
// entry compared with zipinfo's listing; damaged ones end quietly.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "install/setupzip.h"
#include "setupworld.h"

namespace {

using setuptest::Quote;
using setuptest::ReadAll;

// The defaulted comparison covers all three fields, so comparing two vectors also checks the order
// of the entries.
struct Entry {
    std::string name;
    std::uint64_t size = 0, packed = 0;
    bool operator==(const Entry&) const = default;
};

// Lets a failed comparison print readable entries. It must stay in the namespace of Entry, where
// gtest finds it by argument lookup.
std::ostream& operator<<(std::ostream& os, const Entry& e)
{
    return os << e.name << " " << e.size << "/" << e.packed;
}

// zipinfo's long listing: permissions, version, host, size, kind, packed size, method, time,
// then the name ('/' turned into '\' as the reader gives it).
std::vector<Entry> ZipinfoEntries(const std::string& hostArchive)
{
    std::vector<Entry> out;
    // -T prints the date and time as one word, which keeps the number of columns fixed for the
    // parsing below.
    std::istringstream lines(kvtest::ToolOutput("zipinfo -l -T " + Quote(hostArchive) + " 2>/dev/null"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string perms, ver, host, kind, method, time;
        Entry e;
        // Header and total lines drop out here because a number is missing where one is expected:
        // "Zip file size: 812 bytes, number of entries" yields 812 as the size, then fails on
        // "number" as the packed size.
        if (!(f >> perms >> ver >> host >> e.size >> kind >> e.packed >> method >> time))
            continue;
        if (perms.size() != 10)
            continue;
        // Takes the rest of the line, so a name with spaces stays whole.
        std::getline(f >> std::ws, e.name);
        for (char& c : e.name)
            if (c == '/')
                c = '\\';
        out.push_back(e);
    }
    return out;
}

std::vector<Entry> ReaderEntries(const std::string& path, std::int64_t base = 0, std::int64_t length = 0,
                                 std::int16_t* first = nullptr)
{
    std::vector<Entry> out;
    SetupZipDirectory d;
    // Opening already loads the first entry into d. A result of 0 means that d holds an entry, so
    // the loop stores it before asking for the next; any other value ends the walk.
    std::int16_t r = ReadZipDirectory(path.c_str(), d, base, length);
    if (first)
        *first = r;
    while (r == 0) {
        out.push_back({d.pathTooLong ? "<too long>" : d.path, d.uncompressedSize, d.compressedSize});
        r = ZipNext(d);
    }
    EXPECT_TRUE(d.window.empty()) << "the walk's end closes the directory";
    return out;
}

// A DOS program image of one 512-byte page; newFormat sets a relocation offset above 39, and
// imageEnd the bytes its header claims.
std::string DosStub(bool newFormat, unsigned imageEnd)
{
    std::string s(512, '\0');
    s[0] = 'M';
    s[1] = 'Z';
    // The header gives the image length as a count of 512-byte pages and the bytes used in the
    // last one, where 0 means a full page. For 511 that is 1 page and 511 bytes (0xFF, 0x01); for
    // 512 it is 1 page and 0.
    const unsigned pages = (imageEnd + 511) / 512;
    const unsigned last = imageEnd % 512;
    s[2] = char(last & 0xFF);
    s[3] = char(last >> 8);
    s[4] = char(pages & 0xFF);
    // Byte 24 is the low byte of the relocation table offset: 0x40 is 64, above 39, and 0x1C is
    // 28, below it.
    s[24] = newFormat ? 0x40 : 0x1C;
    return s;
}

class SetupZip : public setuptest::World {
protected:
    void SetUp() override
    {
        World::SetUp();
        // The 5000 equal letters pack to far fewer bytes, so a reader that mixed up the two sizes
        // would be noticed.
        Write("src/a.txt", "hello setup\n");
        Write("src/sub/b.txt", std::string(5000, 'b'));
        Write("src/sub/c.bin", std::string(70, '\x01'));
    }
};

TEST_F(SetupZip, WalksEveryArchiveAsZipinfoListsIt)
{
    ASSERT_EQ(Zip("src", "../plain.zip a.txt sub/b.txt sub/c.bin"), 0);
    // File comments, one line for each file.
    ASSERT_EQ(Zip("src", "-c ../comments.zip a.txt sub/b.txt sub/c.bin", "first\nsecond\nthird\n"), 0);
    // An archive comment longer than one search window: the windows must overlap.
    ASSERT_EQ(Zip("src", "-z ../bigcomment.zip a.txt sub/b.txt", std::string(6000, 'z') + "\n.\n"), 0);
    // The end record is 22 bytes long, so with this comment it starts at least 4102 bytes before
    // the end of the file, a different distance from the 6000-byte case.
    ASSERT_EQ(Zip("src", "-z ../edgecomment.zip a.txt", std::string(4080, 'q') + "\n.\n"), 0);
    for (const char* name : {"plain.zip", "comments.zip", "bigcomment.zip", "edgecomment.zip"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(IsZipFile(C(name).c_str()));
        const auto expected = ZipinfoEntries(H(name));
        // Guards against a false match: if zipinfo failed, its empty list would equal that of a
        // reader that found nothing.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(ReaderEntries(C(name)), expected);
    }
}

TEST_F(SetupZip, DirectoryLargerThanOneWindowIsRefilled)
{
    // 600 names of 120 characters: a directory of about 100000 bytes.
    std::string list;
    for (int i = 0; i < 600; ++i) {
        // Counting from 1000 keeps the number at four digits, so the names stay distinct when the
        // letter repeats after 26 files. Each directory entry takes at least 46 fixed bytes plus
        // 119 for the name.
        std::string name = "many/" + std::string(110, char('a' + i % 26)) + std::to_string(1000 + i);
        Write("src/" + name, std::to_string(i));
        list += name + "\n";
    }
    ASSERT_EQ(Zip("src", "../many.zip -@", list), 0);
    const auto expected = ZipinfoEntries(H("many.zip"));
    ASSERT_EQ(expected.size(), 600u);
    EXPECT_EQ(ReaderEntries(C("many.zip")), expected);
}

TEST_F(SetupZip, EmptyArchiveHasNoEntries)
{
    // A bare end record: the 4-byte signature and 18 zero bytes for the counts, directory size,
    // offset and comment length, 22 in all.
    const std::string end = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    Write("empty.zip", end);
    std::int16_t first = 9;
    EXPECT_TRUE(ReaderEntries(C("empty.zip"), 0, 0, &first).empty());
    // The end record lies at the very start: no directory entry can stand before it.
    EXPECT_EQ(first, -2);
    EXPECT_EQ(ZipinfoEntries(H("empty.zip")).size(), 0u);
}

TEST_F(SetupZip, SelfExtractorsAreRecognisedAndWalked)
{
    ASSERT_EQ(Zip("src", "../inner.zip a.txt sub/b.txt"), 0);
    const std::string zip = ReadAll(H("inner.zip"));
    // The third field is the expected answer of IsZipFile. An archive at the claimed end of the
    // image (512) or one byte after it (511) is accepted. With 700 more bytes in front it starts
    // at 1212, far from the claimed 100, and is accepted for the new format but not for the old.
    struct Case {
        const char* name;
        std::string stub;
        bool zip;
    } cases[] = {
        {"after_image.exe", DosStub(false, 512), true},
        {"one_byte_later.exe", DosStub(false, 511), true},
        {"tail_of_new_format.exe", DosStub(true, 100) + std::string(700, '\0'), true},
        {"old_format_elsewhere.exe", DosStub(false, 100) + std::string(700, '\0'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.name, c.stub + zip);
        // The offsets in inner.zip count from its own start. zip -A rewrites them for the stub in
        // front, so that they count from the start of the whole file.
        kvtest::ToolOutput("zip -q -A " + Quote(H(c.name)) + " 2>&1");
        EXPECT_EQ(IsZipFile(C(c.name).c_str()), c.zip);
        if (c.zip) {
            const auto expected = ZipinfoEntries(H(c.name));
            ASSERT_EQ(expected.size(), 2u);
            EXPECT_EQ(ReaderEntries(C(c.name)), expected);
        }
    }
    EXPECT_FALSE(IsZipFile(C("src").c_str())) << "a name without a dot";
    Write("folder.zip/x", "");
    EXPECT_FALSE(IsZipFile(C("folder.zip\\").c_str())) << "a folder";
    Write("text.zip", "just some text");
    EXPECT_FALSE(IsZipFile(C("text.zip").c_str()));
}

TEST_F(SetupZip, ArchiveStoredInsideAnotherIsReadByItsRange)
{
    ASSERT_EQ(Zip("src", "../inner.zip a.txt sub/b.txt sub/c.bin"), 0);
    Write("pad.txt", std::string(3000, 'p'));
    // -0 stores inner.zip byte for byte, so it can be read in place; pad.txt in front of it gives
    // it an offset other than 0.
    ASSERT_EQ(Zip("", "-0 outer.zip pad.txt inner.zip"), 0);
    SetupZipDirectory d;
    ASSERT_EQ(ReadZipDirectory(C("outer.zip").c_str(), d, 0, 0), 0);
    // The assertion also ends the search: if inner.zip is not listed, ZipNext returns nonzero and
    // the test stops instead of looping.
    while (d.path != "inner.zip")
        ASSERT_EQ(ZipNext(d), 0);
    // Both values are copied before ZipClose, as d is used again further down. Since the entry is
    // stored, its packed size is the length of the inner archive.
    const DWORD header = d.localHeaderOffset;
    const DWORD size = d.compressedSize;
    ZipClose(d);
    const std::string outer = ReadAll(H("outer.zip"));
    ASSERT_EQ(outer.compare(header, 4, "PK\x03\x04"), 0);
    // The lengths are little-endian, and the BYTE casts keep values above 127 from turning
    // negative.
    const unsigned nameLength = BYTE(outer[header + 26]) | (BYTE(outer[header + 27]) << 8);
    const unsigned extraLength = BYTE(outer[header + 28]) | (BYTE(outer[header + 29]) << 8);
    // The data follows the 30 fixed bytes, the name and the extra field. The extra length must
    // come from this local header, since the directory's copy may differ. With the 9-byte name and
    // an extra field of 28 bytes, base would be header + 67.
    const std::int64_t base = header + 30 + nameLength + extraLength;
    const auto inner = ReaderEntries(C("outer.zip"), base, size);
    EXPECT_EQ(inner, ZipinfoEntries(H("inner.zip")));
    // Offsets are relative to the inner archive: each names its local header there.
    ASSERT_EQ(ReadZipDirectory(C("outer.zip").c_str(), d, base, size), 0);
    // Tests at the end because ReadZipDirectory has already loaded the first entry.
    do {
        SCOPED_TRACE(d.path);
        EXPECT_EQ(outer.compare(base + d.localHeaderOffset, 4, "PK\x03\x04"), 0);
    } while (ZipNext(d) == 0);
}

TEST_F(SetupZip, LongPathsAreKeptWholeOrMarked)
{
    const std::string part(120, 'd');
    const std::string mid = part + "/" + std::string(100, 'e') + ".txt";     // 225 characters
    // Built from three parts because common file systems limit a single name to 255 bytes.
    const std::string longer = part + "/" + part + "/" + part + ".txt";       // 366 characters
    Write("src/" + mid, "m");
    Write("src/" + longer, "l");
    ASSERT_EQ(Zip("src", "../long.zip " + Quote(mid) + " " + Quote(longer)), 0);
    std::vector<std::string> paths;
    SetupZipDirectory d;
    // Entries of size 0, such as folders, are passed over; both files hold one byte and therefore
    // count.
    for (std::int16_t r = ReadZipDirectory(C("long.zip").c_str(), d, 0, 0); r == 0; r = ZipNext(d))
        if (d.uncompressedSize != 0)
            paths.push_back(d.pathTooLong ? "<too long>" : d.path);
    std::string midWin = mid;
    for (char& c : midWin)
        if (c == '/')
            c = '\\';
    EXPECT_EQ(paths, (std::vector<std::string>{midWin, "<too long>"}));
}

TEST_F(SetupZip, DamagedArchivesEndQuietly)
{
    ASSERT_EQ(Zip("src", "../good.zip a.txt sub/b.txt sub/c.bin"), 0);
    const std::string good = ReadAll(H("good.zip"));
    const std::size_t dir = good.find("PK\x01\x02");
    ASSERT_NE(dir, std::string::npos);
    // The damage, in order: the 22-byte end record loses 10 bytes; the file stops 60 bytes into
    // the directory; the second entry's signature is broken, so one entry may still be read; the
    // high byte of the first name length makes 5 into 65285; the top byte of the directory offset
    // points about 2 GB ahead.
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t most;  // entries at most
    } cases[] = {
        {"cut_end.zip", good.substr(0, good.size() - 10), 0},
        {"cut_in_directory.zip", good.substr(0, dir + 60), 0},
        {"bad_second_entry.zip", [&] { std::string s = good; s[good.find("PK\x01\x02", dir + 4) + 2] = 9; return s; }(), 1},
        {"huge_name_length.zip", [&] { std::string s = good; s[dir + 29] = char(0xFF); return s; }(), 0},
        {"offset_beyond.zip", [&] { std::string s = good; s[s.size() - 22 + 19] = char(0x7F); return s; }(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.name, c.bytes);
        std::int16_t first = 0;
        const auto entries = ReaderEntries(C(c.name), 0, 0, &first);
        EXPECT_LE(entries.size(), c.most);
        // The exact code is left open for damaged files; it must just lie between -2 and 1.
        EXPECT_GE(first, -2);
        EXPECT_LE(first, 1);
    }
    // A file that cannot be found gives -1. The directory object lives on the heap until the end
    // of this statement.
    EXPECT_EQ(ReadZipDirectory(C("missing.zip").c_str(), *std::make_unique<SetupZipDirectory>(), 0, 0), -1);
}

}  // namespace
