/*
 * Turns a button bar entry into clipboard text and back, computes a check value from a bar file
 * and its look, and stores the drawn bar picture in a cache file. The cache begins with that check
 * value, followed by a 40-byte bitmap header and 24-bit rows, bottom row first. The reader takes
 * the picture only if the check value, the size and the header fit what the caller expects, and
 * otherwise returns a null image. Writer and reader share ExpectedCacheHeader, so a change to the
 * layout must be made on both sides.
 */
#include "config/barfile.h"

#include <QImage>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "foundation/checksum.h"
#include "platform/host/hostpath.h"
#include "platform/host/replacefile.h"
#include "platform/win16/profile.h"
#include "platform/vcl/graphics.h"

namespace {

constexpr int kColorBtnFace = 15, kColorBtnShadow = 16, kColorBtnHighlight = 20;
constexpr std::size_t kCheckedBytes = 30000;
constexpr std::size_t kHeaderSize = 40;
// The largest cache accepted: a bar of at most a few thousand pixels, two rows of 69.
constexpr std::size_t kLargestCache = 64u * 1024 * 1024;

// The longest start of text that fits room bytes without splitting a UTF-8 character.
std::string CutUtf8(const std::string& text, std::size_t room)
{
    if (text.size() <= room)
        return text;
    std::size_t end = room;
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to where one starts.
    // "aé" is 61 C3 A9: with room for 2, the byte at 2 is A9, so end drops to 1 and "a" remains.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Low byte first, whatever the host's byte order; Put32 builds on this with the low half first.
void Put16(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Does no bounds check: the caller must know that four bytes lie at the offset. Get16 needs two in
// the same way.
std::uint32_t Get32(const std::string& in, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
    return v;
}

std::uint16_t Get16(const std::string& in, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(in[at]) |
                                      (static_cast<unsigned char>(in[at + 1]) << 8));
}

// Takes numbers of the signed 16-bit range with nothing after the digits: "12" passes, "12x" and
// "40000" do not.
bool IsInteger(const std::string& s)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    return *end == '\0' && v >= -32768 && v <= 32767 && s[0] != ' ';
}

// Returns at most limit bytes. No value means that the name has no host path or the file did not
// open; an empty file gives an empty string.
std::optional<std::string> ReadHostFile(const char* windowsName, std::size_t limit)
{
    const auto host = kvhost::HostPathOf(windowsName != nullptr ? windowsName : "");
    if (!host)
        return std::nullopt;
    std::ifstream in(*host, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string data(limit, '\0');
    in.read(data.data(), static_cast<std::streamsize>(limit));
    data.resize(static_cast<std::size_t>(in.gcount()));
    return data;
}

}  // namespace

// ---- clipboard text ----

std::string BarClipboardText(const BarClipboardEntry& e)
{
    std::string text = std::string(BarClipboardHeader) + "\r\n";
    const std::string values[] = {e.entry.cmd, e.entry.param, e.entry.button, e.entry.menu,
                                  e.entry.path, e.iconic, std::to_string(e.number)};
    for (const std::string& v : values) {
        // The room left for the value, its line end and the terminating zero.
        const std::size_t used = text.size() + 2 + 1;
        // The test comes before the subtraction because the sizes are unsigned and would wrap to a
        // huge room. Once the text is full, later values shrink to nothing.
        const std::size_t room = used < BarClipboardRoom ? BarClipboardRoom - used : 0;
        text += CutUtf8(v, room);
        if (text.size() + 2 + 1 <= BarClipboardRoom)
            text += "\r\n";
    }
    return text;
}

std::optional<BarClipboardEntry> ParseBarClipboardText(const std::string& whole)
{
    const std::string text = whole.substr(0, std::min<std::size_t>(whole.size(), BarClipboardRoom - 1));
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at <= text.size()) {
        // The LF is skipped only after a first line, so a text that starts with LF keeps it in the
        // header line and is refused below.
        if (at < text.size() && text[at] == '\n' && !lines.empty())
            ++at;   // the LF of a CR LF
        const std::size_t cr = text.find('\r', at);
        lines.push_back(text.substr(at, cr == std::string::npos ? std::string::npos : cr - at));
        if (cr == std::string::npos)
            break;
        at = cr + 1;
    }
    if (lines.empty() || lines[0] != BarClipboardHeader)
        return std::nullopt;
    // The header and seven values make eight lines. A short text is filled up with empty ones, so
    // the indexes below hold; an empty last line gives the number -1.
    lines.resize(std::max<std::size_t>(lines.size(), 8));
    BarClipboardEntry e;
    e.entry.cmd = lines[1];
    e.entry.param = lines[2];
    e.entry.button = lines[3];
    e.entry.menu = lines[4];
    e.entry.path = lines[5];
    e.iconic = lines[6];
    // The text form is kept in e.iconic; here atoi takes the leading number, 0 if there is none.
    e.entry.iconic = std::atoi(lines[6].c_str());
    e.number = IsInteger(lines[7]) ? std::atoi(lines[7].c_str()) : -1;
    return e;
}

// ---- check value ----

