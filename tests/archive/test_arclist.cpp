// The listing interface and the readers' edge cases on archives built byte by byte: names made
// usable and flagged when unsafe, ZIP end records, shifts, Zip64 and spanned sets, ACE blocks,
// UC2 lists, LZH extended headers, and lengths that point outside what was read.
#include <gtest/gtest.h>

#include <zlib.h>

#include "archive/arclist.h"
#include "archive/arclist_fixture.h"
#include "archive/arjdir.h"
#include "archive/uc2dir.h"
#include "archive/zipdir.h"
#include "scripted_answers.h"

namespace {

using arctest::ArchiveWorld;

// The masks and shifts put the low byte first whatever the host's byte order, so Le16(0x5455)
// gives the bytes 55 54. Le32 and Le64 build on it, low half first, and bits above the field's
// width are dropped.
std::string Le16(unsigned v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string Le32(unsigned long v) { return Le16(unsigned(v & 0xFFFF)) + Le16(unsigned(v >> 16)); }
std::string Le64(unsigned long long v) { return Le32(unsigned(v & 0xFFFFFFFF)) + Le32(unsigned(v >> 32)); }

// Written through Le32 this puts 0x7000 first and 0x5D8E second, which are the time and date
// halves of a DOS stamp in that order.
constexpr unsigned long dosWhen = 0x5D8E7000;

// The constructor lets a test write a member as a brace list with flags and extra field optional.
// Host and attribute are not parameters and keep their defaults unless set on the object
// afterwards.
struct ZipMember {
    ZipMember(std::string n, std::string d, unsigned f = 0, std::string extra = std::string())
        : name(std::move(n)), data(std::move(d)), flags(f), centralExtra(std::move(extra))
    {
    }
    std::string name;
    std::string data;
    unsigned flags = 0;
    // Goes into the central directory entry alone; the local header is written with an extra
    // length of 0.
    std::string centralExtra;
    // Becomes the high byte of the "version made by" field, above the fixed 20.
    int host = 0;
    BYTE attr = 0x20;
};

// A ZIP with stored members: local headers, central directory, end record (with a comment).
std::string BuildZip(const std::vector<ZipMember>& members, const std::string& comment = "")
{
    std::string body, central;
    for (const ZipMember& m : members) {
        // Taken before the local header is appended, so it is the position where this member's
        // header begins; the central entry repeats it as its last fixed field.
        unsigned long offset = body.size();
        unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(m.data.data()), uInt(m.data.size()));
        // The fixed part is 30 bytes and the name and data follow directly. Packed and plain size
        // are equal because method 0 stores the data unchanged.
        body += std::string("PK\x03\x04", 4) + Le16(10) + Le16(m.flags) + Le16(0) + Le32(dosWhen) + Le32(crc) +
                Le32(m.data.size()) + Le32(m.data.size()) + Le16(unsigned(m.name.size())) + Le16(0) + m.name + m.data;
        // The fixed part is 46 bytes, with the packed size at 20, the plain size at 24 and the
        // local header offset at 42. Tests below patch those positions, so a change of layout here
        // must be carried over to them.
        central += std::string("PK\x01\x02", 4) + Le16(unsigned(m.host << 8) | 20) + Le16(10) + Le16(m.flags) +
                   Le16(0) + Le32(dosWhen) + Le32(crc) + Le32(m.data.size()) + Le32(m.data.size()) +
                   Le16(unsigned(m.name.size())) + Le16(unsigned(m.centralExtra.size())) + Le16(0) + Le16(0) +
                   Le16(0) + Le32(m.attr) + Le32(offset) + m.name + m.centralExtra;
    }
    // Both member counts are equal and both disk numbers 0, which describes a set of one disk. The
    // directory starts right behind the local part, so its offset is body.size().
    std::string end = std::string("PK\x05\x06", 4) + Le16(0) + Le16(0) + Le16(unsigned(members.size())) +
                      Le16(unsigned(members.size())) + Le32(central.size()) + Le32(body.size()) +
                      Le16(unsigned(comment.size())) + comment;
    return body + central + end;
}

TEST(ArchiveNames, MadeUsableAsFileNames)
{
    struct Row { const char* stored; const char* listed; bool unsafe; };
    // A colon survives just in "D:z", where it follows a single capital, and that name is flagged;
    // in "x:y" and "abc:def" it becomes an underscore. Two dots count as unsafe when they are a
    // whole path component, so "a..b/..c" passes while "dir/.." does not.
    const Row rows[] = {
        {"docs/read.me", "docs\\read.me", false}, {"x:y", "x_y", false}, {"D:z", "D:z", true},
        {"a*b?c<d>e|f", "a_b_c_d_e_f", false}, {"abc:def", "abc_def", false}, {"../up.txt", "..\\up.txt", true},
        {"a/../../b", "a\\..\\..\\b", true}, {"/etc/passwd", "\\etc\\passwd", true}, {"a..b/..c", "a..b\\..c", false},
        {"dir/..", "dir\\..", true}, {"\\\\server\\share", "\\\\server\\share", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stored);
        std::string name = r.stored;
        // Works in place on the string's buffer. The comparison below covers the string's full
        // length, so each listed form has to be as long as its stored one: characters are
        // exchanged, not removed.
        SanitizeArchiveName(name.data());
        EXPECT_EQ(name, r.listed);
        // Asked after the clean-up, so the check sees backslashes where the stored name had
        // slashes.
        EXPECT_EQ(IsUnsafeArchiveName(name.c_str()), r.unsafe);
    }
}

class ZipEdges : public ArchiveWorld {};

// The volumes of an ARJ set are counted in the extension after the first volume.
TEST(ArjVolumeNames, EachVolumeNamesTheNext)
{
    // The upper-case rows pin down that the new extension keeps the letter case of the old one:
    // ".ARJ" leads to ".A01", ".arj" to ".a01".
    const struct {
        const char* name;
        const char* next;   // "" when there is none
    } rows[] = {
        {"c:\\d\\split.arj", "c:\\d\\split.a01"},
        {"C:\\D\\SPLIT.ARJ", "C:\\D\\SPLIT.A01"},
        {"c:\\d\\split.a01", "c:\\d\\split.a02"},
        {"c:\\d\\split.a09", "c:\\d\\split.a10"},  // the carry into the tens
        {"C:\\D\\SPLIT.A19", "C:\\D\\SPLIT.A20"},
        {"c:\\d\\setup.exe", "c:\\d\\setup.a01"},  // a self-extracting first volume
        {"c:\\d\\split.a99", ""},                 // no volume after the 99th
        {"c:\\d.x\\split", ""},                   // no extension: the dot is the folder's
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(NextArjVolumeName(r.name), r.next);
    }
}

TEST_F(ZipEdges, EmptyArchiveAndEndRecordWithComment)
{
    // Four signature bytes and 18 zeros make the 22-byte end record with no members, no directory
    // and no comment. Cutting it to 20 bytes below removes the comment length so that another can
    // be put there.
    std::string end = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    Write("empty.zip", end);
    EXPECT_EQ(arctest::ListArchive(Win("empty.zip")).first, ArcListEnd);
    // An end record without members is an empty archive only when it is the whole file; with a
    // comment behind it the file is no archive. (The world runs the layer in DOS mode, where a
    // long name is not found at all, so the name is a short one.)
    Write("comment.zip", end.substr(0, 20) + Le16(5) + "hello");
    EXPECT_EQ(arctest::ListArchive(Win("comment.zip")).first, ArcListNotArchive);
    // These are the same bytes that gave ArcListEnd as "empty.zip", so the different result comes
    // from the name alone: "commented" has nine letters, one more than a short name holds.
    Write("commented.zip", end);
    EXPECT_EQ(arctest::ListArchive(Win("commented.zip")).first, ArcListReadError)
        << "DOS mode sees only the short alias of a long name";
}

TEST_F(ZipEdges, NamesFromTheDirectoryAreSanitisedAndFlagged)
{
    Write("names.zip", BuildZip({{"docs/read.me", "1"}, {"x:y", "2"}, {"D:z", "3"}, {"../evil", "4"}}));
    auto l = arctest::ListArchive(Win("names.zip"));
    ASSERT_EQ(l.entries.size(), 4u);
    EXPECT_EQ(l.entries[0].name, "docs\\read.me");
    EXPECT_EQ(l.entries[1].name, "x_y");
    EXPECT_EQ(l.entries[2].name, "D:z");
    EXPECT_TRUE(l.entries[2].unsafe);
    EXPECT_EQ(l.entries[3].name, "..\\evil");
    EXPECT_TRUE(l.entries[3].unsafe);
}

TEST_F(ZipEdges, Utf8FlagAndOemNames)
{
    // Flag 0x0800 marks a name as UTF-8. The third member holds valid UTF-8 without that flag, so
    // each of its bytes must be converted as a CP437 character: C3 and A9 become two line-drawing
    // signs rather than one accented letter.
    Write("cs.zip", BuildZip({{"caf\xC3\xA9.txt", "u", 0x0800}, {"caf\x82.txt", "o"}, {"\xC3\xA9t\xC3\xA9", "n"}}));
    auto l = arctest::ListArchive(Win("cs.zip"));
    ASSERT_EQ(l.entries.size(), 3u);
    EXPECT_EQ(l.entries[0].name, "caf\xC3\xA9.txt");       // UTF-8 flag: as stored
    EXPECT_EQ(l.entries[1].name, "caf\xC3\xA9.txt");       // CP437 0x82 is e acute
    EXPECT_EQ(l.entries[2].name, "\xE2\x94\x9C\xE2\x8C\x90t\xE2\x94\x9C\xE2\x8C\x90");   // no flag: OEM
}

TEST_F(ZipEdges, EmptyNameIsSkippedOnceTwoEndTheListing)
{
    // The nameless member "a" is passed over, as "kept.txt" behind it is still listed. The
    // adjacent pair "c" and "d" stops the listing, so "lost.txt" is not reached although the end
    // record counts five members.
    Write("skip.zip", BuildZip({{"", "a"}, {"kept.txt", "b"}, {"", "c"}, {"", "d"}, {"lost.txt", "e"}}));
    auto l = arctest::ListArchive(Win("skip.zip"));
    ASSERT_EQ(l.first, ArcListOk);
    ASSERT_EQ(l.entries.size(), 1u);
    EXPECT_EQ(l.entries[0].name, "kept.txt");
}

TEST_F(ZipEdges, Zip64BlockThatIsNotFirstStillGivesSizes)
{
    // A 5-byte block with another id comes first, so the reader has to step over 4 + 5 bytes to
    // find the block with id 1. That one holds 24 bytes: plain size, packed size, header offset,
    // each 8 bytes.
    std::string extra = Le16(0x5455) + Le16(5) + std::string(5, '\x01') + Le16(1) + Le16(24) +
                        Le64(0x123456789ULL) + Le64(0x23456789AULL) + Le64(0x3456789ABULL);
    std::string zip = BuildZip({{"big.bin", "x", 0, extra}});
    // Mark the three 32-bit fields of the central entry as "in the Zip64 block".
    std::size_t central = zip.find(std::string("PK\x01\x02", 4));
    // Eight bytes from 20 cover the packed and the plain size together; the offset field at 42 is
    // separate. All ones in a 32-bit field is what sends the reader to the Zip64 value.
    zip.replace(central + 20, 8, std::string(8, '\xFF'));
    zip.replace(central + 42, 4, std::string(4, '\xFF'));
    Write("z64.zip", zip);
    auto l = arctest::ListArchive(Win("z64.zip"));
    ASSERT_EQ(l.entries.size(), 1u);
    EXPECT_EQ(l.entries[0].size, 0x123456789ULL);
    EXPECT_EQ(l.entries[0].packed, 0x23456789AULL);
    // The offset lies far beyond this small file, so the test also shows that listing an entry
    // does not depend on its local header being there.
    EXPECT_EQ(l.entries[0].offset, 0x3456789ABLL);
}

TEST_F(ZipEdges, ExtraFieldBlockLongerThanTheFieldIsIgnored)
{
    // The block claims 400 bytes while 8 follow. If the reader trusted the id and took the value
    // anyway, the size would come out as 7; the expected 0xFFFFFFFF is the unreplaced 32-bit
    // field.
    std::string extra = Le16(1) + Le16(400) + Le64(7);
    std::string zip = BuildZip({{"a.bin", "x", 0, extra}});
    std::size_t central = zip.find(std::string("PK\x01\x02", 4));
    zip.replace(central + 24, 4, std::string(4, '\xFF'));
    Write("bad64.zip", zip);
    auto l = arctest::ListArchive(Win("bad64.zip"));
    ASSERT_EQ(l.entries.size(), 1u);
    EXPECT_EQ(l.entries[0].size, 0xFFFFFFFFu);
}

TEST_F(ZipEdges, DirectoryOffsetBehindTheEndRecordIsRefused)
{
    std::string zip = BuildZip({{"a", "1"}});
    std::size_t end = zip.find(std::string("PK\x05\x06", 4));
    // Position 16 of the end record is the directory offset. The new value is far past the end of
    // the file, and any negative result is accepted as the refusal.
    zip.replace(end + 16, 4, Le32(0x7FFFFFF0));
    Write("far.zip", zip);
    EXPECT_LT(arctest::ListArchive(Win("far.zip")).first, 0);
}

TEST_F(ZipEdges, DirectoryOnAnotherDiskIsAskedFor)
{
    // Disk 2 (this file) holds the end record and the directory entry of "late.txt"; the
    // directory starts on disk 1 with "early.txt". The prompt swaps in the other disk.
    std::string disk1Entry = BuildZip({{"early.txt", "e"}});
    std::string centralEarly = disk1Entry.substr(disk1Entry.find(std::string("PK\x01\x02", 4)));
    centralEarly.resize(centralEarly.find(std::string("PK\x05\x06", 4)));
    std::string last = BuildZip({{"late.txt", "l"}});
    std::string centralLate = last.substr(last.find(std::string("PK\x01\x02", 4)));
    centralLate.resize(centralLate.find(std::string("PK\x05\x06", 4)));
    // The fields are this disk 2, directory on disk 1, one entry here, two in total. The directory
    // offset 40 refers to disk 1, where 40 filler bytes stand before the entry of "early.txt".
    std::string end = std::string("PK\x05\x06", 4) + Le16(2) + Le16(1) + Le16(1) + Le16(2) +
                      Le32(centralLate.size() + centralEarly.size()) + Le32(40) + Le16(0);
    Write("set.zip", centralLate + end);
    Write("disk1.bin", std::string(40, 'd') + centralEarly + std::string(std::string("PK\x05\x06", 4)) +
                           std::string(18, '\0'));
    kvtest::ScriptedAnswers answers;
    answers.disks.push_back([this](const NextDiskQuestion&, std::string* path) {
        EXPECT_EQ(path, nullptr) << "the listing asks for the disk, not for a path";
        // The rename replaces the file under the same name, as a change of floppy would. Reading
        // "early.txt" therefore requires the reader to fetch its data from the new "set.zip", not
        // from what it held before.
        std::filesystem::rename(root_ + "/disk1.bin", root_ + "/set.zip");
        return true;
    });
    auto l = arctest::ListArchive(Win("set.zip"));
    ASSERT_EQ(l.first, ArcListOk);
    ASSERT_EQ(l.entries.size(), 2u);
    // The entry on the disk at hand is listed first and the one from the disk asked for second,
    // though the directory begins with the latter.
    EXPECT_EQ(l.entries[0].name, "late.txt");
    EXPECT_EQ(l.entries[1].name, "early.txt");
    // The end record names disk 1, counted from zero, so the user is asked for number 2. The
    // comparison also shows that there was a single question.
    EXPECT_EQ(answers.asked, std::vector<std::string>{"disk 2 Please insert disk number 2!"});
    EXPECT_TRUE(l.entries[0].flags & ArcFlagMultiVolume);
}

TEST_F(ZipEdges, MissingEndRecordWalksLocalHeadersOnlyWhenAsked)
{
    std::string zip = BuildZip({{"one.txt", "1111"}, {"two.txt", "22"}});
    // Cutting at the first central signature leaves the two local headers with their data and
    // nothing else.
    Write("cut.zip", zip.substr(0, zip.find(std::string("PK\x01\x02", 4))));
    EXPECT_EQ(arctest::ListArchive(Win("cut.zip")).first, ArcListNotArchive);
    OpenPartial = true;
    auto l = arctest::ListArchive(Win("cut.zip"));
    // Reset before the assertions, because a failing ASSERT leaves the function at once and the
    // global would stay set for the tests that follow.
    OpenPartial = false;
    ASSERT_EQ(l.entries.size(), 2u);
    EXPECT_EQ(l.entries[1].name, "two.txt");
    // The second header starts after the first one's 30 fixed bytes, the 7 of "one.txt" and 4 of
    // data, at 41.
    EXPECT_EQ(l.entries[1].offset, 30 + 7 + 4);
}

class OtherFormats : public ArchiveWorld {};

// An ACE block: CRC-16, header size, type, flags, then the fields.
std::string AceBlock(int type, unsigned flags, const std::string& fields)
{
    // The header size counts type, flags and fields, but not itself or the checksum. The checksum
    // is the low half of zlib's CRC-32 over the same bytes.
    std::string rest = char(type) + Le16(flags) + fields;
    unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(rest.data()), uInt(rest.size()));
    return Le16(unsigned(crc & 0xFFFF)) + Le16(unsigned(rest.size())) + rest;
}

