// The staging folder of an install run: a folder beside the target, on the same file system,
// that starts as hard links of the old target. The run writes every file there (each under a new
// name, then renamed, so a hard link of an old file is replaced, never changed), and only a
// complete run exchanges it with the target in one rename. A failure, a Cancel or a kill leaves
// the target as it was; the next run removes a staging folder left behind.
#pragma once

#include <optional>
#include <string>

struct StagingFolder {
    std::string hostTarget;      // the target folder on the host
    std::string hostStaging;     // the staging folder beside it
    std::string windowsStaging;  // the staging folder as a Windows path, ending with '\'
    bool targetExisted = false;
};

// The prefix of a staging folder's name for a target named name: ".name.setup-".
std::string StagingPrefix(const std::string& targetName);

// Removes the staging folders of earlier runs beside the target (never following a link).
void RemoveLeftoverStaging(const std::string& hostTarget);

// Makes the staging folder (mode 0700 while it is filled) beside the Windows target, filled with
// hard links of the old target's files (links kept as links; a file that cannot be linked is
// copied). Nothing when the target's folder cannot be had.
std::optional<StagingFolder> MakeStagingFolder(const std::string& windowsTarget);

// The run is complete: the staging folder takes the target's place in one rename (an exchange
// for an existing target) and the old tree is removed. False when the rename failed; the target
// is untouched then.
bool CommitStagingFolder(const StagingFolder& staging);

// The run failed: the staging folder goes.
void DropStagingFolder(const StagingFolder& staging);
