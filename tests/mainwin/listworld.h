// A main form whose panels show folders of the test world, for the tests of the lists' mouse,
// the entry context menu and the quick view. The desktop data is the test's own: only its
// applications and the machine's MIME types take part.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mainform_world.h"
#include "mainwin/listmouse.h"
#include "mainwin/openentry.h"
#include "mainwin/panelevents.h"
#include "mainwin/quickview.h"
#include "panels/panelread.h"
#include "platform/win16/keystate.h"

class ListFormWorld : public MainFormWorld {
protected:
    void SetUp() override
    {
        MainFormWorld::SetUp();
        system_ = "/tmp/kv-listworld-" + std::to_string(getpid());
        std::filesystem::create_directories(system_);
        std::error_code ec;
        std::filesystem::create_directory_symlink("/usr/share/mime", system_ + "/mime", ec);
        setenv("XDG_DATA_DIRS", system_.c_str(), 1);
        setenv("XDG_CONFIG_DIRS", system_.c_str(), 1);
        std::filesystem::current_path(world.home);
        ResetListMouse();
        ResetQuickView();
        ResetOpenEntry();
        ResetPanelEvents();
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        for (int key : {VK_SHIFT, VK_MENU, VK_CONTROL, VK_LBUTTON, VK_RBUTTON})
            kvwin::SetKeyDown(key, false);
        MainFormWorld::TearDown();
        ResetListMouse();
        ResetQuickView();
        unsetenv("XDG_DATA_DIRS");
        unsetenv("XDG_CONFIG_DIRS");
        std::error_code ec;
        std::filesystem::remove_all(system_, ec);
    }
    // The form made, both panels on a folder, the left one active.
    TKORVANE& MakeOn(const std::string& path)
    {
        TKORVANE& f = Make();
        kvwin::ProcessMessages();
        for (PanelSide side : {LeftPanel, RightPanel}) {
            PanelState[side].ListingCheckValue = -1;
            EXPECT_TRUE(ReadPanelDir(path.c_str(), "*.*", side, false, true, false)) << path;
        }
        f.ActivatePanel(LeftPanel);
        f.ListOf(LeftPanel)->SetFocus();
        return f;
    }
    int IndexOf(PanelSide side, const char* name)
    {
        const int index = PanelFileList(side)->FindName(-1, name);
        EXPECT_GE(index, 0) << name;
        return index;
    }
    // A desktop application of the test whose program writes its arguments, one a line, to argsFile.
    void AddApplication(const std::string& id, const std::string& name, const std::string& argsFile)
    {
        const std::string program = world.root + "/" + id + ".sh";
        std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << argsFile << "'\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        std::filesystem::create_directories(world.root + "/data/applications");
        std::ofstream(world.root + "/data/applications/" + id + ".desktop")
            << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << program << " %f\n";
    }
    void Associate(const std::string& group, const std::string& mime, const std::string& ids)
    {
        std::ofstream(world.root + "/config/mimeapps.list", std::ios::app) << "[" << group << "]\n" << mime << "=" << ids << "\n";
    }
    std::vector<std::string> boxes;

private:
    std::string system_;
};
