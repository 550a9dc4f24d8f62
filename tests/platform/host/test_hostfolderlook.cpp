// A folder listing's look at each entry (statx, so that the compressed and encrypted states come
// along) gives the same status as lstat for every kind of entry.
#include "platform/host/hostfolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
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

// A look without the stored bits reads the same status and gives the same folder, link,
// read-only and dot-name bits; only the stored hidden, system and archive bits are left out (a
// file shows archive, as where nothing is stored).
TEST_F(FolderLook, ALookWithoutStoredBitsLeavesOutOnlyThem)
{
    using namespace kvhost;
    const std::string dir = world_->Home() + "/bits";
    std::filesystem::create_directories(dir + "/sub");
    for (const char* name : {"stored.txt", "ro.txt", ".dot"})
        std::ofstream(dir + "/" + name) << name;
    ASSERT_EQ(SetAttributesOf(dir + "/stored.txt", kAttrHidden | kAttrSystem), 0);
    ASSERT_EQ(SetAttributesOf(dir + "/ro.txt", kAttrReadOnly | kAttrArchive), 0);
    std::filesystem::create_directory_symlink(dir + "/sub", dir + "/dirlink");
    struct Case {
        DWORD looked;
        DWORD withoutStored;
    };
    const std::map<std::string, Case> cases = {
        {"stored.txt", {kAttrHidden | kAttrSystem, kAttrArchive}},
        {"ro.txt", {kAttrReadOnly | kAttrArchive, kAttrReadOnly | kAttrArchive}},
        {".dot", {kAttrHidden | kAttrArchive, kAttrHidden | kAttrArchive}},
        {"sub", {kAttrDirectory, kAttrDirectory}},
        {"dirlink", {kAttrReparse | kAttrDirectory, kAttrReparse | kAttrDirectory}},
    };
    FolderScan scan;
    ASSERT_EQ(scan.Open(dir), 0);
    ASSERT_EQ(scan.Count(), cases.size());
    for (size_t i = 0; i < scan.Count(); ++i) {
        const std::string name = scan.HostName(i);
        SCOPED_TRACE(name);
        const Case& c = cases.at(name);
        EntryLook look, lean;
        ASSERT_TRUE(scan.Look(i, look));
        ASSERT_TRUE(scan.LookWithoutStored(i, lean));
        EXPECT_EQ(look.attributes, c.looked);
        EXPECT_EQ(lean.attributes, c.withoutStored);
        EXPECT_EQ(lean.lst.st_ino, look.lst.st_ino);
        EXPECT_EQ(lean.st.st_ino, look.st.st_ino);
        EXPECT_EQ(lean.st.st_mode, look.st.st_mode);
    }
}

}  // namespace
