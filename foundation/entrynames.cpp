/*
 * Turns row names of a panel list into file names and keeps those names right after files move.
 * IsFullEntryName decides for EntryFullName and EntryOwnName whether a name stands alone or needs
 * its folder. Moves gather through NoteEntryMoved in one process-wide log until TakeMovedEntries
 * hands them over and empties it. NamesAfterMoves is built from such a batch and maps an old name
 * to its new one.
 */
#include "foundation/entrynames.h"

#include <cctype>
#include <utility>

#include "platform/host/globalreset.h"
#include "platform/win16/codepage.h"

bool IsFullEntryName(const std::string& name)
{
    // A host name never holds a ":" (it is shown as a private-use character), so only a full name
    // starts with a drive and its root.
    return (name.size() >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
            name[2] == '\\') ||
           name.rfind("\\\\", 0) == 0;
}

std::string EntryFullName(const std::string& folder, const std::string& name)
{
    if (folder.empty() || IsFullEntryName(name))
        return name;
    const char last = folder.back();
    return last == '\\' || last == '/' ? folder + name : folder + "\\" + name;
}

std::string EntryOwnName(const std::string& name)
{
    return IsFullEntryName(name) ? PathNamePart(name) : name;
}

std::string PathNamePart(const std::string& path)
{
    const size_t cut = path.rfind('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// ---- moved entries ----

namespace {

// A log no command takes is cut: the older half goes.
constexpr std::size_t kMovedEntriesKept = 32768;

std::vector<MovedEntry>& MovedLog()
{
    static std::vector<MovedEntry> log;
    return log;
}

void ForgetMovedEntries() { MovedLog().clear(); }
const kvhost::GlobalReset kReset(kvhost::ResetStage::Foundation, &ForgetMovedEntries);

}  // namespace

void NoteEntryMoved(const std::string& from, const std::string& to)
{
    std::vector<MovedEntry>& log = MovedLog();
    // At 32768 entries the oldest 16384 go before the new one is added, so 16385 remain.
    if (log.size() >= kMovedEntriesKept)
        log.erase(log.begin(), log.begin() + static_cast<long>(kMovedEntriesKept / 2));
    log.push_back({from, to});
}

std::vector<MovedEntry> TakeMovedEntries() { return std::exchange(MovedLog(), {}); }

NamesAfterMoves::NamesAfterMoves(const std::vector<MovedEntry>& moves)
{
    for (const MovedEntry& m : moves) {
        std::string from = kvwin::LowerText(m.from);
        while (from.size() > 3 && from.back() == '\\')
            from.pop_back();
        // A later move of the same source replaces the earlier one.
        target_[from] = m.to;
    }
}

std::string NamesAfterMoves::After(const std::string& name) const
{
    if (target_.empty())
        return name;
    const std::string lower = kvwin::LowerText(name);
    // Tries the whole name first, then shorter parts ending before a "\", so the nearest moved
    // folder wins. With C:\a moved to D:\b, C:\a\x.txt misses whole, hits at end 4 and gives
    // D:\b\x.txt.
    for (std::size_t end = lower.size(); end != std::string::npos && end > 0; end = lower.rfind('\\', end - 1)) {
        const auto hit = target_.find(lower.substr(0, end));
        if (hit == target_.end())
            continue;
        std::string to = hit->second;
        if (end < name.size() && !to.empty() && to.back() == '\\')
            to.pop_back();
        return to + name.substr(end);
    }
    return name;
}
