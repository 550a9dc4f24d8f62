#include "panels/makedir.h"

#include <string>

#include "foundation/fileio.h"
#include "foundation/treequeue.h"

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace

bool MkDirAroundShortAlias(LPCSTR name)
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
    if (!found || alias.empty() || !SameIgnoringCase(alias, part) || SameIgnoringCase(longName, part))
        return false;
    const std::string entry = dir + longName;
    const std::string parked = dir + "_kv_temp";
    FsRename(entry.c_str(), parked.c_str());
    if (LastFileError != 0)
        return false;
    FsMkDir(name);
    if (LastFileError != 0) {
        FsRename(parked.c_str(), entry.c_str());
        LastFileError = 1;
        return false;
    }
    FsRename(parked.c_str(), entry.c_str());
    if (LastFileError != 0) {
        FsRmDir(name);
        FsRename(parked.c_str(), entry.c_str());
        LastFileError = 1;
        return false;
    }
    return true;
}
