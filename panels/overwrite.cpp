/*
 * Supplies what an overwrite question needs before it is asked: the starting flag word, the next
 * numbered name and a file's version text. The flag word is rebuilt from the settings file; the
 * other helpers work on the path handed to them and keep nothing between calls. The version reader
 * can use the extension test to leave files that are not programs unopened.
 */
#include "panels/overwrite.h"

#include <cstdio>
#include <cstring>

#include "foundation/datetime.h"
#include "foundation/fileio.h"
#include "foundation/general.h"
#include "foundation/settings.h"
#include "platform/win16/profile.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/ver.h"


namespace {

// Searched as one string, so each entry needs its leading dot and lower case letters to be found.
constexpr const char* kProgramFileExtensions =
    ".exe.dll.fon.ttf.scr.drv.vxd.ocx.vbx.386.286.cpl.mpd.pdr.acm.scr.tlb.tsp.sys.2gr.3gr.d32.tsk";

int ReadSetting(const char* section, const char* key, int fallback)
{
    return static_cast<int>(GetPrivateProfileInt(section, key, fallback, SettingsFilePath));
}

}  // namespace

void ReadOverwriteConfirmations(DWORD& flags)
{
    flags = 0;
    // A setting of 0 means do not ask; a missing key reads as 1. Both bits of a pair change
    // together because RunStartFromFlags tests them together.
    SetFlagBits(flags, owReadOnlyNoAsk | owReadOnlyConfirmed, ReadSetting("Confirmation", "OverwriteReadonly", 1) == 0);
    SetFlagBits(flags, owHidSysNoAsk | owHidSysConfirmed, ReadSetting("Confirmation", "OverwriteHidSys", 1) == 0);
    SetFlagBits(flags, owOverwriteAll, ReadSetting("Confirmation", "OverwriteFiles", 1) == 0);
}

bool IsProgramFile(LPCSTR path)
{
    const char* name = std::strrchr(path, '\\');
    name = name != nullptr ? name + 1 : path;
    const char* dot = std::strrchr(name, '.');
    // The length counts the dot, so one to three characters may follow it. A lone dot must be
    // refused here, since it would be found in the list.
    if (dot == nullptr || std::strlen(dot) > 4 || std::strlen(dot) < 2)
        return false;
    std::string ext;
    for (const char* p = dot; *p != 0; ++p)
        ext += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
    return std::strstr(kProgramFileExtensions, ext.c_str()) != nullptr;
}

bool NextNumberedName(char* path)
{
    std::string whole(path);
    const size_t slash = whole.find_last_of('\\');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t open = whole.rfind('(');
    long long number = 2;
    size_t insertAt = std::string::npos;
    std::string rest;
    if (open != std::string::npos && open >= nameStart) {
        size_t p = open + 1;
        // At most 15 digits are read, which keeps std::stoll within range. After a longer run no
        // closing bracket follows, so the name counts as unnumbered and gets a new (2).
        while (p < whole.size() && p - open - 1 < 15 && whole[p] >= '0' && whole[p] <= '9')
            ++p;
        if (p > open + 1 && p < whole.size() && whole[p] == ')') {
            number = std::stoll(whole.substr(open + 1, p - open - 1)) + 1;
            insertAt = open;
            rest = whole.substr(p + 1);
        }
    }
    if (insertAt == std::string::npos) {
        // A dot in a folder name does not count: a.b\readme becomes a.b\readme(2).
        const size_t dot = whole.rfind('.');
        insertAt = (dot != std::string::npos && dot >= nameStart) ? dot : whole.size();
        rest = whole.substr(insertAt);
    }
    const std::string group = "(" + std::to_string(number) + ")";
    std::string head = whole.substr(0, insertAt);
    // The part before the number is shortened first, to keep number and extension: with (2) and
    // .txt, 256 - 3 - 4 leaves 249 characters.
    const size_t room = 256 > group.size() + rest.size() ? 256 - group.size() - rest.size() : 0;
    if (head.size() > room)
        head.resize(room);
    const std::string result = head + group + rest;
    std::memcpy(path, result.c_str(), std::min<size_t>(result.size() + 1, 260));
    path[259] = 0;
    return true;
}

void GetFileVersionText(LPCSTR path, std::string& text, bool programsOnly, DWORD& versionMS,
                        DWORD& versionLS)
{
    versionMS = 0;
    versionLS = 0;
    if (programsOnly && !IsProgramFile(path))
        return;
    const UINT oldMode = SetErrorMode(0x8001);
    char shortPath[260] = "";
    FsShortPathName(path, shortPath);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSize(shortPath[0] != 0 ? shortPath : path, &handle);
    if (size != 0) {
        size = std::max<DWORD>(size, 16384);
        std::string block(size, '\0');
        void* fixed = nullptr;
        UINT length = 0;
        if (GetFileVersionInfo(shortPath[0] != 0 ? shortPath : path, handle, size, block.data()) &&
            VerQueryValue(block.data(), "\\", &fixed, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
            const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
            versionMS = info->dwFileVersionMS;
            versionLS = info->dwFileVersionLS;
            char line[64];
            // Each DWORD holds two parts, high word first: 0x00040002 in versionMS prints as 4.2.
            std::snprintf(line, sizeof line, ", Version %i.%i.%i.%i", int(HIWORD(versionMS)),
                          int(LOWORD(versionMS)), int(HIWORD(versionLS)), int(LOWORD(versionLS)));
            text += line;
        }
    }
    SetErrorMode(oldMode);
}

