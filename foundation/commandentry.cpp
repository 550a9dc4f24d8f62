/*
 * Turns one stored command into numbered settings keys and back. Reading and writing both build
 * key names through EntryKeyName, so a renamed key is found again under the same language texts.
 * AppendEntryLines only collects zero-ended lines in a string and leaves the writing to its
 * caller. The remaining functions classify command texts and take icon references apart or build
 * them.
 */
#include "foundation/commandentry.h"

#include <strings.h>

#include <cstdlib>

#include "foundation/cmdlist.h"
#include "foundation/langunit.h"
#include "platform/win16/profile.h"

namespace {

// The numbered texts that name the first six keys.
constexpr WORD kFirstKeyText = 1056;
// Indexed by EntryKey, so the order must match that enum.
const char* const kKeyFallback[] = {"menu%i", "cmd%i", "param%i", "path%i", "button%i", "iconic%i", "key%i"};

std::string Pattern(EntryKey key)
{
    const int at = static_cast<int>(key);
    // Key skips the language texts and always uses its built-in pattern. The others fall back to
    // theirs when the text is null or empty.
    if (key != EntryKey::Key) {
        const char* text = LangStr(static_cast<WORD>(kFirstKeyText + at));
        if (text != nullptr && *text != '\0')
            return text;
    }
    return kKeyFallback[at];
}

bool AllDigits(const std::string& s, size_t from)
{
    // No digits at all is not a number, which covers a lone minus sign after the comma.
    if (from >= s.size())
        return false;
    for (size_t i = from; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

}  // namespace

std::string EntryKeyName(EntryKey key, int n)
{
    std::string name = Pattern(key);
    const size_t at = name.find("%i");
    // A pattern without %i gets the number at its end, so entries still have distinct names.
    if (at != std::string::npos)
        name.replace(at, 2, std::to_string(n));
    else
        name += std::to_string(n);
    return name;
}

std::string ReadEntryValue(LPCSTR file, LPCSTR section, EntryKey key, int n, int room)
{
    // One byte more than room, for the terminating zero the call writes.
    std::string value(static_cast<size_t>(room) + 1, '\0');
    const int got = GetPrivateProfileString(section, EntryKeyName(key, n).c_str(), "", value.data(), room + 1, file);
    // Cuts the buffer to the characters copied, dropping the zero filling.
    value.resize(static_cast<size_t>(got > 0 ? got : 0));
    return value;
}

int ReadEntryNumber(LPCSTR file, LPCSTR section, EntryKey key, int n)
{
    return static_cast<int>(GetPrivateProfileInt(section, EntryKeyName(key, n).c_str(), 0, file));
}

std::string QuoteEntryValue(EntryKey key, const std::string& value)
{
    if (key != EntryKey::Cmd && key != EntryKey::Param)
        return value;
    // A leading double quote is enough, since a command such as "C:\a b\x.exe" /s has more text
    // after its closing quote. Single quotes count only at both ends.
    const bool doubleQuoted = !value.empty() && value.front() == '"';
    const bool singleQuoted = value.size() >= 2 && value.front() == '\'' && value.back() == '\'';
    return doubleQuoted || singleQuoted ? "\"" + value + "\"" : value;
}

CommandEntry ReadCommandEntry(LPCSTR file, LPCSTR section, int n)
{
    CommandEntry e;
    e.menu = ReadEntryValue(file, section, EntryKey::Menu, n);
    e.cmd = ReadEntryValue(file, section, EntryKey::Cmd, n);
    e.param = ReadEntryValue(file, section, EntryKey::Param, n);
    e.path = ReadEntryValue(file, section, EntryKey::Path, n);
    e.button = ReadEntryValue(file, section, EntryKey::Button, n);
    e.iconic = ReadEntryNumber(file, section, EntryKey::Iconic, n);
    e.key = ReadEntryNumber(file, section, EntryKey::Key, n);
    return e;
}

void AppendSectionLine(std::string& list, const std::string& name, const std::string& value, bool keepEmpty)
{
    if (value.empty() && !keepEmpty)
        return;
    list += name;
    list += '=';
    list += value;
    // The zero becomes part of the string, so the list's length, not a C string scan, tells where
    // it ends.
    list += '\0';
}

void AppendEntryLines(std::string& list, const CommandEntry& e, int n, bool keepButton, bool keepEmpty)
{
    if (keepButton)
        AppendSectionLine(list, EntryKeyName(EntryKey::Button, n), e.button, true);
    AppendSectionLine(list, EntryKeyName(EntryKey::Cmd, n), QuoteEntryValue(EntryKey::Cmd, e.cmd), keepEmpty);
    AppendSectionLine(list, EntryKeyName(EntryKey::Param, n), QuoteEntryValue(EntryKey::Param, e.param), keepEmpty);
    AppendSectionLine(list, EntryKeyName(EntryKey::Path, n), e.path, keepEmpty);
    // Iconic and key are left out at 0 even with keepEmpty, which governs only the texts.
    if (e.iconic != 0)
        AppendSectionLine(list, EntryKeyName(EntryKey::Iconic, n), std::to_string(e.iconic));
    if (e.key != 0)
        AppendSectionLine(list, EntryKeyName(EntryKey::Key, n), std::to_string(e.key));
    AppendSectionLine(list, EntryKeyName(EntryKey::Menu, n), e.menu, keepEmpty);
}

IconReference SplitIconReference(const std::string& text)
{
    IconReference ref{text, 0};
    const size_t comma = text.rfind(',');
    // The last comma decides. With nothing after it, the whole text stays the file name.
    if (comma == std::string::npos || comma + 1 >= text.size())
        return ref;
    const char next = text[comma + 1];
    // A comma inside a file name, as in "a,b.ico", is not taken for an index separator.
    if (next != '-' && (next < '0' || next > '9'))
        return ref;
    ref.file = text.substr(0, comma);
    // The whole rest must be a number; anything else counts as index 0.
    const size_t digits = next == '-' ? comma + 2 : comma + 1;
    // At most nine digits keeps the value within int. "x.dll,12" gives index 12; "x.dll,1a" still
    // splits off "x.dll" but keeps index 0.
    if (AllDigits(text, digits) && text.size() - digits <= 9)
        ref.index = std::atoi(text.c_str() + comma + 1);
    return ref;
}

std::string JoinIconReference(const std::string& file, int index)
{
    return index != 0 ? file + "," + std::to_string(index) : file;
}

std::string EditedButtonText(const std::string& iconFile, int index, const std::string& cmd)
{
    // With no command, no icon and index 0 the result is empty, which makes a separator.
    if (!iconFile.empty() || cmd.empty())
        return JoinIconReference(iconFile, index);
    return strncasecmp(cmd.c_str(), "cm_", 3) == 0 ? IconLibraryName() : "progman.exe,1";
}

bool IsChangeDirCommand(const std::string& cmd)
{
    // The space is required, so a bare "cd" does not match.
    return cmd.size() >= 3 && strncasecmp(cmd.c_str(), "cd ", 3) == 0;
}

bool IsSubBarFile(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || strcasecmp(name.c_str() + dot, ".bar") != 0)
        return false;
    // The name itself serves as the settings file; a missing count reads as 0 and gives false.
    return static_cast<int>(GetPrivateProfileInt("Buttonbar", "Buttoncount", 0, name.c_str())) > 0;
}

