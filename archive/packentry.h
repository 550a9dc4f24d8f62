// Adding one entry to the list of a built-in writer (ZIP or TAR): the rule both share, with the
// list's own work passed in.
#pragma once

#include <cstdint>
#include <string>

#include "archive/packservices.h"
#include "archive/zipwriter.h"
#include "platform/win16/codepage.h"

// Adding one entry to a writer's list, shared by the ZIP and TAR writers: the name made safe, cut
// to 259 bytes at a whole character and ended by sep for a folder; an entry of the same name asks
// the overwrite question (unless replacing all), and a renamed entry is tried again. The list's own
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
        name = SafeEntryName(name, sep);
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
        OverwriteAnswer answer = OverwriteAnswer::Replace;
        std::string renamed;
        if (!ZipState.ReplaceAll) {
            OverwriteQuestion q;
            q.owner = ZipState.Owner;
            ops.Describe(at, q);
            q.newName = source ? source : "";
            q.newSize = size;
            q.newTime = dosDateTime;
            q.overwriteFlags = ZipState.OverwriteFlags;
            answer = PackServices().AskOverwrite(q, renamed);
            // "Skip all" and "overwrite older" hold for the rest of the operation.
            ZipState.OverwriteFlags = q.overwriteFlags;
        }
        switch (answer) {
        case OverwriteAnswer::ReplaceAll:
            ZipState.ReplaceAll = true;
            [[fallthrough]];
        case OverwriteAnswer::Replace:
            ops.Replace(at, name, search);
            return PackOk;
        case OverwriteAnswer::Skip:
            return PackOk;
        case OverwriteAnswer::Rename:
            name = renamed;
            continue;
        default:
            return PackCancelled;
        }
    }
}