std::uint32_t BarCheckValue(const std::string& fileBytes, const BarLook& look)
{
    const bool classic = !look.flat && !look.small;
    std::uint32_t value = classic ? 0u : 0xFFFFFFFFu;
    std::string bytes = fileBytes.substr(0, std::min(fileBytes.size(), kCheckedBytes));
    // Only A to Z are folded, so a change of case in these letters leaves the value as it was, and
    // the locale has no say.
    for (char& c : bytes)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (classic) {
        // Each byte is weighted by its position: "AB" is folded to 97 and 98 and gives 0 * 97 + 1
        // * 98 = 98 before the colours are added. The unsigned sum wraps at 32 bits.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            value += static_cast<std::uint32_t>(i) * static_cast<unsigned char>(bytes[i]);
        value += 3 * look.highlight + 2 * look.shadow + look.face + 7;
        return value;
    }
    DWORD adler = value;
    if (!bytes.empty())
        Adler32Update(adler, bytes.size(), bytes.data());
    // The look goes in as 16 bytes, written low byte first so that each host gets the same value.
    // The last number is 0 to 3: small adds 2 and flat adds 1.
    std::string record;
    Put32(record, look.face);
    Put32(record, look.shadow);
    Put32(record, look.highlight);
    Put32(record, 2u * (look.small ? 1u : 0u) + (look.flat ? 1u : 0u));
    Adler32Update(adler, record.size(), record.data());
    return adler;
}

// A file that cannot be read counts as empty and still gives a value, made from the look alone.
// Reading stops at the number of bytes the check uses.
std::uint32_t BarFileCheckValue(const char* barFile, const BarLook& look)
{
    return BarCheckValue(ReadHostFile(barFile, kCheckedBytes).value_or(std::string()), look);
}

BarLook CurrentBarLook(bool flat, bool small)
{
    BarLook look;
    look.flat = flat;
    look.small = small;
    // The system colours are part of the look, so a new colour scheme changes the check value and
    // an older cache no longer fits.
    look.face = GetSysColor(kColorBtnFace);
    look.shadow = GetSysColor(kColorBtnShadow);
    look.highlight = GetSysColor(kColorBtnHighlight);
    return look;
}

// ---- picture cache ----

BarCacheHeader ExpectedCacheHeader(int width, int height)
{
    BarCacheHeader h;
    h.width = width;
    h.height = height;
    // Rows are padded to a multiple of four bytes. A width of 10 gives (240 + 31) / 32 = 8 units
    // of 4, so 32 bytes: 30 of pixels and 2 of padding.
    h.sizeImage = static_cast<std::uint32_t>(height) * static_cast<std::uint32_t>((width * 24 + 31) / 32) * 4u;
    return h;
}

std::string BarCacheBytes(std::uint32_t check, const QImage& picture)
{
    const BarCacheHeader h = ExpectedCacheHeader(picture.width(), picture.height());
    std::string out;
    Put32(out, check);
    Put32(out, kHeaderSize);
    Put32(out, static_cast<std::uint32_t>(h.width));
    Put32(out, static_cast<std::uint32_t>(h.height));
    Put16(out, h.planes);
    Put16(out, h.bitCount);
    Put32(out, 0);
    Put32(out, h.sizeImage);
    Put32(out, 1000);
    Put32(out, 1000);
    Put32(out, 0);
    Put32(out, 0);
    const QImage rows = picture.convertToFormat(QImage::Format_BGR888);
    // The guard avoids a division by zero for a picture without height.
    const std::size_t stride = h.height > 0 ? h.sizeImage / static_cast<std::uint32_t>(h.height) : 0;
    for (int y = h.height - 1; y >= 0; --y) {
        // The pixel bytes are copied by width and then padded with zeros, as the image's own line
        // length need not equal the file's.
        std::string row(reinterpret_cast<const char*>(rows.constScanLine(y)), static_cast<std::size_t>(h.width) * 3);
        row.resize(stride, '\0');
        out += row;
    }
    return out;
}

QImage BarCachePicture(const std::string& bytes, std::uint32_t check, int width, int height)
{
    const BarCacheHeader want = ExpectedCacheHeader(width, height);
    // The size test must stand before the header is read, since Get32 and Get16 do not check their
    // offsets.
    if (width <= 0 || height <= 0 || bytes.size() < 4 + kHeaderSize)
        return QImage();
    if (Get32(bytes, 0) != check || Get32(bytes, 4) != kHeaderSize ||
        static_cast<std::int32_t>(Get32(bytes, 8)) != want.width ||
        static_cast<std::int32_t>(Get32(bytes, 12)) != want.height || Get16(bytes, 16) != want.planes ||
        Get16(bytes, 18) != want.bitCount || Get32(bytes, 20) != 0 || Get32(bytes, 24) != want.sizeImage)
        return QImage();
    // A colour table claimed in the header would stand before the rows: not a cache of ours.
    if (Get32(bytes, 36) != 0 || Get32(bytes, 40) != 0)
        return QImage();
    // The rows must all be there before a bitmap is made of them.
    if (bytes.size() != 4 + kHeaderSize + want.sizeImage)
        return QImage();
    const std::size_t stride = want.sizeImage / static_cast<std::uint32_t>(height);
    QImage picture(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(height - 1 - y), bytes.data() + 4 + kHeaderSize + static_cast<std::size_t>(y) * stride,
                    static_cast<std::size_t>(width) * 3);
    return picture.convertToFormat(QImage::Format_RGB32);
}

// A null picture is refused before the path is looked up, so an existing cache stays as it is. A
// null name is treated as an empty one.
bool WriteBarCacheFile(const char* cacheFile, std::uint32_t check, const QImage& picture)
{
    if (picture.isNull())
        return false;
    const auto host = kvhost::HostPathOf(cacheFile != nullptr ? cacheFile : "");
    return host && kvhost::ReplaceFileContents(*host, BarCacheBytes(check, picture), false);
}

// A missing file and one that does not fit both give a null image, so the caller has one case to
// test.
QImage ReadBarCacheFile(const char* cacheFile, std::uint32_t check, int width, int height)
{
    const auto bytes = ReadHostFile(cacheFile, kLargestCache);
    return bytes ? BarCachePicture(*bytes, check, width, height) : QImage();
}
