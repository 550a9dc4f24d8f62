// User-defined server types: a name and up to 32 column templates that read the listings of a
// server no built-in recogniser knows. They live in the connection settings file, one section per
// type with the keys Template1, Template2, ... (consecutive; the first missing key ends the list).
// This unit keeps that storage, the built-in samples, the import from another settings file and
// the entries of the server-type choice.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The most template lines a type holds.
constexpr int MaxServerTypeTemplates = 32;

// A built-in sample: its name and one or two definition strings. The blanks are column positions.
struct ServerTypeSample {
    std::string_view name;
    std::string_view first;
    std::string_view additional;  // empty when the sample has none
};
[[nodiscard]] const std::vector<ServerTypeSample>& ServerTypeSamples();

// The names of the sections of iniFile that are server types (those with Template1), in file order.
[[nodiscard]] std::vector<std::string> StoredServerTypeNames(const std::string& iniFile);
[[nodiscard]] bool IsStoredServerType(const std::string& iniFile, const std::string& name);
// Template1, Template2, ... of a type, up to the first missing key.
[[nodiscard]] std::vector<std::string> ReadServerType(const std::string& iniFile, const std::string& name);
// Replaces the type's section: Template1 := first, Template(i+2) := additional[i]; an empty
// additional line leaves its key out (which ends the list when the type is read back).
void WriteServerType(const std::string& iniFile, const std::string& name, const std::string& first,
                     const std::vector<std::string>& additional);
// The lines a dialog hands back: a leading blank becomes '-' so that the settings file keeps the
// column (both skip one character of a listing line).
[[nodiscard]] std::string TemplateForStoring(std::string line);

// Copies every server type of fromFile into iniFile. A type whose Template1 is "-" deletes the type
// of that name; an existing type is replaced only when confirmOverwrite(name) agrees. True when
// fromFile held at least one server type.
bool ImportServerTypesFrom(const std::string& fromFile, const std::string& iniFile,
                           const std::function<bool(const std::string& name)>& confirmOverwrite);

// The entries of the server-type choice of the connection dialog: "Auto detect", "Define new type
// (for exotic servers)", "Import from file..." and then the stored types sorted (case ignored);
// selection is 1 for "$$def", the stored type equal to name (case ignored), else 0.
struct ServerTypeList {
    std::vector<std::string> items;
    int selection = 0;
};
[[nodiscard]] ServerTypeList ServerTypeListItems(const std::string& iniFile, const std::string& name);

// What the definition dialog shows for one raw listing line read by the definition strings:
// the winning string (counted from 0), its mismatch count, the name ("error" from 3 on), the size
// with thousands separators, the date and time ("?" when none) and the kind ("<DIR>  ", "L" for
// a link and the three octal permission digits; "-" when that is empty).
struct ServerTypeLineReading {
    int used = 0;
    int errors = 0;
    std::string name, size, dateTime, kind;
};
[[nodiscard]] ServerTypeLineReading InterpretServerTypeLine(std::string_view line, std::string_view nextLine,
                                                            const std::vector<std::string>& definitions);

// The name a session stores when the user asked to define a new type at the next listing.
constexpr std::string_view ServerTypeDefineRequest = "$$def";
