// The built-in unzip: extracts or tests one ZIP member, given the archive and the member's
// local-header offset from the listing. Stored, shrunk, reduced, imploded, deflated and
// Deflate64 members; the archive stays open between the members of one unpack run (the kept
// handle), and a stored or compressed member may continue on the next disk of a spanned set.
#pragma once

#include <cstdint>
#include <string>

#include "archive/unpackres.h"
#include "archive/unzipstream.h"
#include "foundation/fileio.h"
#include "foundation/unpacktarget.h"
#include "foundation/startconfig.h"

// Bit n is set for each method n the engine decodes: 0 stored, 1 shrunk, 2-5 reduced,
// 6 imploded, 8 deflated, 9 Deflate64.
constexpr DWORD ZipSupportedMethods = 0x37F;

// [Packer] nodelete (the output of a failed member is kept) and OpenPartial are read at start-up
// (foundation/startconfig.h).

// The disk of a spanned set the engine reads: -1 none chosen yet, -2 never ask, else 1-based.
extern int ZipCurrentVolume;

// Extracts one member to targetPath (the full output name). attributes is the member's DOS
// attribute byte; 0x10 makes only the folder. archivePath is a 260-byte buffer that receives the
// path of the disk the engine ended on. keptHandle holds the open archive between calls
// (FsNoHandle when none). With faReparse32 (0x400) in attributes the member is a symbolic link
// whose data is its text (as zip -y stores one): it is made as a link inside the target's root
// (MakeUnpackLink), never as a file, and a text that would lead out of it is refused with
// UnpackUnsafeName. memberName, the listing's name of the member, tells where the
// archive's names begin in the target (unpacktarget.h); without it only the drive's root is
// trusted, and no folder below it may be a link.
UnpackResult UnzipFile(char* archivePath, const char* targetPath, WORD attributes, std::uint64_t headerOffset,
                       HWND progressWindow, WORD commandId, FsHandle& keptHandle, const char* memberName = nullptr);
// The same without output: nothing is created; a write error is reported as 0; crc receives
// the CRC-32 computed over the member's data.
UnpackResult TestZipFile(char* archivePath, std::uint64_t headerOffset, HWND progressWindow, WORD commandId,
                         DWORD& crc, FsHandle& keptHandle);
// Ends an unpack run: closes the kept handle unless it is FsNoHandle.
void CloseZipArchive(FsHandle& keptHandle);
DWORD GetZipSupportedMethods();
// The engine has no decryption: clears the password and answers false.
bool UnzipSetPassword(const char* password);
// Makes the disk with the 1-based number current (-1 and -2 set the volume mode); true when the
// disk is there (the path may change to the disk's file).
bool AskForZipVolume(char* archivePath, int disk, HWND owner);
// Notes the time for the busy guard, then dispatches every pending window message.
void PumpMessages();

// The engine's data path over an open archive: reads with progress and stop requests, writes
// to the output file. The gzip unpacker shares it (without disk changes).
class UnzipDriver : public UnzipStream {
public:
    explicit UnzipDriver(PercentProgressMessage progress);
    int ReadInput(BYTE* buffer, int room) override;
    bool WriteOutput(const BYTE* data, std::size_t count) override;
    // Reads count bytes of stored data, changing disks where the archive ends; the bytes read.
    std::size_t ReadStored(BYTE* buffer, std::size_t count);

    FsHandle archive = FsNoHandle;
    char* archivePath = nullptr;     // the caller's path buffer (260 bytes), for disk changes
    bool diskChanges = false;
    bool readError = false;
    UnpackOutput* output = nullptr;
    // A link member's data (its text) goes here instead of into a file.
    std::string* capture = nullptr;
    PercentReporter reporter;

private:
    bool NextVolume();
};