std::string AceFile(const std::string& name, const std::string& data, unsigned flags, unsigned long dosTime)
{
    // The packed size comes first and the plain size, made 10 larger on purpose, second, so a
    // reader that swaps them is caught. The byte pair 1, 3 is there for the method, which is
    // expected to be the 3.
    std::string f = Le32(data.size()) + Le32(data.size() + 10) + Le32(dosTime) + Le32(0x21) + Le32(0) +
                    std::string{char(1), char(3)} + Le16(0) + Le16(0) + Le16(unsigned(name.size())) + name;
    // Flag 1 goes with a leading field that gives the number of bytes behind the header; the
    // reader needs it to find the next block.
    return AceBlock(1, flags | 1, f) + data;
}

TEST_F(OtherFormats, AceBuiltByteByByte)
{
    std::string main = AceBlock(0, 0, "**ACE**" + std::string{char(20), char(20), char(2), char(0)} + Le32(0) +
                                          std::string(8, '\0'));
    // A block of another type between two files. Its first field announces the 3 bytes "abc",
    // which must be skipped together with the header or "secret.txt" would not be found.
    std::string other = AceBlock(5, 1, Le32(3) + std::string(32, 'o')) + "abc";
    Write("t.ace", main + AceFile("docs/a.txt", "hello", 0, dosWhen) + other +
                       AceFile("secret.txt", "s", 0x4000, dosWhen) + AceFile("split.txt", "p", 0x2000, dosWhen));
    auto l = arctest::ListArchive(Win("t.ace"));
    ASSERT_EQ(l.first, ArcListOk);
    EXPECT_EQ(l.type, PackerAce);
    ASSERT_EQ(l.entries.size(), 3u);
    EXPECT_EQ(l.entries[0].name, "docs\\a.txt");
    EXPECT_EQ(l.entries[0].size, 15u);
    EXPECT_EQ(l.entries[0].packed, 5u);
    EXPECT_EQ(l.entries[0].attr, 0x21);
    EXPECT_EQ(l.entries[0].method, 3);
    EXPECT_EQ(l.entries[0].dateTime, dosWhen);
    // The offset is that of the file's block header, directly behind the main block, and not that
    // of its data.
    EXPECT_EQ(l.entries[0].offset, std::int64_t(main.size()));
    EXPECT_EQ(l.entries[1].flags, ArcFlagEncrypted);
    EXPECT_EQ(l.entries[2].flags, ArcFlagMultiVolume | ArcFlagContinued);
}

