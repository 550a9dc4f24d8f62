#include "panels/shortalias.h"

#include <string>

#include "foundation/fileio.h"
#include "platform/host/hostnames.h"

bool MakeAroundShortAlias(LPCSTR name, const std::function<void()>& make, const std::function<void()>& undo)
{
    SearchRecord rec{};
    FsFindFirst(name, 0x37, rec);
    const bool found = LastFileError == 0;
    const std::string longName = rec.Name;
    const std::string alias = rec.ShortName;
    FsFindClose(rec);
    LastFileError = 0;
    const std::string typed(name);
    const size_t slash = typed.find_last_of('\\');
    const std::string dir = slash == std::string::npos ? std::string() : typed.substr(0, slash + 1);
    const std::string part = slash == std::string::npos ? typed : typed.substr(slash + 1);
    if (!found || alias.empty() || !kvhost::SameNameNoCase(alias, part) || kvhost::SameNameNoCase(longName, part))
        return false;
    const std::string entry = dir + longName;
    const std::string parked = dir + "_kv_temp";
    FsRename(entry.c_str(), parked.c_str());
    if (LastFileError != 0)
        return false;
    make();
    if (LastFileError != 0) {
        FsRename(parked.c_str(), entry.c_str());
        LastFileError = 1;
        return false;
    }
    FsRename(parked.c_str(), entry.c_str());
    if (LastFileError != 0) {
        undo();
        FsRename(parked.c_str(), entry.c_str());
        LastFileError = 1;
        return false;
    }
    return true;
}
