// The file tools reached from the window's Files menu with real keys; their dialogs and messages
// are answered by keys and the results are checked on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <strings.h>
#include <cstdio>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QEventLoop>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "foundation/checksum.h"
#include "foundation/dialog_driver.h"
#include "foundation/generalmisc.h"
#include "foundation/logwin.h"
#include "mainwin/realform.h"
#include "toolrun.h"
#include "tools/encodebox.h"
#include "tools/filetoolcmds.h"

namespace {

using realform::Stroke;

class ToolsByKeys : public RealFormTest {
protected:
    // Opens the Files menu with Alt+F and takes its row (separators are skipped by the arrows).
    void FilesMenuItem(int row)
    {
        Press(Qt::Key_F, Qt::AltModifier);
        for (int i = 0; i < row; ++i)
            Press(Qt::Key_Down);
        Press(Qt::Key_Return);
        Settle();
    }
    static constexpr int SplitRow = 10;
    static constexpr int CombineRow = 11;
    static constexpr int EncodeRow = 12;
    static constexpr int DecodeRow = 13;
    static constexpr int CreateChecksumsRow = 14;
    static constexpr int VerifyChecksumsRow = 15;
};

// The other panel shows the drive's tree: Split, Combine, Encode and Decode propose the folder
// under the tree's cursor as their target, as F5 takes it.
TEST_F(ToolsByKeys, TheToolsTargetIsTheTreeCursorsFolder)
{
    Write("left/a.txt", "alpha\n");
    std::filesystem::create_directories(world.home + "/dst");
    Start();
    ClickRow(RightPanel, 0);
    Press(Qt::Key_F8, Qt::ControlModifier);   // the right panel shows the tree
    ASSERT_EQ(PanelState[RightPanel].ViewMode, vmTree);
    ASSERT_NE(RowOf(RightPanel, "dst"), -1);
    ClickRow(RightPanel, RowOf(RightPanel, "dst"));
    ClickRow(LeftPanel, RowOf(LeftPanel, "a.txt"));
    ASSERT_EQ(ActiveSide(), LeftPanel);
    for (int row : {SplitRow, CombineRow, EncodeRow, DecodeRow}) {
        SCOPED_TRACE(row);
        std::vector<std::string> texts;
        AnswerNextDialog({Stroke::Do([&texts](QWidget* dialog) {
                              for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
                                  if (edit->isVisible())
                                      texts.push_back(edit->text().toStdString());
                          }),
                          Stroke(Qt::Key_Escape)});
        FilesMenuItem(row);
        EXPECT_EQ(UnusedAnswers(), 0u);
        ForgetUnusedAnswers();
        bool proposed = false;
        for (const std::string& t : texts)
            proposed = proposed || strcasecmp(t.c_str(), "c:\\dst\\") == 0;
        EXPECT_TRUE(proposed) << testing::PrintToString(texts);
    }
}

// Two files selected with Insert, an MD5 list ticked in the dialog: the list passes md5sum -c.
TEST_F(ToolsByKeys, CreateChecksumsWritesAnMd5ListOfTheSelection)
{
    Write("left/a.txt", "alpha\n");
    Write("left/b.txt", "beta\n");
    Start();
    CursorTo("a.txt");
    Press(Qt::Key_Insert);
    CursorTo("b.txt");
    Press(Qt::Key_Insert);
    // The name line, the separate-files box, the MD5 box: Space ticks MD5, Enter is OK.
    AnswerNextDialog({Stroke(Qt::Key_Tab), Stroke(Qt::Key_Tab), Stroke(Qt::Key_Space), Stroke(Qt::Key_Return)});
    FilesMenuItem(CreateChecksumsRow);
    EXPECT_EQ(UnusedAnswers(), 0u);
    const std::string list = Read("left/left.md5");
    EXPECT_NE(list.find(" *a.txt\r\n"), std::string::npos) << list;
    int status = -1;
    kvtest::ToolOutput("cd '" + world.home + "/left' && tr -d '\\r' < left.md5 | md5sum -c --quiet - 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(RowOf(LeftPanel, "left.md5"), -1) << "the panel shows the new list";
}

// A box's key presses it as a click does, which ends a moment later: waits for the MD5 box to
// become ticked (bounded, so a key that does nothing fails the test instead of holding it).
void TickedByItsKey(QWidget* dialog)
{
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
        if (box->text() != "&MD5" || box->isChecked())
            continue;
        QEventLoop wait;
        QObject::connect(box, &QCheckBox::toggled, &wait, &QEventLoop::quit);
        QTimer::singleShot(5000, &wait, &QEventLoop::quit);
        wait.exec();
    }
}

// The dialog's boxes carry their own texts, and Alt+M ticks the MD5 choice.
TEST_F(ToolsByKeys, TheChecksumDialogsBoxesSayWhatTheyDo)
{
    Write("left/a.txt", "alpha\n");
    Start();
    CursorTo("a.txt");
    std::vector<std::string> boxes;
    AnswerNextDialog({Stroke::Do([&boxes](QWidget* dialog) {
                          for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
                              if (box->isVisible())
                                  boxes.push_back(box->text().toStdString());
                      }),
                      Stroke(Qt::Key_M, Qt::AltModifier), Stroke::Do(TickedByItsKey), Stroke(Qt::Key_Return)});
    FilesMenuItem(CreateChecksumsRow);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Create separate SFV files for each file", "&MD5"}));
    ASSERT_FALSE(seenDialogs.empty());
    ASSERT_FALSE(seenDialogs.back().labels.empty());
    EXPECT_EQ(seenDialogs.back().labels.front().text, "Save CRC file(s) to:");
    EXPECT_NE(Read("left/a.md5").find(" *a.txt\r\n"), std::string::npos) << "Alt+M chose MD5";
    EXPECT_FALSE(Exists("left/a.sfv"));
}

// Verifying a list selects the file whose checksum is wrong.
TEST_F(ToolsByKeys, VerifyChecksumsSelectsTheWrongFile)
{
    Write("left/good.txt", "good\n");
    Write("left/bad.txt", "changed\n");
    const std::string good = kvtest::ToolLine("printf 'good\\n' | rhash --simple --crc32 - | cut -c1-8");
    Write("left/list.sfv", "good.txt " + good + "\r\nbad.txt 00000001\r\n");
    Start();
    CursorTo("list.sfv");
    FilesMenuItem(VerifyChecksumsRow);
    Settle();
    EXPECT_EQ(SelectedNames(LeftPanel), std::vector<std::string>{"bad.txt"});
    // The log window stays open with the results; its button now closes it.
    ASSERT_NE(ProgressLogForm, nullptr);
    std::vector<std::string> lines;
    for (int i = 0; i < ProgressLogForm->ListBox1->Count(); ++i)
        lines.push_back(ProgressLogForm->ListBox1->Item(i));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Wrong CRC:  bad.txt"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "OK:   good.txt"), lines.end());
    QTest::mouseClick(ProgressLogForm->Button1->Widget(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(ProgressLogForm, nullptr);
}

// While the lists are counted the hourglass shows and a line of dots grows; both are gone when
// the results come.
TEST_F(ToolsByKeys, VerifyCountsUnderTheHourglass)
{
    std::string list;
    for (int i = 0; i < 400; ++i)
        list += "missing" + std::to_string(i) + ".txt 00000000\r\n";
    Write("left/many.sfv", list);
    Start();
    CursorTo("many.sfv");
    // Looks at the log window whenever messages are pumped.
    std::vector<std::uintptr_t> cursorsWhileCounting;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ProgressLogForm == nullptr || ProgressLogForm->ListBox1->Count() == 0)
            return;
        const std::string last = ProgressLogForm->ListBox1->Item(ProgressLogForm->ListBox1->Count() - 1);
        if (!last.empty() && last.find_first_not_of('.') == std::string::npos)
            cursorsWhileCounting.push_back(reinterpret_cast<std::uintptr_t>(CurrentCursor));
    });
    watch.start(0);
    FilesMenuItem(VerifyChecksumsRow);
    Settle();
    watch.stop();
    ASSERT_FALSE(cursorsWhileCounting.empty());
    EXPECT_EQ(std::count(cursorsWhileCounting.begin(), cursorsWhileCounting.end(), std::uintptr_t{0}), 0);
    EXPECT_EQ(CurrentCursor, HANDLE{});
    ASSERT_NE(ProgressLogForm, nullptr);
    EXPECT_EQ(ProgressLogForm->ListBox1->Item(0), "c:\\left\\many.sfv:");
    EXPECT_EQ(ProgressLogForm->ListBox1->Item(ProgressLogForm->ListBox1->Count() - 1),
              "OK: 0, not found: 400, read error: 0, wrong checksum: 0");
}

