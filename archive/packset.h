// The packer settings and the small decisions the archive commands share: packer names and
// prefixes, which kinds the commands handle, the archive name proposed for packing, and the
// helpers that turn a typed pack or unpack target into a name, options and a complete path.
#pragma once

#include <optional>
#include <string>

#include "archive/arctype.h"

// [Packer] of the main settings file, read at the moment of use.
std::int32_t ReadPackerInt(const char* key, std::int32_t defaultValue);
// The outside program of a [Packer] key ("ZIP", "UnZIP", "ARJ", "LHA", "RAR", "UC2", "ACE"),
// with the Linux program as default.
std::string PackerProgram(const char* key);

// The packer name of a kind: 2 "arj", 3 "lha", 4 "rar", 5 "uc2", 8 "gz", 9 "tar", 11 "ace",
// 12 "tgz", anything else "zip".
const char* PackerTypeName(PackerTypeCode type);
// The extension of a kind for archive names: "" for 6, 7, 10 and unknown kinds.
const char* PackerExtensionName(PackerTypeCode type);
// The packer prefix of a pack target line ("zip:", "lha:", "gz:", "INT:" ...), or 0.
PackerTypeCode ParsePackerPrefix(const std::string& text);
bool IsSupportedPackerType(PackerTypeCode type);

// The proposed archive name for packing. entryName: the one selected entry (empty when none
// or several are selected), entryIsFolder its kind; panelPath: the active panel's folder.
// extension receives a file's own extension (with its '.') when the entry's name is used.
std::string DefaultArchiveNameFor(const std::string& entryName, bool entryIsFolder, const std::string& panelPath,
                                  bool longNames, PackerTypeCode type, std::string* extension);
// The same for the active panel's selection (count selected entries).
std::string DefaultArchiveName(int count, PackerTypeCode& type, std::string* extension);

// Cuts extra packer options off a target line; the text keeps the name.
std::optional<std::string> SplitArchiveOptions(std::string& text);
// Completes an unpack target against panelDir (a folder with a trailing '\').
void NormalizeUnpackTargetIn(std::string& text, const std::string& panelDir);
// The same against the active panel's folder.
void NormalizeUnpackTarget(std::string& text);

bool IsAce32(PackerTypeCode type);
int IsWinRar(PackerTypeCode type, bool checkVersion);
// Linux programs carry no version resource: 0.
int GetFileVersionNumber(const std::string& program);
// The first UC2 version (117501 bytes) cannot do what is asked: text 174, true.
bool IsOldUc2(HWND window, const std::string& program);
bool ReadRemovableInTemp();
bool FileExistsFind(const char* name);
