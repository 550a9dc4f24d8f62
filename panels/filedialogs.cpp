#include "panels/filedialogs.h"

#include <cstdio>
#include <cstring>

#include "foundation/datetime.h"
#include "foundation/extmsg.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/inputdlg.h"
#include "foundation/langunit.h"
#include "foundation/mainform.h"
#include "foundation/programstart.h"
#include "foundation/progress.h"
#include "foundation/startconfig.h"
#include "panels/overwrite.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/user.h"

namespace {

// The overwrite box's first button (Overwrite) and its last (Append).
constexpr int kFirstChoice = 101;
constexpr int oaAppend = 108;

// A text without its "&" marks (a button caption as a window title).
std::string Shortened(const std::string& path)
{
    char out[600] = "";
    ShortenPath(out, path.c_str());
    return out;
}

// "\r", ten blanks, size, " Byte, ", date, " ", time and the version text.
std::string DetailLine(std::uint64_t size, DWORD when, const std::string& version)
{
    char sizeText[32] = "", date[16] = "", time[16] = "";
    FormatThousands64(static_cast<std::int64_t>(size), sizeText);
    FormatDosDate(when, date, true);
    FormatDosTime(when, time, true);
    return std::string("\r          ") + sizeText + " Byte, " + date + " " + time + version;
}

OverwriteAnswer AnswerOf(int button)
{
    if (button < kFirstChoice || button > oaAppend)
        return OverwriteAnswer::Cancel;
    return static_cast<OverwriteAnswer>(button - kFirstChoice);
}

}  // namespace

// The overwrite box itself: 101.. for its buttons, 2 when closed; an Append the user takes back
// at the warning asks again.
int ShowOverwriteBox(HWND owner, const OverwriteQuestion& q)
{
    const std::string text = OverwriteBoxText(q);
    std::string buttons = LangStr(13);
    if (q.allowRename)
        buttons += std::string("\t") + LangStr(1308);
    if (q.allowAppend)
        buttons += std::string(";") + LangStr(1309);
    for (;;) {
        const int answer = ExtMessageBoxNoHelp(owner, text.c_str(), kApplicationTitle, buttons.c_str(),
                                               EXTMSG_LEFTALIGN);
        if (answer == oaAppend && AppendWarning) {
            char caption[MAX_PATH] = "";
            std::snprintf(caption, sizeof caption, "%s", LangStr(1309));
            RemoveAmpersand(caption);
            if (MessageBox(owner, LangStr(1346), caption, MB_ICONQUESTION | MB_YESNO) != IDYES)
                continue;
        }
        return answer;
    }
}

std::string OverwriteBoxText(const OverwriteQuestion& q)
{
    std::string text = std::string(LangStr(21)) + Shortened(q.target);
    if (q.existingSize != 0 || q.existingTime != 0 || !q.newVersion.empty())
        text += DetailLine(q.existingSize, q.existingTime, q.existingVersion);
    text += std::string("\r\r") + LangStr(22) + Shortened(q.source) + "?";
    if (q.newSize != 0 || q.newTime != 0 || !q.existingVersion.empty())
        text += DetailLine(q.newSize, q.newTime, q.newVersion);
    return text;
}

OverwriteAnswer FileDialogs::AskOverwrite(const OverwriteQuestion& question)
{
    return AnswerOf(ShowOverwriteBox(Owner(), question));
}

// The operation's progress window owns the boxes while it is open, else the main window's last
// active popup.
HWND FileDialogs::Owner() const
{
    if (LastProgressHandle != 0 && IsWindow(LastProgressHandle))
        return LastProgressHandle;
    if (MainFormHandle() != 0)
        return GetLastActivePopup(MainFormHandle());
    return DialogQuestions::Owner();
}

