// The private temporary folder: $TMPDIR/korvane-<uid>, or, when someone else holds that name, a
// private folder elsewhere, said once on stderr.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/host/globalreset.h"
#include "platform/host/hosttemp.h"

namespace {

namespace fs = std::filesystem;

// Each test gets an empty folder of its own as TMPDIR and no XDG_RUNTIME_DIR, so usual_ can be
// worked out before anything is asked. A test first puts something in the way at usual_, or
// nothing, and only then asks for the folder, because the first answer holds until
// ResetGlobalState.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvhost::ResetGlobalState();
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array, not a
        // pointer to a literal.
        char tmpl[] = "/tmp/kvtempXXXXXX";
        root_ = mkdtemp(tmpl);
        const char* tmp = std::getenv("TMPDIR");
        // Copied before the setenv below, which may invalidate the pointer from getenv. An empty
        // string stands for "not set", and TearDown then unsets the variable.
        savedTmp_ = tmp != nullptr ? tmp : "";
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        savedRuntime_ = runtime != nullptr ? runtime : "";
        setenv("TMPDIR", root_.c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        usual_ = root_ + "/korvane-" + std::to_string(::getuid());
    }
    void TearDown() override
    {
        savedTmp_.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", savedTmp_.c_str(), 1);
        savedRuntime_.empty() ? unsetenv("XDG_RUNTIME_DIR") : setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1);
        kvhost::ResetGlobalState();
        fs::remove_all(root_);
    }

    // lstat looks at the name itself, so a link fails even when it leads to a private folder. The
    // mask covers all rights of group and others: 0700 & 077 is 0, while 0755 & 077 leaves 055.
    static bool Private(const std::string& dir)
    {
        struct stat st {};
        return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
               (st.st_mode & 077) == 0;
    }

    // The folder twice, and what was said on stderr meanwhile.
    std::string TwiceSaying(std::string& said)
    {
        // The capture spans both calls, so a warning repeated by the second one would show in the
        // line count.
        testing::internal::CaptureStderr();
        const std::string first = kvhost::TempDirectoryHost();
        const std::string second = kvhost::TempDirectoryHost();
        said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(first, second) << "one folder for the run";
        return first;
    }

    std::string root_, savedTmp_, savedRuntime_, usual_;
};

TEST_F(TempFolder, TheUsualFolderIsMadePrivate)
{
    std::string said;
    EXPECT_EQ(TwiceSaying(said), usual_);
    EXPECT_TRUE(Private(usual_));
    EXPECT_EQ(said, "");
}

// Each way the name can be taken: the folder found is never used, another private one is, and
// the user is told once.
TEST_F(TempFolder, ANameHeldByOthersGivesAnotherPrivateFolderSaidOnce)
{
    struct Row {
        const char* note;
        bool needsRoot;
        void (*take)(const std::string& usual, const std::string& root);
    };
    const Row rows[] = {
        {"another user's folder", true,
         [](const std::string& usual, const std::string&) {
             fs::create_directory(usual);
             ::chmod(usual.c_str(), 0700);
             ASSERT_EQ(::chown(usual.c_str(), 65534, 65534), 0);
         }},
        {"a folder others can enter", false,
         [](const std::string& usual, const std::string&) {
             fs::create_directory(usual);
             ::chmod(usual.c_str(), 0755);
         }},
        {"a link to a folder", false,
         [](const std::string& usual, const std::string& root) {
             // This folder would pass Private by itself, so only the link can be the reason to
             // turn it down.
             fs::create_directory(root + "/elsewhere");
             ::chmod((root + "/elsewhere").c_str(), 0700);
             fs::create_directory_symlink(root + "/elsewhere", usual);
         }},
        {"a file", false, [](const std::string& usual, const std::string&) { std::ofstream(usual) << "x"; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        if (row.needsRoot && ::geteuid() != 0) {
            std::printf("skipped \"%s\": only root can give a folder to another user\n", row.note);
            continue;
        }
        // The folder comes back under the same path, so TMPDIR and usual_ stay right; the reset
        // then makes the next call choose afresh instead of repeating the last row's answer.
        fs::remove_all(root_);
        fs::create_directories(root_);
        kvhost::ResetGlobalState();
        row.take(usual_, root_);
        std::string said;
        const std::string dir = TwiceSaying(said);
        EXPECT_NE(dir, usual_);
        // rfind from position 0 can match only at the start, so this is a test for a prefix.
        EXPECT_EQ(dir.rfind(usual_ + "-", 0), 0u) << dir << ": a fresh folder beside the usual one";
        EXPECT_TRUE(Private(dir)) << dir;
        EXPECT_NE(said.find(usual_), std::string::npos) << said;
        EXPECT_NE(said.find(dir), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "said once: " << said;
    }
}

// The usual name is spoilt with mode 0777 to force another choice. With a private runtime folder
// at hand, that choice is a fixed name inside it, not a fresh folder beside the usual one, and it
// is still announced.
TEST_F(TempFolder, TheRuntimeFolderIsTakenFirst)
{
    fs::create_directory(usual_);
    ::chmod(usual_.c_str(), 0777);
    const std::string runtime = root_ + "/run";
    fs::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    std::string said;
    EXPECT_EQ(TwiceSaying(said), runtime + "/korvane");
    EXPECT_TRUE(Private(runtime + "/korvane"));
    EXPECT_NE(said.find(runtime + "/korvane"), std::string::npos) << said;
}

}  // namespace
