// The outside packers' programs, command templates and list files.
#include "archive/extpack.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <strings.h>
#include <unistd.h>

#include "archive/packset.h"
#include "foundation/fileio.h"
#include "platform/host/hostpath.h"
#include "platform/win16/process.h"

namespace {

// Cuts at the last '/' or '\', so host and Windows paths both work, then lowers the case and drops
// a trailing ".exe": "C:\BIN\7ZA.EXE" gives "7za". The size test keeps a name that is nothing but
// ".exe" from becoming empty.
std::string LowerBaseName(const std::string& program)
{
    std::string base = program.substr(program.find_last_of("/\\") == std::string::npos
                                          ? 0
                                          : program.find_last_of("/\\") + 1);
    for (char& c : base)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".exe") == 0)
        base.resize(base.size() - 4);
    return base;
}

// %NAME% references of a setting replaced by the environment's values (unknown ones by nothing).
std::string ExpandVariables(const std::string& text)
{
    // One pass from left to right: a value put in is not searched again, so a '%' inside an
    // environment value stays as it is.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t close = text[i] == '%' ? text.find('%', i + 1) : std::string::npos;
        // A '%' with no partner, or directly followed by another one, is copied as text. Only that
        // one character is used up, so in "%%TEMP%" the second '%' still opens the reference TEMP.
        if (close == std::string::npos || close == i + 1) {
            out += text[i];
            continue;
        }
        const char* value = std::getenv(text.substr(i + 1, close - i - 1).c_str());
        out += value != nullptr ? value : "";
        i = close;
    }
    return out;
}

