// The viewer's settings in [Lister]: every key with its default and its range in one table, the
// viewer's colours, the Wrap setting all viewer windows share, and the saved window position.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/vcl/graphics.h"
#include "platform/win16/wintypes.h"

struct TListerKey {
    const char* name;
    int defaultValue;
    int low;   // values are held within low..high
    int high;
};

// The row of a key (nullptr for a key the table does not hold).
const TListerKey* FindListerKey(std::string_view name);
// A number of [Lister]: its default when absent, held within its range (a text that is no number
// reads as 0 first, as the system's profile reader has it). A key the table does not hold reads
// as 0.
int ReadListerSetting(std::string_view name);
// The viewer's settings section.
inline constexpr const char* kListerSection = "Lister";
// A number of [Lister]: through the table when it holds key, else as written (defaultValue when
// absent).
int ReadListerInt(const char* key, int defaultValue);
// A switch of [Lister]: any nonzero number is on.
bool ReadListerFlag(std::string_view name);

// The viewer's colours (red in the low byte); BgColor -1 means not loaded yet.
struct TListerColors {
    std::int32_t BgColor = -1;
    std::int32_t FgColor = 0;
    std::int32_t BgSelColor = 0;
    std::int32_t FgSelColor = 0;
    std::int32_t LinkColor = 0x800000;
};
TListerColors& ListerColors();
// Reads the five colours from [Lister] (the selection's colours default to the text and
// background colours just read). Called by the first viewer and after the colours were changed.
void LoadListerColors();

// The Wrap setting shared by the viewer windows: the first window of a run reads [Lister] Wrap,
// later windows take the current value, a toggle in any window sets it for the windows made
// afterwards. At the viewer's end it is written when it differs from what was read.
bool SharedWrap();
void SetSharedWrap(bool wrap);
void WriteSharedWrap();

// "Save position": Maximized and the window's normal rectangle as x, y, dx, dy.
void SaveListerPosition(HWND window);
// What a missing x or y of the saved position reads as.
inline constexpr int kListerPositionMissing = -32000;
// The saved normal rectangle; false when dx or dy is missing (x and y missing read as
// kListerPositionMissing).
bool SavedListerPosition(RECT& rect);
