// Find Files and the saved searches as a user reaches them in the window: the search keys and
// menu item, the dialog driven by keys, and the saved searches used as a selection, a panel filter
// and a colour filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/filelist.h"
#include "foundation/settings.h"
#include "mainwin/mainwin.h"
#include "mainwin/realform.h"
#include "platform/host/hostpath.h"
#include "tools/findfiledlg.h"
#include "platform/win16/profile.h"
#include "tools/findfiledlg.h"
#include "viewer/viewedfiles.h"

namespace {

using realform::Stroke;
using NameList = std::vector<std::string>;

class FindFilesByKeys : public RealFormTest {
protected:
    static void SaveSearch(const std::string& name, const std::string& mask, const std::string& flags)
    {
        WritePrivateProfileString("searches", (name + "_SearchFor").c_str(), mask.c_str(), SettingsFilePath);
        WritePrivateProfileString("searches", (name + "_SearchFlags").c_str(), flags.c_str(), SettingsFilePath);
    }
    void AnswerMask(const char* mask)
    {
        std::vector<Stroke> strokes = {Stroke(Qt::Key_End)};
        for (int i = 0; i < 40; ++i)
            strokes.emplace_back(Qt::Key_Backspace);
        strokes.emplace_back(mask);
        strokes.emplace_back(Qt::Key_Return);
        AnswerNextDialog(strokes);
    }
};

// Gray+ with ">name" selects what the saved search finds: here C sources larger than 3 bytes.
TEST_F(FindFilesByKeys, GrayPlusWithASavedSearchSelectsByItsCriteria)
{
    Write("left/big.c", "12345");
    Write("left/small.c", "1");
    Write("left/big.h", "12345");
    Start();
    SaveSearch("bigc", "*.c", "0||||||1|3|0||0000|");
    AnswerMask(">bigc");
    Press(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(SelectedNames(LeftPanel), (NameList{"big.c"}));
    AnswerMask("<*.h");
    Press(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(SelectedNames(LeftPanel), (NameList{"big.c", "big.h"})) << "a raw mask list";
}

}  // namespace

namespace {

// A colour filter naming a saved search colours the rows it takes from the start on.
TEST_F(FindFilesByKeys, AColourFilterWithASavedSearchColoursItsRows)
{
    Write("left/big.c", "12345");
    Write("left/small.c", "1");
    SaveSearch("bigc", "*.c", "0||||||1|3|0||0000|");
    WritePrivateProfileString("Colors", "ColorFilter1", ">bigc", SettingsFilePath);
    WritePrivateProfileString("Colors", "ColorFilter1Color", "255", SettingsFilePath);
    Start();
    Press(Qt::Key_R, Qt::ControlModifier);
    const tfilecollection* list = PanelState[LeftPanel].FileList.get();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->At(RowOf(LeftPanel, "big.c"))->CachedColor, 255);
    EXPECT_EQ(list->At(RowOf(LeftPanel, "small.c"))->CachedColor, -2);
}

}  // namespace

namespace {

using NameList2 = std::vector<std::string>;

// Alt+F7, a mask typed, Enter searches the folder, Alt+L feeds the hits to the active panel.
TEST_F(FindFilesByKeys, AltF7SearchesAFolderAndFeedsTheHitsToThePanel)
{
    Write("left/a.txt", "alpha");
    Write("left/sub/b.txt", "beta");
    Write("left/c.doc", "gamma");
    Start();
    AnswerNextDialog({Stroke("*.txt"), Stroke(Qt::Key_Return), Stroke(Qt::Key_L, Qt::AltModifier)});
    Press(Qt::Key_F7, Qt::AltModifier);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(PanelState[LeftPanel].ResultListMark, 1);
    NameList2 names = Names(LeftPanel);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (NameList2{"c:\\left\\a.txt", "c:\\left\\sub\\b.txt"}));
}

}  // namespace

