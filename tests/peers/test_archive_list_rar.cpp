// RAR listings: archives from the test data and archives built here byte by byte from the
// published block layout, against `lsar -L`.
#include <gtest/gtest.h>

#include <filesystem>
#include <zlib.h>

#include "archive/arclist.h"
#include "archive/arclist_fixture.h"

namespace {

using arctest::ArchiveWorld;

// Composes small RAR archives in memory and checks how the library lists them, next to ready-made
// archives from the test data. The little-endian writers feed Block, which puts the checksum and
// size in front of the fields; an archive is the marker, then the archive header, then file
// blocks, joined in that order. Where lsar can judge the result, ExpectSameAsLsar compares both
// listings entry by entry. The tests on encrypted headers, volume flags and a false name length
// state their expected records directly and so don't need lsar.
void Put16(std::string& s, unsigned v) { s += char(v & 0xFF); s += char((v >> 8) & 0xFF); }
// Low half first: 0x12345678 is written as 78 56 34 12. Bits above the 32nd are dropped, since
// Put16 masks each byte.
void Put32(std::string& s, unsigned long v) { Put16(s, unsigned(v & 0xFFFF)); Put16(s, unsigned(v >> 16)); }

// A block: CRC-16 (low half of the CRC-32 of the rest), type, flags, size, then the fields.
std::string Block(int type, unsigned flags, const std::string& fields)
{
    // Holds everything the checksum covers, so it must be complete before the CRC is taken.
    std::string rest;
    rest += char(type);
    Put16(rest, flags);
    // The size counts the whole header: two bytes each for CRC, flags and size and one for the
    // type make 7. The six bytes of ArchiveHeader thus give 13. File data are not included.
    Put16(rest, unsigned(fields.size() + 7));
    rest += fields;
    unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(rest.data()), uInt(rest.size()));
    std::string block;
    Put16(block, unsigned(crc & 0xFFFF));
    return block + rest;
}

// The length is given because the marker ends in a zero byte; built from the bare literal, the
// string would stop there and have six bytes.
const std::string marker("Rar!\x1A\x07\x00", 7);

std::string ArchiveHeader(unsigned flags) { return Block(0x73, flags, std::string(6, '\0')); }

