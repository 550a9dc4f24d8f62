/*
 * Orders the rename list and keeps the window's settings as text. The list functions change the
 * caller's vector in place, so the order they leave is the order later readers of the list see.
 * Template functions share the settings file's [rename] section: a name becomes a key stem, and
 * one key per suffix holds each field. Loading a template gives raw texts, whose params string
 * then goes through ParseRenameParams to become checked item indexes.
 */
#include "tools/multirenlist.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/general.h"
#include "foundation/settings.h"
#include "platform/win16/profile.h"

// ---- Constants -----------------------------------------------------------------------------

namespace {

constexpr const char* kTemplateSection = "rename";
constexpr int kKeyListRoom = 8191;
constexpr const char* kSuffixes[] = {"_name", "_ext", "_search", "_replace", "_params"};

// The order of a header section's sort: -1 none.
int SortModeOf(int section)
{
    switch (section) {
    case rcOldName: return smName;
    case rcExtension: return smExtension;
    case rcSize: return smSize;
    case rcDate: return smDate;
    default: return -1;
    }
}

std::string ReadValue(const std::string& key)
{
    // A missing key gives an empty string, and a value longer than 1023 bytes arrives cut to the
    // buffer.
    char value[1024] = {};
    GetPrivateProfileString(kTemplateSection, key.c_str(), "", value, sizeof value,
                            SettingsFilePath);
    return value;
}

// An empty value goes down as a null pointer, which removes the key, so no old text survives a
// save. The profile reader strips one surrounding pair of quotes; writing them keeps leading and
// trailing spaces of a mask or search text.
void WriteValue(const std::string& key, const std::string& value, bool quoted)
{
    const std::string text = quoted ? "\"" + value + "\"" : value;
    WritePrivateProfileString(kTemplateSection, key.c_str(), value.empty() ? nullptr : text.c_str(),
                              SettingsFilePath);
}

// The whole text must be a number: "12" is read, "12a" and "" are refused, and value then stays as
// the caller set it.
bool ReadInt(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != 0)
        return false;
    value = static_cast<int>(v);
    return true;
}
}  // namespace

// ---- Sorting and reordering ----------------------------------------------------------------

bool SortRenameEntries(RenameEntries& entries, int section, int& sortMode, bool& descending)
{
    const int mode = SortModeOf(section);
    if (mode < 0)
        return false;
    // The old mode must be compared before it is overwritten below. From another column, a click
    // on size gives descending; a second click gives ascending.
    if (mode == sortMode)
        descending = !descending;
    else
        descending = mode == smSize || mode == smDate;
    sortMode = mode;
    // The panels' own order of entries, with equal keys allowed.
    tfilecollection order(50, 100, sortMode, descending, false, 0, 0);
    // Stability keeps entries with equal keys in the order they had, so sorting by name and then
    // by size leaves equal sizes in name order.
    std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
        return order.CompareFileItems(a.get(), b.get()) < 0;
    });
    return true;
}

void MoveRenameEntry(RenameEntries& entries, int from, int to)
{
    const int count = static_cast<int>(entries.size());
    // Out-of-range positions and a move onto itself leave the list alone.
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    auto first = entries.begin();
    // For A B C D, moving 1 to 3 rotates B behind D and gives A C D B; moving 3 to 1 gives A D B
    // C.
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
}

// ---- Column edges --------------------------------------------------------------------------

void ReadRenameTabs(const std::string& text, RenameEdges& edges)
{
    std::size_t next = 0;
    for (const std::string& part : TokenList(text, ',')) {
        int value = 0;
        // An unreadable part uses up no edge: "100,x,200" sets the first two edges to 100 and 200
        // and leaves the other three. Numbers beyond the last edge are dropped.
        if (next < edges.size() && ReadInt(part, value))
            edges[next++] = value;
    }
}

std::string FormatRenameTabs(const RenameEdges& edges)
{
    std::string text;
    for (int edge : edges)
        text += (text.empty() ? "" : ",") + std::to_string(edge);
    return text;
}

