// Dialog layout that follows the dialog font: the length scaling, a form scaled to its font, texts
// given their room in their row, and a form kept within the screen's work area.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QWidget>

#include "fontsets.h"
#include "platform/vcl/dlgscale.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win16/screensize.h"
#include "textink.h"
#include "vcl_app.h"

namespace {

class DialogScale : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureVclApplication();
        kvwin::SetScreenSizeForTests(1366, 768);
    }
    void TearDown() override { kvwin::SetScreenSizeForTests(0, 0); }
};

TEST_F(DialogScale, LengthsScaleByTheUnitsRatioRoundedToTheNearestPixel)
{
    struct Case {
        int value, design, real, scaled;
    };
    const Case cases[] = {
        {100, 6, 6, 100},    // the design font: nothing changes
        {100, 6, 9, 150},    {75, 6, 9, 113},   // 112.5 rounds up
        {7, 13, 19, 10},     // 10.23
        {-8, 6, 9, -12},     // a place left of the parent scales as well
        {-5, 2, 3, -8},      // -7.5 rounds away from zero
        {0, 6, 9, 0},        {90, 6, 4, 60},     // a smaller font makes things smaller
        {100, 0, 9, 100},    {100, 6, 0, 100},   // no unit: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " at " + std::to_string(c.design) + "->" + std::to_string(c.real));
        EXPECT_EQ(vcl::ScaleLength(c.value, c.design, c.real), c.scaled);
    }
}

TEST_F(DialogScale, AFormInALargerFontScalesItsControlsByTheFontsRealUnits)
{
    TFont big;
    big.SetSize(12);
    const vcl::FontUnits design = vcl::DesignFontUnits(), real = vcl::FontUnitsOf(big.ToQFont());
    ASSERT_GT(real.cx, design.cx);
    TForm form(nullptr);
    form.SetClientWidth(300);
    form.SetClientHeight(100);
    form.SetFont(big);
    auto* group = new TGroupBox(&form);
    group->SetParent(&form);
    group->SetBounds(8, 8, 200, 80);
    auto* inner = new TEdit(&form);
    inner->SetParent(group);
    inner->SetBounds(10, 20, 100, 21);
    vcl::ScaleFormToFont(form);
    const auto x = [&](int v) { return vcl::ScaleLength(v, design.cx, real.cx); };
    const auto y = [&](int v) { return vcl::ScaleLength(v, design.cy, real.cy); };
    EXPECT_EQ(form.ClientWidth(), x(300));
    EXPECT_EQ(form.ClientHeight(), y(100));
    EXPECT_EQ(group->Left(), x(8));
    EXPECT_EQ(group->Width(), x(208) - x(8)) << "both edges scale, so neighbours stay apart";
    EXPECT_EQ(inner->Top(), y(20)) << "inside a container too";
    EXPECT_EQ(inner->Height(), y(41) - y(20));
}

TEST_F(DialogScale, AFormThatWouldLeaveTheWorkAreaScalesOnlyAsFarAsItFits)
{
    TFont big;
    big.SetSize(12);
    TForm form(nullptr);
    form.SetClientWidth(400);
    form.SetClientHeight(700);
    form.SetFont(big);
    vcl::ScaleFormToFont(form);
    EXPECT_GT(form.ClientWidth(), 400);
    EXPECT_EQ(form.Height(), 768) << "held to the screen's height";
}

TEST_F(DialogScale, ACaptionWiderThanItsControlTakesTheRoomItsRowHas)
{
    TForm form(nullptr);
    form.SetClientWidth(400);
    form.SetClientHeight(100);
    auto* check = new TCheckBox(&form);
    check->SetParent(&form);
    check->SetBounds(8, 8, 40, 17);
    check->SetCaption("A check box with a long caption");
    auto* right = new TButton(&form);
    right->SetParent(&form);
    right->SetBounds(300, 4, 90, 25);
    right->SetCaption("OK");
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetBounds(8, 40, 30, 16);
    label->SetCaption("A label that is far too wide for its room in this row");
    auto* neighbour = new TButton(&form);
    neighbour->SetParent(&form);
    neighbour->SetBounds(60, 38, 60, 21);
    neighbour->SetCaption("&Next");
    vcl::FitTextsToControls(form);
    const int checkNeed = vcl::TextWidthNeeded(*check);
    EXPECT_GE(check->Width(), checkNeed) << "free room on its right";
    EXPECT_LE(check->Left() + check->Width(), right->Left()) << "short of its neighbour";
    EXPECT_GE(label->Width(), vcl::TextWidthNeeded(*label));
    EXPECT_GE(neighbour->Left(), label->Left() + label->Width()) << "the neighbour moved on";
    EXPECT_LE(neighbour->Left() + neighbour->Width(), form.ClientWidth());
    EXPECT_EQ(right->Left(), 300) << "a control of another row stays";
    const int label2Need = QFontMetrics(label->Widget()->font()).horizontalAdvance(QString::fromStdString(label->Caption()));
    EXPECT_GE(label->Width(), label2Need);
}

