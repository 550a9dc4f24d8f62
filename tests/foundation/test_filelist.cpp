// The file-list model: extensions, every sort mode with its tie-breaks, directories first and
// ".." first, 64-bit totals, and the name searches.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/filelist.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"

namespace {

struct Entry {
    const char* name;
    bool dir = false;
    std::uint64_t size = 0;
    DWORD time = 0;
    std::int64_t order = 0;
    WORD group = 0;
};

tfileitem* Make(const Entry& e)
{
    return new tfileitem(e.name, nullptr, static_cast<DWORD>(e.size),
                         static_cast<DWORD>(e.size >> 32), e.time, e.order,
                         e.dir ? faDirectory : faArchive, 0, e.group);
}

std::vector<std::string> Names(const tfilecollection& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list.At(i)->Name);
    return names;
}

std::vector<std::string> Sorted(int mode, bool descending, bool dirsByName,
                                const std::vector<Entry>& entries)
{
    tfilecollection list(50, 100, mode, descending, dirsByName, 0, 0);
    list.Duplicates = true;
    for (const Entry& e : entries)
        EXPECT_GE(list.Insert(Make(e)), 0) << e.name;
    return Names(list);
}

TEST(FileItem, ExtensionIsAfterTheLastDotOfTheNamePart)
{
    struct Row { const char* name; bool dir; const char* ext; };
    const Row rows[] = {
        {"archive.tar.gz", false, "gz"},
        {".profile", false, nullptr},
        {"name.", false, nullptr},
        {"readme.txt", true, nullptr},
        {"dir.x\\file", false, nullptr},
        {"dir\\file.c", false, "c"},
        {"noext", false, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        tfileitem item(r.name, nullptr, 0, 0, 0, 0, r.dir ? faDirectory : 0, 0, 0);
        if (r.ext == nullptr)
            EXPECT_EQ(item.Ext(), nullptr);
        else
            EXPECT_STREQ(item.Ext(), r.ext);
    }
}

TEST(FileItem, AccessorsCopyOutAndSetNameDropsTheSecondName)
{
    tfileitem item("Long Name.html", "LONGNA~1.HTM", 5, 0, 7, 3, 0, 0, 0);
    char a[260], b[260];
    item.GetExtension(a, 259);
    EXPECT_STREQ(a, "html");
    item.GetSecondName(a);
    EXPECT_STREQ(a, "LONGNA~1.HTM");
    DWORD size = 0, time = 0;
    BYTE attr = 0xFF;
    item.GetDetails(a, b, size, time, attr);
    EXPECT_STREQ(a, "Long Name");
    EXPECT_STREQ(b, "html");
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(time, 7u);
    item.GetNameN(a, 4);
    EXPECT_STREQ(a, "Long");
    item.SetName("plain");
    item.GetExtension(a, 259);
    EXPECT_STREQ(a, "   ");
    item.GetSecondName(a);
    EXPECT_STREQ(a, "plain");
    EXPECT_EQ(item.GetNewName(), nullptr);
    item.SetNewName("next");
    EXPECT_STREQ(item.GetNewName(), "next");
    EXPECT_EQ(item.CachedColor, -1);
}

// The alternate name keeps any text whole, whether it fits in the entry (every 8.3 name does) or
// goes to the heap, through copies, reassignment between the two forms, and assignment of itself.
TEST(FileItem, TheSecondNameKeepsEveryLengthWhole)
{
    const std::string texts[] = {"", "A", "LONGNA~1.HTM", std::string(15, 'x'), std::string(16, 'y'),
                                 std::string(300, 'z')};
    for (const std::string& first : texts) {
        for (const std::string& second : texts) {
            SCOPED_TRACE(std::to_string(first.size()) + " then " + std::to_string(second.size()));
            TShortName name(first);
            EXPECT_EQ(name.str(), first);
            EXPECT_EQ(name.size(), first.size());
            EXPECT_EQ(name.empty(), first.empty());
            EXPECT_EQ(std::strlen(name.c_str()), first.size());
            const TShortName copy(name);
            name = second;
            EXPECT_EQ(name.str(), second);
            EXPECT_EQ(copy.str(), first) << "a copy keeps its own text";
            name = name.view();
            EXPECT_EQ(name.str(), second) << "assigned its own text";
            name = copy;
            EXPECT_TRUE(name == first);
            name.clear();
            EXPECT_TRUE(name.empty());
            EXPECT_STREQ(name.c_str(), "");
        }
    }
    // An empty text without storage (a null pointer) copies nothing.
    TShortName fromNull{std::string_view()};
    EXPECT_TRUE(fromNull.empty());
    fromNull = std::string_view();
    EXPECT_STREQ(fromNull.c_str(), "");
    tfileitem item("a long file name.txt", std::string(40, 's').c_str(), 0, 0, 0, 0, 0, 0, 0);
    char buffer[260];
    item.GetSecondName(buffer);
    EXPECT_EQ(std::string(buffer), std::string(40, 's'));
}

// Every mode and direction, on one set of entries: ".." first, then directories, then files.
TEST(FileListSort, EveryModeAndDirection)
{
    const std::vector<Entry> entries = {
        {"b.txt", false, 300, 0x5000, 4},
        {"sub", true, 0, 0x4000, 2},
        {"a.doc", false, 100, 0x7000, 5},
        {"..", true, 0, 0, 1},
        {"a.txt", false, 300, 0x6000, 0},
        {"Abc", true, 0, 0x3000, 3},
        {"c", false, 200, 0x5000, 6},
    };
    struct Row { int mode; bool desc; bool dirsByName; std::vector<std::string> expected; };
    const std::vector<Row> rows = {
        {smName, false, true, {"..", "Abc", "sub", "a.doc", "a.txt", "b.txt", "c"}},
        {smName, true, true, {"..", "Abc", "sub", "c", "b.txt", "a.txt", "a.doc"}},
        {smName, true, false, {"..", "sub", "Abc", "c", "b.txt", "a.txt", "a.doc"}},
        {smExtension, false, true, {"..", "Abc", "sub", "c", "a.doc", "a.txt", "b.txt"}},
        {smExtension, true, true, {"..", "Abc", "sub", "b.txt", "a.txt", "a.doc", "c"}},
        {smSize, false, true, {"..", "Abc", "sub", "a.doc", "c", "a.txt", "b.txt"}},
        // Equal sizes keep the ascending name order in descending mode.
        {smSize, true, true, {"..", "Abc", "sub", "a.txt", "b.txt", "c", "a.doc"}},
        {smDate, false, false, {"..", "Abc", "sub", "b.txt", "c", "a.txt", "a.doc"}},
        {smDate, true, false, {"..", "sub", "Abc", "a.doc", "a.txt", "b.txt", "c"}},
        // Unsorted: directories first, then read order, in either direction.
        {smUnsorted, false, false, {"..", "sub", "Abc", "a.txt", "b.txt", "a.doc", "c"}},
        {smUnsorted, true, false, {"..", "sub", "Abc", "a.txt", "b.txt", "a.doc", "c"}},
        {smNameOnly, false, true, {"..", "Abc", "sub", "a.doc", "a.txt", "b.txt", "c"}},
        // Read order only: directories and files mixed.
        {smReadOrder, false, false, {"a.txt", "..", "sub", "Abc", "b.txt", "a.doc", "c"}},
        // A mode outside 0 to 7 sorts by name.
        {42, false, true, {"..", "Abc", "sub", "a.doc", "a.txt", "b.txt", "c"}},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(Sorted(rows[i].mode, rows[i].desc, rows[i].dirsByName, entries),
                  rows[i].expected);
    }
}

TEST(FileListSort, CutNameOrdersBeforeTheExtensionTieBreak)
{
    EXPECT_EQ(Sorted(smName, false, true, {{"a.txt"}, {"a-b"}, {"a"}, {"a.doc"}}),
              (std::vector<std::string>{"a", "a-b", "a.doc", "a.txt"}));
    // Equal cut names: the extension decides, descending with the order.
    EXPECT_EQ(Sorted(smName, true, true, {{"a.doc"}, {"a.txt"}}),
              (std::vector<std::string>{"a.txt", "a.doc"}));
}

// The quick comparison of the first eight lowered bytes must give the lower-case order itself.
TEST(FileListSort, NameOrderIsTheLowerCaseOrderOfTheCutNames)
{
    const std::vector<const char*> names = {
        "ABCDEFGHa.txt", "abcdefghZ.txt", "abcdefgh.doc", "abc", "ABC.x", "Ärger.txt", "ärger.doc",
        "zzz", "Zz", "longname_1.TXT", "LONGNAME_1.txt", "longname_10.txt", "a b", "a_b", "a.b.c"};
    std::vector<Entry> entries;
    for (const char* n : names)
        entries.push_back({n});
    for (int mode : {smName, smExtension}) {
        SCOPED_TRACE(mode);
        const std::vector<std::string> sorted = Sorted(mode, false, true, entries);
        auto cut = [](const std::string& n, bool ext) {
            tfileitem item(n.c_str(), nullptr, 0, 0, 0, 0, 0, 0, 0);
            if (item.ExtPos() < 0)
                return ext ? std::string() : n;
            return ext ? n.substr(item.ExtPos()) : n.substr(0, item.ExtPos());
        };
        for (size_t i = 1; i < sorted.size(); ++i) {
            const bool byExt = mode == smExtension;
            int r = CompareTextLower(cut(sorted[i - 1], byExt).c_str(), cut(sorted[i], byExt).c_str());
            if (r == 0)
                r = CompareTextLower(cut(sorted[i - 1], !byExt).c_str(), cut(sorted[i], !byExt).c_str());
            EXPECT_LE(r, 0) << sorted[i - 1] << " / " << sorted[i];
        }
    }
}

// The list's order written out plainly from the rules, on copies of the texts: the reference
// for the quick comparison (panel modes 0 to 3, names without levels).
struct PlainOrder {
    int mode;
    bool descending;
    bool dirsByName;

    static std::string CutName(const tfileitem& e)
    {
        return e.ExtPos() < 0 ? e.Name : e.Name.substr(0, static_cast<size_t>(e.ExtPos()));
    }
    static std::string ExtOf(const tfileitem& e) { return e.Ext() != nullptr ? e.Ext() : ""; }
    static int Texts(const std::string& a, const std::string& b)
    {
        if (SortUpper == 0)
            return CompareTextLower(a.c_str(), b.c_str());
        if (SortUpper == 1)
            return CompareTextUpper(a.c_str(), b.c_str());
        return NaturalCompare(a, b, true, false);
    }
    static int Numbers(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
    static int DirExtensions(const std::string& a, const std::string& b)
    {
        auto ext = [](const std::string& n) {
            const size_t p = n.rfind('.');
            std::string e = p == std::string::npos ? "." : n.substr(p + 1);
            for (char& c : e)
                c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
            return e;
        };
        return ext(a).compare(ext(b));
    }
    int operator()(const tfileitem& a, const tfileitem& b) const
    {
        auto sign = [](int v) { return (v > 0) - (v < 0); };
        const int flip = descending ? -1 : 1;
        if (a.IsDirectory() != b.IsDirectory())
            return a.IsDirectory() ? -1 : 1;
        const int byName = sign(Texts(CutName(a), CutName(b)));
        if (a.IsDirectory()) {
            if (a.Name == ".." || a.Name == ".\\.")
                return -1;
            if (b.Name == ".." || b.Name == ".\\.")
                return 1;
            if (dirsByName)
                return byName;
            int r = mode == smName        ? byName
                    : mode == smExtension ? sign(DirExtensions(a.Name, b.Name))
                    : mode == smSize      ? Numbers(a.Size(), b.Size())
                                          : Numbers(a.Time, b.Time);
            r *= flip;
            if (r == 0 && mode == smExtension)
                r = byName * flip;
            else if (r == 0 && mode != smName)
                r = byName;
            return r;
        }
        const int byExt = sign(Texts(ExtOf(a), ExtOf(b)));
        switch (mode) {
        case smName: return byName != 0 ? byName * flip : byExt * flip;
        case smExtension: return byExt != 0 ? byExt * flip : byName * flip;
        default: {
            const int r = mode == smSize ? Numbers(a.Size(), b.Size()) : Numbers(a.Time, b.Time);
            return r != 0 ? r * flip : (byName != 0 ? byName : byExt);
        }
        }
    }
};

// Names made to meet the quick comparison's edges: long common beginnings around 8 and 16 bytes,
// mixed case, characters between the upper- and lower-case letters, non-ASCII letters early and
// late, empty and dotted names.
std::vector<tfileitem*> RandomEntries(unsigned seed, int count)
{
    static const char* const starts[] = {"", "report", "Report_2024_summ", "REPORT_2024_SUMMARY",
                                         "longname", "LONGNAMEx", "a", "\xc3\x84rger", "ab\xc3\xa4",
                                         "summary_12345", "exactly16bytes__", "Exactly16Bytes__x",
                                         "..", ".hidden"};
    static const char* const pieces[] = {"", "a", "B", "_", "-", " ", "1", "10", "9", "[", "`",
                                         "\xc3\xa9", "\xc3\x89", "z", "Z", "~", "x.y"};
    static const char* const exts[] = {"", ".", ".txt", ".TXT", ".tar.gz", ".longextension",
                                       ".LongExtensio", ".\xc3\xa4", ".t_t", ".t[t"};
    // Texts that fill a key exactly, and the same texts going on.
    static const char* const edges[] = {"exactly16bytes__", "Exactly16Bytes__x", "exactly16bytes_",
                                        "exactly16bytes_.txt", "exactly16bytes__x.TXT", "12345678",
                                        "12345678a", "abcdefg.x", "ABCDEFGH", "abc.longexte",
                                        "abc.LONGEXTE", "abc.longextE_", "abc.longext", "a.b",
                                        // a letter against a character between the cases,
                                        // in the first and in the second word of a key
                                        "abc_", "abcd", "abc`.Txt", "abc[.txt", "abcdefghij_x",
                                        "ABCDEFGHIJKx", "x.abcdefg_", "x.abcdefgh"};
    std::mt19937 rng(seed);
    std::vector<tfileitem*> items;
    for (const char* name : edges)
        items.push_back(new tfileitem(name, nullptr, 1, 0, 1, 0, faArchive, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::string name = starts[rng() % std::size(starts)];
        for (unsigned k = rng() % 4; k > 0; --k)
            name += pieces[rng() % std::size(pieces)];
        const bool dir = rng() % 5 == 0;
        name += exts[rng() % std::size(exts)];
        if (name.empty())
            name = "e";
        items.push_back(new tfileitem(name.c_str(), nullptr, rng() % 3, rng() % 2, rng() % 3, i,
                                      dir ? faDirectory : faArchive, 0, 0));
    }
    return items;
}

// Every pair of entries compares as the plain rules say, in the four panel orders, both
// directions, with and without directories by name, under each name comparison setting.
TEST(FileListSort, QuickComparisonGivesThePlainOrder)
{
    std::vector<tfileitem*> items = RandomEntries(77, 180);
    const int savedSortUpper = SortUpper;
    for (int upper : {0, 1, 2}) {
        SortUpper = upper;
        for (int mode : {smName, smExtension, smSize, smDate}) {
            for (bool desc : {false, true}) {
                for (bool dirsByName : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "SortUpper " << upper << " mode " << mode
                                                    << " desc " << desc << " dirs " << dirsByName);
                    const tfilecollection list(0, 0, mode, desc, dirsByName, 0, 0);
                    const PlainOrder plain{mode, desc, dirsByName};
                    for (const tfileitem* a : items) {
                        for (const tfileitem* b : items) {
                            if (a != b) {
                                ASSERT_EQ(list.CompareFileItems(a, b), plain(*a, *b))
                                    << a->Name << " / " << b->Name;
                            }
                        }
                    }
                }
            }
        }
    }
    SortUpper = savedSortUpper;
    for (tfileitem* item : items)
        delete item;
}

TEST(FileListSort, DirsByNameKeepsDirectoriesAscendingInDescendingSizeOrder)
{
    EXPECT_EQ(Sorted(smSize, true, true,
                     {{"big", false, 900}, {"zdir", true, 5}, {"small", false, 1}, {"adir", true, 1}}),
              (std::vector<std::string>{"adir", "zdir", "big", "small"}));
}

TEST(FileListSort, DirectoryLevelsCompareFieldByField)
{
    tfilecollection list(10, 10, smName, false, true, 0, 0);
    list.Duplicates = true;
    ASSERT_GE(list.Insert(Make({"sub", true})), 0);
    EXPECT_FALSE(list.NamesHavePaths);
    ASSERT_GE(list.Insert(Make({"sub\\deeper", true})), 0);
    EXPECT_TRUE(list.NamesHavePaths);
    // From now on "\" sorts before "!" (and before every printable character).
    ASSERT_GE(list.Insert(Make({"sub!x", true})), 0);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"sub", "sub\\deeper", "sub!x"}));
}

