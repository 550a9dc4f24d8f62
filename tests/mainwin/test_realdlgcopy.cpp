// Dialogs and copies as a user meets them in the window: the overwrite question shows every line,
// the archive dialogs open on the screen and straight away, testing an archive tells its result,
// unpacking shows the files in the target panel, and copies lose nothing: files of /proc are read
// to their end, Linux names keep their trailing dots and blanks and their case, and a folder that
// may not be read says so; a folder's copy keeps each file's attributes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "realform.h"

#include "platform/host/hostattr.h"
#include "platform/win16/profile.h"

namespace {

using realform::Stroke;

// Runs a program through argv in a folder (no shell); its exit status.
int RunIn(const std::string& dir, const std::vector<std::string>& argv)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0)
            ::_exit(126);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DialogsAndCopies : public RealFormTest {
protected:
    // A ZIP of the files in the folder (stored, so that a byte of data can be spoiled).
    void Zip(const std::string& archive, const std::string& folder, const std::vector<std::string>& members)
    {
        std::vector<std::string> argv = {"zip", "-q0", world.home + "/" + archive};
        argv.insert(argv.end(), members.begin(), members.end());
        ASSERT_EQ(RunIn(world.home + "/" + folder, argv), 0);
    }
    bool FrameOnScreen(const SeenDialog& d) const
    {
        return d.frame.left() >= 0 && d.frame.top() >= 0 && d.frame.right() < 1024 && d.frame.bottom() < 768;
    }
    static std::string Titles(const std::vector<SeenDialog>& seen)
    {
        std::string out;
        for (const SeenDialog& d : seen)
            out += "[" + d.title + "]";
        return out;
    }
};

// ---- the overwrite question ----

TEST_F(DialogsAndCopies, TheOverwriteQuestionShowsBothFilesOnLinesOfTheirOwn)
{
    Write("left/" + std::string(40, 'n') + ".txt", "new text");
    Write("right/" + std::string(40, 'n') + ".txt", "old");
    Start();
    CursorTo(std::string(40, 'n') + ".txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Escape)});
    Press(Qt::Key_F5);
    ASSERT_EQ(UnusedAnswers(), 0u) << "the copy dialog and the overwrite question opened";
    ASSERT_EQ(seenDialogs.size(), 2u);
    const SeenDialog& question = seenDialogs[1];
    std::string text;
    for (const SeenLabel& l : question.labels) {
        if (l.text.find("Overwrite: ") != std::string::npos) {
            text = l.text;
            EXPECT_TRUE(l.fits) << "the whole text fits in its label: " << l.text << " " << l.sizes;
        }
    }
    ASSERT_FALSE(text.empty()) << "the question's text is shown";
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    ASSERT_EQ(lines.size(), 5u) << text;
    EXPECT_EQ(lines[0].rfind("Overwrite: ", 0), 0u);
    EXPECT_NE(lines[1].find("3 Byte"), std::string::npos) << "the target's details";
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3].rfind("With file: ", 0), 0u) << "the source line";
    EXPECT_NE(lines[4].find("8 Byte"), std::string::npos) << "the source's details";
    EXPECT_TRUE(FrameOnScreen(question));
    EXPECT_EQ(Read("right/" + std::string(40, 'n') + ".txt"), "old") << "cancelled";
}

// ---- a folder's copy ----

