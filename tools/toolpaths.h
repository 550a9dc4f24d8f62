// Path pieces shared by the file tools: Windows paths ("c:\dir\name.ext") taken apart as text.
#pragma once

#include <string>
#include <string_view>

namespace tools {

// The path with one trailing backslash.
std::string WithBackslash(std::string_view path);
// The text after the last backslash (the whole text without one).
std::string FileNameOf(std::string_view path);
// The text up to and including the last backslash (empty without one).
std::string FolderOf(std::string_view path);
// Where the extension's point of the file name stands in path, or npos (no point after the last
// backslash).
std::size_t ExtensionPoint(std::string_view path);
// The name with its last extension replaced by ext (given with its point), or ext appended.
std::string WithExtension(std::string_view path, std::string_view ext);
// A name taken from outside input (a descriptor, a mail header): its last component only, with
// control characters and the characters Windows forbids turned to "_"; empty, "." and ".." or a
// name the unpack gate refuses give fallback.
std::string SafeLeafName(std::string_view name, std::string_view fallback);

}  // namespace tools
