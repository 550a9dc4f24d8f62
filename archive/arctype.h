// Archive type detection: which kind of archive a file holds, whether it belongs to a spanned
// or multi-volume set, and where an archive appended to an executable begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/fileio.h"
#include "platform/win16/wintypes.h"

// The kind of an archive, shared by the whole archive subsystem, the panels, find files,
// synchronise directories and the pack and unpack dialogs.
using PackerTypeCode = std::int16_t;

constexpr PackerTypeCode PackerNone = 0;
constexpr PackerTypeCode PackerZip = 1;           // also ZIP inside self-extractors
constexpr PackerTypeCode PackerArj = 2;
constexpr PackerTypeCode PackerLzh = 3;           // also behind "-com-" and in self-extractors
constexpr PackerTypeCode PackerRar = 4;           // listed only
constexpr PackerTypeCode PackerUc2 = 5;           // listed through the outside UC2 program
constexpr PackerTypeCode PackerZipInternal = 6;   // pack side only: the built-in packer ("INT")
constexpr PackerTypeCode PackerZipExternal = 7;   // pack side only: the outside packer ("EXT")
constexpr PackerTypeCode PackerGz = 8;            // also TGZ files; detection never gives 12
constexpr PackerTypeCode PackerTar = 9;
constexpr PackerTypeCode PackerCab = 10;          // named only; never detected or listed
constexpr PackerTypeCode PackerAce = 11;          // listed only
constexpr PackerTypeCode PackerTgz = 12;          // pack side only
constexpr PackerTypeCode PackerPluginFirst = 10000;  // plug-in kinds are passed through
constexpr PackerTypeCode PackerPluginLast = 10300;

// ArchiveVolumeFlag values, an out-value of detection.
constexpr BYTE VolumeNone = 0;       // an ordinary archive
constexpr BYTE VolumeFirst = 1;      // starts a spanned ZIP or a multi-volume ARJ set
constexpr BYTE VolumeByName = 2;     // taken for ZIP only because the extension is zip

// Where the archive data begins inside the file last detected (0 = at its start). Written by
// every detection whose result is neither 0 nor 1, read by the ARJ, LZH, RAR and ACE readers
// right after detection in the same listing call.
extern std::uint64_t EmbeddedArchiveOffset;

// Size of the detection buffer (one zero byte follows it so that a text scan always ends).
constexpr std::size_t DetectBufferSize = 1536;

PackerTypeCode GetArchiveType(const char* name);
PackerTypeCode DetectArchiveType(const char* name, BYTE& volumeFlag);
bool IsMultiVolumeArchive(const char* name);

// The executable test: `header` holds the bytes read from the start of `file` (at least 2);
// returns the kind of an archive found behind or inside the image and sets `offset` to where
// it begins. The file position is left anywhere.
PackerTypeCode FindEmbeddedArchive(std::span<const BYTE> header, FsHandle file, std::uint64_t& offset);

// Signature helpers. Each reads only within the bytes it is given.
bool IsLzhHeader(std::span<const BYTE> bytes);
constexpr std::size_t TarBlockSize = 512;
bool IsTarHeader(std::span<const BYTE, TarBlockSize> block);
bool IsZeroBlock(std::span<const BYTE, TarBlockSize> block);
DWORD TarHeaderChecksum(std::span<const BYTE, TarBlockSize> block);
