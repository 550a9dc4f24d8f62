#include "viewer/viewlist.h"

#include <strings.h>

#include "foundation/entrynames.h"
#include "foundation/fileio.h"
#include "foundation/mainprocs.h"
#include "foundation/watchlist.h"

namespace kvviewer {

namespace {

constexpr std::size_t kMaxName = 259;

// The start of the name after the one at `from`; 0 after the last (the list is circular).
std::size_t NameAfter(const std::string& files, std::size_t from)
{
    const std::size_t tab = files.find('\t', from);
    if (tab == std::string::npos || tab + 1 >= files.size())
        return 0;
    return tab + 1;
}

// A listed name that stays inside its folder: no drive, no root, no "." or ".." part.
bool StaysInFolder(const std::string& name)
{
    if (name.empty() || name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos)
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::string WithBackslash(const std::string& dir)
{
    return !dir.empty() && dir.back() != '\\' ? dir + "\\" : dir;
}

}  // namespace

void SetViewerList(TViewerList& list, const std::string& directory, const std::string& files)
{
    list.temporary = !directory.empty() && directory[0] == '\t';
    list.directory = list.temporary ? directory.substr(1) : directory;
    list.files = files;
    list.cursor = 0;
    list.currentStart = 0;
}

void TakeNextName(TViewerList& list)
{
    const std::string& files = list.files;
    if (list.cursor > files.size())
        list.cursor = 0;
    const std::size_t tab = files.find('\t', list.cursor);
    std::string name;
    list.currentStart = list.cursor;
    if (tab == std::string::npos || tab + 1 >= files.size()) {
        name = files.substr(list.cursor, tab == std::string::npos ? std::string::npos : tab - list.cursor);
        list.cursor = 0;
    } else {
        name = files.substr(list.cursor, tab - list.cursor);
        list.cursor = tab + 1;
    }
    list.currentName = name.substr(0, kMaxName);
}

void StepBackOneName(TViewerList& list)
{
    std::size_t before = list.currentStart;
    std::size_t at = NameAfter(list.files, list.currentStart);
    while (at != list.currentStart) {
        before = at;
        at = NameAfter(list.files, at);
    }
    list.cursor = before;
}

std::string CurrentViewerPath(const TViewerList& list)
{
    return EntryFullName(list.directory, list.currentName);
}

std::string DeleteViewerTempFiles(TViewerList& list)
{
    list.temporary = false;
    const std::string folder = WithBackslash(list.directory);
    if (!list.files.empty()) {
        for (std::size_t at = 0;;) {
            const std::size_t tab = list.files.find('\t', at);
            const std::string name = list.files.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
            const std::string path = folder + name;
            const std::string parent = path.substr(0, path.find_last_of('\\'));
            // The copy's folder must lie in the temporary folder without a link on the way; the
            // copy itself is unlinked, so a link goes and what it points to stays.
            if (StaysInFolder(name) && !folder.empty() && IsInsideTempFolder(parent.c_str())) {
                FsSetAttr(path.c_str(), 0x20);
                FsDeleteFile(path.c_str(), false);
            }
            if (tab == std::string::npos)
                break;
            at = tab + 1;
        }
    }
    // The "_kv" folder directly in the temporary folder that holds the copies, when it is empty.
    const std::string temp = GetTempDir();
    if (temp.empty() || folder.size() <= temp.size() || strncasecmp(folder.c_str(), temp.c_str(), temp.size()) != 0)
        return {};
    const std::size_t end = folder.find('\\', temp.size());
    const std::string top = folder.substr(0, end);
    if (strcasecmp(top.c_str() + temp.size(), "_kv") != 0 || !IsInsideTempFolder(top.c_str()))
        return {};
    FsRmDir(top.c_str());
    return LastFileError == 0 ? top : std::string();
}

}  // namespace kvviewer
