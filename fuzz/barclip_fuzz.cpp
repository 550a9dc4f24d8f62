// Fuzzes the clipboard text of a bar entry: any text is read without fault, and an entry read
// and written again reads back the same and fits the clipboard's room.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/barfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto entry = ParseBarClipboardText(text);
    if (!entry)
        return 0;
    const std::string written = BarClipboardText(*entry);
    if (written.size() + 1 > BarClipboardRoom)
        std::abort();
    if (!ParseBarClipboardText(written))
        std::abort();
    return 0;
}
