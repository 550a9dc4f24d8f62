// Shared by the packer tests: a private world (drive C: is a temporary folder), the deflate
// library found in the build, the packers' questions answered by a script (a question nobody
// expected fails the test), the volume cap and the progress abort reset per test, and helpers
// that build driver arguments from files in the world.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "archive/arclist_fixture.h"
#include "archive/codecbind.h"
#include "archive/packdrivers.h"
#include "archive/zipspan.h"
#include "foundation/fileio.h"
#include "foundation/progress.h"
#include "foundation/thunks.h"
#include "foundation/settings.h"
#include "platform/win16/module.h"
#include "platform/win16/msgbox.h"
#include "scripted_answers.h"

namespace packtest {

// The packers' questions for the tests: answered from the script (see kvtest::ScriptedAnswers),
// or by one answer for every overwrite or error question when set; the boxes a packer only
// reports, and the unpack error boxes that nobody scripted, are shown as message boxes as well,
// so a test's message box hook sees and answers them.
class PackAnswers : public kvtest::ScriptedAnswers {
public:
    std::optional<OverwriteAnswer> everyOverwrite;
    std::optional<ErrorAnswer> everyError;

    OverwriteAnswer AskOverwrite(const OverwriteQuestion& q) override
    {
        if (!everyOverwrite)
            return ScriptedAnswers::AskOverwrite(q);
        overwriteQuestions.push_back(q);
        asked.push_back("overwrite " + q.target);
        return *everyOverwrite;
    }
    ErrorAnswer AskError(const ErrorQuestion& q) override
    {
        if (!everyError && q.choices == ErrorChoices::OkCancel && errors.empty() && script.empty()) {
            // An unpack error box (OK goes on): answered like the message boxes, by the hook.
            errorQuestions.push_back(q);
            asked.push_back("error " + q.text);
            return MessageBox(0, q.text.c_str(), q.caption.c_str(), MB_OKCANCEL) == IDOK ? ErrorAnswer::Skip
                                                                                      : ErrorAnswer::Abort;
        }
        if (!everyError)
            return ScriptedAnswers::AskError(q);
        errorQuestions.push_back(q);
        asked.push_back("error " + q.text);
        return *everyError;
    }
    void Report(const Notice& notice) override
    {
        ScriptedAnswers::Report(notice);
        MessageBox(0, notice.text.c_str(), notice.caption.c_str(), MB_OK);
    }
};

class PackWorld : public arctest::ArchiveWorld {
protected:
    PackAnswers answers;

    void SetUp() override
    {
        ArchiveWorld::SetUp();
        SetEngineQuestions(&answers);
        kvwin::SetLibraryFolderForTests(KV_PROGRAM_DIR);
        ResetCodecBindingForTests();
        SetZipVolumeCapForTests(0);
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
        SetZipVolumeCapForTests(0);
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
