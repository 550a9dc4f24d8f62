/*
 * Prepares an install in a sibling folder of the target and swaps it in by rename.
 * MakeStagingFolder finds the host path, creates the folder and fills it from an existing target;
 * its StagingFolder then goes to either CommitStagingFolder or DropStagingFolder.
 * RemoveLeftoverStaging matches by name prefix alone, so it must run before MakeStagingFolder or
 * it would delete the current run's folder too.
 */
#include "install/staging.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/host/hostpath.h"
#include "platform/host/safeopen.h"

// ---- File-local helpers -------------------------------------------------------------------

namespace fs = std::filesystem;

namespace {

std::string TrimSlashes(std::string s)
{
    // A trailing slash would leave filename() empty and make parent_path() the target itself:
    // "/opt/kv/" becomes "/opt/kv". A lone "/" stays.
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\'))
        s.pop_back();
    return s;
}

// Fills staging with the old tree: folders made, files hard-linked, links copied as links.
bool FillWithLinks(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::recursive_directory_iterator it(from, fs::directory_options::none, ec);
    if (ec)
        return false;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            return false;
        const fs::path rel = it->path().lexically_relative(from);
        const fs::path dest = to / rel;
        // The link itself is examined, not what it points to, so a linked folder is recreated as a
        // link and its contents stay out of the tree.
        const fs::file_status st = it->symlink_status(ec);
        if (fs::is_symlink(st)) {
            fs::copy_symlink(it->path(), dest, ec);
        } else if (fs::is_directory(st)) {
            fs::create_directory(dest, it->path(), ec);
        } else if (fs::is_regular_file(st)) {
            // Where no hard link can be made, the copy's result replaces ec, so only a failed copy
            // ends the fill.
            fs::create_hard_link(it->path(), dest, ec);
            if (ec)
                fs::copy_file(it->path(), dest, ec);
        }
        if (ec)
            return false;
    }
    return true;
}

}  // namespace

// ---- Public functions ---------------------------------------------------------------------

std::string StagingPrefix(const std::string& targetName) { return "." + targetName + ".setup-"; }

void RemoveLeftoverStaging(const std::string& hostTarget)
{
    const fs::path target = TrimSlashes(hostTarget);
    const std::string prefix = StagingPrefix(target.filename().string());
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(target.parent_path(), ec)) {
        const std::string name = e.path().filename().string();
        // is_directory follows links, so the is_symlink test is what spares a link to a folder.
        if (name.compare(0, prefix.size(), prefix) == 0 && e.is_directory(ec) && !e.is_symlink(ec))
            fs::remove_all(e.path(), ec);
    }
}

std::optional<StagingFolder> MakeStagingFolder(const std::string& windowsTarget)
{
    std::string target = windowsTarget;
    // "C:\KV\" loses its backslash, while a root such as "C:\" has just three characters and keeps
    // it.
    if (target.size() > 3 && target.back() == '\\')
        target.pop_back();
    const auto host = kvhost::HostPathOf(target);
    if (!host)
        return std::nullopt;
    StagingFolder s;
    s.hostTarget = TrimSlashes(*host);
    const fs::path targetPath = s.hostTarget;
    std::error_code ec;
    fs::create_directories(targetPath.parent_path(), ec);
    s.targetExisted = fs::is_directory(fs::symlink_status(targetPath, ec));
    const std::string name = kvhost::RandomName(StagingPrefix(targetPath.filename().string()), "");
    if (name.empty())
        return std::nullopt;
    const fs::path staging = targetPath.parent_path() / name;
    // mkdir fails on a name already taken, so an existing folder is never adopted.
    if (::mkdir(staging.c_str(), 0700) != 0)
        return std::nullopt;
    s.hostStaging = staging.string();
    if (s.targetExisted && !FillWithLinks(targetPath, staging)) {
        DropStagingFolder(s);
        return std::nullopt;
    }
    const auto windows = kvhost::WindowsPathOf(s.hostStaging);
    if (!windows) {
        DropStagingFolder(s);
        return std::nullopt;
    }
    s.windowsStaging = *windows + "\\";
    return s;
}

bool CommitStagingFolder(const StagingFolder& s)
{
    struct stat st {};
    // The 0700 of the filling phase ends before the rename: the old target's permission bits are
    // taken over, or 0755 for a new one.
    const mode_t mode = s.targetExisted && ::stat(s.hostTarget.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
    ::chmod(s.hostStaging.c_str(), mode);
    // RENAME_NOREPLACE makes this fail if anything has meanwhile appeared under the target's name.
    if (!s.targetExisted)
        return ::renameat2(AT_FDCWD, s.hostStaging.c_str(), AT_FDCWD, s.hostTarget.c_str(), RENAME_NOREPLACE) == 0;
    if (::renameat2(AT_FDCWD, s.hostStaging.c_str(), AT_FDCWD, s.hostTarget.c_str(), RENAME_EXCHANGE) != 0)
        return false;
    // The staging name now holds the old tree.
    std::error_code ec;
    // A failed removal doesn't change the result; the remains keep the staging prefix, so
    // RemoveLeftoverStaging can find them.
    fs::remove_all(s.hostStaging, ec);
    return true;
}

void DropStagingFolder(const StagingFolder& s)
{
    std::error_code ec;
    if (!s.hostStaging.empty())
        fs::remove_all(s.hostStaging, ec);
}
