#include "panels/overwrite.h"

#include <cstdio>
#include <cstring>

#include "foundation/datetime.h"
#include "foundation/extmsg.h"
#include "foundation/fileio.h"
#include "foundation/generalmisc.h"
#include "foundation/inputdlg.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/programstart.h"
#include "foundation/settings.h"
#include "panels/fileopservices.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/user.h"
#include "platform/win16/ver.h"


namespace {

constexpr const char* kProgramFileExtensions =
    ".exe.dll.fon.ttf.scr.drv.vxd.ocx.vbx.386.286.cpl.mpd.pdr.acm.scr.tlb.tsp.sys.2gr.3gr.d32.tsk";

int ReadSetting(const char* section, const char* key, int fallback)
{
    return static_cast<int>(GetPrivateProfileInt(section, key, fallback, SettingsFilePath));
}

// A text without its "&" marks (a button caption as a window title).
std::string WithoutAmpersand(const char* text)
{
    std::string out;
    for (const char* p = text; *p != 0; ++p)
        if (*p != '&')
            out += *p;
    return out;
}

struct FileDetails {
    std::int64_t size = 0;
    DWORD time = 0;
    std::string version;
    DWORD versionMS = 0, versionLS = 0;
};

void LookUp(LPCSTR path, FileDetails& d)
{
    SearchRecord rec{};
    FsFindFirst(path, 0x37, rec);
    if (LastFileError == 0) {
        d.size = static_cast<std::int64_t>(rec.Size());
        d.time = rec.Time;
    } else {
        d.size = 0;
        d.time = 0;
    }
    FsFindClose(rec);
    LastFileError = 0;
}

// "\r", ten blanks, size, " Byte, ", date, " ", time and the version text.
std::string DetailLine(const FileDetails& d)
{
    char size[32] = "", date[16] = "", time[16] = "";
    FormatThousands64(d.size, size);
    FormatDosDate(d.time, date, true);
    FormatDosTime(d.time, time, true);
    return std::string("\r          ") + size + " Byte, " + date + " " + time + d.version;
}

std::string Shortened(LPCSTR path)
{
    char out[600] = "";
    ShortenPath(out, path);
    return out;
}

// Answers 105 and 106 are settled here and never leave AskOverwrite.
int SettleOlderOrSkipAll(int answer, const FileDetails& source, const FileDetails& target, DWORD& flags)
{
    if (answer == oaOverwriteOlder) {
        flags |= owOverwriteOlder;
        return IsSourceNewer(source.versionMS, source.versionLS, target.versionMS, target.versionLS,
                             source.time, target.time)
                   ? oaOverwrite
                   : oaSkip;
    }
    if (answer == oaSkipAll) {
        flags |= owSkipAll;
        return oaSkip;
    }
    return answer;
}

}  // namespace

void ReadOverwriteStartSettings()
{
    VersionInOverwrite = ReadSetting("Configuration", "VersionInOverwrite", 1) != 0;
    AppendWarning = ReadSetting("Configuration", "AppendWarning", 1) != 0;
}

void ReadOverwriteConfirmations(DWORD& flags)
{
    flags = 0;
    if (ReadSetting("Confirmation", "OverwriteReadonly", 1) == 0)
        flags |= owReadOnlyNoAsk | owReadOnlyConfirmed;
    if (ReadSetting("Confirmation", "OverwriteHidSys", 1) == 0)
        flags |= owHidSysNoAsk | owHidSysConfirmed;
    if (ReadSetting("Confirmation", "OverwriteFiles", 1) == 0)
        flags |= owOverwriteAll;
}

