// The workers that copy a tree level's small files ahead: each copy comes back without a name,
// with the source's data, permission bits and time, and only the engine's naming shows it; a
// large file is left to the engine, what is no file fails, and dropped copies leave nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "panels/copyahead.h"
#include "platform/host/hostcopy.h"

namespace {

// Runs copy jobs from a folder src to a folder dst, both held open as directory descriptors. Add
// hands in a job and returns a ticket, and Take turns the ticket into an AheadCopy. A Ready copy
// brings an open descriptor, which the test names or just closes; the other states bring none.
// Each CopyAhead is local to its test, so it is gone before TearDown closes the folders.
class CopyAheadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Under the machine's temporary folder (TMPDIR), as every test's files are.
        std::string tmpl = (std::filesystem::temp_directory_path() / "kvaheadXXXXXX").string();
        // mkdtemp writes the chosen name over the X's, so it needs the string's own buffer.
        root = ::mkdtemp(tmpl.data());
        std::filesystem::create_directories(root + "/src");
        std::filesystem::create_directories(root + "/dst");
        source = ::open((root + "/src").c_str(), O_RDONLY | O_DIRECTORY);
        target = ::open((root + "/dst").c_str(), O_RDONLY | O_DIRECTORY);
    }
    void TearDown() override
    {
        ::close(source);
        ::close(target);
        std::filesystem::remove_all(root);
    }
    void Write(const std::string& name, const std::string& text, mode_t mode = 0644)
    {
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before a job can read it.
        std::ofstream(root + "/src/" + name, std::ios::binary) << text;
        ::chmod((root + "/src/" + name).c_str(), mode);
    }
    AheadJob Job(const std::string& name) const { return AheadJob{source, target, name, 0x20, true, 32768}; }
    static std::string Read(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    // Counts directory entries, so a file that has no name yet is not seen.
    std::size_t TargetCount() const
    {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(root + "/dst"),
                                                       std::filesystem::directory_iterator()));
    }
    std::string root;
    int source = -1;
    int target = -1;
};

TEST_F(CopyAheadTest, ACopyHasNoNameUntilTheEngineGivesItOne)
{
    // Under the usual umask of 022 a new file would not get 0640 by itself, so the equal mode
    // below shows that the bits were copied.
    Write("a.txt", "alpha", 0640);
    const timespec times[2] = {{1000000000, 0}, {1200000000, 500}};
    ::utimensat(AT_FDCWD, (root + "/src/a.txt").c_str(), times, 0);
    CopyAhead ahead(2);
    const std::size_t ticket = ahead.Add(Job("a.txt"));
    AheadCopy copy = ahead.Take(ticket, [] {});
    ASSERT_EQ(copy.state, AheadCopy::State::Ready);
    EXPECT_EQ(copy.size, 5);
    EXPECT_EQ(TargetCount(), 0u) << "nothing is seen before the copy is named";
    // Naming comes before the close: a file without a name is lost with its last descriptor.
    ASSERT_EQ(kvhost::LinkUnnamedFile(copy.fd, target, "a.txt"), 0);
    ::close(copy.fd);
    EXPECT_EQ(Read(root + "/dst/a.txt"), "alpha");
    struct stat st {};
    ASSERT_EQ(::stat((root + "/dst/a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 500);
}

TEST_F(CopyAheadTest, WhatIsLargeOrNoFileIsLeftToTheEngine)
{
    // 40000 bytes are more than the 32768 that Job passes; the files expected to be Ready here are
    // far smaller.
    Write("big.bin", std::string(40000, 'b'));
    ::mkfifo((root + "/src/fifo").c_str(), 0644);
    // The link leads to a regular file, yet Failed is expected and not Large: the link itself is
    // judged, not what it points to.
    std::filesystem::create_symlink("big.bin", root + "/src/link");
    const struct {
        const char* name;
        AheadCopy::State state;
    } cases[] = {
        {"big.bin", AheadCopy::State::Large},
        {"fifo", AheadCopy::State::Failed},
        {"link", AheadCopy::State::Failed},
        {"missing", AheadCopy::State::Failed},
    };
    CopyAhead ahead(2);
    for (const auto& c : cases) {
        const AheadCopy copy = ahead.Take(ahead.Add(Job(c.name)), [] {});
        EXPECT_EQ(copy.state, c.state) << c.name;
        EXPECT_EQ(copy.fd, -1) << c.name;
    }
    EXPECT_EQ(TargetCount(), 0u);
}

TEST_F(CopyAheadTest, CopiesAreTakenInAnyOrderAndDroppedOnesLeaveNothing)
{
    CopyAhead ahead(3);
    std::vector<std::size_t> tickets;
    for (int i = 0; i < 50; ++i) {
        // File i has i * 10 bytes, so f0 is empty and must still come back Ready, with size 0.
        Write("f" + std::to_string(i), std::string(static_cast<std::size_t>(i) * 10, static_cast<char>('a' + i % 26)));
        tickets.push_back(ahead.Add(Job("f" + std::to_string(i))));
    }
    for (int i = 0; i < 20; ++i) {
        AheadCopy copy = ahead.Take(tickets[static_cast<std::size_t>(i)], [] {});
        ASSERT_EQ(copy.state, AheadCopy::State::Ready) << i;
        EXPECT_EQ(copy.size, i * 10);
        ::close(copy.fd);
    }
    // Tickets 20 to 49 were never taken; their copies have to go here, whatever stage they are at.
    ahead.DropAll();
    EXPECT_EQ(ahead.Outstanding(), 0u);
    EXPECT_EQ(TargetCount(), 0u);
    // No descriptor of a dropped copy stays open in this process.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        // The folder's listing changes as it is read; with an error code, a descriptor that is
        // already closed gives an empty path and no exception.
        std::error_code error;
        const std::string to = std::filesystem::read_symlink(fd.path(), error).string();
        // Linux shows an unnamed file as its folder followed by "/#" and a number. Searching back
        // from position 0 matches only at the start of the path.
        EXPECT_EQ(to.rfind(root + "/dst/#", 0), std::string::npos) << to;
    }
}

} // namespace
