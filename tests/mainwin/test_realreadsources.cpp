// No operation writes over what it reads, as a user meets it with real keys: an archive that holds
// a member of its own name, unpacked into its own folder (Alt+F9 with that member, Alt+F9 with
// every member, F5 out of the archive panel; Overwrite ticked or not), stays whole and the user is
// told why, and so does an archive holding another archive whose member bears the outer one's name;
// a file split into its own folder and parts combined into theirs are never replaced by their own
// part or by the file made of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/win16/profile.h"
#include "realform.h"

namespace {

using realform::Stroke;

// The words of the message that refuses to write over a file being read.
constexpr const char* kRefusal = "that is being read";

class ReadSources : public RealFormTest {
protected:
    // The whole text of every answered message box, for the failure reports.
    std::string Told() const
    {
        std::string all;
        for (const std::string& t : answeredTexts)
            all += "[" + t + "]";
        return all;
    }
    // How many answered message boxes refused to write over a file being read, naming it twice.
    int Refusals(const std::string& name) const
    {
        int n = 0;
        for (const std::string& t : answeredTexts) {
            const size_t first = t.find(name);
            if (t.find(kRefusal) != std::string::npos && first != std::string::npos &&
                t.find(name, first + name.size()) != std::string::npos)
                ++n;
        }
        return n;
    }
    // The names in a folder of the world, hidden ones too.
    std::vector<std::string> NamesIn(const std::string& rel) const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Host(rel)))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// ---- unpacking ----

enum class UnpackWay { AltF9TheMember, AltF9Everything, F5OutOfTheArchive };

struct UnpackCase {
    const char* label;
    UnpackWay way;
    bool overwriteTicked;
};

// Every way of unpacking, with Overwrite ticked and without.
const UnpackCase kUnpackWays[] = {
    {"AltF9TheMember", UnpackWay::AltF9TheMember, false},
    {"AltF9TheMemberOverwriteTicked", UnpackWay::AltF9TheMember, true},
    {"AltF9Everything", UnpackWay::AltF9Everything, false},
    {"AltF9EverythingOverwriteTicked", UnpackWay::AltF9Everything, true},
    {"F5OutOfTheArchive", UnpackWay::F5OutOfTheArchive, false},
    {"F5OutOfTheArchiveOverwriteTicked", UnpackWay::F5OutOfTheArchive, true},
};

std::string CaseName(const ::testing::TestParamInfo<UnpackCase>& info) { return info.param.label; }

// The unpack dialog's answer: the target C:\left\, for Alt+F9 the mask (member or "*.*"), Overwrite
// ticked or not, then Enter.
std::vector<Stroke> UnpackDialog(const UnpackCase& c, const char* member)
{
    std::vector<Stroke> dialog = {Stroke(Qt::Key_Home), Stroke(Qt::Key_End, Qt::ShiftModifier), "c:\\left\\"};
    if (c.way != UnpackWay::F5OutOfTheArchive) {
        dialog.insert(dialog.end(), {Stroke(Qt::Key_F, Qt::AltModifier), Stroke(Qt::Key_Home),
                                     Stroke(Qt::Key_End, Qt::ShiftModifier),
                                     c.way == UnpackWay::AltF9TheMember ? member : "*.*"});
    }
    if (c.overwriteTicked)
        dialog.push_back(Stroke(Qt::Key_O, Qt::AltModifier));
    dialog.push_back(Stroke(Qt::Key_Return));
    return dialog;
}

class UnpackOntoItsArchive : public ReadSources, public ::testing::WithParamInterface<UnpackCase> {};