TEST(FileListSort, PathModeRefusesASecondDirectoryWithoutDuplicates)
{
    tfilecollection list(10, 10, smPath, false, false, 0, 0);
    ASSERT_GE(list.Insert(Make({"one", true})), 0);
    tfileitem* second = Make({"two", true});
    EXPECT_EQ(list.Insert(second), -1);
    delete second;
}

TEST(FileListSort, PathModeComparesLevelByLevel)
{
    EXPECT_EQ(Sorted(smPath, false, false,
                     {{"b\\x", false, 0, 0, 0, 1}, {"a\\z\\q", false, 0, 0, 0, 2},
                      {"a\\y", false, 0, 0, 0, 1}, {"top", false, 0, 0, 0, 0}}),
              (std::vector<std::string>{"top", "a\\y", "a\\z\\q", "b\\x"}));
}

TEST(FileList, CountersFollowInsertAndFreeWith64BitSizes)
{
    tfilecollection list(10, 10, smName, false, true, 0, 0);
    const std::uint64_t big = 3ULL << 30;     // the low half alone is above 2^31
    const std::uint64_t huge = 5ULL << 30;    // needs the high half
    ASSERT_GE(list.Insert(Make({"big.iso", false, big})), 0);
    ASSERT_GE(list.Insert(Make({"huge.img", false, huge})), 0);
    ASSERT_GE(list.Insert(Make({"dir", true, 10})), 0);
    EXPECT_EQ(list.FileCount, 2);
    EXPECT_EQ(list.TotalSize, static_cast<std::int64_t>(big + huge) + 10);
    list.AtFree(list.FindNameExact(-1, "huge.img"));
    EXPECT_EQ(list.TotalSize, static_cast<std::int64_t>(big) + 10);
    EXPECT_GT(list.TotalSize, 0x7FFFFFFFLL);
    list.AtFree(list.FindNameExact(-1, "big.iso"));
    EXPECT_EQ(list.FileCount, 0);
    EXPECT_EQ(list.TotalSize, 10);
    tfileitem* same = Make({"dir", true});
    EXPECT_EQ(list.Insert(same), -1);  // refused: nothing counted
    EXPECT_EQ(list.TotalSize, 10);
    delete same;
}

