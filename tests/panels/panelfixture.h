// The panels' test fixture: the panel world with the panel unit started, its seams empty, and
// rows drawn by the panel drawing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/mainport.h"
#include "foundation/panelworld.h"
#include "panels/drivelist.h"
#include "panels/paneldraw.h"
#include "panels/panelread.h"
#include "panels/panelsort.h"
#include "panels/panelstatus.h"
#include "panels/panelservices.h"

namespace paneltest {

// A side's status line as the main form's paints it: the entry under the cursor when the panel
// asks for it, else its caption.
class TPanelStatusLine : public TPanel {
public:
    TPanelStatusLine(TComponent* owner, PanelSide side) : TPanel(owner), side_(side & 1) {}

protected:
    void Paint() override
    {
        TPanel::Paint();
        if (StatusShowsEntry[side_])
            PaintCaretEntryStatus(this, side_);
    }

private:
    PanelSide side_;
};

class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override { Build(fstest::kLong); }
    void TearDown() override
    {
        ResetMainFormPort();
        PanelFormWidth = 0;
    }
    void Build(const fstest::Mode& mode, const std::string& extraDrives = "", const std::string& mountInfo = "")
    {
        world.Build(mode, extraDrives, [](TForm* f, PanelSide side) { return new TPanelStatusLine(f, side); },
                    mountInfo);
        ResetMainFormPort();
        InitPanelUnit();
        // The foundation's selection work refreshes the status lines through the panels'
        // registration, as in the program.
        InstallPanelServices();
        world.form->DrawRow = [](const DRAWITEMSTRUCT& d) { DrawPanelItem(d.hwndItem, d, false); };
    }
    static std::vector<std::string> Names(PanelSide side)
    {
        std::vector<std::string> out;
        const tfilecollection* list = PanelState[side].FileList.get();
        for (int i = 0; list != nullptr && i < list->Count(); ++i)
            out.push_back(list->At(i)->Name);
        return out;
    }
    bool Read(const char* path, PanelSide side = LeftPanel, const char* filter = "*.*", bool keep = false,
              bool quiet = false, bool branch = false)
    {
        return ReadPanelDir(path, filter, side, keep, quiet, branch);
    }
    World world;
};

}  // namespace paneltest