TEST_F(OtherFormats, AceNameLongerThanItsHeaderIsCut)
{
    std::string main = AceBlock(0, 0, "**ACE**" + std::string(16, '\0'));
    // Same layout as in AceFile, but the name length says 3000 while the header ends after two
    // letters. The name has to stop at the header's end.
    std::string f = Le32(0) + Le32(0) + Le32(dosWhen) + Le32(0x20) + Le32(0) + Le32(0) + Le16(0) + Le16(3000) + "ab";
    Write("cut.ace", main + AceBlock(1, 1, f));
    auto l = arctest::ListArchive(Win("cut.ace"));
    ASSERT_EQ(l.entries.size(), 1u);
    EXPECT_EQ(l.entries[0].name, "ab");
}

TEST_F(OtherFormats, Uc2ListFileLinesBecomeEntries)
{
    std::string list =
        "LIST [\\]\r\n"
        "   FILE\r\n"
        "      NAME=[READ.ME]\r\n"
        "      SIZE=1234\r\n"
        "      DATE(MDY)=12 14 1996\r\n"
        "      TIME(HMS)=14 05 20\r\n"
        "      ATTRIB=AR\r\n"
        "      VERSION=0\r\n"
        "   DIR\r\n"
        "      NAME=[DOCS]\r\n"
        "LIST [\\DOCS]\r\n"
        "   FILE\r\n"
        "      NAME=[A\x82.TXT]\r\n"
        "      SIZE=5\r\n"
        "      VERSION=2\r\n"
        "END\r\n";
    Write("list.tmp", list);
    ArchiveSearchRecord rec;
    // The second argument is a fallback time: the file in DOCS has no DATE or TIME line and is
    // expected to carry it. A successful call has already filled the first record, hence the
    // do-while loop.
    ASSERT_EQ(Uc2ListFromFile(Win("list.tmp").c_str(), 0x21AB0000, rec), ArcListOk);
    std::vector<std::string> names;
    do {
        names.push_back(rec.Name);
        if (names.size() == 1) {
            EXPECT_EQ(rec.Size, 1234u);
            // The letters A and R combine to archive 0x20 plus read-only 0x01.
            EXPECT_EQ(rec.Attr, 0x21);
            EXPECT_EQ(arctest::DosText(rec.DateTime), "1996-12-14 14:05:20");
        }
        if (names.size() == 2) {
            EXPECT_EQ(rec.Attr, 0x10);
        }
        if (names.size() == 3) {
            EXPECT_EQ(rec.DateTime, 0x21AB0000u);
        }
    } while (ArchiveFindNext(rec) == ArcListOk);
    // A directory gets a trailing backslash, and files after "LIST [\DOCS]" get that path in
    // front. Version 2 is appended as ";2", while version 0 adds nothing.
    EXPECT_EQ(names, (std::vector<std::string>{"READ.ME", "DOCS\\", "DOCS\\A\xC3\xA9.TXT;2"}));
    // The check for the removed list file comes after this call; by then the file must be gone.
    ArchiveFindClose(rec);
    EXPECT_FALSE(std::filesystem::exists(Host("list.tmp")));   // the list file is removed
}

