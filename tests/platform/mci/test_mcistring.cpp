// The MCI command strings of the CD door: how they are taken apart, and that a drive that is no CD
// drive refuses the open (no test needs a drive with a tray).
#include <gtest/gtest.h>

#include "platform/mci/mcistring.h"
#include "testworld.h"

namespace {

using kvwin::mci::MciCommand;
using kvwin::mci::ParseMciString;
using Verb = MciCommand::Verb;
using Door = MciCommand::Door;

TEST(MciStrings, TheDoorCommandsTakenApart)
{
    struct Case {
        const char* text;
        Verb verb;
        const char* device;
        const char* type;
        const char* alias;
        Door door;
        bool wait;
    } const cases[] = {
        {"open D: type cdaudio alias ding", Verb::open, "d:", "cdaudio", "ding", Door::none, false},
        {"  OPEN e:   TYPE CDAudio  ALIAS Ding ", Verb::open, "e:", "cdaudio", "ding", Door::none, false},
        {"open d:", Verb::open, "d:", "", "", Door::none, false},
        {"set ding door closed wait", Verb::set, "ding", "", "", Door::closed, true},
        {"set ding door open", Verb::set, "ding", "", "", Door::open, false},
        {"close ding", Verb::close, "ding", "", "", Door::none, false},
        // Not ours: a word out of place, a missing value, another command.
        {"open d: type", Verb::unknown, "", "", "", Door::none, false},
        {"open d: shareable alias x", Verb::unknown, "", "", "", Door::none, false},
        {"set ding door ajar", Verb::unknown, "", "", "", Door::none, false},
        {"set ding door closed now", Verb::unknown, "", "", "", Door::none, false},
        {"set ding time format ms", Verb::unknown, "", "", "", Door::none, false},
        {"close", Verb::unknown, "", "", "", Door::none, false},
        {"play ding", Verb::unknown, "", "", "", Door::none, false},
        {"", Verb::unknown, "", "", "", Door::none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const MciCommand m = ParseMciString(c.text);
        EXPECT_EQ(m.verb, c.verb);
        EXPECT_EQ(m.device, c.device);
        EXPECT_EQ(m.type, c.type);
        EXPECT_EQ(m.alias, c.alias);
        EXPECT_EQ(m.door, c.door);
        EXPECT_EQ(m.wait, c.wait);
    }
}

class MciSend : public kvtest::WorldTest {};

// C: is the world's home folder, no optical disc: the open is refused and the alias never exists.
TEST_F(MciSend, ADriveThatIsNoCdDriveRefusesTheOpen)
{
    char answer[16] = "sentinel";
    EXPECT_EQ(mciSendString("open c: type cdaudio alias ding", answer, sizeof answer, 0), MCIERR_INVALID_DEVICE_NAME);
    EXPECT_STREQ(answer, "");
    EXPECT_EQ(mciSendString("set ding door closed wait", nullptr, 0, 0), MCIERR_INVALID_DEVICE_NAME);
    EXPECT_EQ(mciSendString("close ding", nullptr, 0, 0), MCIERR_INVALID_DEVICE_NAME);
    EXPECT_EQ(mciSendString("open c: type waveaudio alias w", nullptr, 0, 0), MCIERR_INVALID_DEVICE_NAME);
    EXPECT_EQ(mciSendString("play ding", nullptr, 0, 0), MCIERR_UNRECOGNIZED_COMMAND);
}

}  // namespace