// A folder copied with F5: each file keeps its data, its permission bits (a read-only file stays
// read-only, to the program as well) and its stored attributes (a hidden file stays hidden).
TEST_F(DialogsAndCopies, F5CopiesAFolderWithEachFilesAttributes)
{
    Write("left/box/plain.txt", "plain");
    Write("left/box/locked.txt", "locked");
    Write("left/box/secret.txt", "secret");
    Write("left/box/inner/deep.txt", "deep");
    const std::string box = world.home + "/left/box/";
    ASSERT_EQ(::chmod((box + "locked.txt").c_str(), 0444), 0);
    if (::setxattr((box + "secret.txt").c_str(), "user.DOSATTRIB", "0x22", 4, 0) != 0)
        GTEST_SKIP() << "no extended attributes here";
    Start();
    CursorTo("box");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F5);
    ASSERT_EQ(UnusedAnswers(), 0u) << "the copy dialog opened";
    EXPECT_EQ(Read("right/box/plain.txt"), "plain");
    EXPECT_EQ(Read("right/box/locked.txt"), "locked");
    EXPECT_EQ(Read("right/box/inner/deep.txt"), "deep");
    struct stat st {};
    ASSERT_EQ(::stat((world.home + "/right/box/locked.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    DWORD locked = 0, secret = 0, plain = 0;
    ASSERT_TRUE(kvhost::AttributesOfPath(world.home + "/right/box/locked.txt", locked));
    ASSERT_TRUE(kvhost::AttributesOfPath(world.home + "/right/box/secret.txt", secret));
    ASSERT_TRUE(kvhost::AttributesOfPath(world.home + "/right/box/plain.txt", plain));
    EXPECT_NE(locked & kvhost::kAttrReadOnly, 0u);
    EXPECT_NE(secret & kvhost::kAttrHidden, 0u);
    EXPECT_EQ(plain & (kvhost::kAttrReadOnly | kvhost::kAttrHidden), 0u);
}

// F5 on a folder with "<*.c" typed in "Only files of this type": the tree copy takes the file
// tools' mask list and copies the C file alone.
TEST_F(DialogsAndCopies, F5WithAMaskListCopiesOnlyTheFilesItTakes)
{
    Write("left/box/inner.c", "c");
    Write("left/box/inner.h", "h");
    Start();
    CursorTo("box");
    AnswerNextDialog({Stroke(Qt::Key_Tab), Stroke("<*.c"), Stroke(Qt::Key_Return)});
    Press(Qt::Key_F5);
    ASSERT_EQ(UnusedAnswers(), 0u) << "the copy dialog opened";
    EXPECT_EQ(Read("right/box/inner.c"), "c");
    EXPECT_FALSE(std::filesystem::exists(world.home + "/right/box/inner.h"));
}

// ---- the full view's size column ----

// A file of 1,234,567,890 bytes beside one of a byte, both with the extension "iso": in the
// window the two rows look the same from just left of the extension column to the end of the
// extension, so the large size covers neither.
TEST_F(DialogsAndCopies, ATenDigitSizeLeavesTheExtensionAlone)
{
    Write("left/a.iso", "1");
    Write("left/b.iso");
    std::filesystem::resize_file(world.home + "/left/b.iso", 1234567890u);  // sparse: no disk taken
    Write("left/c.txt");
    Start();
    ASSERT_EQ(PanelState[LeftPanel].ViewMode, vmFull);
    CursorTo("c.txt");  // the cursor's frame is on neither row
    QWidget* list = ListWidget(LeftPanel);
    TCanvas c;
    c.Font = PanelMetrics.Font;
    const int from = PanelMetrics.ExtColumn - 4;
    const int to = PanelMetrics.ExtColumn + c.TextWidth("iso") + c.TextWidth(" ");
    auto extensionOf = [&](const char* name) {
        RECT r{};
        PanelListItemRect(LeftPanel, RowOf(LeftPanel, name), r);
        return list->grab(QRect(r.left + from, r.top, to - from, r.bottom - r.top))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_EQ(extensionOf("a.iso"), extensionOf("b.iso"));
}

// ---- the archive dialogs ----

TEST_F(DialogsAndCopies, PackAndUnpackDialogsOpenWhollyOnTheScreen)
{
    Write("left/a.txt", "alpha");
    Zip("left/a.zip", "left", {"a.txt"});
    Start();
    CursorTo("a.txt");
    AnswerNextDialog({Stroke(Qt::Key_Escape)});
    Press(Qt::Key_F5, Qt::AltModifier);
    CursorTo("a.zip");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the first-time tip
    AnswerNextDialog({Stroke(Qt::Key_Escape)});
    Press(Qt::Key_F9, Qt::AltModifier);
    Press(Qt::Key_Return);  // into the archive
    ASSERT_NE(RowOf(LeftPanel, "a.txt"), -1) << "the archive is open";
    CursorTo("a.txt");
    AnswerNextDialog({Stroke(Qt::Key_Escape)});
    Press(Qt::Key_F5);
    EXPECT_EQ(UnusedAnswers(), 0u) << Titles(seenDialogs);
    for (const char* title : {"Pack files", "Unpack files"}) {
        const auto n = std::count_if(seenDialogs.begin(), seenDialogs.end(),
                                     [&](const SeenDialog& d) { return d.title == title; });
        EXPECT_EQ(n, title == std::string("Pack files") ? 1 : 2) << title << " in " << Titles(seenDialogs);
    }
    for (const SeenDialog& d : seenDialogs) {
        SCOPED_TRACE(d.title);
        EXPECT_TRUE(FrameOnScreen(d)) << d.frame.x() << "," << d.frame.y() << " " << d.frame.width() << "x"
                                      << d.frame.height();
    }
}

// A smaller screen with the main form at its right edge: each dialog opened over it still lies
// wholly on the screen, as Windows keeps a dialog it shows.
TEST_F(DialogsAndCopies, DialogsOverAFormAtTheScreensEdgeStayOnTheScreen)
{
    kvwin::SetScreenSizeForTests(800, 600);
    Write("left/a.txt", "alpha");
    Zip("left/a.zip", "left", {"a.txt"});
    Start();
    Korvane->SetBounds(560, 380, 600, 400);
    Settle();
    CursorTo("a.txt");
    AnswerNextDialog({Stroke(Qt::Key_Escape)});
    Press(Qt::Key_F5, Qt::AltModifier);
    AnswerNextDialog({Stroke(Qt::Key_Escape)});
    Press(Qt::Key_F5);
    CursorTo("a.zip");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the first-time tip
    AnswerNextDialog({Stroke(Qt::Key_Escape)});
    Press(Qt::Key_F9, Qt::AltModifier);
    EXPECT_EQ(UnusedAnswers(), 0u) << Titles(seenDialogs);
    ASSERT_EQ(seenDialogs.size(), 4u) << Titles(seenDialogs);
    for (const SeenDialog& d : seenDialogs) {
        SCOPED_TRACE(d.title);
        const QRect screen(0, 0, 800, 600);
        EXPECT_TRUE(screen.contains(d.frame)) << d.frame.x() << "," << d.frame.y() << " "
                                              << d.frame.width() << "x" << d.frame.height();
    }
}

TEST_F(DialogsAndCopies, TheFirstArchiveCommandGoesStraightToItsDialog)
{
    Write("left/a.txt", "alpha");
    Zip("left/a.zip", "left", {"a.txt"});
    Start();
    CursorTo("a.zip");
    Press(Qt::Key_Return);
    CursorTo("a.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F5);
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_EQ(seenDialogs.size(), 1u) << Titles(seenDialogs);
    EXPECT_EQ(seenDialogs[0].title, "Unpack files");
    EXPECT_EQ(Read("right/a.txt"), "alpha") << "unpacked";
}

TEST_F(DialogsAndCopies, TestingAnArchiveTellsItsResult)
{
    Write("left/a.txt", std::string(3000, 'q'));
    Zip("left/good.zip", "left", {"a.txt"});
    Zip("left/bad.zip", "left", {"a.txt"});
    {
        // One byte of the stored data spoiled: the CRC check must fail.
        std::string bytes = Read("left/bad.zip");
        const size_t at = bytes.find(std::string(100, 'q'));
        ASSERT_NE(at, std::string::npos);
        bytes[at + 50] = 'x';
        Write("left/bad.zip", bytes);
    }
    Start();
    // Shift+Alt+F9, first on the good archive, then on the damaged one.
    CursorTo("good.zip");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the first-time tip
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F9, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the result was told";
    ASSERT_EQ(answeredTexts.size(), 2u);
    EXPECT_NE(answeredTexts[1].find("No errors"), std::string::npos) << answeredTexts[1];
    EXPECT_NE(answeredTexts[1].find("good.zip"), std::string::npos) << answeredTexts[1];
    answeredTexts.clear();
    CursorTo("bad.zip");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F9, Qt::AltModifier | Qt::ShiftModifier);
    std::string all;
    for (const std::string& t : answeredTexts)
        all += t + "|";
    EXPECT_NE(all.find("CRC error"), std::string::npos) << all;
    EXPECT_EQ(all.find("No errors"), std::string::npos) << all;
    EXPECT_FALSE(Exists("left/a.txt.tmp"));
}

TEST_F(DialogsAndCopies, UnpackingAnArchiveShowsItsFilesInTheTargetPanel)
{
    Write("pack/one.txt", "1");
    Write("pack/two.txt", "2");
    Zip("left/a.zip", "pack", {"one.txt", "two.txt"});
    Start();
    CursorTo("a.zip");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the first-time tip
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F9, Qt::AltModifier);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Read("right/one.txt"), "1");
    EXPECT_NE(RowOf(RightPanel, "one.txt"), -1) << "the target panel was read again";
    EXPECT_NE(RowOf(RightPanel, "two.txt"), -1);
}

// ---- copies ----

TEST_F(DialogsAndCopies, AFileOfProcIsCopiedToItsEnd)
{
    // /proc reports its files with the size 0; their text is there all the same.
    world.Build(fstest::kLong, "P=/proc/sys/kernel\n");
    std::filesystem::create_directories(world.home + "/left");
    std::filesystem::create_directories(world.home + "/right");
    std::ifstream in("/proc/sys/kernel/ostype");
    std::string expected((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(expected.empty());
    Start({"L=p:\\", "R=c:\\right"});
    ASSERT_EQ(PanelPath(LeftPanel).substr(0, 2), "p:");
    CursorTo("ostype");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F5);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Read("right/ostype"), expected);
}

TEST_F(DialogsAndCopies, TrailingDotsAndBlanksStayInCopiedMovedAndListedNames)
{
    for (const char* name : {"trailing dot.", "trailing blank ", "two dots.."})
        Write(std::string("left/") + name, name);
    Start();
    for (const char* name : {"trailing dot.", "trailing blank ", "two dots.."})
        EXPECT_NE(RowOf(LeftPanel, name), -1) << "listed as [" << name << "]";
    CursorTo("trailing dot.");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F5);
    CursorTo("trailing blank ");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F6);
    CursorTo("two dots..");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F5);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Read("right/trailing dot."), "trailing dot.");
    EXPECT_EQ(Read("right/trailing blank "), "trailing blank ");
    EXPECT_EQ(Read("right/two dots.."), "two dots..");
    EXPECT_FALSE(Exists("left/trailing blank ")) << "moved";
    EXPECT_FALSE(Exists("right/trailing dot") || Exists("right/trailing blank") || Exists("right/two dots"));
    for (const char* name : {"trailing dot.", "trailing blank ", "two dots.."})
        EXPECT_NE(RowOf(RightPanel, name), -1) << "listed as [" << name << "]";
}