// ---- Templates -----------------------------------------------------------------------------

std::string RenameTemplateKey(const std::string& name)
{
    std::string key = name;
    // An equals sign would end the key in its settings line. The replacements are not themselves
    // replaced, so a stem from RenameTemplateNames passes through unchanged and finds its own keys
    // again.
    for (char& c : key) {
        if (c == '[')
            c = '(';
        else if (c == ']')
            c = ')';
        else if (c == '=' || c == '"' || c == '\'')
            c = '_';
    }
    return key;
}

std::vector<std::string> RenameTemplateNames()
{
    std::vector<char> keys(kKeyListRoom + 1, 0);
    // A null key name asks for the section's key names, each ended by a zero, with an empty one
    // closing the list. The extra zeroed byte keeps the walk below inside the buffer.
    GetPrivateProfileString(kTemplateSection, nullptr, "", keys.data(), kKeyListRoom,
                            SettingsFilePath);
    std::vector<std::string> names;
    for (const char* k = keys.data(); *k != 0; k += std::strlen(k) + 1) {
        const std::string key = k;
        // Just the "_name" key is counted, so a template's other four keys do not list it again.
        if (key.size() > 5 && strcasecmp(key.c_str() + key.size() - 5, "_name") == 0)
            names.push_back(key.substr(0, key.size() - 5));
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    return names;
}

void SaveRenameTemplate(const std::string& name, const RenameTemplate& data)
{
    const std::string key = RenameTemplateKey(name);
    WriteValue(key + "_name", data.Name, true);
    WriteValue(key + "_ext", data.Ext, true);
    WriteValue(key + "_search", data.Search, true);
    WriteValue(key + "_replace", data.Replace, true);
    WriteValue(key + "_params", data.Params, false);
}

RenameTemplate LoadRenameTemplate(const std::string& name)
{
    const std::string key = RenameTemplateKey(name);
    // The values fill the struct by position, so their order must follow the members of
    // RenameTemplate.
    return {ReadValue(key + "_name"), ReadValue(key + "_ext"), ReadValue(key + "_search"),
            ReadValue(key + "_replace"), ReadValue(key + "_params")};
}

void DeleteRenameTemplate(const std::string& name)
{
    const std::string key = RenameTemplateKey(name);
    // The suffix table must stay in step with the keys that saving writes, or a deleted template
    // would leave keys behind.
    for (const char* suffix : kSuffixes)
        WritePrivateProfileString(kTemplateSection, (key + suffix).c_str(), nullptr,
                                  SettingsFilePath);
}

RenameParams ParseRenameParams(const std::string& params, int caseItems, int digitItems)
{
    RenameParams p;
    const std::vector<std::string> fields = TokenList(params, '|');
    // The first field is judged by its first character alone, and reading it relies on TokenList
    // giving at least one field. With 5 case items and 10 digit items, "2|10|5|3|1" gives case
    // item 2, start "10", step "5", digits item 2 (the field counts from one), RegEx true and
    // Subst false.
    if (!fields[0].empty() && fields[0][0] >= '0' && fields[0][0] <= '9' &&
        fields[0][0] - '0' < caseItems)
        p.CaseItem = fields[0][0] - '0';
    if (fields.size() > 1 && !fields[1].empty())
        p.Start = fields[1];
    if (fields.size() > 2 && !fields[2].empty())
        p.Step = fields[2];
    int digits = 0;
    // An unreadable digits field selects the first item.
    if (fields.size() > 3 && ReadInt(fields[3], digits) && digits >= 1 && digits <= digitItems)
        p.DigitsItem = digits - 1;
    int flag = 0;
    p.RegEx = fields.size() > 4 && ReadInt(fields[4], flag) && flag != 0;
    p.Subst = fields.size() > 5 && ReadInt(fields[5], flag) && flag != 0;
    return p;
}
