// The archive commands' rows and services, installed with the other command units.
#pragma once

#include "platform/win16/wintypes.h"

// The extra value of command 508 (CmPack): the pack dialog proposes no target (an archive panel:
// its own folder), and PackCommand's second flag (the selection is moved into the archive).
constexpr LONG kPackNoTarget = 1;
constexpr LONG kPackSecondFlag = 2;

void InstallArchiveCommands();
