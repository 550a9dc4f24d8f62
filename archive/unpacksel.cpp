// Unpacking members one at a time, and whole archives with a mask.
#include "archive/unpacksel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "archive/arclist.h"
#include "archive/extops.h"
#include "archive/packdrivers.h"
#include "archive/packset.h"
#include "archive/unpackdispatch.h"
#include "archive/arjdir.h"
#include "foundation/datetime.h"
#include "foundation/fileio.h"
#include "foundation/generalmisc.h"
#include "foundation/panelaccess.h"
#include "foundation/mainmsgs.h"
#include "foundation/masks.h"
#include "foundation/panelstate.h"
#include "foundation/settings.h"
#include "foundation/sourceclash.h"
#include "foundation/startconfig.h"
#include "foundation/strtable.h"
#include "foundation/windowprogress.h"
#include "platform/host/globalreset.h"
#include "platform/host/hostcopy.h"
#include "platform/host/hostpath.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/messages.h"
#include "platform/win16/user.h"

namespace {

std::string Text(int number)
{
    char buffer[512] = {};
    LoadBuiltinText(number, buffer, sizeof buffer - 1);
    return buffer;
}

std::string TextWith(int number, const std::string& arg)
{
    std::string t = Text(number);
    const std::size_t at = t.find("%s");
    if (at != std::string::npos)
        t.replace(at, 2, arg);
    return t;
}

// The host's view of an existing target: found, a plain file (not a link), its attributes.
struct ExistingTarget {
    bool found = false;
    bool regular = false;
    std::uint64_t size = 0;
    DWORD time = 0;
    BYTE attr = 0;
};

ExistingTarget LookAtTarget(const std::string& target)
{
    // Exactly this name: a file whose name differs only in case is another file on Linux.
    ExistingTarget t;
    kvhost::EntryIdentity entry;
    if (!kvhost::IdentifyExactEntry(target, entry))
        return t;
    t.found = true;
    t.regular = entry.kind == kvhost::EntryKind::File;
    if (t.regular) {
        SearchRecord rec {};
        FsFindFirst(target.c_str(), 0x27, rec);
        if (LastFileError == 0) {
            t.size = rec.Size();
            t.time = rec.Time;
            t.attr = rec.Attr;
        }
        FsFindClose(rec);
    }
    return t;
}

}  // namespace

int ConfirmExtractOverwrite(EngineRun& run, const std::string& member, std::string& target,
                            const std::string& archive, std::uint64_t newSize, DWORD newTime, BYTE attributes,
                            BYTE flags, bool allowRename)
{
    if (attributes & 0x10) {
        if (target.empty() || target.back() != '\\')
            target += '\\';
        return -1;
    }
    const ExistingTarget existing = LookAtTarget(target);
    if (!existing.found)
        return -1;
    // The archive itself, or a link or another name of it, is never replaced by its own member:
    // the member is skipped with a word to the user, whatever the overwrite settings say.
    if (RefuseWriteOverSource(run, target, ReadSources(archive)))
        return 0;
    if (!existing.regular)
        return -1;   // a link or other thing at the name is replaced by the new file, never opened
    if (!(flags & uoOverwrite)) {
        OverwriteQuestion q;
        q.target = target;
        // The member, named as the archive panel shows it, is what would replace the file.
        q.source = archive + '\\' + member;
        q.existingSize = existing.size;
        q.newSize = newSize;
        q.existingTime = existing.time;
        q.newTime = newTime;
        q.allowRename = allowRename;
        std::string renamed;
        switch (run.Overwrite(q, &renamed)) {
        case OverwriteAnswer::Overwrite:
        case OverwriteAnswer::OverwriteAll: break;
        case OverwriteAnswer::Skip:
        case OverwriteAnswer::SkipAll: return 0;
        case OverwriteAnswer::Rename:
            target = renamed;
            return -9;
        default: return -10;
        }
    }
    // A read-only, hidden or system target asks once more, unless the flags or an earlier "All"
    // of the run let it go.
    const bool readOnly = (existing.attr & 0x01) && !(flags & uoReadOnly);
    const bool hiddenOrSystem = (existing.attr & 0x06) && !(flags & uoHiddenSystem);
    if (readOnly || hiddenOrSystem) {
        switch (run.Protected(target, readOnly, hiddenOrSystem, false)) {
        case ProtectedAnswer::Yes:
        case ProtectedAnswer::All: break;
        case ProtectedAnswer::Skip: return 0;
        default: return -10;
        }
    }
    FsSetAttr(target.c_str(), 0x20);
    return -1;
}