// Encode as UUE (the second kind, chosen with the arrow keys in the kind's group), then decode it
// back from the other panel: a successful run shows no message, the panels show the files.
TEST_F(ToolsByKeys, EncodeAndDecodeFromTheFilesMenuRoundTrip)
{
    Write("left/note.txt", "a note to send by mail\n");
    Start();
    CursorTo("note.txt");
    // Tab from the target to the kind's buttons (MIME), Down to UUEncode, Enter for OK.
    AnswerNextDialog({Stroke(Qt::Key_Tab), Stroke(Qt::Key_Down), Stroke(Qt::Key_Return)});
    FilesMenuItem(EncodeRow);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_TRUE(answeredTexts.empty()) << "a successful encode shows no message";
    const std::string encoded = Read("right/note.uue");
    EXPECT_EQ(encoded.rfind("begin 644 note.txt\r\n", 0), 0u) << encoded;
    EXPECT_NE(RowOf(RightPanel, "note.uue"), -1);

    Press(Qt::Key_Tab);   // to the right panel
    CursorTo("note.uue");
    std::filesystem::create_directories(world.home + "/left/back");
    AnswerNextDialog({Stroke(Qt::Key_A, Qt::ControlModifier), "c:\\left\\back", Stroke(Qt::Key_Return)});
    FilesMenuItem(DecodeRow);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Read("left/back/note.txt"), "a note to send by mail\n");
}

