// Selection copies, saved selections by name and the listing check values.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>

#include "foundation/selection.h"
#include "panelworld.h"

namespace {

// Runs the selection helpers on a left panel filled by hand. Show stores a file list in PanelState
// and gives the list box the same number of rows, so a row index and a list index mean the same
// entry; the two must be changed together. Tests then set the caret or selection, call a helper
// and look at the copy, the packed names or the rows selected afterwards. Saved selections pass
// through the global SavedSelection, and the checksum test needs no panel at all.
class Selection : public ::testing::Test {
protected:
    void SetUp() override { world.Build(); }
    // A list of names shown in the left panel.
    void Show(const std::vector<std::string>& names, BYTE archiveLen = 0)
    {
        auto list = std::make_unique<tfilecollection>(10, 10, smUnsorted, false, true, 0, archiveLen);
        list->Duplicates = true;
        std::int64_t order = 1;
        for (const std::string& n : names) {
            // A trailing slash marks a directory and is cut from the stored name. Names must not
            // be empty, since back() is called on them.
            const BYTE attr = n.back() == '/' ? faDirectory : faArchive;
            const std::string name = n.back() == '/' ? n.substr(0, n.size() - 1) : n;
            (void)list->Insert(new tfileitem(name.c_str(), nullptr, 10, 0, 0x5A210000, order++, attr, 0, 0));
        }
        PanelState[LeftPanel].FileList = std::move(list);
        // Emptying the list box first drops the rows of an earlier listing together with their
        // selection.
        world.list[LeftPanel]->Perform(LB_RESETCONTENT, 0, 0);
        world.list[LeftPanel]->Perform(LB_SETCOUNT, names.size(), 0);
    }
    paneltest::World world;
};

TEST_F(Selection, NothingSelectedCopiesTheCursorEntryAndLeavesNothingSelected)
{
    Show({"a.txt", "b.txt", "c.txt"});
    PanelListSetCaret(LeftPanel, 1);
    auto copy = CollectSelectedFiles(0, LeftPanel, 0, -1, false);
    ASSERT_EQ(copy->Count(), 1);
    EXPECT_EQ(copy->At(0)->Name, "b.txt");
    EXPECT_EQ(PanelListSelCount(LeftPanel), 0);
}

TEST_F(Selection, APrefixIsCutFromEveryName)
{
    Show({"sub\\file.txt", "sub\\two.txt"});
    PanelListSelect(LeftPanel, true, -1);
    // 4 is the length of "sub\", the part cut from each name. Show numbered the items from 1, so
    // the ReadOrder values 0 and 1 expected below can only come from the list index.
    auto copy = CollectSelectedFiles(0, LeftPanel, 4, -1, false);
    ASSERT_EQ(copy->Count(), 2);
    EXPECT_EQ(copy->At(0)->Name, "file.txt");
    EXPECT_EQ(copy->At(0)->ReadOrder, 0) << "a folder panel's copy carries the list index";
    EXPECT_EQ(copy->At(1)->ReadOrder, 1);
}

TEST_F(Selection, SavedSelectionSurvivesADeletedFile)
{
    Show({"a.txt", "b.txt", "c.txt", "d.txt"});
    for (int i : {0, 2, 3})
        PanelListSelect(LeftPanel, true, i);
    SaveSelection(LeftPanel);
    Show({"a.txt", "b.txt", "d.txt"});
    RestoreSelection(LeftPanel);
    // Of the saved a, c and d, c is gone and d has moved from row 3 to row 2. Matching by name
    // selects rows 0 and 2; matching by row would have hit the wrong files.
    EXPECT_EQ(PanelListSelCount(LeftPanel), 2);
    EXPECT_TRUE(PanelListIsSelected(LeftPanel, 0));
    EXPECT_TRUE(PanelListIsSelected(LeftPanel, 2));
}

TEST_F(Selection, ThePackedBlockStopsAt65000Bytes)
{
    std::vector<std::string> names;
    // Each name is 4 digits, a dash and 35 letters, 40 characters and a terminator. 1585 of them
    // take 64985 bytes, and the closing zero makes 64986; one more name would need 65027.
    for (int i = 0; i < 2000; ++i) {
        char n[48];
        std::snprintf(n, sizeof n, "%04d-%s", i, std::string(35, 'x').c_str());
        names.push_back(n);  // 40 characters
    }
    Show(names);
    PanelListSelect(LeftPanel, true, -1);
    std::vector<char> block;
    DWORD size = 0;
    PackSelectedNames(LeftPanel, block, size);
    EXPECT_EQ(size, 1585u * 41 + 1) << "1585 names of 41 bytes fit 65000";
    EXPECT_EQ(block.back(), '\0');
    SavedSelection[LeftPanel].block = block;
    SavedSelection[LeftPanel].size = size;
    // Clears the full selection first, so the count afterwards comes from the restored block alone
    // and the names that did not fit stay unselected.
    PanelListSelect(LeftPanel, false, -1);
    RestoreSelection(LeftPanel);
    EXPECT_EQ(PanelListSelCount(LeftPanel), 1585);
}

TEST_F(Selection, SelectByNamesTakesTheShortNameExactly)
{
    // Built by hand because Show gives its items no short name.
    auto list = std::make_unique<tfilecollection>(10, 10, smUnsorted, false, true, 0, 0);
    (void)list->Insert(new tfileitem("Long Name.txt", "LONGNA~1.TXT", 1, 0, 0, 1, 0, 0, 0));
    (void)list->Insert(new tfileitem("other.txt", nullptr, 1, 0, 0, 2, 0, 0, 0));
    PanelState[LeftPanel].FileList = std::move(list);
    world.list[LeftPanel]->Perform(LB_SETCOUNT, 2, 0);
    // Each name ends in a zero and an empty name ends the block. The first matches a short name,
    // the second the long name other.txt in spite of its case.
    const char names[] = "LONGNA~1.TXT\0OTHER.TXT\0";
    SelectByNames(LeftPanel, names);
    EXPECT_EQ(PanelListSelCount(LeftPanel), 2);
    const char lower[] = "longna~1.txt\0";
    // The count falls from 2 to 0, which also shows that each call replaces the selection instead
    // of adding to it.
    SelectByNames(LeftPanel, lower);
    EXPECT_EQ(PanelListSelCount(LeftPanel), 0) << "the short name is compared exactly";
}

TEST_F(Selection, ChecksumFileItemIsAdler32OfNameAndRecord)
{
    const tfileitem file("readme.txt", nullptr, 0x12345678, 0x9, 0x5A210000, 3, faArchive, efCompressed, 7);
    unsigned char bytes[10 + 24] = {};
    std::memcpy(bytes, "readme.txt", 10);
    // The name's 10 bytes, without a terminator, are followed by six 32-bit fields. The second
    // size argument, 0x9, comes last, and the order number 3 is not part of the sum.
    const std::uint32_t fields[6] = {0x12345678, 0x5A210000, faArchive, efCompressed, 7, 0x9};
    // Writes each field low byte first, whatever the byte order of the machine.
    for (int i = 0; i < 6; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[10 + 4 * i + b] = static_cast<unsigned char>(fields[i] >> (8 * b));
    const uLong start = 0xFFFFFFFFu;
    EXPECT_EQ(ChecksumFileItem(file, 0xFFFFFFFFu), adler32(start, bytes, sizeof bytes));
    const tfileitem dir("sub", nullptr, 5, 5, 1, 1, faDirectory, 0, 0);
    // Both sizes were given as 5 but stand as zeros here; after the name only the 1 and the
    // attribute byte are not zero.
    unsigned char dirBytes[3 + 24] = {'s', 'u', 'b', 0, 0, 0, 0, 1, 0, 0, 0, faDirectory};
    EXPECT_EQ(ChecksumFileItem(dir, 1), adler32(1, dirBytes, sizeof dirBytes)) << "a directory's sizes count 0";
    EXPECT_EQ(ChecksumUpperString(1, "Abc"), adler32(1, reinterpret_cast<const Bytef*>("ABC"), 3));
}

}  // namespace
