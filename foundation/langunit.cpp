#include "foundation/langunit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "foundation/cmdlist.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/runtime.h"
#include "foundation/settings.h"
#include "foundation/strtable.h"
#include "platform/host/globalreset.h"
#include "platform/win16/codepage.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"

// ---- file-local state and helpers ----

namespace {

LanguageFileState g_language;

// The texts LangStr has handed out, one storage per number: a caller that holds a text while it
// asks for more (a message and its caption, the pieces of one line) keeps the text it asked for.
// When a number's text changes (another language file), its old storage is retired, not freed, so
// that a text still held stays readable. Both live to the end of the program: only the texts of
// language files ever loaded are kept, a few kilobytes each.
std::map<WORD, std::unique_ptr<std::string>> g_handedTexts;
std::vector<std::unique_ptr<std::string>> g_retiredTexts;

std::set<int> g_missingShown;
MissingTextHandler g_missingHandler;

// No file loaded, no number reported missing yet, the box as the missing-number answer.
void ResetLanguageUnit()
{
    FreeLanguageFile();
    g_language = LanguageFileState{};
    g_missingShown.clear();
    g_missingHandler = nullptr;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The first 65520 bytes of the file, read with one call. A file that cannot be opened plainly is
// opened again with deny-none sharing.
bool ReadLanguageBytes(const std::string& path, std::string& out)
{
    FsHandle f = FsOpen(path.c_str(), fmOpenRead);
    if (LastFileError != 0)
        f = FsOpen(path.c_str(), fmOpenRead | fmShareDenyNone);
    if (LastFileError != 0)
        return false;
    out.resize(MaxLanguageFileSize);
    const DWORD got = FsReadLong(f, out.data(), MaxLanguageFileSize);
    FsClose(f);
    out.resize(got);
    return true;
}

// The language code: at most three characters after the last "_" of the full path, after
// everything from the path's last "." was removed.
void SetLanguageCode(const std::string& path)
{
    std::string stem = path.substr(0, path.rfind('.'));
    const size_t underscore = stem.rfind('_');
    g_language.languageCode[0] = '\0';
    if (underscore == std::string::npos)
        return;
    const std::string code = kvwin::CutUtf8(std::string_view(stem).substr(underscore + 1),
                                            std::min<size_t>(3, sizeof g_language.languageCode - 1));
    std::memcpy(g_language.languageCode, code.c_str(), code.size() + 1);
}

// The full name of the language file from the LanguageIni value: a bare name lies in the
// program's "language" folder.
std::string LanguageFilePath(const char* value)
{
    if (std::strchr(value, '\\') != nullptr)
        return value;
    char program[MAX_PATH];
    GetProgramFileName(program, sizeof program);
    std::string folder = program;
    folder.resize(folder.rfind('\\') + 1);
    return folder + "language\\" + value;
}

// The number of a quarter line: the characters before its "=", when they are a decimal number.
std::int16_t QuarterNumber(std::string_view line)
{
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0 || eq > 5)
        return NoLanguageNumber;
    int value = 0;
    for (size_t i = 0; i < eq; ++i) {
        if (!IsDigitChar(line[i]))
            return NoLanguageNumber;
        value = value * 10 + (line[i] - '0');
    }
    return static_cast<std::int16_t>(value > 32767 ? NoLanguageNumber : value);
}

// A key matches only at the start of a line: the key of 12 inside the line of 112, or a
// "12=" somewhere in a text, is no text line of 12, and the search goes on behind it.
size_t FindKey(std::string_view text, std::string_view key, size_t from)
{
    for (size_t at = text.find(key, from); at != std::string_view::npos;
         at = text.find(key, at + 1)) {
        // A file saved with a UTF-8 byte-order mark has its first line behind the mark.
        const bool afterMark = at == 3 && text.substr(0, 3) == "\xEF\xBB\xBF";
        if (at == 0 || IsLineEnd(text[at - 1]) || afterMark)
            return at;
    }
    return std::string_view::npos;
}

// Never inlined: the engine link check (scripts/check-engine-links) knows this report of a
// broken language file by its name and does not count it as a question of an operation.
[[gnu::noinline]] void ShowMissingText(int number)
{
    char message[128];
    std::snprintf(message, sizeof message,
                  "Error: String with ID Nr %i not found, please contact author!", number);
    if (!g_missingShown.insert(number).second)
        return;
    if (g_missingHandler) {
        g_missingHandler(message);
        return;
    }
    MessageBox(GetActiveWindow(), message, "Debug", MB_ICONEXCLAMATION);
}

// One conversion of a format text, as wvsprintf reads it: 's' a text, 'i' a 16-bit or 'l' a
// 32-bit number, 'c' a character, '*' a width argument.
std::string FormatConversions(const char* text)
{
    std::string kinds;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%' || *p == '\0') {
            if (*p == '\0')
                break;
            continue;
        }
        while (*p == '-' || *p == '#' || *p == '0' || *p == '+' || *p == ' ')
            ++p;
        if (*p == '*') {
            kinds += '*';
            ++p;
        }
        while (IsDigitChar(*p))
            ++p;
        if (*p == '.') {
            ++p;
            while (IsDigitChar(*p))
                ++p;
        }
        bool isLong = false;
        if (*p == 'l' || *p == 'L') {
            isLong = true;
            ++p;
        } else if (*p == 'h' || *p == 'H') {
            ++p;
        }
        switch (*p) {
        case 's': case 'S': kinds += 's'; break;
        case 'c': case 'C': kinds += 'c'; break;
        case 'd': case 'i': case 'u': case 'x': case 'X': kinds += isLong ? 'l' : 'i'; break;
        default: --p; break;  // not a conversion: the characters are shown as they are
        }
    }
    return kinds;
}

}  // namespace