// The encode dialog: typed lines give the bytes per file of the kind, and choosing another kind
// with the mouse computes them again.
TEST_F(ToolsByKeys, TheEncodeDialogsBytesFollowTheKind)
{
    std::vector<std::string> bytes;
    dialogtest::WhenShown<TEncodeEditBox>([&](TEncodeEditBox& box) {
        box.LinesPerFile->SetFocus();
        QTest::keyClicks(box.LinesPerFile->Widget(), "100");
        bytes.push_back(box.BytesPerFile->Text());
        const QList<QRadioButton*> kinds = box.EncodeAs->Widget()->findChildren<QRadioButton*>();
        ASSERT_EQ(kinds.size(), 3);
        for (const int kind : {1, 2, 0, 1}) {
            QTest::mouseClick(kinds[kind], Qt::LeftButton);
            bytes.push_back(box.BytesPerFile->Text());
        }
        box.ModalResult = mrOk;
    });
    std::string target = "c:\\right";
    std::int32_t lines = 0;
    int kind = 0;
    ASSERT_EQ(ShowEncodeDialog(0, "Encode to:", "Encode", target, 259, lines, kind), 1);
    EXPECT_EQ(bytes, (std::vector<std::string>{"7800", "6300", "6300", "7800", "6300"}));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(lines, 100);
}

