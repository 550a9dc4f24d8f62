// A setup folder made by the test: kvsetup.inf, the archives and files it names, and the run's
// state pointing at it; message boxes are answered by the test and recorded.
#pragma once

#include <functional>
#include <map>

#include "install/setupinfo.h"
#include "install/setupprogress.h"
#include "install/setupstate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "setupworld.h"

namespace setuptest {

class RunWorld : public World {
public:
    void SetUp() override
    {
        World::SetUp();
        std::filesystem::create_directories(H("setup"));
        SetupRunState& run = SetupRun();
        run.infPath = "C:\\setup\\kvsetup.inf";
        run.sourceFolder = "C:\\setup\\";
        run.targetFolder = "C:\\.local\\share\\korvane";
        run.caption = "Installation Korvane";
        run.versionMask = 3;
        SetLanguageSections(0);
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT type) {
            boxes.push_back(text);
            for (const auto& [part, answer] : answers)
                if (text.find(part) != std::string::npos)
                    return answer;
            return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
        });
    }
    void TearDown() override
    {
        kvwin::SetMessageBoxHook(nullptr);
        World::TearDown();
    }

    void WriteInf(const std::string& text)
    {
        Write("setup/kvsetup.inf", text);
        kvprofile::ResetProfileCache();
    }
    std::string Target(const std::string& rel = "") const { return H(".local/share/korvane/" + rel); }
    std::string WindowsDir() const { return fs.home + "/.config/korvane"; }
    bool Shown(const std::string& part) const
    {
        for (const auto& b : boxes)
            if (b.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> boxes;
    std::map<std::string, int> answers;  // a part of a box's text and the answer to give
};

}  // namespace setuptest
