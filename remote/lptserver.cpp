// The cable server's loop and its command handlers.
#include "remote/lptserver.h"

#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/guardedtarget.h"
#include "foundation/masks.h"
#include "foundation/startconfig.h"
#include "foundation/unpacktarget.h"
#include "foundation/enginequestions.h"
#include "platform/host/hostcopy.h"
#include "platform/host/hostdelete.h"
#include "platform/host/safeopen.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/sysparams.h"
#include "platform/win16/ticks.h"
#include "platform/win16/user.h"
#include "foundation/startup.h"
#include "remote/lptport.h"
#include "remote/lpttrans.h"

namespace {

// Kinds passed with status messages: this one marks the cable test's progress and findings, the
// next the outcome of a transfer or listing.
constexpr std::int16_t kLogProtocol = 3;
constexpr std::int16_t kLogResult = 4;
constexpr WORD kErrorFileTooLarge = 223;
constexpr WORD kErrorInvalidName = 123;

// With a start position of 0, rfind can match only at the very beginning, so the rest of a long
// line is not searched.
bool StartsWith(const std::string& text, const char* head) { return text.rfind(head, 0) == 0; }

// The whole text must be a decimal number: "120" gives 120 and "-1" gives -1, while "12x" or an
// empty text gives the fallback. Each caller picks a fallback that suits its field.
std::int32_t NumberOr(const std::string& text, std::int32_t fallback)
{
    if (text.empty())
        return fallback;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    return end != nullptr && *end == '\0' ? static_cast<std::int32_t>(value) : fallback;
}

// Turns the send result into a bool, true when it is kLptOk. That constant is 0, so the raw result
// must not be tested as a truth value.
bool Answer(TLptTrans& conn, const std::string& line) { return LptSendCommand(line, conn) == kLptOk; }

// Sends the kind directly followed by the number, so kind has to end with its own space: "FILE
// ERROR " and 123 give "FILE ERROR 123".
bool AnswerError(TLptTrans& conn, const char* kind, WORD code)
{
    return Answer(conn, std::string(kind) + std::to_string(code));
}

// The listing's entries of a folder; false (code set) on a search error.
bool ListFolder(TLptTrans& conn, const std::string& dir, const std::string& mask, std::string& text, WORD& code)
{
    // The mask filters files only: folders are listed whatever it says. An empty mask and "*.*"
    // skip the matching, so names without a dot are included as well.
    const bool every = mask.empty() || mask == "*.*";
    SearchRecord rec{};
    DWORD started = GetTickCount();
    FsFindFirst((dir + "*.*").c_str(), static_cast<WORD>(ShowHiddenSystem | faDirectory), rec);
    // Codes 2 and 18 mean that nothing was found. They leave the text empty and the result true,
    // so an empty folder is not reported as an error.
    if (LastFileError != 0 && LastFileError != 2 && LastFileError != 18) {
        code = LastFileError;
        return false;
    }
    // LastFileError drives the loop: FsFindFirst sets it before the first round and FsFindNext at
    // the end of each. A call put after FsFindNext that changes it would cut the listing short or
    // keep it running.
    while (LastFileError == 0) {
        const std::string name = conn.ShortNames && rec.ShortName[0] != '\0' ? rec.ShortName : rec.Name;
        const bool isDir = (rec.Attr & faDirectory) != 0;
        if (name != "." && name != ".." && !name.empty() && (isDir || every || MatchMaskList(mask.c_str(), name.c_str()))) {
            // One entry per line: name, size, time and attributes, separated by tabs and closed by
            // CR LF. A size above 0x7FFFFFFF is sent as 0x7FFFFFFF, so it still fits a signed
            // 32-bit number.
            text += name + "\t" + std::to_string(rec.Size() > 0x7FFFFFFF ? 0x7FFFFFFF : rec.Size()) + "\t" +
                    std::to_string(static_cast<std::int32_t>(rec.Time)) + "\t" + std::to_string(rec.Attr) + "\r\n";
        }
        if (CableListingEntryHook)
            CableListingEntryHook();
        // While a large folder is being read the client gets a WAIT line whenever more than a
        // second has passed since the last one. The unsigned subtraction stays right when the tick
        // counter wraps around.
        if (GetTickCount() - started > 1000) {
            if (!Answer(conn, "WAIT")) {
                FsFindClose(rec);
                // Code 0 with a false result means that the link itself failed. The caller then
                // sends no error line, as it would go over the same broken link.
                code = 0;
                return false;
            }
            started = GetTickCount();
        }
        FsFindNext(rec);
    }
    FsFindClose(rec);
    return true;
}

}  // namespace

