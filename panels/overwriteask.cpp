/*
 * Settles what happens when a target already exists, asking only when no standing choice decides
 * it. AskOverwriteThrough first honours overwrite-all, then the two renaming options, then a
 * remembered skip, and only then has DescribeOverwrite gather both files' details for the run's
 * question. Sizes and times come from the caller's held values or from a lookup by path, and a
 * file that cannot be read counts as zero for both.
 */
#include "panels/overwriteask.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/startconfig.h"
#include "panels/overwrite.h"
#include "platform/host/hosttime.h"

namespace {

struct FileDetails {
    std::int64_t size = 0;
    DWORD time = 0;
    std::string version;
    DWORD versionMS = 0, versionLS = 0;
};

void LookUp(LPCSTR path, FileDetails& d)
{
    SearchRecord rec{};
    FsFindFirst(path, 0x37, rec);
    if (LastFileError == 0) {
        d.size = static_cast<std::int64_t>(rec.Size());
        d.time = rec.Time;
    } else {
        d.size = 0;
        d.time = 0;
    }
    FsFindClose(rec);
    // A failed lookup is already expressed by the zeros, so the error is cleared and does not
    // reach a caller that tests LastFileError later.
    LastFileError = 0;
}

// A status as a search gives it: the size of a regular file only, the local DOS time of the last write.
void DetailsOfStatus(const struct stat& st, std::int64_t& size, DWORD& time)
{
    size = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
    time = kvhost::DosDateTimeOf(kvhost::FileTimeOf(st.st_mtim));
}

}  // namespace

void DetailsAt(int dirFd, const char* name, std::int64_t& size, DWORD& time)
{
    struct stat st {};
    size = 0;
    time = 0;
    // The first call follows a link and fails when it leads nowhere; the second then reads the
    // link itself, which shows size 0 because it is no regular file.
    if (::fstatat(dirFd, name, &st, 0) == 0 || ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        DetailsOfStatus(st, size, time);
}

void DetailsOfOpen(int fd, std::int64_t& size, DWORD& time)
{
    struct stat st {};
    size = 0;
    time = 0;
    if (::fstat(fd, &st) == 0)
        DetailsOfStatus(st, size, time);
}

// The skip and overwrite-older bits are not carried over: AskOverwrite acts on those itself.
RunStart RunStartFromFlags(DWORD flags)
{
    RunStart s;
    s.readOnlyNoAsk = TestFlagBits(flags, owReadOnlyNoAsk | owReadOnlyConfirmed);
    s.hidSysNoAsk = TestFlagBits(flags, owHidSysNoAsk | owHidSysConfirmed);
    s.overwriteAll = TestFlagBits(flags, owOverwriteAll);
    s.renameCopied = TestFlagBits(flags, owRenameCopied);
    s.renameExisting = TestFlagBits(flags, owRenameExisting);
    return s;
}

OverwriteQuestion DescribeOverwrite(LPCSTR target, LPCSTR source, bool programsOnly, bool wantVersion,
                                    const HeldDetails* held)
{
    FileDetails src, tgt;
    if (held != nullptr) {
        tgt.size = held->existingSize;
        tgt.time = held->existingTime;
        src.size = held->newSize;
        src.time = held->newTime;
    } else {
        LookUp(target, tgt);
        LookUp(source, src);
    }
    if (wantVersion) {
        GetFileVersionText(target, tgt.version, programsOnly, tgt.versionMS, tgt.versionLS);
        GetFileVersionText(source, src.version, programsOnly, src.versionMS, src.versionLS);
    }
    OverwriteQuestion q;
    q.target = target;
    q.source = source;
    q.existingSize = static_cast<std::uint64_t>(tgt.size);
    q.newSize = static_cast<std::uint64_t>(src.size);
    q.existingTime = tgt.time;
    q.newTime = src.time;
    q.existingVersion = tgt.version;
    q.newVersion = src.version;
    q.existingVersionMS = tgt.versionMS;
    q.existingVersionLS = tgt.versionLS;
    q.newVersionMS = src.versionMS;
    q.newVersionLS = src.versionLS;
    return q;
}

OverwriteAnswer AskOverwriteThrough(EngineRun& run, char* target, LPCSTR source, bool programsOnly, bool allowRename,
                                    bool allowAppend, const HeldDetails* held)
{
    if (run.OverwritingAll())
        return OverwriteAnswer::Overwrite;
    if (run.Start().renameCopied) {
        // The new name is not checked for existence here. The caller tries again with it, and if
        // report(2).txt is taken too, the next call makes it report(3).txt.
        NextNumberedName(target);
        return OverwriteAnswer::Rename;
    }
    if (run.Start().renameExisting) {
        char free[260];
        std::strncpy(free, target, sizeof free - 1);
        free[259] = 0;
        int tries = 0;
        // Up to 1000 names are tested: with report(2).txt present, report.txt is moved to
        // report(3).txt. The text in target stays unchanged, so after Rename the caller tries
        // again with the same name, now vacated.
        do {
            NextNumberedName(free);
            if (++tries > 1000)
                return OverwriteAnswer::Cancel;
        } while (FsExists(free));
        FsRename(target, free);
        return LastFileError != 0 ? OverwriteAnswer::Cancel : OverwriteAnswer::Rename;
    }
    // An empty optional equals neither answer, so without a standing answer both tests below are
    // false.
    const std::optional<OverwriteAnswer> forAll = run.OverwriteForAll();
    if (forAll == OverwriteAnswer::SkipAll)
        return OverwriteAnswer::Skip;
    // Under "overwrite all older" only program files are compared by their versions.
    const bool older = forAll == OverwriteAnswer::OverwriteAllOlder;
    const bool wantVersion = VersionInOverwrite && (!older || IsProgramFile(source));
    OverwriteQuestion q = DescribeOverwrite(target, source, programsOnly, wantVersion, held);
    q.allowRename = allowRename;
    q.allowAppend = allowAppend;
    std::string renamed;
    const OverwriteAnswer a = run.Overwrite(q, &renamed);
    // The name is taken over for this answer alone, and cut to 259 characters if longer, to fit
    // the caller's buffer.
    if (a == OverwriteAnswer::Rename)
        std::snprintf(target, 260, "%s", renamed.c_str());
    return a;
}
