#include "platform/host/hostattr.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/xattr.h>

#include "platform/host/hosterror.h"
#include "platform/host/hostpath.h"

namespace kvhost {

namespace {

constexpr const char* kDosAttribName = "user.DOSATTRIB";
constexpr DWORD kStoredBits = kAttrHidden | kAttrSystem | kAttrArchive;

// The stored bits, or -1 when nothing is stored (or the file system has no extended attributes).
long ReadStored(const std::string& hostPath)
{
    if (!CurrentHostOptions().useXattrs)
        return -1;
    char buf[64];
    const ssize_t n = ::lgetxattr(hostPath.c_str(), kDosAttribName, buf, sizeof buf - 1);
    if (n <= 0)
        return -1;
    buf[n] = '\0';
    // Stored as text "0x" + hex digits, the form other tools on Linux read as well.
    char* end = nullptr;
    const long v = std::strtol(buf, &end, 16);
    if (end == buf)
        return -1;
    return v & static_cast<long>(kStoredBits);
}

WORD WriteStored(const std::string& hostPath, DWORD bits)
{
    if (!CurrentHostOptions().useXattrs)
        return 0;
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(bits & kStoredBits));
    if (::lsetxattr(hostPath.c_str(), kDosAttribName, buf, static_cast<size_t>(n), 0) == 0)
        return 0;
    // No place for the bits on this file system: they are dropped, not refused.
    if (errno == ENOTSUP || errno == EPERM)
        return 0;
    return Win32ErrorOf(errno);
}

bool DotName(std::string_view name) { return name.size() > 1 && name[0] == '.' && name != ".."; }

}  // namespace

DWORD AttributesOf(const std::string& hostPath, const struct stat& lst, std::string_view name)
{
    DWORD a = 0;
    struct stat st = lst;
    if (S_ISLNK(lst.st_mode)) {
        a |= kAttrReparse;
        if (::stat(hostPath.c_str(), &st) != 0)
            st = lst;
    }
    const bool dir = S_ISDIR(st.st_mode);
    if (dir)
        a |= kAttrDirectory;
    if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
        a |= kAttrReadOnly;
    if (DotName(name))
        a |= kAttrHidden;
    const long stored = S_ISLNK(lst.st_mode) ? -1 : ReadStored(hostPath);
    if (stored >= 0)
        a |= static_cast<DWORD>(stored);
    else if (!dir)
        a |= kAttrArchive;
    return a == 0 ? kAttrNormal : a;
}

bool AttributesOfPath(const std::string& hostPath, DWORD& attributes)
{
    struct stat st {};
    if (::lstat(hostPath.c_str(), &st) != 0)
        return false;
    const size_t slash = hostPath.find_last_of('/');
    attributes = AttributesOf(hostPath, st, slash == std::string::npos ? hostPath : hostPath.substr(slash + 1));
    return true;
}

WORD SetAttributesOf(const std::string& hostPath, DWORD attributes)
{
    struct stat st {};
    if (::lstat(hostPath.c_str(), &st) != 0)
        return Win32ErrorOf(errno);
    if (S_ISLNK(st.st_mode))
        return 0;  // a link has no attributes of its own here
    const bool wantReadOnly = (attributes & kAttrReadOnly) != 0;
    const bool isReadOnly = (st.st_mode & S_IWUSR) == 0;
    if (wantReadOnly != isReadOnly) {
        const mode_t mode = wantReadOnly ? (st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH))
                                         : (st.st_mode | S_IWUSR);
        if (::chmod(hostPath.c_str(), mode & 07777) != 0)
            return Win32ErrorOf(errno);
    }
    const size_t slash = hostPath.find_last_of('/');
    const std::string_view name = std::string_view(hostPath).substr(slash == std::string::npos ? 0 : slash + 1);
    DWORD bits = attributes & kStoredBits;
    // What a file without a stored value shows anyway needs no stored value.
    const DWORD implied = (S_ISDIR(st.st_mode) ? 0 : kAttrArchive) | (DotName(name) ? kAttrHidden : 0);
    if (ReadStored(hostPath) < 0 && bits == implied)
        return 0;
    if (DotName(name))
        bits |= kAttrHidden;  // a dot name stays hidden whatever is stored
    return WriteStored(hostPath, bits);
}

void StoreNewFileAttributes(const std::string& hostPath, DWORD attributes)
{
    if (attributes & kAttrReadOnly) {
        struct stat st {};
        if (::stat(hostPath.c_str(), &st) == 0)
            ::chmod(hostPath.c_str(), st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH) & 07777);
    }
    if ((attributes & (kAttrHidden | kAttrSystem)) != 0)
        WriteStored(hostPath, attributes | kAttrArchive);
}

}  // namespace kvhost
