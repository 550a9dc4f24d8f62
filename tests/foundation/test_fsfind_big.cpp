// A folder bigger than the hashed 8.3 aliases can serve: 2^20 + 1 names that share their first
// two letters and their extension list whole, each with its own alias, in both modes. The folder
// lives on a tmpfs of its own (a mount namespace of the test, so nothing shows outside it); where
// no tmpfs can be mounted the test is skipped and says why.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fsworld.h"
#include "platform/host/hostnames.h"

namespace {

constexpr long kNames = (1L << 20) + 1;

// Writes a user namespace map ("0 <id> 1") so that the test is root in its namespace.
bool WriteMap(const char* file, const std::string& text)
{
    std::ofstream out(file);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

// A mount namespace of the test's own, as root where the test is root, else inside a user
// namespace; "" or the reason it could not be made.
std::string OwnMountNamespace()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("no mount namespace: ") + std::strerror(errno);
        WriteMap("/proc/self/setgroups", "deny");
        if (!WriteMap("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteMap("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return "no user namespace map";
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("mounts cannot be made private: ") + std::strerror(errno);
    return {};
}

class BigFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.Build(fstest::kLong);
        dir = world.home + "/big";
        ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
        const std::string why = OwnMountNamespace();
        if (!why.empty())
            GTEST_SKIP() << "no tmpfs for the big folder: " << why;
        if (::mount("kvbig", dir.c_str(), "tmpfs", 0, "size=64m,nr_inodes=1200000,mode=0755") != 0)
            GTEST_SKIP() << "no tmpfs for the big folder: " << std::strerror(errno);
        mounted = true;
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0);
        for (long i = 0; i < kNames; ++i) {
            const std::string name = "file name " + std::to_string(i) + ".document";
            const int f = ::openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(f, 0) << name << ": " << std::strerror(errno);
            ::close(f);
        }
        ::close(fd);
    }

    void TearDown() override
    {
        if (mounted)
            ::umount2(dir.c_str(), MNT_DETACH);
    }

    // Every name a search gives, and the 8.3 names (the alternate, or the name where it is its own).
    void List(std::vector<std::string>& names, std::vector<std::string>& shortNames, WORD& end)
    {
        SearchRecord rec {};
        FsFindFirst("C:\\big\\*.*", 0x37, rec);
        while (LastFileError == 0) {
            const std::string name = rec.Name;
            if (name != "." && name != "..") {
                names.push_back(name);
                shortNames.push_back(rec.ShortName[0] != '\0' ? rec.ShortName : name);
            }
            FsFindNext(rec);
        }
        end = LastFileError;
        FsFindClose(rec);
    }

    static size_t Distinct(std::vector<std::string> v)
    {
        std::sort(v.begin(), v.end());
        return static_cast<size_t>(std::unique(v.begin(), v.end()) - v.begin());
    }

    fstest::World world;
    std::string dir;
    bool mounted = false;
};

TEST_F(BigFolder, MoreNamesThanHashedAliasesListWholeInBothModes)
{
    for (bool longNames : {true, false}) {
        SCOPED_TRACE(longNames ? "long names" : "DOS");
        FsSetLongNameMode(longNames);
        std::vector<std::string> names, shortNames;
        WORD end = 0;
        List(names, shortNames, end);
        EXPECT_EQ(end, 18);  // the end of the folder, not an error
        ASSERT_EQ(static_cast<long>(names.size()), kNames);
        EXPECT_EQ(static_cast<long>(Distinct(names)), kNames);
        EXPECT_EQ(static_cast<long>(Distinct(shortNames)), kNames);
        for (size_t i = 0; i < shortNames.size(); i += 4099)
            EXPECT_TRUE(kvhost::IsUpper83Name(shortNames[i])) << shortNames[i];
    }
}

}  // namespace
