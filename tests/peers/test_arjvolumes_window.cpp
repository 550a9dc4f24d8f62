// A file that arj packed over several volumes, unpacked as a user does it: Enter on the first
// volume (the program warns that such files unpack only from the whole set), F5 on the member.
// The file comes out byte for byte as `arj x -v` makes it from the same set; a volume that is not
// there is asked for, and when the user has none, nothing cut is left behind.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "mainwin/realform.h"
#include "toolrun.h"

namespace {

using realform::Stroke;

class ArjVolumes : public RealFormTest {
protected:
    // pack/big.txt (303,948 bytes of lines of letters and digits) packed by arj into
    // left/split.arj, split.a01 and split.a02 (volumes of 100 KB, packed with method 1).
    void PackOverThreeVolumes()
    {
        std::mt19937 gen(7);
        const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::string text(303948, '\n');
        for (std::size_t i = 0; i < text.size(); ++i)
            if (i % 61 != 0)
                text[i] = alphabet[gen() % alphabet.size()];
        Write("pack/big.txt", text);
        RunToolIn("pack", "arj a -v100K -y ../left/split.arj big.txt");
        ASSERT_TRUE(Exists("left/split.a02")) << "the set has three volumes";
        ASSERT_FALSE(Exists("left/split.a03"));
        std::filesystem::create_directories(Host("ref"));
        RunToolIn("ref", "arj x -v -y ../left/split.arj");
        ASSERT_EQ(Read("ref/big.txt"), text) << "arj itself gives the file back whole";
    }
    // The program started, Enter on split.arj (its warning box answered) and F5 on big.txt with the
    // unpack dialog taken as it is; then the answers of what follows.
    void UnpackTheMember(std::vector<std::vector<Stroke>> more)
    {
        Start();
        CursorTo("split.arj");
        AnswerNextDialog({Stroke(Qt::Key_Return)});   // files over several parts unpack whole only ...
        Press(Qt::Key_Return);
        ASSERT_EQ(UnusedAnswers(), 0u) << "Enter on the first volume warned";
        ASSERT_NE(RowOf(LeftPanel, "big.txt"), -1) << "Enter opened the archive";
        CursorTo("big.txt");
        AnswerNextDialog({Stroke(Qt::Key_Return)});   // the unpack dialog proposes the other folder
        for (std::vector<Stroke>& strokes : more)
            AnswerNextDialog(std::move(strokes));
        Press(Qt::Key_F5);
        Settle();
    }
};

TEST_F(ArjVolumes, F5OfAMemberSplitOverVolumesWritesTheWholeFile)
{
    ASSERT_NO_FATAL_FAILURE(PackOverThreeVolumes());
    ASSERT_NO_FATAL_FAILURE(UnpackTheMember({}));
    EXPECT_EQ(UnusedAnswers(), 0u) << "F5 asked";
    const std::string ours = Read("right/big.txt");
    EXPECT_EQ(ours.size(), Read("ref/big.txt").size());
    EXPECT_TRUE(ours == Read("ref/big.txt")) << "byte for byte what arj x makes";
    int status = -1;
    kvtest::ToolOutput("cmp '" + Host("ref/big.txt") + "' '" + Host("right/big.txt") + "'", &status);
    EXPECT_EQ(status, 0);
    // The member's time, in the two-second steps of the DOS time the program keeps.
    const auto apart = std::filesystem::last_write_time(Host("right/big.txt")) -
                       std::filesystem::last_write_time(Host("ref/big.txt"));
    EXPECT_LT(std::chrono::abs(apart), std::chrono::seconds(2)) << "the file keeps the member's time";
}

// The last volume is not there: the program asks for the disk, and Escape there stops the unpack
// with "User abort!"; the first parts written are not left as if they were the file.
TEST_F(ArjVolumes, AVolumeTheUserCannotGiveLeavesNoCutFile)
{
    ASSERT_NO_FATAL_FAILURE(PackOverThreeVolumes());
    std::filesystem::rename(Host("left/split.a02"), Host("moved.a02"));
    ASSERT_NO_FATAL_FAILURE(UnpackTheMember({{Stroke(Qt::Key_Escape)}, {Stroke(Qt::Key_Return)}}));
    EXPECT_EQ(UnusedAnswers(), 0u) << "the disk was asked for, then the stop told";
    ASSERT_GE(answeredTexts.size(), 2u);
    EXPECT_NE(answeredTexts.back().find("User abort!"), std::string::npos) << answeredTexts.back();
    bool askedForDisk3 = false;
    for (const SeenDialog& d : seenDialogs)
        for (const SeenLabel& l : d.labels)
            askedForDisk3 = askedForDisk3 || l.text.find("Please insert disk number 3!") != std::string::npos;
    EXPECT_TRUE(askedForDisk3);
    EXPECT_FALSE(Exists("right/big.txt"));
}

}  // namespace
