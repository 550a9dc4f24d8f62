// Drives through the file-system layer: types from the mount table, letters for new volumes
// that stay, free space against df, cluster size and volume labels.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/statvfs.h>
#include <unistd.h>

#include "fsworld.h"
#include "platform/host/platformini.h"

namespace {

using fstest::Mode;

// One mountinfo line for a folder.
std::string MountLine(int id, const std::string& point, const std::string& type, const std::string& source)
{
    return std::to_string(id) + " 1 0:" + std::to_string(id) + " / " + point + " rw - " + type + " " + source + " rw\n";
}

class FsDrives : public ::testing::TestWithParam<Mode> {
protected:
    fstest::World world;
};

TEST_P(FsDrives, DriveTypesComeFromTheMountTable)
{
    // The mounts below are named in the mount table; their folders exist in the test's world.
    char tmpl[] = "/tmp/kvmntXXXXXX";
    const std::string base = mkdtemp(tmpl);
    for (const char* d : {"/net", "/cd", "/ram", "/usb"})
        std::filesystem::create_directories(base + d);
    const std::string mounts = MountLine(30, base + "/net", "nfs4", "server:/export") +
                               MountLine(31, base + "/cd", "iso9660", "/dev/sr0") +
                               MountLine(32, base + "/ram", "tmpfs", "tmpfs") +
                               MountLine(33, base + "/usb", "vfat", "/dev/sdz1");
    world.Build(GetParam(), "R=" + base + "/ram\n", mounts);
    // New volumes got letters from E: on (D: is taken), written to platform.ini to stay.
    std::map<std::string, char> letters;
    for (const auto& [key, value] : kvhost::ReadPlatformSection("Drives"))
        letters[value] = key[0];
    ASSERT_EQ(letters.count(base + "/net"), 1u);
    ASSERT_EQ(letters.count(base + "/cd"), 1u);
    EXPECT_EQ(letters.count(base + "/usb"), 0u);  // a fixed disk outside /media gets no letter
    EXPECT_EQ(FsDriveType(letters[base + "/net"] - 'A'), 4);
    EXPECT_EQ(FsDriveType(letters[base + "/cd"] - 'A'), 5);
    EXPECT_EQ(FsDriveType('R' - 'A'), 6);
    EXPECT_EQ(FsPathDriveType("Q:\\x"), 0);  // no such drive
    EXPECT_TRUE(IsCdRomByMscdex(letters[base + "/cd"]));
    EXPECT_FALSE(IsCdRomByMscdex('C'));

    // The letters stay when the table is read again.
    const char cd = letters[base + "/cd"];
    kvhost::ReloadHostState(kvhost::CurrentHostOptions());
    EXPECT_EQ(FsDriveType(cd - 'A'), 5);
    std::filesystem::remove_all(base);
}

TEST_P(FsDrives, FreeSpaceMatchesDf)
{
    world.Build(GetParam());
    // Other programs (and other tests running beside this one) write to the same disk, so each
    // free-space answer is checked against readings taken just before and just after it.
    auto hostFree = [&] {
        struct statvfs v {};
        EXPECT_EQ(::statvfs(world.home.c_str(), &v), 0);
        return static_cast<std::int64_t>(v.f_bavail) * static_cast<std::int64_t>(v.f_frsize);
    };
    auto within = [](std::int64_t value, std::int64_t before, std::int64_t after, std::int64_t slack) {
        return value >= std::min(before, after) - slack && value <= std::max(before, after) + slack;
    };
    const std::int64_t freeBefore = hostFree();
    std::int64_t freeBytes = 0, totalBytes = 0;
    ASSERT_TRUE(FsDiskSpace("C:\\", freeBytes, totalBytes));
    const std::int64_t freeAfter = hostFree();
    const std::string cmd = "df -B1 --output=avail,size '" + world.home + "' | tail -1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    long long avail = 0, size = 0;
    ASSERT_EQ(std::fscanf(p, "%lld %lld", &avail, &size), 2);
    ::pclose(p);
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs(world.home.c_str(), &vfs), 0);
    if (GetParam().longNames || std::string(GetParam().version) != "3.1") {
        // What df shows is the host's own reading; ours lies between the readings around it.
        EXPECT_TRUE(within(freeBytes, freeBefore, freeAfter, 64LL << 20))
            << freeBytes << " not between " << freeBefore << " and " << freeAfter << " (df " << avail << ")";
        EXPECT_NEAR(static_cast<double>(totalBytes), static_cast<double>(size), 1.0 * vfs.f_frsize);
        EXPECT_EQ(FsClusterSize("C:\\x"), vfs.f_frsize);
    } else {
        // DOS counts in 16 bits: at most 65535 clusters of at most 32 KB.
        EXPECT_LE(totalBytes, 65535LL * 32768);
        EXPECT_LE(freeBytes, totalBytes);
        EXPECT_GE(FsClusterSize("C:\\x"), 512u);
    }
    LONG freeKB = 0, totalKB = 0;
    EXPECT_TRUE(FsDriveSpaceKB('C', freeKB, totalKB));
    EXPECT_EQ(totalKB, static_cast<LONG>(std::min<std::int64_t>(totalBytes / 1024, 2147483647)));
    EXPECT_FALSE(FsDiskSpace("\\\\server\\share", freeBytes, totalBytes));
    // The free blocks are the free bytes of the same moment in 512-byte blocks.
    auto blocksOf = [](std::int64_t bytes) { return std::min<std::int64_t>(bytes / 512, 0xFFFFFFFFLL); };
    std::int64_t before = 0, after = 0;
    ASSERT_TRUE(FsDiskSpace("C:\\", before, totalBytes));
    const std::int64_t blocks = FsDiskFreeBlocks("C:\\x");
    ASSERT_TRUE(FsDiskSpace("C:\\", after, totalBytes));
    EXPECT_TRUE(within(blocks, blocksOf(before), blocksOf(after), 0)) << blocks;
}

TEST_P(FsDrives, VolumeLabelIsReadAndWritingIsRefused)
{
    world.Build(GetParam(), "", MountLine(40, "/", "ext4", "/dev/fakedisk1"));
    // The by-label link of the volume that holds C:'s folder ("/" in the mount table here).
    ASSERT_EQ(::symlink("../../fakedisk1", (world.root + "/labels/MYDISKLABEL").c_str()), 0);
    char label[32];
    EXPECT_TRUE(FsGetDriveLabel('C', label, sizeof label));
    EXPECT_STREQ(label, "mydisklabel");
    EXPECT_TRUE(FsGetVolumeLabel("C:\\some\\path", label, sizeof label));
    EXPECT_FALSE(FsGetVolumeLabel("\\\\server\\share", label, sizeof label));
    EXPECT_STREQ(label, "");
    EXPECT_FALSE(FsSetDriveLabel('C', "NEWLABEL"));
    EXPECT_FALSE(FsSetVolumeLabelDos("C:\\", "NEWLABEL"));
}

TEST_P(FsDrives, FloppyAndCmos)
{
    world.Build(GetParam());
    EXPECT_EQ(FsFloppyType('A'), 0);
    ResetFloppyDrive('A');
    EXPECT_EQ(ReadCmosByte(0x15) | (ReadCmosByte(0x16) << 8), 640);
}

INSTANTIATE_TEST_SUITE_P(Modes, FsDrives, ::testing::Values(fstest::kDos, fstest::kLong, fstest::kNtDos),
                         fstest::ModeName);

}  // namespace
