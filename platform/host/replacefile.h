// Settings files shared by several programs: replacing one in a single step, so a reader or a
// crash never sees half of it; a lock beside it, so that two writers never lose each other's
// changes; and the stamp that tells whether a file read before is still the same.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <optional>
#include <string>

namespace kvhost {

// The file a settings path stands for: the target of a link (so that a link to the file stays
// a link), else the path itself.
std::string ReplaceTarget(const std::string& hostPath);

// Writes data under a new random name beside the file (created new, O_EXCL), syncs it and
// renames it over the file in one step (never delete-then-rename), then syncs the folder. A link
// to the file stays a link (its target is replaced). privateMode: the file is mode 0600 whatever
// it was; otherwise an existing file keeps its mode and a new one is 0600. False when anything
// failed; the old file is then untouched.
bool ReplaceFileContents(const std::string& hostPath, const std::string& data, bool privateMode);

// An exclusive advisory lock (flock) on ".<name>.lock" beside the settings file (beside a link's
// target), held for the lifetime of the object. Writers take it across read, change and replace;
// readers need none, as a replace is one rename. The lock file stays: removing it would let two
// writers lock two different files. A thread that holds the lock of a file takes it again without
// waiting, so that a change made of several writes can hold it across all of them.
class SettingsFileLock {
public:
    explicit SettingsFileLock(const std::string& hostPath);
    ~SettingsFileLock();
    SettingsFileLock(const SettingsFileLock&) = delete;
    SettingsFileLock& operator=(const SettingsFileLock&) = delete;
    // False when the lock file could not be made or locked; the caller must not write then.
    [[nodiscard]] bool Held() const { return fd_ >= 0 || nested_; }

private:
    std::string target_;
    int fd_ = -1;
    bool nested_ = false;
};

// What a file looked like on disk: a replace gives a new inode, a change in place a new size or
// time (and always a new change time, which no one can set back). readAt is when it was read, for
// FileStamp::StillValid.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};
    timespec readAt{};

    bool SameFile(const FileStamp& other) const;
    // SameFile, and not touched since either: an edit that puts the size and modification time
    // back still moves the change time.
    [[nodiscard]] bool Untouched(const FileStamp& other) const;
    // True when other (a fresh stat) shows the same file and this one was read well after its
    // last change: file times are coarse (a clock tick, 2 seconds on FAT), so a file changed
    // within that time of being read may have changed again without its time moving.
    bool StillValid(const FileStamp& other) const;
};

// A stat of the file as a stamp (readAt empty); nullopt when it cannot be had (errno set).
std::optional<FileStamp> StampOf(const std::string& hostPath);

// Reads the whole file and gives its stamp; a missing file reads as empty with a null stamp
// (nullopt). False when the file exists but cannot be read.
[[nodiscard]] bool ReadSettingsFile(const std::string& hostPath, std::string& data,
                                    std::optional<FileStamp>& stamp);

}  // namespace kvhost
