// The program's dialogs as a user opens them, at the default dialog font and at a 12 point one
// chosen on the Font page, on a 1366 x 768 and a 1024 x 600 screen: no caption is wider than its
// control (measured in the control's own font, in the room its style leaves the text), no control
// leaves its parent or covers a sibling, a list's rows are as high as its font, the title fits the
// frame, the dialog lies on the screen with its title bar, and the edit a dialog opens with has
// its whole text selected, so that typing replaces it.
#include "realform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

#include <map>
#include <sstream>

#include "config/confall.h"
#include "foundation/generalmisc.h"
#include "foundation/mainmsgs.h"
#include "foundation/translate.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/listbox.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win16/commdlg.h"
#include "platform/win16/profile.h"
#include "remote/ftpproto.h"
#include "remote/ftpsession.h"
#include "remote/recording_transport.h"
#include "tools/cmpmain.h"

using realform::Stroke;

namespace {

struct ScreenSize {
    int width;
    int height;
};

TForm* FormOf(const QWidget* window)
{
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i)->Widget() == window)
            return Screen->Forms(i);
    return nullptr;
}

std::string Where(const TControl& c)
{
    return (c.Name.empty() ? std::string("(unnamed)") : c.Name) + " \"" + c.Caption() + "\"";
}

std::string Sizes(int need, int room)
{
    return " needs " + std::to_string(need) + ", has " + std::to_string(room);
}

// The width the text a control draws takes, and the width its style leaves for it; need 0 for a
// control whose text does not count.
struct TextRoom {
    int need = 0;
    int room = 0;
};

TextRoom MarkedRoom(const QAbstractButton& b, QStyle::SubElement element)
{
    QStyleOptionButton opt;
    opt.initFrom(&b);
    opt.text = b.text();
    const QRect contents = b.style()->subElementRect(element, &opt, &b);
    return {b.fontMetrics().size(Qt::TextShowMnemonic, b.text()).width(), std::min(contents.right() + 1, b.width()) - contents.left()};
}

TextRoom RoomOf(const TControl& c)
{
    const QWidget* w = c.Widget();
    if (auto* b = qobject_cast<const QPushButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        return {b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width(),
                b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width()};
    }
    if (auto* b = qobject_cast<const QCheckBox*>(w))
        return MarkedRoom(*b, QStyle::SE_CheckBoxContents);
    if (auto* b = qobject_cast<const QRadioButton*>(w))
        return MarkedRoom(*b, QStyle::SE_RadioButtonContents);
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->wordWrap() || l->text().isEmpty())
            return {};
        int widest = 0;
        for (const QString& line : l->text().split('\n'))
            widest = std::max(widest, l->fontMetrics().horizontalAdvance(line));
        return {widest, l->contentsRect().width()};
    }
    if (auto* box = qobject_cast<const QComboBox*>(w)) {
        if (box->isEditable() || box->currentText().isEmpty())
            return {};
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        opt.currentText = box->currentText();
        return {box->fontMetrics().horizontalAdvance(box->currentText()),
                box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box).width()};
    }
    if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        if (g->title().isEmpty())
            return {};
        return {g->fontMetrics().size(Qt::TextShowMnemonic, g->title()).width(), g->width()};
    }
    if (auto* s = dynamic_cast<const TSpeedButton*>(&c)) {
        if (c.Caption().empty())
            return {};
        const int glyph = s->Glyph().isNull() ? 0 : s->Glyph().width() / std::max(1, s->NumGlyphs) + s->Spacing;
        return {QFontMetrics(c.Font().ToQFont()).horizontalAdvance(QString::fromStdString(StripAccelChars(c.Caption()))),
                c.Width() - glyph};
    }
    return {};
}

