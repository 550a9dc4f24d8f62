// User-defined server types in the connection settings file.
#include "remote/servertypes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "foundation/datetime.h"
#include "foundation/langunit.h"
#include "platform/win16/profile.h"
#include "remote/ftpproto.h"
#include "remote/listparse.h"
#include "remote/listtemplate.h"

namespace {

// Includes the terminating zero, so a longer value comes back cut to 2047 characters.
constexpr int kValueRoom = 2048;

std::string ReadValue(const std::string& file, const std::string& section, const std::string& key, const char* dflt)
{
    std::string buf(kValueRoom, '\0');
    // The call returns the number of characters copied without the terminator, and the buffer is
    // shrunk to that.
    const int n = GetPrivateProfileString(section.c_str(), key.c_str(), dflt, buf.data(), kValueRoom, file.c_str());
    buf.resize(static_cast<std::size_t>(std::max(n, 0)));
    return buf;
}

std::vector<std::string> SectionNames(const std::string& file)
{
    std::string buf(65536, '\0');
    // With neither section nor key given, the call returns the names of all sections, each closed
    // by a zero byte.
    const int n = GetPrivateProfileString(nullptr, nullptr, "", buf.data(), static_cast<int>(buf.size()), file.c_str());
    std::vector<std::string> names;
    for (std::size_t p = 0; p < static_cast<std::size_t>(std::max(n, 0)) && buf[p] != '\0';) {
        const std::size_t len = std::strlen(buf.c_str() + p);
        names.emplace_back(buf.substr(p, len));
        // Steps over the name and its zero. For "a\0bc\0" (5 bytes) p goes 0, 2, 5, and the loop
        // ends because 5 is not below n.
        p += len + 1;
    }
    return names;
}

bool SameNoCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first, since std::equal would otherwise read past the end of a
    // shorter b. The casts keep characters above 127 from reaching tolower as negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

const std::vector<ServerTypeSample>& ServerTypeSamples()
{
    // Built on the first call and kept for the whole run; the views point into string literals, so
    // the copies that callers make of a sample stay valid.
    static const std::vector<ServerTypeSample> samples = {
        {"Unix", "pppppppppp                     !S* TTT DD UUUUU n*", ""},
        {"IBM4690", "-     SSSSSSSSSSSS           d   MM DD YYYY   hh mm  n*", ""},
        {"OS9000", "-         YY MM DD hhmm d                        SSSSSSSSS n*", ""},
        {"Tandem Guardian", "nnnnnnnn                   SSSSSSS DD TTT YY hh mm ss", ""},
        {"MVS", "-             YYYY MM DD                     SSSSS   d=O  n*", "nnnnnnnn                   YYYY MM DD"},
        {"Unisys Clearpath", "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn               SSSSSSSSS MM DD YYYY hh mm",
         "n*\\x                                               SSSSSSSSS MM DD YYYY hh mm"},
    };
    return samples;
}

bool IsStoredServerType(const std::string& iniFile, const std::string& name)
{
    // The default tells a missing first key from a present one, so a section whose first template
    // is empty still counts as a type.
    return ReadValue(iniFile, name, TProtoFtp::TemplateKeyName(1), "none") != "none";
}

std::vector<std::string> StoredServerTypeNames(const std::string& iniFile)
{
    std::vector<std::string> names;
    for (const std::string& s : SectionNames(iniFile))
        if (IsStoredServerType(iniFile, s))
            names.push_back(s);
    return names;
}

std::vector<std::string> ReadServerType(const std::string& iniFile, const std::string& name)
{
    std::vector<std::string> lines;
    // Keys are numbered from 1, while the returned vector counts from 0: lines[0] is the first
    // template.
    for (int i = 1; i <= MaxServerTypeTemplates; ++i) {
        const std::string key = TProtoFtp::TemplateKeyName(i);
        // A missing key and an empty one differ: read once with two defaults.
        const std::string v = ReadValue(iniFile, name, key, "\x01");
        // The default came back, so the key does not exist and the list ends here. An empty value
        // is kept as a line of its own.
        if (v == "\x01")
            break;
        lines.push_back(v);
    }
    return lines;
}

void WriteServerType(const std::string& iniFile, const std::string& name, const std::string& first,
                     const std::vector<std::string>& additional)
{
    // A null key deletes the whole section. Without this, a type that shrinks from four templates
    // to two would keep its old third and fourth keys and be read back with them.
    WritePrivateProfileString(name.c_str(), nullptr, nullptr, iniFile.c_str());
    WritePrivateProfileString(name.c_str(), TProtoFtp::TemplateKeyName(1).c_str(), first.c_str(), iniFile.c_str());
    // additional[0] goes to key 2, so with 32 keys at most 31 additional lines are written;
    // further ones are dropped.
    for (std::size_t i = 0; i < additional.size() && i + 2 <= MaxServerTypeTemplates; ++i) {
        const std::string key = TProtoFtp::TemplateKeyName(static_cast<int>(i) + 2);
        // A null value makes the call remove the key instead of writing an empty one.
        WritePrivateProfileString(name.c_str(), key.c_str(), additional[i].empty() ? nullptr : additional[i].c_str(),
                                  iniFile.c_str());
    }
}

std::string TemplateForStoring(std::string line)
{
    // Only the first character has to change: in "  nnn" the second blank is no longer leading
    // once the line reads "- nnn".
    if (!line.empty() && line[0] == ' ')
        line[0] = '-';
    return line;
}

bool ImportServerTypesFrom(const std::string& fromFile, const std::string& iniFile,
                           const std::function<bool(const std::string& name)>& confirmOverwrite)
{
    bool any = false;
    for (const std::string& name : StoredServerTypeNames(fromFile)) {
        // Set before any question is asked, so the result is true even when the user refuses every
        // type.
        any = true;
        // The lines are read before anything is deleted, so they are in memory even if both paths
        // name the same file.
        const std::vector<std::string> lines = ReadServerType(fromFile, name);
        // The deletion mark is carried out without asking, whether or not iniFile has such a type.
        if (!lines.empty() && lines[0] == "-") {
            WritePrivateProfileString(name.c_str(), nullptr, nullptr, iniFile.c_str());
            continue;
        }
        // Without a callback an existing type is kept, as if the user had said no.
        if (IsStoredServerType(iniFile, name) && !(confirmOverwrite && confirmOverwrite(name)))
            continue;
        // Clears the old section first, so that no surplus keys of a longer definition remain
        // behind the new ones.
        WritePrivateProfileString(name.c_str(), nullptr, nullptr, iniFile.c_str());
        // Empty lines are written as empty values here, which keeps the key numbers consecutive
        // and the later lines reachable.
        for (std::size_t i = 0; i < lines.size(); ++i)
            WritePrivateProfileString(name.c_str(), TProtoFtp::TemplateKeyName(static_cast<int>(i) + 1).c_str(), lines[i].c_str(),
                                      iniFile.c_str());
    }
    return any;
}

ServerTypeList ServerTypeListItems(const std::string& iniFile, const std::string& name)
{
    ServerTypeList list;
    std::vector<std::string> stored = StoredServerTypeNames(iniFile);
    // Sorted with case ignored, so "beta" comes before "Gamma", which a plain byte comparison
    // would put first.
    std::sort(stored.begin(), stored.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    });
    // The connection details dialog relies on these positions: 0, 1 and 2 are the fixed entries
    // and stored types start at 3.
    list.items = {LangStr(1365), LangStr(1366), LangStr(1376)};
    list.items.insert(list.items.end(), stored.begin(), stored.end());
    if (name == ServerTypeDefineRequest) {
        list.selection = 1;
        return list;
    }
    // Starts behind the fixed entries, so a type name is never matched against their captions. A
    // name that is not stored leaves the selection at 0.
    for (std::size_t i = 3; i < list.items.size(); ++i)
        if (SameNoCase(list.items[i], name)) {
            list.selection = static_cast<int>(i);
            break;
        }
    return list;
}