TEST_F(DialogsAndCopies, NamesThatDifferOnlyInCaseCopyAndMoveAsTwoFiles)
{
    Write("left/index.html", "lower");
    Write("left/Index.html", "upper");
    Write("left/c/readme", "lower");
    Write("left/c/README", "upper");
    Write("left/m/readme", "lower");
    Write("left/m/README", "upper");
    Start();
    // Existing files are overwritten without a question: a name taken for the other one would show
    // in the files' contents (and no question can wait for an answer).
    WritePrivateProfileString("Confirmation", "OverwriteFiles", "0", SettingsFilePath);
    // Each of the two files with F5: the second is no overwrite of the first.
    for (const char* name : {"index.html", "Index.html"}) {
        CursorTo(name);
        AnswerNextDialog({Stroke(Qt::Key_Return)});
        Press(Qt::Key_F5);
        EXPECT_EQ(UnusedAnswers(), 0u) << name;
    }
    EXPECT_EQ(Read("right/index.html"), "lower");
    EXPECT_EQ(Read("right/Index.html"), "upper");
    // A folder with both copied (F5) and moved (F6).
    for (const auto& [folder, key] : {std::pair{"c", Qt::Key_F5}, std::pair{"m", Qt::Key_F6}}) {
        CursorTo(folder);
        AnswerNextDialog({Stroke(Qt::Key_Return)});
        Press(key);
        EXPECT_EQ(UnusedAnswers(), 0u) << folder;
        EXPECT_EQ(Read(std::string("right/") + folder + "/readme"), "lower");
        EXPECT_EQ(Read(std::string("right/") + folder + "/README"), "upper");
    }
    EXPECT_TRUE(Exists("left/c/README"));
    EXPECT_FALSE(Exists("left/m")) << "moved";
}

