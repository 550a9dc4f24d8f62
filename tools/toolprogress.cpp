/*
 * Shows an engine run in a progress window that lives as long as its TProgressObj. The status
 * methods turn an engine's state number into a line of text, and ShowPercent also keeps the
 * program's messages moving. ShortenedPath keeps long paths within the line.
 */
#include "tools/toolprogress.h"

#include "foundation/langunit.h"
#include "foundation/progress.h"
#include "platform/vcl/forms.h"
#include "tools/toolpaths.h"

TProgressObj::TProgressObj(HWND owner, const std::string& action)
{
    ClearProgressAbort();
    handle_ = OpenProgressWindow(owner, 1, true);
    window_.SetWindow(handle_);
    ProgressSetAction(handle_, action.c_str());
}

TProgressObj::~TProgressObj()
{
    // The handle may be 0, and then there is nothing to close.
    if (handle_ != 0)
        CloseProgressWindow(handle_);
}

void TProgressObj::ShowPercent(int percent, bool)
{
    // A negative percent leaves the bar alone and only lets messages through.
    if (percent >= 0)
        window_.ShowPercent(percent, true);
    if (Application != nullptr)
        Application->ProcessMessages();
}

void TProgressObj::SplitCombineStatus(int state, const std::string& input, const std::string& output)
{
    if (state == 1)
        ShowText(std::string(LangStr(662)) + ShortenedPath(input) + "\r" + LangStr(663) + ShortenedPath(output));
    else
        ShowText(LangStr(state == 0 ? 1286 : 1287));
}

void TProgressObj::EncodeStatus(int state, const std::string& fileName)
{
    // States 1 to 3 index the table directly; state 0 is handled before it is read.
    static const char* const kinds[] = {nullptr, "MIME: ", "UUE: ", "XXE: "};
    if (state == 0)
        ShowText(LangStr(1286));
    else if (state >= 1 && state <= 3)
        ShowText(kinds[state] + fileName);
    else
        ShowText(LangStr(1287));
}

void TProgressObj::DecodeStatus(int state, const std::string& input, const std::string& output)
{
    const std::string pair = tools::FileNameOf(input) + "->" + output;
    switch (state) {
    case 0: ShowText(LangStr(1286)); break;
    case 1:
    case 3: ShowText(LangStr(1153)); break;
    case 2:
    case 4: ShowText("MIME: " + pair); break;
    case 5: ShowText("UUE: " + pair); break;
    case 6: ShowText("XXE: " + pair); break;
    case 7: ShowText("HQX: " + pair); break;
    default: ShowText(LangStr(1287)); break;
    }
}

std::string ShortenedPath(const std::string& path, std::size_t room)
{
    if (path.size() <= room)
        return path;
    const std::string name = tools::FileNameOf(path);
    const std::size_t head = path.find('\\');
    const std::string start = head == std::string::npos ? std::string() : path.substr(0, head + 1);
    // With room 60, "c:\" takes 3 characters and "...\" takes 4, so a name of 53 or more no longer
    // fits and the last 57 characters of the path are shown after "...". room must be at least 3.
    if (start.size() + 4 + name.size() >= room)
        return "..." + path.substr(path.size() - (room - 3));
    return start + "...\\" + name;
}
