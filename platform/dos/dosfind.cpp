// INT 21h 4Eh / 4Fh: find first and find next, with DOS's 8.3 names and attribute rule.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <sys/stat.h>

#include "platform/dos/dos.h"
#include "platform/dos/dosnames.h"
#include "platform/host/hostattr.h"
#include "platform/host/hostdrive.h"
#include "platform/host/hosterror.h"
#include "platform/host/hostfolder.h"
#include "platform/host/hosttime.h"
#include "platform/win16/codepage.h"

namespace {

struct DosSearch {
    kvhost::FolderScan scan;
    std::string mask;    // 11 characters, FCB form
    WORD attrMask = 0;
    int dots = 0;        // "." and ".." still to give
    bool label = false;  // the volume label still to give
    char drive = 'C';
    size_t next = 0;
};

// DOS keeps a search in the disk-transfer area and never closes it; the table keeps the most
// recent ones, so a search that was not read to its end holds its open folder only until 64
// newer searches have started.
constexpr size_t kMaxSearches = 64;
constexpr DWORD kSearchMagic = 0x4B565344;  // "DSVK"

std::map<DWORD, DosSearch>& Searches()
{
    static std::map<DWORD, DosSearch> searches;
    return searches;
}

// A name in FCB form: 8 characters of name and 3 of extension, blank-padded; "*" fills its
// part with "?".
void FcbInto(std::string_view name, bool isMask, char* out)
{
    std::memset(out, ' ', 11);
    if (name == "." || name == "..") {
        std::memcpy(out, name.data(), name.size());
        return;
    }
    const size_t dot = name.rfind('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    auto put = [&](std::string_view part, size_t at, size_t width) {
        for (size_t i = 0, k = 0; i < part.size() && k < width; ++i) {
            if (isMask && part[i] == '*') {
                while (k < width)
                    out[at + k++] = '?';
                break;
            }
            out[at + k++] = static_cast<char>(std::toupper(static_cast<unsigned char>(part[i])));
        }
    };
    put(base, 0, 8);
    put(ext, 8, 3);
}

std::string FcbOf(std::string_view name, bool isMask)
{
    std::string out(11, ' ');
    FcbInto(name, isMask, out.data());
    return out;
}

bool FcbMatch(const std::string& mask, const char* fcb)
{
    for (size_t i = 0; i < 11; ++i)
        if (mask[i] != '?' && mask[i] != fcb[i])
            return false;
    return true;
}

void PutName(DosFindData& dta, std::string_view name)
{
    std::memset(dta.name, 0, sizeof dta.name);
    std::memcpy(dta.name, name.data(), std::min(name.size(), sizeof dta.name - 1));
}

// Fills the transfer area for one entry when it passes the attribute rule.
bool FillEntry(const DosSearch& s, const kvhost::EntryLook& look, std::string_view shortName, DosFindData& dta)
{
    const DWORD attrs = look.attributes & 0x3F;
    // Hidden, system and directory entries come only when the mask asks for them.
    if ((attrs & 0x16) & ~s.attrMask)
        return false;
    const struct stat& st = look.st;
    dta.attr = static_cast<BYTE>(attrs);
    const DWORD packed = kvhost::DosDateTimeOf(kvhost::FileTimeOf(st.st_mtim));
    dta.time = LOWORD(packed);
    dta.date = HIWORD(packed);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    dta.size = (attrs & 0x10) ? 0 : static_cast<DWORD>(std::min<std::uint64_t>(size, 0xFFFFFFFFu));
    PutName(dta, shortName);
    return true;
}

// The label as DOS shows it: 11 characters split like a file name (MYDISKLA.BEL).
std::string LabelName(const std::string& label)
{
    std::string oem(label.size() + 1, '\0');
    AnsiToOem(label.c_str(), oem.data());
    oem.resize(std::strlen(oem.c_str()));
    if (oem.size() > 11)
        oem.resize(11);
    return oem.size() > 8 ? oem.substr(0, 8) + "." + oem.substr(8) : oem;
}

WORD Advance(DosSearch& s, DosFindData& dta)
{
    if (s.label) {
        s.label = false;
        if (const auto label = kvhost::VolumeLabelOf(s.drive)) {
            dta.attr = 0x08;
            dta.time = dta.date = 0;
            dta.size = 0;
            PutName(dta, LabelName(*label));
            return 0;
        }
    }
    if (s.attrMask == 0x08)
        return kvhost::kErrNoMoreFiles;  // the volume label alone was asked for
    kvhost::EntryLook look;
    char fcb[11];
    while (s.dots > 0) {
        const bool parent = s.dots == 1;
        --s.dots;
        const std::string_view name = parent ? ".." : ".";
        FcbInto(name, false, fcb);
        if (FcbMatch(s.mask, fcb) && s.scan.LookDot(parent, look) && FillEntry(s, look, name, dta))
            return 0;
    }
    char alias[13];
    while (s.next < s.scan.Count()) {
        const size_t i = s.next++;
        const kvhost::AliasCode code = s.scan.Alias(i);
        // DOS sees only 8.3 names: a name left without an alias cannot be shown.
        if (code == kvhost::kAliasFailed)
            continue;
        kvhost::AliasText(code, alias);
        const std::string_view shortName = code == kvhost::kNoAlias ? s.scan.WindowsName(i) : std::string_view(alias);
        FcbInto(shortName, false, fcb);
        if (FcbMatch(s.mask, fcb) && s.scan.Look(i, look) && FillEntry(s, look, shortName, dta))
            return 0;
    }
    s.scan.Close();
    // A folder whose names could not all get an alias says so at the end of its search.
    return s.scan.AliasFailures() != 0 ? kvhost::kErrFilenameTooLong : kvhost::kErrNoMoreFiles;
}

DWORD IdOf(const DosFindData& dta)
{
    DWORD magic = 0, id = 0;
    std::memcpy(&magic, dta.reserved, 4);
    std::memcpy(&id, dta.reserved + 4, 4);
    return magic == kSearchMagic ? id : 0;
}

}  // namespace