// Each way an archive is unpacked: the built-in ZIP and TAR unpackers, and ZIP through the outside
// unzip (whose files are moved from a private folder into the target).
struct UnpackWay {
    const char* name;
    const char* archive;
    std::vector<std::string> pack;  // the program that makes the archive, before the members
    const char* internalUnzip;      // [Packer] InternalUnzip
};
void PrintTo(const UnpackWay& way, std::ostream* out)
{
    *out << way.name;
}

class CaseOfUnpackedNames : public DialogsAndCopies,
                            public ::testing::WithParamInterface<UnpackWay> {
protected:
    // The archive of pack/index.html ("lower") and pack/Index.html ("upper") in left/, made by its
    // program, and the panel's cursor on it.
    void StartOnArchive()
    {
        const UnpackWay& way = GetParam();
        Write("pack/index.html", "lower");
        Write("pack/Index.html", "upper");
        std::vector<std::string> argv = way.pack;
        argv.push_back(world.home + "/left/" + way.archive);
        argv.insert(argv.end(), {"index.html", "Index.html"});
        ASSERT_EQ(RunIn(world.home + "/pack", argv), 0);
        Start();
        WritePrivateProfileString("Packer", "InternalUnzip", way.internalUnzip, SettingsFilePath);
        CursorTo(way.archive);
    }
    // Alt+F9 with the first-time tip and the unpack dialog answered by Enter, and the keys for
    // every question that follows.
    void Unpack(std::vector<std::vector<Stroke>> questions)
    {
        AnswerNextDialog({Stroke(Qt::Key_Return)});
        AnswerNextDialog({Stroke(Qt::Key_Return)});
        for (auto& q : questions)
            AnswerNextDialog(std::move(q));
        Press(Qt::Key_F9, Qt::AltModifier);
        EXPECT_EQ(UnusedAnswers(), 0u) << Titles(seenDialogs);
    }
};

