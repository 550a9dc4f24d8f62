// WNetGetConnection over a drive table and mount table of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "foundation/fsworld.h"
#include "platform/win16/wnet.h"

namespace {

// Maps four drive letters onto directories under a fresh temporary folder and describes three
// network mounts there as mountinfo-style text, so nothing is really mounted. MountLine makes one
// such line, and World::Build gets the drive text and the lines before any connection is asked
// for. A table then covers connected, unconnected and malformed device names, and the buffer rules
// follow.
std::string MountLine(int id, const std::string& point, const std::string& type, const std::string& source)
{
    return std::to_string(id) + " 1 0:" + std::to_string(id) + " / " + point + " rw - " + type + " " +
           source + " rw\n";
}

TEST(WNet, ConnectionOfEachDrive)
{
    // mkdtemp overwrites the X's in place, so this has to be a writable array.
    char tmpl[] = "/tmp/kvwnetXXXXXX";
    const std::string base = mkdtemp(tmpl);
    for (const char* d : {"/nfs/sub/dir", "/smb", "/ssh"})
        std::filesystem::create_directories(base + d);
    fstest::World world;
    // M: lies below N:'s mount point, so its answer is the export plus the rest of the path,
    // "sub\dir".
    world.Build(fstest::kLong,
                "M=" + base + "/nfs/sub/dir\nN=" + base + "/nfs\nS=" + base + "/smb\nT=" + base + "/ssh\n",
                MountLine(30, base + "/nfs", "nfs4", "fileserver:/export/") +
                    MountLine(31, base + "/smb", "cifs", "//winbox/public") +
                    MountLine(32, base + "/ssh", "fuse.sshfs", "me@host:/home/me"));
    struct Row {
        const char* local;
        UINT result;
        const char* remote;
        const char* note;
    };
    const Row rows[] = {
        {"N:", WN_SUCCESS, "\\\\fileserver\\export", "NFS: server and export, no trailing backslash"},
        {"m:", WN_SUCCESS, "\\\\fileserver\\export\\sub\\dir", "a drive below the mount point, any case"},
        {"S:", WN_SUCCESS, "\\\\winbox\\public", "an SMB share"},
        {"T:", WN_SUCCESS, "\\\\me@host\\home\\me", "SSH"},
        {"C:", WN_NOT_CONNECTED, "", "a local drive"},
        {"Q:", WN_NOT_CONNECTED, "", "a drive that is not mapped"},
        {"N", WN_BAD_LOCALNAME, "", "no colon"},
        {"N:\\", WN_BAD_LOCALNAME, "", "a path is no device"},
        {"1:", WN_BAD_LOCALNAME, "", "no letter"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        char remote[64];
        std::memset(remote, 0, sizeof remote);
        // Set afresh for each row, as the call gets a pointer to it and may change it.
        UINT size = sizeof remote;
        EXPECT_EQ(WNetGetConnection(r.local, remote, &size), r.result);
        EXPECT_STREQ(remote, r.remote);
    }
    // A buffer too small is left alone and told the room needed.
    char small[8];
    std::memset(small, '#', sizeof small);
    UINT size = sizeof small;
    EXPECT_EQ(WNetGetConnection("S:", small, &size), WN_MORE_DATA);
    // The name has 15 characters and its terminator makes 16, against the 8 offered.
    EXPECT_EQ(size, std::strlen("\\\\winbox\\public") + 1);
    EXPECT_EQ(small[0], '#');
    EXPECT_EQ(WNetGetConnection("S:", small, nullptr), WN_BAD_POINTER);
    std::filesystem::remove_all(base);
}

}  // namespace