TEST_F(ToolsByKeys, DecodeOfPlainTextSaysNothingWasDecoded)
{
    Write("left/plain.txt", "nothing encoded here\n");
    Start();
    CursorTo("plain.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    FilesMenuItem(DecodeRow);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_NE(std::find(answeredTexts.begin(), answeredTexts.end(), "Decode: WARNING: Nothing decoded!"),
              answeredTexts.end());
    EXPECT_TRUE(std::filesystem::is_empty(world.home + "/right"));
}

TEST_F(ToolsByKeys, SplitFromTheFilesMenuCutsTheFileIntoTheOtherPanel)
{
    std::string data;
    for (int i = 0; i < 2500; ++i)
        data += static_cast<char>('a' + i % 26);
    Write("left/data.bin", data);
    Start();
    CursorTo("data.bin");
    // The target stays the other panel's folder; Tab goes to the part size, typed over.
    AnswerNextDialog({Stroke(Qt::Key_Tab), Stroke(Qt::Key_A, Qt::ControlModifier), "1000", Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    FilesMenuItem(SplitRow);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the dialog and the message opened";
    EXPECT_EQ(Read("right/data.001"), data.substr(0, 1000));
    EXPECT_EQ(Read("right/data.002"), data.substr(1000, 1000));
    EXPECT_EQ(Read("right/data.003"), data.substr(2000));
    EXPECT_FALSE(std::filesystem::exists(world.home + "/right/data.004"));
    EXPECT_EQ(Read("right/data.crc").substr(0, 30), "filename=data.bin\r\nsize=2500\r\n");
    EXPECT_NE(std::find(answeredTexts.begin(), answeredTexts.end(), "Split: Split of c:\\left\\data.bin succeeded!"),
              answeredTexts.end());
    EXPECT_NE(RowOf(RightPanel, "data.001"), -1) << "the target panel was re-read";
}

// The size box reached from the target folder by Tab, or by its label's Alt+B, has its text
// selected: the size typed replaces the proposed one, and the target folder stays as it was.
class SplitSizeByKeys : public ToolsByKeys, public ::testing::WithParamInterface<Qt::KeyboardModifiers> {};

TEST_P(SplitSizeByKeys, TheSizeTypedReplacesTheProposedSize)
{
    const std::string data(2500, 'x');
    Write("left/data.bin", data);
    Start();
    CursorTo("data.bin");
    const Stroke way = GetParam() == Qt::AltModifier ? Stroke(Qt::Key_B, Qt::AltModifier) : Stroke(Qt::Key_Tab);
    AnswerNextDialog({way, "1000", Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    FilesMenuItem(SplitRow);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the dialog and the message opened";
    EXPECT_EQ(Read("right/data.001"), data.substr(0, 1000));
    EXPECT_EQ(Read("right/data.003"), data.substr(2000));
    EXPECT_NE(std::find(answeredTexts.begin(), answeredTexts.end(), "Split: Split of c:\\left\\data.bin succeeded!"),
              answeredTexts.end());
}

INSTANTIATE_TEST_SUITE_P(TabOrAltB, SplitSizeByKeys, ::testing::Values(Qt::NoModifier, Qt::AltModifier));

TEST_F(ToolsByKeys, SplitOnTheParentEntryFindsNoFile)
{
    Write("left/sub/x.txt");
    Start();
    CursorTo("sub");
    Press(Qt::Key_Return);
    CursorTo("..");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    FilesMenuItem(SplitRow);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_NE(std::find(answeredTexts.begin(), answeredTexts.end(), "Korvane: No files selected!"),
              answeredTexts.end());
}

TEST_F(ToolsByKeys, CombineFromTheFilesMenuRebuildsIntoTheOtherPanel)
{
    const std::string first = "first part|";
    const std::string second = "second part";
    const std::string whole = first + second;
    DWORD crc = 0xFFFFFFFFu;
    Crc32Update(whole.data(), whole.size(), crc);
    char descriptor[96];
    std::snprintf(descriptor, sizeof descriptor, "filename=data.bin\r\nsize=%zu\r\ncrc32=%08X\r\n", whole.size(),
                  crc ^ 0xFFFFFFFFu);
    Write("left/data.001", first);
    Write("left/data.002", second);
    Write("left/data.crc", descriptor);
    Start();
    CursorTo("data.001");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the target: the other panel's folder
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the result's message
    FilesMenuItem(CombineRow);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the dialog and the message opened";
    EXPECT_EQ(Read("right/data.bin"), whole);
    EXPECT_NE(std::find(answeredTexts.begin(), answeredTexts.end(),
                        "Combine: Combine of data.bin succeeded (CRC checksum OK)!"),
              answeredTexts.end());
    EXPECT_NE(RowOf(RightPanel, "data.bin"), -1) << "the target panel was re-read";
}

TEST_F(ToolsByKeys, CombineWithSeveralFilesSelectedAsksForTheFirstOnly)
{
    for (const char* name : {"p.001", "p.002", "p.003"})
        Write(std::string("left/") + name, "x");
    Start();
    for (const char* name : {"p.001", "p.002", "p.003"}) {
        CursorTo(name);
        Press(Qt::Key_Insert);
    }
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    FilesMenuItem(CombineRow);
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_EQ(answeredTexts.size(), 1u);
    EXPECT_EQ(answeredTexts[0].rfind("Combine: You must select only the FIRST file to be combined!", 0), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(world.home + "/right"));
}

// The result messages of the four tools, as the loaded texts give them.
TEST_F(ToolsByKeys, TheResultMessagesOfTheTools)
{
    Start();
    const std::pair<std::string, std::string> cases[] = {
        {SplitMessage(SplitResult::Done, "c:\\a", "t"), "Split of c:\\a succeeded!"},
        {SplitMessage(SplitResult::TooManyParts, "", ""), "Too many parts - max. 999 allowed!"},
        {SplitMessage(SplitResult::TargetNotErased, "", ""), "Could not delete all files in target directory!"},
        {SplitMessage(static_cast<SplitResult>(42), "", ""), "Unknown splitting error!"},
        {CombineMessage(CombineResult::Done, "f.bin", "", ""), "Combine of f.bin succeeded (CRC checksum OK)!"},
        {CombineMessage(CombineResult::DoneNoDescriptor, "f.out", "", ""), "Combine of f.out succeeded (no CRC file available)!"},
        {CombineMessage(CombineResult::CrcDiffers, "", "", ""), "Warning: Created file fails CRC check!"},
        {CombineMessage(CombineResult::SizeDiffers, "", "", ""), "Warning: Created file has different size!"},
        {CombineMessage(CombineResult::CannotOpenInput, "", "c:\\p.001", ""), "Cannot open input file c:\\p.001!"},
        {EncodeMessage(EncodeResult::Done, "", ""), ""},
        {EncodeMessage(EncodeResult::Aborted, "", ""), "Encode aborted!"},
        {DecodeMessage(DecodeResult::Done, "", ""), ""},
        {DecodeMessage(DecodeResult::NothingDecoded, "", ""), "WARNING: Nothing decoded!"},
        {DecodeMessage(DecodeResult::ChecksumError, "", ""), "CRC error decoding file, decoded file probably defective!"},
        {DecodeMessage(DecodeResult::IllegalCharacters, "", ""), "WARNING: Illegal char(s) in input file!"},
    };
    for (const auto& [got, expected] : cases)
        EXPECT_EQ(got, expected);
}

TEST_F(ToolsByKeys, CancellingTheCombineDialogWritesNothing)
{
    Write("left/x.001", "abc");
    Start();
    CursorTo("x.001");
    AnswerNextDialog({Stroke(Qt::Key_Escape)});
    FilesMenuItem(CombineRow);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(world.home + "/right"));
}

}  // namespace
