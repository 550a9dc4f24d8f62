// Byte builders for archives no honest packer writes: names with "..", roots, drives and blanks,
// links through folders, members whose declared size or CRC lies. One member list builds a ZIP,
// gzip, TAR, ARJ or LZH file, so a hostile case runs against every unpacker alike.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codecs/lzhdecode.h"

namespace hostile {

enum class Format { Zip, Gz, Tar, Arj, Lzh };

inline const char* FormatName(Format f)
{
    switch (f) {
    case Format::Zip: return "zip";
    case Format::Gz: return "gz";
    case Format::Tar: return "tar";
    case Format::Arj: return "arj";
    case Format::Lzh: return "lzh";
    }
    return "?";
}

struct Member {
    std::string name;       // stored exactly as given
    std::string data;
    char type = '0';        // TAR: '0' file, '1' hard link, '2' symbolic link, '5' folder
    std::string link = {};  // TAR: the link's target
    bool deflate = false;   // ZIP and gzip: deflated, else stored
    long long declared = -1;  // the unpacked size the header states (-1: the true one)
    bool badCrc = false;    // the stored CRC is off by one
    bool utf8 = false;      // ZIP: the UTF-8 name flag
};

inline void Le16(std::string& s, unsigned v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

inline void Le32(std::string& s, std::uint32_t v)
{
    Le16(s, v & 0xFFFF);
    Le16(s, v >> 16);
}

inline std::uint32_t Crc32Of(const std::string& data)
{
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Raw deflate (no zlib or gzip wrapper).
inline std::string Deflate(const std::string& data)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::uint32_t StoredCrc(const Member& m, std::uint32_t crc) { return m.badCrc ? crc + 1 : crc; }

inline std::uint32_t Declared(const Member& m)
{
    return static_cast<std::uint32_t>(m.declared >= 0 ? m.declared : static_cast<long long>(m.data.size()));
}

// ---- ZIP: local headers, central directory, end record (host MS-DOS, archive attribute) ----

inline std::string ZipArchive(const std::vector<Member>& members)
{
    std::string out, central;
    for (const Member& m : members) {
        const std::string packed = m.deflate ? Deflate(m.data) : m.data;
        const unsigned flags = m.utf8 ? 0x800 : 0;
        const unsigned method = m.deflate ? 8 : 0;
        const std::uint32_t crc = StoredCrc(m, Crc32Of(m.data));
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        Le32(out, 0x04034B50);
        Le16(out, 20), Le16(out, flags), Le16(out, method), Le32(out, 0x5A210000);
        Le32(out, crc), Le32(out, static_cast<std::uint32_t>(packed.size())), Le32(out, Declared(m));
        Le16(out, static_cast<unsigned>(m.name.size())), Le16(out, 0);
        out += m.name + packed;
        Le32(central, 0x02014B50);
        Le16(central, 20), Le16(central, 20), Le16(central, flags), Le16(central, method);
        Le32(central, 0x5A210000), Le32(central, crc), Le32(central, static_cast<std::uint32_t>(packed.size()));
        Le32(central, Declared(m));
        Le16(central, static_cast<unsigned>(m.name.size())), Le16(central, 0), Le16(central, 0);
        Le16(central, 0), Le16(central, 0), Le32(central, 0x20), Le32(central, offset);
        central += m.name;
    }
    const std::uint32_t at = static_cast<std::uint32_t>(out.size());
    out += central;
    Le32(out, 0x06054B50);
    Le16(out, 0), Le16(out, 0);
    Le16(out, static_cast<unsigned>(members.size())), Le16(out, static_cast<unsigned>(members.size()));
    Le32(out, static_cast<std::uint32_t>(central.size())), Le32(out, at), Le16(out, 0);
    return out;
}

// ---- gzip: one member named by FNAME ----

inline std::string GzArchive(const Member& m)
{
    std::string out = "\x1F\x8B\x08\x08";
    Le32(out, 1600000000u);
    out += '\0';
    out += '\3';
    out += m.name;
    out += '\0';
    out += Deflate(m.data);
    Le32(out, StoredCrc(m, Crc32Of(m.data)));
    Le32(out, Declared(m));
    return out;
}

// ---- TAR: ustar headers, a GNU long-name header for names beyond 100 bytes ----

inline std::string TarHeader(const std::string& name, char type, const std::string& link, std::uint64_t size)
{
    std::string h(512, '\0');
    h.replace(0, std::min<std::size_t>(name.size(), 100), name.substr(0, 100));
    auto octal = [&](std::size_t at, std::size_t width, std::uint64_t v) {
        std::string digits(width - 1, '0');
        for (std::size_t i = digits.size(); i-- > 0; v >>= 3)
            digits[i] = static_cast<char>('0' + (v & 7));
        h.replace(at, digits.size(), digits);
    };
    octal(100, 8, 0644);
    octal(108, 8, 0);
    octal(116, 8, 0);
    octal(124, 12, size);
    octal(136, 12, 1600000000u);
    h[156] = type;
    h.replace(157, std::min<std::size_t>(link.size(), 100), link.substr(0, 100));
    h.replace(257, 6, std::string("ustar\0", 6));
    h.replace(263, 2, "00");
    h.replace(148, 8, "        ");
    unsigned sum = 0;
    for (unsigned char c : h)
        sum += c;
    octal(148, 7, sum);
    return h;
}

inline std::string Padded(std::string data)
{
    data.append((512 - data.size() % 512) % 512, '\0');
    return data;
}

inline std::string TarArchive(const std::vector<Member>& members)
{
    std::string out;
    for (const Member& m : members) {
        if (m.name.size() > 100)
            out += TarHeader("././@LongLink", 'L', "", m.name.size() + 1) + Padded(m.name + '\0');
        const bool hasData = m.type == '0';
        out += TarHeader(m.name, m.type, m.link, hasData ? Declared(m) : 0);
        if (hasData)
            out += Padded(m.data);
    }
    return out + std::string(1024, '\0');
}

// ---- ARJ: main header, stored members of an MS-DOS host, the end ----

inline std::string ArjHeader(std::uint8_t type, const Member* m)
{
    std::string basic;
    basic += static_cast<char>(30);  // size of the fixed part
    basic += static_cast<char>(11);  // version
    basic += static_cast<char>(1);   // minimum version
    basic += static_cast<char>(0);   // host: MS-DOS
    basic += static_cast<char>(0);   // flags
    basic += static_cast<char>(0);   // method 0, stored
    basic += static_cast<char>(type);
    basic += '\0';
    Le32(basic, 0x5A210000);
    Le32(basic, m ? static_cast<std::uint32_t>(m->data.size()) : 0);
    Le32(basic, m ? Declared(*m) : 0);
    Le32(basic, m ? StoredCrc(*m, Crc32Of(m->data)) : 0);
    Le16(basic, 0), Le16(basic, 0x20), Le16(basic, 0);   // entry name position, access mode, host data
    basic += m ? m->name : std::string("main.arj");
    basic += '\0';
    basic += '\0';   // comment
    std::string out = "\x60\xEA";
    Le16(out, static_cast<unsigned>(basic.size()));
    out += basic;
    Le32(out, Crc32Of(basic));
    Le16(out, 0);   // no extended header
    return out;
}

inline std::string ArjArchive(const std::vector<Member>& members)
{
    std::string out = ArjHeader(2, nullptr);
    for (const Member& m : members)
        out += ArjHeader(0, &m) + m.data;
    return out + std::string("\x60\xEA\0\0", 4);
}

// ---- LZH: level-0 stored members with the data's CRC-16 ----

inline std::string LzhArchive(const std::vector<Member>& members)
{
    std::string out;
    for (const Member& m : members) {
        std::string h(2, '\0');
        h += "-lh0-";
        Le32(h, static_cast<std::uint32_t>(m.data.size()));
        Le32(h, Declared(m));
        Le32(h, 0x5A210000);
        h += '\x20';
        h += '\0';   // level 0
        h += static_cast<char>(m.name.size());
        h += m.name;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(m.data.data());
        const std::uint16_t crc = kvcodecs::Crc16Update(0, std::span(bytes, m.data.size()));
        Le16(h, m.badCrc ? crc + 1u : crc);
        h[0] = static_cast<char>(h.size() - 2);
        unsigned sum = 0;
        for (std::size_t i = 2; i < h.size(); ++i)
            sum += static_cast<unsigned char>(h[i]);
        h[1] = static_cast<char>(sum);
        out += h + m.data;
    }
    return out + '\0';
}

inline std::string Build(Format f, const std::vector<Member>& members)
{
    switch (f) {
    case Format::Zip: return ZipArchive(members);
    case Format::Gz: return GzArchive(members.at(0));
    case Format::Tar: return TarArchive(members);
    case Format::Arj: return ArjArchive(members);
    case Format::Lzh: return LzhArchive(members);
    }
    return {};
}

}  // namespace hostile