TEST(FileList, NameSearchesAnswerExactCaseInsensitiveOrNone)
{
    tfilecollection list(10, 10, smName, false, true, 0, 0);
    ASSERT_GE(list.Insert(new tfileitem("Readme.txt", "README~1.TXT", 0, 0, 0, 0, 0, 0, 0)), 0);
    struct Row { const char* text; int result; int index; };
    const Row rows[] = {{"Readme.txt", -1, 0}, {"README.TXT", 0, 0}, {"readme.doc", -2, -2}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        int index = 99;
        EXPECT_EQ(list.FindNameCase(-1, r.text, index), r.result);
        EXPECT_EQ(index, r.index);
        EXPECT_EQ(list.FindNameCaseResult(-1, r.text), r.result);
    }
    EXPECT_EQ(list.FindName(-1, "readme.TXT"), 0);
    EXPECT_EQ(list.FindName(-1, "README~1.TXT"), 0);
    EXPECT_EQ(list.FindName(-1, "readme~1.txt"), -1);  // the second name must match exactly
    EXPECT_EQ(list.FindNameExact(-1, "readme.txt"), -1);
}

TEST(FileList, FindNameStartsAfterTheStartIndex)
{
    tfilecollection list(10, 10, smUnsorted, false, false, 0, 0);
    for (int i = 0; i < 6; ++i)
        ASSERT_GE(list.Insert(Make({"same", false, 0, 0, i})), 0);
    EXPECT_EQ(list.FindName(3, "SAME"), 4);
    EXPECT_EQ(list.FindName(-7, "same"), 0);
    EXPECT_EQ(list.FindName(5, "same"), -1);
}

