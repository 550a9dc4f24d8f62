// Symbolic links read and made through a folder held open: a link is read as the link it is
// (never the file it names), and a new one is made under a private name in its folder and renamed
// over its final name, so that nothing standing there is ever written through.
#pragma once

#include <string>
#include <string_view>

#include "platform/host/hostfolder.h"
#include "platform/host/safeopen.h"
#include "platform/wintypes.h"

namespace kvhost {

// The longest link text read or made (PATH_MAX less its zero byte).
constexpr std::size_t kMaxLinkText = 4095;
// ERROR_NOT_A_REPARSE_POINT: the entry is no link.
constexpr WORD kErrNotALink = 4390;

// Reads the link `name` of the folder dirFd: its text and its own identity, both from the one
// entry opened without following it. 0; kErrNotALink when the entry is no link (any more); 5
// (access denied) when its text is longer than kMaxLinkText; else the host error as a Windows one.
WORD ReadLinkAt(int dirFd, const char* name, std::string& text, FileIdentity& identity);

// The same for entry i of a folder being read (a link by its kind), in that very folder: its path
// is opened again and must be the folder the scan holds (device and inode), else 3 (path not found).
WORD ReadLinkInScan(const FolderScan& scan, std::size_t i, std::string& text, FileIdentity& identity);

// The same for the link at a Windows path: its folder found as the host model finds names, the
// link itself read in that folder.
WORD ReadLinkOf(std::string_view windowsPath, std::string& text, FileIdentity& identity);

// Makes the link `name` in the held folder with the given text. Something standing at that name
// (a file or a link) is replaced in one rename, never written through; a folder there is not
// replaced (the error is returned). 0, or the error.
WORD PlaceLinkAt(const FolderHandle& folder, const std::string& name, const std::string& text);

}  // namespace kvhost
