// The output file of the built-in unpackers (unzip, gunzip, untar).
//
// A member is written under a new name beside its target and takes the target's name only when
// it is complete, so an existing file is never lost to a failed or cancelled extraction. Target
// paths are checked first: a path with a ".." component would leave the target folder.
#pragma once

#include <string>

#include "foundation/fileio.h"
#include "platform/win16/wintypes.h"

// True when a target path must not be written: it has a ".." component, or a drive prefix or a
// double backslash anywhere but at its start.
bool IsUnsafeTargetPath(const char* path);

class UnpackOutput {
public:
    UnpackOutput() = default;
    ~UnpackOutput();
    UnpackOutput(const UnpackOutput&) = delete;
    UnpackOutput& operator=(const UnpackOutput&) = delete;

    // Makes the directories of target and creates the new file beside it; false (with
    // LastFileError set) when that fails.
    bool Create(const char* target);
    bool IsOpen() const { return handle_ != FsNoHandle; }
    FsHandle Handle() const { return handle_; }
    // Writes count bytes (in pieces of at most 32768); false on an error or a short write.
    bool Write(const void* data, std::size_t count);
    void SetTime(DWORD dosDateTime);
    void Close();
    // The file is complete: it replaces the target.
    bool Commit();
    // The file is dropped.
    void Discard();
    // A partial file that the settings keep: it takes the target's name only where no file
    // stood before; an existing file is never replaced by a partial one.
    void KeepPartial();

private:
    std::string target_;
    std::string temp_;
    FsHandle handle_ = FsNoHandle;
    bool done_ = true;
};