// ---- language file ----

const LanguageFileState& LanguageFile()
{
    return g_language;
}

void FreeLanguageFile()
{
    g_language.text.clear();
    g_language.text.shrink_to_fit();
    g_language.size = 0;
    g_language.loaded = 0;
}

void LoadLanguageFile()
{
    g_language.languageCode[0] = '\0';
    char value[MAX_PATH] = "";
    GetPrivateProfileString("Configuration", "LanguageIni", "", value, sizeof value,
                            SettingsFilePath);
    g_language.size = 0;
    g_language.text.clear();
    if (value[0] != '\0') {
        ExpandEnvironmentVars(value, sizeof value - 1);
        const std::string path = LanguageFilePath(value);
        if (ReadLanguageBytes(path, g_language.text)) {
            g_language.size = static_cast<std::uint32_t>(g_language.text.size());
            SetLanguageCode(path);
        }
    }
    if (g_language.size != 0)
        BuildLanguageIndex();
    g_language.loaded = static_cast<WORD>(g_language.size);
    g_language.rightToLeft =
        g_language.size != 0 && g_language.text.find("righttoleft") != std::string::npos;
}

void InitLanguageUnit()
{
    LoadLanguageFile();
    AddExitProc(&FreeLanguageFile);
}

void BuildLanguageIndex()
{
    const std::string_view text = g_language.text;
    const std::uint32_t quarter = g_language.size / 4;
    const std::uint32_t points[3] = {quarter, g_language.size / 2, quarter * 3};
    for (int q = 0; q < 3; ++q) {
        g_language.quarterOffset[q] = 0;
        g_language.quarterNumber[q] = NoLanguageNumber;
        // A line ends at CR or LF, so files with LF-only lines are indexed too.
        size_t end = text.find_first_of("\r\n", points[q]);
        if (end == std::string_view::npos)
            continue;
        size_t start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
        if (start >= text.size() || text.find('=', start) == std::string_view::npos)
            continue;
        g_language.quarterOffset[q] = static_cast<WORD>(start);
        g_language.quarterNumber[q] = QuarterNumber(text.substr(start));
    }
}

