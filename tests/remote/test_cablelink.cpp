// Two copies on the virtual cable, the server in a second process: files both ways, listings,
// resume, refused names, folder trees.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "cable_link_fixture.h"

namespace {

using kvtest::Bytes;
using kvtest::CableLink;

struct FileCase {
    const char* name;
    std::size_t size;
};

const FileCase kFiles[] = {
    {"empty", 0}, {"one", 1}, {"block", 4096}, {"block and one", 4097}, {"gr\xC3\xB6\xC3\x9F" "e b.bin", 256 << 10},
};

TEST_F(CableLink, ListsGetsAndPutsFilesBothWays)
{
    unsigned seed = 7;
    for (const FileCase& c : kFiles)
        Write("served/" + std::string(c.name), Bytes(c.size, ++seed));
    std::filesystem::create_directories(Home("served/sub"));
    conn_.SetDirectory("/");
    EXPECT_TRUE(ListedNames().count("C:")) << Log();
    conn_.SetDirectory("C:\\served");
    ASSERT_TRUE(conn_.Success()) << Log();
    EXPECT_EQ(conn_.GetDirectory(), "/C:\\served/");
    std::set<std::string> expected = {".."};
    for (const auto& entry : std::filesystem::directory_iterator(Home("served")))
        expected.insert(entry.path().filename().string());
    EXPECT_EQ(ListedNames(), expected) << Log();

    for (const FileCase& c : kFiles) {
        SCOPED_TRACE(c.name);
        const std::string local = "C:\\got\\" + std::string(c.name);
        ASSERT_EQ(conn_.GetFile(c.name, local.c_str(), c.size, 'I', false), TransferOk) << Log();
        EXPECT_TRUE(Read("got/" + std::string(c.name)) == Read("served/" + std::string(c.name)));
    }
    ASSERT_TRUE(conn_.MakeDir("up")) << Log();
    for (const FileCase& c : kFiles) {
        SCOPED_TRACE(c.name);
        const std::string local = "C:\\got\\" + std::string(c.name);
        ASSERT_EQ(conn_.PutFile(local.c_str(), ("up/" + std::string(c.name)).c_str(), 'I', false, 0), TransferOk)
            << Log();
    }
    // The server finishes a file before it reads the next command: a listing waits for all.
    conn_.SetDirectory("up");
    EXPECT_EQ(ListedNames().size(), std::size(kFiles) + 1);
    conn_.SetDirectory("..");
    for (const FileCase& c : kFiles) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read("served/up/" + std::string(c.name)).size(), c.size);
        EXPECT_TRUE(Read("served/up/" + std::string(c.name)) == Read("served/" + std::string(c.name)));
    }
    EXPECT_TRUE(conn_.Rename("one", "uno")) << Log();
    EXPECT_TRUE(std::filesystem::exists(Home("served/uno")));
    EXPECT_TRUE(conn_.DeleteFile("uno")) << Log();
    EXPECT_FALSE(std::filesystem::exists(Home("served/uno")));
    EXPECT_TRUE(conn_.RemoveDir("sub")) << Log();
    EXPECT_FALSE(std::filesystem::exists(Home("served/sub")));
}

TEST_F(CableLink, AResumedDownloadChecksTheOverlapAndKeepsAWrongPart)
{
    const std::string data = Bytes(20000, 3);
    Write("served/big", data);
    conn_.SetDirectory("C:\\served");
    // A good part of 10,000 bytes continues from 5120.
    Write("got/big", data.substr(0, 10000));
    ASSERT_EQ(conn_.GetFile("big", "C:\\got\\big", data.size(), 'I', true), TransferOk) << Log();
    EXPECT_TRUE(Read("got/big") == data);
    bool asked = false;
    for (const std::string& line : log_)
        asked = asked || line == "3 REST 5120";
    EXPECT_TRUE(asked) << Log();
    // A part of another file is left as it was.
    const std::string wrong = Bytes(10000, 99);
    Write("got/big", wrong);
    EXPECT_NE(conn_.GetFile("big", "C:\\got\\big", data.size(), 'I', true), TransferOk);
    EXPECT_TRUE(Read("got/big") == wrong);
}

TEST_F(CableLink, UnsafeNamesAreRefusedOnBothSides)
{
    Write("served/keep", "complete");
    Write("got/local", "payload");
    conn_.SetDirectory("C:\\served");
    // The server writes no path that climbs out or names no drive.
    EXPECT_NE(conn_.PutFile("C:\\got\\local", "../escaped", 'I', false, 0), TransferOk);
    EXPECT_FALSE(std::filesystem::exists(Home("escaped"))) << Log();
    // A name from the far side's listing that is not one plain name is not listed.
    Write("served/a\\b", "x");
    conn_.ClearListingCache();
    const std::set<std::string> names = ListedNames();
    EXPECT_FALSE(names.count("a\\b")) << Log();
    EXPECT_TRUE(names.count("keep")) << Log();
    // A failed download leaves the complete local file as it was.
    Write("got/keep", "old and complete");
    EXPECT_NE(conn_.GetFile("missing", "C:\\got\\keep", 0, 'I', false), TransferOk);
    EXPECT_EQ(Read("got/keep"), "old and complete");
}

