// What a copy takes from the host: the permission bits a copy keeps (set-user-id and set-group-id
// only for the same owner and group), temporary names with a random part no two processes share,
// the sweep of the temporary files that killed copies left behind, and copies written without a
// name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/host/faulthook.h"
#include "platform/host/globalreset.h"
#include "platform/host/hostcopy.h"

namespace {

namespace fs = std::filesystem;

class HostCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvhost::ResetGlobalState();
        char tmpl[] = "/tmp/kvhostcopyXXXXXX";
        root_ = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string Make(const std::string& name, const std::string& data = "x") const
    {
        const std::string path = root_ + "/" + name;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << data;
        return path;
    }

    std::string root_;
};

// The status of a file with this owner, group and mode.
struct stat Status(uid_t uid, gid_t gid, mode_t mode)
{
    struct stat st {};
    st.st_uid = uid;
    st.st_gid = gid;
    st.st_mode = S_IFREG | mode;
    return st;
}

TEST(KeptModeBits, SetIdBitsStayOnlyWithTheSameOwnerAndGroup)
{
    struct Row {
        uid_t sourceUid;
        gid_t sourceGid;
        mode_t sourceMode;
        uid_t copyUid;
        gid_t copyGid;
        mode_t kept;
        const char* note;
    };
    const Row rows[] = {
        {1000, 1000, 04755, 1000, 1000, 04755, "the same owner and group: kept, as cp -p keeps them"},
        {1000, 1000, 06755, 0, 0, 0755, "another user's set-uid program copied by root: both go"},
        {1000, 100, 02755, 1000, 1000, 0755, "another group: set-group-id goes"},
        {1000, 100, 04755, 1000, 1000, 0755, "another group: set-user-id goes too"},
        {1000, 1000, 01777, 0, 0, 01777, "the sticky bit and the rest stay"},
        {1000, 1000, 0644, 0, 0, 0644, "a plain file"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i << ": " << rows[i].note);
        const Row& r = rows[i];
        EXPECT_EQ(kvhost::KeptModeBits(Status(r.sourceUid, r.sourceGid, r.sourceMode), Status(r.copyUid, r.copyGid, 0600)),
                  r.kept);
    }
}

// As root a copy of another user's set-uid file belongs to root: it must not be a root-owned
// set-uid program.
TEST_F(HostCopy, RootsCopyOfAnotherUsersSetUidFileLosesTheBits)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: only root can own a copy of another user's file";
    const std::string source = Make("prog", "#!/bin/sh\n");
    ASSERT_EQ(::chown(source.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(source.c_str(), 06755), 0);
    const std::string own = Make("own", "#!/bin/sh\n");
    ASSERT_EQ(::chmod(own.c_str(), 06755), 0);
    struct Row {
        std::string source;
        mode_t expected;
    } rows[] = {{source, 0755}, {own, 06755}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        const int from = ::open(row.source.c_str(), O_RDONLY | O_CLOEXEC);
        const std::string copy = row.source + ".copy";
        const int to = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(from, 0);
        ASSERT_GE(to, 0);
        EXPECT_EQ(kvhost::CopyHandleMetadata(from, to), 0);
        ::close(from);
        ::close(to);
        struct stat st {};
        ASSERT_EQ(::stat(copy.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, row.expected);
    }
}

// The random part of a name a process makes (the text between the second "-" and ".tmp").
std::string RandomPartOf(const std::string& name)
{
    const size_t second = name.find('-', name.find('-') + 1);
    return name.substr(second + 1, name.find('-', second + 1) - second - 1);
}

// Two processes started from one parent share its state; an unseeded random() gives both the
// same "random" part, the system's random source never does.
TEST_F(HostCopy, TemporaryNamesOfTwoProcessesHaveTheirOwnRandomPart)
{
    std::string parts[2];
    for (std::string& part : parts) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            std::string path, name;
            WORD error = 0;
            const int fd = kvhost::CreatePrivateAt(AT_FDCWD, root_, path, name, error);
            const std::string text = fd >= 0 ? name : std::string("failed");
            (void)!::write(pipeFds[1], text.data(), text.size());
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        char buffer[128];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        ::close(pipeFds[0]);
        ::waitpid(child, nullptr, 0);
        ASSERT_GT(n, 0);
        const std::string name(buffer, static_cast<size_t>(n));
        ASSERT_EQ(name.rfind(".kv" + std::to_string(child) + "-", 0), 0u) << name << ": the writer's process id";
        part = RandomPartOf(name);
        EXPECT_EQ(part.size(), 8u) << name;
    }
    EXPECT_NE(parts[0], parts[1]);
}