std::function<void()> CableListingEntryHook;

bool IsServableCablePath(const std::string& path)
{
    return path.size() > 3 && path[1] == ':' && path[2] == '\\' && !IsUnsafeUnpackTarget(path, 3);
}

// Answers LIST in two stages: the whole listing is built in memory, then its byte count goes out
// as a SIZE line, followed by the data blocks. The text must be complete first because the count
// precedes the data. A delivered error line counts as true here, unlike in the delete, folder and
// rename handlers.
bool ServeCableList(TLptTrans& conn, const std::string& path)
{
    if (CableBusy)
        return false;
    const std::size_t slash = path.find_last_of('\\');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string mask = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string text;
    if (dir.empty() || dir == "\\") {
        for (int drive = 0; drive < 26; ++drive) {
            // Drives of type 0 and 1 are left out. The others are shown as folders (attribute 16)
            // in the same four columns as files, for instance C: with size 0 and time -2.
            const WORD type = FsDriveType(drive);
            if (type != 0 && type != 1)
                text += std::string(1, static_cast<char>('A' + drive)) + ":\t0\t-2\t16\r\n";
        }
    } else {
        WORD code = 0;
        if (!ListFolder(conn, dir, mask, text, code))
            return code != 0 && AnswerError(conn, "DIR ERROR ", code);
    }
    if (!Answer(conn, "SIZE " + std::to_string(text.size())))
        return false;
    // After "SIZE 0" no data block follows, so the exchange ends here.
    if (text.empty())
        return true;
    conn.ClearAborted();
    std::size_t at = 0;
    // Data blocks count from 1, as sequence number 0 marks a line.
    std::int32_t sequence = 1;
    // The callback copies the next piece, at most room bytes, and moves the position on. When the
    // text is used up it returns 0. It holds text and at by reference, which works because both
    // outlive the call.
    const std::int16_t sent = conn.SendCableData(
        [&text, &at](std::uint8_t* buffer, std::int32_t room) {
            const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(room), text.size() - at);
            std::memcpy(buffer, text.data() + at, count);
            at += count;
            return static_cast<std::int32_t>(count);
        },
        0, static_cast<std::int64_t>(text.size()), true, sequence);
    return sent == kLptOk;
}

// Answers GET with a few header lines, then the data from offset on. The offset comes from an
// earlier REST line and is 0 without one. As with LIST, an error line that reached the client
// gives true.
bool ServeCableGet(TLptTrans& conn, const std::string& path, std::int32_t offset)
{
    if (CableBusy)
        return false;
    // The share mode asks that nobody writes to the file meanwhile, since the size announced below
    // has to match the data that follows.
    const FsHandle file = FsOpen(path.c_str(), fmOpenRead | fmShareDenyWrite);
    if (LastFileError != 0)
        return AnswerError(conn, "FILE ERROR ", LastFileError);
    const std::int64_t size = FsFileSize64(file);
    // The protocol's numbers cannot carry a file of 2 GiB or more.
    if (size < 0 || size > 0x7FFFFFFF || offset < 0 || offset > size ||
        (offset != 0 && FsSeek64(file, offset, 0) != offset)) {
        // An offset equal to the size is accepted and leaves nothing to send. A negative one, one
        // past the end or a failed seek is answered with 25, a file that is too large with 223.
        FsClose(file);
        return AnswerError(conn, "FILE ERROR ", size > 0x7FFFFFFF ? kErrorFileTooLarge : WORD{25});
    }
    // The chain stops at the first line that fails to go out. SIZE must stay last because the data
    // follows it directly; REST is sent only for a resumed download and confirms the offset.
    bool ok = (offset == 0 || Answer(conn, "REST " + std::to_string(offset))) &&
              Answer(conn, "TIME " + std::to_string(static_cast<std::int32_t>(FsGetFileTime(file)))) &&
              Answer(conn, "ATTR " + std::to_string(FsGetAttr(path.c_str()))) &&
              Answer(conn, "SIZE " + std::to_string(size));
    if (ok) {
        conn.ClearAborted();
        std::int32_t sequence = 1;
        ok = conn.SendCableData(
                 [file](std::uint8_t* buffer, std::int32_t room) {
                     // FsReadLong reports a read error as the largest DWORD. It is turned into -1,
                     // so that it cannot be taken for a byte count.
                     const DWORD got = FsReadLong(file, buffer, static_cast<DWORD>(room));
                     return got == static_cast<DWORD>(-1) ? -1 : static_cast<std::int32_t>(got);
                 },
                 offset, size, false, sequence) == kLptOk;
    }
    FsClose(file);
    return ok;
}

