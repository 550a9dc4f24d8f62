// Colours by file type: each panel row is drawn in the colour of the first colour filter that
// takes it. A filter is a mask list or a saved search; the filters live in [Colors] as
// ColorFilter1, ColorFilter1Color, ColorFilter2, ...
#pragma once

#include <cstdint>
#include <string>

#include "platform/win16/wintypes.h"

// The most filters read.
constexpr int MaxColorFilters = 100;

// (Re)reads every filter; firstLoad takes the tables as empty, otherwise they are freed first.
// Nothing is loaded while [Configuration] ColorFilters is 0.
void LoadColorFilters(bool firstLoad);
void FreeColorFilters();
// Recomputes the age limits from the clock; true when a filter has one (cached row colours are
// then stale).
bool RefreshColorFilterDates();
// The colour of the first filter the entry meets, or -2 when none does. name may carry a path
// part; extension, when not empty, is appended after a ".".
std::int32_t GetColorFilterColor(const std::string& directory, const std::string& name,
                                 const std::string& extension, std::uint64_t size, DWORD dateTime, BYTE attributes,
                                 bool compressed, bool encrypted);
