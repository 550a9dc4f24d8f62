// The password the outside packers need for encrypted entries.
#include "archive/extops.h"

#include "foundation/enginequestions.h"
#include "foundation/inputdlg.h"
#include "foundation/strtable.h"

namespace {

std::string Text(int number)
{
    char buffer[256] = {};
    LoadBuiltinText(number, buffer, sizeof buffer - 1);
    return buffer;
}

}  // namespace

bool AskArchivePassword(HWND window, std::string& password)
{
    password.clear();
    EngineQuestions& questions = TheEngineQuestions();
    // The program's own dialogs: the password box "Password required!" / "Password:"; answers set
    // for a run without a user (or a test) are asked instead.
    if (dynamic_cast<DialogQuestions*>(&questions) != nullptr)
        return InputPasswordDialog(window, Text(172).c_str(), Text(173).c_str(), password, MAX_PATH - 1) == 1 &&
               !password.empty();
    return questions.AskPassword(Text(173), password) && !password.empty();
}
