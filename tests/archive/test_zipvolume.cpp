// The next disk of a spanned ZIP set: found by its name, else asked for with the input line
// ("Unzip", the prompt, the path to edit). The dialog is answered by its hook, and without a
// screen it answers Cancel, so no test ever waits on it.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/unzip.h"
#include "foundation/fsworld.h"
#include "foundation/inputdlg.h"

namespace {

class ZipVolume : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.Build(fstest::kLong);
        world.Write("set.zip");
        std::strcpy(path, "C:\\set.zip");
        AskForZipVolume(nullptr, -1, 0);
    }
    void TearDown() override { inputdlg::SetInputLineHook(nullptr); }
    fstest::World world;
    char path[MAX_PATH] = {0};
};

TEST_F(ZipVolume, AsksForThePathWhenNoPartIsFound)
{
    struct Row {
        const char* name;
        WORD answer;
        std::string typed;
        bool result;
        const char* path;
        int volume;
    };
    const Row rows[] = {
        {"OK", 1, "C:\\disk2\\set.zip", true, "C:\\disk2\\set.zip", 2},
        {"Cancel", 2, "C:\\ignored.zip", false, "C:\\set.zip", -1},
        {"too long for the buffer", 1, "C:\\" + std::string(300, 'x'), false, "C:\\set.zip", -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::strcpy(path, "C:\\set.zip");
        AskForZipVolume(nullptr, -1, 0);
        std::string caption, prompt, shown;
        inputdlg::SetInputLineHook([&](const std::string& c, const std::string& p, std::string& text, int maxLen) {
            caption = c;
            prompt = p;
            shown = text;
            EXPECT_EQ(maxLen, 259);
            text = r.typed;
            return r.answer;
        });
        EXPECT_EQ(AskForZipVolume(path, 2, 0), r.result);
        EXPECT_EQ(caption, "Unzip");
        EXPECT_EQ(prompt, "Please insert disk number 2!");
        EXPECT_EQ(shown, "C:\\set.zip") << "the path to edit";
        EXPECT_STREQ(path, r.path);
        EXPECT_EQ(ZipCurrentVolume, r.volume);
    }
}

TEST_F(ZipVolume, AnExistingPartIsTakenWithoutAsking)
{
    world.Write("set.z02");
    bool asked = false;
    inputdlg::SetInputLineHook([&](const std::string&, const std::string&, std::string&, int) {
        asked = true;
        return WORD{2};
    });
    EXPECT_TRUE(AskForZipVolume(path, 2, 0));
    EXPECT_FALSE(asked);
    EXPECT_STREQ(path, "C:\\set.z02");
}

TEST_F(ZipVolume, WithoutAScreenTheQuestionIsCancelled)
{
    EXPECT_FALSE(AskForZipVolume(path, 2, 0));
    EXPECT_STREQ(path, "C:\\set.zip");
}

}  // namespace
