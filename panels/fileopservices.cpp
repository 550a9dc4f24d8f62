#include "panels/fileopservices.h"

#include <cstring>
#include <string>

#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
#include "foundation/progress.h"
#include "platform/dos/dos.h"
#include "platform/win16/ticks.h"
#include "platform/vcl/forms.h"

void ProcessPendingMessages()
{
    if (Application == nullptr)
        return;
    for (int i = 0; i < 3; ++i)
        Application->ProcessMessages();
}

void ProcessPendingMessagesSometimes()
{
    static DWORD last = 0;
    const DWORD now = GetTickCount();
    if (now - last < 20)
        return;
    last = now;
    ProcessPendingMessages();
}

void SetProgressFromTo(HWND progress, LPCSTR source, LPCSTR target)
{
    char text[1200] = "";
    std::strcpy(text, LangStr(662));
    ShortenPath(text, source);
    std::strcat(text, "\r");
    std::strcat(text, LangStr(663));
    ShortenPath(text, target);
    text[512] = 0;
    ProgressSetText(progress, text);
}

bool IsDriveRemote(char letter)
{
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 32);
    if (letter < 'A' || letter > 'Z')
        return true;
    WORD attributes = 0;
    if (DosIoctlIsRemote(static_cast<BYTE>(letter - 'A' + 1), attributes) != 0)
        return true;
    return (attributes & 0x1000) != 0;
}

void StripDriveFromPath(LPSTR path)
{
    if (path[0] != 0 && path[1] == ':') {
        const size_t n = std::strlen(path);
        std::memmove(path, path + std::min<size_t>(3, n), n - std::min<size_t>(3, n) + 1);
    }
    if (path[0] == '\\')
        std::memmove(path, path + 1, std::strlen(path));
}
