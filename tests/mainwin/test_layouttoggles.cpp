// The layout switches 2901-2911 and 2919: each flips its flag, writes it to [Layout] and lays the
// window out again; twice leaves everything as it was.
#include <gtest/gtest.h>

#include "mainform_world.h"
#include "foundation/layoutcfg.h"

namespace {

// Adds nothing to the base class; it only gives the test its suite name.
class LayoutToggles : public MainFormWorld {};

TEST_F(LayoutToggles, EachSwitchFlipsItsFlagItsKeyAndWhatIsShown)
{
    // Ties a command to its key in [Layout] and its flag in LayoutFlags. The flag is a pointer to
    // member, so one loop can read a different field for each row.
    struct Row {
        WORD command;
        const char* key;
        BYTE TLayoutFlags::*flag;
        std::function<bool(TKORVANE&)> shown;   // the part of the window it switches, if one is visible here
    };
    const Row rows[] = {
        {2901, "ButtonBar", &TLayoutFlags::ButtonBar, nullptr},
        {2902, "DriveBar1", &TLayoutFlags::DriveBar1, [](TKORVANE& f) { return f.DriveBar(0) != nullptr; }},
        {2903, "DriveBar2", &TLayoutFlags::DriveBar2, nullptr},
        {2904, "DriveBarFlat", &TLayoutFlags::DriveBarFlat, nullptr},
        {2905, "InterfaceFlat", &TLayoutFlags::InterfaceFlat, nullptr},
        {2906, "DriveCombo", &TLayoutFlags::DriveCombo, [](TKORVANE& f) { return f.LeftDrives->Visible(); }},
        {2907, "CurDir", &TLayoutFlags::CurDir, [](TKORVANE& f) { return f.LeftPath->Visible(); }},
        {2908, "TabHeader", &TLayoutFlags::TabHeader, [](TKORVANE& f) { return f.RightHeader->Visible(); }},
        {2909, "StatusBar", &TLayoutFlags::StatusBar, [](TKORVANE& f) { return f.LeftSize->Visible(); }},
        {2910, "CmdLine", &TLayoutFlags::CmdLine, [](TKORVANE& f) { return f.CmdLine->Visible(); }},
        {2911, "KeyButtons", &TLayoutFlags::KeyButtons, [](TKORVANE& f) { return f.idbCopy->Visible(); }},
        {2919, "HistoryHotlistButtons", &TLayoutFlags::HistoryHotlistButtons,
         [](TKORVANE& f) { return f.HistoryButton(1) != nullptr && f.HistoryButton(1)->Visible(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        // The start value is stored before the form is made. All rows start switched on and go 1,
        // 0, 1, except 2902, which starts switched off and goes 0, 1, 0.
        Put("Layout", row.key, "1");
        if (row.command == 2902)
            Put("Layout", row.key, "0");
        TKORVANE& f = Make();
        kvwin::ProcessMessages();
        const BYTE before = LayoutFlags.*row.flag;
        // The false for a row without a visible part is never compared, since both checks below
        // ask for row.shown first.
        const bool shownBefore = row.shown ? row.shown(f) : false;
        f.ExecuteCommand(row.command, 0);
        EXPECT_EQ(LayoutFlags.*row.flag, before ? 0 : 1);
        EXPECT_EQ(Key("Layout", row.key), before ? "0" : "1");
        if (row.shown)
            EXPECT_NE(row.shown(f), shownBefore) << "the window is laid out again";
        // The second run must bring back the flag, the stored key and the visible part alike.
        f.ExecuteCommand(row.command, 0);
        EXPECT_EQ(LayoutFlags.*row.flag, before);
        EXPECT_EQ(Key("Layout", row.key), before ? "1" : "0");
        if (row.shown)
            EXPECT_EQ(row.shown(f), shownBefore);
        ReleaseForm();
        SetMainFormHandle(0);
        // Every row makes a new form, and the flags are global, so they are reset to keep one
        // row's layout out of the next.
        ResetGlobals();
    }
}

}  // namespace