WORD DosFindFirst(LPCSTR oemMask, WORD attrMask, DosFindData& dta)
{
    const std::string path = kvdos::AnsiOf(oemMask);
    size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos && path.size() >= 2 && path[1] == ':')
        cut = 1;
    const std::string dir = cut == std::string::npos ? "." : path.substr(0, cut + 1) + (cut == 1 && path[1] == ':' ? "." : "");
    const std::string mask = cut == std::string::npos ? path : path.substr(cut + 1);
    const kvhost::ResolvedPath r = kvhost::ResolveWindowsPath(dir);
    if (r.error != 0 || !r.exists)
        return r.error != 0 ? kvdos::DosError(r.error) : kvhost::kErrPathNotFound;
    DosSearch s;
    if (s.scan.Open(r.host) != 0)
        return kvhost::kErrPathNotFound;
    s.mask = FcbOf(mask.empty() ? "*.*" : mask, true);
    s.attrMask = attrMask;
    s.drive = r.windows[0];
    const bool root = r.windows.size() <= 3;
    s.dots = root ? 0 : 2;
    s.label = (attrMask & 0x08) != 0 && root;

    static DWORD nextId = 0;
    const DWORD id = ++nextId == 0 ? ++nextId : nextId;
    std::memset(&dta, 0, sizeof dta);
    std::memcpy(dta.reserved, &kSearchMagic, 4);
    std::memcpy(dta.reserved + 4, &id, 4);
    const WORD result = Advance(s, dta);
    if (result != 0)
        return result;
    auto& table = Searches();
    if (table.size() >= kMaxSearches)
        table.erase(table.begin());
    table[id] = std::move(s);
    return 0;
}

WORD DosFindNext(DosFindData& dta)
{
    const auto it = Searches().find(IdOf(dta));
    if (it == Searches().end())
        return kvhost::kErrNoMoreFiles;
    const WORD result = Advance(it->second, dta);
    if (result != 0)
        Searches().erase(it);
    return result;
}
