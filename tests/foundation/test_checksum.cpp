/*
 * Checks the CRC-32 and Adler-32 routines against known values, zlib and python3, then the
 * creation of directories and files along a path. The checksum tests go through two small helpers
 * that add the start value and, for CRC-32, the final inversion, since the update routines work on
 * a bare running value. Buffers come from a seeded generator, so a failure repeats with the same
 * bytes. The path tests run in a fresh file-system world and read two results that the calls leave
 * behind: LastFileError and the list of added directories, which is emptied by reading it.
 */
#include "foundation/checksum.h"
#include "foundation/fileio.h"
#include "foundation/treequeue.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include <optional>

#include "testworld.h"

namespace {

// Gives the usual zip value: Crc32Update neither sets the start value nor inverts the result, so
// both the all-ones start and the final XOR are done here.
DWORD ZipCrc(const void* data, std::size_t n)
{
    DWORD crc = 0xFFFFFFFFu;
    Crc32Update(data, n, crc);
    return crc ^ 0xFFFFFFFFu;
}

DWORD Adler(const void* data, std::size_t n)
{
    // The start value 0 is wrong on purpose: the call with a null buffer must replace it with 1,
    // the Adler-32 start, before the data is added.
    DWORD a = 0;
    Adler32Update(a, 0, nullptr);
    Adler32Update(a, n, data);
    return a;
}

// The same n and seed give the same bytes on each run; only the low byte of each generator value
// is kept.
std::vector<BYTE> RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<BYTE> v(n);
    for (auto& b : v)
        b = static_cast<BYTE>(gen());
    return v;
}

// Lengths around the 8-byte step of the CRC loop and the 5552-byte chunk of Adler-32.
const std::size_t PeerLengths[] = {0, 1, 7, 8, 9, 15, 16, 17, 5551, 5552, 5553, 11104, 11105,
                                   16384, 16385, 32768 + 9, 40000};

} // namespace

TEST(Checksum, TableIsTheReflectedZipTable)
{
    DWORD built[256];
    BuildCrc32Table(built);
    for (DWORD i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        // One byte from a running value of 0 gives the byte's table entry.
        DWORD crc = 0;
        // With a running value of 0 the table index is the byte itself and the shifted remainder
        // is 0, so the result is exactly entry i. That lets one step be compared both with zlib's
        // table and with the one built here.
        Crc32UpdateByte(static_cast<BYTE>(i), crc);
        EXPECT_EQ(crc, static_cast<DWORD>(get_crc_table()[i]));
        EXPECT_EQ(built[i], crc);
    }
}

