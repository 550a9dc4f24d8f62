// A pack with "move files" deletes only what it packed: a source folder swapped for a link to
// another folder while the ZIP or TAR is written never makes the move delete that folder's files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "linkswapper.h"
#include "packworld.h"

namespace {

class PackMoveRace : public packtest::PackWorld {
protected:
    void SetUp() override
    {
        PackWorld::SetUp();
        // A source that cannot be read, or stays, is told of; each such box is answered.
        answers.everyError = ErrorAnswer::Skip;
        kvwin::SetMessageBoxHook([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
    }
    void TearDown() override
    {
        kvwin::SetMessageBoxHook(nullptr);
        PackWorld::TearDown();
    }
};

constexpr int kFiles = 6;

std::string FileName(int n) { return "m" + std::to_string(n) + ".txt"; }

TEST_F(PackMoveRace, ASourceFolderSwappedForALinkNeverLetsTheMoveDeleteWhatItLeadsTo)
{
    for (int f = 0; f < kFiles; ++f)
        Write("lure/" + FileName(f), "keep " + std::to_string(f));
    const struct {
        const char* archive;
        bool zip;
    } rows[] = {{"m.zip", true}, {"m.tar", false}};
    for (const auto& row : rows) {
        for (int round = 0; round < 60; ++round) {
            SCOPED_TRACE(testing::Message() << row.archive << ", round " << round);
            std::filesystem::remove_all(Host("src"));
            std::filesystem::remove(Host(row.archive));
            for (int f = 0; f < kFiles; ++f)
                Write("src/sub/" + FileName(f), "mine");
            const std::vector<PackListEntry> list{Entry("src", "sub")};
            PackDriverArgs a = Args(PackModeMove, "src", row.archive, &list);
            a.Recurse = true;
            a.WithPaths = true;
            {
                const kvtest::LinkSwapper swapper(Host("src/sub"), Host("lure"));
                (void)(row.zip ? PackZipInternal(a) : PackTarInternal(a, PackerTar));
            }
            for (int f = 0; f < kFiles; ++f)
                ASSERT_EQ(Read("lure/" + FileName(f)), "keep " + std::to_string(f)) << FileName(f);
        }
    }
}

}  // namespace