ServerTypeLineReading InterpretServerTypeLine(std::string_view line, std::string_view nextLine,
                                              const std::vector<std::string>& definitions)
{
    ServerTypeLineReading out;
    ListingEntry best;
    // -1 means that no definition has been tried yet; it makes the first count win whatever its
    // size.
    int bestCount = -1;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        if (i > 0 && definitions[i].empty())
            continue;
        ListingEntry e;
        bool approx = false;
        const int count = ParseTemplateListing(line, nextLine, definitions[i], e, approx);
        // Strictly less, so that on a tie the earlier definition wins: counts of 4, 2, 2 give used
        // = 1 and errors = 2.
        if (bestCount < 0 || count < bestCount) {
            bestCount = count;
            best = std::move(e);
            out.used = static_cast<int>(i);
        }
        // No later definition can beat a reading without mismatches.
        if (count == 0)
            break;
    }
    // Without any definitions the reading keeps its initial values.
    if (bestCount < 0)
        return out;
    out.errors = bestCount;
    // From three mismatches on only the name is replaced; size, date and kind still show what the
    // best definition read.
    out.name = bestCount >= 3 ? "error" : best.name;
    char buf[64];
    FormatThousands64(best.size, buf);
    out.size = buf;
    if (best.dateTime == 0) {
        out.dateTime = "?";
    } else {
        char date[32], time[32];
        FormatDosDate(best.dateTime, date, true);
        FormatDosTime(best.dateTime, time, false);
        out.dateTime = std::string(date) + "  " + time;
    }
    if (best.attr & ListingAttrDir)
        out.kind = "<DIR>  ";
    // The link mark and the digits appear only when a mode was read: a directory with mode 0755
    // gives "<DIR>  755", a link with 0777 gives "L777". Bits above the nine permission bits are
    // masked off.
    if (best.mode != 0) {
        if (best.attr & ListingAttrLink)
            out.kind += "L";
        std::snprintf(buf, sizeof buf, "%03o", best.mode & 0777);
        out.kind += buf;
    }
    if (out.kind.empty())
        out.kind = "-";
    return out;
}
