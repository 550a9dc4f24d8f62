#include "platform/win16/ver.h"

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/hostpath.h"

namespace {

constexpr DWORD kFixedSignature = 0xFEEF04BDu;
constexpr size_t kMaxFile = size_t(256) << 20;  // larger program files are not looked into

struct Bytes {
    std::vector<unsigned char> data;
    bool Has(size_t offset, size_t count) const
    {
        return offset <= data.size() && count <= data.size() - offset;
    }
    WORD W(size_t o) const { return static_cast<WORD>(data[o] | (data[o + 1] << 8)); }
    DWORD D(size_t o) const { return DWORD(W(o)) | (DWORD(W(o + 2)) << 16); }
};

std::optional<Bytes> ReadWhole(LPCSTR fileName)
{
    const auto host = kvhost::HostPathOf(fileName);
    if (!host)
        return std::nullopt;
    std::ifstream in(*host, std::ios::binary);
    if (!in)
        return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size <= 0 || static_cast<size_t>(size) > kMaxFile)
        return std::nullopt;
    in.seekg(0);
    Bytes b;
    b.data.resize(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(b.data.data()), size))
        return std::nullopt;
    return b;
}

struct Span {
    size_t offset = 0, size = 0;
};

// The version resource of a 16-bit program: the resource table of the NE header, type 0x8010.
std::optional<Span> FindNe(const Bytes& b, size_t ne)
{
    if (!b.Has(ne, 0x40))
        return std::nullopt;
    const size_t table = ne + b.W(ne + 0x24);
    if (!b.Has(table, 2))
        return std::nullopt;
    const unsigned shift = b.W(table);
    if (shift > 16)
        return std::nullopt;
    size_t p = table + 2;
    while (b.Has(p, 8)) {
        const WORD type = b.W(p);
        if (type == 0)
            break;
        const WORD count = b.W(p + 2);
        p += 8;
        if (type == 0x8010 && count > 0 && b.Has(p, 12)) {
            const size_t offset = size_t(b.W(p)) << shift;
            const size_t length = size_t(b.W(p + 2)) << shift;
            if (!b.Has(offset, length))
                return std::nullopt;
            return Span{offset, length};
        }
        p += size_t(count) * 12;
    }
    return std::nullopt;
}

// The version resource of a 32-bit program: the resource directory (data directory 2), type 16,
// its first name and first language.
std::optional<Span> FindPe(const Bytes& b, size_t pe)
{
    if (!b.Has(pe, 24))
        return std::nullopt;
    const WORD sections = b.W(pe + 6);
    const WORD optionalSize = b.W(pe + 20);
    const size_t opt = pe + 24;
    if (!b.Has(opt, optionalSize) || optionalSize < 2)
        return std::nullopt;
    const WORD magic = b.W(opt);
    const size_t dirs = opt + (magic == 0x20b ? 112 : 96);
    if (dirs + 3 * 8 > opt + optionalSize)
        return std::nullopt;
    const DWORD resourceRva = b.D(dirs + 2 * 8);
    const size_t sectionTable = opt + optionalSize;
    auto fileOffset = [&](DWORD rva) -> std::optional<size_t> {
        for (WORD i = 0; i < sections; ++i) {
            const size_t s = sectionTable + size_t(i) * 40;
            if (!b.Has(s, 40))
                return std::nullopt;
            const DWORD va = b.D(s + 12), rawSize = b.D(s + 16), raw = b.D(s + 20);
            const DWORD span = std::max(b.D(s + 8), rawSize);
            if (rva >= va && rva - va < span && rva - va < rawSize)
                return size_t(raw) + (rva - va);
        }
        return std::nullopt;
    };
    const auto root = fileOffset(resourceRva);
    if (!root || resourceRva == 0)
        return std::nullopt;
    // Three levels: type, name, language; the first entry whose id matches at level one, then
    // the first entry of each deeper level.
    size_t dir = *root;
    for (int level = 0; level < 3; ++level) {
        if (!b.Has(dir, 16))
            return std::nullopt;
        const size_t count = size_t(b.W(dir + 12)) + b.W(dir + 14);
        std::optional<DWORD> next;
        for (size_t i = 0; i < count && i < 4096; ++i) {
            const size_t e = dir + 16 + i * 8;
            if (!b.Has(e, 8))
                return std::nullopt;
            if (level == 0 && b.D(e) != 16)
                continue;
            next = b.D(e + 4);
            break;
        }
        if (!next)
            return std::nullopt;
        const bool subdirectory = (*next & 0x80000000u) != 0;
        if ((level < 2) != subdirectory)
            return std::nullopt;
        dir = *root + (*next & 0x7FFFFFFFu);
    }
    if (!b.Has(dir, 16))
        return std::nullopt;
    const auto data = fileOffset(b.D(dir));
    const size_t size = b.D(dir + 4);
    if (!data || !b.Has(*data, size))
        return std::nullopt;
    return Span{*data, size};
}

