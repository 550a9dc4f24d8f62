// The names of one host folder as the program sees them: Windows names and 8.3 aliases.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace kvhost {

struct FolderEntry {
    std::string hostName;
    std::string windowsName;
    std::string alias;  // empty when the Windows name is a valid upper-case 8.3 name itself
    unsigned char type; // d_type of the entry (DT_UNKNOWN when the file system does not say)

    const std::string& ShortName() const { return alias.empty() ? windowsName : alias; }
};

// Every entry of a folder but "." and "..", in the host's order. The listing is kept while the
// folder is unchanged (same change time), so repeated lookups in a big folder list it once.
// Nothing with the Windows error in `error` when the folder cannot be read.
std::shared_ptr<const std::vector<FolderEntry>> ListFolder(const std::string& hostDir, WORD& error);

// The entry of a folder that a Windows name means: the same name, an alias, or equal without case.
const FolderEntry* FindFolderEntry(const std::vector<FolderEntry>& entries, const std::string& windowsName);

// The 8.3 alias of one host name in its folder ("" when the name is its own).
std::string AliasOf(const std::string& hostDir, const std::string& hostName);

}  // namespace kvhost
