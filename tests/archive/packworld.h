// Shared by the packer tests: a private world (drive C: is a temporary folder), the deflate
// library found in the build, the packer services and the progress abort reset per test, and
// helpers that build driver arguments from files in the world.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "archive/arclist_fixture.h"
#include "archive/codecbind.h"
#include "archive/packdrivers.h"
#include "archive/packservices.h"
#include "foundation/fileio.h"
#include "foundation/progress.h"
#include "foundation/thunks.h"
#include "foundation/settings.h"
#include "platform/win16/module.h"

namespace packtest {

class PackWorld : public arctest::ArchiveWorld {
protected:
    void SetUp() override
    {
        ArchiveWorld::SetUp();
        kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR);
        ResetCodecBindingForTests();
        ResetPackServices();
        ClearProgressAbort();
        InitCall32();
        BindWin32Functions();
        FsSetLongNameMode(true);
        std::filesystem::create_directories(Host(".config/korvane"));
        SetPacker("VerifyZip", 1);
        SetPacker("InternalZipRate", 6);
    }
    void TearDown() override
    {
        ResetPackServices();
        ClearProgressAbort();
        ResetCodecBindingForTests();
        kvwin::SetLibraryFolderForTests("");
        ArchiveWorld::TearDown();
    }
    static void SetPacker(const char* key, int value) { WriteIniInt(value, key, "Packer"); }

    // A list entry for a file or folder of the world, relative to its source folder.
    PackListEntry Entry(const std::string& folderRel, const std::string& name) const
    {
        PackListEntry e;
        e.Name = arctest::Backslashed(name);
        SearchRecord rec {};
        FsFindFirst(Win(folderRel + "/" + name).c_str(), 0x37, rec);
        EXPECT_EQ(LastFileError, 0) << name;
        e.Attr = rec.Attr;
        e.Size = rec.Size();
        e.Time = rec.Time;
        FsFindClose(rec);
        return e;
    }
    PackDriverArgs Args(int mode, const std::string& folderRel, const std::string& archiveRel,
                        const std::vector<PackListEntry>* list) const
    {
        PackDriverArgs a;
        a.Mode = mode;
        a.SourceFolder = folderRel.empty() ? std::string() : Win(folderRel);
        a.Archive = Win(archiveRel);
        a.List = list;
        return a;
    }
    int Tool(const std::vector<std::string>& argv, std::string* out = nullptr) const
    {
        return arctest::RunTool(argv, root_, out);
    }
    std::vector<std::string> Leftovers(const std::string& dirRel, const std::string& keep) const
    {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(Host(dirRel)))
            if (e.path().filename() != keep && e.is_regular_file())
                out.push_back(e.path().filename().string());
        return out;
    }
};

inline std::string RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = char(g());
    return s;
}

inline std::string TextBytes(std::size_t n)
{
    std::string s;
    while (s.size() < n)
        s += "The quick brown fox jumps over the lazy dog " + std::to_string(s.size()) + "\n";
    s.resize(n);
    return s;
}

} // namespace packtest