namespace {

// The folder of a path below its drive's root, opened as an upload opens it: one folder at a
// time from the root, never through a link (a link to a folder inside C: is refused as it is by
// PUT), names below the root taken exactly as given. 0 or the error.
struct HeldCableEntry {
    // An open handle on the folder that contains the entry. Removal and attribute changes work on
    // this handle and the name, so they do not walk the path a second time.
    kvhost::FolderHandle folder;
    std::string hostDir;
    std::string name;
    std::vector<std::string> below;  // every name below the root, the entry's last
    std::string root;
};
// Splits a path into its root, the folders and the last name, and opens the folder that holds the
// last name. For C:\A\B\F the names below are A, B and F: A and B are opened in turn and F becomes
// out.name. F itself need not exist, which creating a folder relies on.
WORD OpenCableEntry(const std::string& path, HeldCableEntry& out)
{
    kvhost::HostPathBelow where = kvhost::ResolveBelow(path.substr(0, 3), path, true);
    if (where.error != 0)
        return where.error;
    // A path that names only the root has no entry to work on. This check also keeps the size() -
    // 1 below from wrapping around.
    if (where.below.empty())
        return kErrorInvalidName;
    // This is a view into where.below, not a copy, so where.below may be moved away only after the
    // last use of folders.
    const std::span<const std::string> folders(where.below.data(), where.below.size() - 1);
    if (const WORD error = kvhost::OpenFolderBelow(where.root, folders, false, out.folder); error != 0)
        return error;
    out.hostDir = where.root;
    // The slash is left out only directly after a root that is "/" itself: "/" with A and B gives
    // "/A/B", and "/x" with A gives "/x/A".
    for (const std::string& name : folders)
        out.hostDir += (out.hostDir == "/" ? "" : "/") + name;
    out.name = where.below.back();
    out.root = std::move(where.root);
    out.below = std::move(where.below);
    return 0;
}

}  // namespace

// Returns true only when the file is gone and the OK line was sent. The "&& false" makes a refusal
// false even though its error line got through, so the command ends with status -1.
bool ServeCableDelete(TLptTrans& conn, const std::string& path)
{
    if (!IsServableCablePath(path))
        return AnswerError(conn, "FILE ERROR ", kErrorInvalidName) && false;
    HeldCableEntry entry;
    WORD code = OpenCableEntry(path, entry);
    if (code == 0) {
        // The last argument is false for a file; removing a folder passes true.
        code = kvhost::RemoveHeldEntry(entry.folder.Fd(), entry.name, false);
        // A read-only file: its attributes are cleared, then it goes.
        if (code != 0 && kvhost::SetHeldAttributes(entry.folder.Fd(), entry.name, faArchive) == 0)
            code = kvhost::RemoveHeldEntry(entry.folder.Fd(), entry.name, false);
    }
    if (code != 0)
        return AnswerError(conn, "FILE ERROR ", code) && false;
    return Answer(conn, "OK");
}

bool ServeCableMkDir(TLptTrans& conn, const std::string& path)
{
    if (!IsServableCablePath(path))
        return AnswerError(conn, "DIR ERROR ", kErrorInvalidName) && false;
    // The parent must be there already; only the last folder is made, in it (an existing folder
    // is no error).
    HeldCableEntry entry;
    // This first call only proves that the parent exists, as it creates nothing. Without it the
    // creating call below, which walks all names from the root, could make missing parents too.
    WORD code = OpenCableEntry(path, entry);
    kvhost::FolderHandle made;
    if (code == 0)
        code = kvhost::OpenFolderBelow(entry.root, entry.below, true, made);
    if (code != 0)
        return AnswerError(conn, "DIR ERROR ", code) && false;
    return Answer(conn, "OK");
}