TEST(FileList, AssociationListIgnoresAsciiCase)
{
    tassocilist list(4, 4);
    ASSERT_GE(list.SortedInsert(new tAssociItem("TXT", 1, 0)), 0);
    ASSERT_GE(list.SortedInsert(new tAssociItem("doc", 2, 0)), 0);
    tAssociItem probe("txt", 0, 0);
    EXPECT_EQ(list.SortedInsert(&probe), -1);
    int index = -1;
    EXPECT_TRUE(list.SortedSearchAll("Txt", index));
    EXPECT_EQ(index, 1);
}

TEST(FileList, WatchedCopyTakesItsNameAsDisplayName)
{
    tdeleteitem a("C:\\tmp\\x.txt", "C:\\a.zip", 1, 2, 3, 4, nullptr, nullptr, "");
    EXPECT_EQ(a.DisplayName, "C:\\tmp\\x.txt");
    EXPECT_EQ(a.State, 33);
    char name[] = "C:\\Icons\\App.DLL";
    tBmpItem bmp(name, 0, 3);
    EXPECT_EQ(bmp.Name, "c:\\icons\\app.dll");
    EXPECT_STREQ(name, "c:\\icons\\app.dll");
}

}  // namespace

namespace {

// Entries made to meet every tie: names equal but for case or extension, equal sizes, dates,
// groups and read positions, two ".." entries, directories with levels when asked.
std::vector<Entry> TieEntries(std::mt19937& rng, int count, bool levels, std::vector<std::string>& store)
{
    static const char* const names[] = {"a", "A", "b", "a.txt", "A.TXT", "a.doc", "b.txt", "report_1.txt",
                                        "report_10.txt", "report_9.TXT", "exactly16bytes__.x",
                                        "exactly16bytes__y.x", "\xc3\x84rger.txt", "\xc3\xa4rger", "x y",
                                        "..", "sub\\deeper", "sub\\a", "sub",
                                        // digit runs and blanks as the natural order reads them
                                        "img 007", "img7", "IMG 12b", "a1b2", "a01b2", "x\t1", "x 1 2", "x12",
                                        "v123456789012.x", "v123456789013", "v0000000001234567890", "photo 2 of 9",
                                        "photo 10 of 9.jpg", "photo2of9"};
    store.clear();
    store.reserve(static_cast<size_t>(count) + 1);
    std::vector<Entry> entries;
    if (levels)
        store.push_back("lvl\\first");
    for (int i = 0; i < count; ++i) {
        std::string name = names[rng() % std::size(names)];
        if (!levels && name.find('\\') != std::string::npos)
            name = "plain";
        store.push_back(name);
    }
    for (size_t i = 0; i < store.size(); ++i) {
        const bool dir = store[i] == ".." || (levels && i == 0) || rng() % 4 == 0;
        entries.push_back({store[i].c_str(), dir, (rng() % 3) * 3000000000ull, static_cast<DWORD>(rng() % 3),
                           static_cast<std::int64_t>(rng() % 5), static_cast<WORD>(rng() % 2)});
    }
    return entries;
}

tfileitem* MakeTagged(const Entry& e, int tag)
{
    tfileitem* item = Make(e);
    item->CachedColor = tag;
    return item;
}

std::vector<int> Tags(const tfilecollection& list)
{
    std::vector<int> tags;
    for (int i = 0; i < list.Count(); ++i)
        tags.push_back(list.At(i)->CachedColor);
    return tags;
}

}  // namespace