void FitDosTargetName(std::string& target)
{
    if (LongNameMode)
        return;
    // DOS names: the last component fitted to 8.3, upper case.
    const std::size_t cut = target.rfind('\\') + 1;
    char shortName[MAX_PATH + 1] = {};
    std::snprintf(shortName, sizeof shortName, "%s", target.c_str() + cut);
    FsMakeShortName(shortName);
    target = target.substr(0, cut) + shortName;
    for (char& c : target)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

std::string MemberTargetPath(const std::string& folder, const std::string& member, bool withPaths,
                             std::size_t innerLength)
{
    std::string name = member;
    if (withPaths) {
        name = innerLength < name.size() ? name.substr(innerLength) : std::string();
    } else {
        std::string trimmed = name;
        const bool isFolder = !trimmed.empty() && trimmed.back() == '\\';
        if (isFolder)
            trimmed.pop_back();
        const std::size_t cut = trimmed.rfind('\\');
        name = (cut == std::string::npos ? trimmed : trimmed.substr(cut + 1)) + (isFolder ? "\\" : "");
    }
    // Components made only of dots ("..", "...") climb out of the target: they are cut out.
    std::string kept;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('\\', start), name.size());
        const std::string part = name.substr(start, end - start);
        const bool dots = !part.empty() && part.find_first_not_of('.') == std::string::npos;
        if (!part.empty() && !dots)
            kept += (kept.empty() ? "" : "\\") + part;
        start = end + 1;
    }
    if (!name.empty() && name.back() == '\\' && !kept.empty())
        kept += '\\';
    std::string result = folder;
    if (result.empty() || result.back() != '\\')
        result += '\\';
    return result + kept;
}

std::uint32_t& UnpackFailuresReported()
{
    static std::uint32_t count = 0;
    return count;
}

int ReportUnpackResult(UnpackResult result, HWND window, const std::string& archive, const std::string& shown,
                       bool testing)
{
    if (result == UnpackOk)
        return 0;
    ++UnpackFailuresReported();
    // A test names no member; texts about a member name it, a bad archive is named.
    const int number = UnpackResultTextNumber(result, !testing);
    std::string text;
    switch (number) {
    case 176:
    case 177:
    case 178:
    case 179: text = TextWith(number, shown); break;
    case 0:
    case 165: text = Text(165) + archive; break;
    default: text = Text(number); break;
    }
    (void)window;
    if (result == UnpackCancelled) {
        TheEngineQuestions().Report(Notice{text, std::string(), NoticeIcon::Warning, true});
        return 2;
    }
    // OK goes on with the next member; Cancel (the default unless [Packer] OpenPartial) stops.
    ErrorQuestion q;
    q.problem = FileProblem::Other;
    q.path = shown;
    q.choices = ErrorChoices::OkCancel;
    q.text = text;
    q.caption = archive;
    q.cancelIsDefault = !OpenPartial;
    // The user hears the failure, except for a member only locked by its password.
    q.beep = result != UnpackEncrypted;
    if (TheEngineQuestions().AskError(q) == ErrorAnswer::Skip)
        return 0;
    return result == UnpackBusy ? -1 : 2;
}

