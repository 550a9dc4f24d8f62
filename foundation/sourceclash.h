// No operation writes over a file it reads or is about to read: an archive is never replaced by
// one of its own members, a file never by its own part, a part never by the file made of it.
// Every writer that reads files (unpacking, splitting, combining, decoding, checksum lists) names
// what it reads here, and before it writes a target it asks whether the target is one of them.
// Files are compared by device and inode, never by their names: another case, an 8.3 alias, a
// link to the file, a hard link or another drive letter for the same folder all count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/enginequestions.h"
#include "platform/host/hostcopy.h"

class ReadSources {
public:
    ReadSources() = default;
    explicit ReadSources(std::string_view source) { Add(source); }

    // A file the run reads (a Windows path): the entry itself and, where it is a link, the file
    // the link names. A name that names nothing adds nothing. A watched copy (the copy of an
    // archive opened from inside another) is read from every archive it came from as well, up to
    // the real file on disk: each of them is a source too.
    void Add(std::string_view source);
    // A file the run has open for reading (fd, named source): the very file it reads, whatever
    // its name leads to by now.
    void AddOpen(std::string_view source, int fd);
    // The source that writing target (a Windows path) would replace, or nullptr. The target's
    // folder is taken through its links; its last name is the entry a writer replaces, both as
    // given exactly and as the name's case-blind match finds it.
    [[nodiscard]] const std::string* Clash(std::string_view target) const;
    // The same for a target entry found already (a link not followed).
    [[nodiscard]] const std::string* Holds(const kvhost::EntryIdentity& target) const;

private:
    // Add, with at most levels archives above the file followed.
    void AddLevels(std::string_view source, int levels);

    struct Known {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::size_t source = 0;
    };
    std::vector<Known> known_;
    std::vector<std::string> names_;
};

// The message that names the target that is left alone and the file it would have replaced.
[[nodiscard]] Notice WriteOverSourceNotice(const std::string& target, const std::string& source);

// When target is one of the sources, the run reports it with both names and true comes back: the
// writer leaves target alone, whatever its overwrite settings say.
[[nodiscard]] bool RefuseWriteOverSource(EngineRun& run, std::string_view target, const ReadSources& sources);

// True when the two folders (Windows paths, their links followed) are one and the same, or one
// lies inside the other, by device and inode: links and bind mounts count.
[[nodiscard]] bool FoldersOverlap(const std::string& a, const std::string& b);
// The message that refuses such a pair.
[[nodiscard]] Notice OverlappingFoldersNotice(const std::string& a, const std::string& b);