// Collecting and sorting once gives the list that inserting one by one gives: the same order,
// ties included, the same entries refused without Duplicates, the same counters; also when some
// entries were inserted before the rest were collected.
TEST(FileListCollect, SortingOnceEqualsInsertingOneByOne)
{
    std::mt19937 rng(99);
    std::vector<std::string> store;
    const int savedSortUpper = SortUpper;
    for (int upper : {0, 1, 2})
        for (int mode : {0, 1, 2, 3, 4, 5, 6, 7, 42})
            for (int flags = 0; flags < 32; ++flags) {
                const bool desc = flags & 1, dirsByName = flags & 2, duplicates = flags & 4, levels = flags & 8,
                           early = flags & 16;
                SortUpper = upper;
                SCOPED_TRACE(testing::Message() << "SortUpper " << upper << " mode " << mode << " flags " << flags);
                const std::vector<Entry> entries = TieEntries(rng, 60, levels, store);
                tfilecollection one(10, 10, mode, desc, dirsByName, 0, 0);
                tfilecollection once(10, 10, mode, desc, dirsByName, 0, 0);
                one.Duplicates = once.Duplicates = duplicates;
                const size_t inserted = early ? entries.size() / 3 : 0;
                for (size_t i = 0; i < entries.size(); ++i) {
                    tfileitem* a = MakeTagged(entries[i], static_cast<int>(i));
                    if (one.Insert(a) < 0)
                        delete a;
                    tfileitem* b = MakeTagged(entries[i], static_cast<int>(i));
                    if (i < inserted) {
                        if (once.Insert(b) < 0)
                            delete b;
                    } else {
                        ASSERT_TRUE(once.Collect(b));
                    }
                }
                once.SortedSortCollected();
                ASSERT_EQ(Tags(once), Tags(one));
                EXPECT_EQ(once.FileCount, one.FileCount);
                EXPECT_EQ(once.TotalSize, one.TotalSize);
            }
    SortUpper = savedSortUpper;
}

