/*
 * Keeps the one table of calls through which the packers reach the rest of the program.
 * PackServices builds it from Defaults on its first call and hands out a reference, so an entry
 * replaced there is seen by every later caller. ResetPackServices overwrites the same object.
 */
#include "archive/packservices.h"

#include <QCoreApplication>

#include "archive/unzip.h"
#include "foundation/extmsg.h"
#include "foundation/fileio.h"
#include "foundation/progress.h"
#include "foundation/treequeue.h"

// ---- defaults ----

namespace {

ReadErrorAnswer DefaultReadError(HWND owner, const std::string& text)
{
    if (!QCoreApplication::instance())
        return ReadErrorAnswer::Abort;   // no one to ask: stop rather than guess
    WORD r = ExtMessageBoxNoHelp(owner, text.c_str(), "ZIP", "&Skip\nR&etry\nS&kip all\n&Abort", 0);
    switch (r) {
    case 1: return ReadErrorAnswer::Skip;
    case 2: return ReadErrorAnswer::Retry;
    case 3: return ReadErrorAnswer::SkipAll;
    // Button 4 and any other result, such as a box closed without a choice, end the pack.
    default: return ReadErrorAnswer::Abort;
    }
}

std::string CurrentFolder()
{
    char buffer[MAX_PATH] = {};
    FsGetDir(buffer, 0, sizeof buffer);
    return buffer;
}

PackServicesTable Defaults()
{
    PackServicesTable t;
    t.AskOverwrite = [](OverwriteQuestion&, std::string&) { return OverwriteAnswer::Cancel; };
    t.ReadOverwriteConfirmations = [] { return WORD(0); };
    t.AskReadError = DefaultReadError;
    t.ProcessPendingMessages = [] { PumpMessages(); };
    t.SetProgressFromTo = [](HWND progress, const std::string&, const std::string& to) {
        if (progress)
            ProgressSetText(progress, to.c_str());
    };
    t.ActivePanelPath = CurrentFolder;
    t.DeselectActivePanel = [] {};
    t.ApplyTreeChanges = [] {};
    t.TreeDirRemoved = [](const std::string& folder) { TreeDirRemoved(folder.c_str()); };
    t.AskForDisk = nullptr;   // ZipAskForDisk's own box
    return t;
}

} // namespace

// ---- public functions ----

PackServicesTable& PackServices()
{
    static PackServicesTable table = Defaults();
    return table;
}

void ResetPackServices()
{
    // Assigning into the table keeps references obtained earlier valid, and VolumeCap returns to 0
    // along with the calls.
    PackServices() = Defaults();
}