TEST_F(OtherFormats, Uc2ArchivesAreNotListedWithoutTheirProgram)
{
    Write("a.uc2", std::string("UC2\x1A", 4) + std::string(40, '\0'));
    // The signature is present, yet the result is the one for a file that is no archive. The next
    // line names the type outright, so a missing file shows up as a read error instead.
    EXPECT_EQ(arctest::ListArchive(Win("a.uc2")).first, ArcListNotArchive);
    EXPECT_EQ(arctest::ListArchive(Win("missing.uc2"), PackerUc2).first, ArcListReadError);
}

// A level-1 LZH header whose directory extended header holds "DOCS" and 0xFF.
std::string LzhLevel1(const std::string& name, const std::string& dir, const std::string& data)
{
    std::string ext = char(2) + dir;   // type 2, then the name; the next size follows it
    // Counts the type byte, the directory and the two bytes of the next size. For "DOCS" and 0xFF
    // that is 1 + 5 + 2 = 8.
    unsigned extSize = unsigned(ext.size() + 2);
    // A level-1 header's packed size includes the extended headers: for "hello" the field holds 5
    // + 8 = 13, and the listing must subtract 8 again to report 5.
    std::string base = "-lh0-" + Le32(data.size() + extSize) + Le32(data.size()) + Le32(dosWhen) + char(0x20) +
                       char(1) + char(name.size()) + name + Le16(0) + char('M') + Le16(extSize);
    BYTE sum = 0;
    for (char c : base)
        sum = BYTE(sum + BYTE(c));
    // Header size and checksum are one byte each and cover just the base part, which is 25 bytes
    // plus the name, so names must stay within 230 characters. The zero after the extended header
    // ends the chain.
    return std::string{char(base.size()), char(sum)} + base + ext + Le16(0) + data;
}

