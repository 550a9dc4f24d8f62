// Menu definition files: the menu they build, and every faulty line reported with its number.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/menufile.h"
#include "foundation/cmdlist.h"
#include "foundation/texts_world.h"
#include "platform/vcl/menus.h"
#include "platform/win16/msgbox.h"

namespace {

// Loads menu definition texts through LoadMenuFile and compares both the resulting menu, drawn as
// one string, and the list of reported faults. SetUp provides a small command list and a message
// box hook that collects the reports. Load writes the text to a file, builds the menu and hands
// its items to Draw, which calls itself for submenus. Reports pile up over several loads, so a
// test clears them before the load it wants to check.
class MenuFileTest : public TextsWorld {
protected:
    void SetUp() override
    {
        TextsWorld::SetUp();
        // These are the names a menu file can use here. The lookup ignores case: "cm_copy" in the
        // first row of Menus gives 905.
        WriteFile("prog/korvane.inc", "cm_Copy=905\r\ncm_Delete=908\r\ncm_SelectAll=523\r\n");
        // The program's place decides where a bare menu file name is looked for: "t.mnu" is found
        // in C:\prog\language.
        kvfoundation::OverrideProgramFileName("C:\\prog\\korvane");
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string& caption, UINT) {
            reports.push_back(caption + ": " + text);
            // Queued answers are used up from the front; with none left the answer is OK, which
            // lets loading go on after a faulty line.
            return answers.empty() ? IDOK : [this] { const int a = answers.front(); answers.erase(answers.begin()); return a; }();
        });
    }
    void TearDown() override
    {
        kvwin::SetMessageBoxHook(nullptr);
        kvfoundation::OverrideProgramFileName(std::nullopt);
        TextsWorld::TearDown();
    }
    // The menu of a file's text, drawn as "caption[tag]" with "{...}" around submenus, "!" for a
    // disabled item and "|" for a bar break; "none" when no menu came back.
    std::string Load(const std::string& text)
    {
        WriteFile("prog/language/t.mnu", text);
        TMenuItem* start = nullptr;
        // The pointer owns the menu and frees it when Load returns, so whatever a test needs must
        // be copied out before.
        std::unique_ptr<TMainMenu> menu(LoadMenuFile(0, "t.mnu", "C:\\prog\\korvane.inc", start, [](TObject*) {}));
        if (!menu)
            return "none";
        startCaption = start != nullptr ? start->Caption : "";
        startIsLast = start == menu->Items()->Items(menu->Items()->Count() - 1);
        return Draw(menu->Items());
    }
    // Tag 0 is not drawn, so popups show no number. Braces appear just where there are children:
    // an empty popup looks like a plain item, as "Z" does in the STARTMENU row.
    static std::string Draw(TMenuItem* item)
    {
        std::string out;
        for (int i = 0; i < item->Count(); ++i) {
            TMenuItem* c = item->Items(i);
            out += (out.empty() ? "" : " ") + std::string(c->Break ? "|" : "") + (c->Enabled ? "" : "!") + c->Caption;
            if (c->Tag != 0)
                out += "[" + std::to_string(c->Tag) + "]";
            if (c->Count() > 0)
                out += "{" + Draw(c) + "}";
        }
        return out;
    }
    std::vector<std::string> reports;
    std::vector<int> answers;
    std::string startCaption;
    bool startIsLast = false;
};