// A process id that belonged to a process which has ended.
pid_t GoneProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// The sweep removes only what is certainly a killed copy's: a name of exactly the copies' form,
// written on this system (this boot, this process namespace) by a process that is gone, on this
// user's plain file with no other name. A user's file named alike is never taken.
TEST_F(HostCopy, ACopyRemovesWhatKilledCopiesLeftAndNothingElse)
{
    const std::string gone = std::to_string(GoneProcess());
    const std::string own = kvhost::LeftCopyName();
    ASSERT_FALSE(own.empty());
    const std::string tag = own.substr(own.rfind('-') + 1, own.size() - own.rfind('-') - 1 - 4);
    ASSERT_EQ(tag.size(), 16u) << own;
    const std::string other = (tag[0] == '0' ? "1" : "0") + tag.substr(1);
    struct Row {
        std::string name;
        bool stays;
        const char* note;
        int links = 1;
    };
    const Row rows[] = {
        {".kv" + gone + "-1-Ab3dEf9h-" + tag + ".tmp", false, "a gone process's copy"},
        {".kv" + gone + "-2f-zz09ZZ09-" + tag + ".tmp", false, "another of them"},
        {".kv1-1-Ab3dEf9h-" + tag + ".tmp", true, "a live process's copy (process 1)"},
        {".kv" + std::to_string(::getpid()) + "-1-Ab3dEf9h-" + tag + ".tmp", true, "this process's own"},
        {".kv" + gone + "-1-Ab3dEf9h-" + other + ".tmp", true, "written on another system or namespace"},
        {".kv" + gone + "-1-Ab3dEf9h.tmp", true, "no system named"},
        {".kv" + gone + "-1-Ab3dEf9h-" + tag + ".txt", true, "not a copy's name"},
        {"kv" + gone + "-1-Ab3dEf9h-" + tag + ".tmp", true, "no leading dot"},
        {".kv" + gone + "-x-Ab3dEf9h-" + tag + ".tmp", true, "no counter"},
        {".kv" + gone + "-01-Ab3dEf9h-" + tag + ".tmp", true, "a counter no copy writes"},
        {".kv" + gone + "-1F-Ab3dEf9h-" + tag + ".tmp", true, "a counter in capitals"},
        {".kv0" + gone + "-1-Ab3dEf9h-" + tag + ".tmp", true, "a process id no copy writes"},
        {".kv" + gone + "-1-Ab3dEf9-" + tag + ".tmp", true, "random letters one short"},
        {".kv" + gone + "-1-Ab3d_f9h-" + tag + ".tmp", true, "a letter no copy writes"},
        {".kv" + gone + "-1-Ab3dEf9h-" + tag + "-x.tmp", true, "a part too many"},
        {".kv" + gone + "-3-Linkedh1-" + tag + ".tmp", true, "a file of two names", 2},
    };
    for (const Row& row : rows) {
        Make("target/" + row.name, "left");
        if (row.links > 1)
            fs::create_hard_link(root_ + "/target/" + row.name, root_ + "/kept");
    }
    fs::create_directories(root_ + "/target/.kv" + gone + "-3-Folder12-" + tag + ".tmp");
    std::string path, name;
    WORD error = 0;
    const int fd = kvhost::CreatePrivateAt(AT_FDCWD, root_ + "/target", path, name, error);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ::unlink(path.c_str());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        EXPECT_EQ(fs::exists(root_ + "/target/" + row.name), row.stays) << row.name;
    }
    EXPECT_TRUE(fs::is_directory(root_ + "/target/.kv" + gone + "-3-Folder12-" + tag + ".tmp")) << "only files are removed";
}

// A copy written without a name: the folder shows nothing until it is named, the name is taken
// only while free (the file stays for another try), and a refused rename refuses it as well.
TEST_F(HostCopy, AnUnnamedCopyShowsOnlyWhenNamedAndNeverReplaces)
{
    Make("taken", "old");
    const int dir = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    const int fd = kvhost::CreateUnnamedAt(dir);
    if (fd < 0) {
        ::close(dir);
        GTEST_SKIP() << "this file system makes no unnamed files";
    }
    ASSERT_EQ(::write(fd, "new", 3), 3);
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);

    EXPECT_EQ(kvhost::NameUnnamedAt(fd, dir, "taken"), 183);
    kvhost::FailRenames(EACCES);
    EXPECT_NE(kvhost::NameUnnamedAt(fd, dir, "free"), 0);
    kvhost::ClearFaults();
    EXPECT_FALSE(fs::exists(root_ + "/free"));
    ASSERT_EQ(kvhost::NameUnnamedAt(fd, dir, "free"), 0);
    ::close(fd);
    ::close(dir);

    std::ifstream taken(root_ + "/taken"), named(root_ + "/free");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(taken), {}), "old");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(named), {}), "new");
    struct stat st {};
    ASSERT_EQ(::stat((root_ + "/free").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Only a local file system of the page cache counts as one whose close reports nothing; /proc
// (and any file system not known so) does not.
TEST(ClosesQuietly, OnlyKnownLocalFileSystems)
{
    struct Row {
        const char* folder;
        bool quiet;
    };
    for (const Row& row : {Row{"/dev/shm", true}, Row{"/proc", false}}) {
        const int dir = ::open(row.folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            continue;
        EXPECT_EQ(kvhost::ClosesQuietly(dir), row.quiet) << row.folder;
        ::close(dir);
    }
}

}  // namespace
