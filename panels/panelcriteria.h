// The criteria of a saved search (">" filters) as the panels and the tree copy use them: the file
// tools' TMatchFile behind a plain interface, so that the panels need nothing of the tools.
#pragma once

#include <cstdint>

#include "platform/win16/wintypes.h"

class TPanelCriteria {
public:
    virtual ~TPanelCriteria() = default;
    virtual bool Matches(const char* dir, const char* name, DWORD time, std::uint64_t size, BYTE attr,
                         bool compressed, bool encrypted, bool& abort) = 0;
    virtual bool MatchesDirectory(const char* name) = 0;
};
