#include "platform/host/faulthook.h"

#include <atomic>

namespace kvhost {

namespace {
std::atomic<bool> armed{false};
std::atomic<long> writesLeft{0};
std::atomic<int> writeError{0};
std::atomic<int> renameError{0};
std::atomic<int> unlinkError{0};

void Rearm()
{
    armed.store(writeError.load() != 0 || renameError.load() != 0 || unlinkError.load() != 0,
                std::memory_order_relaxed);
}
}  // namespace

void FailNthWrite(long n, int error)
{
    writesLeft.store(n);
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

void ClearFaults()
{
    writesLeft.store(0);
    writeError.store(0);
    renameError.store(0);
    unlinkError.store(0);
    armed.store(false);
}

int FaultBeforeWrite()
{
    if (!armed.load(std::memory_order_relaxed))
        return 0;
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
    return armed.load(std::memory_order_relaxed) ? renameError.load() : 0;
}

int FaultBeforeUnlink()
{
    return armed.load(std::memory_order_relaxed) ? unlinkError.load() : 0;
}

}  // namespace kvhost
