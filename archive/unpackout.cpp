// The unpackers' output file: written under a new name, renamed over the target when complete.
#include "archive/unpackout.h"

#include <cstdio>
#include <cstring>

#include "foundation/checksum.h"

// ---- file-local helpers ----

namespace unpackoutdetail {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The folder part of a path, with its trailing '\'.
std::string FolderOf(const std::string& path)
{
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace unpackoutdetail

// ---- public ----

bool IsUnsafeTargetPath(const char* path)
{
    using namespace unpackoutdetail;
    const std::size_t n = std::strlen(path);
    // A drive prefix is allowed only at the start; a UNC start "\\" only at the start.
    for (std::size_t i = 2; i < n; ++i) {
        if (path[i] == ':')
            return true;
        if (IsSeparator(path[i]) && IsSeparator(path[i - 1]))
            return true;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i <= n; ++i) {
        if (i == n || IsSeparator(path[i])) {
            if (i - start == 2 && path[start] == '.' && path[start + 1] == '.')
                return true;
            start = i + 1;
        }
    }
    return false;
}

UnpackOutput::~UnpackOutput()
{
    if (!done_)
        Discard();
}

bool UnpackOutput::Create(const char* target)
{
    using namespace unpackoutdetail;
    target_ = target;
    const std::string folder = FolderOf(target_);
    if (!folder.empty()) {
        (void)CreatePathDirs(folder.c_str(), true);
        if (LastFileError != 0)
            return false;
    }
    // A fresh name in the same folder, so that the final rename stays on one drive.
    for (unsigned n = 0; n < 4096; ++n) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".~kv%03X", n);
        temp_ = target_ + suffix;
        const FsHandle h = FsCreateNew(temp_.c_str(), 0);
        if (LastFileError == 0) {
            handle_ = h;
            done_ = false;
            return true;
        }
        if (LastFileError != 80 && LastFileError != 183)   // anything but "file exists"
            return false;
    }
    return false;
}

bool UnpackOutput::Write(const void* data, std::size_t count)
{
    const BYTE* p = static_cast<const BYTE*>(data);
    while (count > 0) {
        const WORD piece = static_cast<WORD>(count > 32768 ? 32768 : count);
        WORD written = 0;
        FsWrite(handle_, p, piece, written);
        if (LastFileError != 0 || written != piece)
            return false;
        p += piece;
        count -= piece;
    }
    return true;
}

void UnpackOutput::SetTime(DWORD dosDateTime)
{
    if (handle_ != FsNoHandle)
        FsSetFileTime(handle_, dosDateTime);
}

void UnpackOutput::Close()
{
    if (handle_ != FsNoHandle)
        FsClose(handle_);
    handle_ = FsNoHandle;
}

bool UnpackOutput::Commit()
{
    Close();
    if (done_)
        return false;
    done_ = true;
    if (FsExists(target_.c_str()))
        FsDeleteFile(target_.c_str(), false);
    FsRename(temp_.c_str(), target_.c_str());
    if (LastFileError != 0) {
        FsDeleteFile(temp_.c_str(), false);
        return false;
    }
    return true;
}

void UnpackOutput::Discard()
{
    Close();
    if (done_)
        return;
    done_ = true;
    FsDeleteFile(temp_.c_str(), false);
}

void UnpackOutput::KeepPartial()
{
    Close();
    if (done_)
        return;
    if (FsExists(target_.c_str())) {
        Discard();
        return;
    }
    done_ = true;
    FsRename(temp_.c_str(), target_.c_str());
}
