/*
 * Picks a colour for a panel entry by trying the loaded filters in order and returning the colour
 * of the first that matches. LoadColorFilters builds the shared list from the settings, each value
 * becoming either a saved search or a mask list, and GetColorFilterColor and
 * RefreshColorFilterDates work on that list. The list pointer is null before loading, after
 * FreeColorFilters and while the option is off; a lookup then answers -2 and a refresh answers
 * false.
 */
#include "tools/colorfilters.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "foundation/general.h"
#include "foundation/masks.h"
#include "foundation/settings.h"
#include "panels/matchfile.h"
#include "platform/host/globalreset.h"
#include "platform/win16/profile.h"

// ---- the tables ----

namespace {

struct TColorFilter {
    std::unique_ptr<TMatchFile> criteria;  // a saved search, else none
    std::string masks;                     // a mask list with ";" turned into blanks, else empty
    std::int32_t color = -2;
};

// Present only while filters are loaded.
std::unique_ptr<std::vector<TColorFilter>> filters;

void ResetColorFilters() { filters.reset(); }
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetColorFilters);

std::string ReadColorsKey(const std::string& key, const char* fallback, int room)
{
    // One byte beyond room holds the terminating zero, so a value of up to room characters comes
    // back whole.
    std::vector<char> value(static_cast<std::size_t>(room) + 1, '\0');
    GetPrivateProfileString("Colors", key.c_str(), fallback, value.data(), static_cast<int>(value.size()),
                            SettingsFilePath);
    return value.data();
}

std::int32_t ColorOf(const std::string& text)
{
    char* end = nullptr;
    // The whole text must be a decimal number: "255" gives 255, while "12x", and the fallback "x"
    // used for a missing colour key, give -2.
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || end == nullptr || *end != '\0')
        return -2;
    return static_cast<std::int32_t>(value);
}

// One filter from its [Colors] value; false when the value names a saved search that is missing.
bool TakeFilter(const std::string& value, TColorFilter& filter)
{
    if (value[0] == '>') {
        auto criteria = std::make_unique<TMatchFile>();
        if (!criteria->LoadSearch(value.substr(1)))
            return false;
        // Colour filters never read file contents.
        criteria->TextPattern.clear();
        criteria->TextCriterion = false;
        criteria->FindDuplicates = false;
        filter.criteria = std::move(criteria);
        return true;
    }
    filter.masks = value;
    for (char& c : filter.masks)
        if (c == ';')
            c = ' ';
    return true;
}

}  // namespace

// ---- loading ----

void LoadColorFilters(bool firstLoad)
{
    if (!firstLoad)
        FreeColorFilters();
    else
        filters.reset();
    if (GetPrivateProfileInt("Configuration", "ColorFilters", 1, SettingsFilePath) == 0)
        return;
    filters = std::make_unique<std::vector<TColorFilter>>();
    for (int n = 1; n <= MaxColorFilters; ++n) {
        const std::string key = "ColorFilter" + std::to_string(n);
        const std::string value = ReadColorsKey(key, "", 259);
        // The first missing number ends the list: with ColorFilter1 and ColorFilter3 set, the
        // third is not read. A filter whose saved search fails to load is skipped instead, and the
        // numbering goes on.
        if (value.empty())
            break;
        TColorFilter filter;
        if (!TakeFilter(value, filter))
            continue;
        filter.color = ColorOf(ReadColorsKey(key + "Color", "x", 15));
        filters->push_back(std::move(filter));
    }
}

void FreeColorFilters() { filters.reset(); }

bool RefreshColorFilterDates()
{
    if (!filters || GetPrivateProfileInt("Configuration", "ColorFilters", 1, SettingsFilePath) == 0)
        return false;
    bool any = false;
    // The loop does not stop at the first true, so each saved search gets its date refreshed.
    for (TColorFilter& f : *filters)
        if (f.criteria && f.criteria->RefreshRelativeDate())
            any = true;
    return any;
}

// ---- the colour of one entry ----

std::int32_t GetColorFilterColor(const std::string& directory, const std::string& name,
                                 const std::string& extension, std::uint64_t size, DWORD dateTime, BYTE attributes,
                                 bool compressed, bool encrypted)
{
    if (!filters)
        return -2;
    const std::size_t cut = name.rfind('\\');
    std::string fileName = cut == std::string::npos ? name : name.substr(cut + 1);
    if (!extension.empty())
        fileName += "." + extension;
    if (fileName.size() > 259)
        fileName.resize(259);
    std::string dir = directory.substr(0, 258);
    // With directory "C:\a", name "b\c" and extension "txt", the name tested is "c.txt" and the
    // folder "C:\a\b".
    if (cut != std::string::npos) {
        if (!dir.empty() && dir.back() != '\\')
            dir += '\\';
        dir = (dir + name.substr(0, cut)).substr(0, 259);
    }
    for (TColorFilter& f : *filters) {
        bool abort = false;
        // A matching filter without a usable colour still ends the search, with -2.
        if (f.criteria) {
            if (f.criteria->Matches(dir.c_str(), fileName.c_str(), dateTime, size, attributes, compressed, encrypted,
                                    nullptr, nullptr, abort))
                return f.color;
        } else if (!f.masks.empty()) {
            if (MatchMaskList(f.masks.c_str(), fileName.c_str()))
                return f.color;
        } else {
            break;
        }
    }
    return -2;
}