bool ServeCableRmDir(TLptTrans& conn, const std::string& path)
{
    if (!IsServableCablePath(path))
        return AnswerError(conn, "DIR ERROR ", kErrorInvalidName) && false;
    // A peer never removes a drive's root or a folder named by "." or "..".
    std::string shown;
    if (IsGuardedPath(path, shown))
        return AnswerError(conn, "DIR ERROR ", 5) && false;
    HeldCableEntry entry;
    WORD code = OpenCableEntry(path, entry);
    // The folder is removed through the held handle of its parent, the same way as a file but with
    // the folder flag set.
    if (code == 0)
        code = kvhost::RemoveHeldEntry(entry.folder.Fd(), entry.name, true);
    if (code != 0)
        return AnswerError(conn, "DIR ERROR ", code) && false;
    return Answer(conn, "OK");
}

// Both paths must pass the path check before anything is touched. The source then goes through two
// root checks, one on its text and one on the folder actually opened; either is answered with 5,
// access denied.
bool ServeCableRename(TLptTrans& conn, const std::string& source, const std::string& target)
{
    if (!IsServableCablePath(source) || !IsServableCablePath(target))
        return AnswerError(conn, "RENAME ERROR ", kErrorInvalidName) && false;
    // A peer never renames a drive's root or a folder named by "." or "..", as it never removes
    // one. A folder is opened once, checked by that handle and renamed through its held parent.
    std::string shown;
    if (IsGuardedPath(source, shown))
        return AnswerError(conn, "RENAME ERROR ", 5) && false;
    const GuardedFolder folder = HoldGuardedFolder(source);
    if (folder.root)
        return AnswerError(conn, "RENAME ERROR ", 5) && false;
    WORD code = 0;
    // With long names on and the source held, the rename goes through the parent's handle and
    // gives the target exactly the name sent. In all other cases the rename goes by path, and the
    // result is read from LastFileError straight after it.
    if (folder.error == 0 && LongNameMode) {
        code = kvhost::RenameEntryToExactName(folder.held.parent.Fd(), folder.held.name, target, false);
    } else {
        FsRename(source.c_str(), target.c_str());
        code = LastFileError;
    }
    if (code != 0)
        return AnswerError(conn, "RENAME ERROR ", code) && false;
    return Answer(conn, "OK");
}

bool ServeCableConnect(TLptTrans& conn)
{
    // The S tells the client that short names are in use, either because this side has no Win32
    // file calls or because the client asked for them.
    return Answer(conn, !FsWin32Available() || conn.ShortNames ? "OK S" : "OK");
}

namespace {

// "REST ?": the offset the part already at the upload path allows.
void ServeRestQuery(TLptTrans& conn, CableServerState& state)
{
    if (!state.uploadPath.empty()) {
        const FsHandle part = FsOpen(state.uploadPath.c_str(), fmOpenRead);
        if (LastFileError == 0) {
            const std::int64_t size = std::max<std::int64_t>(0, FsFileSize64(part));
            FsClose(part);
            // The offset steps back at least 4096 bytes from the end of the part and then down to
            // a multiple of 1024: a part of 10000 bytes gives 5904 and so 5120. With less than
            // 4096 bytes the value is negative or zero, and the limit below makes it 0.
            const std::int64_t offset = (size - 4096) / 1024 * 1024;
            state.offset = static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(offset, 0x7FFFFFFF)));
            // The offset is also kept here, so the upload resumes at the value just announced
            // unless a REST line changes it.
            state.status = Answer(conn, "REST=" + std::to_string(state.offset)) ? 1 : -1;
            return;
        }
    }
    // LastFileError still holds the result of the failed open, as nothing was called in between.
    // Without an upload path the answer is 2, file not found.
    state.status = AnswerError(conn, "REST ERROR ", state.uploadPath.empty() ? WORD{2} : LastFileError) ? 1 : -1;
}

