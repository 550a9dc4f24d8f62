// The outside packers: the Linux programs the [Packer] settings name (zip, unzip, arj, lha or lhasa,
// rar or unar, 7z), the command templates that turn an operation into their argument vectors, the
// list files that carry the names, and the table of their exit codes.
//
// Nothing here goes through a shell: every command is an argument vector started by the process
// layer, with no console (empty standard input, output discarded). Names reach a program literally:
// list files hold host names relative to the working folder, a leading '-' as "./-", and names a
// program reads as patterns are escaped for it (or refused where it knows no escape).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/arctype.h"
#include "platform/win16/wintypes.h"

// The command language a packer program speaks (taken from the program's name, else the kind's).
enum class ExtSyntax { None, Zip, Unzip, Arj, Lha, Rar, Unar, SevenZip };

struct ExtProgram {
    std::string program;               // argv[0]: a bare name looked up in PATH, or a host path
    std::vector<std::string> switches;  // written behind the program in its setting
    ExtSyntax syntax = ExtSyntax::None;
};

// The program of a kind for packing, moving, deleting and repacking (unpacking false) or for
// unpacking and testing. lha unpacks with lhasa and rar with unar when the configured default is
// missing. syntax None: no program on this system can do it (UC2 and ACE cannot be written).
ExtProgram ResolvePackerProgram(PackerTypeCode type, bool unpacking);
// The language of a program name ("/usr/bin/7za" -> SevenZip); None for an unknown name.
ExtSyntax SyntaxOfProgram(const std::string& program);

enum class ExtOp { Add, Move, Delete, Extract, Test };

// One outside operation. Paths are host paths.
struct ExtJob {
    ExtOp op = ExtOp::Add;
    std::string archive;
    std::string target;                 // Extract: the (private) folder the program unpacks into
    std::string listFile;               // host path of the list file; empty: names on the argv
    std::vector<std::string> names;     // names given on the argv (already escaped)
    std::vector<std::string> options;   // typed behind the target, split by the Windows rules
    std::string password;
    std::string innerFolder;            // RAR: the folder inside the archive to add to
    bool withPaths = true;
    bool overwrite = true;
    bool hiddenSystem = false;
    bool multiVolume = false;           // ARJ: the archive starts a multi-volume set
};

// One step of a command: the folder it runs in (host; empty = current), its argv, and the host
// file that becomes its standard input (empty: an empty input).
struct ExtStep {
    std::string folder;
    std::vector<std::string> argv;
    std::string input;
};

// The template of the program's language for the job. An empty argv: the program cannot do it.
ExtStep BuildPackerStep(const ExtProgram& program, const ExtJob& job);
// Whether the language reads its names from a list file (else they go on the argv).
bool ReadsListFile(ExtSyntax syntax, ExtOp op);

// A line feed, carriage return or zero byte: a list file or a program line would read it as the
// end of the name.
bool HasLineBreak(const std::string& name);

// A host name as the program reads it in a list file or on its argv: the name itself, "./" before
// a leading '-' where the program would take it for a switch, wildcards escaped where it reads
// patterns. False where the program reads patterns and knows no escape for a character the name
// holds (the name would match others). False for a name holding a line feed, carriage return or
// zero byte, which no list file or program line can carry as one name.
bool ProgramName(ExtSyntax syntax, ExtOp op, const std::string& name, bool hostFile, std::string& out);

// A list file in the program's private temporary folder, deleted with the object on every path.
class PackerListFile {
public:
    PackerListFile() = default;
    PackerListFile(const PackerListFile&) = delete;
    PackerListFile& operator=(const PackerListFile&) = delete;
    ~PackerListFile() { Delete(); }
    // Makes the file (FsGetTempFileName, prefix "CMD"); false when it cannot be made.
    bool Create();
    // Writes the lines (one name a line, '\n' ends each) and closes the file.
    bool Write(const std::vector<std::string>& lines);
    void Delete();
    const std::string& HostName() const { return host_; }
    const std::string& WindowsName() const { return windows_; }

private:
    std::string host_;
    std::string windows_;
};
