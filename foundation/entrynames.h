// The names of a panel list's rows. A row names its file relative to the folder its list lies in,
// except in a search result, whose rows carry each file's full name (a drive or a network root
// first). Every place that turns a row's name into the file it names goes through these, the
// engines included, so the rule lives here once. The name part of a path is cut here as well.
#pragma once

#include <string>

bool IsFullEntryName(const std::string& name);
// The file that an entry name names, given the folder its list lies in (with or without its
// trailing separator; an empty folder leaves the name as it is).
std::string EntryFullName(const std::string& folder, const std::string& name);
// The name an entry gives a copy of itself or a new name: a full name's part after its last "\",
// any other name as it is.
std::string EntryOwnName(const std::string& name);
// The part of a path after its last "\" (the whole path when it has none).
std::string PathNamePart(const std::string& path);
