// The per-user trash folder of a volume: the freedesktop rules decide which folder a trashed item
// may go to, so that no other user can take, watch or swap what the user throws away.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/host/globalreset.h"
#include "platform/host/hostpath.h"
#include "platform/host/trash.h"

namespace {

namespace fs = std::filesystem;

class VolumeTrash : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvhost::ResetGlobalState();
        char tmpl[] = "/tmp/kvtrashXXXXXX";
        root_ = mkdtemp(tmpl);
    }
    void TearDown() override
    {
        fs::remove_all(root_);
        kvhost::ResetGlobalState();
    }
    std::string root_;
};

// A folder made with exactly this mode (the umask left out).
void Folder(const std::string& path, mode_t mode)
{
    fs::create_directories(path);
    ::chmod(path.c_str(), mode);
}

// Each row plants folders in an empty volume top folder and names the trash folder that must be
// taken ("" none: the home trash is used).
TEST_F(VolumeTrash, OnlyAFolderNoOneElseCanChangeIsTaken)
{
    const std::string uid = std::to_string(::getuid());
    const uid_t stranger = ::getuid() + 4242;
    const struct {
        const char* note;
        std::function<void(const std::string&)> plant;
        std::string taken;  // relative to the top folder
        bool needsRoot = false;
    } rows[] = {
        {"nothing there: the user's own is made", [](const std::string&) {}, ".Trash-" + uid},
        {"a sticky shared trash", [](const std::string& top) { Folder(top + "/.Trash", 01777); }, ".Trash/" + uid},
        {"a shared trash without the sticky bit",
         [](const std::string& top) { Folder(top + "/.Trash", 0777); }, ".Trash-" + uid},
        {"a shared trash that is a link",
         [](const std::string& top) {
             Folder(top + "/elsewhere", 01777);
             fs::create_directory_symlink(top + "/elsewhere", top + "/.Trash");
         },
         ".Trash-" + uid},
        {"the user's folder in the shared trash is a link",
         [uid](const std::string& top) {
             Folder(top + "/.Trash", 01777);
             Folder(top + "/mine", 0700);
             fs::create_directory_symlink(top + "/mine", top + "/.Trash/" + uid);
         },
         ".Trash-" + uid},
        {"others can write the user's folder in the shared trash",
         [uid](const std::string& top) {
             Folder(top + "/.Trash", 01777);
             Folder(top + "/.Trash/" + uid, 0777);
         },
         ".Trash-" + uid},
        {"another user made the user's folder in the shared trash",
         [uid, stranger](const std::string& top) {
             Folder(top + "/.Trash", 01777);
             Folder(top + "/.Trash/" + uid, 0700);
             (void)!::chown((top + "/.Trash/" + uid).c_str(), stranger, stranger);
         },
         ".Trash-" + uid, true},
        {"others can write the user's own trash",
         [uid](const std::string& top) { Folder(top + "/.Trash-" + uid, 0777); }, ""},
        {"the group can read the user's own trash",
         [uid](const std::string& top) { Folder(top + "/.Trash-" + uid, 0750); }, ""},
        {"the user's own trash is a link",
         [uid](const std::string& top) {
             Folder(top + "/mine", 0700);
             fs::create_directory_symlink(top + "/mine", top + "/.Trash-" + uid);
         },
         ""},
        {"another user made the user's own trash",
         [uid, stranger](const std::string& top) {
             Folder(top + "/.Trash-" + uid, 0700);
             (void)!::chown((top + "/.Trash-" + uid).c_str(), stranger, stranger);
         },
         "", true},
        {"the files folder of the user's own trash is a link",
         [uid](const std::string& top) {
             Folder(top + "/.Trash-" + uid, 0700);
             Folder(top + "/mine", 0700);
             fs::create_directory_symlink(top + "/mine", top + "/.Trash-" + uid + "/files");
         },
         ""},
        {"others can write the info folder of the user's own trash",
         [uid](const std::string& top) {
             Folder(top + "/.Trash-" + uid, 0700);
             Folder(top + "/.Trash-" + uid + "/info", 0777);
         },
         ""},
    };
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        if (r.needsRoot && ::getuid() != 0)
            continue;  // only root can plant another user's folder
        const std::string top = root_ + "/top" + std::to_string(++n);
        Folder(top, 0755);
        r.plant(top);
        EXPECT_EQ(kvhost::VolumeTrashDir(top), r.taken.empty() ? std::string() : top + "/" + r.taken);
        if (!r.taken.empty()) {
            struct stat st {};
            ASSERT_EQ(::lstat((top + "/" + r.taken + "/files").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        }
    }
}

// Another user who may write the volume's top folder (it has no sticky bit) exchanges the user's
// trash folder with one of their own, again and again, while files are trashed: nothing reaches
// their folder; every file is in the user's own trash with its record, or (its trash refused and
// the home trash on another file system) where it was. The volume is a tmpfs mounted in this
// process's own mount namespace.
TEST_F(VolumeTrash, AnExchangedTrashFolderReceivesNothing)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "only root can plant another user's folder";
    const std::string vol = root_ + "/vol";
    Folder(vol, 0755);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("kvtest", vol.c_str(), "tmpfs", 0, "size=8m,mode=0777") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string keptData = oldData != nullptr ? oldData : "";
    ::setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    kvhost::ReloadHostState();
    const std::string uid = std::to_string(::getuid());
    const std::string own = vol + "/.Trash-" + uid;
    const std::string theirs = vol + "/theirs";
    ASSERT_EQ(kvhost::VolumeTrashDir(vol), own);
    for (const char* d : {"", "/files", "/info"}) {
        Folder(theirs + d, 0777);
        ASSERT_EQ(::chown((theirs + d).c_str(), 65534, 65534), 0);
    }
    std::atomic<bool> stop{false};
    std::thread exchanger([&] {
        while (!stop.load())
            ::renameat2(AT_FDCWD, own.c_str(), AT_FDCWD, theirs.c_str(), RENAME_EXCHANGE);
    });
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i) {
        const std::string file = vol + "/f" + std::to_string(i);
        std::ofstream(file) << i;
        // Refused, the file stays where it is: the home trash lies on another file system.
        if (kvhost::MoveToTrash(file) != 0)
            EXPECT_TRUE(fs::exists(file)) << file;
    }
    stop = true;
    exchanger.join();
    struct stat st {};
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    if (st.st_uid != ::getuid())
        ASSERT_EQ(::renameat2(AT_FDCWD, own.c_str(), AT_FDCWD, theirs.c_str(), RENAME_EXCHANGE), 0);
    EXPECT_TRUE(fs::is_empty(theirs + "/files")) << "a trashed file went into the other user's folder";
    EXPECT_TRUE(fs::is_empty(theirs + "/info"));
    // Every file is in the user's trash with its record, or where it was.
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(i);
        if (fs::exists(own + "/files/" + name))
            EXPECT_TRUE(fs::exists(own + "/info/" + name + ".trashinfo")) << name;
        else
            EXPECT_TRUE(fs::exists(vol + "/" + name)) << name;
    }
    ::umount2(vol.c_str(), MNT_DETACH);
    if (oldData != nullptr)
        ::setenv("XDG_DATA_HOME", keptData.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    kvhost::ReloadHostState();
}

}  // namespace