namespace {

// Archives searched for a text: the hit inside a ZIP is taken with Enter (Go to file), which opens
// the archive in the panel with the cursor on the member.
TEST_F(FindFilesByKeys, TextInsideAnArchiveAndGoToFileOpensTheArchiveAtTheMember)
{
    Write("pack/sub/notes.txt", "a needle in the hay");
    Write("pack/other.txt", "only hay");
    Write("left/plain.txt", "no such word");
    RunToolIn("pack", "zip -qr '" + Host("left/arc.zip") + "' sub other.txt");
    Start();
    // The mask, a click on the archives box and on the text box, Tab into the text, Enter to
    // search, Enter on the first hit.
    AnswerNextDialog({Stroke("*.txt"), Stroke::Click("Search archives (all except for UC2)"),
                      Stroke::Click("Find text:"), Stroke(Qt::Key_Tab), Stroke("needle"), Stroke(Qt::Key_Return),
                      Stroke(Qt::Key_Return)});
    Press(Qt::Key_F7, Qt::AltModifier);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(PanelPath(LeftPanel), "c:\\left\\arc.zip\\sub");
    const int cursor = PanelState[LeftPanel].CursorIndex;
    ASSERT_GE(cursor, 0);
    EXPECT_EQ(LastNamePart(Names(LeftPanel).at(static_cast<std::size_t>(cursor))), "notes.txt");
}

// F3 on a hit inside an archive views a copy of the member unpacked into the temporary folder,
// handed to the viewer as temporary (it deletes the copy when done).
TEST_F(FindFilesByKeys, F3OnAHitInsideAnArchiveViewsAnUnpackedCopy)
{
    Write("pack/sub/notes.txt", "a needle in the hay");
    RunToolIn("pack", "zip -qr '" + Host("left/arc.zip") + "' sub");
    Start();
    AnswerNextDialog({Stroke("*.txt"), Stroke::Click("Search archives (all except for UC2)"),
                      Stroke::Click("Find text:"), Stroke(Qt::Key_Tab), Stroke("needle"), Stroke(Qt::Key_Return),
                      Stroke(Qt::Key_F3), Stroke(Qt::Key_Return)});
    Press(Qt::Key_F7, Qt::AltModifier);
    EXPECT_EQ(UnusedAnswers(), 0u);
    const std::vector<std::string> viewed = ViewedTexts();
    ASSERT_EQ(viewed.size(), 1u);
    ASSERT_EQ(viewed[0].substr(0, 1), "\t") << "the copy's folder is temporary";
    EXPECT_EQ(LastNamePart(viewed[0]), "notes.txt");
    const auto copy = kvhost::HostPathOf(viewed[0].substr(1));
    ASSERT_TRUE(copy.has_value());
    std::ifstream in(*copy);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a needle in the hay");
    EXPECT_EQ(PanelPath(LeftPanel), "c:\\left\\arc.zip\\sub") << "the dialog stayed open for Go to file";
    CloseViewers();
    EXPECT_FALSE(copy && std::filesystem::exists(*copy)) << "the viewer deleted its copy";
}

}  // namespace

namespace {

// Go to file leaves the panel as the user's own way into the archive does: the same folder and
// rows (a member of a folder inside an archive keeps its inner path, "sub\\notes.txt", and the row
// shows the part after the last backslash), with the cursor on the member.
TEST_F(FindFilesByKeys, GoToFileInAnArchiveShowsWhatEnteringItByKeysShows)
{
    Write("pack/sub/notes.txt", "a needle in the hay");
    Write("pack/sub/aaa.txt", "hay");
    RunToolIn("pack", "zip -qr '" + Host("left/arc.zip") + "' sub");
    Start();
    CursorTo("arc.zip");
    Press(Qt::Key_Return);
    CursorTo("sub");
    Press(Qt::Key_Return);
    const std::string byKeysPath = PanelPath(LeftPanel);
    const NameList2 byKeys = Names(LeftPanel);
    ASSERT_NE(RowOf(LeftPanel, "sub\\notes.txt"), -1);
    Press(Qt::Key_Backspace);
    Press(Qt::Key_Backspace);
    ASSERT_EQ(PanelPath(LeftPanel), "c:\\left");
    AnswerNextDialog({Stroke("*.txt"), Stroke::Click("Search archives (all except for UC2)"),
                      Stroke::Click("Find text:"), Stroke(Qt::Key_Tab), Stroke("needle"), Stroke(Qt::Key_Return),
                      Stroke(Qt::Key_Return)});
    Press(Qt::Key_F7, Qt::AltModifier);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(PanelPath(LeftPanel), byKeysPath);
    EXPECT_EQ(Names(LeftPanel), byKeys);
    EXPECT_EQ(PanelState[LeftPanel].ResultListMark, 0) << "rows show the name part, not the whole stored name";
    EXPECT_EQ(GetCursorIndex(LeftPanel), RowOf(LeftPanel, "sub\\notes.txt"));
}

// A double click on a hit that is not the selected one goes to that hit.
TEST_F(FindFilesByKeys, ADoubleClickOnAnotherHitGoesToThatFile)
{
    Write("left/one.txt", "1");
    Write("left/two.txt", "2");
    Start();
    std::string chosen;
    AnswerNextDialog({Stroke("*.txt"), Stroke(Qt::Key_Return), Stroke::Do([&chosen](QWidget* dialog) {
                          auto* list = realform::ControlOf<TCustomListBox>(dialog, "id_ResultBox");
                          ASSERT_NE(list, nullptr);
                          ASSERT_EQ(list->Count(), 3) << "the status row and two hits";
                          ASSERT_EQ(list->ItemIndex(), 1) << "the first hit is selected";
                          const auto* form = dynamic_cast<const TFindFile*>(list->Owner());
                          ASSERT_NE(form, nullptr);
                          chosen = form->ResultRowText(2);
                          const TRect row = list->ItemRect(2);
                          const QPoint at((row.left + row.right) / 2 + 2, (row.top + row.bottom) / 2 + 2);
                          QTest::mouseDClick(list->Widget(), Qt::LeftButton, Qt::NoModifier, at);
                      })});
    Press(Qt::Key_F7, Qt::AltModifier);
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(PanelPath(LeftPanel), "c:\\left");
    const int cursor = PanelState[LeftPanel].CursorIndex;
    ASSERT_GE(cursor, 0);
    EXPECT_EQ(Names(LeftPanel).at(static_cast<std::size_t>(cursor)), LastNamePart(chosen));
}

}  // namespace

