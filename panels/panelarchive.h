// An archive shown in a panel: the archive is listed once through the archive readers into the
// side's ArchiveListing, and the panel's FileList is built from that listing for one directory
// inside the archive at a time (with the folders its deeper members imply).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/panelstate.h"

// Shows the directory innerPath ("\" separated, no leading or trailing "\"; empty = the root) of
// the archive archivePath in a side. archiveType 0 = detect. A missing archive or inner path
// beeps and leaves the panel as it was; a damaged archive falls back to the folder that holds it
// and reports text 165.
void ReadPanelArchive(int archiveType, const char* archivePath, const char* innerPath, const char* filter,
                      PanelSide side, bool keepPosition, bool branch);

// The name a member is listed under: a leading ".\", then "..\", then "\\" removed once each
// unless the readers flag the name unsafe (then it stays whole), and no trailing "\".
std::string ArchiveListingName(const char* memberName, bool unsafeName);
