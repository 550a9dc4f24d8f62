// Comparing two files by content: the engine's verdicts against cmp, its flags, the deletion of
// temporary copies, and the command from the Files menu with real keys on two folders, on a
// folder and a ZIP member, on a server's file and on the network root's list.
#include "tools/filecompare.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "archive/arctemp.h"
#include "foundation/panelaccess.h"
#include "mainwin/findcmds.h"
#include "mainwin/realform.h"
#include "panels/panelread.h"
#include "platform/win16/codepage.h"
#include "platform/win16/msgbox.h"
#include "remote/ftpproto.h"
#include "remote/ftpsession.h"
#include "remote/recording_transport.h"
#include "testworld.h"

namespace fs = std::filesystem;

namespace {

using realform::Stroke;

class FileCompareTest : public kvtest::WorldTest {
protected:
    std::string Host(const std::string& rel) const { return world_->Home() + "/" + rel; }
    static std::string Win(const std::string& rel) { return "c:\\" + rel; }
    void Write(const std::string& rel, const std::string& bytes) const
    {
        fs::create_directories(fs::path(Host(rel)).parent_path());
        std::ofstream(Host(rel), std::ios::binary) << bytes;
    }
    // Whether cmp finds the two files equal.
    bool CmpEqual(const std::string& a, const std::string& b) const
    {
        const std::string cmd = "cmp -s '" + Host(a) + "' '" + Host(b) + "'";
        return std::system(cmd.c_str()) == 0;
    }
};

struct ContentCase {
    const char* what;
    std::string first, second;
    int verdict;
    WORD flags;
};

std::string Block(char fill) { return std::string(kCompareBlock, fill); }

TEST_F(FileCompareTest, VerdictsAgreeWithCmp)
{
    const std::string text = Block('a');
    const ContentCase cases[] = {
        {"two empty files", "", "", cfIdentical, 0},
        {"a prefix of a longer file", "abc", "abcdef", cfDifferent, 0},
        {"same text", text + "tail", text + "tail", cfIdentical, 0},
        {"text differing in block 1, a byte below 7 in block 2", "x" + text.substr(1) + "ok\x03",
         "y" + text.substr(1) + "ok\x03", cfDifferentBinary, 0},
        {"text differing in block 1, text after it", "x" + text, "y" + text, cfDifferent, 0},
        {"UTF-16 pairs that differ, big and little endian", std::string("\xFE\xFF\x00" "a", 4) + "\x01",
         std::string("\xFF\xFE" "a\x00", 4) + "\x02", cfDifferent, cfBothUtf16 | cfFirstBigEndian},
        {"UTF-16 pairs that are equal", std::string("\xFF\xFE" "a\x00", 4), std::string("\xFF\xFE" "a\x00", 4),
         cfIdentical, cfBothUtf16},
    };
    for (const ContentCase& c : cases) {
        Write("a.bin", c.first);
        Write("b.bin", c.second);
        WORD flags = 0xFFFF;
        EXPECT_EQ(CompareFileContents(Win("a.bin"), Win("b.bin"), 0, nullptr, false, flags), c.verdict) << c.what;
        EXPECT_EQ(flags, c.flags) << c.what;
        EXPECT_EQ(c.verdict == cfIdentical, CmpEqual("a.bin", "b.bin")) << c.what;
    }
}

TEST_F(FileCompareTest, SparseFilesBeyondFourGigabytesDifferOnlyInTheirLastByte)
{
    constexpr off_t size = (off_t{4} << 30) + 1;
    for (const char* name : {"a.bin", "b.bin"}) {
        Write(name, "");
        ASSERT_EQ(::truncate(Host(name).c_str(), size), 0);
    }
    std::fstream(Host("b.bin"), std::ios::in | std::ios::out | std::ios::binary).seekp(size - 1).put('z');
    WORD flags = 0;
    EXPECT_EQ(CompareFileContents(Win("a.bin"), Win("b.bin"), 0, nullptr, false, flags), cfDifferentBinary);
    EXPECT_FALSE(CmpEqual("a.bin", "b.bin"));
}

TEST_F(FileCompareTest, MissingFilesAndTemporaryCopiesAreDeletedOnlyInsideTheTempFolder)
{
    Write("keep.txt", "same");
    WORD flags = 0;
    EXPECT_EQ(CompareFileContents(Win("none.txt"), Win("keep.txt"), 0, nullptr, false, flags), cfFirstMissing);
    EXPECT_EQ(CompareFileContents(Win("keep.txt"), Win("none.txt"), 0, nullptr, false, flags), cfSecondMissing);

    std::vector<std::string> boxes;
    kvwin::SetMessageBoxHook([&boxes](HWND, const std::string& text, const std::string& caption, UINT) {
        boxes.push_back(caption + ": " + text);
        return IDOK;
    });
    // The first copy is missing, the second is a real temporary copy: it goes all the same.
    const std::string temp = GetArchiveTempDir();
    const std::string copy = temp + "copy.txt";
    std::ofstream(kvhost::HostPathOf(copy).value(), std::ios::binary) << "same";
    QuickCompareFiles(0, temp + "gone.txt", copy, 3);
    EXPECT_FALSE(fs::exists(kvhost::HostPathOf(copy).value()));
    // A flagged file outside the temporary folder stays.
    QuickCompareFiles(0, Win("keep.txt"), Win("keep.txt"), 3);
    EXPECT_TRUE(fs::exists(Host("keep.txt")));
    kvwin::SetMessageBoxHook(nullptr);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Compare: Left file not found!", "Compare: The two files are identical!"}));
}

// ---- the command in the window ----

class CompareByContentWindow : public RealFormTest {
protected:
    // Files > Compare By Content (the tenth row of the menu).
    void CompareFromMenu()
    {
        // The window in front again after the last box, as the desktop hands it back.
        QWidget* top = Korvane->Widget()->window();
        top->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top, 5000));
        Press(Qt::Key_F, Qt::AltModifier);
        for (int i = 0; i < 9; ++i)
            Press(Qt::Key_Down);
        Press(Qt::Key_Return);
        Settle();
    }
    // The right panel shows the network root with one entry, as its reader would make it: this
    // system has no network neighbourhood to list.
    static void ShowNetworkRoot(const char* name, BYTE attr)
    {
        auto list = std::make_unique<tfilecollection>(10, 10, smName, false, true, 0, 0);
        ASSERT_GE(list->Insert(new tfileitem(name, nullptr, 4, 0, 0, 0, attr, 0, 0)), 0);
        PanelState[RightPanel].FileList = std::move(list);
        ShowPanelList(RightPanel, '\\', "\\\\\\", false, false, PanelState[RightPanel].ViewMode, TPanelPosition{});
        ASSERT_TRUE(PanelIsNetworkRoot(RightPanel));
    }
};

