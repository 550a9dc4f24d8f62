// The button bar's files: the clipboard text of one button, the check value that ties a bar's
// picture cache to its file and look, and the picture cache itself (".br1" beside the bar file:
// check value, bitmap info header, colour table, bottom-up rows).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/commandentry.h"

class QImage;

// ---- clipboard text ----

inline constexpr char BarClipboardHeader[] = "KORVANE#BAR#DATA";
// The whole text with its terminating zero fits this many bytes.
constexpr int BarClipboardRoom = 2048;

// One bar entry with its command number (0 separator, -1 not internal).
struct BarClipboardEntry {
    CommandEntry entry;   // cmd, param, button, menu, path; iconic as stored
    std::string iconic;   // the stored text (may be empty)
    int number = -1;
};
// Header, cmd, param, button, menu, path, iconic, number, each line ended by CR LF, each value
// cut (never inside a UTF-8 character) to the room left.
std::string BarClipboardText(const BarClipboardEntry& e);
// The entry of a clipboard text; nothing unless it begins with the header line exactly.
std::optional<BarClipboardEntry> ParseBarClipboardText(const std::string& text);

// ---- check value ----

struct BarLook {
    bool flat = true;
    bool small = true;
    std::uint32_t face = 0, shadow = 0, highlight = 0;   // the three button colours
};
// The check value of a bar file's first 30000 bytes (lower case) and the look.
std::uint32_t BarCheckValue(const std::string& fileBytes, const BarLook& look);
// The same over the file on disk (a file that cannot be read adds no bytes).
std::uint32_t BarFileCheckValue(const char* barFile, const BarLook& look);
// The look of the three button colours now, with the two flags.
BarLook CurrentBarLook(bool flat, bool small);

// ---- picture cache ----

// The bitmap info header a cache holds, little-endian, 40 bytes.
struct BarCacheHeader {
    std::int32_t width = 0, height = 0;
    std::uint16_t planes = 1, bitCount = 24;
    std::uint32_t sizeImage = 0;
};
BarCacheHeader ExpectedCacheHeader(int width, int height);
// The whole cache file for a picture of width x height (24-bit rows, bottom-up).
std::string BarCacheBytes(std::uint32_t check, const QImage& picture);
// The picture of cache bytes, or an empty image when the check value, the header or the
// length do not match what is expected.
QImage BarCachePicture(const std::string& bytes, std::uint32_t check, int width, int height);

// Writes the cache beside a bar in one replace; false on any failure.
bool WriteBarCacheFile(const char* cacheFile, std::uint32_t check, const QImage& picture);
// Reads a cache; an empty image when missing, unreadable or mismatching.
QImage ReadBarCacheFile(const char* cacheFile, std::uint32_t check, int width, int height);
