// The names of one host folder as the program sees them: Windows names and 8.3 aliases.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/hostattr.h"
#include "platform/host/hostnames.h"
#include "platform/wintypes.h"

namespace kvhost {

// What a search reads of one entry when it reaches it.
struct EntryLook {
    struct stat lst {};  // the entry itself
    struct stat st {};   // what a link points to; lst for every other entry and a broken link
    DWORD attributes = 0;
};

// One reading of a folder for one search. Open reads every name in large getdents batches
// through the open folder; the folder's alias table is built once, when an alias is first asked
// for; Look then reads an entry's
// details relative to the open folder (fstatat, and the stored attributes without a full path)
// when the search reaches it. The cost is the same for every entry, whatever the folder's size,
// and nothing outlives the search: a second search reads the folder again, as `ls` does.
// An open file's status as Look reads an entry's: with the compressed and encrypted states
// (0x800, 0x4000) in states.
bool StatusOfOpenFile(int fd, struct stat& out, DWORD& states);
// Attributes with the compressed and encrypted states (0 for none) added.
DWORD WithStates(DWORD attributes, DWORD states);
// A regular file's attributes from FolderScan::FileAttributesUnlooked, completed by its open
// file's status and states (StatusOfOpenFile): read-only from its permission bits, the states.
DWORD CompleteUnlookedAttributes(DWORD unlooked, const struct stat& st, DWORD states);

class FolderScan {
public:
    FolderScan() = default;
    FolderScan& operator=(FolderScan&& other) noexcept;
    FolderScan(const FolderScan&) = delete;
    FolderScan& operator=(const FolderScan&) = delete;
    ~FolderScan();

    // Reads the folder's names ("." and ".." left out; their aliases are made when one is first
    // asked for): 0, or the Windows error (3 for a folder that does not exist).
    WORD Open(const std::string& hostDir);
    // The same for the folder entry i of an open parent names, opened through the parent's
    // handle and never through a link: a walk descends without looking any path up again.
    WORD OpenChild(const FolderScan& parent, size_t i);
    // The same, where a folder that has one of the `refused` hidden and system bits (a leading
    // "." and the stored bits, read through its new handle, with its status from that handle too)
    // is let go before its names are read: `wasRefused` tells so, and 0 is returned.
    WORD OpenChildUnless(const FolderScan& parent, size_t i, DWORD refused, bool& wasRefused);
    // The same for a folder held open (dirFd stays the caller's): the names are read from that
    // very folder, through a reading handle of its own. hostDir: its host path.
    WORD OpenHeld(int dirFd, const std::string& hostDir);
    // Lets go of the folder and the names (at the end of a search).
    void Close();
    // The Opens after this make no 8.3 aliases (every Alias is kNoAlias): for a reader that uses
    // only the long names.
    void LeaveOutAliases() { aliasesWanted_ = false; }

    size_t Count() const { return entries_.size(); }
    const std::string& HostDir() const { return hostDir_; }
    // The host name (zero-terminated), the Windows name and the alias code of entry i.
    const char* HostName(size_t i) const { return names_.data() + entries_[i].host; }
    std::string_view WindowsName(size_t i) const;
    AliasCode Alias(size_t i) const
    {
        if (!aliasesMade_)
            MakeAliases();
        return aliases_[i];
    }
    // The kind the folder itself tells for entry i (DT_DIR, DT_REG, DT_LNK ...; DT_UNKNOWN where
    // the file system does not say), read with the names at no extra cost.
    unsigned char Kind(size_t i) const { return entries_[i].kind; }
    // The hidden and system bits of entry i, which is not a link (its kind is known from the
    // listing): a leading "." and the stored bits, read without the entry's status.
    DWORD HiddenAndSystem(size_t i) const;
    // The open folder's own status (its device and inode), read once per opening; false when it
    // is not open.
    bool FolderStatus(struct stat& out) const;
    // How many names got no alias: the folder's names have used up every alias their name part
    // and extension allow. They are still listed where a long name suffices.
    size_t AliasFailures() const
    {
        if (!aliasesMade_)
            MakeAliases();
        return aliasFailures_;
    }