// "SIZE ": the upload itself, into a new file that replaces the old one only when complete.
void ServeUpload(TLptTrans& conn, CableServerState& state, std::int32_t size)
{
    CableFileSink sink;
    const bool open = !state.uploadPath.empty() && sink.Open(state.uploadPath, 3, state.offset);
    // An empty path gets no message here: a refused one was already reported when PUT arrived.
    if (!state.uploadPath.empty() && !open)
        conn.FireStatusMessage("Cannot write " + state.uploadPath, LogWarning);
    // The data comes also when the target is refused or was never named: its first block is
    // answered with the cancel verdict, so the client learns at once and both sides stay in step.
    const std::int16_t got = conn.ReceiveCableFile(sink, size, state.offset, false, sink.Overlap());
    // The order matters: Commit runs only when the target was opened and the data arrived in full.
    // A failing Commit makes the whole upload fail.
    const bool ok = open && got == kLptOk && sink.Commit(state.uploadTime, state.uploadAttributes);
    if (!ok)
        sink.Fail(state.offset > 0);
    conn.FireStatusMessage(ok ? "UPLOAD OK" : "UPLOAD FAILED", kLogResult);
    state.status = ok ? 1 : -1;
    conn.ClearAborted();
    // Path, time, attributes and offset serve one upload only. Without this reset a later SIZE
    // line could write to the old target again.
    state.uploadPath.clear();
    state.uploadTime = -1;
    state.uploadAttributes = -1;
    state.offset = 0;
}

}  // namespace

// Carries out one line. Some commands only store a value for a later one: PUT, TIME, ATTR and REST
// prepare the upload that SIZE starts, REST also the next GET, and RNFR the RNTO. These leave
// state.status as the receive set it; the commands that act set it to 1, or to -1 on failure.
void ServeCableCommand(TLptTrans& conn, CableServerState& state)
{
    const std::string& line = state.command;
    // The limit keeps substr from throwing when the line is shorter than the keyword; the argument
    // is then empty.
    const auto argument = [&line](std::size_t keyword) { return line.substr(std::min(keyword, line.size())); };
    if (StartsWith(line, "PUT ") || StartsWith(line, "APUT ")) {
        const std::string path = argument(line[0] == 'A' ? 5 : 4);
        // Only absolute paths with a drive, whose names pass the gate, are written.
        state.uploadPath = IsServableCablePath(path) ? path : std::string();
        if (state.uploadPath.empty())
            conn.FireStatusMessage("Upload path refused: " + path, LogWarning);
        // Time and attributes left from an earlier PUT must not reach this file; -1 stands for not
        // given.
        state.uploadTime = -1;
        state.uploadAttributes = -1;
    } else if (StartsWith(line, "TIME ")) {
        state.uploadTime = NumberOr(argument(5), -1);
    } else if (StartsWith(line, "ATTR ")) {
        state.uploadAttributes = static_cast<std::int16_t>(NumberOr(argument(5), -1));
    } else if (StartsWith(line, "REST ?")) {
        // This test has to come before the one for "REST ", which would match the query too and
        // read "?" as offset 0.
        ServeRestQuery(conn, state);
    } else if (StartsWith(line, "REST ")) {
        state.offset = NumberOr(argument(5), 0);
    } else if (StartsWith(line, "SIZE ")) {
        ServeUpload(conn, state, NumberOr(argument(5), -1));
    } else if (StartsWith(line, "GET ") || StartsWith(line, "AGET ")) {
        const bool ok = ServeCableGet(conn, argument(line[0] == 'A' ? 5 : 4), state.offset);
        conn.FireStatusMessage(ok ? "DOWNLOAD OK" : "DOWNLOAD FAILED", kLogResult);
        state.status = ok ? 1 : -1;
        // The server loop ends on the aborted flag, so a download that was cancelled must clear
        // it. Otherwise cancelling one transfer would stop the server.
        conn.ClearAborted();
        state.offset = 0;
    } else if (StartsWith(line, "LIST ")) {
        const bool ok = ServeCableList(conn, argument(5));
        conn.FireStatusMessage(ok ? "LIST OK" : "LIST FAILED", kLogResult);
        state.status = ok ? 1 : -1;
        conn.ClearAborted();
    } else if (StartsWith(line, "DEL ")) {
        state.status = ServeCableDelete(conn, argument(4)) ? 1 : -1;
    } else if (StartsWith(line, "MD ")) {
        state.status = ServeCableMkDir(conn, argument(3)) ? 1 : -1;
    } else if (StartsWith(line, "RD ")) {
        state.status = ServeCableRmDir(conn, argument(3)) ? 1 : -1;
    } else if (StartsWith(line, "CONNECT")) {
        // The word CONNECT has no S of its own, so searching the whole line finds only the option.
        // It is set before the answer is made, which then carries the S as well.
        if (line.find('S') != std::string::npos)
            conn.ShortNames = true;
        const bool ok = ServeCableConnect(conn);
        if (ok)
            conn.FireStatusMessage("Connection established!", LogCableConnected);
        state.status = ok ? 1 : -1;
    } else if (StartsWith(line, "RNFR ")) {
        state.renameSource = argument(5);
    } else if (StartsWith(line, "RNTO ")) {
        // RNTO without a preceding RNFR stays at -1 and gets no answer line; the loop then clears
        // the data lines.
        state.status = -1;
        if (!state.renameSource.empty() && ServeCableRename(conn, state.renameSource, argument(5)))
            state.status = 1;
    } else {
        // An unknown command raises the refusal pattern, so the peer fails at once instead of
        // waiting for its time-out. The lines are cleared afterwards to leave the link idle.
        LptSignalRefusal();
        LptClearData();
    }
}