int ExtractArchiveMember(PackerTypeCode type, const std::string& archive, const std::string& targetFolder,
                         const ArchiveMemberInfo& member, bool withPaths, BYTE flags, EngineRun& run, HWND window,
                         std::size_t innerLength, bool allowRename, FsHandle& keptHandle, std::string* written)
{
    std::string path = archive;
    // The engines report their percent to the run's progress window, which answers whether its
    // Cancel (or Esc in it) was pressed; without one, Esc is polled.
    HWND progress = run.Progress().Window();
    const WORD command = progress != 0 ? ProgressPercentCommand : ProgressEscapeKey;
    auto stopped = [&run, progress](UnpackResult r) {
        return progress != 0 && r != UnpackCancelled && run.Cancelled() ? UnpackCancelled : r;
    };
    const bool folder = (member.Attr & 0x10) != 0 || (!member.Name.empty() && member.Name.back() == '\\');
    if (targetFolder.empty()) {
        if (folder)
            return 0;
        run.Progress().ShowNames(archive, member.Name);
        DWORD crc = 0;
        const UnpackResult r = TestArchiveFile(type, path.data(), member.HeaderOffset, progress, command, crc, keptHandle);
        return ReportUnpackResult(stopped(r), window, archive, "CRC", true);
    }
    WORD attributes = member.Attr;
    if (!folder)
        attributes |= 0x20;
    if (!folder && member.Link)
        attributes |= WORD(faReparse32);
    std::string target = MemberTargetPath(targetFolder, member.Name, withPaths, innerLength);
    if (target.size() <= targetFolder.size() + 1)
        return 0;   // nothing of the name is left once the climbing steps are cut out
    if (!folder)
        FitDosTargetName(target);
    int answer;
    while ((answer = ConfirmExtractOverwrite(run, member.Name, target, archive, member.Size, member.DateTime,
                                             BYTE(attributes), flags, allowRename)) == -9) {
    }
    if (answer == -10)
        return 2;
    if (answer == 0)
        return 0;
    // The engine checks the name as it stands in the target again (where the archive's names
    // begin, below which no link is followed).
    std::string folderSlash = targetFolder;
    if (folderSlash.back() != '\\')
        folderSlash += '\\';
    std::string inTarget = target.size() > folderSlash.size() && target.compare(0, folderSlash.size(), folderSlash) == 0
                               ? target.substr(folderSlash.size())
                               : target.substr(target.find_last_of('\\', target.size() - 2) + 1);
    run.Progress().ShowNames(archive, target);
    const UnpackResult r = UnpackArchiveFile(type, path.data(), inTarget.c_str(), target.c_str(), attributes,
                                             member.HeaderOffset, progress, command, keptHandle);
    if (written != nullptr && stopped(r) == UnpackOk)
        *written = target;
    return ReportUnpackResult(stopped(r), window, archive, target, false);
}

namespace {

// The progress window of one unpack or test run over owner (none for owner 0): the action text
// (numbered), two bars for several members, the total of their sizes, and each member's place in
// it as the run reaches the member.
class UnpackProgress : public ProgressWindowOnDemand {
public:
    UnpackProgress(HWND owner, const std::vector<ArchiveMemberInfo>& members, int action)
        : ProgressWindowOnDemand(owner, members.size() > 1 ? 2 : 1)
    {
        if (owner == 0)
            return;
        std::int64_t total = 0;
        for (const ArchiveMemberInfo& m : members)
            total += std::int64_t(m.Size);
        ShowAction(Text(action));
        ShowTotal(total);
    }
    void Next(const ArchiveMemberInfo& m)
    {
        if (Window() != 0)
            ShowFileBytes(done_, std::int64_t(m.Size));
        done_ += std::int64_t(m.Size);
    }

private:
    std::int64_t done_ = 0;
};

}  // namespace