bool LookupLanguageText(int number, char* buffer, int room)
{
    if (g_language.loaded == 0)
        return false;
    const std::string_view text = g_language.text;
    const std::string key = std::to_string(number) + "=";
    size_t from = 0;
    if (number < g_language.quarterNumber[0])
        from = 0;
    else if (number <= g_language.quarterNumber[1])
        from = g_language.quarterOffset[0];
    else if (number <= g_language.quarterNumber[2])
        from = g_language.quarterOffset[1];
    else
        from = g_language.quarterOffset[2];
    const size_t at = FindKey(text, key, from);
    if (at == std::string_view::npos)
        return false;
    size_t begin = at + key.size();
    if (begin < text.size() && text[begin] == '"')
        ++begin;
    // A text ends at the line end: CR, or LF in a file whose lines end with LF alone.
    size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string_view::npos)
        end = text.size();
    while (end > begin && text[end - 1] == ' ')
        --end;
    if (end > begin && text[end - 1] == '"')
        --end;
    char work[260];
    const size_t n = kvwin::Utf8FittingLength(text.substr(begin, end - begin),
                                              std::min(static_cast<size_t>(std::max(room, 0)), sizeof work - 1));
    std::memcpy(work, text.data() + begin, n);
    work[n] = '\0';
    DecodeTextEscapes(work, buffer);
    ReplaceFormerName(buffer, room + 1);
    return true;
}

bool FindLanguageText(int number, char* buffer, int room)
{
    return LookupLanguageText(number, buffer, room);
}

std::string LookupLanguageString(int number)
{
    char buffer[260];
    if (!LookupLanguageText(number, buffer, 255))
        return std::string();
    return buffer;
}

void DecodeTextEscapes(const char* source, char* destination)
{
    const char* s = source;
    char* d = destination;
    while (*s != '\0') {
        if (*s != '\\') {
            *d++ = *s++;
            continue;
        }
        const char c = s[1];
        switch (c) {
        case 'n': case 'N': *d++ = '\n'; s += 2; continue;
        case 'r': case 'R': *d++ = '\r'; s += 2; continue;
        case 't': case 'T': *d++ = '\t'; s += 2; continue;
        case '\\': *d++ = '\\'; s += 2; continue;
        default: break;
        }
        // Three characters read as octal digits; only the first is checked to be a digit. An
        // escape cut short by the end of the text stays as it is written.
        if (IsDigitChar(c) && s[2] != '\0' && s[3] != '\0') {
            const int value = 64 * (c - '0') + 8 * (s[2] - '0') + (s[3] - '0');
            *d++ = static_cast<char>(value & 0xFF);
            s += 4;
            continue;
        }
        *d++ = *s++;  // any other backslash stays, and the next character is read normally
    }
    *d = '\0';
}

// ---- LangStr ----

namespace {

// The number's own storage holding text: the one handed out before when the text is the same,
// else a new one (the old one retired).
LPCSTR HandedText(WORD number, const char* text)
{
    std::unique_ptr<std::string>& held = g_handedTexts[number];
    if (held != nullptr && *held == text)
        return held->c_str();
    if (held != nullptr)
        g_retiredTexts.push_back(std::move(held));
    held = std::make_unique<std::string>(text);
    return held->c_str();
}

}  // namespace

bool SameFormatConversions(const char* a, const char* b)
{
    return FormatConversions(a) == FormatConversions(b);
}

LPCSTR LangStr(WORD number)
{
    char buffer[256];
    const int room = static_cast<int>(sizeof buffer) - 1;
    char builtin[256];
    const bool hasBuiltin = LoadBuiltinText(number, builtin, room) >= 0;
    bool found = g_language.loaded != 0 && FindLanguageText(number, buffer, room);
    if (found && !SameFormatConversions(buffer, hasBuiltin ? builtin : ""))
        found = false;
    if (!found) {
        if (hasBuiltin) {
            std::memcpy(buffer, builtin, std::strlen(builtin) + 1);
        } else {
            ShowMissingText(number);
            buffer[0] = '\0';
        }
    }
    buffer[room] = '\0';
    ReplaceFormerName(buffer, room + 1);
    return HandedText(number, buffer);
}

void SetMissingTextHandler(MissingTextHandler handler)
{
    g_missingHandler = std::move(handler);
}

namespace {
const kvhost::GlobalReset kLanguageResetRegistered(
    kvhost::ResetStage::Foundation, &ResetLanguageUnit);
}  // namespace

std::vector<std::string> SplitAtLf(const std::string& text)
{
    return TokenList(text, '\n');
}
