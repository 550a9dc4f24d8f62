// Adding one entry to the list of a built-in writer (ZIP or TAR): the rule both share, with the
// list's own work passed in.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "archive/zipwriter.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/guardedtarget.h"
#include "foundation/treequeue.h"
#include "foundation/unpacktarget.h"
#include "platform/host/hostcopy.h"
#include "platform/host/hostnames.h"
#include "platform/host/hostpath.h"
#include "platform/win16/codepage.h"

// A source that is no file of data (a FIFO, a socket, a device): opening it to read could wait
// forever, so it is never opened; the writers treat it as a file that cannot be read.
inline bool IsSpecialSourceFile(const std::string& windowsSource)
{
    const auto host = kvhost::HostPathOf(windowsSource);
    struct stat st {};
    return host && ::stat(host->c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// An entry's name as the archive stores it: each part separated by sep in the host's own bytes.
// The characters that stand in a Windows name for host bytes it cannot hold (a line feed, a byte
// that is not UTF-8) are turned back into those bytes, so that unpacking gives the host name
// again. A part whose host form would hold a separator or a zero byte stays as it is.
inline std::string StoredHostName(const std::string& name, char sep)
{
    // Only a private-use character (its UTF-8 form starts with 0xEF) stands for other host
    // bytes: a name without one is stored as it is, without taking it apart.
    if (name.find('\xEF') == std::string::npos)
        return name;
    std::string out;
    std::size_t p = 0;
    while (p <= name.size()) {
        std::size_t q = name.find(sep, p);
        if (q == std::string::npos)
            q = name.size();
        const std::string part = name.substr(p, q - p);
        const std::string host = kvhost::HostNameOf(part);
        out += host.find_first_of(std::string("/\\\0", 3)) == std::string::npos || host == part ? host : part;
        if (q < name.size())
            out += sep;
        p = q + 1;
    }
    return out;
}

// Adding one entry to a writer's list, shared by the ZIP and TAR writers: the name made safe, cut
// to 259 bytes at a whole character and ended by sep for a folder; an entry of the same name (an
// existing one also in another case) asks the overwrite question (unless replacing all), and a renamed entry is tried again. The list's own
// work goes through ops:
//   std::string Search(name)          the search form of a name
//   int Find(search)                  the index of the entry of that search form, or -1
//   void AddNew(name, search)         a new entry
//   void KeepFolder(at)               a folder that is there already stays (marked present)
//   void Describe(at, question)       the existing entry's name, size and time for the question
//   void Replace(at, name, search)    the existing entry replaced by the new file
template <class Ops>
PackResult AddPackEntry(const char* source, const char* entryName, std::int64_t size, DWORD dosDateTime,
                        BYTE attributes, char sep, Ops& ops)
{
    constexpr std::size_t kMaxEntryName = 259;
    if (PackCancelRequested())
        return PackCancelled;
    const bool directory = (attributes & faDirectory) != 0;
    if (!directory && size >= PackMaxFileSize)
        return PackTooLarge;
    std::string name = entryName ? entryName : "";
    for (;;) {
        MakeSafeEntryName(name, sep);
        if (name.size() > kMaxEntryName)
            name = kvwin::CutUtf8(name, kMaxEntryName);
        while (!name.empty() && name.back() == sep)
            name.pop_back();
        if (name.empty())
            return PackOk;
        if (directory)
            name += sep;
        const std::string search = ops.Search(name);
        const int at = ops.Find(search);
        if (at < 0) {
            ops.AddNew(name, search);
            return PackOk;
        }
        if (directory) {
            ops.KeepFolder(at);
            return PackOk;
        }
        // index.html and Index.html of one source tree are two files on this system: the second
        // is an entry of its own, not a replacement of the first.
        if (ops.AddedUnderOtherName(at, name)) {
            ops.AddNew(name, search);
            return PackOk;
        }
        OverwriteAnswer answer = OverwriteAnswer::Overwrite;
        std::string renamed;
        if (!ZipState.ReplaceAll) {
            OverwriteQuestion q;
            ops.Describe(at, q);
            q.source = source ? source : "";
            q.newSize = std::uint64_t(size);
            q.newTime = dosDateTime;
            q.allowRename = true;
            // The run keeps "all", "skip all" and "older" for the rest of the operation.
            answer = PackRun().Overwrite(q, &renamed);
        }
        switch (answer) {
        case OverwriteAnswer::Overwrite:
        case OverwriteAnswer::OverwriteAll:
            ops.Replace(at, name, search);
            return PackOk;
        case OverwriteAnswer::Skip:
        case OverwriteAnswer::SkipAll:
            return PackOk;
        case OverwriteAnswer::Rename:
            name = renamed;
            continue;
        default:
            return PackCancelled;
        }
    }
}

// The file a pack has just opened to read a source, by device and inode: from its host descriptor
// (hostFd, or the handle, which is one with long names); outside long-name mode looked up by its
// path right after it was opened. false when not known: such a source is never deleted by a move.
inline bool IdentityOfRead(FsHandle h, int hostFd, const std::string& source, kvhost::FileIdentity& out)
{
    kvhost::EntryIdentity id;
    const bool known = hostFd >= 0 ? kvhost::IdentifyHandle(hostFd, id)
                       : LongNameMode ? h != FsNoHandle && kvhost::IdentifyHandle(int(h), id)
                                      : kvhost::IdentifyEntry(source, id);
    if (!known || id.kind != kvhost::EntryKind::File)
        return false;
    out = {static_cast<dev_t>(id.device), static_cast<ino_t>(id.inode)};
    return true;
}

// How far a source path lies in the folder its sources were chosen in (root): where the names
// below root begin, or 0 when it lies elsewhere.
inline std::size_t PackSourceRootLength(const std::string& source, const std::string& rootIn)
{
    std::string_view root = rootIn;
    while (root.size() > 3 && root.back() == '\\')
        root.remove_suffix(1);
    if (root.empty() || source.size() <= root.size() || source.compare(0, root.size(), root) != 0)
        return 0;
    std::size_t at = root.size();
    if (root.back() != '\\' && source[at] != '\\')
        return 0;
    // The names start after the separators (a folder given with its trailing '\\' joins with one
    // more).
    while (at < source.size() && source[at] == '\\')
        ++at;
    return at < source.size() ? at : 0;
}

// Opens a pack's source for reading. With long names a source in the folder the sources were
// chosen in (root, trusted as it stands) is reached through its folders opened one at a time
// without following a link, the file itself neither (OpenUnpackedFile): a folder swapped for a
// link since the listing refuses the file. Otherwise it is opened by its path. known: identity
// holds the file opened (IdentityOfRead).
inline FsHandle OpenPackSource(const std::string& source, const std::string& root, kvhost::FileIdentity& identity,
                               bool& known)
{
    known = false;
    if (const std::size_t names = LongNameMode ? PackSourceRootLength(source, root) : 0; names != 0) {
        // The folder with one separator, then the names below it.
        std::string folder = root;
        while (folder.size() > 3 && folder.back() == '\\')
            folder.pop_back();
        if (folder.back() != '\\')
            folder += '\\';
        const std::size_t rootLength = folder.size();
        folder.append(source, names);
        UnpackResult result = UnpackOk;
        const FsHandle h = OpenUnpackedFile(folder, rootLength, identity, result);
        known = h != FsNoHandle;
        if (h == FsNoHandle && LastFileError == 0)
            LastFileError = 5;
        return h;
    }
    const FsHandle h = FsOpen(source.c_str(), fmOpenRead | fmShareDenyNone);
    if (LastFileError == 0)
        known = IdentityOfRead(h, -1, source, identity);
    return h;
}

// Deleting the sources of a pack with move, shared by the ZIP and TAR writers: from the list's
// end, so that a folder comes after the files in it, the source of each entry that was written
// new or was there already; a folder is removed when empty, through its parent held and checked
// against the drive roots (and the tree told), a file deleted unless it is the archive itself
// (archiveName, a trailing '.' left off), and only while the file that was read stands at its
// name, removed through the folder it was checked in. isFolder(item) tells a folder;
// showing(item) is called before each one. PackNotDeleted when any source stayed.
template <class List, class IsFolder, class Showing>
PackResult DeleteMovedPackSources(List& list, const char* archiveName, IsFolder isFolder, Showing showing)
{
    std::string archive = archiveName ? archiveName : "";
    if (!archive.empty() && archive.back() == '.')
        archive.pop_back();
    PackResult result = PackOk;
    for (int i = list.Count() - 1; i >= 0; --i) {
        auto& it = *list.At(i);
        if (!((it.Written && it.New) || it.Present) || it.Source.empty())
            continue;
        showing(it);
        if (PackCancelRequested())
            return PackCancelled;
        if (isFolder(it)) {
            std::string folder(it.Source);
            while (folder.size() > 3 && folder.back() == '\\')
                folder.pop_back();
            if (RemoveCheckedEmptyFolder(folder) == 0)
                TreeDirRemoved(folder.c_str());
            else
                result = PackNotDeleted;
        } else if (CompareTextUpper(it.Source.data(), archive.c_str()) != 0) {
            if (!it.ReadKnown || DeleteCheckedFile(std::string(it.Source), it.ReadFrom) != 0)
                result = PackNotDeleted;
        }
    }
    return result;
}