TEST(Checksum, PublishedCheckValues)
{
    InitChecksumUnit();
    EXPECT_EQ(ZipCrc("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Adler("Wikipedia", 9), 0x11E60398u);
}

// An inversion hidden in the update would turn 0 into something else even for an empty buffer. The
// second half checks that the single-byte routine and the buffer routine take the same step from
// the same start.
TEST(Checksum, UpdateNeverInverts)
{
    DWORD crc = 0;
    Crc32Update("", 0, crc);
    EXPECT_EQ(crc, 0u);
    Crc32UpdateByte(0, crc);
    EXPECT_EQ(crc, 0u); // table[0] is 0: no inversion on the way in or out
    crc = 0xFFFFFFFFu;
    Crc32UpdateByte('1', crc);
    DWORD crc2 = 0xFFFFFFFFu;
    Crc32Update("1", 1, crc2);
    EXPECT_EQ(crc, crc2);
}

// Two calls that add no data differ: a count of 0 with a real buffer leaves the value alone, while
// a null buffer sets it to 1 whatever the count, here 100.
TEST(Checksum, AdlerCountZeroKeepsValueNullBufferRestarts)
{
    DWORD a = 0x12345678u;
    const char byte = 'x';
    Adler32Update(a, 0, &byte);
    EXPECT_EQ(a, 0x12345678u);
    Adler32Update(a, 100, nullptr);
    EXPECT_EQ(a, 1u);
}

// Every byte 0xFF is the worst case for the sums within a chunk.
TEST(Checksum, AdlerWorstCaseBytesMatchZlib)
{
    // The buffer has 5552 * 4 + 3 = 22211 bytes, so the two longest lengths, 32777 and 40000, are
    // skipped below.
    const std::vector<BYTE> ff(5552 * 4 + 3, 0xFF);
    for (std::size_t n : PeerLengths) {
        if (n > ff.size())
            continue;
        SCOPED_TRACE(n);
        EXPECT_EQ(Adler(ff.data(), n), adler32(1, ff.data(), static_cast<uInt>(n)));
    }
}

TEST(Checksum, PiecesGiveTheSameValueAsOneBuffer)
{
    // The length 30011 is no multiple of the piece sizes other than 1, so each of those runs ends
    // in a short piece. With 5552, for example, five full pieces leave 2251 bytes.
    const auto data = RandomBytes(30011, 7);
    const DWORD wholeCrc = ZipCrc(data.data(), data.size());
    const DWORD wholeAdler = Adler(data.data(), data.size());
    for (std::size_t piece : {1u, 3u, 8u, 13u, 5552u, 5553u, 8191u}) {
        SCOPED_TRACE(piece);
        // The running values are carried from piece to piece without being finished; the CRC is
        // inverted once, after the last piece.
        DWORD crc = 0xFFFFFFFFu;
        DWORD adler = 1;
        for (std::size_t at = 0; at < data.size(); at += piece) {
            const std::size_t n = std::min(piece, data.size() - at);
            Crc32Update(data.data() + at, n, crc);
            Adler32Update(adler, n, data.data() + at);
        }
        EXPECT_EQ(crc ^ 0xFFFFFFFFu, wholeCrc);
        EXPECT_EQ(adler, wholeAdler);
    }
}

TEST(Checksum, UnalignedBuffersGiveTheSameValue)
{
    const auto data = RandomBytes(1000, 3);
    const DWORD expected = ZipCrc(data.data(), data.size());
    // The eight spare bytes leave room for the largest shift, 7, behind the 1000 bytes of data.
    std::vector<BYTE> shifted(data.size() + 8);
    for (std::size_t off = 1; off < 8; ++off) {
        SCOPED_TRACE(off);
        std::copy(data.begin(), data.end(), shifted.begin() + static_cast<std::ptrdiff_t>(off));
        EXPECT_EQ(ZipCrc(shifted.data() + off, data.size()), expected);
    }
}

// Every length from 0 to 300 and some long ones, at odd offsets, from several start values: each
// method this processor has (forced), the table path and zlib agree. The lengths cross the first
// step of each folding method (64 and 256 bytes) and each of their rounds.
TEST(Checksum, EveryMethodAgreesWithTheTableAndZlib)
{
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 300; ++n)
        lengths.push_back(n);
    for (std::size_t n : {511u, 512u, 513u, 1023u, 1024u, 4097u, 65536u + 7u, (1u << 20) + 13u})
        lengths.push_back(n);
    // The longest read is 2^20 + 13 bytes from offset 33, which ends at 2^20 + 46 and so stays
    // inside the 64 spare bytes.
    const auto data = RandomBytes((1u << 20) + 64, 5);
    for (Crc32Method method : {Crc32Method::Table, Crc32Method::Fold16, Crc32Method::Fold64}) {
        // A method the processor lacks is not skipped silently: the forced call must return false
        // and leave the running value as it was.
        if (!Crc32HasMethod(method)) {
            DWORD untouched = 0x5A5A5A5Au;
            EXPECT_FALSE(Crc32UpdateWith(method, data.data(), 300, untouched));
            EXPECT_EQ(untouched, 0x5A5A5A5Au);
            continue;
        }
        for (std::size_t off : {0u, 1u, 3u, 7u, 13u, 33u}) {
            for (std::size_t n : lengths) {
                SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(method) << " offset "
                                                << off << " length " << n);
                const BYTE* p = data.data() + off;
                // zlib's crc32 starts from 0 and does both inversions itself, so the forced value
                // starts at all ones and is inverted before the comparison.
                const auto zlib = static_cast<DWORD>(crc32(0, p, static_cast<uInt>(n)));
                DWORD forced = 0xFFFFFFFFu;
                ASSERT_TRUE(Crc32UpdateWith(method, p, n, forced));
                ASSERT_EQ(forced ^ 0xFFFFFFFFu, zlib);
                ASSERT_EQ(ZipCrc(p, n), zlib);
                // These starts are raw running values, so the table method serves as the reference
                // here. They show that a method folds in whatever value it is given, not just the
                // all-ones start.
                for (DWORD start : {0u, 0x12345678u}) {
                    DWORD viaMethod = start;
                    DWORD table = start;
                    ASSERT_TRUE(Crc32UpdateWith(method, p, n, viaMethod));
                    ASSERT_TRUE(Crc32UpdateWith(Crc32Method::Table, p, n, table));
                    ASSERT_EQ(viaMethod, table) << "start " << start;
                }
            }
        }
    }
}

