// Names between the host and the program: the private-use mapping of characters a Windows name
// cannot hold, comparison without case, and the deterministic 8.3 aliases.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvhost {

// A Linux name may hold characters no Windows name can (\ : * ? " < > | and control
// characters); each is shown to the program as the private-use character U+F000 + its code. A
// byte that is not part of valid UTF-8 is shown the same way (U+F080 and up), so every host name
// has a Windows name, and HostNameOf gives the host name back.
std::string WindowsNameOf(std::string_view hostName);
std::string HostNameOf(std::string_view windowsName);

// The upper-case form used to compare names without case.
std::string FoldCase(std::string_view name);
bool SameNameNoCase(std::string_view a, std::string_view b);

// A valid 8.3 name in upper case (at most 8 characters, a dot and at most 3 more, DOS's
// character set). "." and ".." count as valid.
bool IsUpper83Name(std::string_view name);

// The 8.3 aliases of the names of one folder, in the same order: empty where the name is a
// valid upper-case 8.3 name itself. A name that is a valid 8.3 name in another case gets its
// upper-case form when no other name of the folder claims it; every other name gets its first
// characters, "~" and a hash of the whole name. The result depends only on the set of names, so
// it is the same in every listing and every run, and no two names of the folder share an alias.
std::vector<std::string> FolderAliases(const std::vector<std::string>& windowsNames);

// Windows' wildcard match of a find pattern against a name: "*" any run, "?" one character (or
// none at the end of the name part), "*.*" matches names without a dot too; case ignored.
bool MatchFindPattern(std::string_view pattern, std::string_view name);

}  // namespace kvhost
