// Unpacking members one at a time, and whole archives with a mask.
#include "archive/unpacksel.h"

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
#include "foundation/fileio.h"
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
#include "platform/win16/messages.h"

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
                         std::size_t innerLength, bool allowRename, FsHandle& keptHandle)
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

bool UnpackFiles(const ArchivePanelView& panel, const std::string& target, bool singleEntry, bool withPaths,
                 BYTE flags, HWND window, std::string* password)
{
    const tfilecollection* list = panel.list;
    const tfilecollection* all = panel.all;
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

    std::vector<ArchiveMemberInfo> members;
    std::vector<std::string> selectedFolders;
    bool supported = true, encrypted = false;
    auto note = [&](const tfileitem& e) {
        if (!(e.Attr & 0x10))
            supported = supported && (e.ExtFlags & efCompressed) != 0;
        encrypted = encrypted || (e.ExtFlags & efEncrypted) != 0;
    };
    auto add = [&](const tfileitem& e) {
        members.push_back(MemberOf(e));
        note(e);
        if (!(e.Attr & 0x10) || all == nullptr)
            return;
        selectedFolders.push_back(members.back().Name);
        for (int i = 0; i < all->Count(); ++i) {
            const tfileitem& m = *all->At(i);
            if (IsInFolder(m.Name, e.Name) && (withPaths || !(m.Attr & 0x10))) {
                members.push_back(MemberOf(m));
                note(m);
            }
        }
    };
    bool any = false;
    if (!singleEntry)
        for (int i : panel.selected)
            if (i >= 0 && i < list->Count() && list->At(i)->Name != "..") {
                add(*list->At(i));
                any = true;
            }
    if (!any) {
        const int cursor = panel.cursor;
        if (cursor < 0 || cursor >= list->Count() || list->At(cursor)->Name == "..")
            return false;
        add(*list->At(cursor));
    }

    // The password switch typed behind the target is the outside packer's; nothing is asked then.
    static const char* const kSwitches[] = {"", " -P", " -g", "", " -p", " -p", "", "", "", "", "", " -p"};
    const char* passwordSwitch = type >= 0 && type < 12 ? kSwitches[type] : "";
    const bool typedPassword = options && *passwordSwitch != 0 && (" " + *options).find(passwordSwitch) != std::string::npos;
    std::string asked;
    std::string& secret = password != nullptr ? *password : asked;
    bool builtIn = CanUnpackInternally(type) && supported && !(options && !options->empty());
    if (encrypted && !typedPassword) {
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
            r.folderSteps = selectedFolders;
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

    FsHandle kept = FsNoHandle;
    int result = 0;
    // The cursor entry alone, when it is a small file, is unpacked without a progress window.
    const bool shown = any || members.size() > 1 || members.front().Size >= 32768;
    UnpackProgress progress(shown ? window : 0, members, 169);
    EngineRun run(progress, RunStart{});
    for (const ArchiveMemberInfo& m : members) {
        if ((folder.empty() || !withPaths) && (m.Attr & 0x10))
            continue;   // without paths no folder is made; a test has none to check
        progress.Next(m);
        result = ExtractArchiveMember(type, archive, folder, m, withPaths, flags, run, window, inner, true, kept);
        if (result != 0)
            break;
    }
    if (result != -1)
        DoneUnpackArchive(type, kept);
    if (!folder.empty())
        RefreshTargetPanels(folder, window);
    return result == 0;
}
