/*
 * Collects created and removed directories in two separate lists until a caller takes them. Each
 * take hands over its whole list and leaves it empty, so an entry is delivered once; the order
 * between additions and removals is not kept.
 */
#include "foundation/treequeue.h"

#include "platform/host/globalreset.h"

namespace {

std::vector<std::string>& AddedDirs()
{
    static std::vector<std::string> dirs;
    return dirs;
}

} // namespace

void TreeDirAdded(LPCSTR path)
{
    AddedDirs().emplace_back(path);
}

std::vector<std::string> TakeTreeDirsAdded()
{
    std::vector<std::string> out;
    // Swapping with an empty vector moves the entries out without copying the strings.
    out.swap(AddedDirs());
    return out;
}

namespace {

std::vector<std::string>& RemovedDirs()
{
    static std::vector<std::string> dirs;
    return dirs;
}

} // namespace

void TreeDirRemoved(LPCSTR path)
{
    RemovedDirs().emplace_back(path);
}

std::vector<std::string> TakeTreeDirsRemoved()
{
    std::vector<std::string> out;
    out.swap(RemovedDirs());
    return out;
}

namespace {

// A fresh process has no queued directories.
void ResetTreeQueues()
{
    AddedDirs().clear();
    RemovedDirs().clear();
}

const kvhost::GlobalReset kTreeQueueReset(kvhost::ResetStage::Foundation, &ResetTreeQueues);

} // namespace