// Buffers of 8 MiB and more are read from memory: the bytes up to the first whole 64-byte line go
// by the table, and the rounds prefetch 8 KiB ahead until the last 8 KiB. Every start within a
// line and ends on both sides of those borders give zlib's value.
TEST(Checksum, BuffersFromMemoryAgreeWithZlib)
{
    constexpr std::size_t fromMemory = 8u << 20;
    // The spare 16384 bytes cover the worst case, an offset of up to 63 plus 8192 + 255 bytes
    // beyond the 8 MiB.
    const auto data = RandomBytes(fromMemory + 16384, 9);
    // Turns a wanted position within a 64-byte line into an offset from data. The subtraction may
    // wrap, which does no harm because 64 divides the range of the unsigned type. If the buffer
    // starts at position 16 and 1 is wanted, (1 - 16) mod 64 is 49, and 16 + 49 = 65 lies at
    // position 1 of the next line.
    const auto lineOffset = [&](std::size_t off) {
        return (off - reinterpret_cast<std::uintptr_t>(data.data())) % 64;
    };
    for (std::size_t start : {0u, 1u, 16u, 63u}) {
        const std::size_t off = lineOffset(start);
        // The first length is one byte below the 8 MiB border, so it takes the ordinary path; the
        // others are at or above it.
        for (std::size_t n : {fromMemory - 1, fromMemory, fromMemory + 8192 + 255, fromMemory + 8300}) {
            SCOPED_TRACE(testing::Message() << "line offset " << start << " length " << n);
            const BYTE* p = data.data() + off;
            const auto zlib = static_cast<DWORD>(crc32(0, p, static_cast<uInt>(n)));
            EXPECT_EQ(ZipCrc(p, n), zlib);
            DWORD viaMethod = 0x12345678u;
            DWORD table = 0x12345678u;
            Crc32Update(p, n, viaMethod);
            ASSERT_TRUE(Crc32UpdateWith(Crc32Method::Table, p, n, table));
            EXPECT_EQ(viaMethod, table);
        }
    }
}

// Many calls of mixed sizes, around the point where folding begins, give one call's value.
TEST(Checksum, IncrementalCallsEqualOneCall)
{
    const auto data = RandomBytes(200000, 9);
    const DWORD whole = ZipCrc(data.data(), data.size());
    std::mt19937 gen(4);
    DWORD crc = 0xFFFFFFFFu;
    for (std::size_t at = 0; at < data.size();) {
        // Pieces have 0 to 299 bytes, cut to what is left. A piece of 0 does not advance the loop,
        // but it checks that an empty call in mid-stream changes nothing.
        const std::size_t piece = std::min<std::size_t>(gen() % 300, data.size() - at);
        Crc32Update(data.data() + at, piece, crc);
        at += piece;
    }
    EXPECT_EQ(crc ^ 0xFFFFFFFFu, whole);
}

// python3's zlib is the outside reference: the same data, every length of the table.
TEST(Checksum, MatchesPython3Zlib)
{
    const auto data = RandomBytes(40000, 11);
    // The process id keeps test programs running at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("kv_checksum_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "data.bin";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before python3 opens it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));

    std::string lengths;
    // Each length is followed by a comma, the last one too, which Python accepts in a tuple.
    for (std::size_t n : PeerLengths)
        lengths += std::to_string(n) + ",";
    const std::string cmd =
        "python3 -c \"import zlib,sys; d=open(sys.argv[1],'rb').read(); "
        "[print(n, zlib.crc32(d[:n]), zlib.adler32(d[:n])) for n in (" + lengths + ")]\" '" +
        file.string() + "'";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe))
        out += buf;
    // A nonzero status, such as from a missing python3, fails the test here instead of leaving
    // output that looks merely short.
    ASSERT_EQ(::pclose(pipe), 0) << "python3 failed";
    std::filesystem::remove_all(dir);

    std::istringstream lines(out);
    std::size_t n = 0, rows = 0;
    unsigned long long crc = 0, adler = 0;
    while (lines >> n >> crc >> adler) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ZipCrc(data.data(), n), crc);
        EXPECT_EQ(Adler(data.data(), n), adler);
        ++rows;
    }
    // Without this count, empty or cut output would end the loop early and the test would pass
    // having compared little or nothing.
    EXPECT_EQ(rows, std::size(PeerLengths));
}

