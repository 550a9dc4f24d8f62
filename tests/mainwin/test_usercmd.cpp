// User commands started for real: a program gets its parameters as its own arguments (no shell
// sees them), the list file of %L is made and deleted again, and the paths that start nothing
// leave no list file behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <thread>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mainform_world.h"
#include "archive/arctemp.h"
#include "mainwin/maintimer.h"
#include "foundation/treequeue.h"
#include "foundation/fileio_shell.h"
#include "foundation/inputdlg.h"
#include "platform/host/hostpath.h"
#include "platform/host/hosttemp.h"
#include "platform/win16/process.h"

namespace fs = std::filesystem;

namespace {

class UserCommand : public MainFormWorld {
protected:
    void SetUp() override
    {
        MainFormWorld::SetUp();
        fs::create_directories(world.home + "/prog");
        fs::copy_file(KV_ARGV_RECORDER, world.home + "/prog/recorder", fs::copy_options::overwrite_existing);
        fs::create_directories(world.home + "/out");
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        inputdlg::SetInputLineHook(nullptr);
        MainFormWorld::TearDown();
    }
    TKORVANE& MakeWith(const std::vector<std::string>& names)
    {
        for (const std::string& n : names)
            std::ofstream(world.home + "/" + n) << "x";
        TKORVANE& f = Make();
        kvwin::ProcessMessages();
        ActivePanel = LeftPanel;
        return f;
    }
    void Entry(const char* cmd, const char* param, const char* path = "C:\\out")
    {
        Put("user", "cmd1", cmd);
        Put("user", "param1", param);
        Put("user", "path1", path);
    }
    // Waits until the recorder wrote its arguments (it writes them once and ends).
    std::vector<std::string> RecordedArgs()
    {
        const std::string file = world.home + "/out/argv.txt";
        for (int i = 0; i < 4000 && !fs::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::ifstream in(file);
        std::vector<std::string> args;
        for (std::string line; std::getline(in, line);)
            args.push_back(line);
        return args;
    }
    void PutCursorOn(const std::string& name)
    {
        const tfilecollection* list = PanelFileList(LeftPanel);
        for (int i = 0; list != nullptr && i < list->Count(); ++i)
            if (list->At(i)->Name == name)
                PanelListSetCaret(LeftPanel, i);
    }
    static size_t TempFiles()
    {
        const std::string dir = kvhost::TempDirectoryHost();
        size_t n = 0;
        if (!dir.empty() && fs::exists(dir))
            for (const auto& e : fs::directory_iterator(dir))
                n += e.path().filename().string().rfind("~CMD", 0) == 0 ? 1 : 0;
        return n;
    }
    std::vector<std::string> boxes;
};

TEST_F(UserCommand, NamesWithShellCharactersArriveAsTheyAre)
{
    const std::string hostile = "$(touch pwned) a;b`c`&d.txt";
    MakeWith({hostile});
    PutCursorOn(hostile);
    Entry("C:\\prog\\recorder", "-v %N");
    StartUserCommand(Korvane->Handle(), nullptr, "user", 1, true);
    const std::vector<std::string> args = RecordedArgs();
    EXPECT_EQ(args, (std::vector<std::string>{"-v", hostile}));
    EXPECT_FALSE(fs::exists(world.home + "/out/pwned"));
    EXPECT_FALSE(fs::exists(world.home + "/pwned"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(UserCommand, TheListFileNamesTheSelectionAndGoesWhenTheProgramEnds)
{
    TKORVANE& f = MakeWith({"one.txt", "two words.txt"});
    (void)f;
    // The user's selection lives in the list window: one entry of two.
    for (int i = 0; i < PanelFileList(LeftPanel)->Count(); ++i)
        if (PanelFileList(LeftPanel)->At(i)->Name == "two words.txt")
            PanelListSelect(LeftPanel, true, i);
    Entry("C:\\prog\\recorder", "%L");
    StartUserCommand(Korvane->Handle(), nullptr, "user", 1, true);
    const std::vector<std::string> args = RecordedArgs();
    ASSERT_EQ(args.size(), 1u);
    ASSERT_EQ(TempFileWatchList.size(), 1u);
    // The program gets the list file as its own (host) path; the file names the selection.
    EXPECT_EQ(kvhost::HostPathOf(TempFileWatchList[0]->CopyName).value_or(""), args[0]);
    std::ifstream list(args[0], std::ios::binary);
    std::stringstream text;
    text << list.rdbuf();
    EXPECT_NE(text.str().find("c:\\two words.txt\r\n"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("one.txt"), std::string::npos) << text.str();
    // The timer sees the program end and deletes the list file.
    ASSERT_EQ(kvwin::WaitForProcess(static_cast<HANDLE>(TempFileWatchList[0]->Program), 20000), WAIT_OBJECT_0);
    CheckWatchedFiles(Korvane->Handle(), 1);
    EXPECT_TRUE(TempFileWatchList.empty());
    EXPECT_EQ(TempFiles(), 0u);
}

TEST_F(UserCommand, PathsThatStartNothingLeaveNoListFile)
{
    MakeWith({"one.txt"});
    PutCursorOn("one.txt");
    // "?" then Cancel.
    inputdlg::SetInputLineHook([](const std::string&, const std::string&, std::string&, int) { return WORD(mrCancel); });
    Entry("C:\\prog\\recorder", "?%L");
    StartUserCommand(Korvane->Handle(), nullptr, "user", 1, true);
    EXPECT_EQ(TempFiles(), 0u);
    // A program that cannot be started.
    inputdlg::SetInputLineHook(nullptr);
    Entry("C:\\prog\\no such program", "%L");
    StartUserCommand(Korvane->Handle(), nullptr, "user", 1, true);
    EXPECT_EQ(TempFiles(), 0u);
    EXPECT_EQ(boxes.size(), 1u);
    // An empty command.
    Entry("", "%L");
    StartUserCommand(Korvane->Handle(), nullptr, "user", 1, true);
    EXPECT_EQ(TempFiles(), 0u);
    EXPECT_TRUE(TempFileWatchList.empty());
}

TEST_F(UserCommand, InternalCdSetsTheMaskAndTheFolder)
{
    fs::create_directories(world.home + "/sub");
    std::ofstream(world.home + "/sub/a.txt") << "x";
    std::ofstream(world.home + "/sub/b.doc") << "x";
    MakeWith({});
    Entry("CD C:\\sub\\*.txt", "", "");
    StartUserCommand(Korvane->Handle(), nullptr, "user", 1, true);
    EXPECT_EQ(PanelState[LeftPanel].FilterText, "*.txt");
    EXPECT_EQ(PanelState[LeftPanel].FilterKind, fkUser);
    EXPECT_EQ(std::string(GetPanelDir(LeftPanel)), "C:\\sub\\");
    const tfilecollection* list = PanelFileList(LeftPanel);
    ASSERT_NE(list, nullptr);
    bool sawDoc = false;
    for (int i = 0; i < list->Count(); ++i)
        sawDoc = sawDoc || list->At(i)->Name == "b.doc";
    EXPECT_FALSE(sawDoc);
}

TEST_F(UserCommand, AWatchedCopyOutsideTheTemporaryFolderIsNeverDeleted)
{
    MakeWith({"keep.txt"});
    const std::string outside = "C:\\keep.txt";
    EXPECT_FALSE(IsInsideTempFolder(outside.c_str()));
    const std::string temp = ProgramTempFolder();
    ASSERT_FALSE(temp.empty());
    EXPECT_FALSE(IsInsideTempFolder((temp + "\\..\\x").c_str()));
    EXPECT_FALSE(IsInsideTempFolder((temp + "x\\y").c_str()));
    EXPECT_TRUE(IsInsideTempFolder((temp + "\\_kv\\y.txt").c_str()));
    WatchTempFile(outside.c_str(), 0);
    CheckWatchedFiles(Korvane->Handle(), 1);
    EXPECT_TRUE(TempFileWatchList.empty());
    EXPECT_TRUE(fs::exists(world.home + "/keep.txt"));
    // A link inside the folder that leads out of it is not followed.
    const std::string hostTemp = kvhost::TempDirectoryHost();
    fs::create_directory_symlink(world.home, hostTemp + "/out");
    EXPECT_FALSE(IsInsideTempFolder((temp + "\\out\\keep.txt").c_str()));
    fs::remove(hostTemp + "/out");
}

}  // namespace

namespace {

class WatchedCopies : public UserCommand {
protected:
    // A copy in the program's temporary folder under "_kv\sub" (host path out, Windows name back).
    std::string MakeCopy(const std::string& name, std::string* host = nullptr)
    {
        const std::string hostDir = kvhost::TempDirectoryHost() + "/_kv/sub";
        fs::create_directories(hostDir);
        std::ofstream(hostDir + "/" + name) << "copy";
        if (host != nullptr)
            *host = hostDir + "/" + name;
        return ProgramTempFolder() + "\\_kv\\sub\\" + name;
    }
    // Starts the recorder (a short program) and answers its process handle.
    HANDLE ShortProgram()
    {
        HANDLE process = 0;
        const int r = FsShellExecute(Korvane->Handle(), "open", "C:\\prog\\recorder", "", "C:\\out", SW_SHOWNORMAL,
                                     true, &process);
        EXPECT_GT(r, 32);
        EXPECT_EQ(kvwin::WaitForProcess(process, 20000), WAIT_OBJECT_0);
        return process;
    }
};

TEST_F(WatchedCopies, AnUnchangedCopyGoesWithItsFoldersAndAHelpFileTakesItsGid)
{
    MakeWith({});
    std::string host;
    const std::string copy = MakeCopy("manual.HLP", &host);
    std::ofstream(fs::path(host).replace_extension(".GID")) << "index";
    WatchTempFile(copy.c_str(), ShortProgram(), "C:\\a.zip", 0, 0);
    CheckWatchedFiles(Korvane->Handle(), 1);
    EXPECT_TRUE(TempFileWatchList.empty());
    EXPECT_FALSE(fs::exists(host));
    EXPECT_FALSE(fs::exists(fs::path(host).replace_extension(".GID")));
    EXPECT_FALSE(fs::exists(kvhost::TempDirectoryHost() + "/_kv"));
    EXPECT_TRUE(boxes.empty());
}

// The folders the watch removes, the copy's own and the emptied archive temporary folder, are
// reported to the directory-tree files, also when the copy lay elsewhere and only the emptied
// temporary folder goes.
TEST_F(WatchedCopies, EveryFolderTheWatchRemovesIsReportedToTheTreeFiles)
{
    MakeWith({"keep.txt"});
    const std::string kv = ProgramTempFolder() + "\\_kv";
    WatchTempFile(MakeCopy("note.txt").c_str(), ShortProgram(), "C:\\a.zip", 0, 0);
    (void)TakeTreeDirsRemoved();
    CheckWatchedFiles(Korvane->Handle(), 1);
    EXPECT_EQ(TakeTreeDirsRemoved(), (std::vector<std::string>{kv + "\\sub", kv}));
    fs::create_directories(kvhost::TempDirectoryHost() + "/_kv");
    WatchTempFile("C:\\keep.txt", 0);
    CheckWatchedFiles(Korvane->Handle(), 1);
    EXPECT_TRUE(fs::exists(world.home + "/keep.txt"));
    EXPECT_FALSE(fs::exists(kvhost::TempDirectoryHost() + "/_kv"));
    EXPECT_EQ(TakeTreeDirsRemoved(), std::vector<std::string>{kv});
}

TEST_F(WatchedCopies, AChangedCopyAsksAndAnOpenDialogDefersTheQuestion)
{
    MakeWith({});
    std::string host;
    const std::string copy = MakeCopy("note.txt", &host);
    // The copy as it was handed out differs from what is there now.
    WatchTempFile(copy.c_str(), ShortProgram(), "C:\\a.zip", 0x12345678, 1);
    // A dialog is open (the main form disabled): the ended program is only marked.
    EnableWindow(Korvane->Handle(), FALSE);
    CheckWatchedFiles(Korvane->Handle(), 1);
    EXPECT_EQ(TempFileWatchList.size(), 1u);
    EXPECT_EQ(TempFileWatchList[0]->State, 1);
    EXPECT_TRUE(boxes.empty());
    EnableWindow(Korvane->Handle(), TRUE);
    // Now the question comes; a Yes repacks, and a copy whose repacking fails (there is no
    // archive C:\a.zip) is kept.
    kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
        boxes.push_back(text);
        return IDYES;
    });
    CheckWatchedFiles(Korvane->Handle(), 1);
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("has changed"), std::string::npos);
    EXPECT_TRUE(fs::exists(host));
    EXPECT_TRUE(TempFileWatchList.empty());
}

// The copy's modification time, to put back after an edit.
timespec ModifiedAt(const std::string& host)
{
    struct stat st {};
    ::stat(host.c_str(), &st);
    return st.st_mtim;
}

void SetModifiedAt(const std::string& host, timespec at)
{
    const timespec times[2] = {{0, UTIME_OMIT}, at};
    ::utimensat(AT_FDCWD, host.c_str(), times, 0);
}

// The file system stamps a change with a coarse clock: waits until that clock has passed the
// stamp's change time, so that the edit that follows gets a change time of its own.
void WaitPastChangeTime(const kvhost::FileStamp& stamp)
{
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > stamp.ctime.tv_sec || (now.tv_sec == stamp.ctime.tv_sec && now.tv_nsec > stamp.ctime.tv_nsec))
            return;
        std::this_thread::yield();
    }
}

// An edit that keeps the copy's size and its 2-second time is still seen when its program ends:
// the copy is compared by inode and by its times to the nanosecond as well.
TEST_F(WatchedCopies, AnEditThatKeepsSizeAndTwoSecondTimeStillAsks)
{
    MakeWith({});
    const struct {
        const char* note;
        std::function<void(const std::string&)> edit;
        bool asks;
    } rows[] = {
        {"untouched", [](const std::string&) {}, false},
        {"rewritten in place, its time put back",
         [](const std::string& host) {
             const timespec at = ModifiedAt(host);
             std::ofstream(host, std::ios::trunc) << "COPY";
             SetModifiedAt(host, at);
         },
         true},
        {"replaced by a file of that size and time",
         [](const std::string& host) {
             std::ofstream(host + ".new") << "COPY";
             SetModifiedAt(host + ".new", ModifiedAt(host));
             fs::rename(host + ".new", host);
         },
         true},
        {"its time moved within the same second",
         [](const std::string& host) {
             timespec at = ModifiedAt(host);
             at.tv_nsec = at.tv_nsec == 0 ? 1 : at.tv_nsec - 1;
             SetModifiedAt(host, at);
         },
         true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        boxes.clear();
        std::string host;
        const std::string copy = MakeCopy("note.txt", &host);
        const CopyStamp before = StampCopy(copy);
        ASSERT_TRUE(before.identity.has_value());
        WaitPastChangeTime(*before.identity);
        r.edit(host);
        WatchTempFile(copy.c_str(), ShortProgram(), "C:\\a.zip", before.time, before.size, before.identity);
        CheckWatchedFiles(Korvane->Handle(), 1);
        EXPECT_EQ(boxes.size(), r.asks ? 1u : 0u);
        if (!boxes.empty())
            EXPECT_NE(boxes[0].find("has changed"), std::string::npos) << boxes[0];
        EXPECT_TRUE(TempFileWatchList.empty());
    }
}

}  // namespace
