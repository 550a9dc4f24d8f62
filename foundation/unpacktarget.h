// The one gate every unpacker passes before it writes a member: the built-in ZIP, GZ and TAR
// unpackers of archive/ and the ARJ/LZH library of codecs/ (which checks the target it is given
// itself, trusting no caller).
//
// A target is a full Windows path: the folder the user chose (trusted as it stands, a link to it
// included), then the names that came from the archive. The check runs on the final name, after
// every rewrite (OEM to ANSI, the listing's clean-up, the caller's joining): a component that is
// empty (a root), holds a drive or stream colon, is or becomes "." or ".." once DOS's clean-up
// drops its trailing blanks and dots, or is longer than a host name may be, is refused, and so is
// a target longer than 259 characters (cutting it would name another file). Below the chosen
// folder nothing is followed: folders are opened one component at a time without following links
// (a link on the way refuses the member), and the file is written under a new private name in its
// folder, then renamed over the final name only when complete, so a link standing there is
// replaced, never written through, and an existing file is never lost to a failed member.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "foundation/fileio.h"
#include "foundation/unpackresult.h"
#include "platform/host/safeopen.h"
#include "platform/win16/wintypes.h"

// True when the archive's part of a path cannot be written as it stands (see above). A trailing
// '\' (a folder member) is allowed.
bool IsUnsafeMemberPath(std::string_view path);

// The whole target: a path "X:\..." of at most 259 characters whose names all pass
// IsUnsafeMemberPath, with the archive's names starting at rootLength (0: the drive's root).
bool IsUnsafeUnpackTarget(std::string_view target, std::size_t rootLength);

// Where the archive's names begin in a target: before the trailing components it shares with
// memberName (compared without case). With wholeName only a match of every component of
// memberName counts. 0 (only the drive's root is trusted) when nothing matches.
std::size_t UnpackRootLength(std::string_view target, std::string_view memberName, bool wholeName = false);

// The output file of one member.
class UnpackOutput {
public:
    static constexpr std::uint64_t NoDeclaredSize = std::numeric_limits<std::uint64_t>::max();

    UnpackOutput() = default;
    UnpackOutput(const UnpackOutput&) = delete;
    UnpackOutput& operator=(const UnpackOutput&) = delete;

    // Runs the gate on target and creates the new file in the target's folder (making the folders
    // below the root). UnpackOk; UnpackUnsafeName for a refused name or a link on the way;
    // UnpackWriteError when the file cannot be made (LastFileError set either way).
    UnpackResult Create(std::string_view target, std::size_t rootLength, std::uint64_t declaredSize = NoDeclaredSize);
    [[nodiscard]] bool IsOpen() const { return file_.IsOpen(); }
    // Writes count bytes; false on an error, a full disk (LastFileError) or a write beyond the
    // declared size, of which only the part that still fits is written.
    bool Write(const void* data, std::size_t count);
    // Up to count bytes from the current position of the open host file fromFd, copied by the
    // kernel where it can; done: the bytes added (fewer when the source ended). False as Write.
    bool CopyFrom(int fromFd, std::uint64_t count, std::uint64_t& done);
    // The same for a copy on a thread of its own, which leaves LastFileError to the program's
    // thread: 0, or the error; a write beyond the declared size shows in OverDeclaredSize.
    WORD CopyFromBeside(int fromFd, std::uint64_t count, std::uint64_t& done);
    // count zero bytes, written as a hole; false as Write.
    bool WriteZeros(std::uint64_t count);
    // Hands what was written to the disk; false (LastFileError) when that failed.
    bool Flush();
    // A write went beyond the member's declared size: the member's data is invalid.
    [[nodiscard]] bool OverDeclaredSize() const { return over_; }
    [[nodiscard]] std::uint64_t Written() const { return written_; }
    // The member's time, set on the file after its last write.
    void SetTime(DWORD dosDateTime);
    // DOS attributes for the finished file (read-only, hidden, system, archive).
    void SetAttributes(WORD attributes) { file_.SetAttributes(attributes); }
    // The file is complete: it replaces the target in one rename. False (LastFileError set) when
    // that failed; the new file is gone then and the old one untouched.
    bool Commit();
    // The file is dropped.
    void Discard() { file_.Discard(); }
    // A partial file that the settings keep: it takes the target's name only where nothing stood
    // before; an existing file is never replaced by a partial one.
    void KeepPartial();
    // The file on the host (for links that may only name files this run wrote).
    [[nodiscard]] kvhost::FileIdentity Identity() const { return file_.Identity(); }

private:
    kvhost::NewFileInFolder file_;
    std::uint64_t declared_ = NoDeclaredSize;
    std::uint64_t written_ = 0;
    bool over_ = false;
};

// A folder member: the gate, then the folders; attributes as for a file (read-only is not given
// to a folder, which would refuse the members that follow). UnpackOk, UnpackUnsafeName or
// UnpackWriteError.
UnpackResult MakeUnpackFolder(std::string_view target, std::size_t rootLength, WORD attributes);

// Whether a link's text may not be restored as a link whose folder lies `depth` folders below the
// target's root: an empty or absolute text, one longer than a link may be or holding a zero byte,
// and any ".." step but those at its very start, or more of them than depth. Only such leading
// steps, climbing the real folders the member was written in, are sure to stay inside the root
// whatever other links of the archive lead to.
bool IsUnsafeLinkText(std::string_view text, std::size_t depth);

// A link member: the gate on target, the folders below the root made, then a symbolic link with
// the given text at the target's name (a file or link standing there replaced in one rename, never
// written through; a folder there stays and the member fails). UnpackOk; UnpackUnsafeName for a
// refused name, a link on the way or a text IsUnsafeLinkText refuses (counted from the root, or
// from the member's own folder without one); UnpackWriteError when the link cannot be made.
UnpackResult MakeUnpackLink(std::string_view target, std::size_t rootLength, std::string_view text);

// Opens an existing file below the root of a target for reading, through no link, as a handle of
// the file-system layer. FsNoHandle with `result` UnpackUnsafeName (refused name or a link) or
// UnpackReadError when it cannot be had.
FsHandle OpenUnpackedFile(std::string_view path, std::size_t rootLength, kvhost::FileIdentity& identity,
                          UnpackResult& result);
