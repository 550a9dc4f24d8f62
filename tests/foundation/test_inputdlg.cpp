// The combo input's history: newest first, no duplicate of the new text, ">" texts kept out.
#include <gtest/gtest.h>

#include "foundation/inputdlg.h"
#include "platform/win16/profile.h"
#include "texts_world.h"

namespace {

class InputHistory : public TextsWorld {};

TEST_F(InputHistory, Table)
{
    struct Row { const char* text; std::vector<std::string> expected; } rows[] = {
        {"B", {"B", "A", "C"}},
        {"D", {"D", "B", "A", "C"}},
        {">template", {"D", "B", "A", "C"}},
        {"", {"D", "B", "A", "C"}},
    };
    const char* file = "test.ini";
    WritePrivateProfileString("Selection", "0", "A", file);
    WritePrivateProfileString("Selection", "1", "B", file);
    WritePrivateProfileString("Selection", "2", "C", file);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        StoreComboInputHistory(r.text, ReadComboInputHistory("Selection", file), "Selection", file);
        EXPECT_EQ(ReadComboInputHistory("Selection", file), r.expected);
    }
}

}  // namespace