int UnpackArchiveInternal(PackerTypeCode type, const std::string& archive, const std::string& target,
                          const std::string& mask, bool withPaths, BYTE& flags, HWND window)
{
    std::vector<ArchiveMemberInfo> members;
    {
        ArchiveSearchRecord rec;
        rec.Type = type;
        int r = ArchiveFindFirst(archive.c_str(), rec);
        if (type == PackerRar || type == PackerAce) {
            ArchiveFindClose(rec);
            return 1;
        }
        if (r == ArcListReadError || r == ArcListNotArchive) {
            ++UnpackFailuresReported();
            TheEngineQuestions().Report(Notice{Text(609), archive, NoticeIcon::Warning, false});
            return 2;
        }
        const bool all = mask.empty() || mask == "*.*";
        for (; r == ArcListOk; r = ArchiveFindNext(rec)) {
            if (rec.Name[0] == 0)
                continue;
            ArchiveMemberInfo m;
            m.Name = rec.Name;
            m.Attr = rec.Attr;
            m.Link = rec.Link;
            m.DateTime = rec.DateTime;
            m.HeaderOffset = std::uint64_t(rec.HeaderOffset);
            m.Size = rec.UnpackedSize();
            if (m.Attr & 0x10) {
                if (m.Name.back() != '\\')
                    m.Name += '\\';
                m.Size = 0;
            }
            std::string part = m.Name;
            if (!part.empty() && part.back() == '\\')
                part.pop_back();
            part = part.substr(part.rfind('\\') == std::string::npos ? 0 : part.rfind('\\') + 1);
            if (!all && !MatchMaskList(mask.c_str(), part.c_str()))
                continue;
            if (rec.Flags & ArcFlagEncrypted) {
                ArchiveFindClose(rec);
                return 3;
            }
            while (m.Name.size() >= 2 && m.Name[1] == ':')
                m.Name.erase(0, 2);
            while (!m.Name.empty() && m.Name[0] == '\\')
                m.Name.erase(0, 1);
            members.push_back(std::move(m));
        }
        ArchiveFindClose(rec);
    }
    FsHandle kept = FsNoHandle;
    UnpackProgress progress(window, members, target.empty() ? 1139 : 169);
    EngineRun run(progress, RunStart{});
    for (const ArchiveMemberInfo& m : members) {
        progress.Next(m);
        const int r = ExtractArchiveMember(type, archive, target, m, withPaths, flags, run, window, 0, true, kept);
        if (r != 0) {
            if (r != -1)
                DoneUnpackArchive(type, kept);
            return 2;
        }
    }
    DoneUnpackArchive(type, kept);
    return 0;
}

namespace {

ArchiveMemberInfo MemberOf(const tfileitem& e)
{
    ArchiveMemberInfo m;
    m.Name = e.Name;
    m.Attr = e.Attr;
    m.Link = (e.ExtFlags & efArchiveLink) != 0;
    m.DateTime = e.Time;
    m.HeaderOffset = std::uint64_t(e.ReadOrder);
    m.Size = e.Size();
    m.Flags = e.ExtFlags;
    m.Volume = e.Group;
    if ((m.Attr & 0x10) && (m.Name.empty() || m.Name.back() != '\\'))
        m.Name += '\\';
    return m;
}

// Whether name lies below folder (whole components, without regard to case).
bool IsInFolder(const std::string& name, const std::string& folder)
{
    return name.size() > folder.size() + 1 && name[folder.size()] == '\\' &&
           strncasecmp(name.c_str(), folder.c_str(), folder.size()) == 0;
}

}  // namespace

void RefreshTargetPanels(const std::string& target, HWND window)
{
    std::string t = target;
    while (t.size() > 3 && t.back() == '\\')
        t.pop_back();
    WPARAM bits = 0;
    for (PanelSide side : {LeftPanel, RightPanel}) {
        const std::string path = PanelState[side].Path;
        if (path.size() >= t.size() && strncasecmp(path.c_str(), t.c_str(), t.size()) == 0)
            bits |= side == LeftPanel ? 1 : 2;
    }
    if (bits != 0)
        SendMessage(window, WM_REREADPANELS, bits, 0);
}

bool CanUnpackInternally(PackerTypeCode type)
{
    switch (type) {
    case PackerZip: return ReadPackerInt("InternalUnzip", 1) != 0;
    case PackerArj: return ReadPackerInt("InternalUnarj", 1) != 0;
    case PackerLzh: return ReadPackerInt("InternalUnlzh", 1) != 0;
    case PackerGz:
    case PackerTar:
    case PackerCab:
    case PackerTgz: return true;
    default: return false;
    }
}