// Opens the port and serves one command per round until the connection is aborted. Each round
// waits for a client's handshake, receives one line and hands it to ServeCableCommand; only state
// carries values from one round to the next.
void RunLptServer(TLptTrans& conn)
{
    if (!OpenLptPort(conn, conn.Link)) {
        TheEngineQuestions().Report({"Could not load port driver!", "Korvane", NoticeIcon::Warning, false});
        return;
    }
    conn.ShortNames = !FsWin32Available();
    conn.BeginServing();
    LptResetControl();
    LptClearData();
    CableServerState state;
    // The screen saver would stop the machine's answers while it runs: it is held off, and
    // given back at the end when it was on.
    BOOL saverWasOn = FALSE;
    if (SystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &saverWasOn, 0) && saverWasOn)
        SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, 0, nullptr, 0);
    while (!conn.Aborted()) {
        state.command.clear();
        if (WaitForCableClient(conn))
            state.status = LptReceiveLine(state.command, kCableLineMax, conn);
        // The waits above dispatch window messages, so an abort can arrive during them. It is
        // tested again here, before a command is carried out.
        if (conn.Aborted()) {
            WaitWithMessages(500);
            break;
        }
        ServeCableCommand(conn, state);
        state.command.clear();
        if (state.status == -1)
            LptClearData();
    }
    if (saverWasOn)
        SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, 1, nullptr, 0);
    conn.SetConnected(false);
}

// ---- the cable test ----

namespace {

// A zero between any two marks makes each step a visible change of the lines. Three full marks in
// a row (the last entry and, after the wrap, entries 1 and 3) show where the pattern starts; then
// each of the five lines is raised alone.
constexpr std::array<std::uint8_t, 16> kSendPattern = {0x00, 0x1F, 0x00, 0x1F, 0x00, 0x01, 0x00, 0x02,
                                                       0x00, 0x04, 0x00, 0x08, 0x00, 0x10, 0x00, 0x1F};
// This side's connector pins of the status inputs for the peer's D0..D4.
constexpr std::array<int, 5> kStatusPins = {15, 13, 12, 10, 11};

int BitCount(std::uint8_t v)
{
    int n = 0;
    for (int i = 0; i < 5; ++i)
        n += (v >> i) & 1;
    return n;
}

// The five status inputs as the peer's D0 to D4. BUSY reads inverted, so its bit is flipped: with
// all peer lines low the status bits give 0x10, and the result is 0.
std::uint8_t PeerLines() { return static_cast<std::uint8_t>(((LptReadStatus() >> 3) & 0x1F) ^ 0x10); }

}  // namespace