// A stored file: sizes, host, CRC, DOS time, version 2.0, method 0x30, name, attributes.
std::string FileBlock(const std::string& name, const std::string& data, unsigned flags, int host,
                      unsigned long attributes, unsigned long dosTime)
{
    std::string f;
    // Packed size, then unpacked size: equal, because the data are stored.
    Put32(f, data.size());
    Put32(f, data.size());
    f += char(host);
    Put32(f, crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    Put32(f, dosTime);
    f += char(20);
    f += char(0x30);
    Put16(f, unsigned(name.size()));
    Put32(f, attributes);
    f += name;
    // Flag 0x8000 says that data follow the header, with their length in the first field. They are
    // appended after Block has run, outside its size and checksum.
    return Block(0x74, flags | 0x8000, f) + data;
}

// A packed DOS time: year 1980 + 46, month 12, day 14, 14 hours, 5 minutes and 10 two-second
// units, which is 2026-12-14 14:05:20.
constexpr unsigned long when = (46ul << 25) | (12ul << 21) | (14ul << 16) | (14ul << 11) | (5ul << 5) | 10;

class RarPeer : public ArchiveWorld {
protected:
    void ExpectSameAsLsar(const std::string& rel)
    {
        SCOPED_TRACE(rel);
        arctest::Listing ours = arctest::ListArchive(Win(rel));
        ASSERT_EQ(ours.first, ArcListOk);
        EXPECT_EQ(ours.type, PackerRar);
        auto theirs = arctest::LsarListing(Host(rel));
        ASSERT_EQ(ours.entries.size(), theirs.size());
        std::string file = Read(rel);
        for (std::size_t i = 0; i < theirs.size(); ++i) {
            const auto& o = ours.entries[i];
            const auto& t = theirs[i];
            SCOPED_TRACE(t.name);
            // lsar marks folders with a trailing '/'; names in RAR's Unicode form are listed by
            // their plain part.
            std::string expect = arctest::Backslashed(t.name);
            // Folders are listed without a trailing separator, so the one from lsar is removed
            // before comparing.
            if (t.Get("Is a directory") == "Yes" && expect.back() == '\\')
                expect.pop_back();
            // The empty test comes first because std::stoul throws on an empty string.
            if (t.Get("RARFlags").empty() || (std::stoul(t.Get("RARFlags")) & 0x200) == 0) {
                EXPECT_EQ(o.name, expect);
            }
            EXPECT_EQ(o.size, t.Bytes("Size"));
            EXPECT_EQ(o.packed, t.Bytes("Compressed size"));
            EXPECT_EQ(arctest::DosText(o.dateTime), arctest::EvenSeconds(t.Get("Last modified")));
            unsigned long attributes = std::stoul(t.Get("RARAttributes"));
            // Host 3 is Unix, where the field holds a file mode: 0x4000 marks a folder, so 0x81A4
            // gives 0x20. For other hosts the low byte is the DOS attribute.
            BYTE expectAttr = t.Get("RAROS") == "3" ? ((attributes & 0x4000) ? 0x10 : 0x20) : BYTE(attributes);
            EXPECT_EQ(o.attr, expectAttr);
            int version = std::stoi(t.Get("RARCompressionVersion"));
            // The low digit is the method, and versions 10 to 19 add 0x10: method 0x33 becomes
            // 0x13 with version 15 but 3 with version 20.
            EXPECT_EQ(o.method, (std::stoi(t.Get("RARCompressionMethod")) & 0x0F) + (version / 10 == 1 ? 0x10 : 0));
            // The block type follows the two CRC bytes; 0x74 shows that the offset points at a
            // file header.
            EXPECT_EQ(file[std::size_t(o.offset) + 2], '\x74');
        }
    }
};

TEST_F(RarPeer, TestDataArchivesMatchLsar)
{
    if (!arctest::HaveProgram("lsar"))
        GTEST_FAIL() << "lsar is needed (scripts/install-deps installs every outside program a test uses)";
    for (const char* name : {"rar-basic.rar", "rar-normal.rar", "rar-subblock.rar", "rar-unicode.rar"}) {
        std::filesystem::copy_file(std::string(KV_TEST_DATA) + "/archive/" + name, Host(name));
        ExpectSameAsLsar(name);
    }
}

TEST_F(RarPeer, BuiltArchiveMatchesLsar)
{
    if (!arctest::HaveProgram("lsar"))
        GTEST_FAIL() << "lsar is needed (scripts/install-deps installs every outside program a test uses)";
    // The three blocks cover a DOS file, a folder (0xE0 in the flags) and a Unix file whose mode
    // must be turned into an attribute.
    Write("built.rar", marker + ArchiveHeader(0) + FileBlock("docs\\read.me", "read me\n", 0, 2, 0x21, when) +
                           FileBlock("docs", "", 0xE0, 2, 0x10, when) +
                           FileBlock("unix.txt", "unix", 0, 3, 0x81A4, when));
    ExpectSameAsLsar("built.rar");
    arctest::Listing ours = arctest::ListArchive(Win("built.rar"));
    ASSERT_EQ(ours.entries.size(), 3u);
    EXPECT_EQ(ours.entries[0].name, "docs\\read.me");
    EXPECT_EQ(ours.entries[0].attr, 0x21);
    EXPECT_EQ(ours.entries[1].attr, 0x10);
    EXPECT_EQ(ours.entries[2].attr, 0x20);
    EXPECT_EQ(arctest::DosText(ours.entries[0].dateTime), "2026-12-14 14:05:20");
}

TEST_F(RarPeer, EncryptedHeadersListNothingAndSayEncrypted)
{
    Write("locked.rar", marker + ArchiveHeader(0x80) + std::string(64, '\x5A'));
    ArchiveSearchRecord rec;
    // The search ends at once, yet the record must still carry the flag: it is how a caller tells
    // a locked archive from an empty one.
    EXPECT_EQ(ArchiveFindFirst(Win("locked.rar").c_str(), rec), ArcListEnd);
    EXPECT_EQ(rec.Flags, ArcFlagEncrypted);
}

TEST_F(RarPeer, VolumesAndPasswordsAreFlagged)
{
    // The first member continues in the next volume; the second began in a previous one and is
    // not listed; the third is encrypted.
    Write("parts.rar", marker + ArchiveHeader(0x01) + FileBlock("first.bin", "abc", 0x02, 2, 0x20, when) +
                           FileBlock("from-before.bin", "x", 0x01, 2, 0x20, when) +
                           FileBlock("secret.bin", "s", 0x04, 2, 0x20, when));
    arctest::Listing ours = arctest::ListArchive(Win("parts.rar"));
    ASSERT_EQ(ours.entries.size(), 2u);
    EXPECT_EQ(ours.entries[0].name, "first.bin");
    // Compared as a whole, so any further flag on this member would fail the test.
    EXPECT_EQ(ours.entries[0].flags, ArcFlagMultiVolume);
    EXPECT_EQ(ours.entries[1].name, "secret.bin");
    EXPECT_TRUE(ours.entries[1].flags & ArcFlagEncrypted);
}

TEST_F(RarPeer, NameFieldIsReadOnlyWithinItsHeader)
{
    // The name size says 400 bytes, but the header and the file end long before.
    std::string f;
    // Written field by field in FileBlock's order, because FileBlock would store the name's true
    // length.
    Put32(f, 0);
    Put32(f, 0);
    f += char(2);
    Put32(f, 0);
    Put32(f, when);
    f += char(20);
    f += char(0x30);
    Put16(f, 400);
    Put32(f, 0x20);
    f += "short";
    // Block computes a valid checksum and a size of 7 + 25 + 5 = 37 bytes, so the false name
    // length is the one thing wrong and five bytes are left for the name.
    Write("cut.rar", marker + ArchiveHeader(0) + Block(0x74, 0x8000, f));
    arctest::Listing ours = arctest::ListArchive(Win("cut.rar"));
    ASSERT_EQ(ours.first, ArcListOk);
    EXPECT_EQ(ours.entries[0].name, "short");
}

} // namespace
