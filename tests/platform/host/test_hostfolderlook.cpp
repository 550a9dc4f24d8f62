// A folder listing's look at each entry (statx, so that the compressed and encrypted states come
// along) gives the same status as lstat for every kind of entry.
#include "platform/host/hostfolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/hostattr.h"
#include "testworld.h"

namespace {

class FolderLook : public kvtest::WorldTest {};

TEST_F(FolderLook, EveryKindOfEntryLooksAsLstatSeesIt)
{
    const std::string dir = world_->Home() + "/look";
    std::filesystem::create_directories(dir + "/sub");
    std::ofstream(dir + "/file.txt") << "some bytes";
    std::filesystem::create_symlink(dir + "/file.txt", dir + "/link");
    std::filesystem::create_symlink(dir + "/nowhere", dir + "/broken");
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
    kvhost::FolderScan scan;
    ASSERT_EQ(scan.Open(dir), 0);
    int seen = 0;
    for (size_t i = 0; i < scan.Count(); ++i) {
        const std::string name = scan.HostName(i);
        SCOPED_TRACE(name);
        kvhost::EntryLook look;
        ASSERT_TRUE(scan.Look(i, look));
        struct stat expected {};
        ASSERT_EQ(::lstat((dir + "/" + name).c_str(), &expected), 0);
        EXPECT_EQ(look.lst.st_mode, expected.st_mode);
        EXPECT_EQ(look.lst.st_size, expected.st_size);
        EXPECT_EQ(look.lst.st_ino, expected.st_ino);
        EXPECT_EQ(look.lst.st_dev, expected.st_dev);
        EXPECT_EQ(look.lst.st_nlink, expected.st_nlink);
        EXPECT_EQ(look.lst.st_uid, expected.st_uid);
        EXPECT_EQ(look.lst.st_mtim.tv_sec, expected.st_mtim.tv_sec);
        EXPECT_EQ(look.lst.st_mtim.tv_nsec, expected.st_mtim.tv_nsec);
        EXPECT_EQ(look.attributes & (kvhost::kAttrCompressed | kvhost::kAttrEncrypted), 0u)
            << "the world's file system compresses and encrypts nothing";
        ++seen;
    }
    EXPECT_EQ(seen, 5);
}

}  // namespace
