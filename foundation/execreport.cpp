// The messages of a program start that failed, and the Browse button of the edit lines that name
// a program or a file.
#include "foundation/execreport.h"

#include "foundation/enginequestions.h"
#include "foundation/fileio.h"
#include "foundation/fileio_shell.h"
#include "foundation/langunit.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win16/msgbox.h"

namespace {

constexpr const char* kProgramTitle = "Korvane";

}  // namespace

std::string ExecErrorText(int result)
{
    if (result < 0 || result >= 32)
        return {};
    WORD text = 30012;
    switch (result) {
    case 0: text = 30008; break;
    case 2: text = 30002; break;
    case 3: text = 30009; break;
    case 10: case 15: text = 30010; break;
    case 11: case 12: case 13: case 14: text = 30011; break;
    default: break;
    }
    return LangStr(text);
}

std::string PackerExecErrorText(int result)
{
    return result == 2 || result == 3 ? std::string(LangStr(627)) : ExecErrorText(result);
}

int ReportExecError(HWND window, int result, const std::string& file)
{
    std::string text = ExecErrorText(result);
    if (result == 2 && !file.empty()) {
        // The user learns which name was not found: text 54 "File %s not found!".
        text = LangStr(54);
        const size_t at = text.find("%s");
        if (at != std::string::npos)
            text.replace(at, 2, file);
    }
    if (!text.empty())
        MessageBox(window, text.c_str(), kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
    return result;
}

int ReportPackerExecError(HWND window, int result)
{
    // A packer starts inside an operation: the warning goes through the operation's questions,
    // whose dialogs choose the window that owns it.
    (void)window;
    const std::string text = PackerExecErrorText(result);
    if (!text.empty())
        TheEngineQuestions().Report({text, {}, NoticeIcon::Warning, false});
    return result;
}

bool BrowseIntoEdit(TEdit* edit, const char* mask, bool prefer32)
{
    if (edit == nullptr)
        return false;
    // The dialog starts in the folder of the edit's text, which becomes the current directory.
    const std::string text = edit->Text();
    const size_t slash = text.find_last_of("\\");
    if (slash != std::string::npos) {
        std::string folder = text.substr(0, slash);
        if (folder.size() == 2 && folder[1] == ':')
            folder += '\\';
        FsChDir(folder.c_str());
    }
    char chosen[MAX_PATH] = "";
    const char* title = LangStr(103);
    if (!FsOpenFileDialog(chosen, mask != nullptr ? mask : "*.*", title[0] != '\0' ? title : "Browse", prefer32) ||
        chosen[0] == '\0')
        return false;
    edit->SetText(chosen);
    return true;
}