// C:\left\z.zip holds a_first.txt, z.zip (a member of 17 bytes) and zz_last.txt; each way unpacks
// into C:\left\. The member z.zip is never written over the archive: no overwrite question, one
// message naming both, and the archive keeps every byte; the other members still come out.
TEST_P(UnpackOntoItsArchive, TheArchiveStaysWholeAndTheUserIsToldWhy)
{
    const UnpackCase& c = GetParam();
    Write("pack/a_first.txt", "first");
    Write("pack/z.zip", "seventeen bytes!!");
    Write("pack/zz_last.txt", "last");
    RunToolIn("pack", "zip -q0 ../left/z.zip a_first.txt z.zip zz_last.txt");
    const std::string archive = Read("left/z.zip");
    WritePrivateProfileString("Configuration", "FirstTimeUnpack", "0", SettingsFilePath);
    Start();
    CursorTo("z.zip");

    AnswerNextDialog(UnpackDialog(c, "z.zip"));
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the message that leaves the archive alone
    if (c.way == UnpackWay::F5OutOfTheArchive) {
        Press(Qt::Key_Return);
        ASSERT_NE(RowOf(LeftPanel, "zz_last.txt"), -1) << "the archive is open";
        CursorTo("z.zip");
        Press(Qt::Key_F5);
    } else {
        Press(Qt::Key_F9, Qt::AltModifier);
    }

    EXPECT_EQ(UnusedAnswers(), 0u) << "the unpack dialog and one message: " << Told();
    EXPECT_EQ(answeredTexts.size(), 1u) << Told();
    EXPECT_EQ(Refusals("z.zip"), 1) << Told();
    EXPECT_TRUE(Read("left/z.zip") == archive) << "the archive keeps every byte";
    if (c.way == UnpackWay::AltF9Everything) {
        EXPECT_EQ(Read("left/a_first.txt"), "first");
        EXPECT_EQ(Read("left/zz_last.txt"), "last");
    }
    EXPECT_EQ(RunToolIn("left", "unzip -Z1 z.zip"), "a_first.txt\nz.zip\nzz_last.txt\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, UnpackOntoItsArchive,
                         ::testing::ValuesIn(kUnpackWays), CaseName);

// ---- an archive opened from inside another ----

// C:\left\outer.zip holds inner.zip and keep.txt; inner.zip holds b.txt and a member of 17 bytes
// named outer.zip. Enter on outer.zip and on inner.zip shows inner.zip from its temporary copy;
// each way unpacks from there into C:\left\. What is read from the copy is read from outer.zip
// too: the member outer.zip never replaces it (one message naming both, no overwrite question),
// outer.zip keeps every byte and every member, and the other members still come out.
class UnpackOntoTheOuterArchive : public ReadSources, public ::testing::WithParamInterface<UnpackCase> {};

TEST_P(UnpackOntoTheOuterArchive, TheOuterArchiveStaysWholeAndTheUserIsToldWhy)
{
    const UnpackCase& c = GetParam();
    Write("pack/b.txt", "bee");
    Write("pack/outer.zip", "seventeen bytes!!");
    Write("nest/keep.txt", "keep");
    RunToolIn("pack", "zip -q0 ../nest/inner.zip b.txt outer.zip");
    RunToolIn("nest", "zip -q0 ../left/outer.zip inner.zip keep.txt");
    const std::string archive = Read("left/outer.zip");
    WritePrivateProfileString("Configuration", "FirstTimeUnpack", "0", SettingsFilePath);
    Start();
    CursorTo("outer.zip");
    Press(Qt::Key_Return);
    CursorTo("inner.zip");
    Press(Qt::Key_Return);
    ASSERT_NE(RowOf(LeftPanel, "b.txt"), -1) << "the inner archive is open";
    CursorTo("outer.zip");

    AnswerNextDialog(UnpackDialog(c, "outer.zip"));
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the message that leaves outer.zip alone
    Press(c.way == UnpackWay::F5OutOfTheArchive ? Qt::Key_F5 : Qt::Key_F9,
          c.way == UnpackWay::F5OutOfTheArchive ? Qt::NoModifier : Qt::AltModifier);

    EXPECT_EQ(UnusedAnswers(), 0u) << "the unpack dialog and one message: " << Told();
    EXPECT_EQ(answeredTexts.size(), 1u) << Told();
    EXPECT_EQ(Refusals("outer.zip"), 1) << Told();
    EXPECT_TRUE(Read("left/outer.zip") == archive) << "outer.zip keeps every byte";
    EXPECT_EQ(RunToolIn("left", "unzip -Z1 outer.zip"), "inner.zip\nkeep.txt\n");
    if (c.way == UnpackWay::AltF9Everything)
        EXPECT_EQ(Read("left/b.txt"), "bee");
}

INSTANTIATE_TEST_SUITE_P(Ways, UnpackOntoTheOuterArchive,
                         ::testing::ValuesIn(kUnpackWays), CaseName);

// ---- split and combine ----

// Files > Split File of x.001 into its own folder: its first part would be named x.001 too. The
// split stops before writing anything, says why, and x.001 is as it was, alone in its folder.
TEST_F(ReadSources, SplittingAFileIntoItsOwnFolderNeverReplacesItByItsFirstPart)
{
    const std::string data(3000, 'd');
    Write("left/x.001", data);
    Start();
    CursorTo("x.001");
    AnswerNextDialog({Stroke(Qt::Key_Home), Stroke(Qt::Key_End, Qt::ShiftModifier), "c:\\left",
                      Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the refusal
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the split's result
    ChooseMenuItem('F', "Split File...");
    EXPECT_EQ(UnusedAnswers(), 0u) << Told();
    EXPECT_EQ(Refusals("x.001"), 1) << Told();
    EXPECT_TRUE(Read("left/x.001") == data);
    EXPECT_EQ(NamesIn("left"), std::vector<std::string>{"x.001"}) << "no part and no descriptor is left";
}

// Files > Combine Files of parts whose descriptor names the first part as the rebuilt file, into
// the parts' folder: nothing is written over a part, and the user is told why.
TEST_F(ReadSources, CombiningIntoThePartsFolderNeverReplacesAPartByTheWholeFile)
{
    Write("left/x.001", "part one");
    Write("left/x.002", "part two");
    Write("left/x.crc", "filename=x.001\r\nsize=16\r\ncrc32=00000000\r\n");
    Start();
    CursorTo("x.001");
    AnswerNextDialog({Stroke(Qt::Key_Home), Stroke(Qt::Key_End, Qt::ShiftModifier), "c:\\left",
                      Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the refusal
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the combine's result
    ChooseMenuItem('F', "Combine Files...");
    EXPECT_EQ(UnusedAnswers(), 0u) << Told();
    EXPECT_EQ(Refusals("x.001"), 1) << Told();
    EXPECT_EQ(Read("left/x.001"), "part one");
    EXPECT_EQ(Read("left/x.002"), "part two");
    EXPECT_EQ(NamesIn("left"), (std::vector<std::string>{"x.001", "x.002", "x.crc"}));
}

}  // namespace
