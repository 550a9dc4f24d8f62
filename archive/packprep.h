// The pack dialog's preparation, one for every command that opens it: the folder a side offers
// as the target, the archive proposed there, the target text as the dialog's line takes it, and
// the options and packer the dialog remembers between packs ([Packer] section).
#pragma once

#include <string>

#include "archive/arctype.h"
#include "foundation/panelstate.h"

// A side's folder with '\'; in tree view the folder under its tree cursor.
std::string ArchiveTargetFolder(PanelSide side);
// The archive proposed in folder: the default name for count entries of the active panel with
// the extension of type (type and extension as DefaultArchiveName gives them).
std::string ProposedArchive(const std::string& folder, int count, PackerTypeCode& type, std::string* extension);
// A target text for the dialog's line: in quotes when it holds a blank.
std::string QuotedPackTarget(const std::string& text);

// The options of the last pack: paths kept (ZIPDirectoryOfFile) and subfolders taken
// (ZIPRecurseSubdirs).
struct PackOptions {
    bool withPaths = true;
    bool recurse = true;
};
PackOptions RememberedPackOptions();
// Writes the options that the dialog's answer changed.
void RememberPackOptions(const PackOptions& before, const PackOptions& now);
// The packer last chosen (LastUsedPacker), and writing it when the answer chose another one than
// the dialog proposed.
PackerTypeCode LastUsedPacker();
void RememberLastUsedPacker(int proposed, int chosen);