namespace {

// The members a selection unpacks, with what they need.
struct SelectionMembers {
    std::vector<ArchiveMemberInfo> members;
    std::vector<std::string> selectedFolders;   // the selected folders' names (with their '\')
    bool any = false;                           // entries were selected (else the cursor entry)
    bool supported = true;                      // the built-in engine knows every file's method
    std::int64_t lastPosition = -1;             // the largest archive position among them
};

// The selected entries (or, with singleEntry or nothing selected, the cursor entry), each
// selected folder followed by every member of the complete list below it (folders only with
// paths). Empty when there is nothing to unpack.
SelectionMembers CollectSelection(const ArchivePanelView& panel, bool singleEntry, bool withPaths)
{
    SelectionMembers s;
    const tfilecollection* list = panel.list;
    const tfilecollection* all = panel.all;
    auto note = [&s](const tfileitem& e) {
        if (!(e.Attr & 0x10))
            s.supported = s.supported && (e.ExtFlags & efCompressed) != 0;
        s.lastPosition = std::max(s.lastPosition, e.ReadOrder);
    };
    auto add = [&](const tfileitem& e) {
        s.members.push_back(MemberOf(e));
        note(e);
        if (!(e.Attr & 0x10) || all == nullptr)
            return;
        s.selectedFolders.push_back(s.members.back().Name);
        for (int i = 0; i < all->Count(); ++i) {
            const tfileitem& m = *all->At(i);
            if (IsInFolder(m.Name, e.Name) && (withPaths || !(m.Attr & 0x10))) {
                s.members.push_back(MemberOf(m));
                note(m);
            }
        }
    };
    if (!singleEntry)
        for (int i : panel.selected)
            if (i >= 0 && i < list->Count() && list->At(i)->Name != "..") {
                add(*list->At(i));
                s.any = true;
            }
    if (!s.any) {
        const int cursor = panel.cursor;
        if (cursor < 0 || cursor >= list->Count() || list->At(cursor)->Name == "..")
            return s;
        add(*list->At(cursor));
    }
    return s;
}

// Whether the members need the archive's password: one of them is encrypted (a selected
// folder's members count), or, for RAR and ACE, an encrypted entry of the panel lies before the
// last of them (a solid archive decodes every entry before the one wanted).
bool NeedsPassword(const ArchivePanelView& panel, PackerTypeCode type, const SelectionMembers& s)
{
    for (const ArchiveMemberInfo& m : s.members)
        if (m.Flags & efEncrypted)
            return true;
    if (type != PackerRar && type != PackerAce)
        return false;
    for (int i = 0; i < panel.list->Count(); ++i) {
        const tfileitem& e = *panel.list->At(i);
        if ((e.ExtFlags & efEncrypted) && e.Name != ".." && e.ReadOrder <= s.lastPosition)
            return true;
    }
    return false;
}

// Closes a file of the program's own on every way out.
struct FileCloser {
    FsHandle handle;
    ~FileCloser()
    {
        if (handle != FsNoHandle)
            FsClose(handle);
    }
};

// Appends the bytes of from to target in blocks of 32768 bytes and gives target back the
// date-time it had; false when a read fails or a write falls short.
bool AppendFileTo(const std::string& from, const std::string& target)
{
    FileCloser in {FsOpen(from.c_str(), fmOpenRead | fmShareDenyWrite)};
    if (LastFileError != 0)
        in.handle = FsNoHandle;
    FileCloser out {FsOpen(target.c_str(), fmOpenReadWrite | fmShareDenyWrite)};
    if (LastFileError != 0)
        out.handle = FsNoHandle;
    if (in.handle == FsNoHandle || out.handle == FsNoHandle)
        return false;
    const DWORD time = FsGetFileTime(out.handle);
    FsSeek64(out.handle, 0, 2);
    std::vector<BYTE> block(32768);
    for (;;) {
        const std::size_t got = FsReadLong(in.handle, block.data(), block.size());
        if (LastFileError != 0)
            return false;
        if (got == 0)
            break;
        if (FsWriteLong(out.handle, block.data(), got) != got || LastFileError != 0)
            return false;
    }
    FsSetFileTime(out.handle, time);
    return true;
}

// The part of a continued member that an ARJ volume holds: the volume starts with it (where
// the volume before it ended the member). False when the volume is not there or starts with
// another member.
bool FindArjVolumePart(const std::string& volume, const std::string& name, ArchiveMemberInfo& part,
                       bool& continued)
{
    ArchiveSearchRecord rec;
    rec.Type = -PackerArj;   // the listing then shows the member begun in the volume before
    const bool found = ArchiveFindFirst(volume.c_str(), rec) == ArcListOk && strcasecmp(rec.Name, name.c_str()) == 0;
    if (found) {
        part.Name = rec.Name;
        part.HeaderOffset = std::uint64_t(rec.HeaderOffset);
        part.Size = rec.UnpackedSize();
        part.DateTime = rec.DateTime;
        part.Attr = rec.Attr;
        continued = (rec.Flags & ArcFlagContinued) != 0;
    }
    ArchiveFindClose(rec);
    return found;
}

// Asks for the disk with the 1-based number that holds volume (the spanned-disk prompt); the
// user may say where the volume is. False: refused.
bool AskForArjVolume(std::string& volume, int disk, HWND window)
{
    char prompt[1024];
    FormatOneArg(prompt, Text(184).c_str(), static_cast<long>(disk));
    std::string typed = volume;
    if (!TheEngineQuestions().AskNextDisk({"Unzip", prompt, disk, window}, &typed))
        return false;
    if (!typed.empty())
        volume = typed;
    return true;
}

// Extracts one volume's part of a member into a new temporary file (prefix "CMD") and appends it
// to target. The engine's result; a target that cannot take the part is a write error.
UnpackResult AppendArjVolumePart(const std::string& volume, const ArchiveMemberInfo& part, const std::string& target,
                                 EngineRun& run)
{
    char temp[MAX_PATH + 1] = {};
    if (FsGetTempFileName(0, "CMD", 0, temp) == 0)
        return UnpackWriteError;
    std::string path = volume;
    HWND progress = run.Progress().Window();
    const WORD command = progress != 0 ? ProgressPercentCommand : ProgressEscapeKey;
    FsHandle kept = FsNoHandle;
    run.Progress().ShowNames(volume, target);
    const std::string tempName = temp;
    UnpackResult r = UnpackArchiveFile(PackerArj, path.data(), tempName.substr(tempName.rfind('\\') + 1).c_str(),
                                       temp, part.Attr | 0x20, part.HeaderOffset, progress, command, kept);
    if (progress != 0 && r != UnpackCancelled && run.Cancelled())
        r = UnpackCancelled;
    if (r == UnpackOk && !AppendFileTo(temp, target))
        r = UnpackWriteError;
    FsDeleteFile(temp, false);
    return r;
}

}  // namespace

