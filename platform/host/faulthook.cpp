/*
 * Keeps process-wide fault settings that the arming calls write and the FaultBefore calls read. An
 * arming call stores its settings first, then Rearm folds them into the one flag the checks test
 * before anything else. Counted faults tick down inside the checks themselves, so asking changes
 * the state while such a fault is armed.
 */
#include "platform/host/faulthook.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace kvhost {

namespace {
std::atomic<bool> armed{false};
std::atomic<long> writesLeft{0};
std::atomic<int> writeError{0};
std::atomic<int> renameError{0};
std::atomic<int> unlinkError{0};
std::atomic<int> namedUnlinkError{0};
std::mutex namedUnlinkLock;
std::string namedUnlink;
std::atomic<int> syncError{0};
std::atomic<long> renamesLeft{0};
std::atomic<int> nthRenameError{0};
std::atomic<long> renamesFailing{0};
std::atomic<int> unnamedError{0};
std::atomic<long> lookupsLeft{0};
std::atomic<long> lookupsSeen{0};
std::mutex lookupChangeLock;
std::function<void()> lookupChange;

void Rearm()
{
    // Look-ups carry no errno, so their remaining count stands in for one; the write and rename
    // counts are left out because their errors already tell.
    armed.store(writeError.load() != 0 || renameError.load() != 0 || unlinkError.load() != 0 ||
                    namedUnlinkError.load() != 0 || syncError.load() != 0 || nthRenameError.load() != 0 ||
                    unnamedError.load() != 0 || lookupsLeft.load() != 0,
                std::memory_order_relaxed);
}
}  // namespace

void FailNthWrite(long n, int error)
{
    writesLeft.store(n);
    // With n at 0 or below the stored error is 0, which switches the fault off whatever errno was
    // passed.
    writeError.store(n > 0 ? error : 0);
    Rearm();
}

void FailRenames(int error)
{
    renameError.store(error);
    Rearm();
}

void FailUnlinks(int error)
{
    unlinkError.store(error);
    Rearm();
}

void FailUnlinksOf(const std::string& name, int error)
{
    {
        const std::lock_guard<std::mutex> lock(namedUnlinkLock);
        namedUnlink = name;
    }
    // Stored after the name, so a check that sees the new error compares with the new name.
    namedUnlinkError.store(error);
    Rearm();
}

void FailSyncs(int error)
{
    syncError.store(error);
    Rearm();
}

void FailNthRename(long n, int error, long count)
{
    renamesLeft.store(n);
    renamesFailing.store(count);
    nthRenameError.store(n > 0 ? error : 0);
    Rearm();
}

void RefuseUnnamedFiles(bool refuse)
{
    unnamedError.store(refuse ? 95 : 0);  // EOPNOTSUPP, as a file system without O_TMPFILE says
    Rearm();
}

void BeforeNthLookup(long n, std::function<void()> change)
{
    {
        const std::lock_guard<std::mutex> lock(lookupChangeLock);
        lookupChange = n > 0 ? std::move(change) : std::function<void()>();
    }
    lookupsSeen.store(0);
    lookupsLeft.store(n > 0 ? n : 0);
    Rearm();
}

long LookupsSinceArmed() { return lookupsSeen.load(); }

void ClearFaults()
{
    BeforeNthLookup(0, {});
    unnamedError.store(0);
    renamesLeft.store(0);
    nthRenameError.store(0);
    writesLeft.store(0);
    writeError.store(0);
    renameError.store(0);
    unlinkError.store(0);
    namedUnlinkError.store(0);
    syncError.store(0);
    // Comes last: the Rearm inside BeforeNthLookup sets the flag again while other errors are
    // still stored.
    armed.store(false);
}

bool FaultsArmed() { return armed.load(std::memory_order_relaxed); }

int FaultBeforeWrite()
{
    if (!armed.load(std::memory_order_relaxed))
        return 0;
    // For n = 3, fetch_sub returns 3, 2, 1: two writes pass and the third fails. Later results of
    // 0 and below still meet <= 1.
    const int error = writeError.load();
    if (error == 0)
        return 0;
    // The n-th write fails, and so does every write after it until the hook is cleared: a disk
    // that is full stays full.
    if (writesLeft.fetch_sub(1) <= 1)
        return error;
    return 0;
}

int FaultBeforeRename()
{
    if (!armed.load(std::memory_order_relaxed))
        return 0;
    // For n = 2 and count = 2, renamesLeft gives 2, 1, 0: the first rename passes, the next two
    // fail. renamesFailing gives 2, then 1, which ends the fault, so the fourth gets only
    // renameError.
    const int nth = nthRenameError.load();
    if (nth != 0 && renamesLeft.fetch_sub(1) <= 1) {
        // The chosen renames fail; the ones after them go through again.
        if (renamesFailing.fetch_sub(1) <= 1) {
            nthRenameError.store(0);
            Rearm();
        }
        return nth;
    }
    return renameError.load();
}

int FaultBeforeUnlink()
{
    return armed.load(std::memory_order_relaxed) ? unlinkError.load() : 0;
}

int FaultBeforeUnlinkOf(const std::string& name)
{
    if (!armed.load(std::memory_order_relaxed))
        return 0;
    if (const int error = namedUnlinkError.load(); error != 0) {
        const std::lock_guard<std::mutex> lock(namedUnlinkLock);
        if (name == namedUnlink)
            return error;
    }
    return unlinkError.load();
}

int FaultBeforeSync()
{
    return armed.load(std::memory_order_relaxed) ? syncError.load() : 0;
}

int FaultBeforeUnnamed()
{
    return armed.load(std::memory_order_relaxed) ? unnamedError.load() : 0;
}

void FaultBeforeLookup()
{
    if (!armed.load(std::memory_order_relaxed) || lookupsLeft.load() == 0)
        return;
    // Look-ups after the n-th return above, so this total stops at n.
    lookupsSeen.fetch_add(1);
    if (lookupsLeft.fetch_sub(1) != 1)
        return;
    std::function<void()> change;
    {
        // The change is taken out under the lock but runs after its release, so it may call
        // BeforeNthLookup itself without deadlock.
        const std::lock_guard<std::mutex> lock(lookupChangeLock);
        change = std::move(lookupChange);
        lookupChange = nullptr;
    }
    Rearm();
    if (change)
        change();
}

}  // namespace kvhost
