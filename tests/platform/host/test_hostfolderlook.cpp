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
        ASSERT_TRUE(scan.Look(i, lean, false));
        EXPECT_EQ(look.attributes, c.looked);
        EXPECT_EQ(lean.attributes, c.withoutStored);
        EXPECT_EQ(lean.lst.st_ino, look.lst.st_ino);
        EXPECT_EQ(lean.st.st_ino, look.st.st_ino);
        EXPECT_EQ(lean.st.st_mode, look.st.st_mode);
    }
}

// A scan that leaves out the 8.3 aliases reads the same names in the same order; only the
// aliases are missing.
TEST_F(FolderLook, AScanWithoutAliasesKeepsEveryNameAndGivesNoAlias)
{
    using namespace kvhost;
    const std::string dir = world_->Home() + "/aliases";
    std::filesystem::create_directories(dir + "/A Long Folder Name");
    std::ofstream(dir + "/A Long Folder Name/Inner Long Name.txt") << "inner";
    for (const char* name : {"Long File Name.txt", "SHORT.TXT", "lower.txt", "raw\xFE.bin"})
        std::ofstream(dir + "/" + name) << name;
    FolderScan full, lean;
    lean.LeaveOutAliases();
    ASSERT_EQ(full.Open(dir), 0);
    ASSERT_EQ(lean.Open(dir), 0);
    ASSERT_EQ(lean.Count(), full.Count());
    int aliased = 0;
    for (size_t i = 0; i < full.Count(); ++i) {
        SCOPED_TRACE(full.HostName(i));
        EXPECT_EQ(std::string(lean.HostName(i)), full.HostName(i));
        EXPECT_EQ(lean.WindowsName(i), full.WindowsName(i));
        EXPECT_EQ(lean.Alias(i), kNoAlias);
        aliased += full.Alias(i) != kNoAlias ? 1 : 0;
    }
    EXPECT_GE(aliased, 2) << "the long names have aliases in a full scan";
    // A folder opened through the lean scan's handle leaves them out when asked to as well.
    FolderScan child;
    child.LeaveOutAliases();
    for (size_t i = 0; i < lean.Count(); ++i)
        if (std::string(lean.HostName(i)) == "A Long Folder Name")
            ASSERT_EQ(child.OpenChild(lean, i), 0);
    ASSERT_EQ(child.Count(), 1u);
    EXPECT_EQ(child.WindowsName(0), "Inner Long Name.txt");
    EXPECT_EQ(child.Alias(0), kNoAlias);
}

}  // namespace
