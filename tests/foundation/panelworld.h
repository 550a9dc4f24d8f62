// A world for the panel tests: the file-system world (its own drive table: C: the home folder,
// D: a folder of its own), a form with both panels' controls handed to the panel state, and every
// global of the panels put back to its start value, before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "mainwin/dirhistory.h"
#include "foundation/filelistbox.h"
#include "foundation/mainprocs.h"
#include "foundation/masks.h"
#include "foundation/panelaccess.h"
#include "foundation/panelmouse.h"
#include "foundation/panelstate.h"
#include "foundation/startconfig.h"
#include "foundation/startup.h"
#include "foundation/fsworld.h"
#include "foundation/mainport.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/keystate.h"

namespace paneltest {

// The main form of the tests: rows are drawn by whatever the test hands it.
class TestMainForm : public TForm {
public:
    // The form is built in code with a null owner; World holds it in a unique_ptr.
    explicit TestMainForm(TComponent* owner) : TForm(owner) {}
    std::function<void(const DRAWITEMSTRUCT&)> DrawRow;
    // Rows go to DrawRow only while a test has set it. The message then counts as handled, with
    // result 1, and TForm does not see it. Without DrawRow, WM_DRAWITEM goes on to TForm like
    // other messages.
    void WndProc(TMessage& m) override
    {
        if (m.Msg == WM_DRAWITEM && DrawRow) {
            DrawRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam));
            m.Result = 1;
            return;
        }
        TForm::WndProc(m);
    }
};

// Called from both World::Build and its destructor, because these globals outlive a World:
// directory history, saved selections, known drives or a held key would otherwise reach the next
// test.
inline void ResetPanelGlobals()
{
    ResetPanelState();
    ResetStartConfig();
    ResetMainFormPort();
    PanelMouse = TPanelMouseState();
    Small83Names = true;
    for (int side = 0; side < 2; ++side) {
        ClearDirHistory(side, 0);
        DirHistory[side].position = 0;
        DirHistory[side].count = 0;
        FreeSavedSelection(side);
        LastLocalPath[side][0] = '\0';
    }
    std::fill(std::begin(KnownDrives), std::end(KnownDrives), false);
    // The key states are global as well, so a test that leaves Shift or a mouse button down must
    // not pass it on.
    for (int key : {VK_SHIFT, VK_CONTROL, VK_ESCAPE, VK_LBUTTON, VK_RBUTTON})
        kvwin::SetKeyDown(key, false);
}

class World {
public:
    using StatusFactory = std::function<TControl*(TForm*, PanelSide)>;

    // Call this before using the control pointers, which are null until then. makeStatus may
    // supply a status line control for each side; when it is null, a plain TPanel is used.
    void Build(const fstest::Mode& mode = fstest::kLong, const std::string& extraDrives = "",
               StatusFactory makeStatus = nullptr, const std::string& mountInfo = "")
    {
        fs.Build(mode, extraDrives, mountInfo);
        EnsureVclApplication();
        // The reset has to come before the loop below, which writes the controls, row count and
        // view mode into the panel state.
        ResetPanelGlobals();
        form = std::make_unique<TestMainForm>(nullptr);
        form->SetBounds(0, 0, 640, 400);
        prompt = new TLabel(form.get());
        prompt->SetParent(form.get());
        for (PanelSide side : {LeftPanel, RightPanel}) {
            const int x = side == LeftPanel ? 0 : 320;
            TPanelControls c;
            list[side] = new TMyListBox(form.get());
            list[side]->SetParent(form.get());
            // The height is ten rows of 16 plus 4, so 164. The status line then starts at 60 + 164
            // = 224, directly under the list.
            list[side]->SetBounds(x, 60, 316, 16 * kRows + 4);
            list[side]->SetItemHeight(16);
            list[side]->Tag = side == LeftPanel ? 1 : 2;
            combo[side] = new TComboBox(form.get());
            combo[side]->SetParent(form.get());
            combo[side]->SetStyle(TComboBoxStyle::csDropDownList);
            auto* status = makeStatus ? makeStatus(form.get(), side) : new TPanel(form.get());
            // A factory may return a control that is not a TWinControl; it is given bounds here
            // but no parent.
            if (auto* wc = dynamic_cast<TWinControl*>(status))
                wc->SetParent(form.get());
            status->SetBounds(x, 60 + 16 * kRows + 4, 316, 20);
            path[side] = new TPanel(form.get());
            path[side]->SetParent(form.get());
            info[side] = new TPanel(form.get());
            info[side]->SetParent(form.get());
            header[side] = new THeaderClick(form.get());
            header[side]->SetParent(form.get());
            header[side]->SetBounds(x, 40, 316, 18);
            for (const char* s : {"Name", "Ext", "Size", "Date", "Attr"})
                header[side]->AddSection(s, 60);
            statusLine[side] = status;
            c.List = list[side];
            c.DriveCombo = combo[side];
            c.StatusLine = status;
            c.PathBar = path[side];
            c.InfoLine = info[side];
            c.Prompt = prompt;
            c.Header = header[side];
            AttachPanelControls(side, c);
            PanelState[side].VisibleRows = kRows;
            PanelState[side].ViewMode = vmFull;
        }
        Application->MainForm = form.get();
    }

    // The body runs before the members are destroyed, so the form and its controls still exist
    // during the reset. MainForm is cleared only if it is still this form.
    ~World()
    {
        if (Application != nullptr && Application->MainForm == form.get())
            Application->MainForm = nullptr;
        ResetPanelGlobals();
    }

    static constexpr int kRows = 10;
    fstest::World fs;
    // Declared after fs, so the form is destroyed first, while the file-system world still stands.
    // The controls below are created with the form as owner and are not deleted here.
    std::unique_ptr<TestMainForm> form;
    TMyListBox* list[2] = {};
    TComboBox* combo[2] = {};
    TControl* statusLine[2] = {};
    TPanel* path[2] = {};
    TPanel* info[2] = {};
    THeaderClick* header[2] = {};
    TLabel* prompt = nullptr;
};

}  // namespace paneltest
