// Changing attributes and file times of entries, optionally of everything below directories.
// A link is never reached through: its target keeps its attributes and a walk never enters it.
#pragma once

#include "platform/win16/wintypes.h"

struct TAttributeChangeOptions {
    BYTE archiveSet = 0, archiveClear = 0;
    BYTE readOnlySet = 0, readOnlyClear = 0;
    BYTE hiddenSet = 0, hiddenClear = 0;
    BYTE systemSet = 0, systemClear = 0;
    BYTE recurse = 0;
    BYTE dateTimeMode = 0;  // 0 unchanged, 1 date only, 2 time only, 3 both
    LONG newDateTime = -1;  // packed DOS date-time, -1 none preset
};

extern TAttributeChangeOptions AttributeChangeOptions;

void ApplyAttributesToOne(LPCSTR path);
void ApplyAttributesBelow(LPCSTR directory);
