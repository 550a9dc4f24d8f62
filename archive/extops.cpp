// The outside branches of packing, deleting, unpacking, testing and repacking.
#include "archive/extops.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "archive/arclist.h"
#include "archive/arjdir.h"
#include "archive/arctemp.h"
#include "archive/extpack.h"
#include "archive/extrun.h"
#include "archive/packdrivers.h"
#include "archive/unpacksel.h"
#include "foundation/enginequestions.h"
#include "foundation/fileio.h"
#include "foundation/mainform.h"
#include "foundation/mainmsgs.h"
#include "foundation/masks.h"
#include "foundation/strtable.h"
#include "foundation/unpacktarget.h"
#include "platform/host/hostpath.h"
#include "platform/win16/messages.h"
#include "platform/win16/process.h"

namespace fs = std::filesystem;

namespace {

std::string Text(int number)
{
    char buffer[512] = {};
    LoadBuiltinText(number, buffer, sizeof buffer - 1);
    return buffer;
}

void Refuse(HWND window, int number, const std::string& more = std::string())
{
    (void)window;
    TheEngineQuestions().Report(Notice{Text(number) + more, std::string(), NoticeIcon::Warning, true});
}

std::string Slashed(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

std::string Backslashed(std::string name)
{
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    return folder;
}

// The current folder: the names of a request without a source folder are taken from there.
std::string CurrentFolder()
{
    char current[MAX_PATH] = {};
    FsGetDir(current, 0, sizeof current);
    return current;
}

// The beep of a step that cannot be prepared (nothing else is shown).
void BeepRefused()
{
    TheEngineQuestions().Report(Notice{std::string(), std::string(), NoticeIcon::Error, true});
}

// The private folder an outside program unpacks into, removed with the object.
class PrivateFolder {
public:
    bool Make()
    {
        if (!MakeUniqueTempDir(windows_))
            return false;
        const auto host = kvhost::HostPathOf(windows_);
        if (!host)
            return false;
        host_ = *host;
        return true;
    }
    ~PrivateFolder()
    {
        if (!windows_.empty())
            RemoveTempTree(windows_);
    }
    const std::string& Host() const { return host_; }
    const std::string& Windows() const { return windows_; }

private:
    std::string windows_, host_;
};

// The host path of a Windows name below a Windows folder, relative to the folder's host path.
bool HostRelative(const std::string& folderHost, const std::string& folderWin, const std::string& name,
                  std::string& out)
{
    const auto host = kvhost::HostPathOf(WithSlash(folderWin) + name);
    if (!host || host->size() <= folderHost.size() + 1 || host->compare(0, folderHost.size(), folderHost) != 0)
        return false;
    out = host->substr(folderHost.back() == '/' ? folderHost.size() : folderHost.size() + 1);
    return true;
}

// The files (and, for zip, folders) a folder entry stands for, relative to the source folder.
void AddFolderContents(const std::string& sourceHost, const std::string& relative, bool recurse, bool folders,
                       std::vector<std::string>& out)
{
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (const fs::directory_entry& e : fs::directory_iterator(sourceHost + "/" + relative, ec))
        entries.push_back(e);
    std::sort(entries.begin(), entries.end());
    for (const fs::directory_entry& e : entries) {
        const std::string child = relative + "/" + e.path().filename().string();
        if (e.is_symlink(ec) || !e.is_directory(ec)) {
            out.push_back(child);
            continue;
        }
        if (!recurse)
            continue;
        if (folders)
            out.push_back(child);
        AddFolderContents(sourceHost, child, recurse, folders, out);
    }
}

struct ArchiveEntry {
    std::string name;   // Windows form, folders with '\'
    bool folder = false;
};

std::vector<ArchiveEntry> ListEntries(const std::string& archive)
{
    std::vector<ArchiveEntry> out;
    ArchiveSearchRecord rec;
    for (int r = ArchiveFindFirst(archive.c_str(), rec); r == ArcListOk; r = ArchiveFindNext(rec)) {
        if (rec.Name[0] == 0)
            continue;
        ArchiveEntry e;
        e.name = rec.Name;
        e.folder = (rec.Attr & 0x10) != 0 || e.name.back() == '\\';
        if (e.folder && e.name.back() != '\\')
            e.name += '\\';
        out.push_back(std::move(e));
    }
    ArchiveFindClose(rec);
    return out;
}

bool IsBelow(const std::string& name, const std::string& folderWithSlash)
{
    return name.size() > folderWithSlash.size() &&
           strncasecmp(name.c_str(), folderWithSlash.c_str(), folderWithSlash.size()) == 0;
}

// One step of a run with its own list file (or names on the argv).
struct StepFactory {
    ExtProgram program;
    std::vector<std::unique_ptr<PackerListFile>> lists;

    // false: the list file could not be made.
    bool Add(ExtJob job, const std::vector<std::string>& names, const std::string& folder, std::vector<ExtStep>& steps)
    {
        if (ReadsListFile(program.syntax, job.op) && !names.empty()) {
            auto list = std::make_unique<PackerListFile>();
            if (!list->Create() || !list->Write(names))
                return false;
            job.listFile = list->HostName();
            lists.push_back(std::move(list));
        } else {
            job.names = names;
        }
        ExtStep step = BuildPackerStep(program, job);
        step.folder = folder;
        steps.push_back(std::move(step));
        return true;
    }
};

// No program here can do it: the start error of a missing program, then the packer options.
void NoProgram(HWND window)
{
    const std::unique_ptr<EngineProgress> progress = TheEngineQuestions().ShowBusy(0, std::string());
    RunPackerSteps(window, {ExtStep {}}, *progress);
    OpenPackerOptions();
}

// Runs the steps under a busy window, then deletes the list files on every path; a packer that
// could not start opens the packer options after that.
int RunSteps(HWND window, StepFactory& factory, const std::vector<ExtStep>& steps, int busyText, bool busyWanted)
{
    int code;
    {
        const std::unique_ptr<EngineProgress> busy =
            TheEngineQuestions().ShowBusy(busyWanted ? window : 0, Text(busyText));
        const bool runnable = std::none_of(steps.begin(), steps.end(), [](const ExtStep& s) { return s.argv.empty(); });
        // Nothing here can do it: the missing-program path.
        code = RunPackerSteps(window, runnable ? steps : std::vector<ExtStep> {ExtStep {}}, *busy);
    }
    factory.lists.clear();
    if (code == PackerNotStarted)
        OpenPackerOptions();
    return code;
}

// ---- the move into the target ----

struct MoveRun {
    std::string privateHost;
    std::string privateWin;
    std::string target;          // Windows folder with '\'
    std::size_t innerLength = 0;
    bool withPaths = true;
    BYTE* flags = nullptr;
    HWND window = 0;
    std::string archive;
    std::function<bool(const std::string& member, bool folder)> wanted;
    bool stopped = false;
    bool refused = false;
    EngineRun questions;  // the overwrite answers that hold for every file of the move
};

// Copies one file of the private folder into the target through the unpack gate. False: stop.
bool PlaceFile(MoveRun& run, const std::string& member, const std::string& hostFile)
{
    SearchRecord rec {};
    FsFindFirst((run.privateWin + member).c_str(), 0x27, rec);
    const bool found = LastFileError == 0;
    FsFindClose(rec);
    std::string target = MemberTargetPath(run.target, member, run.withPaths, run.innerLength);
    if (!found || target.size() <= run.target.size())
        return true;
    FitDosTargetName(target);
    const BYTE flags = run.flags != nullptr ? *run.flags : 0;
    int answer;
    while ((answer = ConfirmExtractOverwrite(run.questions, member, target, run.archive, rec.Size(), rec.Time,
                                             BYTE(rec.Attr | 0x20), flags, true)) == -9) {
    }
    if (answer == -10)
        return false;
    if (answer == 0)
        return true;
    const int in = open(hostFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return ReportUnpackResult(UnpackReadError, run.window, run.archive, target, false) == 0;
    UnpackOutput out;
    UnpackResult r = out.Create(target, run.target.size(), rec.Size());
    if (r == UnpackOk) {
        char buffer[65536];
        ssize_t n;
        while ((n = read(in, buffer, sizeof buffer)) > 0)
            if (!out.Write(buffer, std::size_t(n))) {
                r = UnpackWriteError;
                break;
            }
        if (n < 0)
            r = UnpackReadError;
    }
    close(in);
    if (r == UnpackOk) {
        out.SetTime(rec.Time);
        out.SetAttributes(WORD((rec.Attr & 0x07) | 0x20));
        if (!out.Commit())
            r = UnpackWriteError;
    } else {
        out.Discard();
    }
    if (r == UnpackUnsafeName) {
        run.refused = true;
        Refuse(run.window, 165, member);
        return true;
    }
    return ReportUnpackResult(r, run.window, run.archive, target, false) == 0;
}

void PlaceTree(MoveRun& run, const std::string& relative)
{
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (const fs::directory_entry& e : fs::directory_iterator(run.privateHost + relative, ec))
        entries.push_back(e);
    std::sort(entries.begin(), entries.end());
    for (const fs::directory_entry& e : entries) {
        if (run.stopped)
            return;
        const std::string rel = relative + "/" + e.path().filename().string();
        const std::string member = Backslashed(rel.substr(1));
        if (e.is_symlink(ec)) {
            // A link the program made is never followed nor placed.
            run.refused = true;
            Refuse(run.window, 165, member);
            continue;
        }
        if (e.is_directory(ec)) {
            if (run.withPaths && run.wanted(member + "\\", true)) {
                const std::string target = MemberTargetPath(run.target, member + "\\", true, run.innerLength);
                if (target.size() > run.target.size() && MakeUnpackFolder(target, run.target.size(), 0x10) != UnpackOk) {
                    run.refused = true;
                    Refuse(run.window, 165, member);
                    continue;
                }
            }
            PlaceTree(run, rel);
            continue;
        }
        if (!e.is_regular_file(ec) || !run.wanted(member, false))
            continue;
        if (!PlaceFile(run, member, e.path().string()))
            run.stopped = true;
    }
}

// Whole-archive runs: a name's last component against the mask list.
bool MatchesMask(const std::string& mask, const std::string& member)
{
    if (mask.empty() || mask == "*.*" || mask == "*")
        return true;
    std::string part = member;
    if (!part.empty() && part.back() == '\\')
        part.pop_back();
    const std::size_t cut = part.rfind('\\');
    return MatchMaskList(mask.c_str(), part.substr(cut == std::string::npos ? 0 : cut + 1).c_str());
}

ExtJob UnpackJob(const ExtUnpackRequest& r, const std::string& archiveHost, const std::string& privateHost)
{
    ExtJob job;
    job.op = r.target.empty() ? ExtOp::Test : ExtOp::Extract;
    job.archive = archiveHost;
    job.target = privateHost;
    job.options = SplitPackerOptions(r.options);
    job.password = r.password;
    job.withPaths = true;   // the private folder mirrors the archive; the move applies the choice
    job.overwrite = true;   // a fresh folder: nothing of the user's is there to keep
    job.multiVolume = r.multiVolume;
    return job;
}

// The names a step hands to the program: every file member (folders come with their files).
// False when a name cannot go to the program (a line break in it: it would become another
// name); that entry is reported. With exact, a name the program would read as a wider pattern
// is left out rather than widened.
bool MemberNames(HWND window, ExtSyntax syntax, const std::vector<std::string>& members, bool exact,
                 std::vector<std::string>& names)
{
    names.clear();
    for (const std::string& m : members) {
        if (m.empty() || m.back() == '\\')
            continue;
        if (HasLineBreak(m)) {
            Refuse(window, 608, " " + m);
            return false;
        }
        std::string name;
        if (!ProgramName(syntax, ExtOp::Extract, Slashed(m), false, name)) {
            if (exact)
                continue;
            name = Slashed(m);   // a wider match only unpacks more into the private folder
        }
        names.push_back(name);
    }
    return true;
}

// What the stored names allow before an outside program unpacks anything.
struct StoredNameCheck {
    bool stop = false;                  // nothing may run
    bool narrowed = false;              // only `members` may be asked for, each by its exact name
    std::vector<std::string> members;
};

// Whether a name is one of the unsafe names or a folder above one (a program that takes a
// folder's name takes what lies below it).
bool LeadsToUnsafe(const std::string& name, const std::vector<std::string>& unsafe)
{
    return std::any_of(unsafe.begin(), unsafe.end(), [&](const std::string& u) {
        return strcasecmp(u.c_str(), name.c_str()) == 0 || IsBelow(u, WithSlash(name));
    });
}

// The stored names of the archive (each volume of an ARJ set) pass the unpack gate before an
// outside program runs: a program that keeps a ".." in the middle of a name, or a root, would
// write outside its private folder, where no later check can undo it. Each refused name is
// reported with the gate's message. When some are refused, the program is asked for the others by
// their exact names only (none of them a folder above a refused one); a program that takes no
// names (unar) does not run. An archive that cannot be listed is not handed over either.
StoredNameCheck CheckStoredNames(const ExtUnpackRequest& r, ExtSyntax syntax)
{
    StoredNameCheck check;
    std::vector<ArchiveEntry> safe;
    std::vector<std::string> unsafe;
    const std::vector<std::string> parts =
        r.multiVolume ? ArjVolumeParts(r.archive) : std::vector<std::string> {r.archive};
    for (const std::string& part : parts) {
        ArchiveSearchRecord rec;
        int answer = ArchiveFindFirst(part.c_str(), rec);
        if (answer != ArcListOk && answer != ArcListEnd) {
            ArchiveFindClose(rec);
            Refuse(r.window, 161);
            check.stop = true;
            return check;
        }
        for (; answer == ArcListOk; answer = ArchiveFindNext(rec)) {
            if (rec.Name[0] == 0)
                continue;
            std::string name = rec.Name;
            if (rec.UnsafeName || IsUnsafeMemberPath(name)) {
                unsafe.push_back(name);
                continue;
            }
            ArchiveEntry e;
            e.folder = (rec.Attr & 0x10) != 0 || name.back() == '\\';
            if (e.folder && name.back() != '\\')
                name += '\\';
            e.name = std::move(name);
            safe.push_back(std::move(e));
        }
        ArchiveFindClose(rec);
    }
    if (unsafe.empty())
        return check;
    for (const std::string& u : unsafe)
        Refuse(r.window, 165, u);
    if (syntax == ExtSyntax::Unar || syntax == ExtSyntax::None) {
        check.stop = true;
        return check;
    }
    check.narrowed = true;
    for (const ArchiveEntry& e : safe) {
        if (e.folder || LeadsToUnsafe(e.name, unsafe))
            continue;
        const bool asked = r.members.empty()
                               ? MatchesMask(r.mask, e.name)
                               : std::any_of(r.members.begin(), r.members.end(), [&](const std::string& m) {
                                     return strcasecmp(m.c_str(), e.name.c_str()) == 0 ||
                                            (!m.empty() && m.back() == '\\' && IsBelow(e.name, m));
                                 });
        if (asked)
            check.members.push_back(e.name);
    }
    check.stop = check.members.empty();
    return check;
}

}  // namespace

std::vector<std::string> SplitPackerOptions(const std::string& options)
{
    if (options.find_first_not_of(" \t") == std::string::npos)
        return {};
    std::vector<std::string> words = kvwin::SplitCommandLine("x " + options);
    words.erase(words.begin());
    return words;
}

int ExternalPackFiles(const PackDriverArgs& args, PackerTypeCode type, const std::string& options)
{
    const ExtProgram program = ResolvePackerProgram(type, false);
    if (program.syntax == ExtSyntax::None) {
        NoProgram(args.Window);
        return 1;
    }
    const std::string sourceWin = args.SourceFolder.empty() ? CurrentFolder() : args.SourceFolder;
    const auto sourceHost = kvhost::HostPathOf(sourceWin);
    const auto archiveHost = kvhost::HostPathOf(args.Archive);
    if (!sourceHost || !archiveHost) {
        Refuse(args.Window, 608);
        return 1;
    }
    ExtJob job;
    job.op = args.Mode == PackModeMove ? ExtOp::Move : ExtOp::Add;
    job.archive = *archiveHost;
    job.options = SplitPackerOptions(options);
    job.password = args.Password;
    job.withPaths = args.WithPaths;
    job.innerFolder = Slashed(args.InnerFolder);
    // The names, relative to the source folder; folders as their contents (zip also stores the
    // folders themselves; lha would walk a folder it is given).
    const bool zipFolders = program.syntax == ExtSyntax::Zip;
    std::vector<std::string> names;
    if (args.List != nullptr)
        for (const PackListEntry& e : *args.List) {
            std::string rel;
            if (!HostRelative(*sourceHost, sourceWin, e.Name, rel)) {
                Refuse(args.Window, 608, " " + e.Name);
                return 1;
            }
            job.hiddenSystem = job.hiddenSystem || (e.Attr & 0x06) != 0;
            struct stat st {};
            const bool folder = lstat((*sourceHost + "/" + rel).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            if (!folder) {
                names.push_back(rel);
                continue;
            }
            if (zipFolders)
                names.push_back(rel);
            AddFolderContents(*sourceHost, rel, args.Recurse, zipFolders, names);
        }
    for (std::string& n : names) {
        std::string as;
        if (!ProgramName(program.syntax, job.op, n, true, as)) {
            Refuse(args.Window, 608, " " + n);
            return 1;
        }
        n = as;
    }
    StepFactory factory {program, {}};
    std::vector<ExtStep> steps;
    if (program.syntax == ExtSyntax::Lha && !args.WithPaths) {
        // lha always stores the path it is given: each folder's files are packed from that folder.
        std::map<std::string, std::vector<std::string>> byFolder;
        for (const std::string& n : names) {
            const std::size_t cut = n.rfind('/');
            byFolder[cut == std::string::npos ? "" : n.substr(0, cut)].push_back(
                cut == std::string::npos ? n : n.substr(cut + 1));
        }
        for (const auto& [folder, inFolder] : byFolder)
            factory.Add(job, inFolder, folder.empty() ? *sourceHost : *sourceHost + "/" + folder, steps);
    } else if (!factory.Add(job, names, *sourceHost, steps)) {
        BeepRefused();
        return 1;
    }
    int code = RunSteps(args.Window, factory, steps, 163, true);
    if (code == PackerNotStarted)
        return 1;
    code = NormalizeExitCode(type, code);
    DeselectActivePanelEntries();
    PostMessage(MainFormHandle(), WM_REREADPANELS, 3, 0);
    PackerExitMessage(args.Window, type, code, program.syntax);
    return code;
}

int ExternalDeleteEntries(PackerTypeCode type, const std::string& archive, const std::vector<std::string>& names,
                          HWND window)
{
    const ExtProgram program = ResolvePackerProgram(type, false);
    if (program.syntax == ExtSyntax::None) {
        NoProgram(window);
        return 1;
    }
    const auto archiveHost = kvhost::HostPathOf(archive);
    if (!archiveHost)
        return 1;
    // Folders stand for every entry below them: each goes by its own literal name.
    std::vector<std::string> wanted;
    bool anyFolder = false;
    for (const std::string& n : names)
        if (!n.empty() && n.back() == '\\')
            anyFolder = true;
    const std::vector<ArchiveEntry> all = anyFolder ? ListEntries(archive) : std::vector<ArchiveEntry> {};
    for (const std::string& n : names) {
        if (n.empty() || n.back() != '\\') {
            wanted.push_back(n);
            continue;
        }
        for (const ArchiveEntry& e : all)
            if ((IsBelow(e.name, n) || strcasecmp(e.name.c_str(), n.c_str()) == 0) &&
                (!e.folder || program.syntax == ExtSyntax::Zip))
                wanted.push_back(e.name);
    }
    std::vector<std::string> list;
    for (const std::string& n : wanted) {
        std::string as;
        if (!ProgramName(program.syntax, ExtOp::Delete, Slashed(n), false, as)) {
            Refuse(window, 608, " " + n);
            return 1;
        }
        list.push_back(as);
    }
    ExtJob job;
    job.op = ExtOp::Delete;
    job.archive = *archiveHost;
    StepFactory factory {program, {}};
    std::vector<ExtStep> steps;
    const std::string folder = archiveHost->substr(0, archiveHost->rfind('/') + 1);
    if (!factory.Add(job, list, folder, steps)) {
        BeepRefused();
        return 1;
    }
    int code = RunSteps(window, factory, steps, 164, true);
    if (code == PackerNotStarted)
        return 1;
    code = NormalizeExitCode(type, code);
    SendMessage(MainFormHandle(), WM_REREADPANELS, 3, 0);
    PackerExitMessage(window, type, code, program.syntax);
    PostMessage(MainFormHandle(), WM_REREADPANELS, 3, 0);
    return code;
}

bool ExternalUnpack(const ExtUnpackRequest& r)
{
    const ExtProgram program = ResolvePackerProgram(r.type, true);
    if (program.syntax == ExtSyntax::None) {
        NoProgram(r.window);
        return false;
    }
    const auto archiveHost = kvhost::HostPathOf(r.archive);
    if (!archiveHost)
        return false;
    const bool testing = r.target.empty();
    PrivateFolder unpacked;
    if (!testing && !unpacked.Make()) {
        BeepRefused();
        return false;
    }
    const ExtJob job = UnpackJob(r, *archiveHost, unpacked.Host());
    StoredNameCheck check;
    if (!testing) {
        check = CheckStoredNames(r, program.syntax);
        if (check.stop)
            return false;
    }
    const std::vector<std::string>& members = check.narrowed ? check.members : r.members;
    // lha and unar take no list: they unpack the whole archive and the move picks the entries.
    // Names the gate refused leave only exact names to ask for, which lha takes too.
    const bool byName = check.narrowed ||
                        (!members.empty() && program.syntax != ExtSyntax::Lha && program.syntax != ExtSyntax::Unar);
    const std::vector<std::string> folderSteps = check.narrowed ? std::vector<std::string> {} : r.folderSteps;
    StepFactory factory {program, {}};
    std::vector<ExtStep> steps;
    bool made = true;
    std::vector<std::string> names;
    if (testing || !byName) {
        made = factory.Add(job, {}, "", steps);
    } else {
        // Folders selected inside a subfolder: one step each, then the files.
        for (const std::string& folder : folderSteps) {
            std::vector<std::string> below;
            for (const std::string& m : members)
                if (IsBelow(m, folder))
                    below.push_back(m);
            if (!MemberNames(r.window, program.syntax, below, check.narrowed, names))
                return false;
            made = made && factory.Add(job, names, "", steps);
        }
        std::vector<std::string> rest;
        for (const std::string& m : members)
            if (std::none_of(folderSteps.begin(), folderSteps.end(),
                             [&](const std::string& f) { return IsBelow(m, f); }))
                rest.push_back(m);
        if (!MemberNames(r.window, program.syntax, rest, check.narrowed, names))
            return false;
        if (check.narrowed && names.empty())
            return false;
        if (!names.empty() || steps.empty())
            made = made && factory.Add(job, names, "", steps);
    }
    if (!made) {
        BeepRefused();
        return false;
    }
    int code = RunSteps(r.window, factory, steps, 162, r.busyWindow);
    if (code == PackerNotStarted)
        return false;
    code = NormalizeExitCode(r.type, code);
    PackerExitMessage(r.window, r.type + 1000, code, program.syntax);
    if (code != 0 || testing)
        return code == 0;
    // What the program unpacked goes into the target through the gate.
    MoveRun run;
    run.privateHost = unpacked.Host();
    run.privateWin = WithSlash(unpacked.Windows());
    run.target = WithSlash(r.target);
    run.innerLength = r.innerLength;
    run.withPaths = r.withPaths;
    run.flags = r.flags;
    run.window = r.window;
    run.archive = r.archive;
    if (r.members.empty()) {
        run.wanted = [&](const std::string& member, bool) { return MatchesMask(r.mask, member); };
    } else {
        run.wanted = [&](const std::string& member, bool) {
            return std::any_of(r.members.begin(), r.members.end(), [&](const std::string& m) {
                return strcasecmp(m.c_str(), member.c_str()) == 0 || (m.back() == '\\' && IsBelow(member, m));
            });
        };
    }
    PlaceTree(run, "");
    return !run.stopped;
}

std::vector<std::string> ArjVolumeParts(const std::string& archive)
{
    std::vector<std::string> parts {archive};
    for (std::string part = NextArjVolumeName(archive); !part.empty(); part = NextArjVolumeName(part)) {
        SearchRecord rec {};
        FsFindFirst(part.c_str(), 0x27, rec);
        const bool found = LastFileError == 0;
        FsFindClose(rec);
        if (!found)
            break;
        parts.push_back(part);
    }
    return parts;
}

bool UnpackFoldersByBatch(const ExtUnpackRequest& r)
{
    return ExternalUnpack(r);
}

bool ExternalRepack(PackerTypeCode type, const std::string& copyName, const std::string& archive,
                    const std::string& innerFolder, HWND window, const std::string& password,
                    const std::string& copyFolder)
{
    const ExtProgram program = ResolvePackerProgram(type, false);
    if (program.syntax == ExtSyntax::None) {
        NoProgram(window);
        return false;
    }
    const std::string tempWin = copyFolder.empty() ? GetArchiveTempDir() : copyFolder;
    const auto tempHost = kvhost::HostPathOf(tempWin);
    const auto archiveHost = kvhost::HostPathOf(archive);
    if (!tempHost || !archiveHost)
        return false;
    std::string rel;
    if (!HostRelative(*tempHost, tempWin, copyName, rel))
        return false;
    std::string name;
    if (!ProgramName(program.syntax, ExtOp::Add, rel, true, name)) {
        Refuse(window, 608, " " + copyName);
        return false;
    }
    ExtJob job;
    job.op = ExtOp::Add;
    job.archive = *archiveHost;
    job.password = password;
    job.innerFolder = Slashed(innerFolder);
    StepFactory factory {program, {}};
    std::vector<ExtStep> steps;
    if (!factory.Add(job, {name}, *tempHost, steps)) {
        BeepRefused();
        return false;
    }
    int code = RunSteps(window, factory, steps, 163, true);
    if (code == PackerNotStarted)
        return false;
    code = NormalizeExitCode(type, code);
    SendMessage(MainFormHandle(), WM_REREADPANELS, 3, 0);
    PackerExitMessage(window, type, code, program.syntax);
    return code == 0;
}