TEST_P(CaseOfUnpackedNames, UnpackAsTwoFiles)
{
    StartOnArchive();
    // Unpacked files overwrite without a question: a name taken for the other one would show in
    // the files' contents (and no question can wait for an answer).
    WritePrivateProfileString("Packer", "UnZIPOverwrite", "1", SettingsFilePath);
    Unpack({});
    EXPECT_EQ(Read("right/index.html"), "lower");
    EXPECT_EQ(Read("right/Index.html"), "upper");
    EXPECT_EQ(seenDialogs.size(), 2u) << Titles(seenDialogs);
}

TEST_P(CaseOfUnpackedNames, TheSameNameIsStillAskedAbout)
{
    Write("right/index.html", "old");
    StartOnArchive();
    WritePrivateProfileString("Packer", "UnZIPOverwrite", "0", SettingsFilePath);
    Unpack({{Stroke(Qt::Key_Return)}});  // the one overwrite question: Overwrite
    ASSERT_EQ(seenDialogs.size(), 3u) << Titles(seenDialogs);
    std::string asked;
    for (const SeenLabel& l : seenDialogs[2].labels)
        asked += l.text + "|";
    EXPECT_NE(asked.find("index.html"), std::string::npos) << asked;
    EXPECT_EQ(asked.find("Index.html"), std::string::npos)
        << "no question for the other name: " << asked;
    EXPECT_EQ(Read("right/index.html"), "lower");
    EXPECT_EQ(Read("right/Index.html"), "upper");
}

INSTANTIATE_TEST_SUITE_P(Ways, CaseOfUnpackedNames,
                         ::testing::Values(UnpackWay{"zip", "a.zip", {"zip", "-q"}, "1"},
                                           UnpackWay{"tar", "a.tar", {"tar", "-cf"}, "1"},
                                           UnpackWay{"outside_unzip", "a.zip", {"zip", "-q"}, "0"}),
                         [](const ::testing::TestParamInfo<UnpackWay>& info) {
                             return std::string(info.param.name);
                         });

// ---- a folder that may not be read ----

// Root reads every folder: the test takes the two capabilities that allow it from its own thread
// (the one the program runs on) for its length, so that the host refuses as it refuses a user.
class WithoutReadOverride {
public:
    WithoutReadOverride()
    {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        changed_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutReadOverride()
    {
        if (changed_)
            ::syscall(SYS_capset, &header_, saved_);
    }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool changed_ = false;
};

TEST_F(DialogsAndCopies, EnterOnAFolderThatMayNotBeReadSaysSo)
{
    Write("left/closed/inside.txt");
    std::filesystem::permissions(world.home + "/left/closed", std::filesystem::perms::none);
    WithoutReadOverride refused;
    // Opening the folder tells (access() would not: for a real user id of 0 it checks with all the
    // capabilities the process may hold, not the ones in effect).
    if (const int fd =
            ::open((world.home + "/left/closed").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        fd >= 0) {
        ::close(fd);
        std::filesystem::permissions(world.home + "/left/closed", std::filesystem::perms::owner_all);
        GTEST_SKIP() << "this process reads a folder without read permission (root with its capabilities)";
    }
    Start();
    CursorTo("closed");
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_Return);
    EXPECT_EQ(UnusedAnswers(), 0u) << "a message was shown";
    ASSERT_EQ(answeredTexts.size(), 1u);
    EXPECT_NE(answeredTexts[0].find("Cannot read"), std::string::npos) << answeredTexts[0];
    EXPECT_NE(answeredTexts[0].find("closed"), std::string::npos) << answeredTexts[0];
    EXPECT_EQ(PanelPath(LeftPanel), "c:\\left") << "the panel stays";
    std::filesystem::permissions(world.home + "/left/closed", std::filesystem::perms::owner_all);
}

}  // namespace