// ---- creating a file with its directories ----

namespace {

// Each test gets its own file-system world, so the directories made by one are not there for the
// next.
class CreateWithDirs : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_.emplace();
        root_ = world_->Home();
        // Reading the list also empties it; this drops whatever earlier work left there, so that a
        // test sees only its own additions.
        TakeTreeDirsAdded();
    }
    void TearDown() override { world_.reset(); }
    bool IsDir(const std::string& rel) const { return std::filesystem::is_directory(root_ + "/" + rel); }
    std::optional<kvtest::World> world_;
    std::string root_;  // the home folder, drive C:
};

} // namespace

TEST_F(CreateWithDirs, DirectoryOnlyMakesDirectoriesUpToTheLastBackslash)
{
    FsMkDir("C:\\A");
    ASSERT_EQ(LastFileError, 0);
    // The final backslash makes C a directory too. A existed already, so it is missing from the
    // list of added directories.
    EXPECT_EQ(CreatePathDirs("C:\\A\\B\\C\\"), 0u);
    EXPECT_EQ(LastFileError, 0);
    EXPECT_TRUE(IsDir("A/B/C"));
    EXPECT_EQ(TakeTreeDirsAdded(), (std::vector<std::string>{"C:\\A\\B", "C:\\A\\B\\C"}));

    // Without a final backslash the last part, Y, counts as a file name: only X is made, and Y
    // itself does not appear on disk.
    EXPECT_EQ(CreatePathDirs("C:\\A\\X\\Y"), 0u);
    EXPECT_TRUE(IsDir("A/X"));
    EXPECT_FALSE(std::filesystem::exists(root_ + "/A/X/Y"));
    EXPECT_EQ(TakeTreeDirsAdded(), (std::vector<std::string>{"C:\\A\\X"}));
}

TEST_F(CreateWithDirs, ExistingDirectoryMakesNothing)
{
    FsMkDir("C:\\A");
    EXPECT_EQ(CreatePathDirs("C:\\A\\"), 0u);
    EXPECT_EQ(LastFileError, 0);
    EXPECT_TRUE(TakeTreeDirsAdded().empty());
}

TEST_F(CreateWithDirs, FileWithDirsMakesDirectoriesAndFile)
{
    const FsHandle h = CreateFileWithDirs("C:\\NEW\\DIR\\FILE.TXT");
    ASSERT_EQ(LastFileError, 0);
    WORD n = 0;
    FsWrite(h, "abc", 3, n);
    FsClose(h);
    EXPECT_EQ(std::filesystem::file_size(root_ + "/NEW/DIR/FILE.TXT"), 3u);
    EXPECT_EQ(TakeTreeDirsAdded(), (std::vector<std::string>{"C:\\NEW", "C:\\NEW\\DIR"}));
}

// When the directory is already there, the file is made and nothing is added to the list.
TEST_F(CreateWithDirs, FileInExistingDirectoryIsCreatedAtOnce)
{
    const FsHandle h = CreateFileWithDirs("C:\\plain.txt");
    ASSERT_EQ(LastFileError, 0);
    FsClose(h);
    EXPECT_TRUE(std::filesystem::is_regular_file(root_ + "/plain.txt"));
    EXPECT_TRUE(TakeTreeDirsAdded().empty());
}

// The two blanks after SPACE are gone both on disk and in the recorded name, so the list matches
// the directory that really exists.
TEST_F(CreateWithDirs, TrailingBlanksOfDirectoryNamesAreDropped)
{
    const FsHandle h = CreateFileWithDirs("C:\\SPACE  \\f.txt");
    ASSERT_EQ(LastFileError, 0);
    FsClose(h);
    EXPECT_TRUE(std::filesystem::is_regular_file(root_ + "/SPACE/f.txt"));
    EXPECT_EQ(TakeTreeDirsAdded(), (std::vector<std::string>{"C:\\SPACE"}));
}