// A link to a folder inside C: is refused by every command that changes the disk, as by PUT:
// nothing in the folder it points to is deleted, made or removed.
TEST_F(CableLink, EveryCommandRefusesAFolderLinkOnTheWay)
{
    std::filesystem::create_directories(Home("lure/folder"));
    Write("lure/file", "keep");
    std::filesystem::create_directories(Home("served"));
    std::filesystem::create_directory_symlink(Home("lure"), Home("served/inside"));
    Write("got/local", "payload");
    conn_.SetDirectory("C:\\served");
    EXPECT_NE(conn_.PutFile("C:\\got\\local", "inside/file", 'I', false, 0), TransferOk) << Log();
    EXPECT_FALSE(conn_.DeleteFile("inside/file")) << Log();
    EXPECT_FALSE(conn_.MakeDir("inside/new")) << Log();
    EXPECT_FALSE(conn_.RemoveDir("inside/folder")) << Log();
    EXPECT_EQ(Read("lure/file"), "keep") << Log();
    EXPECT_TRUE(std::filesystem::is_directory(Home("lure/folder")));
    EXPECT_FALSE(std::filesystem::exists(Home("lure/new")));
    EXPECT_TRUE(std::filesystem::is_symlink(Home("served/inside")));
}

// A peer never renames a drive's root, as it never deletes or removes one: here C:'s root (the
// home folder) reached through Z:, the root of the whole system.
TEST_F(CableLink, ADrivesRootIsNeverRenamed)
{
    const std::filesystem::path home = TheWorld().Home();
    std::string parent = "Z:" + home.parent_path().string();
    for (char& c : parent)
        if (c == '/')
            c = '\\';
    conn_.SetDirectory(parent.c_str());
    ASSERT_TRUE(conn_.Success()) << Log();
    EXPECT_FALSE(conn_.Rename(home.filename().c_str(), "renamed")) << Log();
    EXPECT_TRUE(std::filesystem::is_directory(home));
    EXPECT_FALSE(std::filesystem::exists(home.parent_path() / "renamed"));
}

// A folder tree goes over whole, subfolder and all, and comes off whole.
TEST_F(CableLink, PutsAndRemovesAFolderTree)
{
    std::filesystem::create_directories(Home("got/tree/sub/deeper"));
    Write("got/tree/top.txt", "top");
    Write("got/tree/empty", "");
    Write("got/tree/sub/mid file.bin", Bytes(5000, 11));
    Write("got/tree/sub/deeper/last", Bytes(4097, 12));
    conn_.SetDirectory("C:\\served");
    RequestAutoFlags flags = AutoAsk;
    ASSERT_EQ(conn_.PutDirTree("C:\\got\\tree", "tree", 'I', flags, 0, true), TransferOk) << Log();
    EXPECT_EQ(conn_.GetDirectory(), "/C:\\served/");
    EXPECT_EQ(kvtest::RunProgram({"diff", "-r", Home("got/tree"), Home("served/tree")}), 0) << Log();

    conn_.ClearListingCache();
    ASSERT_TRUE(conn_.RemoveDirTree("tree")) << Log();
    EXPECT_FALSE(std::filesystem::exists(Home("served/tree"))) << Log();
    EXPECT_EQ(conn_.GetDirectory(), "/C:\\served/");
    EXPECT_TRUE(std::filesystem::exists(Home("got/tree/sub/deeper/last"))) << "the local tree stays";
}

// The far side's folder as the listing gives it agrees with find: every name, whether it is a
// folder, and each file's size.
TEST_F(CableLink, TheListingAgreesWithFind)
{
    std::filesystem::create_directories(Home("served/a folder"));
    Write("served/empty", "");
    Write("served/one", "1");
    Write("served/gr\xC3\xB6\xC3\x9F" "e b.bin", Bytes(4097, 31));
    Write("served/big one", Bytes(70000, 32));
    const std::string found = TheWorld().Root() + "/found";
    std::vector<char*> argv;
    std::string args[] = {"find", Home("served"), "-mindepth", "1", "-maxdepth", "1", "-printf", "%f\t%y\t%s\n"};
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, found.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::set<std::string> expected;
    std::ifstream in(found);
    for (std::string line; std::getline(in, line);) {
        // A folder's size is the file system's, which the listing does not carry.
        if (line.find("\td\t") != std::string::npos)
            line = line.substr(0, line.find("\td\t")) + "\td";
        expected.insert(line);
    }
    ASSERT_EQ(expected.size(), 5u);

    conn_.SetDirectory("C:\\served");
    std::set<std::string> listed;
    RemoteSearchRec rec;
    conn_.FindFirst(0, rec);
    while (LastFileError == RemoteFindOk) {
        const std::string name = rec.name;
        if (name != "..")
            listed.insert(name + ((rec.attr & 0x10) != 0 ? "\td" : "\tf\t" + std::to_string(rec.Size64())));
        conn_.FindNext(rec);
    }
    conn_.FindClose(rec);
    EXPECT_EQ(listed, expected) << Log();
}

}  // namespace
