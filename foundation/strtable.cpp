/*
 * Turns the embedded language-file bytes into a table of numbered texts and copies single texts
 * out of it. The first lookup parses the bytes line by line, sorts the entries by number and keeps
 * them in a static table that later lookups share. Each lookup is a binary search, so it depends
 * on that order.
 */
#include "foundation/strtable.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "foundation/langunit.h"
#include "platform/win16/codepage.h"

// The bytes of data/strings.lng, put into the build by the foundation's CMake step.
extern const unsigned char BuiltinStringsData[];
extern const std::size_t BuiltinStringsSize;

namespace {

// One text line: a decimal number at the line's start, "=", and the text up to the line end
// with its trailing blanks removed and one pair of enclosing double quotes dropped.
bool ParseTextLine(std::string_view line, NumberedText& out)
{
    const size_t eq = line.find('=');
    // At most five digits, so the sum below cannot overflow an int; 65536 to 99999 still get
    // through here and are refused after the loop.
    if (eq == std::string_view::npos || eq == 0 || eq > 5)
        return false;
    int number = 0;
    for (size_t i = 0; i < eq; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return false;
        number = number * 10 + (line[i] - '0');
    }
    if (number > 65535)
        return false;
    size_t begin = eq + 1;
    size_t end = line.size();
    if (begin < end && line[begin] == '"')
        ++begin;
    // Blanks go before the closing quote is looked for, so those inside the quotes stay: 7="ab "
    // gives "ab" and one blank.
    while (end > begin && line[end - 1] == ' ')
        --end;
    if (end > begin && line[end - 1] == '"')
        --end;
    const std::string raw(line.substr(begin, end - begin));
    // Sized for the raw text and its terminator, so decoding must not lengthen the text.
    std::string decoded(raw.size() + 1, '\0');
    DecodeTextEscapes(raw.c_str(), decoded.data());
    decoded.resize(std::strlen(decoded.c_str()));
    out.number = number;
    out.text = std::move(decoded);
    return true;
}

}  // namespace

std::vector<NumberedText> ParseTextTable(std::string_view data)
{
    std::vector<NumberedText> texts;
    while (!data.empty()) {
        size_t end = data.find_first_of("\r\n");
        const std::string_view line = data.substr(0, end);
        NumberedText t;
        if (ParseTextLine(line, t))
            texts.push_back(std::move(t));
        if (end == std::string_view::npos)
            break;
        if (data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n')
            ++end;
        data.remove_prefix(end + 1);
    }
    return texts;
}

const std::vector<NumberedText>& BuiltinTexts()
{
    static const std::vector<NumberedText> table = [] {
        auto t = ParseTextTable(std::string_view(
            reinterpret_cast<const char*>(BuiltinStringsData), BuiltinStringsSize));
        // Stable, so of two lines with the same number the earlier stays first, and lower_bound
        // finds that one.
        std::stable_sort(t.begin(), t.end(), [](const NumberedText& a, const NumberedText& b) {
            return a.number < b.number;
        });
        return t;
    }();
    return table;
}

int LoadBuiltinText(int number, char* buffer, int room)
{
    const auto& table = BuiltinTexts();
    const auto it = std::lower_bound(table.begin(), table.end(), number,
                                     [](const NumberedText& t, int n) { return t.number < n; });
    if (it == table.end() || it->number != number)
        return -1;
    // A negative room counts as 0, but the terminator is still written: buffer needs room + 1
    // bytes, and at least one.
    const size_t n = kvwin::Utf8FittingLength(it->text, static_cast<size_t>(std::max(room, 0)));
    std::memcpy(buffer, it->text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}