    // Entry i's details; false when it is gone since its name was read. Without storedBits the
    // attributes are those AttributesAtWithoutStored gives (no stored bits read).
    bool Look(size_t i, EntryLook& out, bool storedBits = true);
    // The attributes of entry i, a regular file by its kind, without reading its status: all
    // but read-only (from its permission bits) and the compressed and encrypted states, which
    // the file's status gives once it is open (StatusOfOpenFile). device: the folder's.
    DWORD FileAttributesUnlooked(size_t i, dev_t device) { return UnlookedAttributes(i, device); }
    // The folder itself (".") or its parent ("..").
    bool LookDot(bool parent, EntryLook& out);

private:
    DWORD UnlookedAttributes(size_t i, dev_t device) const;

    struct Entry {
        std::uint32_t host;      // offset of the host name in names_
        std::uint32_t windows;   // offset of the Windows name in names_ or mapped_
        std::uint16_t hostLength;
        std::uint16_t windowsLength;
        bool mapped;             // the Windows name differs and lives in mapped_
        unsigned char kind;      // d_type
    };
    WORD ReadNames();
    WORD ReadOpened();
    void MakeAliases() const;

    int dirFd_ = -1;
    std::string hostDir_;
    std::vector<char> names_;    // the host names, each zero-terminated
    std::string mapped_;
    std::vector<Entry> entries_;
    // Made on the first Alias or AliasFailures (see MakeAliases).
    mutable std::vector<AliasCode> aliases_;
    mutable size_t aliasFailures_ = 0;
    mutable bool aliasesMade_ = false;
    bool aliasesWanted_ = true;
    // The folder's status, read at its first use (FolderStatus).
    mutable struct stat folderStatus_ {};
    mutable bool folderStatusRead_ = false;
    // What the readings of the stored bits learned; a subfolder's opening tells its parent too.
    mutable XattrProbe probe_;
};

// The room the alias maker has in every folder (the default limits); tests make it smaller to
// reach a folder whose names cannot all get an alias.
AliasLimits& FolderAliasLimits();

struct FolderEntry {
    std::string hostName;
    std::string windowsName;
    std::string alias;  // empty when the Windows name is a valid upper-case 8.3 name itself

    const std::string& ShortName() const { return alias.empty() ? windowsName : alias; }
};

// Every entry of a folder but "." and "..", in the host's order, for looking names up (a search
// reads the folder itself through FolderScan). The listing is kept while the folder is unchanged
// (same change time), so repeated lookups in a big folder list it once. Nothing with the Windows
// error in `error` when the folder cannot be read.
std::shared_ptr<const std::vector<FolderEntry>> ListFolder(const std::string& hostDir, WORD& error);

// The same for a folder held open (dirFd stays the caller's; hostDir its host path), read from
// that very folder each time: nothing is kept.
std::vector<FolderEntry> ListHeldFolder(int dirFd, const std::string& hostDir, WORD& error);

// Drops every kept listing (a fresh process has none; benchmarks start each round so).
void ForgetFolderListings();

// The entry of a folder that a Windows name means: the same name, an alias, or equal without case.
const FolderEntry* FindFolderEntry(const std::vector<FolderEntry>& entries, const std::string& windowsName);

// Whether a Windows name whose exact host name is missing may still mean an entry of the folder:
// false only when no name there equals it without case and it cannot be an 8.3 alias (an alias
// that is not a name's own upper-case form holds "~"). One pass over the names, no listing kept;
// true when the folder cannot be read, so that the full lookup decides.
bool FolderMayHoldNoCase(const std::string& hostDir, std::string_view windowsName);

// The 8.3 alias of one host name in its folder ("" when the name is its own).
std::string AliasOf(const std::string& hostDir, const std::string& hostName);

}  // namespace kvhost
