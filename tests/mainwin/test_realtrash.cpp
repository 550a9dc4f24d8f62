// The trash setting ([Configuration] UseTrash, on) with the keys and the mouse a user deletes
// with: F8 and Del send the file to the trash, Shift+F8 and Shift+Del delete it for good; a file
// dragged onto the delete button with the left button goes to the trash, with the right button
// held for good.
#include <gtest/gtest.h>

#include "foundation/mainport.h"
#include "foundation/startconfig.h"
#include "platform/win16/dropfiles.h"
#include "realform.h"

namespace {

using realform::Stroke;

struct TrashCase {
    const char* name;
    Qt::Key key;                      // Qt::Key_unknown: a drop on the delete button
    Qt::KeyboardModifiers modifiers;
    bool rightButton;                 // the drop's drag holds the right button
    bool toTrash;
};

class TrashSetting : public RealFormTest, public ::testing::WithParamInterface<TrashCase> {
protected:
    bool InTrash(const std::string& name) const
    {
        return std::filesystem::exists(world.root + "/data/Trash/files/" + name);
    }
    void DropOnDeleteButton(TKORVANE& form, bool rightButton)
    {
        const TPoint p =
            form.idbDelete->ClientToScreen(TPoint{form.idbDelete->Width() / 2, form.idbDelete->Height() / 2});
        if (rightButton)
            kvwin::PushDragInput({kvwin::DragInput::RightDown, POINT{p.x, p.y}, 0});
        kvwin::PushDragInput({kvwin::DragInput::MouseMove, POINT{p.x, p.y}, 0});
        kvwin::PushDragInput({kvwin::DragInput::LeftUp, POINT{p.x, p.y}, 0});
        ASSERT_TRUE(MainFormPort().runDragLoop);
        MainFormPort().runDragLoop(LeftPanel);
        Settle();
    }
};

TEST_P(TrashSetting, ShiftOrTheRightButtonDeletesForGood)
{
    const TrashCase& c = GetParam();
    Write("left/f.txt", "gone");
    TKORVANE& form = Start();
    ASSERT_TRUE(UseTrash);
    CursorTo("f.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Do you really want to delete ...?"
    if (c.key == Qt::Key_unknown)
        DropOnDeleteButton(form, c.rightButton);
    else
        Press(c.key, c.modifiers);
    EXPECT_EQ(UnusedAnswers(), 0u) << "the delete asked";
    EXPECT_FALSE(Exists("left/f.txt"));
    EXPECT_EQ(InTrash("f.txt"), c.toTrash);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TrashSetting,
    ::testing::Values(TrashCase{"F8", Qt::Key_F8, Qt::NoModifier, false, true},
                      TrashCase{"Del", Qt::Key_Delete, Qt::NoModifier, false, true},
                      TrashCase{"ShiftF8", Qt::Key_F8, Qt::ShiftModifier, false, false},
                      TrashCase{"ShiftDel", Qt::Key_Delete, Qt::ShiftModifier, false, false},
                      TrashCase{"DropWithTheLeftButton", Qt::Key_unknown, Qt::NoModifier, false, true},
                      TrashCase{"DropWithTheRightButton", Qt::Key_unknown, Qt::NoModifier, true, false}),
    [](const ::testing::TestParamInfo<TrashCase>& info) { return std::string(info.param.name); });

}  // namespace