TEST_F(OtherFormats, LzhLevelOneDirectoryHeader)
{
    std::string first = LzhLevel1("A.TXT", "DOCS\xFF", "hello");
    // The single zero byte stands where the next header size would be and ends the archive.
    Write("l1.lzh", first + LzhLevel1("B.TXT", "", "x") + std::string(1, '\0'));
    auto l = arctest::ListArchive(Win("l1.lzh"));
    ASSERT_EQ(l.first, ArcListOk);
    ASSERT_EQ(l.entries.size(), 2u);
    EXPECT_EQ(l.entries[0].name, "DOCS\\A.TXT");
    EXPECT_EQ(l.entries[0].packed, 5u);
    EXPECT_EQ(l.entries[0].method, 0);
    EXPECT_EQ(l.entries[1].offset, std::int64_t(first.size()));
    // Behind a "-com-" loader the same archive is listed from its embedded offset.
    std::string loader = "-com-stub" + std::string(1, '\0');
    Write("com.lzh", loader + first + std::string(1, '\0'));
    auto c = arctest::ListArchive(Win("com.lzh"));
    ASSERT_EQ(c.entries.size(), 1u);
    EXPECT_EQ(c.entries[0].offset, std::int64_t(loader.size()));
}

TEST_F(OtherFormats, GzipNameWithoutItsZeroIsNotRead)
{
    // Flag byte 8 announces a stored name, but 9000 letters follow without a terminating zero. The
    // listing then falls back on the archive's own name without its extension.
    std::string gz = std::string("\x1F\x8B\x08\x08", 4) + Le32(0) + char(0) + char(3) + std::string(9000, 'N');
    Write("long.gz", gz);
    auto l = arctest::ListArchive(Win("long.gz"));
    ASSERT_EQ(l.first, ArcListOk);
    EXPECT_EQ(l.entries[0].name, "long");
}