int ExtractArjContinuation(const std::string& archive, const ArchiveMemberInfo& member, const std::string& target,
                           EngineRun& run, HWND window)
{
    std::string volume = archive;
    int index = member.Volume;
    UnpackResult r = UnpackOk;
    for (bool continued = true; continued && r == UnpackOk; ++index) {
        volume = NextArjVolumeName(volume);
        ArchiveMemberInfo part;
        while (r == UnpackOk && (volume.empty() || !FindArjVolumePart(volume, member.Name, part, continued)))
            if (!AskForArjVolume(volume, index + 2, window))
                r = UnpackCancelled;
        if (r == UnpackOk)
            r = AppendArjVolumePart(volume, part, target, run);
    }
    if (r == UnpackOk)
        return 0;
    // A member that stays cut is not the archive's file: it goes, and the user is told why; the
    // run goes on with the next member only when the user says so.
    FsDeleteFile(target.c_str(), false);
    return ReportUnpackResult(r, window, volume.empty() ? archive : volume, target, false);
}

namespace {

// The built-in unpacking of the members: under the hourglass, with the progress window (the
// owner disabled instead when there is none), each member extracted and an ARJ member continued
// in the next volumes completed from them. The last member's result.
int UnpackSelectionInternal(PackerTypeCode type, const std::string& archive, const std::string& target,
                            const std::vector<ArchiveMemberInfo>& members, bool shown, bool withPaths, BYTE flags,
                            HWND window, std::size_t inner)
{
    SetMouseCursor(IDC_WAIT);
    if (!shown && window != 0)
        EnableWindow(window, FALSE);
    FsHandle kept = FsNoHandle;
    int result = 0;
    {
        UnpackProgress progress(shown ? window : 0, members, 169);
        EngineRun run(progress, RunStart {});
        for (const ArchiveMemberInfo& m : members) {
            if ((target.empty() || !withPaths) && (m.Attr & 0x10))
                continue;   // without paths no folder is made; a test has none to check
            progress.Next(m);
            std::string written;
            result = ExtractArchiveMember(type, archive, target, m, withPaths, flags, run, window, inner, true, kept,
                                          &written);
            if (result == 0 && type == PackerArj && (m.Flags & amContinued) && !written.empty())
                result = ExtractArjContinuation(archive, m, written, run, window);
            if (result != 0)
                break;
        }
        if (result != -1)
            DoneUnpackArchive(type, kept);
    }
    SetMouseCursor(IDC_ARROW);
    if (!shown && window != 0) {
        EnableWindow(window, TRUE);
        FocusActivePanel();
    }
    return result;
}

}  // namespace

