// A private world for main-form tests: a fresh home (drive C:), a settings file on it, a chosen
// screen size and a main form made as the program makes it, without its message loop.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/programmain.h"
#include "foundation/fsworld.h"
#include "mainwin/ftpbar.h"
#include "foundation/mainform.h"
#include "foundation/layoutcfg.h"
#include "foundation/mainport.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "foundation/settings.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "foundation/cmdlist.h"
#include "mainwin/maintimer.h"
#include "config/usercmd.h"
#include "foundation/userkeys.h"
#include "mainwin/dispatch.h"
#include "platform/win16/msgbox.h"
#include "mainwin/mainwin.h"
#include "platform/vcl/placement.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/messages.h"
#include "platform/win16/profile.h"
#include "platform/win16/screensize.h"
#include "platform/win16/user.h"

class MainFormWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureVclApplication();
        world.Build(fstest::kLong);
        std::strcpy(SettingsFilePath, "C:\\korvane.ini");
        // A user who has been through the first archive command: it goes straight on.
        std::ofstream(world.home + "/korvane.ini") << "[Configuration]\nFirstTimeZIP=0\n";
        std::strcpy(FtpSettingsFilePath, "C:\\ftp.ini");
        std::strcpy(DefaultDriveRoot, "c:\\");
        kvwin::SetScreenSizeForTests(1024, 768);
        ResetGlobals();
        // The later subsystems' rows join as the program's start wires them.
        InstallLaterCommandUnits();
    }
    void TearDown() override
    {
        if (Application != nullptr)
            Application->MainForm = nullptr;
        ReleaseForm();
        SetMainFormHandle(0);
        ResetGlobals();
        kvwin::SetScreenSizeForTests(0, 0);
        kvwin::ResetMessageQueueForTests();
        std::strcpy(SettingsFilePath, "KALDRITH.INI");
    }
    void ResetGlobals()
    {
        ResetMainFormPort();
        ResetStartConfig();
        ResetPanelState();
        CommandObserver = nullptr;
        ResetMainTimer();
        ClearShortcuts();
        kvfoundation::OverrideProgramFileName(std::nullopt);
        kvwin::SetMessageBoxHook(nullptr);
        kvwin::SetTrackPopupHook(nullptr);
        LayoutFlags = TLayoutFlags();
        VerticalArrangement = false;
        ClosingStarted = 0;
        FirstShowState = SW_SHOWNORMAL;
        FtpToolbar = TFtpToolbar();
        ViewerWindowList.clear();
    }
    void Put(const char* section, const char* key, const char* value)
    {
        WritePrivateProfileString(section, key, value, SettingsFilePath);
    }
    std::string Key(const char* section, const char* key)
    {
        char value[260];
        GetPrivateProfileString(section, key, "<absent>", value, sizeof value, SettingsFilePath);
        return value;
    }
    // Makes the form as the program does: created, then shown.
    // The command list file beside a program in C:\\prog (the one the build ships).
    void ShipCommandList()
    {
        std::filesystem::create_directories(world.home + "/prog");
        std::filesystem::copy_file(std::string(KV_PROGRAM_DIR) + "/korvane.inc", world.home + "/prog/korvane.inc",
                                   std::filesystem::copy_options::overwrite_existing);
        kvfoundation::OverrideProgramFileName("C:\\prog\\korvane");
    }
    // A form that was closed frees itself once the messages run (as the program's form does);
    // any other form is freed here.
    void ReleaseForm()
    {
        TKORVANE* f = form.release();
        if (f == nullptr)
            return;
        if (ClosingStarted)
            for (int i = 0; i < 50 && Korvane == f; ++i)
                kvwin::ProcessMessages();
        if (Korvane == f)
            delete f;
    }
    TKORVANE& Make(bool show = true)
    {
        form.reset(new TKORVANE(nullptr));
        Application->MainForm = form.get();
        SetMainFormHandle(form->Handle());
        form->FinishCreate();
        if (show)
            form->Show();
        return *form;
    }
    fstest::World world;
    std::unique_ptr<TKORVANE> form;
};