TEST(FileListCollect, AListFreedFromTheLimitHoldsMoreThan16380Entries)
{
    tfilecollection bounded(50, 100, smName, false, true, 0, 0);
    tfilecollection unbounded(50, 100, smName, false, true, 0, 0);
    unbounded.CollectionUnbounded();
    bounded.Duplicates = unbounded.Duplicates = true;
    const int n = MaxCollectionSize + 5000;
    int refused = 0;
    for (int i = n - 1; i >= 0; --i) {
        char name[32];
        std::snprintf(name, sizeof name, "file%06d.txt", i);
        tfileitem* a = new tfileitem(name, nullptr, 1, 0, 0, i, faArchive, 0, 0);
        if (!bounded.Collect(a)) {
            delete a;
            ++refused;
        }
        ASSERT_TRUE(unbounded.Collect(new tfileitem(name, nullptr, 1, 0, 0, i, faArchive, 0, 0)));
    }
    EXPECT_EQ(refused, n - MaxCollectionSize);
    EXPECT_EQ(bounded.Count(), MaxCollectionSize);
    unbounded.SortedSortCollected();
    ASSERT_EQ(unbounded.Count(), n);
    EXPECT_EQ(unbounded.FileCount, n);
    EXPECT_EQ(unbounded.TotalSize, n);
    EXPECT_EQ(unbounded.At(0)->Name, "file000000.txt");
    EXPECT_EQ(unbounded.At(n - 1)->Name, "file021379.txt");
    // The sorted list finds and takes entries as any other.
    tfileitem probe("file020000.txt", nullptr, 0, 0, 0, 0, faArchive, 0, 0);
    int index = -1;
    EXPECT_TRUE(unbounded.SortedSearchAll(&probe, index));
    EXPECT_EQ(index, 20000);
    EXPECT_GE(unbounded.Insert(new tfileitem("file020000a.txt", nullptr, 0, 0, 0, 0, faArchive, 0, 0)), 0);
    EXPECT_EQ(unbounded.At(20001)->Name, "file020000a.txt");
}