TEST_F(CompareByContentWindow, TwoFoldersOfTheSameNameFromTheFilesMenu)
{
    Write("left/a.txt", "alpha");
    Write("right/a.txt", "alphA");
    Write("left/b.txt", "beta");
    Write("right/b.txt", "beta");
    Start();
    CursorTo("a.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    CompareFromMenu();
    CursorTo("b.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    CompareFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(answeredTexts, (std::vector<std::string>{"Compare: The two files are DIFFERENT!",
                                                       "Compare: The two files are identical!"}));
}

TEST_F(CompareByContentWindow, AFileAndTheSameMemberOfAZipInTheOtherPanel)
{
    Write("left/inner.txt", "inside\n");
    Write("right/inner.txt", "inside\n");
    RunToolIn("right", "zip -q a.zip inner.txt && rm inner.txt");
    Start();
    Press(Qt::Key_Tab);
    CursorTo("a.zip");
    Press(Qt::Key_Return);
    ASSERT_NE(RowOf(RightPanel, "inner.txt"), -1) << "the right panel shows the archive";
    Press(Qt::Key_Tab);
    CursorTo("inner.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    CompareFromMenu();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(answeredTexts, (std::vector<std::string>{"Compare: The two files are identical!"}));
    // The unpacked copy is gone again.
    const std::string temp = kvhost::HostPathOf(GetSecondTempDir()).value();
    EXPECT_FALSE(fs::exists(temp + "/inner.txt"));
}

// A server's file in the other panel is fetched into the temporary folder and compared there;
// the copy is gone afterwards.
TEST_F(CompareByContentWindow, AFileAndTheSameFileOnAServerInTheOtherPanel)
{
    Write("left/same.txt", "one\n");
    Write("left/other.txt", "two\n");
    Write("served/pub/same.txt", "one\n");
    Write("served/pub/other.txt", "tWo\n");
    Start();
    SetTransportFactory([this](TransportKind) {
        return std::unique_ptr<TProtoFtp>(std::make_unique<kvtest::RecordingTransport>(Host("served")));
    });
    Press(Qt::Key_Tab);
    AnswerNextDialog({"ftp://me@host/pub", Stroke(Qt::Key_Return)});
    Press(Qt::Key_N, Qt::ControlModifier);
    Settle();
    ASSERT_NE(RowOf(RightPanel, "same.txt"), -1) << "the right panel shows the server";
    Press(Qt::Key_Tab);
    for (const char* name : {"same.txt", "other.txt"}) {
        CursorTo(name);
        AnswerNextDialog({Stroke(Qt::Key_Return)});
        CompareFromMenu();
    }
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(answeredTexts, (std::vector<std::string>{"Compare: The two files are identical!",
                                                       "Compare: The two files are DIFFERENT!"}));
    const std::string temp = kvhost::HostPathOf(GetSecondTempDir()).value();
    EXPECT_FALSE(fs::exists(temp + "/same.txt"));
    EXPECT_FALSE(fs::exists(temp + "/other.txt"));
    for (int n = 0; n < SlotCount; ++n)
        FreeSlotConnection(n);
}

// With the network root in the other panel, its list tells whether the name is a file there:
// only then is it the second file. An entry of the network root cannot be opened here, so the
// command itself reports the right file missing in each case.
TEST_F(CompareByContentWindow, TheNetworkRootsListDecidesTheSecondFile)
{
    Write("left/same.txt", "one\n");
    Start();
    const struct {
        const char* note;
        const char* listed;
        BYTE attr;
        const char* second;
    } rows[] = {
        {"listed as a file", "same.txt", 0x20, "\\\\\\same.txt"},
        {"listed as a folder", "same.txt", 0x10, ""},
        {"not listed", "other.txt", 0x20, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        ShowNetworkRoot(r.listed, r.attr);
        CursorTo("same.txt");
        const TCompareFiles files = ChooseCompareFiles();
        EXPECT_EQ(kvwin::LowerText(files.first), "c:\\left\\same.txt");
        EXPECT_EQ(files.second, r.second);
        answeredTexts.clear();
        AnswerNextDialog({Stroke(Qt::Key_Return)});
        CompareFromMenu();
        EXPECT_EQ(UnusedAnswers(), 0u);
        EXPECT_EQ(answeredTexts, (std::vector<std::string>{"Compare: Right file not found!"}));
    }
}

}  // namespace
