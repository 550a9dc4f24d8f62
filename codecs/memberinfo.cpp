// Times and names shared by the ARJ and LZH header readers.
#include "codecs/memberinfo.h"

#include <cstring>
#include <vector>

#include "platform/host/hosttime.h"
#include "platform/win16/codepage.h"

namespace kvcodecs {

DWORD UnixTimeToDosDateTime(std::uint32_t seconds)
{
    return kvhost::DosDateTimeOfUnixTime(seconds);
}

std::string StoredNameToAnsi(std::string_view oem)
{
    std::string text(oem.substr(0, oem.find('\0')));
    for (char& c : text)
        if (c == '/' || static_cast<unsigned char>(c) == 0xFF)
            c = '\\';
    std::vector<char> ansi(text.size() * 3 + 1, '\0');
    OemToAnsi(text.c_str(), ansi.data());
    return std::string(ansi.data(), std::strlen(ansi.data()));
}

}  // namespace kvcodecs