// The input box's prompt: a word-wrapping label at the top of the form, 33 pixels high.
TLabel* Prompt(TForm& form, const char* text)
{
    form.SetClientWidth(362);
    form.SetClientHeight(100);
    auto* prompt = new TLabel(&form);
    prompt->SetParent(&form);
    prompt->SetBounds(5, 8, 348, 33);
    prompt->SetWordWrap(true);
    prompt->SetCaption(text);
    return prompt;
}

// An edit under the prompt, at left and top.
TEdit* EditUnderPrompt(TForm& form, int left, int top)
{
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(left, top, 321, 21);
    return edit;
}

// A prompt whose bottom reaches over the edit below it, which starts a little to its right, keeps
// its width (a wrapping text has no one width it needs) and gives back only the height the edit
// takes.
TEST_F(DialogScale, AWrappingLabelOverTheControlBelowItGivesBackHeightNotWidth)
{
    TForm form(nullptr);
    TLabel* prompt = Prompt(form, "Your e-mail address as password:");
    TEdit* edit = EditUnderPrompt(form, 16, 40);
    vcl::FitTextsToControls(form);
    EXPECT_EQ(prompt->Width(), 348);
    EXPECT_EQ(prompt->Top() + prompt->Height(), edit->Top());
    EXPECT_EQ(edit->Left(), 16) << "the edit stays where it was";
}

// A label of one line whose bottom reaches over the edit below it, from the font's ascent and
// descent on, keeps its room: its text needs the line as high as the font draws the underscore,
// which the desktop's hinting puts below the font's descent (the test below runs this one again
// under that font set).
TEST_F(DialogScale, ALabelOverTheControlBelowItKeepsTheUnderscoreOfItsText)
{
    TForm form(nullptr);
    TLabel* prompt = Prompt(form, "user_name");
    prompt->SetWordWrap(false);
    prompt->AutoSize = false;
    // 10 pixels: a size whose underscore the desktop's hinting draws below the font's descent.
    TFont font;
    font.Height = -10;
    prompt->SetFont(font);
    EditUnderPrompt(form, prompt->Left(), prompt->Top() + QFontMetrics(prompt->Widget()->font()).height());
    vcl::FitTextsToControls(form);
    const int shown = kvtest::InkRows(kvtest::ShownOnWhite(*prompt->Widget()));
    EXPECT_EQ(shown, kvtest::WholeTextRows(prompt->Font(), "user_name"))
        << "the label shows every row of its text, the underscore's too";
}

TEST(DialogScaleFontSets, ALabelKeepsTheUnderscoreUnderTheDesktopsHinting)
{
    kvtest::ExpectPassesUnderFontSet("desktop", "DialogScale.ALabelOver*");
}

TEST_F(DialogScale, AControlBeyondItsContainerWidensTheContainerAndAFormFitsItsCaption)
{
    TForm form(nullptr);
    form.SetCaption("A dialog whose title is much longer than the dialog is wide");
    form.SetClientWidth(200);
    form.SetClientHeight(100);
    auto* group = new TGroupBox(&form);
    group->SetParent(&form);
    group->SetBounds(4, 4, 100, 60);
    auto* inner = new TButton(&form);
    inner->SetParent(group);
    inner->SetBounds(60, 20, 64, 21);
    vcl::FitTextsToControls(form);
    EXPECT_GE(group->Width(), inner->Left() + inner->Width());
    EXPECT_GE(form.Width(), vcl::CaptionWidthNeeded(form.Caption()));
}

TEST_F(DialogScale, ADialogThatGrowsWhileUpStaysWithinTheWorkArea)
{
    TForm form(nullptr);
    form.SetClientWidth(300);
    form.SetClientHeight(300);
    form.Position = TPosition::poScreenCenter;
    form.Show();
    form.SetClientHeight(700);
    // The frame around the client area, with the title bar above it.
    const QRect frame = form.Widget()->geometry().adjusted(-FormFrameX, -FormCaptionY, FormFrameX, FormFrameX);
    EXPECT_GE(frame.top(), 0);
    EXPECT_LE(frame.bottom() + 1, 768);
    form.SetClientHeight(900);
    EXPECT_EQ(form.Height(), 768) << "cut to the work area";
    form.Hide();
}

}  // namespace