bool IsProgramFile(LPCSTR path)
{
    const char* name = std::strrchr(path, '\\');
    name = name != nullptr ? name + 1 : path;
    const char* dot = std::strrchr(name, '.');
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
        while (p < whole.size() && p - open - 1 < 15 && whole[p] >= '0' && whole[p] <= '9')
            ++p;
        if (p > open + 1 && p < whole.size() && whole[p] == ')') {
            number = std::stoll(whole.substr(open + 1, p - open - 1)) + 1;
            insertAt = open;
            rest = whole.substr(p + 1);
        }
    }
    if (insertAt == std::string::npos) {
        const size_t dot = whole.rfind('.');
        insertAt = (dot != std::string::npos && dot >= nameStart) ? dot : whole.size();
        rest = whole.substr(insertAt);
    }
    const std::string group = "(" + std::to_string(number) + ")";
    std::string head = whole.substr(0, insertAt);
    const size_t room = 256 > group.size() + rest.size() ? 256 - group.size() - rest.size() : 0;
    if (head.size() > room)
        head.resize(room);
    const std::string result = head + group + rest;
    std::memcpy(path, result.c_str(), std::min<size_t>(result.size() + 1, 260));
    path[259] = 0;
    return true;
}

bool IsSourceNewer(DWORD sourceVersionMS, DWORD sourceVersionLS, DWORD targetVersionMS,
                   DWORD targetVersionLS, DWORD sourceTime, DWORD targetTime)
{
    if (sourceVersionMS != 0 && targetVersionMS != 0) {
        if (sourceVersionMS > targetVersionMS)
            return true;
        if (sourceVersionMS == targetVersionMS && sourceVersionLS > targetVersionLS)
            return true;
    }
    return CompareFileTimesCfg(HIWORD(sourceTime), LOWORD(sourceTime), HIWORD(targetTime),
                               LOWORD(targetTime)) > 0;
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
            std::snprintf(line, sizeof line, ", Version %i.%i.%i.%i", int(HIWORD(versionMS)),
                          int(LOWORD(versionMS)), int(HIWORD(versionLS)), int(LOWORD(versionLS)));
            text += line;
        }
    }
    SetErrorMode(oldMode);
}

int AskOverwrite(HWND owner, char* target, LPCSTR source, bool programsOnly, bool sourceGiven,
                 bool targetGiven, std::int64_t sourceSize, DWORD sourceTime, std::int64_t targetSize,
                 DWORD targetTime, bool allowRename, bool allowAppend, DWORD& flags)
{
    bool wantVersion = VersionInOverwrite && !sourceGiven && !targetGiven && (flags & owSkipAll) == 0;
    if (flags & owRenameCopied) {
        NextNumberedName(target);
        return oaRename;
    }
    if (flags & owRenameExisting) {
        char free[260];
        std::strncpy(free, target, sizeof free - 1);
        free[259] = 0;
        int tries = 0;
        do {
            NextNumberedName(free);
            if (++tries > 1000)
                return oaCancel;
        } while (FsExists(free));
        FsRename(target, free);
        return LastFileError != 0 ? oaCancel : oaRename;
    }
    if ((flags & owOverwriteOlder) && wantVersion)
        wantVersion = IsProgramFile(source);

    FileDetails src{sourceSize, sourceTime, {}, 0, 0};
    FileDetails tgt{targetSize, targetTime, {}, 0, 0};
    if (!targetGiven) {
        LookUp(target, tgt);
        if (wantVersion)
            GetFileVersionText(target, tgt.version, programsOnly, tgt.versionMS, tgt.versionLS);
    }
    if (!sourceGiven) {
        LookUp(source, src);
        if (wantVersion)
            GetFileVersionText(source, src.version, programsOnly, src.versionMS, src.versionLS);
    }
    if (flags & owSkipAll)
        return oaSkip;
    if (flags & owOverwriteOlder)
        return SettleOlderOrSkipAll(oaOverwriteOlder, src, tgt, flags);

    for (;;) {
        std::string text = std::string(LangStr(21)) + Shortened(target);
        if (tgt.size != 0 || tgt.time != 0 || !src.version.empty())
            text += DetailLine(tgt);
        text += std::string("\r\r") + LangStr(22) + Shortened(source) + "?";
        if (src.size != 0 || src.time != 0 || !tgt.version.empty())
            text += DetailLine(src);
        std::string buttons = LangStr(13);
        if (allowRename)
            buttons += std::string("\t") + LangStr(1308);
        if (allowAppend)
            buttons += std::string(";") + LangStr(1309);
        int answer = ExtMessageBoxNoHelp(owner, text.c_str(), kApplicationTitle, buttons.c_str(),
                                         EXTMSG_LEFTALIGN);
        if (answer == oaAppend && AppendWarning) {
            const std::string caption = WithoutAmpersand(LangStr(1309));
            if (MessageBox(owner, LangStr(1346), caption.c_str(), MB_ICONQUESTION | MB_YESNO) != IDYES)
                continue;
        }
        if (answer == oaRename && !AskRenameTarget(owner, target, true))
            answer = oaCancel;
        return SettleOlderOrSkipAll(answer, src, tgt, flags);
    }
}

