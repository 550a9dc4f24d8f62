// The internal unpack dispatch.
#include "archive/unpackdispatch.h"

#include "archive/arclist.h"
#include "archive/codecbind.h"
#include "archive/gunzip.h"
#include "archive/untar.h"
#include "archive/unzip.h"

namespace unpackdispatchdetail {

// Each mask has one bit per method number: 256 is 1 << 8, so it admits method 8 alone, 1 admits
// method 0, and 255 admits methods 0 to 7.
constexpr DWORD GzMethods = 256;        // method 8
constexpr DWORD CabMethods = 1;
// The types given this mask have no case in UnpackArchiveFile, so a nonzero mask does not by
// itself mean that this layer can extract a member.
constexpr DWORD ListedOnlyMethods = 255;
constexpr PackerTypeCode FirstPlugin = 10000, LastPlugin = 10300;

}  // namespace unpackdispatchdetail

DWORD GetSupportedMethods(PackerTypeCode type)
{
    using namespace unpackdispatchdetail;
    switch (type) {
    case PackerZip: return GetZipSupportedMethods();
    case PackerArj: return GetArjMethods();
    case PackerLzh: return GetLzhMethods();
    case PackerGz: return GzMethods;
    case PackerTar: return GetTarSupportedMethods();
    case PackerCab: return CabMethods;
    case PackerRar:
    case PackerAce: return ListedOnlyMethods;
    // Both ends count as plugins: 10000 and 10300 give 255, while 10301 gives 0.
    default: return (type >= FirstPlugin && type <= LastPlugin) ? ListedOnlyMethods : 0;
    }
}

UnpackResult UnpackArchiveFile(PackerTypeCode type, char* archivePath, const char* memberName, const char* targetPath,
                               WORD attributes, std::uint64_t headerOffset, HWND& progressWindow, WORD commandId,
                               FsHandle& keptHandle)
{
    // This stands before the switch because the ARJ and LZH calls never receive memberName. A null
    // name skips the check.
    if (memberName != nullptr && IsUnsafeMemberPath(memberName))
        return UnpackUnsafeName;
    switch (type) {
    case PackerZip:
        // Only ZIP uses keptHandle; the caller holds it between calls and passes the same one to
        // DoneUnpackArchive.
        return UnzipFile(archivePath, targetPath, attributes, headerOffset, progressWindow, commandId, keptHandle,
                         memberName);
    case PackerArj:
        return UnarjFile(archivePath, targetPath, attributes, headerOffset & 0xFFFFFFFFu, progressWindow, commandId);
    case PackerLzh:
        return UnlzhFile(archivePath, targetPath, attributes, headerOffset & 0xFFFFFFFFu, progressWindow, commandId);
    case PackerGz:
        return UngzipFile(archivePath, targetPath, attributes, headerOffset, progressWindow, commandId, memberName);
    case PackerTar:
        return UntarFile(archivePath, targetPath, attributes, headerOffset, progressWindow, commandId, memberName);
    default:
        return UnpackNotSupported;
    }
}

UnpackResult TestArchiveFile(PackerTypeCode type, char* archivePath, std::uint64_t headerOffset, HWND& progressWindow,
                             WORD commandId, DWORD& crc, FsHandle& keptHandle)
{
    switch (type) {
    case PackerZip:
        return TestZipFile(archivePath, headerOffset, progressWindow, commandId, crc, keptHandle);
    case PackerGz:
        return TestGzipFile(archivePath, headerOffset & 0xFFFFFFFFu, progressWindow, commandId, crc);
    case PackerTar:
        return TestTarFile(archivePath, headerOffset, progressWindow, commandId, crc);
    // Here crc and keptHandle stay as the caller set them.
    default:
        return UnpackNotSupported;
    }
}

// Other types need no ending and fall through. EndTarRun takes no argument, as the TAR state is
// not held in keptHandle.
void DoneUnpackArchive(PackerTypeCode type, FsHandle& keptHandle)
{
    if (type == PackerZip)
        CloseZipArchive(keptHandle);
    else if (type == PackerTar)
        EndTarRun();
}
