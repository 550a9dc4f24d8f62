// The files of a tree being packed, opened folder by folder.
//
// A pack reads its sources in list order, so the files of one folder come one after another: the
// folder is found and opened once (below the folder the sources were chosen in, every folder
// without following a link) and held, and each file in it is opened by its name there, without a
// lookup of its whole path. Only a plain ASCII name that names a regular file exactly is opened
// this way (never following a link, never waiting on a FIFO or a device); anything else goes the
// general way (OpenPackSource), which finds names as the host model does and asks about errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/host/safeopen.h"

// A file's name in the folder held open for it: all a thread needs to open the file, with no path
// looked up and no state of the program read. The folder stays open while any such name holds it.
struct HeldSourceName {
    std::shared_ptr<const kvhost::FolderHandle> folder;
    std::string name;
};

class SourceFolder {
public:
    // root: the folder the sources were chosen in, trusted as it stands.
    explicit SourceFolder(std::string root) : root_(std::move(root)) {}
    SourceFolder(const SourceFolder&) = delete;
    SourceFolder& operator=(const SourceFolder&) = delete;

    const std::string& Root() const { return root_; }

    // A descriptor of the regular file `source` opened for reading, with its size and the file
    // it is (its device and inode); -1 when the general way must open it.
    int OpenFile(std::string_view source, std::int64_t& size, kvhost::FileIdentity& identity);

    // The held folder of `source` and its name there (the folder found and opened here, once for
    // the files of one folder); false when the general way must open it.
    bool Place(std::string_view source, HeldSourceName& held);

private:
    bool Enter(std::string_view folder);

    std::string root_;
    std::string folder_;            // the Windows folder held_ stands for
    std::shared_ptr<kvhost::FolderHandle> held_;
    bool failed_ = false;  // that folder could not be opened: its files go the general way
};

// Opens a held name as SourceFolder::OpenFile does, on any thread: a descriptor of the regular
// file with its size and identity, or -1 (the general way must open it).
int OpenHeldSource(const HeldSourceName& held, std::int64_t& size, kvhost::FileIdentity& identity);

// Reads exactly count bytes from a host descriptor; false on an error or an early end.
bool ReadHostAll(int fd, unsigned char* data, std::size_t count);
