// The viewer's file list: stepping through it in a circle, and the temporary copies it drops.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/fsworld.h"
#include "foundation/mainprocs.h"
#include "platform/host/hosttemp.h"
#include "viewer/viewlist.h"

using namespace kvviewer;
namespace fs = std::filesystem;

namespace {

// The names shown by a series of steps: '+' next, '-' previous, from a fresh list.
std::vector<std::string> Walk(const std::string& directory, const std::string& files, const std::string& steps)
{
    TViewerList list;
    SetViewerList(list, directory, files);
    // A fresh list shows nothing until a name is taken, so this first take gives the starting name
    // before any step is made.
    TakeNextName(list);
    std::vector<std::string> shown{list.currentName};
    for (char step : steps) {
        // A step back only prepares the list, and the take that follows in both directions sets
        // the name. From "a" in a, b, c a plain take gives "b", while a step back and a take give
        // "c".
        if (step == '-')
            StepBackOneName(list);
        TakeNextName(list);
        shown.push_back(list.currentName);
    }
    return shown;
}

TEST(ViewList, NamesAreTakenInACircleBothWays)
{
    struct Case {
        std::string files, steps;
        std::vector<std::string> shown;
    };
    // Names are separated by tabs. The tab after "only" adds no empty name, so each step comes
    // round to the same file.
    const Case cases[] = {
        {"a\tb\tc", "+++", {"a", "b", "c", "a"}},
        {"a\tb\tc", "-", {"a", "c"}},
        {"a\tb\tc", "++--", {"a", "b", "c", "b", "a"}},
        {"only\t", "+-", {"only", "only", "only"}},
        {"x", "+", {"x", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files + " " + c.steps);
        EXPECT_EQ(Walk("C:\\d", c.files, c.steps), c.shown);
    }
    TViewerList list;
    // A leading tab in the directory marks the list as temporary and is not part of the path. Here
    // nothing follows it, so the directory is empty and the name has to carry the full path.
    SetViewerList(list, "\t", "C:\\full\\path.txt");
    TakeNextName(list);
    EXPECT_TRUE(list.temporary);
    EXPECT_EQ(list.directory, "");
    EXPECT_EQ(CurrentViewerPath(list), "C:\\full\\path.txt");
    // The same list is filled again on purpose: the temporary mark of the earlier list must not
    // survive, or files of the user would count as copies to delete.
    SetViewerList(list, "C:\\d", "n.txt");
    TakeNextName(list);
    EXPECT_FALSE(list.temporary);
    EXPECT_EQ(CurrentViewerPath(list), "C:\\d\\n.txt");
}

// hostTemp and temp name the same folder, once as a host path for making and checking files and
// once as the Windows path the viewer's list is given.
class ViewListTemp : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.Build(fstest::kLong);
        hostTemp = kvhost::TempDirectoryHost();
        temp = ProgramTempFolder();
        // With an empty name, temp + "\\_kv\\" would point to the root of the drive instead of the
        // temporary folder.
        ASSERT_FALSE(temp.empty());
    }
    void Make(const std::string& hostPath)
    {
        fs::create_directories(fs::path(hostPath).parent_path());
        // The stream is a temporary object, so the file is written and closed by the end of this
        // statement, before a test deletes it.
        std::ofstream(hostPath) << "x";
    }
    // Marks the list as temporary with the leading tab whatever the folder is, so it is up to
    // DeleteViewerTempFiles to refuse. Returns the folder it removed, without the closing
    // backslash, or an empty string when the folder stayed. The mark must be gone afterwards even
    // if nothing was deleted.
    std::string Drop(const std::string& windowsFolder, const std::string& files)
    {
        TViewerList list;
        SetViewerList(list, "\t" + windowsFolder, files);
        const std::string removed = DeleteViewerTempFiles(list);
        EXPECT_FALSE(list.temporary);
        return removed;
    }
    fstest::World world;
    std::string hostTemp, temp;
};

TEST_F(ViewListTemp, TheCopiesAndTheirKvFolderGo)
{
    Make(hostTemp + "/_kv/a.txt");
    Make(hostTemp + "/_kv/b.txt");
    EXPECT_EQ(Drop(temp + "\\_kv\\", "a.txt\tb.txt"), temp + "\\_kv");
    EXPECT_FALSE(fs::exists(hostTemp + "/_kv"));
}

// Names that lead out of the folder stay, a link goes without what it points to, and only a
// "_kv" folder directly in the temporary folder is removed.
TEST_F(ViewListTemp, NothingOutsideTheCopiesFolderIsTouched)
{
    Make(hostTemp + "/keep.txt");
    Make(world.home + "/keep.txt");
    Make(hostTemp + "/_kv/x.txt");
    // Of the four names only x.txt lies in the folder. The others climb out of it, name a drive or
    // start at the root, and must be skipped. With x.txt gone the folder can go too.
    EXPECT_EQ(Drop(temp + "\\_kv\\", "..\\keep.txt\tC:\\keep.txt\t\\keep.txt\tx.txt"), temp + "\\_kv");
    EXPECT_TRUE(fs::exists(hostTemp + "/keep.txt"));
    EXPECT_TRUE(fs::exists(world.home + "/keep.txt"));

    Make(world.home + "/target.txt");
    // The call above removed "_kv", so it has to be made again before the link can be put into it.
    fs::create_directories(hostTemp + "/_kv");
    fs::create_symlink(world.home + "/target.txt", hostTemp + "/_kv/ln");
    EXPECT_EQ(Drop(temp + "\\_kv\\", "ln"), temp + "\\_kv");
    EXPECT_TRUE(fs::exists(world.home + "/target.txt"));

    struct Case {
        std::string hostFolder, folder;
    };
    // The three folders that stay are a "_kv" one level too deep, a name that merely begins with
    // "_kv", and a folder inside "_kv".
    const Case kept[] = {
        {hostTemp + "/deep/_kv", temp + "\\deep\\_kv\\"},
        {hostTemp + "/_kv3", temp + "\\_kv3\\"},
        {hostTemp + "/_kv/sub", temp + "\\_kv\\sub\\"},
    };
    for (const Case& c : kept) {
        SCOPED_TRACE(c.folder);
        Make(c.hostFolder + "/f.txt");
        EXPECT_EQ(Drop(c.folder, "f.txt"), "");
        EXPECT_FALSE(fs::exists(c.hostFolder + "/f.txt")) << "the copy goes";
        EXPECT_TRUE(fs::exists(c.hostFolder)) << "its folder stays";
    }
    // A list outside the temporary folder is never deleted, whatever its mark says.
    Make(world.home + "/left/mine.txt");
    // An empty result does not prove that the file stayed, since the cases above return the same
    // after deleting theirs. Hence the check on the file itself.
    EXPECT_EQ(Drop("C:\\left\\", "mine.txt"), "");
    EXPECT_TRUE(fs::exists(world.home + "/left/mine.txt"));
}

}  // namespace
