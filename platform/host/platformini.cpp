#include "platform/host/platformini.h"

#include <cstring>
#include <strings.h>

#include "platform/host/windowsside.h"

namespace kvhost {

namespace {

// A bare name: the profile functions look it up in the Windows directory (without case).
constexpr const char* kPlatformIni = "platform.ini";
// Paths of the drive table and program names fit; a longer value is cut as Windows cuts it.
constexpr int kValueRoom = 4096;
constexpr int kKeyListRoom = 65536;

}  // namespace

std::vector<std::pair<std::string, std::string>> ReadPlatformSection(const std::string& section)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::vector<char> names(kKeyListRoom);
    const int n = TheWindowsSide().getPrivateProfileString(section.c_str(), nullptr, "", names.data(), kKeyListRoom,
                                          kPlatformIni);
    for (const char* key = names.data(); key < names.data() + n && *key != '\0';
         key += std::strlen(key) + 1) {
        bool seen = false;
        for (const auto& [k, v] : out)
            seen = seen || strcasecmp(k.c_str(), key) == 0;
        if (!seen)
            out.emplace_back(key, ReadPlatformValue(section, key, ""));
    }
    return out;
}

std::string ReadPlatformValue(const std::string& section, const std::string& key,
                              const std::string& defaultValue)
{
    std::vector<char> value(kValueRoom);
    TheWindowsSide().getPrivateProfileString(section.c_str(), key.c_str(), defaultValue.c_str(),
                                             value.data(), kValueRoom, kPlatformIni);
    return value.data();
}

bool WritePlatformValue(const std::string& section, const std::string& key,
                        const std::string& value)
{
    return TheWindowsSide().writePrivateProfileString(section.c_str(), key.c_str(), value.c_str(),
                                                      kPlatformIni) != 0;
}

}  // namespace kvhost