int AskOverwriteProtected(HWND owner, LPCSTR target, bool hiddenOrSystem)
{
    char text[1024] = "";
    FormatWithShortPath(text, LangStr(hiddenOrSystem ? 83 : 82), target);
    MessageBeep(MB_ICONEXCLAMATION);
    return ExtMessageBoxNoHelp(owner, text, kApplicationTitle, LangStr(5), 0);
}

bool AskRenameTarget(HWND owner, char* target, bool owned)
{
    const std::string whole(target);
    const size_t slash = whole.find_last_of('\\');
    std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
    if (name.size() > 259)
        name.resize(259);
    const std::string caption = WithoutAmpersand(LangStr(1308));
    // Not owned by the asking window: the main window's last active popup owns the dialog.
    if (!owned && MainFormHandle() != 0)
        owner = GetLastActivePopup(MainFormHandle());
    if (InputLineDialogPlain(owner, caption.c_str(), LangStr(1182), name, 259) != 1)
        return false;
    std::string result;
    if (name.find(':') != std::string::npos || name.rfind("\\\\", 0) == 0) {
        result = name;
    } else if (!name.empty() && name[0] == '\\' && whole.size() >= 2 && whole[1] == ':') {
        result = whole.substr(0, 2) + name;
    } else if (!name.empty() && name[0] == '\\' && whole.rfind("\\\\", 0) == 0) {
        // \\server\share + the typed path
        size_t p = whole.find('\\', 2);
        p = p == std::string::npos ? whole.size() : whole.find('\\', p + 1);
        result = whole.substr(0, p == std::string::npos ? whole.size() : p) + name;
    } else {
        result = (slash == std::string::npos ? std::string() : whole.substr(0, slash + 1)) + name;
    }
    // A name that does not fit is refused, never cut.
    if (result.size() > 259)
        return false;
    std::memcpy(target, result.c_str(), result.size() + 1);
    return true;
}

int AskWriteError(HWND owner, LPCSTR path)
{
    char text[1024] = "";
    FormatWithShortPath(text, LangStr(65), path);
    MessageBeep(MB_ICONEXCLAMATION);
    const int answer = ExtMessageBoxNoHelp(owner, text, kApplicationTitle, LangStr(1131), 0);
    ProcessPendingMessages();
    return answer == 101 ? 0 : answer == 102 ? 1 : -1;
}

std::string AddSkipAllButton()
{
    const std::string all = LangStr(13);
    const size_t cut = all.find_last_of(';');
    const std::string skipAll = cut == std::string::npos ? std::string("Skip all") : all.substr(cut + 1);
    std::string buttons = LangStr(1131);
    const size_t last = buttons.find_last_of(';');
    if (last == std::string::npos)
        return buttons + "\t" + skipAll;
    return buttons.substr(0, last) + "\t" + skipAll + buttons.substr(last);
}
