/*
 * Keeps connection settings as keys of one profile file: sessions as sections of their own, their
 * names as a numbered list under [connections], and passwords as scrambled hexadecimal text.
 * Writes go through WriteFtpSetting, or straight to the profile call when a whole section is
 * erased, and mark the file private first. ReadStoredConnection gathers a session from single-key
 * readers, so nothing is cached between calls. The list has no stored length: it ends at the first
 * missing number, and adding and deleting keep it without gaps. Scrambling and unscrambling must
 * draw the same random numbers from the same seeds, with the passes undone in reverse order.
 */
#include "remote/ftpini.h"

#include <strings.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/checksum.h"
#include "foundation/startup.h"
#include "platform/win16/codepage.h"
#include "platform/win16/profile.h"

// ---- constants ----

namespace {

// The scramble's generator and its four seeds belong to the file's format: with other values
// every stored password reads back as empty. They protect nothing (see ftpini.h), so they stay
// here and not in a setting.
constexpr std::uint32_t kRandomFactor = 0x08088405u;
constexpr std::uint32_t kRandomIncrement = 1u;
constexpr std::uint32_t kSeedAdd = 0x4B56A11Du;     // pass A: byte plus a random byte
constexpr std::uint32_t kSeedXor = 0x17C3E9B5u;     // pass B: byte xor a random byte
constexpr std::uint32_t kSeedSwap = 0x6D2F8C41u;    // pass C: 256 exchanges of two bytes
constexpr std::uint32_t kSeedRotate = 0x39A0D7E3u;  // pass D: rotation by 0 to 7 bits
constexpr int kSwapCount = 256;
constexpr int kCheckBytes = 4;
// One place goes to the closing zero, so a value of up to 258 characters is read whole. The
// longest scrambled password needs 250.
constexpr int kValueSize = 259;  // values are read into buffers of this many characters

// The file's own sections, which no session may take as its name.
const char* const kReservedSections[] = {"connections", "General", "default", "firewall", "OldConnections"};

}  // namespace

// ---- the generator ----

namespace {

// A seed fixes the whole sequence of numbers. Both directions build a fresh generator for each
// pass and must make the same number of draws, with the same k, in the same order.
class ScrambleRandom {
public:
    explicit ScrambleRandom(std::uint32_t seed) : state_(seed) {}
    // 0 to k - 1, from the high part of the new state times k.
    std::uint32_t Next(std::uint32_t k)
    {
        state_ = state_ * kRandomFactor + kRandomIncrement;
        // The product needs 64 bits before the shift. With state 0x80000000 and k = 8 it is 2^34,
        // and its upper half gives 4. The result stays below k, so k = 0 could give nothing but 0.
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state_) * k) >> 32);
    }

private:
    std::uint32_t state_;
};

// The mask handles r = 0: the second shift is then 0 instead of 8, and b | b leaves the byte as it
// was. With r = 1, 0x01 becomes 0x80.
std::uint8_t RotateRight(std::uint8_t b, unsigned r) { return static_cast<std::uint8_t>((b >> r) | (b << ((8 - r) & 7))); }
std::uint8_t RotateLeft(std::uint8_t b, unsigned r) { return static_cast<std::uint8_t>((b << r) | (b >> ((8 - r) & 7))); }

DWORD CheckValue(const std::vector<std::uint8_t>& bytes)
{
    DWORD crc = 0xFFFFFFFFu;
    Crc32Update(bytes.data(), bytes.size(), crc);
    return crc;
}