namespace {

// Ctrl+F12, the Define button: a new saved search is made in the define window (mask typed,
// Save, its name confirmed) and the panel is then filtered by it.
TEST_F(FindFilesByKeys, DefineInTheFilterDialogMakesASavedSearchThatFiltersThePanel)
{
    Write("left/one.c", "1");
    Write("left/two.h", "2");
    Write("left/three.c", "3");
    Start();
    std::vector<Stroke> filter = {Stroke(Qt::Key_End)};
    for (int i = 0; i < 20; ++i)
        filter.emplace_back(Qt::Key_Backspace);
    filter.emplace_back(">csources");
    filter.push_back(Stroke::Click("Define..."));
    filter.emplace_back(Qt::Key_Return);
    AnswerNextDialog(filter);
    AnswerNextDialog({Stroke("*.c"), Stroke::Click("Save")});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    Press(Qt::Key_F12, Qt::ControlModifier);
    EXPECT_EQ(UnusedAnswers(), 0u);
    char mask[64];
    GetPrivateProfileString("searches", "csources_SearchFor", "", mask, sizeof mask, SettingsFilePath);
    EXPECT_STREQ(mask, "*.c");
    NameList names = Names(LeftPanel);
    names.erase(std::remove(names.begin(), names.end(), ".."), names.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (NameList{"one.c", "three.c"}));
}

}  // namespace

namespace {

// With entries selected in the active panel the search looks only in them: a selected folder is
// walked, a selected file tested, the rest left alone.
TEST_F(FindFilesByKeys, WithASelectionOnlyTheSelectedEntriesAreSearched)
{
    Write("left/in/a.txt");
    Write("left/in/deep/b.txt");
    Write("left/out/c.txt");
    Write("left/top.txt");
    Write("left/skip.txt");
    Start();
    CursorTo("in");
    Press(Qt::Key_Insert);
    CursorTo("top.txt");
    Press(Qt::Key_Insert);
    AnswerNextDialog({Stroke("*.txt"), Stroke(Qt::Key_Return), Stroke(Qt::Key_L, Qt::AltModifier)});
    Press(Qt::Key_F7, Qt::AltModifier);
    EXPECT_EQ(UnusedAnswers(), 0u);
    NameList names = Names(LeftPanel);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (NameList{"c:\\left\\in\\a.txt", "c:\\left\\in\\deep\\b.txt", "c:\\left\\top.txt"}));
}

}  // namespace

namespace {

// The Find Files window opens where the user left it, with the size it was given; the two spin
// buttons of the Advanced page count the numbers beside them up and down (not below 0).
TEST_F(FindFilesByKeys, TheWindowOpensWhereItWasLeftAndTheSpinButtonsCount)
{
    Start();
    auto findForm = [] {
        for (int i = Screen->FormCount() - 1; i >= 0; --i)
            if (auto* f = dynamic_cast<TFindFile*>(Screen->Forms(i)))
                return f;
        return static_cast<TFindFile*>(nullptr);
    };
    QRect left;
    AnswerNextDialog({Stroke::Do([&left](QWidget* dialog) {
                          dialog->setGeometry(37, 29, dialog->width() + 60, dialog->height());
                          left = dialog->geometry();
                      }),
                      Stroke(Qt::Key_Escape)});
    Press(Qt::Key_F7, Qt::AltModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    QRect shown;
    std::vector<std::string> counted;
    auto click = [](TControl* spin, bool up) {
        QWidget* w = spin->Widget();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() / 2, up ? 2 : w->height() - 3));
    };
    AnswerNextDialog({Stroke::Do([&shown](QWidget* dialog) { shown = dialog->geometry(); }),
                      Stroke(Qt::Key_Tab, Qt::ControlModifier), Stroke::Click("File size:"),
                      Stroke::Click("Not older than:"), Stroke::Do([&](QWidget*) {
                          TFindFile* f = findForm();
                          ASSERT_NE(f, nullptr);
                          click(f->id_SizeScroll, true);
                          click(f->id_SizeScroll, true);
                          click(f->id_SizeScroll, false);
                          counted.push_back(f->id_SizeEdit->Text());
                          click(f->id_DelayScroll, false);
                          click(f->id_DelayScroll, false);
                          counted.push_back(f->id_DelayEdit->Text());
                      }),
                      Stroke(Qt::Key_Escape)});
    Press(Qt::Key_F7, Qt::AltModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(shown, left) << "opened where it was left";
    EXPECT_EQ(counted, (NameList{"2", "0"}));
}

}  // namespace
