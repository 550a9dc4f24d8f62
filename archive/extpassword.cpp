// The password the outside packers need for encrypted entries.
#include "archive/extops.h"

#include "foundation/enginequestions.h"
#include "foundation/strtable.h"

bool AskArchivePassword(HWND window, std::string& password)
{
    (void)window;
    char prompt[256] = {};
    LoadBuiltinText(173, prompt, sizeof prompt - 1);   // "Password:"
    password.clear();
    return TheEngineQuestions().AskPassword(prompt, password) && !password.empty();
}