// Judges one round of 16 received values, which may start anywhere in the pattern. verdict (1
// good, 2 bad) and silentFailure belong to the caller and carry over between rounds, so a good
// result is reported only when it is new.
std::vector<std::string> AnalyseCableTest(const std::array<std::uint8_t, 16>& b, int& verdict, bool& silentFailure)
{
    std::vector<std::string> lines;
    int s = -1;
    for (int l = 0; l < 16; ++l) {
        // Looks for the last full mark; the single lines begin two places after it. If the values
        // arrive unshifted, index 3 is the last mark and s becomes 5, where the value is 1. Three
        // bits are enough for a mark, so it is still found with two lines dead.
        if (BitCount(b[l]) > 2) {
            s = (l + 2) % 16;
            if (BitCount(b[s]) < 3)
                break;
        }
    }
    if (s < 0) {
        // Without any full mark, the first value that is exactly 1 is taken as the start.
        for (int l = 0; l < 16 && s < 0; ++l)
            if (b[l] == 1)
                s = l;
    }
    bool good = s >= 0;
    // From the start, each second value must be 1, 2, 4, 8 and 16, with the index wrapping at 16.
    for (int l = 0; l < 5 && good; ++l)
        good = b[(2 * l + s) % 16] == (1 << l);
    if (good) {
        if (verdict != 1)
            lines.emplace_back("This side of cable OK (Pin 10-15)!");
        verdict = 1;
        silentFailure = true;
        return lines;
    }
    // The first bad round, at the start or after a good one, shows only "..." because it may just
    // have caught the peer in mid-change. The full report comes if the next round is bad too.
    if (silentFailure) {
        verdict = 2;
        lines.emplace_back("...");
        silentFailure = false;
        return lines;
    }
    verdict = 2;
    lines.emplace_back("Cable not OK!");
    if (s < 0)
        s = 0;
    std::string received = "Received data:";
    for (int m = 0; m < 16; ++m)
        received += " - " + std::to_string(b[(s + m) % 16]);
    lines.push_back(received);
    lines.emplace_back("Bad pin numbers (this side of cable <-> other side):");
    for (int l = 0; l < 5; ++l) {
        bool right = true;
        // Line l must be high in step l and low in the other four. If the third line (l = 2) also
        // shows up in step 3, the report names "12 <-> 4". The far pin is l + 2, as D0 is on pin
        // 2.
        for (int m = 0; m < 5 && right; ++m)
            right = (((b[(2 * m + s) % 16] >> l) & 1) != 0) == (m == l);
        if (!right)
            lines.push_back(std::to_string(kStatusPins[l]) + " <-> " + std::to_string(l + 2) + " ");
    }
    return lines;
}

// Both computers run this at the same time: each sends the pattern over and over and judges what
// it reads from the other. There is no handshake, so the two sides need not start together.
void TestLptCable(TLptTrans& conn)
{
    if (!OpenLptPort(conn, conn.Link)) {
        TheEngineQuestions().Report({"Could not load port driver!", "Korvane", NoticeIcon::Warning, false});
        return;
    }
    conn.ServerMode = true;
    if (!IsWinNT) {
        const std::string report = DetectEcpPort();
        if (!report.empty())
            conn.FireStatusMessage(report, kLogProtocol);
    }
    LptResetControl();
    LptClearData();
    conn.ClearAborted();
    // The level found before the test starts is only a resting state and is not recorded as
    // received data.
    std::uint8_t first = PeerLines();
    bool firstKnown = true;
    std::uint8_t previous = first;
    const DWORD started = GetTickCount();
    conn.FireStatusMessage("Sending data, waiting for response...", kLogProtocol);
    std::array<std::uint8_t, 16> values{};
    int stored = 0, pass = 0, step = 0, verdict = 0;
    bool silentFailure = true, received = false, warned = false;
    while (!conn.Aborted()) {
        WaitWithMessages(55);
        if (!received && !warned && GetTickCount() - started > 5000) {
            MessageBeep(0);
            conn.FireStatusMessage("Please also start test on other computer!", kLogProtocol);
            warned = true;
        }
        // The lines change on every fourth pass, so a value stands for over 200 ms while the other
        // side looks about every 55 ms and can hardly miss it.
        if (pass++ % 4 == 0) {
            LptWriteData(kSendPattern[static_cast<std::size_t>(step)]);
            step = (step + 1) % 16;
        }
        const std::uint8_t v = PeerLines();
        // Only changes are stored. As each step of the pattern changes the lines, 16 stored values
        // make one full round, whatever the speed of the two machines.
        if (v == previous || (firstKnown && v == first))
            continue;
        firstKnown = false;
        if (!received)
            conn.FireStatusMessage("Receiving data...", kLogProtocol);
        received = true;
        values[static_cast<std::size_t>(stored++)] = v;
        if (stored == 16) {
            for (const std::string& line : AnalyseCableTest(values, verdict, silentFailure))
                conn.FireStatusMessage(line, kLogProtocol);
            stored = 0;
        }
        previous = v;
    }
    WaitWithMessages(500);
    if (!received)
        TheEngineQuestions().Report(
            {"No data received! Either you have the wrong cable, or it's connected to the wrong port.", "Korvane",
             NoticeIcon::Warning, false});
}
