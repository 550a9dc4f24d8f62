// Form translation by Tag: base + Tag, numbers from 4000 on taken as they are, pieces for combo
// boxes, the designed captions kept without a text, and right-to-left mirroring.
#include <gtest/gtest.h>

#include "foundation/langunit.h"
#include "foundation/settings.h"
#include "foundation/translate.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/profile.h"
#include "texts_world.h"

namespace {

// Puts a language file and the settings entry naming it into a test world, builds a Dialog and
// lets FinishCreate translate it, then reads captions, places and fonts back off the controls.
// UseLanguage has to run before FinishCreate, since the texts come from whatever file is loaded at
// that moment. The loaded file is state shared between tests, so TearDown frees it; the tests that
// call no UseLanguage rely on that.
class Translation : public TextsWorld {
protected:
    void SetUp() override
    {
        TextsWorld::SetUp();
        EnsureVclApplication();
    }
    void TearDown() override
    {
        FreeLanguageFile();
        TextsWorld::TearDown();
    }
    void UseLanguage(const std::string& body)
    {
        const std::string name = WriteFile("lang/kldm_tst.lng", body);
        // LoadLanguageFile takes no argument and finds the file through this entry, so the entry
        // must be written first.
        WritePrivateProfileString("Configuration", "LanguageIni", name.c_str(), SettingsFilePath);
        LoadLanguageFile();
    }
};

// A form with base 5020 as the dialogs have it.
struct Dialog : TForm {
    TLabel* label;
    TButton* ok;
    TComboBox* combo;
    TCheckBox* check;
    TGroupBox* group;
    TLabel* inner;
    TTranslate* translate;
    Dialog() : TForm(nullptr)
    {
        Tag = 1;
        SetCaption("Designed");
        SetClientWidth(300);
        SetClientHeight(200);
        label = Make<TLabel>(6, "Designed label", 10, 10, 50);
        ok = Make<TButton>(4001, "OK", 100, 150, 75);
        combo = Make<TComboBox>(10, "", 10, 40, 100);
        // Five items against the three pieces of text 5030 (base 5020 + Tag 10) leave i3 and i4 to
        // show what happens without a piece.
        for (const char* t : {"i0", "i1", "i2", "i3", "i4"})
            combo->AddItem(t);
        check = Make<TCheckBox>(7, "Designed check", 10, 70, 100);
        group = Make<TGroupBox>(0, "", 50, 90, 200);
        // Not built with Make, because the parent is the group while the owner stays the form. Its
        // Left of 10 therefore counts from the group's edge.
        inner = new TLabel(this);
        inner->SetParent(group);
        inner->SetBounds(10, 20, 50, 13);
        translate = new TTranslate(this);
        translate->Tag = 5020;
    }
    template <class C>
    C* Make(LONG tag, const char* caption, int left, int top, int width)
    {
        C* c = new C(this);
        c->SetParent(this);
        c->Tag = tag;
        c->SetBounds(left, top, width, 20);
        c->SetCaption(caption);
        return c;
    }
};

TEST_F(Translation, TakesTextsByTagAndKeepsDesignedCaptionsWithoutOne)
{
    // The doubled backslash puts a backslash and an n into the file, not a line break; that pair
    // separates the combo box pieces.
    UseLanguage("4001=Okay\r\n5021=Title\r\n5026=Label text\r\n5027=\r\n5030=a\\nb\\nc\r\n");
    Dialog d;
    d.FinishCreate();
    EXPECT_EQ(d.Caption(), "Title") << "base 5020 + form Tag 1";
    EXPECT_EQ(d.label->Caption(), "Label text");
    EXPECT_EQ(d.ok->Caption(), "Okay") << "4001 whatever the base";
    EXPECT_EQ(d.check->Caption(), "Designed check") << "an empty text changes nothing";
    ASSERT_EQ(d.combo->ItemCount(), 5);
    EXPECT_EQ(d.combo->Item(0), "a");
    EXPECT_EQ(d.combo->Item(2), "c");
    EXPECT_EQ(d.combo->Item(3), "i3") << "items without a piece are kept";
    EXPECT_EQ(d.label->Left(), 10) << "no mirroring for a left-to-right language";
}

TEST_F(Translation, NoLanguageFileKeepsTheDesign)
{
    Dialog d;
    d.FinishCreate();
    EXPECT_EQ(d.Caption(), "Designed");
    EXPECT_EQ(d.ok->Caption(), "OK") << "the built-in table is not consulted here";
}

TEST_F(Translation, RightToLeftMirrorsPlacesAndAlignments)
{
    UseLanguage("; righttoleft\r\n5026=L\r\n");
    Dialog d;
    d.FinishCreate();
    EXPECT_EQ(d.label->Left(), 300 - 10 - 50);
    EXPECT_EQ(d.label->Alignment(), TAlignment::taRightJustify);
    // The opposite of the label: in the VCL a check box starts right-justified and a label
    // left-justified, and mirroring swaps both.
    EXPECT_EQ(d.check->Alignment(), TAlignment::taLeftJustify);
    EXPECT_EQ(d.inner->Left(), 200 - 10 - 50) << "inside a group box its width counts";
    EXPECT_TRUE(d.translate->mirrored);
    // A second run with the flag as it is changes nothing more.
    TranslateForm(&d, d.translate);
    // Mirroring twice would bring back the designed place: 300 - 240 - 50 = 10.
    EXPECT_EQ(d.label->Left(), 240);
}

TEST_F(Translation, DialogFontGoesToTheClassesThatTakeIt)
{
    const DialogFontSettings saved = DialogFont;
    DialogFont = DialogFontSettings{};
    DialogFont.name = "Serif";
    DialogFont.size = 12;
    DialogFont.weight = 700;
    Dialog d;
    auto* memo = new TMemo(&d);
    memo->SetParent(&d);
    auto* scroll = new TScrollBar(&d, TScrollBarKind::sbVertical);
    scroll->SetParent(&d);
    for (TControl* c : {static_cast<TControl*>(memo), static_cast<TControl*>(scroll)})
        c->SetParentFont(false);   // only the class rule can reach them
    d.FinishCreate();
    // The font is a global, so it goes back as soon as the form has taken it; the checks below
    // read only the controls.
    DialogFont = saved;
    // The memo is the real proof here, as its parent font is off; the other three could also
    // inherit from the form.
    const std::pair<const char*, TControl*> takers[] = {
        {"memo", memo}, {"label", d.label}, {"button", d.ok}, {"combo box", d.combo}};
    for (const auto& [name, c] : takers) {
        SCOPED_TRACE(name);
        EXPECT_EQ(c->Font().Name, "Serif");
        EXPECT_EQ(c->Font().Size(), 12);
    }
    EXPECT_EQ(scroll->Font().Name, "MS Sans Serif") << "a scroll bar takes no dialog font";
}

}  // namespace