TEST_F(MenuFileTest, Menus)
{
    struct Row { const char* note; std::string text; const char* menu; std::vector<std::string> reports; };
    const std::string file = "C:\\prog\\language\\t.mnu";
    // When a menu is built from a file without STARTMENU, "&Start" is added at its end, even if no
    // other line was usable. A faulty line is reported and skipped, and the lines after it still
    // count.
    const Row rows[] = {
        {"a popup with items, names and numbers",
         "; comment\r\nPOPUP \"&Files\"\r\nBEGIN\r\n  menuitem \"&Copy\\tF5\", cm_copy\r\nMENUITEM SEPARATOR\r\n"
         "MENUITEM \"Del\", 908\r\nMENUITEM \"Seven\", 7777\r\nEND_POPUP\r\n",
         "&Files{&Copy\tF5[905] - Del[908] Seven[7777]} &Start", {}},
        {"an unknown name: reported, a disabled item with Tag -1",
         "POPUP \"A\"\r\nMENUITEM \"X\", cm_Nothing\r\nEND\r\n", "A{!X[-1]} &Start",
         {file + ": Unknown identifier in line 2 of menu file:\rcm_Nothing"}},
        {"a blank before a comment makes it a keyword", "  ; not a comment\r\n", "&Start",
         {file + ": Syntax error in line 1 of menu file:\r;"}},
        {"a TAB after the keyword joins it to the rest", "MENUITEM\t\"X\", 905\r\n", "&Start",
         {file + ": Syntax error in line 1 of menu file:\rMENUITEM\t\"X\","}},
        {"END at the top level", "END\r\n", "&Start", {file + ": Syntax error in line 1 of menu file:\rEND"}},
        {"an item without an identifier", "MENUITEM \"Lonely\"\r\n", "&Start",
         {file + ": Identifier not found in line 1 of menu file:\rLonely"}},
        {"two STARTMENU lines, the second is the Start item", "STARTMENU\r\nSTARTMENU\r\nPOPUP \"Z\"\r\nEND\r\n",
         "&Start &Start Z", {}},
        {"HELP_BREAK before a POPUP", "HELP_BREAK\r\nPOPUP \"H\"\r\nEND\r\n", "|H &Start", {}},
        {"an item clears HELP_BREAK", "HELP_BREAK\r\nMENUITEM \"C\", 905\r\nPOPUP \"H\"\r\nEND\r\n", "C[905] H &Start", {}},
        {"the former name in a caption becomes the current one, its accelerator kept",
         "POPUP \"&Kaldrith\"\r\nMENUITEM \"About KALDRITH\\tF1\", 905\r\nMENUITEM \"Kald&rith help\", 908\r\nEND\r\n",
         "&Korvane{About Korvane\tF1[905] Ko&rvane help[908]} &Start", {}},
        {"its other spellings too", "POPUP \"Kal-drith &tools\"\r\nEND\r\n", "Korvane &tools &Start", {}},
        {"a caption without the former name stays as written", "POPUP \"&Kal drit\"\r\nEND\r\n", "&Kal drit &Start", {}},
        {"an open submenu gives no menu", "POPUP \"A\"\r\nMENUITEM \"C\", 905\r\n", "none",
         {file + ": Missing END_POPUP after line 2 of menu file:\r"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        reports.clear();
        EXPECT_EQ(Load(r.text), r.menu);
        EXPECT_EQ(reports, r.reports);
    }
}

TEST_F(MenuFileTest, NestingCancelAndLongLines)
{
    // Ten levels are allowed. The eleventh POPUP is refused and opens nothing, so ten END lines
    // close the rest; one more would be an END at the top level.
    std::string deep;
    for (int i = 1; i <= 11; ++i)
        deep += "POPUP \"" + std::to_string(i) + "\"\r\n";
    for (int i = 1; i <= 10; ++i)
        deep += "END\r\n";
    EXPECT_EQ(Load(deep), "1{2{3{4{5{6{7{8{9{10}}}}}}}}} &Start");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "C:\\prog\\language\\t.mnu: Syntax error in line 11 of menu file:\rPOPUP");
    // Cancel gives up: no menu, and no further report.
    reports.clear();
    answers = {IDCANCEL};
    // Both lines are faulty, so a single report shows that loading stopped at the first.
    EXPECT_EQ(Load("BOGUS\r\nALSO_BOGUS\r\n"), "none");
    EXPECT_EQ(reports.size(), 1u);
    // A line is cut at 511 bytes, never inside a character.
    std::string caption;
    // Each character added takes two bytes, which makes 260 characters or 520 bytes, more than a
    // line can hold.
    while (caption.size() < 520)
        caption += "\xC3\xA9";
    reports.clear();
    EXPECT_EQ(Load("POPUP \"" + caption + "\r\nEND\r\n").substr(0, 2), "\xC3\xA9");
    // Eight bytes before the caption: byte 511 would be the first half of a character.
    const std::string shown = Load("POPUP  \"" + caption + "\r\nEND\r\n");
    // The caption has no blank, so the first one found is the one Draw puts before "&Start".
    const std::string popup = shown.substr(0, shown.find(' '));
    EXPECT_EQ(popup.size() % 2, 0u);
    // 511 less the 8 bytes before the caption leaves 503, which is odd. The half character at the
    // end is dropped, leaving 502 bytes or 251 whole characters.
    EXPECT_EQ(popup.size(), 511u - 8u - 1u);
    // A missing file or command list gives no menu and no message.
    reports.clear();
    TMenuItem* start = nullptr;
    EXPECT_EQ(LoadMenuFile(0, "missing.mnu", "C:\\prog\\korvane.inc", start, nullptr), nullptr);
    // t.mnu is still there from the loads above, so here the command list is the one thing that is
    // missing.
    EXPECT_EQ(LoadMenuFile(0, "t.mnu", "C:\\prog\\none.inc", start, nullptr), nullptr);
    EXPECT_TRUE(reports.empty());
}

}  // namespace