// A name with a '/' is tested as it stands and PATH is not searched; a bare name is tried in each
// PATH folder in turn.
bool FoundInPath(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The test is <= so that an empty last entry counts too: for "/usr/bin:" the second round
    // starts at 9, the length, and looks in ".", since an empty PATH entry means the current
    // folder.
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        if (access((dir + "/" + name).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The fallback when SyntaxOfProgram does not know the program's name: a renamed or wrapped packer
// is then spoken to in the usual language of its archive kind. UC2 and ACE have a language for
// reading alone, that of 7z.
ExtSyntax DefaultSyntax(PackerTypeCode type, bool unpacking)
{
    switch (type) {
    case PackerZip:
    case PackerZipInternal:
    case PackerZipExternal: return unpacking ? ExtSyntax::Unzip : ExtSyntax::Zip;
    case PackerArj: return ExtSyntax::Arj;
    case PackerLzh: return ExtSyntax::Lha;
    case PackerRar: return ExtSyntax::Rar;
    case PackerUc2:
    case PackerAce: return unpacking ? ExtSyntax::SevenZip : ExtSyntax::None;
    default: return ExtSyntax::None;
    }
}

// ZIP has two settings because packing and unpacking are done by separate programs; the other
// kinds use one key for both directions. A null result means the kind has no outside packer, and
// ResolvePackerProgram then returns an empty program with syntax None.
const char* SettingKey(PackerTypeCode type, bool unpacking)
{
    switch (type) {
    case PackerZip:
    case PackerZipInternal:
    case PackerZipExternal: return unpacking ? "UnZIP" : "ZIP";
    case PackerArj: return "ARJ";
    case PackerLzh: return "LHA";
    case PackerRar: return "RAR";
    case PackerUc2: return "UC2";
    case PackerAce: return "ACE";
    default: return nullptr;
    }
}

// The operations that change the archive. Extract and Test only read it.
bool Writes(ExtOp op) { return op == ExtOp::Add || op == ExtOp::Move || op == ExtOp::Delete; }

void Append(std::vector<std::string>& to, const std::vector<std::string>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

// The whole base name must match, so "7z" is found but "7z-new" is not and leads to DefaultSyntax.
// The name outranks the archive kind: "7z" set as the unpacker of ZIP files is given 7z's
// switches, not unzip's.
ExtSyntax SyntaxOfProgram(const std::string& program)
{
    const std::string base = LowerBaseName(program);
    static const struct {
        const char* name;
        ExtSyntax syntax;
    } known[] = {{"zip", ExtSyntax::Zip},       {"unzip", ExtSyntax::Unzip},   {"arj", ExtSyntax::Arj},
                 {"arj32", ExtSyntax::Arj},     {"lha", ExtSyntax::Lha},       {"lhasa", ExtSyntax::Lha},
                 {"jlha", ExtSyntax::Lha},      {"rar", ExtSyntax::Rar},       {"unrar", ExtSyntax::Rar},
                 {"unar", ExtSyntax::Unar},     {"7z", ExtSyntax::SevenZip},   {"7za", ExtSyntax::SevenZip},
                 {"7zr", ExtSyntax::SevenZip},  {"7zz", ExtSyntax::SevenZip}};
    for (const auto& k : known)
        if (base == k.name)
            return k.syntax;
    return ExtSyntax::None;
}

ExtProgram ResolvePackerProgram(PackerTypeCode type, bool unpacking)
{
    ExtProgram p;
    const char* key = SettingKey(type, unpacking);
    if (key == nullptr)
        return p;
    // Variables are expanded before the split, so a value with unquoted spaces falls apart into
    // several words. The first word is the program and the rest become switches that
    // BuildPackerStep puts in front of its own.
    const std::vector<std::string> words = kvwin::SplitCommandLine(ExpandVariables(PackerProgram(key)));
    if (words.empty() || words[0].empty())
        return p;
    p.program = kvwin::HostArgument(words[0]);
    p.switches.assign(words.begin() + 1, words.end());
    p.syntax = SyntaxOfProgram(p.program);
    if (p.syntax == ExtSyntax::None)
        p.syntax = DefaultSyntax(type, unpacking);
    // The unpack-only programs stand in for a missing default.
    if (unpacking && !FoundInPath(p.program)) {
        // Only the bare names "lha" and "rar" are replaced; a setting with a path stays as written
        // and fails at the start if nothing is there. lhasa shares lha's syntax, whereas unar
        // needs its own language set along with the name.
        if (p.program == "lha" && FoundInPath("lhasa"))
            p.program = "lhasa";
        else if (p.program == "rar" && FoundInPath("unar")) {
            p.program = "unar";
            p.syntax = ExtSyntax::Unar;
        }
    }
    // The unpack-only programs cannot write an archive; nothing on Linux writes UC2 or ACE.
    if (!unpacking && (p.syntax == ExtSyntax::Unzip || p.syntax == ExtSyntax::Unar ||
                       ((type == PackerUc2 || type == PackerAce) && p.syntax == ExtSyntax::SevenZip)))
        p.syntax = ExtSyntax::None;
    // zip cannot unpack, so a zip program set as the unpacker is refused here rather than started
    // with the wrong switches.
    if (unpacking && p.syntax == ExtSyntax::Zip)
        p.syntax = ExtSyntax::None;
    return p;
}

// Must agree with BuildPackerStep: where this is true the names have to be in job.listFile,
// otherwise in job.names. Tests take no list because their commands name the archive alone and so
// cover all of it.
bool ReadsListFile(ExtSyntax syntax, ExtOp op)
{
    switch (syntax) {
    case ExtSyntax::Zip: return Writes(op);
    case ExtSyntax::Arj:
    case ExtSyntax::Rar:
    case ExtSyntax::SevenZip: return op != ExtOp::Test;
    default: return false;
    }
}

bool HasLineBreak(const std::string& name)
{
    // The length 3 is needed: built from the bare literal, the string would end before the zero
    // byte and that character would go unnoticed.
    return name.find_first_of(std::string("\n\r\0", 3)) != std::string::npos;
}

// hostFile tells a file on disk, where "./" may be put in front, from an entry inside the archive,
// whose stored name has to match and so gets no prefix. Use out only after a true result; on false
// it still holds the unchanged name.
bool ProgramName(ExtSyntax syntax, ExtOp op, const std::string& name, bool hostFile, std::string& out)
{
    out = name;
    // A line break would end the name in a list file and start another one there; no program
    // here reads such a name back as one.
    if (name.empty() || HasLineBreak(name))
        return false;
    switch (syntax) {
    case ExtSyntax::Zip:
        if (hostFile) {
            // zip reads its list literally (-nw); "./" keeps a leading '-' a name.
            if (name[0] == '-')
                out = "./" + name;
            return true;
        }
        out.clear();
        // The names of a deletion: "a[1].txt" becomes "a\[1\].txt", which matches that one entry
        // only. strchr would also find a zero byte, its own terminator, but HasLineBreak has
        // already refused such names.
        for (char c : name) {   // zip -d matches patterns: a backslash escapes
            if (std::strchr("\\*?[]", c) != nullptr)
                out += '\\';
            out += c;
        }
        return true;
    case ExtSyntax::Unzip:
        out.clear();
        for (std::size_t i = 0; i < name.size(); ++i) {
            // A class holding just '-' matches the same character but no longer looks like a
            // switch: "-x*.txt" becomes "[-]x\*.txt".
            if (i == 0 && name[0] == '-') {
                out += "[-]";   // unzip reads switches anywhere on its line
                continue;
            }
            if (std::strchr("\\*?[]", name[i]) != nullptr)
                out += '\\';
            out += name[i];
        }
        return true;
    case ExtSyntax::Arj:
    case ExtSyntax::Rar:
        // Both read every name as a pattern of '*' and '?' and know no escape.
        if (name.find_first_of("*?") != std::string::npos)
            return false;
        if (hostFile && name[0] == '-')
            out = "./" + name;
        return true;
    case ExtSyntax::Lha:
        // lha takes switches only in its first word and matches names literally.
        return true;
    case ExtSyntax::SevenZip:
        // Read with -spd: literal names.
        if (hostFile && name[0] == '-')
            out = "./" + name;
        return true;
    // unar ends up here as well: BuildPackerStep hands it no names at all, so a selection cannot
    // be expressed for it and it unpacks the whole archive.
    default: return (void)op, false;
    }
}

// Each argument vector starts with the program and the switches of its setting, then come the
// operation, the typed options, the archive and the names. withPaths counts only for Add and Move;
// extraction keeps the stored paths. The returned step has no folder, so for names relative to a
// folder the caller must fill that in before running it.
ExtStep BuildPackerStep(const ExtProgram& program, const ExtJob& job)
{
    ExtStep step;
    std::vector<std::string> a;
    a.push_back(program.program);
    Append(a, program.switches);
    const bool list = !job.listFile.empty();
    const bool pw = !job.password.empty();
    switch (program.syntax) {
    case ExtSyntax::Zip:
        // Add and Move read names literally through -nw. Delete has no such switch here, which is
        // why ProgramName escapes the names of entries but not those of host files.
        if (job.op == ExtOp::Add || job.op == ExtOp::Move) {
            Append(a, {"-q", "-nw"});
            if (!job.withPaths)
                a.push_back("-j");
            if (job.op == ExtOp::Move)
                a.push_back("-m");
            if (pw)
                Append(a, {"-P", job.password});
        } else if (job.op == ExtOp::Delete) {
            Append(a, {"-q", "-d"});
        } else {
            return {};
        }
        Append(a, job.options);
        // "-@" makes zip read the names from standard input, so the list file becomes the input of
        // the step instead of an argument.
        Append(a, {job.archive, "-@"});
        step.input = job.listFile;
        break;
    case ExtSyntax::Unzip:
        // One of -o and -n is always given: without them unzip asks about each existing file, and
        // its standard input has no answer to offer.
        if (job.op == ExtOp::Extract)
            Append(a, {"-q", job.overwrite ? "-o" : "-n"});
        else if (job.op == ExtOp::Test)
            Append(a, {"-q", "-t"});
        else
            return {};
        if (pw)
            Append(a, {"-P", job.password});
        Append(a, job.options);
        a.push_back(job.archive);
        // With no names unzip takes the whole archive. The names must stand behind the archive,
        // since the first word that is not a switch is read as the archive.
        Append(a, job.names);
        if (job.op == ExtOp::Extract)
            Append(a, {"-d", job.target});
        break;
    case ExtSyntax::Arj:
        switch (job.op) {
        case ExtOp::Add:
        case ExtOp::Move:
            Append(a, {job.op == ExtOp::Add ? "a" : "m", "-y"});
            if (!job.withPaths)
                a.push_back("-e");
            if (job.hiddenSystem)
                a.push_back("-a");
            break;
        case ExtOp::Delete: Append(a, {"d", "-y", "-p1"}); break;
        case ExtOp::Extract: Append(a, {"x", "-y", "-p1"}); if (!job.overwrite) a.push_back("-n"); break;
        case ExtOp::Test: Append(a, {"t", "-y"}); break;
        }
        if (job.multiVolume && (job.op == ExtOp::Extract || job.op == ExtOp::Test))
            a.push_back("-v");
        if (pw)
            a.push_back("-g" + job.password);
        Append(a, job.options);
        a.push_back(job.archive);
        // The closing '/' marks the word as a folder instead of one more name: "/tmp/k" is passed
        // as "/tmp/k/". The empty test comes first because back() must not be called on an empty
        // string.
        if (job.op == ExtOp::Extract)
            a.push_back(job.target.empty() || job.target.back() == '/' ? job.target : job.target + "/");
        if (list && job.op != ExtOp::Test)
            a.push_back("!" + job.listFile);
        break;
    case ExtSyntax::Lha: {
        // Every switch goes into the command word; typed options join it without their '-'.
        std::string word;
        switch (job.op) {
        case ExtOp::Add: word = "aq"; break;
        case ExtOp::Move: word = "mq"; break;
        case ExtOp::Delete: word = "dq"; break;
        case ExtOp::Extract: word = job.overwrite ? "xqf" : "xq"; break;
        case ExtOp::Test: word = "tq"; break;
        }
        // Leading '-' and '/' are dropped from each option; one made of nothing else adds nothing,
        // as substr then starts at its end.
        for (const std::string& o : job.options)
            word += o.substr(o.find_first_not_of("-/") == std::string::npos ? o.size() : o.find_first_not_of("-/"));
        // "w=" takes the rest of the word as its path, so it has to come last. Extracting with
        // overwrite, the option "-v" and the target "/tmp/k" gives "xqfvw=/tmp/k".
        if (job.op == ExtOp::Extract)
            word += "w=" + job.target;
        a.push_back(word);
        a.push_back(job.archive);
        Append(a, job.names);
        break;
    }
    case ExtSyntax::Rar:
        switch (job.op) {
        case ExtOp::Add:
        case ExtOp::Move:
            Append(a, {job.op == ExtOp::Add ? "a" : "m", "-c-", "-y"});
            if (!job.withPaths)
                a.push_back("-ep");
            if (!job.innerFolder.empty())
                a.push_back("-ap" + job.innerFolder);
            break;
        case ExtOp::Delete: Append(a, {"d", "-c-", "-y"}); break;
        case ExtOp::Extract: Append(a, {"x", "-c-", "-y", job.overwrite ? "-o+" : "-o-"}); break;
        case ExtOp::Test: Append(a, {"t", "-y"}); break;
        }
        // "-p-" tells rar not to ask for a password. Without it an encrypted archive would lead to
        // a question nobody can answer, as the packer runs without a console.
        a.push_back(pw ? "-p" + job.password : "-p-");
        Append(a, job.options);
        a.push_back(job.archive);
        if (list && job.op != ExtOp::Test)
            a.push_back("@" + job.listFile);
        if (job.op == ExtOp::Extract)
            a.push_back(job.target.empty() || job.target.back() == '/' ? job.target : job.target + "/");
        break;
    case ExtSyntax::Unar:
        if (job.op == ExtOp::Extract) {
            Append(a, {"-q", "-D", job.overwrite ? "-f" : "-s", "-o", job.target});
        } else if (job.op == ExtOp::Test) {
            // unar's own tester, beside it.
            const std::size_t slash = program.program.rfind('/');
            // The vector is assigned anew, so the switches from the setting, meant for unar, are
            // dropped as well. "/usr/bin/unar" becomes "/usr/bin/lsar" and a bare "unar" becomes
            // "lsar", to be looked up in PATH.
            a = {slash == std::string::npos ? std::string("lsar") : program.program.substr(0, slash + 1) + "lsar",
                 "-t"};
        } else {
            return {};
        }
        if (pw)
            Append(a, {"-p", job.password});
        Append(a, job.options);
        a.push_back(job.archive);
        break;
    case ExtSyntax::SevenZip:
        // 7z wants the folder joined to -o without a space. -aoa overwrites and -aos skips
        // existing files, so it does not stop to ask. Only reading is offered; the other
        // operations give an empty argv.
        if (job.op == ExtOp::Extract)
            Append(a, {"x", "-y", "-bd", job.overwrite ? "-aoa" : "-aos", "-o" + job.target});
        else if (job.op == ExtOp::Test)
            Append(a, {"t", "-y", "-bd"});
        else
            return {};
        if (pw)
            a.push_back("-p" + job.password);
        Append(a, job.options);
        a.push_back(job.archive);
        // -spd turns wildcard matching off, which ProgramName relies on when it passes '*' and '?'
        // through unescaped for 7z.
        if (list && job.op == ExtOp::Extract)
            Append(a, {"-spd", "@" + job.listFile});
        break;
    case ExtSyntax::None: return {};
    }
    step.argv = std::move(a);
    return step;
}

// ---- list files ----

bool PackerListFile::Create()
{
    // An object used a second time first removes its earlier file, whose name would be lost below.
    Delete();
    char name[MAX_PATH + 1] = {};
    if (FsGetTempFileName(0, "CMD", 0, name) == 0)
        return false;
    const auto host = kvhost::HostPathOf(name);
    if (!host) {
        return false;
    }
    // Both names are set only once everything has worked. After a failure they are empty, and
    // Write refuses to run.
    windows_ = name;
    host_ = *host;
    return true;
}

// Replaces what the file held. The names must have come through ProgramName or HasLineBreak
// before, because a line break inside one would make two entries of it.
bool PackerListFile::Write(const std::vector<std::string>& lines)
{
    if (host_.empty())
        return false;
    std::ofstream out(host_, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines)
        out << line << '\n';
    // Closing before the check brings out errors that show only when the buffer is flushed, such
    // as a full disk. A failed open is caught by the same check, since the stream keeps its fail
    // state.
    out.close();
    return !out.fail();
}

// May be called repeatedly: the cleared names turn the next call, for instance the one from the
// destructor, into nothing. Call it only when the packer has ended, as the packer may still be
// reading the list.
void PackerListFile::Delete()
{
    if (!host_.empty())
        unlink(host_.c_str());
    host_.clear();
    windows_.clear();
}
