// Packer names and prefixes, the proposed archive name, options typed behind a target and the
// completion of an unpack target.
#include "archive/packset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "arclist_fixture.h"
#include "foundation/fileio.h"
#include "foundation/thunks.h"
#include "platform/win16/msgbox.h"

namespace {

// Upper and lower case count alike, and "lha" and "lzh" both give 3. A single letter before the
// colon is a drive, so "c:\a.zip" and "g:x" give 0, as an unknown prefix and an empty line do.
TEST(PackSet, PrefixesOfTargetLines)
{
    const struct {
        const char* text;
        PackerTypeCode type;
    } rows[] = {{"ZIP:c:\\a.zip", 1}, {"Lha:x", 3}, {"lzh:x", 3}, {"gz:x", 8}, {"INT:x", 6}, {"EXT:x", 7},
                {"tgz:x", 12},        {"ace:x", 11}, {"c:\\a.zip", 0},  {"xyz:x", 0}, {"g:x", 0},  {"", 0}};
    for (const auto& r : rows)
        EXPECT_EQ(ParsePackerPrefix(r.text), r.type) << r.text;
}

TEST(PackSet, NamesAndSupportedKinds)
{
    // The index is the type code. Codes 0, 6, 7 and 10 have no name of their own here and read
    // "zip".
    const char* names[] = {"zip", "zip", "arj", "lha", "rar", "uc2", "zip", "zip", "gz", "tar", "zip", "ace", "tgz"};
    for (int t = 0; t <= 12; ++t)
        EXPECT_STREQ(PackerTypeName(PackerTypeCode(t)), names[t]) << t;
    // The loop runs one past the last code: 0, 10 and 13 must be refused, while 6 and 7 count as
    // supported although they are named "zip".
    for (int t = 0; t <= 13; ++t)
        EXPECT_EQ(IsSupportedPackerType(PackerTypeCode(t)), (t >= 1 && t <= 9) || t == 11 || t == 12) << t;
    EXPECT_FALSE(IsSupportedPackerType(10001));
}

TEST(PackSet, ProposedArchiveNames)
{
    // A file's extension gives way to the packer's, in capitals if the name has them (REPORT.ZIP),
    // while a folder keeps its dot (my.dir.zip). "data.zip" packed as ZIP would propose its own
    // name, so the panel's folder is used instead, as it is for an empty entry; a drive root has
    // no folder name and gives "pack". Type 6 adds no extension.
    const struct {
        const char* entry;
        bool folder;
        const char* panel;
        PackerTypeCode type;
        const char* name;
        const char* ext;
    } rows[] = {
        {"REPORT.DOC", false, "C:\\WORK", 1, "REPORT.ZIP", ".DOC"},
        {"notes.txt", false, "C:\\work", 9, "notes.tar", ".txt"},
        {"my.dir", true, "C:\\work", 1, "my.dir.zip", ""},
        {"data.zip", false, "C:\\work\\stuff", 1, "stuff.zip", ""},
        {"", false, "C:\\", 2, "pack.arj", ""},
        {"", false, "C:\\Projects\\", 3, "Projects.lzh", ""},
        {"a.txt", false, "C:\\x", 6, "a", ".txt"},
    };
    for (const auto& r : rows) {
        // The junk must be overwritten even where no extension was taken off, so a stale value
        // cannot pass for a result.
        std::string ext = "junk";
        EXPECT_EQ(DefaultArchiveNameFor(r.entry, r.folder, r.panel, true, r.type, &ext), r.name) << r.entry;
        EXPECT_EQ(ext, r.ext) << r.entry;
    }
}

TEST(PackSet, NormalizedUnpackTargets)
{
    // A plain name goes below the panel's folder, "\x" takes only the panel's drive, and "d:x" is
    // taken from the root of d:. Leading blanks are dropped.
    const struct {
        const char* typed;
        const char* result;
    } rows[] = {{"sub", "C:\\WORK\\sub\\"}, {"\\x", "C:\\x\\"},      {"d:x", "d:\\x\\"},
                {"", "C:\\WORK\\"},      {"  a b", "C:\\WORK\\a b"}, {"e:\\y\\", "e:\\y\\"}};
    for (const auto& r : rows) {
        std::string text = r.typed;
        NormalizeUnpackTargetIn(text, "C:\\WORK\\");
        EXPECT_EQ(text, r.result) << r.typed;
    }
}

class PackSetWorld : public arctest::ArchiveWorld {
protected:
    void SetUp() override
    {
        ArchiveWorld::SetUp();
        InitCall32();
        BindWin32Functions();
        FsSetLongNameMode(true);
    }
};

TEST_F(PackSetWorld, OptionsBehindATarget)
{
    // This file has to exist: the row naming it keeps " -name.zip" as part of the name, while
    // "c:\a.zip -&v" is cut at its blank.
    Write("odd -name.zip", "x");
    const struct {
        const char* typed;
        const char* name;
        const char* options;   // nullptr: none
    } rows[] = {
        {"c:\\a.zip -&v", "c:\\a.zip", "-&v"},
        {"c:\\odd -name.zip", "c:\\odd -name.zip", nullptr},
        {"\"c:\\my -x.zip\" -v", "c:\\my -x.zip", "-v"},
        {"\"c:\\q.zip\"", "c:\\q.zip", nullptr},
        {"c:\\a - b.zip /s", "c:\\a - b.zip", "/s"},
        {"c:\\plain.zip", "c:\\plain.zip", nullptr},
    };
    for (const auto& r : rows) {
        std::string text = r.typed;
        // The call cuts text down to the name, without quotes, and returns the rest. In "a - b.zip
        // /s" the lone dash starts no options, but "/s" does.
        const auto options = SplitArchiveOptions(text);
        EXPECT_EQ(text, r.name) << r.typed;
        EXPECT_EQ(options.has_value(), r.options != nullptr) << r.typed;
        // A failed EXPECT goes on, so both sides are tested before either is dereferenced.
        if (options && r.options)
            EXPECT_EQ(*options, r.options) << r.typed;
    }
}

TEST_F(PackSetWorld, PackerProgramsDefaultToLinuxPrograms)
{
    EXPECT_EQ(PackerProgram("ZIP"), "zip");
    EXPECT_EQ(PackerProgram("UnZIP"), "unzip");
    EXPECT_EQ(PackerProgram("ACE"), "7z");
    EXPECT_FALSE(IsAce32(PackerAce));
    EXPECT_EQ(IsWinRar(PackerRar, true), 0);
}

// A bare UC2 name is looked up along the PATH as well: the old version (117,501 bytes) found
// there is refused with its warning; a newer one, or none, is not.
TEST_F(PackSetWorld, AnOldUc2IsFoundAlongThePath)
{
    // The two files differ by one byte in length and hold the same filler, so only the size can
    // tell old from new.
    Write("old/uc2", std::string(117501, 'u'));
    Write("new/uc2", std::string(117502, 'u'));
    const char* kept = std::getenv("PATH");
    // Copied at once, because setenv below may invalidate the pointer getenv returned.
    const std::string saved = kept != nullptr ? kept : "";
    std::vector<std::string> boxes;
    // The hook holds a reference to boxes, so it must be removed before the test returns.
    kvwin::SetMessageBoxHook([&boxes](HWND, const std::string& text, const std::string&, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    const struct {
        std::string path;
        bool old;
    } rows[] = {
        {"/nonexistent:" + Host("old"), true},
        {Host("new") + ":" + Host("old"), false},   // the first one found counts
        {"/nonexistent", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        boxes.clear();
        setenv("PATH", r.path.c_str(), 1);
        EXPECT_EQ(IsOldUc2(0, "uc2"), r.old);
        EXPECT_EQ(boxes.size(), r.old ? 1u : 0u);
        if (r.old && !boxes.empty())
            EXPECT_EQ(boxes[0], "You need UC2 version 2 or newer to perform this operation. Please update!");
    }
    // PATH belongs to the whole process; left changed, it would misdirect program lookups in later
    // tests.
    setenv("PATH", saved.c_str(), 1);
    kvwin::SetMessageBoxHook(nullptr);
}

}  // namespace