bool UnpackFiles(const ArchivePanelView& panel, const std::string& target, bool singleEntry, bool withPaths,
                 BYTE flags, HWND window, std::string* password)
{
    const tfilecollection* list = panel.list;
    if (list == nullptr || list->ArchiveKind == 0)
        return false;
    std::string folder = target;
    std::optional<std::string> options;
    if (!folder.empty()) {
        NormalizeUnpackTarget(folder);
        options = SplitArchiveOptions(folder);
    }
    while (folder.size() > 3 && folder.back() == '\\')
        folder.pop_back();
    const std::string& path = panel.path;
    std::string archive = path.substr(0, std::min<std::size_t>(list->ArchivePathLen, path.size()));
    while (!archive.empty() && archive.back() == '\\')
        archive.pop_back();
    std::size_t inner = path.size() > archive.size() + 1 ? path.size() - archive.size() : 0;
    const PackerTypeCode type = PackerTypeCode(list->ArchiveKind);

    const SelectionMembers selection = CollectSelection(panel, singleEntry, withPaths);
    const std::vector<ArchiveMemberInfo>& members = selection.members;
    if (members.empty())
        return false;

    // The password switch typed behind the target is the outside packer's; nothing is asked then.
    static const char* const kSwitches[] = {"", " -P", " -g", "", " -p", " -p", "", "", "", "", "", " -p"};
    const char* passwordSwitch = type >= 0 && type < 12 ? kSwitches[type] : "";
    const bool typedPassword = options && *passwordSwitch != 0 && (" " + *options).find(passwordSwitch) != std::string::npos;
    std::string asked;
    std::string& secret = password != nullptr ? *password : asked;
    bool builtIn = CanUnpackInternally(type) && selection.supported && !(options && !options->empty());
    if (!typedPassword && NeedsPassword(panel, type, selection)) {
        if (secret.empty() && !AskArchivePassword(window, secret))
            return false;
        builtIn = false;   // the built-in engines do not decrypt
    }

    if (!builtIn) {
        ExtUnpackRequest r;
        r.type = type;
        r.archive = archive;
        r.target = folder;
        r.options = options.value_or("");
        r.password = typedPassword ? std::string() : secret;
        for (const ArchiveMemberInfo& m : members)
            r.members.push_back(m.Name);
        if (inner > 0 && withPaths && type != PackerUc2)
            r.folderSteps = selection.selectedFolders;
        r.innerLength = inner;
        r.withPaths = withPaths;
        r.flags = &flags;
        r.window = window;
        const bool ok = r.folderSteps.empty() ? ExternalUnpack(r) : UnpackFoldersByBatch(r);
        if (ok)
            DeselectActivePanelEntries();
        if (!folder.empty())
            RefreshTargetPanels(folder, window);
        return ok;
    }

    // The cursor entry alone, when it is a small file, is unpacked without a progress window.
    const bool shown = selection.any || members.size() > 1 || members.front().Size >= 32768;
    const int result = UnpackSelectionInternal(type, archive, folder, members, shown, withPaths, flags, window, inner);
    if (!folder.empty())
        RefreshTargetPanels(folder, window);
    return result == 0;
}
