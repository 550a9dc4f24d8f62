// Spanned ZIP sets and the self-extractor head. A spanned set is written onto removable media:
// when a volume is full it is filled to the last byte, labelled "pkback# 001", ... and the next
// medium is asked for; on Linux a medium is swapped at the same folder, so each volume is created
// anew under the same path. Outside spanning, an archive may start with a head: the existing
// archive's own (kept on update) or the stub "sfxhead.sfx" from the program folder.
#pragma once

#include <cstdint>
#include <string>

#include "archive/zipwriter.h"

// The archive being written: its path (every volume has the same one) and the open volume.
struct ZipVolume {
    std::string Path;
    FsHandle Handle = FsNoHandle;
    bool Spanning = false;
    std::int64_t Position() const;
    // Writes what fits on the volume (all of it without spanning); the count written.
    std::size_t WriteSome(const void* data, std::size_t count);
};

// Sets the label "pkback# %03i" (diskIndex + 1) on the archive's drive. A refused label (the
// platform refuses label writes) is no error.
void ZipLabelDisk(int diskIndex, char driveLetter);
// Asks the pack's run for disk diskIndex + 1 (text 184, OK / Cancel); true for OK.
bool ZipAskForDisk(int diskIndex);
// Bytes one volume of a spanned set may hold, as a full disk would refuse more; 0 (the start):
// what the medium reports free. For tests, which move each full volume aside.
void SetZipVolumeCapForTests(std::int64_t bytes);
// Copies count bytes from source's position to the volume. Spanning: a full volume is filled,
// labelled, and the copy goes on on the next one; without spanning a short write gives 2.
PackResult ZipCopyData(ZipVolume& out, WORD& currentDisk, std::int64_t count, FsHandle source);
// Writes one structure (local header, directory header, end record) whole onto one volume:
// where it does not fit, the volume is cut where the structure began and the next volume asked
// for (the same disk number again when nothing of the set is on this one). moved is set when the
// structure went to a new volume.
PackResult ZipWriteStructure(ZipVolume& out, WORD& currentDisk, const std::string& bytes, bool& moved);
// Keeps the existing archive's head (prefixSize bytes) when it starts with "MZ" or with the ELF
// signature; any other head is dropped.
PackResult ZipCopyPrefix(tzipcollection* list, FsHandle existing, ZipVolume& out);
// Writes the stub "sfxhead.sfx" of the program folder; a missing stub warns (text 612) and the
// archive is written without a head.
PackResult ZipWriteSfxHead(ZipVolume& out);
// The stub's path: "sfxhead.sfx" beside the running program.
std::string SfxHeadPath();