std::string Box(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

bool PlacedByParent(const TControl& c)
{
    return dynamic_cast<const TPage*>(&c) != nullptr && dynamic_cast<const TNotebook*>(c.Parent()) != nullptr;
}

void ControlFaults(const TWinControl& parent, std::vector<std::string>& faults)
{
    std::vector<const TControl*> shown;
    for (int i = 0; i < parent.ControlCount(); ++i) {
        const TControl* c = parent.Controls(i);
        if (!c->Widget()->isVisible())
            continue;
        const TextRoom t = RoomOf(*c);
        if (t.need > 0 && t.need > t.room)
            faults.push_back("text cut: " + Where(*c) + Sizes(t.need, t.room));
        const QRect r = c->Widget()->geometry();
        if (!parent.Widget()->rect().contains(r))
            faults.push_back("leaves its parent " + Where(parent) + ": " + Where(*c) + " at " + Box(r) + " in " +
                             Box(parent.Widget()->rect()));
        if (auto* list = dynamic_cast<const TCustomListBox*>(c)) {
            const int font = QFontMetrics(list->Font().ToQFont()).height();
            if (list->ItemHeight() < font)
                faults.push_back("rows cut: " + Where(*c) + Sizes(font, list->ItemHeight()));
        }
        if (auto* w = dynamic_cast<const TWinControl*>(c))
            ControlFaults(*w, faults);
        if (PlacedByParent(*c))
            continue;
        for (const TControl* s : shown)
            if (s->Widget()->geometry().intersects(r))
                faults.push_back("overlap: " + Where(*s) + " at " + Box(s->Widget()->geometry()) + " and " + Where(*c) +
                                 " at " + Box(r));
        shown.push_back(c);
    }
}

// The frame a desktop draws around a window's client area: at least the forms' frame, and a title
// bar above the client (a desktop that learns its frame once the window is mapped draws it there).
QRect TitleBarFrame(const QWidget& window)
{
    const QRect client = window.geometry(), known = window.frameGeometry();
    return client.adjusted(-std::max(FormFrameX, client.left() - known.left()), -std::max(FormCaptionY, client.top() - known.top()),
                           std::max(FormFrameX, known.right() - client.right()), std::max(FormFrameX, known.bottom() - client.bottom()));
}

// What is wrong with the layout of a dialog that is up; empty when nothing is.
std::vector<std::string> LayoutFaults(QWidget* window)
{
    std::vector<std::string> faults;
    int width = 0, height = 0;
    kvwin::TestScreenSize(width, height);
    const QRect screen(0, 0, width, height);
    TForm* form = FormOf(window);
    if (!screen.contains(TitleBarFrame(*window)))
        faults.push_back("off the screen (its title bar too): " + Box(TitleBarFrame(*window)));
    if (form == nullptr)
        return faults;
    QFont title = QApplication::font();
    title.setBold(true);
    // The title needs its text beside the system menu's icon and the close box.
    const int titleNeed = QFontMetrics(title).horizontalAdvance(window->windowTitle()) + 2 * FormCaptionY;
    if (titleNeed > form->Width())
        faults.push_back("title cut: \"" + window->windowTitle().toStdString() + "\"" + Sizes(titleNeed, form->Width()));
    ControlFaults(*form, faults);
    return faults;
}

// The edit a dialog opens with (a drop-down combo box's edit too) holds its whole text selected.
std::vector<std::string> FirstEditFaults(QWidget* window)
{
    QWidget* focus = window->focusWidget();
    auto* edit = qobject_cast<QLineEdit*>(focus);
    if (auto* box = qobject_cast<QComboBox*>(focus); box != nullptr && box->isEditable())
        edit = box->lineEdit();
    if (edit == nullptr || edit->text().isEmpty() || edit->selectedText() == edit->text())
        return {};
    return {"the first edit's text \"" + edit->text().toStdString() + "\" is not selected (\"" +
            edit->selectedText().toStdString() + "\" is)"};
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::ostringstream out;
    for (const std::string& l : lines)
        out << "\n  " << l;
    return out.str();
}

class DialogFit : public RealFormTest {
protected:
    void SetUp() override
    {
        RealFormTest::SetUp();
        kvwin::SetScreenSizeForTests(1366, 768);
        Write("left/a.txt", std::string(3000, 'a'));
        Write("left/b.txt", "b");
        Write("left/c.sfv", "a.txt 12345678\r\n");
        Write("left/d.001", "d");
        Write("right/a.txt", "other");
    }
    void TearDown() override
    {
        kvwin::SetFontDialogHook(nullptr);
        RealFormTest::TearDown();
    }

    // A look at the dialog that is up, noted under its name; `opening`: as it opened, before any key.
    Stroke Look(const std::string& name, bool opening = true)
    {
        return Stroke::Do([this, name, opening](QWidget* dialog) { Note(name, dialog, opening); });
    }
    void Note(const std::string& name, QWidget* dialog, bool opening = true)
    {
        seen[name] = LayoutFaults(dialog);
        if (opening)
            for (const std::string& fault : FirstEditFaults(dialog))
                seen[name].push_back(fault);
        seenTitle[name] = dialog->windowTitle().toStdString();
    }

    // The 12 point dialog font, chosen as a user does: the Font page's dialog font button, the font
    // dialog's choice, OK.
    void ChooseDialogFont(int points)
    {
        static LOGFONT chosen;
        chosen = LOGFONT{};
        chosen.lfHeight = -MulDiv(points, 96, 72);
        chosen.lfWeight = 400;
        // A face other than the design font's: the dialog font counts as set by its name.
        std::strncpy(chosen.lfFaceName, "DejaVu Sans", LF_FACESIZE - 1);
        kvwin::SetFontDialogHook([](const kvwin::FontDialogRequest&) -> std::optional<LOGFONT> { return chosen; });
        std::vector<Stroke> strokes(static_cast<size_t>(PageFont), Stroke(Qt::Key_Tab, Qt::ControlModifier));
        strokes.push_back(Stroke::Do([](QWidget* dialog) {
            auto* d = dynamic_cast<TDLGCONFIGALL*>(FormOf(dialog));
            ASSERT_NE(d, nullptr);
            QWidget* w = d->ChangeFont3->Widget();
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        }));
        strokes.push_back(Stroke::Click("OK"));
        AnswerNextDialog(strokes);
        ChooseMenuItem('O', "Options...");
        ASSERT_EQ(UnusedAnswers(), 0u);
        ASSERT_EQ(DialogFont.size, points) << "the Font page set the dialog font";
    }

    struct Way {
        std::string name;
        std::function<void()> open;
        const char* cursor = "a.txt";
        std::vector<Stroke> extra = {};   // steps inside the dialog, its looks among them
        std::vector<Stroke> nested = {Stroke(Qt::Key_Escape)};   // the answer to a dialog it opens
    };

    // Opens each dialog, looks at it and closes it with Esc (a window without a modal loop with
    // Alt+F4); every Options page is looked at on the way through them with Ctrl+Tab.
    void Walk()
    {
        auto menu = [this](char letter, const char* item) { return [this, letter, item] { ChooseMenuItem(letter, item); }; };
        auto key = [this](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { return [this, k, m] { Press(k, m); }; };
        std::vector<Stroke> optionPages;
        for (int page = 0; page < OptionPageCount; ++page) {
            if (page > 0)
                optionPages.push_back(Stroke(Qt::Key_Tab, Qt::ControlModifier));
            optionPages.push_back(Look("Options page " + std::to_string(page), page == 0));
        }
        const std::vector<Way> ways = {
            // Compare, then Synchronize: the dialog that starts the synchronisation opens over it.
            {"Synchronize Dirs", menu('C', "Synchronize Dirs..."), "a.txt",
             {Look("Synchronize Dirs"), Stroke::Click("Compare"), Stroke::Do([](QWidget* dialog) {
                  const auto* window = dynamic_cast<TCmpForm*>(FormOf(dialog));
                  ASSERT_NE(window, nullptr);
                  EXPECT_TRUE(QTest::qWaitFor([window] { return window->Sync.Entries && window->Sync.BusyState == 0; }, 5000))
                      << "the compare ends";
              }),
              Stroke::Click("Synchronize..."),
              Stroke(Qt::Key_F4, Qt::AltModifier)},
             {Look("Synchronize start"), Stroke(Qt::Key_Escape)}},
            {"Copy (F5)", key(Qt::Key_F5)},
            {"Move (F6)", key(Qt::Key_F6)},
            {"Make dir (F7)", key(Qt::Key_F7)},
            {"Delete (F8)", key(Qt::Key_F8)},
            {"Find Files (Alt+F7)", key(Qt::Key_F7, Qt::AltModifier)},
            {"Change Attributes", menu('F', "Change Attributes...")},
            {"Pack", menu('F', "Pack...")},
            {"Multi-Rename", menu('F', "Multi-Rename Tool...")},
            {"Compare By Content", menu('F', "Compare By Content...")},
            {"Split File", menu('F', "Split File...")},
            {"Combine Files", menu('F', "Combine Files..."), "d.001"},
            {"Encode File", menu('F', "Encode File (MIME,UUE,XXE)...")},
            {"Create CRC Checksums", menu('F', "Create CRC Checksums (SFV Format)...")},
            {"Verify CRC Checksums", menu('F', "Verify CRC Checksums (From SFV Files)"), "c.sfv"},
            {"Associate With", menu('F', "Associate With...")},
            {"Select Group", menu('M', "Select Group...")},
            // The Esc that may come while the dialog reads the drive's tree stops the read only;
            // the next one closes the dialog.
            {"CD Tree", menu('C', "CD Tree..."), "a.txt", {Look("CD Tree"), Stroke(Qt::Key_Escape)}},
            {"System Information", menu('C', "System Information...")},
            {"FTP Connect", menu('N', "FTP Connect...")},
            {"FTP New Connection", menu('N', "FTP New Connection...")},
            {"PORT Connection", menu('N', "PORT Connection To Other PC...")},
            {"Custom filter", menu('W', "Custom...")},
            {"Unpack Specific Files", menu('F', "Unpack Specific Files...")},
            {"Decode File", menu('F', "Decode File (MIME,UUE,XXE,BinHex)...")},
            {"Calculate Occupied Space", menu('F', "Calculate Occupied Space...")},
            {"Unselect Group", menu('M', "Unselect Group...")},
            {"Volume Label", menu('C', "Volume Label...")},
            {"Options", menu('O', "Options..."), "a.txt", optionPages},
            {"Button Bar", menu('O', "Button Bar...")},
        };
        for (const Way& w : ways) {
            SCOPED_TRACE(w.name);
            CursorTo(w.cursor);
            std::vector<Stroke> strokes = w.extra;
            if (strokes.empty())
                strokes.push_back(Look(w.name));
            strokes.push_back(Stroke(Qt::Key_Escape));
            AnswerNextDialog(strokes);
            AnswerNextDialog(w.nested);   // a question the Esc may bring, or a dialog it opens
            const size_t looked = seen.size();
            w.open();
            ForgetUnusedAnswers();
            BackToMainForm();
            if (seen.size() == looked)
                LookAtOpenWindow(w.name);
        }
        // Each dialog was looked at: every Options page, and the dialog over the compare window.
        std::vector<std::string> expected = {"Synchronize start"};
        for (const Way& w : ways)
            if (w.name != "Options")
                expected.push_back(w.name);
        for (int page = 0; page < OptionPageCount; ++page)
            expected.push_back("Options page " + std::to_string(page));
        for (const std::string& name : expected)
            EXPECT_EQ(seen.count(name), 1u) << name << " was looked at";
    }

    // The main window active again, as a user's click on it makes it (a window that set it aside, or
    // a box that closed, may leave no window active).
    void BackToMainForm()
    {
        QWidget* top = Korvane->Widget()->window();
        if (QApplication::activeWindow() == top)
            return;
        top->showNormal();
        top->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(top, 5000)) << "the main form becomes active again";
        Settle();
    }

    // The newest window of the program other than the main form that is up; nullptr when none is.
    static TForm* NewestWindow()
    {
        for (int i = Screen->FormCount() - 1; i >= 0; --i)
            if (Screen->Forms(i) != Korvane && Screen->Forms(i)->Widget()->isVisible())
                return Screen->Forms(i);
        return nullptr;
    }

    // A window the program opened without a modal loop (the compare and rename tools): looked at,
    // then closed with Alt+F4.
    void LookAtOpenWindow(const std::string& name)
    {
        TForm* f = NewestWindow();
        if (f == nullptr) {
            ADD_FAILURE() << name << " opened no window";
            return;
        }
        Note(name, f->Widget());
        QTest::keyClick(realform::WindowOf(f->Widget()), Qt::Key_F4, Qt::AltModifier);
        Settle();
    }

    void ExpectAllFit(const std::string& font)
    {
        for (const auto& [name, faults] : seen)
            EXPECT_TRUE(faults.empty()) << font << ": " << name << " (\"" << seenTitle[name] << "\")" << Joined(faults);
    }

    std::map<std::string, std::vector<std::string>> seen;
    std::map<std::string, std::string> seenTitle;
};

// The walk on each screen.
class DialogWalk : public DialogFit, public ::testing::WithParamInterface<ScreenSize> {
protected:
    void SetUp() override
    {
        DialogFit::SetUp();
        kvwin::SetScreenSizeForTests(GetParam().width, GetParam().height);
    }
};

TEST_P(DialogWalk, EveryDialogFitsItsTextsAtTheDefaultFont)
{
    Start();
    Walk();
    ExpectAllFit("default font");
}

TEST_P(DialogWalk, EveryDialogFitsItsTextsAtATwelvePointDialogFont)
{
    Start();
    ChooseDialogFont(12);
    Walk();
    ExpectAllFit("12 point");
}

INSTANTIATE_TEST_SUITE_P(Screens, DialogWalk, ::testing::Values(ScreenSize{1366, 768}, ScreenSize{1024, 600}),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// Find Files grows by its result list when a search ends: on a low screen, at the 12 point dialog
// font, the grown dialog would be higher than the screen and is held within it instead of running
// past its bottom, and its result list still shows a few whole rows.
TEST_F(DialogFit, FindFilesGrownByItsResultsStaysOnALowScreen)
{
    kvwin::SetScreenSizeForTests(1024, 600);
    Start();
    ChooseDialogFont(12);
    bool resultsShown = false;
    int wholeRows = 0;
    AnswerNextDialog({Stroke("*.txt"), Stroke(Qt::Key_Return), Stroke::Do([&](QWidget* dialog) {
                          const auto* panel = realform::ControlOf<TPanel>(dialog, "id_ResultPanel");
                          resultsShown = panel != nullptr && panel->Widget()->isVisible();
                          if (auto* box = realform::ControlOf<TCustomListBox>(dialog, "id_ResultBox"))
                              wholeRows = box->ClientHeight() / box->ItemHeight();
                          Note("Find Files with results", dialog, false);
                      }),
                      Stroke(Qt::Key_L, Qt::AltModifier)});
    Press(Qt::Key_F7, Qt::AltModifier);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_TRUE(resultsShown);
    EXPECT_GE(wholeRows, 3) << "whole rows of results";
    ExpectAllFit("12 point");
}

// The connection toolbar at a 12 point window font: its labels and its button hold their texts,
// its box and its log lines are as high as the font, and nothing leaves the bar; the panels start
// below it.
TEST_F(DialogFit, TheConnectionToolbarHoldsItsTextsAtATwelvePointWindowFont)
{
    char section[64] = {};
    GetScreenSizeSection(section);
    WritePrivateProfileString(section, "FontNameWindow", "DejaVu Sans", SettingsFilePath);
    WritePrivateProfileString(section, "FontSizeWindow", "12", SettingsFilePath);
    Start();
    SetTransportFactory([](TransportKind) {
        return std::unique_ptr<TProtoFtp>(std::make_unique<kvtest::RecordingTransport>());
    });
    ASSERT_TRUE(CreateSlotConnection(0, Korvane->Handle(), false, false));
    SendMessage(Korvane->Handle(), WM_FTPLOGLINE, 0, reinterpret_cast<LPARAM>("230 logged in"));
    CreateFtpToolbar();
    Settle();
    ASSERT_NE(FtpToolbar.bar, nullptr);
    std::vector<std::string> faults;
    ControlFaults(*FtpToolbar.bar, faults);
    const int line = QFontMetrics(FtpToolbar.modeBox->Font().ToQFont()).height();
    if (FtpToolbar.modeBox->Height() < line + 4)
        faults.push_back("the box is lower than its text" + Sizes(line + 4, FtpToolbar.modeBox->Height()));
    EXPECT_TRUE(faults.empty()) << Joined(faults);
    EXPECT_GE(Korvane->LeftPanel->Top(), FtpToolbar.bar->Top() + FtpToolbar.bar->Height());
    FreeSlotConnection(0);
    SetTransportFactory(nullptr);
}

// Find Files placed where the user left it at the top edge of the screen ([screen section]
// SearchX, SearchY=0): at the default and the 12 point dialog font, on each screen, it opens with its
// title bar on the screen.
TEST_P(DialogWalk, FindFilesStoredAtTheScreensTopOpensWithItsTitleBarOnTheScreen)
{
    for (const int points : {0, 12}) {
        SCOPED_TRACE(std::to_string(points) + " point");
        Start();
        if (points != 0)
            ChooseDialogFont(points);
        char section[64] = {};
        GetScreenSizeSection(section);
        WritePrivateProfileString(section, "SearchX", "100", SettingsFilePath);
        WritePrivateProfileString(section, "SearchY", "0", SettingsFilePath);
        QRect frame;
        AnswerNextDialog({Stroke::Do([&frame](QWidget* dialog) { frame = TitleBarFrame(*dialog); }), Stroke(Qt::Key_Escape)});
        Press(Qt::Key_F7, Qt::AltModifier);
        EXPECT_EQ(UnusedAnswers(), 0u);
        EXPECT_TRUE(QRect(0, 0, GetParam().width, GetParam().height).contains(frame)) << Box(frame);
        EXPECT_LE(frame.top(), 0) << "it stays at the top";
        EndProgram();
    }
}

// The main window at a 12 point window font: the drive box's field is as high as its text, the
// function-key buttons hold their labels inside the window, and the menus that drop down from the
// menu bar, the popup menus and the message boxes over the window are in the window's font.
TEST_F(DialogFit, AtATwelvePointWindowFontTheDriveBoxKeysMenusAndBoxesTakeTheFont)
{
    kvwin::SetScreenSizeForTests(1024, 600);
    char section[64] = {};
    GetScreenSizeSection(section);
    WritePrivateProfileString(section, "FontNameWindow", "DejaVu Sans", SettingsFilePath);
    WritePrivateProfileString(section, "FontSizeWindow", "12", SettingsFilePath);
    Start();
    const int line = QFontMetrics(Korvane->Font().ToQFont()).height();
    ASSERT_GT(line, QFontMetrics(QApplication::font()).height()) << "the window font is larger than the desktop's";
    std::vector<std::string> faults;
    for (TComboBox* drives : {Korvane->LeftDrives, Korvane->RightDrives}) {
        auto* box = qobject_cast<QComboBox*>(drives->Widget());
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        const int field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box).height();
        if (field < QFontMetrics(box->font()).height())
            faults.push_back("drive box cut: " + Where(*drives) + Sizes(QFontMetrics(box->font()).height(), field));
    }
    for (TControl* key : {static_cast<TControl*>(Korvane->idbList), static_cast<TControl*>(Korvane->idbCopy),
                          static_cast<TControl*>(Korvane->idbExit)}) {
        if (key->Height() < line + 4)
            faults.push_back("key label cut: " + Where(*key) + Sizes(line + 4, key->Height()));
        const QPoint bottom = key->Widget()->mapTo(Korvane->Widget(), QPoint(0, key->Height()));
        if (bottom.y() > Korvane->ClientHeight())
            faults.push_back("key below the window: " + Where(*key));
    }
    EXPECT_TRUE(faults.empty()) << Joined(faults);

    // The File menu, dropped down from the bar.
    Press(Qt::Key_F, Qt::AltModifier);
    auto* fileMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(fileMenu, nullptr);
    EXPECT_EQ(QFontMetrics(fileMenu->font()).height(), line) << "the File menu";
    QTest::keyClick(fileMenu, Qt::Key_Escape);
    QTest::keyClick(fileMenu, Qt::Key_Escape);
    Settle();
    // The hotlist's popup (Ctrl+D).
    int popupLine = 0;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&popupLine, &watch] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            watch.stop();
            popupLine = QFontMetrics(menu->font()).height();
            QTest::keyClick(menu, Qt::Key_Escape);
        }
    });
    watch.start();
    Press(Qt::Key_D, Qt::ControlModifier);
    watch.stop();
    EXPECT_EQ(popupLine, line) << "the hotlist's popup";
    // The question before a delete (F8).
    int boxLine = 0;
    CursorTo("b.txt");
    AnswerNextDialog({Stroke::Do([&boxLine](QWidget* dialog) {
                          if (auto* label = dialog->findChild<QLabel*>("qt_msgbox_label"))
                              boxLine = QFontMetrics(label->font()).height();
                      }),
                      Stroke(Qt::Key_Escape)});
    Press(Qt::Key_F8);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(boxLine, line) << "the delete question";
    EXPECT_TRUE(Exists("left/b.txt"));
}

}  // namespace