std::optional<Span> FindVersion(const Bytes& b)
{
    if (!b.Has(0, 0x40) || b.W(0) != 0x5A4D)
        return std::nullopt;
    const size_t header = b.D(0x3C);
    if (!b.Has(header, 4))
        return std::nullopt;
    if (b.data[header] == 'P' && b.data[header + 1] == 'E' && b.W(header + 2) == 0)
        return FindPe(b, header);
    if (b.data[header] == 'N' && b.data[header + 1] == 'E')
        return FindNe(b, header);
    return std::nullopt;
}

}  // namespace

namespace kvwin {
bool FindVersionResource(const unsigned char* data, size_t size, size_t& offset, size_t& length)
{
    Bytes b;
    b.data.assign(data, data + size);
    const auto span = FindVersion(b);
    if (!span)
        return false;
    offset = span->offset;
    length = span->size;
    return true;
}
}  // namespace kvwin

DWORD GetFileVersionInfoSize(LPCSTR fileName, DWORD* handle)
{
    if (handle != nullptr)
        *handle = 0;
    const auto bytes = ReadWhole(fileName);
    if (!bytes)
        return 0;
    const auto span = FindVersion(*bytes);
    return span ? static_cast<DWORD>(span->size) : 0;
}

BOOL GetFileVersionInfo(LPCSTR fileName, DWORD, DWORD size, void* data)
{
    const auto bytes = ReadWhole(fileName);
    if (!bytes || data == nullptr)
        return FALSE;
    const auto span = FindVersion(*bytes);
    if (!span)
        return FALSE;
    std::memset(data, 0, size);
    std::memcpy(data, bytes->data.data() + span->offset, std::min<size_t>(size, span->size));
    return TRUE;
}

BOOL VerQueryValue(const void* block, LPCSTR subBlock, void** buffer, UINT* length)
{
    if (block == nullptr || subBlock == nullptr || std::strcmp(subBlock, "\\") != 0)
        return FALSE;
    const auto* p = static_cast<const unsigned char*>(block);
    const size_t total = p[0] | (p[1] << 8);
    // 16-bit blocks: length, value length, key in ANSI; 32-bit ones add a type word and the key in
    // UTF-16. The value (the fixed information) starts at the next four-byte boundary.
    const size_t valueLength = p[2] | (p[3] << 8);
    size_t start;
    if (total >= 6 && p[4] == 'V' && p[5] == 'S') {
        start = 4 + std::strlen("VS_VERSION_INFO") + 1;
    } else {
        start = 6 + 2 * (std::strlen("VS_VERSION_INFO") + 1);
    }
    start = (start + 3) & ~size_t(3);
    if (valueLength < sizeof(VS_FIXEDFILEINFO) || start + sizeof(VS_FIXEDFILEINFO) > total)
        return FALSE;
    DWORD signature;
    std::memcpy(&signature, p + start, 4);
    if (signature != kFixedSignature)
        return FALSE;
    *buffer = const_cast<unsigned char*>(p + start);
    *length = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
}
