/*
 * Prepares the values the pack dialog opens with and stores what its answer changed.
 * ArchiveTargetFolder returns a folder ending in '\', which ProposedArchive needs because it joins
 * folder and name without a separator. The Remember functions write to [Packer] only where the new
 * value differs from the one passed in as the old, so an unchanged answer leaves the settings file
 * alone.
 */
#include "archive/packprep.h"

#include <cstdio>
#include <cstring>

#include "archive/packset.h"
#include "foundation/generalmisc.h"
#include "foundation/panelaccess.h"
#include "foundation/settings.h"

namespace {

constexpr int kTargetRoom = 512;

void WriteIfChanged(const char* key, bool now, bool before)
{
    if (now != before)
        WriteIniInt(now ? 1 : 0, key, "Packer");
}

}  // namespace

std::string ArchiveTargetFolder(PanelSide side)
{
    char buffer[kTargetRoom] = {};
    // The tree selection is appended directly behind the panel's folder, so the room passed on is
    // what is left of the 512 bytes.
    std::snprintf(buffer, sizeof buffer, "%s", PathWithBackslash(GetPanelDir(side)).c_str());
    const std::size_t used = std::strlen(buffer);
    AppendTreeSelection(side, buffer + used, static_cast<int>(sizeof buffer - used));
    return PathWithBackslash(buffer);
}

std::string ProposedArchive(const std::string& folder, int count, PackerTypeCode& type, std::string* extension)
{
    return folder + DefaultArchiveName(count, type, extension);
}

std::string QuotedPackTarget(const std::string& text)
{
    return text.find(' ') != std::string::npos ? "\"" + text + "\"" : text;
}

PackOptions RememberedPackOptions()
{
    PackOptions o;
    o.withPaths = ReadPackerInt("ZIPDirectoryOfFile", 1) != 0;
    o.recurse = ReadPackerInt("ZIPRecurseSubdirs", 1) != 0;
    return o;
}

void RememberPackOptions(const PackOptions& before, const PackOptions& now)
{
    WriteIfChanged("ZIPDirectoryOfFile", now.withPaths, before.withPaths);
    WriteIfChanged("ZIPRecurseSubdirs", now.recurse, before.recurse);
}

PackerTypeCode LastUsedPacker()
{
    return static_cast<PackerTypeCode>(ReadPackerInt("LastUsedPacker", 1));
}

void RememberLastUsedPacker(int proposed, int chosen)
{
    if (chosen != proposed)
        WriteIniInt(chosen, "LastUsedPacker", "Packer");
}