TEST_F(OtherFormats, TruncatedHeadersEndTheListing)
{
    struct Row { const char* name; std::string bytes; PackerTypeCode preset; };
    // Each header promises more than the file holds: ARJ 2500 bytes with 40 present, RAR a block
    // of 0xFFFF with 7, TAR one byte short of a 512-byte block, LZH 0x30 with 25 behind its first
    // two bytes. Explicit lengths keep the embedded zeros in the strings.
    const Row rows[] = {
        {"cut.arj", std::string("\x60\xEA", 2) + Le16(2500) + std::string(40, '\x1E'), PackerArj},
        {"cut.rar", std::string("Rar!\x1A\x07\x00", 7) + std::string("\0\0\x74\0\x80\xFF\xFF", 7), PackerRar},
        {"cut.tar", std::string(511, 'x'), PackerTar},
        {"cut.lzh", std::string("\x30\x00-lh0-", 7) + std::string(20, '\0'), PackerLzh},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Write(r.name, r.bytes);
        // The preset names the format, so the refusal is tested in that format's reader instead of
        // depending on recognition of the damaged file.
        auto l = arctest::ListArchive(Win(r.name), r.preset);
        EXPECT_NE(l.first, ArcListOk);
        EXPECT_TRUE(l.entries.empty());
    }
}

} // namespace
