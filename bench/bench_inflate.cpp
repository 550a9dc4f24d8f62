// Unpacking a 256 MiB deflated member: our inflate (with its CRC-32, as the unzip engine runs it)
// against zlib's raw inflate with zlib's crc32 over the same stream, and against `unzip -p` on
// the archive. Prints each time and the ratios (theirs / ours; above 1 means ours is faster).
// The member is made by `zip -6`; without zip, zlib makes the stream and unzip is left out.
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive/inflate.h"
#include "tests/archive/memstream.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::size_t MemberSize = 256u << 20;

// Text-like data with repeats, compressing about 3:1 like ordinary documents.
Bytes SampleData(std::size_t size)
{
    static const char* words[] = {"archive ", "member ", "window ", "deflate ", "panel ", "the ", "of ",
                                  "Korvane ", "file ", "\r\n", "0x1F8B ", "copy ", "target ", "folder "};
    Bytes out;
    out.reserve(size);
    std::uint32_t x = 12345;
    while (out.size() < size) {
        x = x * 1103515245u + 12345u;
        const char* w = words[(x >> 16) % 14];
        out.insert(out.end(), w, w + std::char_traits<char>::length(w));
        if (((x >> 8) & 15) == 0)
            out.push_back(static_cast<std::uint8_t>(x >> 24));
    }
    out.resize(size);
    return out;
}

double Seconds(const std::function<bool()>& run, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

unsigned Word(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t Long(const Bytes& b, std::size_t at) { return Word(b, at) | (std::uint32_t(Word(b, at + 2)) << 16); }

Bytes RawDeflate(const Bytes& data)
{
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, data.size()));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

bool OursInflate(const Bytes& packed, std::uint32_t expectedCrc)
{
    MemoryUnzipStream s(packed);
    s.keepOutput = false;
    s.BeginMember(packed.size(), 32768);
    return Inflate(s, false) == DecodeOk && ~s.crc == expectedCrc && s.bytesWritten == MemberSize;
}

bool ZlibInflate(const Bytes& packed, std::uint32_t expectedCrc)
{
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    Bytes chunk(32768);
    uLong crc = crc32(0, nullptr, 0);
    int rc;
    do {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&z, Z_NO_FLUSH);
        crc = crc32(crc, chunk.data(), static_cast<uInt>(chunk.size() - z.avail_out));
    } while (rc == Z_OK);
    inflateEnd(&z);
    return rc == Z_STREAM_END && crc == expectedCrc;
}

}  // namespace

int main()
{
    const fs::path dir = fs::temp_directory_path() / ("kvbench-inflate-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const Bytes data = SampleData(MemberSize);
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
    Bytes packed;
    bool haveZip = false;
    {
        std::ofstream(dir / "big.bin", std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                              static_cast<std::streamsize>(data.size()));
        const std::string cmd = "cd '" + dir.string() + "' && zip -q -6 big.zip big.bin";
        if (std::system(cmd.c_str()) == 0) {
            std::ifstream f(dir / "big.zip", std::ios::binary);
            const Bytes zip{std::istreambuf_iterator<char>(f), {}};
            const std::size_t start = 30 + Word(zip, 26) + Word(zip, 28);
            packed.assign(zip.begin() + static_cast<std::ptrdiff_t>(start),
                          zip.begin() + static_cast<std::ptrdiff_t>(start + Long(zip, 18)));
            haveZip = Word(zip, 8) == 8;
        }
        if (!haveZip)
            packed = RawDeflate(data);
    }
    std::printf("member: %zu MiB, deflated to %.1f MiB\n", MemberSize >> 20, packed.size() / 1048576.0);

    bool ok = false;
    double ours = 1e9;
    for (int i = 0; i < 3; ++i)
        ours = std::min(ours, Seconds([&] { return OursInflate(packed, crc); }, ok));
    std::printf("ours inflate + CRC     %.3f s%s\n", ours, ok ? "" : " (WRONG OUTPUT)");
    double zlib = 1e9;
    for (int i = 0; i < 3; ++i)
        zlib = std::min(zlib, Seconds([&] { return ZlibInflate(packed, crc); }, ok));
    std::printf("zlib inflate + crc32   %.3f s%s  ratio %.2f\n", zlib, ok ? "" : " (failed)", zlib / ours);
    if (haveZip) {
        const std::string cmd = "unzip -p '" + (dir / "big.zip").string() + "' > /dev/null";
        const double unzip = Seconds([&] { return std::system(cmd.c_str()) == 0; }, ok);
        std::printf("unzip -p               %.3f s%s  ratio %.2f\n", unzip, ok ? "" : " (failed)", unzip / ours);
    }
    fs::remove_all(dir);
    return 0;
}
