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
    // The same for the file hostName of a held folder (dirFd): a text criterion reads the file
    // opened there, never through a link, and never found again by its path.
    virtual bool MatchesIn(int dirFd, const char* hostName, const char* name, DWORD time, std::uint64_t size,
                           BYTE attr, bool compressed, bool encrypted, bool& abort) = 0;
    virtual bool MatchesDirectory(const char* name) = 0;
};
