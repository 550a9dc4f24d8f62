// The screen-saver switch over the session bus, and its quiet failure without one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/win16/sysparams.h"
#include "testworld.h"

namespace {

class ScreenSaverSwitch : public kvtest::WorldTest {};

TEST_F(ScreenSaverSwitch, WithoutASessionBusItReadsInactiveAndChangesFailQuietly)
{
    TheWorld().SetEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + TheWorld().Root() + "/no-bus");
    BOOL active = TRUE;
    EXPECT_TRUE(SystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_FALSE(active);
    EXPECT_FALSE(SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, 0, nullptr, 0));
    // Switching on what was never switched off asks nothing.
    EXPECT_TRUE(SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, 1, nullptr, 0));
    EXPECT_FALSE(SystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, nullptr, 0));
    EXPECT_FALSE(SystemParametersInfo(0x1234, 0, nullptr, 0));
}

}  // namespace