TEST_F(CreateWithDirs, BlockedDirectoryLeavesTheErrorSet)
{
    // A file stands where a directory is needed.
    FsClose(CreateFileWithDirs("C:\\blocker"));
    CreateFileWithDirs("C:\\blocker\\sub\\f.txt");
    // The call can make neither the directory nor the file, so the caller learns of it from
    // LastFileError, and no directory is recorded.
    EXPECT_NE(LastFileError, 0);
    EXPECT_TRUE(TakeTreeDirsAdded().empty());
}

namespace {

// Always eight digits with leading zeros, so that 1 reads 00000001 in the table's expected text.
std::string Hex8(DWORD v)
{
    char text[12];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(v));
    return text;
}

std::string Joined(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& s : items)
        out += (out.empty() ? "" : "|") + s;
    return out;
}

} // namespace

// Each rule of the checksums and of creating a file with its directories at its edges, one row a
// case; the rows run in order in one world.
TEST_F(CreateWithDirs, EdgeCaseTable)
{
    // At 6000 bytes the data is longer than one 5552-byte chunk. The row that uses it splits it
    // into 100 and 5900, so the second call crosses a chunk border by itself.
    const std::vector<BYTE> long6000 = RandomBytes(6000, 7);
    // Each row turns its result into text, so one comparison serves checksums, handles and
    // directory lists alike.
    struct Row {
        const char* what;
        std::function<std::string()> got;
        std::string want;
    };
    const Row rows[] = {
        {"CRC-32 check value", [] { return Hex8(ZipCrc("123456789", 9)); }, "CBF43926"},
        {"CRC-32 after the exit routine",
         [] {
             InitChecksumUnit();
             FreeCrc32Table();
             return Hex8(ZipCrc("123456789", 9));
         },
         "CBF43926"},
        {"Adler-32 of Wikipedia", [] { return Hex8(Adler("Wikipedia", 9)); }, "11E60398"},
        {"Adler-32 count 0",
         [] {
             DWORD a = 0x12345678u;
             Adler32Update(a, 0, "x");
             return Hex8(a);
         },
         "12345678"},
        {"Adler-32 nil buffer",
         [] {
             DWORD a = 0x12345678u;
             Adler32Update(a, 99, nullptr);
             return Hex8(a);
         },
         "00000001"},
        {"Adler-32 past 5552 in pieces",
         [&] {
             DWORD pieces = 1;
             Adler32Update(pieces, 100, long6000.data());
             Adler32Update(pieces, 5900, long6000.data() + 100);
             return std::to_string(pieces == Adler(long6000.data(), long6000.size()));
         },
         "1"},
        {"directories up to the last backslash",
         [this] {
             FsMkDir("C:\\A");
             TakeTreeDirsAdded();
             const FsHandle h = CreatePathDirs("C:\\A\\B\\C\\");
             return std::to_string(h) + " " + Joined(TakeTreeDirsAdded()) + " " + std::to_string(IsDir("A/B/C"));
         },
         "0 C:\\A\\B|C:\\A\\B\\C 1"},
        {"no final backslash",
         [this] {
             const FsHandle h = CreatePathDirs("C:\\A\\X\\Y");
             return std::to_string(h) + " " + Joined(TakeTreeDirsAdded()) + " " + std::to_string(IsDir("A/X/Y"));
         },
         "0 C:\\A\\X 0"},
        {"file with its directories",
         [this] {
             const FsHandle h = CreateFileWithDirs("C:\\NEW\\DIR\\FILE.TXT");
             // Success needs both a clear LastFileError and a nonzero handle; only then is there a
             // file to close.
             const bool made = LastFileError == 0 && h != 0;
             if (made)
                 FsClose(h);
             return std::to_string(made) + " " + Joined(TakeTreeDirsAdded()) + " " +
                    std::to_string(std::filesystem::is_regular_file(root_ + "/NEW/DIR/FILE.TXT"));
         },
         "1 C:\\NEW|C:\\NEW\\DIR 1"},
    };
    // The functions run here, in row order, and later rows lean on earlier ones: the row without a
    // final backslash expects only C:\A\X to be added, because C:\A was made by the row before it.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.got(), r.want);
    }
}
