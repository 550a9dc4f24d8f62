/*
 * Reads and writes the viewer's section of the settings file and keeps two values in memory for
 * the whole program: the colours and the wrap switch. Number reads go through a key table that
 * supplies the default and clamps the result; keys outside the table are read directly. The wrap
 * switch is read on first use, changed in memory and written back only on request. The colours
 * stay at their initial values until they are loaded.
 */
#include "viewer/viewsettings.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string>

#include "foundation/settings.h"
#include "platform/host/globalreset.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/placement.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"

namespace {

constexpr const char* kSection = kListerSection;
constexpr int kMissing = kListerPositionMissing;

// The numeric keys of [Lister]; a switch takes any number (nonzero is on). Colours, fonts and the
// image viewer's path are read apart.
constexpr std::array<TListerKey, 20> kListerKeys{{
    {"Wrap", 1, INT_MIN, INT_MAX},
    {"WordWrap", 1, INT_MIN, INT_MAX},
    {"textwidth", 81, 2, 512},
    {"binwidth", 75, 2, 256},
    {"TabWidth", 8, 1, 256},
    {"Startup", 0, 0, 255},
    {"BmpStartup", 1, INT_MIN, INT_MAX},
    {"Multimedia", 1, INT_MIN, INT_MAX},
    {"HTMLasText", 1, INT_MIN, INT_MAX},
    {"LinkBraces", 1, INT_MIN, INT_MAX},
    {"IView", 0, INT_MIN, INT_MAX},
    {"ShrinkBitmap", 0, INT_MIN, INT_MAX},
    {"SearchGoBack", 3, 0, 256},
    {"Maximized", 0, INT_MIN, INT_MAX},
    {"LeftMargin", 200, 0, 32767},
    {"RightMargin", 200, 0, 32767},
    {"TopMargin", 200, 0, 32767},
    {"BottomMargin", 200, 0, 32767},
    {"x", kMissing, INT_MIN, INT_MAX},
    {"y", kMissing, INT_MIN, INT_MAX},
}};

// While loaded is false, the other two fields are placeholders. Afterwards read holds the value
// last read from or written to the file, so comparing it with current shows whether a write is
// needed.
struct TWrapState {
    bool current = true;
    bool read = true;
    bool loaded = false;
};

TListerColors Colors;
TWrapState Wrap;

// Clearing loaded along with the rest makes the next SharedWrap read the file again.
void ResetViewSettings()
{
    Colors = TListerColors();
    Wrap = TWrapState();
}
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetViewSettings);

int ReadNumber(const char* key, int defaultValue)
{
    return static_cast<int>(ReadIniLong(kSection, key, defaultValue, SettingsFilePath));
}

void WriteNumber(const char* key, long value)
{
    WritePrivateProfileString(kSection, key, std::to_string(value).c_str(), SettingsFilePath);
}

}  // namespace

// The match is exact, including case: "wrap" does not find the row "Wrap".
const TListerKey* FindListerKey(std::string_view name)
{
    for (const TListerKey& k : kListerKeys)
        if (name == k.name)
            return &k;
    return nullptr;
}

// Out-of-range numbers are clamped, not replaced by the default: TabWidth=1000 gives 256, not 8.
int ReadListerSetting(std::string_view name)
{
    const TListerKey* k = FindListerKey(name);
    if (k == nullptr)
        return 0;
    return std::clamp(ReadNumber(k->name, k->defaultValue), k->low, k->high);
}

// For a key in the table defaultValue is ignored: an absent TabWidth gives 8 whatever the caller
// passes.
int ReadListerInt(const char* key, int defaultValue)
{
    if (FindListerKey(key) != nullptr)
        return ReadListerSetting(key);
    return static_cast<int>(GetPrivateProfileInt(kSection, key, defaultValue, SettingsFilePath));
}

bool ReadListerFlag(std::string_view name)
{
    return ReadListerSetting(name) != 0;
}

TListerColors& ListerColors()
{
    return Colors;
}

void LoadListerColors()
{
    Colors.BgColor = ReadIniLong(kSection, "BgColor", static_cast<std::int32_t>(ColorToRGB(clWindow)), SettingsFilePath);
    Colors.FgColor = ReadIniLong(kSection, "FgColor", static_cast<std::int32_t>(ColorToRGB(clWindowText)), SettingsFilePath);
    // The selection defaults are the normal pair swapped, so both normal colours must be read
    // before this.
    Colors.BgSelColor = ReadIniLong(kSection, "BgSelColor", Colors.FgColor, SettingsFilePath);
    Colors.FgSelColor = ReadIniLong(kSection, "FgSelColor", Colors.BgColor, SettingsFilePath);
    Colors.LinkColor = ReadIniLong(kSection, "LinkColor", 0x800000, SettingsFilePath);
}

bool SharedWrap()
{
    if (!Wrap.loaded) {
        Wrap.read = Wrap.current = ReadListerFlag("Wrap");
        Wrap.loaded = true;
    }
    return Wrap.current;
}

void SetSharedWrap(bool wrap)
{
    // Loads the file's value first; otherwise the next SharedWrap would overwrite the new value,
    // and WriteSharedWrap would skip it.
    SharedWrap();
    Wrap.current = wrap;
}

void WriteSharedWrap()
{
    if (Wrap.loaded && Wrap.current != Wrap.read) {
        WritePrivateProfileString(kSection, "Wrap", Wrap.current ? "1" : "0", SettingsFilePath);
        // A second call then writes nothing unless the switch changes again.
        Wrap.read = Wrap.current;
    }
}

void SaveListerPosition(HWND window)
{
    WINDOWPLACEMENT placement;
    if (!GetWindowPlacement(window, &placement))
        return;
    // The normal rectangle is the restored one, so a maximized window still saves the size it
    // returns to.
    const RECT& r = placement.rcNormalPosition;
    WritePrivateProfileString(kSection, "Maximized", placement.showCmd == SW_SHOWMAXIMIZED ? "1" : "0",
                              SettingsFilePath);
    WriteNumber("x", r.left);
    WriteNumber("y", r.top);
    WriteNumber("dx", static_cast<long>(r.right) - r.left);
    WriteNumber("dy", static_cast<long>(r.bottom) - r.top);
}

bool SavedListerPosition(RECT& rect)
{
    // The table has no dx or dy, so ReadListerSetting would return 0 for them and hide that they
    // are missing.
    const int dx = ReadNumber("dx", kMissing);
    const int dy = ReadNumber("dy", kMissing);
    if (dx == kMissing || dy == kMissing)
        return false;
    rect.left = ReadListerSetting("x");
    rect.top = ReadListerSetting("y");
    // The file holds sizes, not edges: x=100 with dx=640 gives right=740.
    rect.right = rect.left + dx;
    rect.bottom = rect.top + dy;
    return true;
}
