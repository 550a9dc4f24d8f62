// The Properties program: its request reader, the rows it shows against stat and gio, and the
// program itself served by WM_COPYDATA from this process, as the file manager drives it.
#include "helpers32/kdprop32.h"

#include <gtest/gtest.h>

#include "toolrun.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/fileio_shell.h"
#include "platform/win16/ipc.h"
#include "platform/win16/process.h"
#include "platform/win16/user.h"
#include "testworld.h"

namespace fs = std::filesystem;

namespace {

// ---- helpers ----


std::string Field(const std::vector<PropertiesRow>& rows, const std::string& caption)
{
    // The first row with the caption wins. A missing caption adds a failure that does not stop the
    // test and gives an empty text, so the remaining rows are still compared.
    for (const PropertiesRow& r : rows)
        if (r.caption == caption)
            return r.value;
    ADD_FAILURE() << "no row " << caption;
    return "";
}

// lpData points into the caller's string, so that string must outlive every use of the struct.
// Taking it by non-const reference keeps temporaries out. cbData counts only the string's own
// bytes, not the zero that std::string keeps behind them, which is how a request without its last
// zero can be made.
COPYDATASTRUCT Data(std::string& bytes, DWORD kind = kPropertiesShow)
{
    COPYDATASTRUCT cds;
    cds.dwData = kind;
    cds.cbData = static_cast<DWORD>(bytes.size());
    cds.lpData = bytes.data();
    return cds;
}

// ---- the request ----

TEST(PropertiesRequest, TextsAreTakenWholeOrRefused)
{
    // The lengths are given to std::string because the texts hold zeros. "C:\DIR", zero, "A.TXT",
    // zero is 6 + 1 + 5 + 1 = 13 bytes; the first row gives 14 and so carries a spare one. The
    // third gives 12 and stops before the name's zero.
    struct Row {
        std::string bytes;
        bool ok;
        const char* folder;
        const char* name;
        const char* note;
    };
    // These two lengths lie on either side of the limit: 259 characters and a zero fill 260 bytes
    // exactly, while 260 characters leave no room for the zero.
    const std::string longText(260, 'a');
    const std::string fitting(259, 'a');
    const Row rows[] = {
        {std::string("C:\\DIR\0A.TXT\0\0", 14), true, "C:\\DIR", "A.TXT", "as sent: one byte more"},
        {std::string("C:\\\0\0", 5), true, "C:\\", "", "a drive root"},
        {std::string("C:\\DIR\0A.TXT", 12), false, "", "", "the name lacks its zero"},
        {std::string("C:\\DIR", 6), false, "", "", "no zero at all"},
        {longText + std::string("\0A\0", 3), false, "", "", "a folder of 260 characters"},
        {fitting + std::string("\0A\0", 3), true, fitting.c_str(), "A", "259 characters fit"},
        {std::string("C:\\\0", 4) + longText + std::string("\0", 1), false, "", "", "long name"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(std::string("row ") + std::to_string(i) + ": " + rows[i].note);
        // Data needs a string it may point into for writing, so the const row is copied; the copy
        // lives until the request has been read.
        std::string bytes = rows[i].bytes;
        const auto item = ReadPropertiesRequest(Data(bytes));
        ASSERT_EQ(item.has_value(), rows[i].ok);
        if (item) {
            EXPECT_EQ(item->folder, rows[i].folder);
            EXPECT_EQ(item->name, rows[i].name);
        }
    }
    // The zero beyond cbData is never read.
    std::string bytes("C:\\DIR\0A.TXT\0", 13);
    // The buffer does hold the name's zero as its 13th byte, but cbData is cut to 12. A reader
    // that looked for the zero past the stated size would accept this request.
    COPYDATASTRUCT cds = Data(bytes);
    cds.cbData = 12;
    EXPECT_FALSE(ReadPropertiesRequest(cds));
}

// ---- the rows against stat and gio ----

class PropertiesWorld : public ::testing::Test {
protected:
    void SetUp() override { world_.emplace(); }
    void TearDown() override { world_.reset(); }
    std::optional<kvtest::World> world_;
};

// The expected values come from stat, gio and findmnt run on the same host paths, so the test
// holds on any machine, whatever its user, group or file system.
TEST_F(PropertiesWorld, FileFolderAndLinkRowsMatchStatAndGio)
{
    const std::string home = world_->Home();
    world_->WriteFile("home/docs/note.txt", std::string(1234, 'n'));
    // Lies one level further down, so the folder's size is right only if subfolders are walked as
    // well: 1234 + 100 = 1334.
    world_->WriteFile("home/docs/sub/deeper.bin", std::string(100, 'b'));
    fs::create_symlink("/usr", home + "/docs/outside");  // never counted
    fs::create_symlink("note.txt", home + "/docs/link.txt");

    const auto file = PropertiesRows({"C:\\docs", "note.txt"});
    const std::string path = home + "/docs/note.txt";
    EXPECT_EQ(Field(file, "Size"), kvtest::ToolLine("stat -c %s " + path));
    EXPECT_EQ(Field(file, "Owner"), kvtest::ToolLine("stat -c %U " + path));
    EXPECT_EQ(Field(file, "Group"), kvtest::ToolLine("stat -c %G " + path));
    // stat prints ten characters, the first being the file type, which is "-" for a regular file.
    // The row holds just the nine permission letters, so the dash is put in front before
    // comparing.
    EXPECT_EQ("-" + Field(file, "Permissions"), kvtest::ToolLine("stat -c %A " + path));
    EXPECT_EQ(Field(file, "Location"), home + "/docs");
    EXPECT_EQ("standard::content-type: " + Field(file, "Type"),
              kvtest::ToolLine("gio info -a standard::content-type " + path + " | grep content-type | sed 's/^ *//'"));

    const auto folder = PropertiesRows({"C:\\", "docs"});
    // Following link.txt would count note.txt twice, and following outside would add all of /usr.
    // Counting a link's own length would also break the sum.
    EXPECT_EQ(Field(folder, "Size"), "1334") << "the files below, links not followed";
    EXPECT_EQ(Field(folder, "Type"), "inode/directory");

    // The target is shown as stored in the link, relative, and not resolved to a full path.
    const auto link = PropertiesRows({"C:\\docs", "link.txt"});
    EXPECT_EQ(Field(link, "Link target"), "note.txt");

    // An empty name with a drive root asks about the drive itself and gives a different set of
    // rows.
    const auto root = PropertiesRows({"C:\\", ""});
    EXPECT_EQ(Field(root, "Drive"), "C:");
    EXPECT_EQ(Field(root, "Mount point"), kvtest::ToolLine("stat -c %m " + home));
    EXPECT_EQ(Field(root, "File system"), kvtest::ToolLine("findmnt -n -o FSTYPE --target " + home));
    // Capacity is the fundamental block size (%S) times the total number of blocks (%b), in bytes.
    // Free space does not enter into it, so writes by others during the test cannot change it.
    EXPECT_EQ(Field(root, "Capacity"),
              std::to_string(std::stoull(kvtest::ToolLine("stat -f -c %S " + home)) *
                             std::stoull(kvtest::ToolLine("stat -f -c %b " + home))));

    // No rows at all is how a missing file is reported; the program's reply of 1 for such a file
    // is checked further down.
    EXPECT_TRUE(PropertiesRows({"C:\\docs", "missing.txt"}).empty());
}

// ---- the program, served from here ----

class PropertiesProgram : public PropertiesWorld {
protected:
    // The runtime folder must be in place and named in the environment before StartHelper runs,
    // because that asks for the IPC folder and starts the child. It is open to its owner alone, as
    // XDG_RUNTIME_DIR requires.
    void SetUp() override
    {
        PropertiesWorld::SetUp();
        runtime_ = world_->Root() + "/run";
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
        world_->SetEnv("XDG_RUNTIME_DIR", runtime_);
    }
    void TearDown() override
    {
        // A wait of 0 only asks whether the child still runs. After a failed assertion it may, so
        // it is killed and waited for before the world with its folders goes away.
        if (child_ != 0 && kvwin::WaitForProcess(child_, 0) == WAIT_TIMEOUT) {
            kill(kvwin::ProcessIdOf(child_), SIGKILL);
            kvwin::WaitForProcess(child_, 20000);
        }
        PropertiesWorld::TearDown();
    }

    // Starts kdprop32 and waits on the socket folder's change notices until it listens.
    HWND StartHelper()
    {
        // The watch is set before the child starts, so a socket made at once still leaves a notice
        // in the queue.
        const std::string dir = kvwin::IpcFolder();
        const int watch = inotify_init1(IN_CLOEXEC);
        EXPECT_GE(inotify_add_watch(watch, dir.c_str(), IN_MOVED_TO | IN_CREATE), 0);
        const kvwin::SpawnResult child =
            kvwin::SpawnHostProgram({std::string(KV_PROGRAM_DIR) + "/kdprop32"}, "");
        EXPECT_EQ(child.error, 0u);
        child_ = child.process;
        const std::string socket = dir + "/" + std::to_string(kvwin::ProcessIdOf(child_)) + ".win";
        // The file is looked for before each wait, so one that is already there costs no time.
        // Notices about other names just lead to another look. After 20 seconds without a notice
        // the loop gives up, and the caller sees that no window was found.
        while (!fs::exists(socket)) {
            pollfd pf{watch, POLLIN, 0};
            if (poll(&pf, 1, 20000) <= 0)
                break;
            // The content of the notices does not matter, but they must be read, or poll would
            // return at once for the same ones again.
            char events[4096];
            [[maybe_unused]] const ssize_t n = read(watch, events, sizeof events);
        }
        close(watch);
        return FindWindow(kPropertiesClass, kPropertiesTitle);
    }

    // The bytes are taken by value so that the buffer stays valid during SendMessage, which
    // returns only when the helper has replied.
    LRESULT Ask(HWND helper, std::string bytes, DWORD kind = kPropertiesShow)
    {
        COPYDATASTRUCT cds = Data(bytes, kind);
        return SendMessage(helper, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    }

    std::string runtime_;
    HANDLE child_ = 0;
};

TEST_F(PropertiesProgram, AnswersRequestsAndEndsOnQuit)
{
    world_->WriteFile("home/docs/note.txt", "note");
    const HWND helper = StartHelper();
    ASSERT_NE(helper, 0u) << "the helper's window is found by class and title";
    EXPECT_TRUE(kvwin::IsRemoteWindow(helper));

    struct Row {
        std::string bytes;
        LRESULT reply;
        const char* note;
    };
    // A reply of 0 means the request was taken, 1 that it was refused or its file is missing.
    // Where a length is one more than the written characters, as 19 for "C:\docs", "note.txt" and
    // two zeros (18), the literal's own zero is sent too.
    const Row rows[] = {
        {std::string("C:\\docs\0note.txt\0\0", 19), 0, "a file"},
        {std::string("C:\\\0docs\0\0", 10), 0, "a folder in a drive root"},
        {std::string("C:\\\0\0\0", 6), 0, "a drive root"},
        {std::string("C:\\docs\0missing.txt\0\0", 22), 1, "a missing file"},
        {std::string("C:\\docs\0note.txt", 16), 1, "no zero after the name"},
        {std::string(300, 'x') + std::string("\0a\0", 3), 1, "a folder too long"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        EXPECT_EQ(Ask(helper, r.bytes), r.reply);
    }
    // Quit carries no data, so cbData is 0; the helper still answers before it ends.
    EXPECT_EQ(Ask(helper, "", kPropertiesQuit), 0);
    ASSERT_EQ(kvwin::WaitForProcess(child_, 20000), WAIT_OBJECT_0) << "quit ends kdprop32";
    // Starts at 1 so that a call that leaves it untouched fails the check below.
    DWORD code = 1;
    kvwin::GetProcessExitCode(child_, &code);
    EXPECT_EQ(code, 0u);
}

TEST(PropertiesOle, StandInsAnswerTrue)
{
    EXPECT_TRUE(LoadOle32());
    EXPECT_TRUE(UnloadOle32());
}

}  // namespace