namespace {

// Names whose lower-case order the system's lowering decides: UTF-8 in front, in the middle, past
// the first 16 bytes and in the extension, names equal but for case, digits, dots, a character
// whose lowered form is longer (kept as it is), a byte that is no UTF-8, and ASCII beside them.
const char* const kUtf8Names[] = {
    "\xc3\x9c" "bersicht-12.tar.gz", "\xc3\xbc" "bersicht-12.TAR.GZ", "\xc3\x9c" "BERSICHT-3", "\xc3\x9c" "bersicht-123456.tar.gz",
    "\xc3\x9c" "bersicht-123457.tar.gz", "\xc3\x9c" "bersicht-1234567.tar", "\xc3\x84rger.txt", "\xc3\xa4rger.TXT",
    "\xc3\xa4rger", "Stra\xc3\x9f" "e", "STRASSE", "strasse.\xc3\x84XT", "x.\xc3\xa4xt", "\xc4\xb0stanbul", "istanbul",
    "\xce\xa3\xce\x8a\xce\xa3\xce\xa5\xce\xa6\xce\x9f\xce\xa3", "\xcf\x83\xce\xaf\xcf\x83\xcf\x85\xcf\x86\xce\xbf\xcf\x82",
    "exactly16bytes__\xc3\x9c.x", "exactly16bytes__\xc3\xbc.y", "exactly16bytes__u.x", "exactly16bytes_\xc3\x9c",
    "\xe2\x84\xaa" "elvin", "kelvin", "\xff raw", "\xc3 broken", "IMG_10.JPG", "img_9.jpg", "a.b.c", "a..b", ".hidden",
    "report 1 draft 2.docx", "Report 1 Draft 10.DOCX", "x", "X", "Z\xc3\xa9" "bra", "zebra", "\xf0\x9f\x98\x80" "smile"};

std::vector<Entry> Utf8Entries(std::mt19937& rng, int count)
{
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back({kUtf8Names[rng() % std::size(kUtf8Names)], rng() % 5 == 0,
                           (rng() % 3) * 3000000000ull, static_cast<DWORD>(rng() % 3),
                           static_cast<std::int64_t>(rng() % 5), static_cast<WORD>(rng() % 2)});
    return entries;
}

// SortEntries orders entries outside a list as a stable sort by the list's comparison does:
// equal entries keep their given order.
void ExpectSortedAsByTheComparison(const tfilecollection& list, const std::vector<tfileitem*>& entries)
{
    std::vector<tfileitem*> expected = entries;
    std::stable_sort(expected.begin(), expected.end(), [&](const tfileitem* a, const tfileitem* b) {
        return list.CompareFileItems(a, b) < 0;
    });
    std::vector<tfileitem*> sorted = entries;
    list.SortEntries(sorted);
    EXPECT_EQ(sorted, expected);
}

}  // namespace

