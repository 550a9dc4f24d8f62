#include "tools/toolprogress.h"

#include "foundation/langunit.h"
#include "foundation/progress.h"
#include "platform/vcl/forms.h"
#include "tools/toolpaths.h"

TProgressObj::TProgressObj(HWND owner, const std::string& action) : inner_(TheEngineQuestions())
{
    ClearProgressAbort();
    window_ = OpenProgressWindow(owner, 1, true);
    ProgressSetAction(window_, action.c_str());
}

TProgressObj::~TProgressObj()
{
    if (window_ != 0)
        CloseProgressWindow(window_);
}

bool TProgressObj::ReportProgress(int percent)
{
    if (percent >= 0)
        ProgressSetPercent(window_, percent, true);
    if (Application != nullptr)
        Application->ProcessMessages();
    const bool stopped = inner_.ReportProgress(percent);
    return stopped || IsProgressAborted(window_);
}

void TProgressObj::SetText(const std::string& text)
{
    ProgressSetText(window_, text.c_str());
}

void TProgressObj::SplitCombineStatus(int state, const std::string& input, const std::string& output)
{
    if (state == 1)
        SetText(std::string(LangStr(662)) + ShortenedPath(input) + "\r" + LangStr(663) + ShortenedPath(output));
    else
        SetText(LangStr(state == 0 ? 1286 : 1287));
}

void TProgressObj::EncodeStatus(int state, const std::string& fileName)
{
    static const char* const kinds[] = {nullptr, "MIME: ", "UUE: ", "XXE: "};
    if (state == 0)
        SetText(LangStr(1286));
    else if (state >= 1 && state <= 3)
        SetText(kinds[state] + fileName);
    else
        SetText(LangStr(1287));
}

void TProgressObj::DecodeStatus(int state, const std::string& input, const std::string& output)
{
    const std::string pair = tools::FileNameOf(input) + "->" + output;
    switch (state) {
    case 0: SetText(LangStr(1286)); break;
    case 1:
    case 3: SetText(LangStr(1153)); break;
    case 2:
    case 4: SetText("MIME: " + pair); break;
    case 5: SetText("UUE: " + pair); break;
    case 6: SetText("XXE: " + pair); break;
    case 7: SetText("HQX: " + pair); break;
    default: SetText(LangStr(1287)); break;
    }
}

std::string ShortenedPath(const std::string& path, std::size_t room)
{
    if (path.size() <= room)
        return path;
    const std::string name = tools::FileNameOf(path);
    const std::size_t head = path.find('\\');
    const std::string start = head == std::string::npos ? std::string() : path.substr(0, head + 1);
    if (start.size() + 4 + name.size() >= room)
        return "..." + path.substr(path.size() - (room - 3));
    return start + "...\\" + name;
}
