// Installing what one install entry names: a plain file copied into the target, Windows or
// System folder, or the members of a ZIP archive, also of ZIP archives stored in a ZIP archive.
// Members are chosen by the Windows version and the language, routed by their "windows\" and
// "system\" folders, and a file that may be in use is replaced through a "$" name.
//
// Every name is outside input: a source must lie below the source folder (or a folder the run
// writes), a destination below the folder the run installs into, the Windows or the System
// folder, and both pass the unpack target gate. Nothing is written in place: each file is made
// under a new private name in its folder and renamed over its final name when complete.
#pragma once

#include <cstdint>
#include <string>

#include "install/setupstate.h"

DWORD PlainFileSize(const char* path);
// The members that pass the version and language filters; base and length locate an archive
// inside the file (0, 0: the whole file).
DWORD ZipMembersSize(const char* archive, std::int64_t base, std::int64_t length);
// Over the stored members of the outer archive (only the one named name, when given).
DWORD NestedZipSize(const char* archive, const char* name);

std::int16_t CopyInstallFile(const char* source, const char* destination, DWORD& done, DWORD total);
// destination's folder part (up to its last '\') is the folder of ordinary members.
std::int16_t InstallZipMembers(const char* archive, const char* destination, DWORD& done, DWORD total,
                               std::int64_t base, std::int64_t length);
std::int16_t InstallNestedZip(const char* archive, const char* destination, const char* name, DWORD& done,
                              DWORD total);

// 0 the existing file is missing; 1 replace (the new one's version is higher, or the existing one
// has none); -1 keep (equal or lower); -2 keep (the new one has none or is missing).
std::int16_t CompareFileVersions(const char* newFile, const char* existingFile);
void ReportUnreplaceableFile(InstallKind kind, const std::string& name);

bool LanguageFileAllowed(const std::string& memberPath);
// Removes a "16\" and a "32\" component from the path; bit 0 for the first, bit 1 for the second.
int VersionFolderBits(std::string& memberPath);

// The Windows folder, and the System folder (of 32-bit programs with bits32), without a trailing '\'.
std::string InstallWindowsFolder();
std::string InstallSystemFolder(bool bits32);

// Where the trusted part of a path ends: the longest of the folders the run reads from or writes
// to that holds it (0: none; the path is refused).
std::size_t InstallRootLength(const std::string& path, bool forWriting);
