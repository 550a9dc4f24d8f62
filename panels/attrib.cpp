/*
 * Applies the choices in the global AttributeChangeOptions to one entry or to everything below a
 * directory. The caller fills the options first; ApplyAttributesToOne then reads, changes and
 * writes back the attributes of one path, and BelowLevel calls it for each entry of a level before
 * descending. Errors travel through the global LastFileError, which is cleared after each step so
 * that one failing entry does not stop the walk.
 */
#include "panels/attrib.h"

#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/panelstate.h"
#include "platform/host/hostcopy.h"

TAttributeChangeOptions AttributeChangeOptions;

namespace {

bool IsLink(const std::string& path)
{
    kvhost::EntryIdentity id;
    return kvhost::IdentifyEntry(path, id) && id.kind == kvhost::EntryKind::Link;
}

// Lists the whole directory and closes the search before changing anything, so neither the changes
// nor the recursion run while a search is open. dir must end in a backslash, since names are
// appended to it directly.
void BelowLevel(const std::string& dir)
{
    std::vector<std::string> subdirs;
    SearchRecord rec{};
    FsFindFirst((dir + "*.*").c_str(), 0x37, rec);
    std::vector<std::pair<std::string, bool>> entries;
    while (LastFileError == 0) {
        const std::string name = rec.Name;
        if (name != "." && name != "..")
            entries.emplace_back(name, (rec.Attr & faDirectory) != 0 && (rec.Attr32 & faReparse32) == 0);
        FsFindNext(rec);
    }
    FsFindClose(rec);
    LastFileError = 0;
    for (const auto& [name, directory] : entries) {
        const std::string path = dir + name;
        ApplyAttributesToOne(path.c_str());
        if (directory && !IsLink(path))
            subdirs.push_back(path + "\\");
    }
    // The tree view shows one level: only the entries of the chosen directory change there.
    if (PanelState[ActivePanel].ViewMode == vmTree)
        return;
    for (const std::string& sub : subdirs) {
        // A path longer than 511 characters is not descended into; the directory itself has
        // already been changed above.
        if (sub.size() <= 511)
            BelowLevel(sub);
        LastFileError = 0;
    }
}

}  // namespace

void ApplyAttributesToOne(LPCSTR path)
{
    // A link's attributes would be its target's: it is left as it is.
    if (IsLink(path))
        return;
    const TAttributeChangeOptions& o = AttributeChangeOptions;
    LastFileError = 0;
    WORD attr = FsGetAttr(path);
    if (LastFileError != 0)
        return;
    if (o.dateTimeMode != 0) {
        // Leaves only the archive bit, so that a read-only file can be opened for writing. The
        // original bits are kept in attr and written back at the end, which is why the time comes
        // before the attributes.
        FsSetAttr(path, faArchive);
        LastFileError = 0;
        const FsHandle h = FsOpen(path, LongNameMode ? fmOpenWrite : fmOpenRead);
        if (LastFileError == 0) {
            const DWORD now = FsGetFileTime(h);
            const DWORD wanted = static_cast<DWORD>(o.newDateTime);
            DWORD value = wanted;
            // The date is the high word and the time the low word. With wanted 0x58210000 and now
            // 0x50216000, date only gives 0x58216000 and time only gives 0x50210000.
            if (o.dateTimeMode == 1)
                value = (wanted & 0xFFFF0000u) | (now & 0xFFFFu);
            else if (o.dateTimeMode == 2)
                value = (now & 0xFFFF0000u) | (wanted & 0xFFFFu);
            FsSetFileTime(h, value);
            FsClose(h);
        }
        LastFileError = 0;
    }
    // A bit with neither flag set keeps its value, which is how "unchanged" works; if both were
    // set, clear would win.
    auto change = [&attr](BYTE set, BYTE clear, WORD bit) {
        if (set)
            attr |= bit;
        if (clear)
            attr &= ~bit;
    };
    change(o.archiveSet, o.archiveClear, faArchive);
    change(o.readOnlySet, o.readOnlyClear, faReadOnly);
    change(o.hiddenSet, o.hiddenClear, faHidden);
    change(o.systemSet, o.systemClear, faSysFile);
    attr &= ~faDirectory;
    FsSetAttr(path, attr);
    LastFileError = 0;
}

void ApplyAttributesBelow(LPCSTR directory)
{
    std::string dir(directory);
    if (dir.empty() || IsLink(dir))
        return;
    if (dir.back() != '\\')
        dir += '\\';
    BelowLevel(dir);
}