// The bytes of a text of hexadecimal pairs; false for an odd count or a digit that is not one.
bool ReadHexPairs(const std::string& text, std::vector<std::uint8_t>& bytes)
{
    // On a false result the vector may already hold the pairs read before the bad digit, so the
    // caller has to look at the result before using it.
    if (text.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = kvwin::HexDigitValue(text[i]);
        const int low = kvwin::HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

}  // namespace

// ---- scrambling ----

void ScramblePassword(std::string& text)
{
    // Empty text stays empty, which makes WriteFtpSetting remove the key. It also keeps n above 0
    // for the exchanges below, which index into the bytes.
    if (text.empty())
        return;
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const auto n = static_cast<std::uint32_t>(bytes.size());
    // The check value is taken from the plain bytes, before any pass changes them. Unscrambling
    // compares against it after its last pass.
    const DWORD check = CheckValue(bytes);
    ScrambleRandom add(kSeedAdd);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(b + add.Next(256));
    ScrambleRandom mix(kSeedXor);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(b ^ mix.Next(256));
    ScrambleRandom swap(kSeedSwap);
    std::array<std::pair<std::uint32_t, std::uint32_t>, kSwapCount> pairs;
    for (auto& p : pairs) {
        p.first = swap.Next(n);
        p.second = swap.Next(n);
    }
    // The pairs are drawn first and applied from last to first. Unscrambling can then apply them
    // as they are drawn, with no table, and still undo the newest exchange first.
    for (int k = kSwapCount - 1; k >= 0; --k)
        std::swap(bytes[pairs[k].first], bytes[pairs[k].second]);
    ScrambleRandom rotate(kSeedRotate);
    for (auto& b : bytes)
        b = RotateRight(b, rotate.Next(8));
    // The check value follows the scrambled bytes as it is, lowest byte first. A password of 3
    // characters gives 3 + 4 bytes, so 14 digits.
    for (int i = 0; i < kCheckBytes; ++i)
        bytes.push_back(static_cast<std::uint8_t>(check >> (8 * i)));
    static const char kDigits[] = "0123456789ABCDEF";
    text.clear();
    for (const std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
}

// A value that this routine did not write, or that was changed or cut, reads as empty.
void UnscramblePassword(std::string& text)
{
    std::vector<std::uint8_t> bytes;
    const bool read = ReadHexPairs(text, bytes);
    text.clear();
    // There must be at least one byte besides the four of the check. A shorter value or one that
    // is not hexadecimal leaves the text empty, as it was cleared above.
    if (!read || bytes.size() <= kCheckBytes)
        return;
    DWORD stored = 0;
    for (int i = 0; i < kCheckBytes; ++i)
        stored |= static_cast<DWORD>(bytes[bytes.size() - kCheckBytes + i]) << (8 * i);
    // The check bytes must go before n is taken: the exchanges were drawn with the password's own
    // length, and another n would give other positions.
    bytes.resize(bytes.size() - kCheckBytes);
    const auto n = static_cast<std::uint32_t>(bytes.size());
    ScrambleRandom rotate(kSeedRotate);
    for (auto& b : bytes)
        b = RotateLeft(b, rotate.Next(8));
    ScrambleRandom swap(kSeedSwap);
    for (int k = 0; k < kSwapCount; ++k) {
        const std::uint32_t i = swap.Next(n);
        const std::uint32_t j = swap.Next(n);
        std::swap(bytes[i], bytes[j]);
    }
    ScrambleRandom mix(kSeedXor);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(b ^ mix.Next(256));
    ScrambleRandom add(kSeedAdd);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(b - add.Next(256));
    // A wrong check value leaves the text empty, so the caller cannot tell a damaged password from
    // one that was not stored.
    if (CheckValue(bytes) == stored)
        text.assign(bytes.begin(), bytes.end());
}

// ---- the file ----

void MarkFtpSettingsPrivate() { kvprofile::MarkPrivate(FtpSettingsFilePath); }

bool WriteFtpSetting(const std::string& section, const char* key, const char* value)
{
    MarkFtpSettingsPrivate();
    // The profile call removes a key when it gets a null value, so an empty string is turned into
    // null here.
    const char* stored = value != nullptr && *value != '\0' ? value : nullptr;
    return WritePrivateProfileString(section.c_str(), key, stored, FtpSettingsFilePath) != FALSE;
}

bool WriteFtpSetting(const std::string& section, const char* key, const std::string& value)
{
    return WriteFtpSetting(section, key, value.c_str());
}

bool WriteFtpPassword(const std::string& section, const char* key, const std::string& plain)
{
    // With 121 characters and 4 check bytes the value has 125 * 2 = 250 digits, which
    // ReadFtpSetting's buffer can hold. A longer value would be cut on reading and then fail the
    // check.
    std::string scrambled = plain.substr(0, MaxStoredPasswordLength);
    ScramblePassword(scrambled);
    return WriteFtpSetting(section, key, scrambled);
}

std::string ReadFtpSetting(const std::string& section, const char* key, const char* defaultValue)
{
    char buffer[kValueSize] = {};
    GetPrivateProfileString(section.c_str(), key, defaultValue, buffer, kValueSize, FtpSettingsFilePath);
    return buffer;
}

int ReadFtpNumber(const std::string& section, const char* key, int defaultValue)
{
    return static_cast<int>(GetPrivateProfileInt(section.c_str(), key, defaultValue, FtpSettingsFilePath));
}

// ---- names ----

std::string FirewallKeyName(const char* base, int n)
{
    // Numbers below 1 count as set 1. The base "host" gives "host" for 0 and 1, and "host2" for 2.
    return n <= 1 ? std::string(base) : std::string(base) + std::to_string(n);
}

std::string AvoidReservedSectionName(const std::string& name)
{
    std::string clean = name;
    for (char& c : clean) {
        if (c == '[')
            c = '(';
        else if (c == ']')
            c = ')';
        else if (c == '=')
            c = '-';
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    }
    // The comparison comes after the replacements and ignores case, so "FIREWALL" becomes
    // "FIREWALL_". Such a session would otherwise share its section with the file's own keys.
    for (const char* reserved : kReservedSections)
        if (strcasecmp(clean.c_str(), reserved) == 0)
            return clean + "_";
    return clean;
}

// ---- stored sessions ----

std::string ReadSessionHost(const std::string& section) { return ReadFtpSetting(section, "host"); }
std::string ReadSessionUser(const std::string& section) { return ReadFtpSetting(section, "username"); }
std::string ReadSessionInitCommands(const std::string& section) { return ReadFtpSetting(section, "InitCommands"); }
std::string ReadSessionDirectory(const std::string& section) { return ReadFtpSetting(section, "directory"); }

std::string ReadSessionPassword(const std::string& section)
{
    std::string password = ReadFtpSetting(section, "password");
    UnscramblePassword(password);
    if (!password.empty())
        return password;
    // The user name supplies just the default. A stored "anonymous" key overrides it both ways: 0
    // keeps the password empty even for the user "anonymous", and 1 gives the e-mail address for
    // another name.
    const bool namedAnonymous = strcasecmp(ReadSessionUser(section).c_str(), "anonymous") == 0;
    if (ReadFtpNumber(section, "anonymous", namedAnonymous ? 1 : 0) != 0)
        return ReadFtpSetting("General", "e-mail");
    return password;
}

int ReadSessionFirewall(const std::string& section) { return ReadFtpNumber(section, "firewall", 0); }
bool ReadSessionPassive(const std::string& section) { return ReadFtpNumber(section, "pasvmode", 0) != 0; }

// All fields are overwritten even when the result is false, so nothing of an earlier session stays
// in the structure.
bool ReadStoredConnection(const std::string& section, TStoredSession& session)
{
    session.host = ReadSessionHost(section);
    session.user = ReadSessionUser(section);
    session.password = ReadSessionPassword(section);
    session.directory = ReadSessionDirectory(section);
    session.localDirectory = ReadFtpSetting(section, "localdir");
    session.serverType = ReadFtpSetting(section, "hosttype");
    session.keepAlive = ReadFtpSetting(section, "keepalive");
    session.initCommands = ReadSessionInitCommands(section);
    session.proxy = ReadSessionFirewall(section);
    session.passive = ReadSessionPassive(section);
    return !session.host.empty();
}

// ---- the list of stored sessions ----

std::string StoredConnection(int index) { return ReadFtpSetting("connections", std::to_string(index).c_str()); }

// Counting stops at the first number without a name: with entries 1, 2 and 4 the count is 2, and
// entry 4 is out of reach.
int StoredConnectionCount()
{
    int count = 0;
    while (!StoredConnection(count + 1).empty())
        ++count;
    return count;
}

// One lock over counting and writing: another program adding at the same moment takes the next
// number, never the same one.
int AddStoredConnection(const std::string& name)
{
    const kvprofile::WriteLock lock(FtpSettingsFilePath);
    if (!lock.Held())
        return 0;
    const int index = StoredConnectionCount() + 1;
    return WriteFtpSetting("connections", std::to_string(index).c_str(), name) ? index : 0;
}

// Changes the list entries and the default name, then erases the old section. The session's keys
// are not copied to the new name here.
bool RenameStoredConnection(const std::string& oldName, const std::string& newName)
{
    bool ok = true;
    const int count = StoredConnectionCount();
    // The write stands before "&& ok", so it runs even after an earlier one failed. The result is
    // false if one of them failed.
    for (int i = 1; i <= count; ++i)
        if (strcasecmp(StoredConnection(i).c_str(), oldName.c_str()) == 0)
            ok = WriteFtpSetting("connections", std::to_string(i).c_str(), newName) && ok;
    if (strcasecmp(ReadFtpSetting("connections", "default").c_str(), oldName.c_str()) == 0)
        ok = WriteFtpSetting("connections", "default", newName) && ok;
    MarkFtpSettingsPrivate();
    // A null key makes the profile call erase the whole section.
    return WritePrivateProfileString(oldName.c_str(), nullptr, nullptr, FtpSettingsFilePath) != FALSE && ok;
}

bool DeleteStoredConnection(const std::string& name)
{
    const int count = StoredConnectionCount();
    int at = 1;
    while (at <= count && StoredConnection(at) != name)
        ++at;
    bool ok = true;
    if (at <= count) {
        // Deleting entry 2 of 4 copies 3 to 2 and 4 to 3, then removes number 4. A gap left at 2
        // would end the list after the first name.
        for (int i = at; i < count; ++i)
            ok = WriteFtpSetting("connections", std::to_string(i).c_str(), StoredConnection(i + 1)) && ok;
        ok = WriteFtpSetting("connections", std::to_string(count).c_str(), "") && ok;
    }
    MarkFtpSettingsPrivate();
    return WritePrivateProfileString(name.c_str(), nullptr, nullptr, FtpSettingsFilePath) != FALSE && ok;
}
