// UTF-8, the host's code page for ANSI text: code points written as its bytes.
#pragma once

#include <string>
#include <string_view>

namespace kvhost {

// Appends the UTF-8 bytes of one code point (up to U+10FFFF).
void AppendUtf8(std::string& out, char32_t c);

// The UTF-8 text of a run of code points.
std::string Utf8OfCodePoints(std::u32string_view codePoints);

}  // namespace kvhost
