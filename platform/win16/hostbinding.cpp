// Hands the host model the Windows functions it uses, when the platform library is loaded.
#include "platform/host/windowsside.h"
#include "platform/win16/codepage.h"
#include "platform/win16/profile.h"

namespace {

const bool kWindowsSideBound = [] {
    kvhost::WindowsSide side;
    side.getPrivateProfileString = &GetPrivateProfileString;
    side.writePrivateProfileString = &WritePrivateProfileString;
    side.ansiUpperBuff = &AnsiUpperBuff;
    kvhost::BindWindowsSide(side);
    return true;
}();

}  // namespace