// The sort lowers each name that is not ASCII once, not in every comparison: for every sort
// column and direction it gives the order of the comparison an insert uses, which lowers the names
// as it compares them, ties included, both when a list sorts what it collected and when entries
// are sorted outside a list.
TEST(FileListCollect, LoweringEachNameOnceGivesTheComparisonsOrder)
{
    std::mt19937 rng(7);
    const int savedSortUpper = SortUpper;
    for (int upper : {0, 1})
        for (int mode : {0, 1, 2, 3, 4, 5, 6, 7})
            for (int flags = 0; flags < 8; ++flags) {
                const bool desc = flags & 1, dirsByName = flags & 2, nameOnly = flags & 4;
                SortUpper = upper;
                SCOPED_TRACE(testing::Message() << "SortUpper " << upper << " mode " << mode << " flags " << flags);
                const std::vector<Entry> entries = Utf8Entries(rng, 120);
                tfilecollection one(10, 10, mode, desc, dirsByName, 0, 0);
                tfilecollection once(10, 10, mode, desc, dirsByName, 0, 0);
                one.Duplicates = once.Duplicates = true;
                one.NameOnly = once.NameOnly = nameOnly;
                std::vector<tfileitem*> outside;
                for (size_t i = 0; i < entries.size(); ++i) {
                    ASSERT_GE(one.Insert(MakeTagged(entries[i], static_cast<int>(i))), 0);
                    ASSERT_TRUE(once.Collect(MakeTagged(entries[i], static_cast<int>(i))));
                    outside.push_back(MakeTagged(entries[i], static_cast<int>(i)));
                }
                once.SortedSortCollected();
                EXPECT_EQ(Tags(once), Tags(one));
                // The read orders never call two entries equal: no stable sort by the comparison to
                // hold SortEntries to there.
                if (mode == smUnsorted || mode == smReadOrder) {
                    for (tfileitem* e : outside)
                        delete e;
                    continue;
                }
                ExpectSortedAsByTheComparison(one, outside);
                for (tfileitem* e : outside)
                    delete e;
            }
    SortUpper = savedSortUpper;
}

// The sort's keys reach 8 bytes past the first 16 of a longer cut name, where a cut name of
// exactly 16 bytes (the dot included) would have its extension's key: such a name sorts before a
// longer one that it begins, whatever the extension, and names that agree in 24 bytes or more
// are still ordered by the rest, ASCII or not, in both directions.
TEST(FileListCollect, KeysPastTheFirst16BytesKeepTheOrderOfTheNames)
{
    const std::vector<const char*> names = {
        "exactly16bytes_.zzz", "exactly16bytes_.a.txt", "exactly16bytes_", "exactly16bytes_a",
        "exactly16byt\xc3\xa9s.zzz", "EXACTLY16BYT\xc3\x89S.a.txt", "report 123 draft 123456.docx",
        "Report 123 Draft 123457.docx", "report 123 draft 1234567.docx", "report 123 draft 12345678.docx",
        "report 123 draft 12345679.doc", "report 123 draft 123456", "report 123 draft \xc3\xa9.txt",
        "report 123 draft \xc3\x89.txt"};
    for (const bool desc : {false, true})
        for (const bool dir : {false, true}) {
            SCOPED_TRACE(testing::Message() << "descending " << desc << " directories " << dir);
            tfilecollection one(10, 10, smName, desc, false, 0, 0);
            tfilecollection once(10, 10, smName, desc, false, 0, 0);
            one.Duplicates = once.Duplicates = true;
            std::vector<tfileitem*> outside;
            for (size_t i = 0; i < names.size(); ++i) {
                const Entry e{names[i], dir, i};
                ASSERT_GE(one.Insert(MakeTagged(e, static_cast<int>(i))), 0);
                ASSERT_TRUE(once.Collect(MakeTagged(e, static_cast<int>(i))));
                outside.push_back(MakeTagged(e, static_cast<int>(i)));
            }
            once.SortedSortCollected();
            EXPECT_EQ(Tags(once), Tags(one));
            ExpectSortedAsByTheComparison(one, outside);
            for (tfileitem* e : outside)
                delete e;
        }
}
