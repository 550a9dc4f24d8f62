// The names of a panel list's rows. A row names its file relative to the folder its list lies in,
// except in a search result, whose rows carry each file's full name (a drive or a network root
// first). Every place that turns a row's name into the file it names goes through these, the
// engines included, so the rule lives here once. The name part of a path is cut here as well.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

bool IsFullEntryName(const std::string& name);
// The file that an entry name names, given the folder its list lies in (with or without its
// trailing separator; an empty folder leaves the name as it is).
std::string EntryFullName(const std::string& folder, const std::string& name);
// The name an entry gives a copy of itself or a new name: a full name's part after its last "\",
// any other name as it is.
std::string EntryOwnName(const std::string& name);
// The part of a path after its last "\" (the whole path when it has none).
std::string PathNamePart(const std::string& path);

// A file or folder moved or renamed by a command (full names before and after), noted by the
// engine that moved it so that a search result's rows can follow their files.
struct MovedEntry {
    std::string from;
    std::string to;
};
void NoteEntryMoved(const std::string& from, const std::string& to);
// The moves noted since the last call, oldest first; the log is empty afterwards.
std::vector<MovedEntry> TakeMovedEntries();
// The names full names have after a command's moves: the move of the name itself or of the
// nearest folder above it (case ignored). The moves of one command are taken as made at once, so
// a name that one move freed and another took (a swap) follows its own file.
class NamesAfterMoves {
public:
    explicit NamesAfterMoves(const std::vector<MovedEntry>& moves);
    bool Empty() const { return target_.empty(); }
    std::string After(const std::string& name) const;

private:
    std::unordered_map<std::string, std::string> target_;  // lower-case name without trailing "\"
};
