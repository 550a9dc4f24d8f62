// Archive type detection: signatures, volume flags, self-extractors and the zip extension.
#include <gtest/gtest.h>

#include <zlib.h>

#include "archive/arctype.h"
#include "archive/arclist_fixture.h"

namespace {

using arctest::ArchiveWorld;

std::string Le16(unsigned v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
// Low word first, and Le16 puts the low byte first: 0x5A8E7000 becomes 00 70 8E 5A.
std::string Le32(unsigned long v) { return Le16(unsigned(v & 0xFFFF)) + Le16(unsigned(v >> 16)); }

// An ARJ basic header: id, size, the header bytes, their CRC-32, no extended header.
std::string ArjHeader(int fileType, int flags, const std::string& name)
{
    // h collects just the bytes that the size field and the CRC cover; the id and the size itself
    // are put in front later.
    std::string h;
    // Counts the fixed part up to the name: 8 single bytes, 4 for the date, 12 and 6 for the
    // numbers after it, together 30. A field added here has to change this number.
    h += char(30);          // first header size
    h += char(11);
    h += char(1);
    h += char(0);           // host: MS-DOS
    h += char(flags);
    h += char(0);           // method
    h += char(fileType);
    h += char(0);
    h += Le32(0x5A8E7000);  // DOS date-time
    h += Le32(0) + Le32(0) + Le32(0);
    h += Le16(0) + Le16(0x20) + Le16(0);
    // The first zero ends the name, the second is an empty comment. For "a.arj" h is then 30 + 5 +
    // 2 = 37 bytes long, the value written as size.
    h += name + '\0' + '\0';
    std::string out = "\x60\xEA" + Le16(unsigned(h.size())) + h;
    out += Le32(crc32(0, reinterpret_cast<const Bytef*>(h.data()), uInt(h.size())));
    return out + Le16(0);
}

// A level-0 LZH header with its checksum.
std::string LzhHeader(const std::string& name)
{
    std::string body = "-lh0-" + Le32(0) + Le32(0) + Le32(0x5A8E7000) + char(0x20) + char(0) +
                       char(name.size()) + name + Le16(0);
    // Added up in a BYTE, so the sum wraps at 256 as the one-byte checksum field requires.
    BYTE sum = 0;
    for (char c : body)
        sum = BYTE(sum + BYTE(c));
    // Neither leading byte counts itself. "A.TXT" gives a body of 22 + 5 = 27 bytes; since the
    // size has one byte, a name may have at most 233 characters.
    return std::string{char(body.size()), char(sum)} + body;
}

// An MZ stub whose image ends at `imageEnd` (a multiple of 512 plus the remainder).
std::string MzStub(unsigned imageEnd, bool newStyle = false)
{
    std::string mz(64, '\0');
    mz[0] = 'M';
    mz[1] = 'Z';
    // Rounded up, because the last page counts even when partly filled. For 1000 the header says 2
    // pages with 488 bytes in the last: 512 + 488 = 1000.
    unsigned pages = (imageEnd + 511) / 512;
    mz.replace(2, 2, Le16(imageEnd % 512));
    mz.replace(4, 2, Le16(pages));
    // The offset of the relocation table; 0x40 is the mark of a new-style executable, 0x1C that of
    // a plain DOS one.
    mz.replace(24, 2, Le16(newStyle ? 0x40 : 0x1C));
    // Fills up to the image end behind the 64 header bytes. imageEnd must be at least 64, or the
    // header would be cut.
    mz.resize(imageEnd, '\x90');
    return mz;
}

std::string TarBlock(bool checksumAsZeros)
{
    std::string b(512, '\0');
    b.replace(0, 5, "a.txt");
    b.replace(100, 7, "0000644");
    b.replace(124, 11, "00000000000");
    b.replace(136, 11, "14000000000");
    b[156] = '0';
    b.replace(257, 5, "ustar");
    std::string spaces = b;
    // The tar checksum is taken as if its own field held eight spaces, so it is summed over a copy
    // before the field is written.
    spaces.replace(148, 8, "        ");
    unsigned sum = 0;
    for (unsigned char c : spaces)
        sum += c;
    // Eight spaces add 8 * 32 = 256. Taking that off gives the sum of a writer that counted the
    // field as zeros, which detection has to accept as well.
    if (checksumAsZeros)
        sum -= 256;
    char field[8];
    std::snprintf(field, sizeof field, "%06o", sum);
    // Six octal digits and a zero fill 148 to 154, and the space at 155 completes the field.
    b.replace(148, 7, std::string(field, 6) + '\0');
    b[155] = ' ';
    return b;
}

class ArcType : public ArchiveWorld {
protected:
    PackerTypeCode Detect(const std::string& name, const std::string& bytes, BYTE& flag)
    {
        Write(name, bytes);
        return DetectArchiveType(Win(name).c_str(), flag);
    }
};

TEST_F(ArcType, SignaturesAndVolumeFlags)
{
    std::string lzh = LzhHeader("A.TXT");
    struct Row { const char* name; std::string bytes; PackerTypeCode type; BYTE flag; };
    // Content without a signature is a zip by its extension alone, in either case, and then
    // carries VolumeByName; a PK signature counts under another extension too. An ARJ header needs
    // file type 2, and flag 0x04 makes it a first volume. One zero block passes as tar, two do
    // not. Strings holding a zero byte are given a length, as a literal would end there.
    const Row rows[] = {
        {"empty.zip", "", PackerZip, VolumeByName},
        {"empty.dat", "", PackerNone, 0},
        {"Upper.ZIP", "not an archive", PackerZip, VolumeByName},
        {"pk00.bin", "PK00" + std::string(20, 'x'), PackerZip, 0},
        {"span.bin", std::string("PK\x07\x08", 4) + std::string(20, 'x'), PackerZip, VolumeFirst},
        {"local.bin", std::string("PK\x03\x04", 4) + std::string(20, 'x'), PackerZip, 0},
        {"a.arj", ArjHeader(2, 0, "a.arj"), PackerArj, 0},
        {"multi.arj", ArjHeader(2, 0x04, "multi.arj"), PackerArj, VolumeFirst},
        {"notmain.dat", ArjHeader(1, 0, "x"), PackerNone, 0},
        {"a.lzh", lzh, PackerLzh, 0},
        {"a.rar", std::string("Rar!\x1A\x07\x00", 7) + std::string(20, '\0'), PackerRar, 0},
        {"a.uc2", std::string("UC2\x1A", 4) + "x", PackerUc2, 0},
        {"a.gz", std::string("\x1F\x8B\x08", 3), PackerGz, 0},
        {"zeros512.tar", std::string(512, '\0'), PackerTar, 0},
        {"zeros1024.tar", std::string(1024, '\0'), PackerNone, 0},
        {"ustar.tar", TarBlock(false) + std::string(1024, '\0'), PackerTar, 0},
        {"zerosum.tar", TarBlock(true) + std::string(1024, '\0'), PackerTar, 0},
        {"a.ace", std::string(7, '\0') + "**ACE**" + std::string(20, '\0'), PackerAce, 0},
        {"comnone.dat", "-com-" + std::string(20, 'y') + '\0' + std::string("Rar!\x1A\x07\x00", 7) + std::string(30, '\0'),
         PackerNone, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Starts off zero, so the rows expecting 0 also prove that the flag was written, even for
        // PackerNone.
        BYTE flag = 99;
        EXPECT_EQ(Detect(r.name, r.bytes, flag), r.type);
        EXPECT_EQ(flag, r.flag);
    }
}

TEST_F(ArcType, EmbeddedOffsetIsPublishedForFormatsOtherThanZip)
{
    BYTE flag = 0;
    // "-com-loader" and its zero make 12 bytes, so the LZH header starts at offset 12. The zero is
    // added as a string of its own because a literal would lose it.
    std::string prefix = "-com-loader" + std::string(1, '\0');
    EXPECT_EQ(Detect("com.lzh", prefix + LzhHeader("A.TXT") + std::string(10, '\0'), flag), PackerLzh);
    EXPECT_EQ(EmbeddedArchiveOffset, prefix.size());
    // A marker value: detecting a zip leaves the global as it is, so after PackerZip it may still
    // hold the offset of an earlier file.
    EmbeddedArchiveOffset = 777;
    EXPECT_EQ(Detect("plain.zip", std::string("PK\x03\x04", 4) + std::string(30, '\0'), flag), PackerZip);
    EXPECT_EQ(EmbeddedArchiveOffset, 777u);
}

TEST_F(ArcType, DriveRootsAreNeverOpened)
{
    for (const char* root : {"C:", "C:\\", "Z:\\", "\\\\\\server"}) {
        SCOPED_TRACE(root);
        // Unlike a file that is no archive, which sets the flag to 0, these names leave it
        // untouched.
        BYTE flag = 42;
        EXPECT_EQ(DetectArchiveType(root, flag), PackerNone);
        EXPECT_EQ(flag, 42);
    }
}

TEST_F(ArcType, TrailingBackslashNamesTheFile)
{
    Write("x.bin", std::string("PK\x03\x04", 4) + std::string(30, '\0'));
    // The backslash has to be dropped before the file is opened, as x.bin is a file and not a
    // folder.
    EXPECT_EQ(GetArchiveType((Win("x.bin") + "\\").c_str()), PackerZip);
}

TEST_F(ArcType, SelfExtractorWithArjTwoBytesBehindTheImage)
{
    BYTE flag = 0;
    // The image ends at 1000 and the line break takes two bytes, so the ARJ id stands at 1002, not
    // where the MZ header says the image ends.
    EXPECT_EQ(Detect("sfx.exe", MzStub(1000) + "\r\n" + ArjHeader(2, 0, "sfx.arj") + std::string(100, '\0'), flag),
              PackerArj);
    EXPECT_EQ(EmbeddedArchiveOffset, 1002u);
}

TEST_F(ArcType, ScanTakesTheLowerOffsetAndLzhOnATie)
{
    BYTE flag = 0;
    // The image end points at nothing useful, so the forward scan decides.
    std::string lzh = LzhHeader("A.TXT");
    std::string lowerAce = MzStub(600) + std::string(3000, 'z');
    // The ACE header begins 7 bytes before its "**ACE**" text, at 600 + 3000 = 3600. The LZH
    // header follows at 3600 + 14 + 200 = 3814, so the ACE one is lower.
    std::string file = lowerAce + std::string(7, '\0') + "**ACE**" + std::string(200, 'z') + lzh + std::string(3000, 'z');
    EXPECT_EQ(Detect("ace.exe", file, flag), PackerAce);
    EXPECT_EQ(EmbeddedArchiveOffset, lowerAce.size());

    // LZH at offset X and "**ACE**" at X + 7: equal offsets, LZH wins.
    std::string tie = MzStub(600) + std::string(3000, 'z');
    std::string header = lzh;
    header.replace(7, 7, "**ACE**");   // the packed-size field holds the ACE text
    // The changed bytes make the old checksum wrong, and without a new one the header would no
    // longer pass as LZH. The sum leaves out the size and checksum bytes in front.
    std::string body = header.substr(2);
    BYTE sum = 0;
    for (char c : body)
        sum = BYTE(sum + BYTE(c));
    header[1] = char(sum);
    EXPECT_EQ(Detect("tie.exe", tie + header + std::string(3000, 'z'), flag), PackerLzh);
    EXPECT_EQ(EmbeddedArchiveOffset, tie.size());
}

TEST_F(ArcType, HeaderAcrossTwoScanChunksIsFound)
{
    BYTE flag = 0;
    std::string file = MzStub(600);
    // The header is 52 bytes long with this name, so 20 of them lie in the first chunk and 32 in
    // the next. A scan without overlap between chunks would miss it.
    std::size_t at = 62888 - 20;   // the ARJ header straddles the end of the first chunk
    file += std::string(at - file.size(), 'q');
    file += ArjHeader(2, 0, "inside.arj");
    file += std::string(70000, 'q');
    EXPECT_EQ(Detect("straddle.exe", file, flag), PackerArj);
    EXPECT_EQ(EmbeddedArchiveOffset, at);
}

TEST_F(ArcType, NewStyleExecutableWithZipEndRecordInItsTail)
{
    BYTE flag = 0;
    // The end record is 22 bytes, 4 of signature and 18 zeros, and closes the file.
    std::string file = MzStub(600, true) + std::string(5000, 'w') + std::string("PK\x05\x06", 4) + std::string(18, '\0');
    EXPECT_EQ(Detect("win.exe", file, flag), PackerZip);
    // The same tail behind a plain DOS stub. Just the relocation offset in the header differs, and
    // it decides whether the end record counts.
    EXPECT_EQ(Detect("dos.exe", MzStub(600, false) + file.substr(600), flag), PackerNone);
}

TEST_F(ArcType, LevelTwoLzhHeadersLongerThan255Bytes)
{
    std::string h(300, '\0');
    // 300 does not fit the one-byte size of the older headers; here the first two bytes hold it,
    // as 2C 01.
    h.replace(0, 2, Le16(300));
    h.replace(2, 5, "-lh5-");
    h[20] = 2;
    EXPECT_TRUE(IsLzhHeader(std::span<const BYTE>(reinterpret_cast<const BYTE*>(h.data()), h.size())));
    // 21 bytes still include the level byte at index 20, yet a header cut off there has to be
    // refused.
    EXPECT_FALSE(IsLzhHeader(std::span<const BYTE>(reinterpret_cast<const BYTE*>(h.data()), 21)));
}

} // namespace
