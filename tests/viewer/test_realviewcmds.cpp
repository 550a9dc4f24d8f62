// The viewer window's settings and its Configure, Print, Print setup, Save as and Save position
// commands as a user meets them: a viewer window opened over a file, its menu chosen with Alt and
// the keys, the dialogs answered by keys and clicks, the PDF printer read back with pdftotext and
// pdfinfo, the saved files and [Lister] read back from the disk.
#include "viewer/viewerform.h"
#include "viewer/printworld.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <filesystem>
#include <regex>
#include <sstream>
#include <sys/stat.h>

#include "config/confall.h"
#include "mainwin/ftpbar.h"
#include "foundation/settings.h"
#include "foundation/startup.h"
#include "platform/host/platformini.h"
#include "platform/host/safeopen.h"
#include "platform/vcl/placement.h"
#include "platform/vcl/printers.h"
#include "platform/win16/profile.h"
#include "viewer/listunit.h"
#include "viewer/lstcnf.h"
#include "viewer/prnform.h"
#include "viewer/viewsettings.h"

namespace {

using realform::Stroke;

class RealViewerCommands : public RealViewerForm {
protected:
    void SetUp() override
    {
        RealViewerForm::SetUp();
        pdf = Host("out.pdf");
    }
    void TearDown() override
    {
        kvhost::SetWriteFaultForTests(-1);
        RealViewerForm::TearDown();
    }
    // Opens a viewer window on a file of the left panel with F3, as a user does; its pane, drawn.
    TLister* View(const std::string& name)
    {
        CursorTo(name);
        Press(Qt::Key_F3);
        TLister* v = nullptr;
        WaitFor([&v] {
            v = ViewerWindowList.empty() ? nullptr : ListerOfWindow(ViewerWindowList.back());
            return v != nullptr && !v->paintedLines.empty() && v->Focused();
        });
        return v;
    }
    // Alt and the menu's letter in the viewer window, Down to the item, Enter.
    void ViewerMenu(char letter, const std::string& item)
    {
        PressInFocusWindow(static_cast<Qt::Key>(Qt::Key_A + (std::toupper(letter) - 'A')), Qt::AltModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            PressInFocusWindow(Qt::Key_Down);
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        }
        ASSERT_NE(menu, nullptr) << "Alt+" << letter << " opened no menu";
        auto shown = [menu] { return menu->activeAction() ? menu->activeAction()->text().remove('&').toStdString() : ""; };
        for (int i = 0; i < 60 && shown().rfind(item, 0) != 0; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_EQ(shown().substr(0, item.size()), item);
        QTest::keyClick(menu, Qt::Key_Return);
        Settle();
    }
    static std::string Lister(const char* key)
    {
        char text[64] = "";
        GetPrivateProfileString("Lister", key, "<none>", text, sizeof text, SettingsFilePath);
        return text;
    }
    static void SetLister(const char* key, const char* value)
    {
        WritePrivateProfileString("Lister", key, value, SettingsFilePath);
    }
    static std::string Lines(int count, const char* word)
    {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += std::string(word) + std::to_string(i) + "\r\n";
        return s;
    }
    // The keys that answer Qt's print dialog: the output file typed, then Print.
    std::vector<Stroke> PrintToFile(std::vector<Stroke> before = {}) const
    {
        std::vector<Stroke> s = std::move(before);
        s.insert(s.end(), {Stroke(Qt::Key_F, Qt::AltModifier), Stroke(Qt::Key_A, Qt::ControlModifier),
                           Stroke(pdf.c_str()), Stroke::Click("Print")});
        return s;
    }
    std::string PdfText() const { return kvtest::ToolOutput("pdftotext -layout '" + pdf + "' - 2>&1"); }
    int Pages() const
    {
        const std::string info = kvtest::ToolOutput("pdfinfo '" + pdf + "' 2>/dev/null");
        const size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    }
    // The keys that answer the save dialog: the name typed over the proposed one, then Enter.
    static std::vector<Stroke> SaveAs(const std::string& name, std::string* proposed = nullptr)
    {
        return {Stroke::Do([proposed](QWidget* dialog) {
                    if (proposed == nullptr)
                        return;
                    for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
                        if (e->objectName() == "fileNameEdit")
                            *proposed = e->text().toStdString();
                }),
                Stroke(Qt::Key_A, Qt::ControlModifier), Stroke(name.c_str()), Stroke(Qt::Key_Return)};
    }
    std::vector<std::string> FolderNames(const std::string& rel) const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Host(rel)))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void CheckMargins(bool offsetPrinter);
    std::string pdf;
};

// ---- settings ----

// The text width is held within 2..512; without the key the line breaks at 81 characters.
TEST_F(RealViewerCommands, TheTextWidthIsHeldWithinItsRange)
{
    const struct {
        const char* value;
        size_t shown;
    } cases[] = {{nullptr, 81}, {"1000", 512}, {"0", 2}, {"40", 40}};
    Write("left/long.txt", std::string(600, 'x') + "\r\n");
    Start();
    for (const auto& c : cases) {
        SetLister("textwidth", c.value);
        TLister* v = View("long.txt");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->paintedLines[0].size(), c.shown) << (c.value ? c.value : "absent");
        PressInFocusWindow(Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([] { return QGuiApplication::focusWindow() == realform::WindowOf(Korvane->Widget()); }));
    }
    // Wrap off: 256 characters whatever the text width says.
    SetLister("textwidth", "1000");
    TLister* v = View("long.txt");
    ASSERT_NE(v, nullptr);
    PressInFocusWindow(Qt::Key_W);
    EXPECT_TRUE(WaitFor([v] { return !v->paintedLines.empty() && v->paintedLines[0].size() == 256u; }));
}

// No [Lister] at all: the system's window colours, the selection in them swapped, links dark blue.
TEST_F(RealViewerCommands, WithoutListerTheColoursAreTheSystemsAndSwappedForTheSelection)
{
    Write("left/a.txt", "text\r\n");
    SetLister("BgColor", "0");
    Start();
    WritePrivateProfileString("Lister", nullptr, nullptr, SettingsFilePath);
    ASSERT_NE(View("a.txt"), nullptr);
    const TListerColors& c = ListerColors();
    EXPECT_EQ(c.BgColor, static_cast<std::int32_t>(ColorToRGB(clWindow)));
    EXPECT_EQ(c.FgColor, static_cast<std::int32_t>(ColorToRGB(clWindowText)));
    EXPECT_EQ(c.BgSelColor, c.FgColor);
    EXPECT_EQ(c.FgSelColor, c.BgColor);
    EXPECT_EQ(c.LinkColor, 0x800000);
}

// A black background without a selected-text colour: selected text is black on the text colour.
TEST_F(RealViewerCommands, ABlackBackgroundGivesBlackSelectedText)
{
    Write("left/a.txt", "text\r\n");
    Start();
    SetLister("BgColor", "0");
    SetLister("FgColor", "65535");
    ASSERT_NE(View("a.txt"), nullptr);
    EXPECT_EQ(ListerColors().FgSelColor, 0);
    EXPECT_EQ(ListerColors().BgSelColor, 65535);
}

// The options dialog's colour page: the viewer's background chosen there shows in an open viewer
// at once.
TEST_F(RealViewerCommands, AViewerColourChangedInTheOptionsShowsInAnOpenViewer)
{
    Write("left/a.txt", "text\r\n");
    Start();
    TLister* v = View("a.txt");
    ASSERT_NE(v, nullptr);
    // A point of the background well below the one line of text.
    const auto corner = [v] {
        const QImage image = v->Widget()->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    EXPECT_NE(corner(), QColor(255, 0, 0));
    const auto options = [] {
        for (int i = Screen->FormCount() - 1; i >= 0; --i)
            if (auto* d = dynamic_cast<TDLGCONFIGALL*>(Screen->Forms(i)))
                return d;
        return static_cast<TDLGCONFIGALL*>(nullptr);
    };
    // The third of the viewer's colours is its background; the sixth entry of the list is red.
    const auto pick = [options](TComboBox* TDLGCONFIGALL::*member, int downs) {
        return Stroke::Do([options, member, downs](QWidget*) {
            QWidget* w = (options()->*member)->Widget();
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Home);
            for (int i = 0; i < downs; ++i)
                QTest::keyClick(w, Qt::Key_Down);
        });
    };
    std::vector<Stroke> keys(PageColor, Stroke(Qt::Key_Tab, Qt::ControlModifier));
    keys.insert(keys.end(), {pick(&TDLGCONFIGALL::id_OtherName, 2), pick(&TDLGCONFIGALL::id_OtherColor, 5),
                             Stroke::Click("OK")});
    AnswerNextDialog(keys);
    // The user goes back to the main window, the viewer stays open.
    QWidget* main = Korvane->Widget()->window();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main, 5000));
    Press(Qt::Key_O, Qt::AltModifier);
    Press(Qt::Key_Return);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Lister("BgColor"), "255");
    EXPECT_EQ(ListerColors().BgColor, 255);
    EXPECT_TRUE(WaitFor([&] { return corner() == QColor(255, 0, 0); })) << corner().name().toStdString();
}

// The options dialog's "Configure internal viewer..." opens "Configure Lister".
TEST_F(RealViewerCommands, TheOptionsDialogOpensConfigureLister)
{
    Start();
    std::vector<Stroke> keys(PageOperation, Stroke(Qt::Key_Tab, Qt::ControlModifier));
    keys.push_back(Stroke::Do([](QWidget*) {
        for (int i = Screen->FormCount() - 1; i >= 0; --i)
            if (auto* d = dynamic_cast<TDLGCONFIGALL*>(Screen->Forms(i))) {
                QTest::mouseClick(d->Button2->Widget(), Qt::LeftButton);
                return;
            }
    }));
    keys.push_back(Stroke(Qt::Key_Escape));
    AnswerNextDialog(keys);
    AnswerNextDialog({Stroke::Click("Cancel")});
    Press(Qt::Key_O, Qt::AltModifier);
    Press(Qt::Key_Return);
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_GE(answeredTitles.size(), 2u);
    EXPECT_EQ(answeredTitles[1], "Configure Lister");
}

// W once in a viewer: the program's end writes Wrap=0, and a viewer opened afterwards starts
// without Wrap; W twice writes nothing.
TEST_F(RealViewerCommands, WrapIsWrittenAtTheEndAfterOneToggleNotAfterTwo)
{
    for (int toggles : {1, 2}) {
        SCOPED_TRACE(toggles);
        Write("left/a.txt", std::string(100, 'w') + "\r\n");
        Start();
        TLister* v = View("a.txt");
        ASSERT_NE(v, nullptr);
        for (int i = 0; i < toggles; ++i)
            PressInFocusWindow(Qt::Key_W);
        PressInFocusWindow(Qt::Key_Escape);
        TLister* second = View("a.txt");
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->paintedLines[0].size(), toggles == 1 ? 100u : 81u) << "the second window shares Wrap";
        EXPECT_EQ(second->Form()->Item("Wraponoff")->Checked, toggles != 1);
        RunExitProcs();
        EXPECT_EQ(Lister("Wrap"), toggles == 1 ? "0" : "<none>");
        TearDown();
        SetUp();
    }
}

// Save position writes the window's normal rectangle, and Maximized; a maximised window keeps its
// normal rectangle.
TEST_F(RealViewerCommands, SavePositionWritesTheNormalRectangleAndReadsBackTheSame)
{
    Write("left/a.txt", "text\r\n");
    Start();
    TLister* v = View("a.txt");
    ASSERT_NE(v, nullptr);
    v->Form()->SetBounds(70, 90, 500, 300);
    Settle();
    WINDOWPLACEMENT placement;
    ASSERT_TRUE(GetWindowPlacement(v->Form()->Handle(), &placement));
    const RECT normal = placement.rcNormalPosition;
    ViewerMenu('O', "Save position");
    EXPECT_EQ(Lister("Maximized"), "0");
    EXPECT_EQ(Lister("x"), std::to_string(normal.left));
    EXPECT_EQ(Lister("y"), std::to_string(normal.top));
    EXPECT_EQ(Lister("dx"), std::to_string(normal.right - normal.left));
    EXPECT_EQ(Lister("dy"), std::to_string(normal.bottom - normal.top));
    RECT read{};
    ASSERT_TRUE(SavedListerPosition(read));
    EXPECT_EQ(read.left, normal.left);
    EXPECT_EQ(read.top, normal.top);
    EXPECT_EQ(read.right, normal.right);
    EXPECT_EQ(read.bottom, normal.bottom);

    v->Form()->SetWindowState(TWindowState::wsMaximized);
    Settle();
    ViewerMenu('O', "Save position");
    EXPECT_EQ(Lister("Maximized"), "1");
    EXPECT_EQ(Lister("dx"), std::to_string(normal.right - normal.left));
}

// ---- Configure ----

// Options > Configure: a text width of 30 typed into "Configure Lister" applies at once.
TEST_F(RealViewerCommands, ConfigureAppliesTheNewTextWidthAtOnce)
{
    Write("left/long.txt", std::string(200, 'c') + "\r\n");
    Start();
    TLister* v = View("long.txt");
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->paintedLines[0].size(), 81u);
    AnswerNextDialog({Stroke::Do([](QWidget*) {
                          for (int i = Screen->FormCount() - 1; i >= 0; --i)
                              if (auto* conf = dynamic_cast<TLISTCONF*>(Screen->Forms(i))) {
                                  QWidget* edit = conf->id_TextWidth->Widget();
                                  QTest::mouseClick(edit, Qt::LeftButton);
                                  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                                  QTest::keyClicks(edit, "30");
                                  return;
                              }
                          ADD_FAILURE() << "no Configure Lister dialog";
                      }),
                      Stroke::Click("OK")});
    ViewerMenu('O', "Configure...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Lister("textwidth"), "30");
    EXPECT_TRUE(WaitFor([v] { return !v->paintedLines.empty() && v->paintedLines[0].size() == 30u; }))
        << v->paintedLines[0].size();
}

// ---- Print setup ----

TEST_F(RealViewerCommands, PrintSetupOpensThePrintConfiguration)
{
    Write("left/a.txt", "text\r\n");
    Start();
    ASSERT_NE(View("a.txt"), nullptr);
    AnswerNextDialog({Stroke::Click("Cancel")});
    ViewerMenu('F', "Print setup...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_FALSE(answeredTitles.empty());
    EXPECT_EQ(answeredTitles.back(), "Print configuration");
}

TEST_F(RealViewerCommands, PrintSetupAndPrintWithoutPrintersWarn)
{
    for (bool setup : {true, false}) {
        SCOPED_TRACE(setup ? "Print setup" : "Ctrl+P");
        answeredTexts.clear();
        Write("left/a.txt", "text\r\n");
        ASSERT_TRUE(kvhost::WritePlatformValue("Printers", "PdfPrinter", "0"));
        Start();
        if (!Printer()->Printers().empty())
            GTEST_SKIP() << "this system has print queues";
        ASSERT_NE(View("a.txt"), nullptr);
        AnswerNextDialog({Stroke(Qt::Key_Return)});
        if (setup)
            ViewerMenu('F', "Print setup...");
        else
            PressInFocusWindow(Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(UnusedAnswers(), 0u);
        ASSERT_EQ(answeredTexts.size(), 1u);
        EXPECT_NE(answeredTexts[0].find("No printers configured!"), std::string::npos) << answeredTexts[0];
        TearDown();
        SetUp();
    }
}

// A box the viewer shows gives the keys back to the viewer, not to the main window: Ctrl+C with
// nothing selected says so, Enter closes the box, and Escape then closes the viewer.
TEST_F(RealViewerCommands, AfterABoxTheViewerKeepsTheKeys)
{
    Write("left/a.txt", "text\r\n");
    Start();
    TLister* v = View("a.txt");
    ASSERT_NE(v, nullptr);
    QPointer<QWidget> window = v->Widget()->window();
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    PressInFocusWindow(Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u) << "no box came";
    ASSERT_TRUE(WaitFor([&window] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
    EXPECT_TRUE(v->Focused());
    PressInFocusWindow(Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&window] { return window.isNull() || !window->isVisible(); }));
}

// ---- Print ----

// Five pages of numbered lines, pages 2 to 3 chosen: two pages come out, the first one's lines
// are not among them.
TEST_F(RealViewerCommands, PagesTwoToThreeOfFivePrintTwoPages)
{
    Write("left/five.txt", Lines(1000, "row"));
    Start();
    ASSERT_NE(View("five.txt"), nullptr);
    AnswerNextDialog(PrintToFile({Stroke::Click("Options >>"), Stroke::Click("Pages from"), Stroke(Qt::Key_Tab),
                                  Stroke("2"), Stroke(Qt::Key_Tab), Stroke("3")}));
    PressInFocusWindow(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_TRUE(WaitFor([this] { return std::filesystem::exists(pdf); }));
    ASSERT_EQ(Pages(), 2);
    const std::string text = PdfText();
    EXPECT_EQ(text.find("row0\n"), std::string::npos) << "page 1 is not printed";
    // Page 2 starts where page 1 ended: the rows of one page are as many as the first page held.
    std::smatch first;
    ASSERT_TRUE(std::regex_search(text, first, std::regex(R"(row(\d+))")));
    const int perPage = std::stoi(first[1]);
    EXPECT_GT(perPage, 10);
    EXPECT_NE(text.find("row" + std::to_string(3 * perPage - 1)), std::string::npos) << "page 3's last row";
    EXPECT_EQ(text.find("row" + std::to_string(3 * perPage) + "\n"), std::string::npos) << "page 4 is not printed";
}

// A selection dragged with the mouse from the middle of one line to the middle of another prints
// from its start to its end: the dialog offers the selection and it is chosen.
TEST_F(RealViewerCommands, ASelectionPrintsFromItsStartToItsEnd)
{
    Write("left/sel.txt", "alpha bravo charlie\r\ndelta echo foxtrot\r\ngolf hotel india\r\n");
    Start();
    TLister* v = View("sel.txt");
    ASSERT_NE(v, nullptr);
    QWidget* pane = v->Widget();
    const int h = v->layout.lineHeight;
    // "bravo" starts at column 6 of the first line, "hotel" ends at column 10 of the third.
    const QPoint from(static_cast<int>(ColumnX(v, 0, 6)) + 1, h / 2);
    const QPoint to(static_cast<int>(ColumnX(v, 2, 10)) + 1, 2 * h + h / 2);
    QTest::mousePress(pane, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(pane, to);
    QTest::mouseRelease(pane, Qt::LeftButton, Qt::NoModifier, to);
    Settle();
    ASSERT_GT(v->selEnd, v->selStart);
    AnswerNextDialog(PrintToFile());
    ViewerMenu('F', "Print...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_TRUE(WaitFor([this] { return std::filesystem::exists(pdf); }));
    const std::string text = PdfText();
    std::string words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words += word + " ";
    EXPECT_EQ(words, "bravo charlie delta echo foxtrot golf hotel ") << text;
}

// A picture shown in the viewer prints as one image: Ctrl+P, the file typed into the print
// dialog. At its size it comes out as large as the screen shows it (96 pixels to the inch); fitted
// to the window it fills the printable width, 170 mm of an A4 sheet with 20 mm margins. A picture
// with transparent parts is laid on white: one image, no mask beside it.
TEST_F(RealViewerCommands, APictureShownPrintsAsOneImageOfItsSize)
{
    const struct {
        const char* name;
        const char* make;  // convert's arguments before the name
        bool fit;
        int width, height;
        int ppi;  // pixels per inch on the page
    } cases[] = {
        {"green.bmp", "-size 60x40 xc:'#00c000'", false, 60, 40, 96},
        {"clear.png", "-size 68x20 xc:none -fill red -draw 'rectangle 0,0 33,19'", true, 68, 20, 10},
    };
    for (const auto& c : cases) {
        RunToolIn("left", std::string("convert ") + c.make + " " + c.name);
    }
    SetLister("IView", "1");
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetLister("ShrinkBitmap", c.fit ? "1" : "0");
        std::filesystem::remove(pdf);
        CursorTo(c.name);
        Press(Qt::Key_F3);
        TLister* v = nullptr;
        ASSERT_TRUE(WaitFor([&v] {
            v = ViewerWindowList.empty() ? nullptr : ListerOfWindow(ViewerWindowList.back());
            return v != nullptr && v->picture.Shown() && v->Focused();
        }));
        ASSERT_EQ(v->file.mode, kvviewer::kModePicture);
        AnswerNextDialog(PrintToFile());
        PressInFocusWindow(Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(UnusedAnswers(), 0u);
        ASSERT_TRUE(WaitFor([this] { return std::filesystem::exists(pdf); }));
        EXPECT_EQ(Pages(), 1);
        const std::string list = kvtest::ToolOutput("pdfimages -list '" + pdf + "' 2>&1");
        std::istringstream rows(list);
        std::vector<std::vector<std::string>> images;
        for (std::string row; std::getline(rows, row);) {
            std::istringstream words(row);
            std::vector<std::string> w;
            for (std::string word; words >> word;)
                w.push_back(word);
            if (w.size() >= 14 && std::isdigit(static_cast<unsigned char>(w[0][0])))
                images.push_back(w);
        }
        ASSERT_EQ(images.size(), 1u) << list;
        // page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...
        EXPECT_EQ(images[0][2], "image") << list;
        EXPECT_EQ(std::stoi(images[0][3]), c.width) << list;
        EXPECT_EQ(std::stoi(images[0][4]), c.height) << list;
        EXPECT_NEAR(std::stoi(images[0][12]), c.ppi, 1) << list;
        EXPECT_NEAR(std::stoi(images[0][13]), c.ppi, 1) << list;
        // Escape closes the viewer (its window goes away at once, the form later).
        QPointer<QWidget> window = v->Widget()->window();
        Key(Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([&window] { return window.isNull() || !window->isVisible(); }));
    }
}

// Cancel in the progress window while the pages are laid out: no document comes out, and the
// viewer is usable again.
TEST_F(RealViewerCommands, CancelInTheProgressWindowPrintsNothing)
{
    Write("left/long.txt", Lines(20000, "line"));
    Start();
    TLister* v = View("long.txt");
    ASSERT_NE(v, nullptr);
    bool clicked = false;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (int i = Screen->FormCount() - 1; i >= 0 && !clicked; --i)
            if (auto* progress = dynamic_cast<TPrintForm*>(Screen->Forms(i));
                progress != nullptr && progress->Widget()->isVisible()) {
                clicked = true;
                QTest::mouseClick(progress->AbortButton->Widget(), Qt::LeftButton);
            }
    });
    watch.start();
    AnswerNextDialog(PrintToFile());
    PressInFocusWindow(Qt::Key_P, Qt::ControlModifier);
    watch.stop();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_TRUE(clicked) << "the progress window was up";
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_FALSE(v->printing);
    EXPECT_TRUE(v->Form()->Enabled());
}

// The default margins of 20 mm put the text 20 mm from the sheet's left edge and from its top,
// and the last line of a full page ends within one line above the bottom margin of the printable
// height: on the PDF
// printer (its printable area the whole sheet, 254 units per inch) and on a printer of 300 units
// per inch whose printable area starts 5 mm from the left and 12.7 mm from the top (the text then
// starts 15 mm into it). The sheet's size is taken once, in millimetres.
TEST_F(RealViewerCommands, TwentyMillimetreMarginsPutTheTextTwentyMillimetresFromTheEdges)
{
    for (bool offsetPrinter : {false, true}) {
        SCOPED_TRACE(offsetPrinter ? "offset printer" : "PDF printer");
        CheckMargins(offsetPrinter);
        TearDown();
        SetUp();
    }
}

void RealViewerCommands::CheckMargins(bool offsetPrinter)
{
    Write("left/m.txt", "margin\r\n" + Lines(400, "line"));
    if (offsetPrinter)
        ASSERT_TRUE(kvhost::WritePlatformValue("Printers", "PdfPrinter", "0"));
    Start();
    if (offsetPrinter)
        printtest::AddOffsetPrinter();
    ASSERT_NE(View("m.txt"), nullptr);
    AnswerNextDialog(PrintToFile());
    ViewerMenu('F', "Print...");
    ASSERT_TRUE(WaitFor([this] { return std::filesystem::exists(pdf); }));
    const std::string bbox = kvtest::ToolOutput("pdftotext -f 1 -l 1 -bbox '" + pdf + "' - 2>&1");
    const auto mm = [](const std::string& points) { return std::stod(points) * 25.4 / 72.0; };
    std::smatch m;
    ASSERT_TRUE(std::regex_search(bbox, m, std::regex(R"re(<page width="([0-9.]+)" height="([0-9.]+)")re"))) << bbox;
    const double sheetHeight = mm(m[2]);
    ASSERT_TRUE(std::regex_search(bbox, m, std::regex(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>margin<)re"))) << bbox;
    EXPECT_NEAR(mm(m[1]), 20.0, 0.6) << bbox;
    const double top = mm(m[2]);
    EXPECT_NEAR(top, 20.0, 2.0) << "20 mm from the top";
    double lowest = 0, lineHeight = 0, previous = 0;
    const std::regex word(R"re(<word xMin="[0-9.]+" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)")re");
    for (auto it = std::sregex_iterator(bbox.begin(), bbox.end(), word); it != std::sregex_iterator(); ++it) {
        const double y = mm((*it)[1]);
        if (previous > 0 && lineHeight == 0)
            lineHeight = y - previous;
        previous = y;
        lowest = std::max(lowest, mm((*it)[2]));
    }
    ASSERT_GT(lineHeight, 1.0);
    // The page is the printer's printable height (its VERTSIZE), the margins taken off it.
    const double pageHeight = offsetPrinter ? 280.0 : sheetHeight;
    const double bottom = 20.0 + pageHeight - 40.0;
    EXPECT_LE(lowest, bottom + 0.6) << "within the bottom margin";
    EXPECT_GT(lowest, bottom - lineHeight - 0.6) << "the page is full";
}

// ---- Save as ----

// File > Save as proposes the file's name in the active panel's folder; another name gets a copy.
TEST_F(RealViewerCommands, SaveAsCopiesToTheChosenName)
{
    Write("left/a.txt", "content of a\r\n");
    Start();
    ASSERT_NE(View("a.txt"), nullptr);
    std::string proposed;
    AnswerNextDialog(SaveAs("copy.txt", &proposed));
    ViewerMenu('F', "Save as...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(proposed, "a.txt");
    EXPECT_EQ(Read("left/copy.txt"), "content of a\r\n");
    EXPECT_EQ(FolderNames("left"), (std::vector<std::string>{"a.txt", "copy.txt"}));
    // Back in the main window the panel shows the copy.
    QWidget* main = Korvane->Widget()->window();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main, 5000));
    EXPECT_TRUE(WaitFor([] { return RowOf(LeftPanel, "copy.txt") >= 0; }));
}

// An HTML page shown as text (mode 5) is saved as its text, proposed as name.htm.txt. The page's
// text file is put in place here as the window's HTML step leaves it.
TEST_F(RealViewerCommands, SaveAsOfAnHtmlPageShownAsTextWritesTheText)
{
    Write("left/page.htm", "<html><body><p>Hello <b>world</b></p></body></html>");
    Write("conv/page.txt", "Hello world\r\n");
    Start();
    TLister* v = View("page.htm");
    ASSERT_NE(v, nullptr);
    v->file.mode = kvviewer::kModeHtml;
    v->file.htmlTextFile = "c:\\conv\\page.txt";
    std::string proposed;
    AnswerNextDialog({Stroke::Do([&proposed](QWidget* dialog) {
                          for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
                              if (e->objectName() == "fileNameEdit")
                                  proposed = e->text().toStdString();
                      }),
                      Stroke(Qt::Key_Return)});
    ViewerMenu('F', "Save as...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(proposed, "page.htm.txt");
    EXPECT_EQ(Read("left/page.htm.txt"), "Hello world\r\n");
    EXPECT_EQ(Read("left/page.htm"), "<html><body><p>Hello <b>world</b></p></body></html>");
}

// Saved onto itself the file is left as it is (the same file on disk), no box comes.
TEST_F(RealViewerCommands, SaveAsOntoItselfLeavesTheFileUntouched)
{
    Write("left/a.txt", "content of a\r\n");
    Start();
    ASSERT_NE(View("a.txt"), nullptr);
    struct stat before {};
    ASSERT_EQ(stat(Host("left/a.txt").c_str(), &before), 0);
    AnswerNextDialog(SaveAs("a.txt"));
    AnswerNextDialog({Stroke::Click("Yes")});  // replace it?
    ViewerMenu('F', "Save as...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    struct stat after {};
    ASSERT_EQ(stat(Host("left/a.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(Read("left/a.txt"), "content of a\r\n");
    ASSERT_EQ(answeredTexts.size(), 1u) << "only the question whether to replace it";
    EXPECT_NE(answeredTexts[0].find("already exists"), std::string::npos) << answeredTexts[0];
}

// "A.txt" and "a.txt" are two files here: saving one onto the other copies.
TEST_F(RealViewerCommands, SaveAsOntoItsCaseTwinCopies)
{
    Write("left/A.txt", "upper\r\n");
    Write("left/a.txt", "lower\r\n");
    Start();
    ASSERT_NE(View("A.txt"), nullptr);
    AnswerNextDialog(SaveAs("a.txt"));
    AnswerNextDialog({Stroke::Click("Yes")});
    ViewerMenu('F', "Save as...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Read("left/a.txt"), "upper\r\n");
    EXPECT_EQ(Read("left/A.txt"), "upper\r\n");
}

// A full disk while saving over an existing file: "Write error!" names the target, the old file
// stays whole and no temporary file is left.
TEST_F(RealViewerCommands, AFullDiskKeepsTheOldTargetAndLeavesNoTemporaryFile)
{
    Write("left/big.txt", Lines(5000, "big"));
    Write("left/old.txt", "the old target\r\n");
    Start();
    ASSERT_NE(View("big.txt"), nullptr);
    kvhost::SetWriteFaultForTests(20000);
    AnswerNextDialog(SaveAs("old.txt"));
    AnswerNextDialog({Stroke::Click("Yes")});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    ViewerMenu('F', "Save as...");
    kvhost::SetWriteFaultForTests(-1);
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Read("left/old.txt"), "the old target\r\n");
    EXPECT_EQ(FolderNames("left"), (std::vector<std::string>{"big.txt", "old.txt"}));
    ASSERT_EQ(answeredTexts.size(), 2u) << "whether to replace it, then the error";
    EXPECT_NE(answeredTexts[1].find("Write error!"), std::string::npos) << answeredTexts[1];
    EXPECT_NE(answeredTitles.back().find("\\left\\old.txt"), std::string::npos) << answeredTitles.back();
}

// Escape held while the copy runs (Shift+Escape, which does not close the viewer): "User abort!"
// names the target, the old file stays whole, nothing else is left, and the viewer stays open.
TEST_F(RealViewerCommands, EscapeHeldDuringTheCopyKeepsTheOldTarget)
{
    Write("left/big.txt", Lines(200000, "big"));
    Write("left/old.txt", "the old target\r\n");
    Start();
    TLister* v = View("big.txt");
    ASSERT_NE(v, nullptr);
    QWindow* viewer = QGuiApplication::focusWindow();
    QTest::keyPress(viewer, Qt::Key_Escape, Qt::ShiftModifier);
    AnswerNextDialog(SaveAs("old.txt"));
    AnswerNextDialog({Stroke::Click("Yes")});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    ViewerMenu('F', "Save as...");
    QTest::keyRelease(viewer, Qt::Key_Escape, Qt::ShiftModifier);
    Settle();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Read("left/old.txt"), "the old target\r\n");
    EXPECT_EQ(FolderNames("left"), (std::vector<std::string>{"big.txt", "old.txt"}));
    ASSERT_EQ(answeredTexts.size(), 2u);
    EXPECT_NE(answeredTexts[1].find("User abort!"), std::string::npos) << answeredTexts[1];
    EXPECT_NE(answeredTitles.back().find("\\left\\old.txt"), std::string::npos) << answeredTitles.back();
    EXPECT_NE(ListerOfWindow(ViewerWindowList.back()), nullptr) << "the viewer stays open";
}

// Escape in the save dialog: nothing is written.
TEST_F(RealViewerCommands, EscapeInTheSaveDialogKeepsTheTarget)
{
    Write("left/a.txt", "new\r\n");
    Write("right/a.txt", "old\r\n");
    Start();
    ASSERT_NE(View("a.txt"), nullptr);
    AnswerNextDialog({Stroke(Qt::Key_Escape)});
    ViewerMenu('F', "Save as...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(Read("right/a.txt"), "old\r\n");
    EXPECT_EQ(FolderNames("left"), (std::vector<std::string>{"a.txt"}));
    EXPECT_NE(ViewerWindowList.size(), 0u);
    EXPECT_NE(ListerOfWindow(ViewerWindowList.back()), nullptr) << "the viewer stays open";
}

// Help > Help in the viewer window, and the Help button of its find dialog (F7): without a help
// file the box names the file it looked for.
TEST_F(RealViewerCommands, HelpInTheViewerNamesTheMissingHelpFile)
{
    Write("left/a.txt", "alpha\r\n");
    Start();
    TLister* v = View("a.txt");
    ASSERT_NE(v, nullptr);
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    ViewerMenu('H', "Help");
    // The viewer window in front again, as the desktop puts it once the box has closed (the
    // offscreen platform leaves no window active then).
    QWidget* window = v->Form()->Widget()->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 5000));
    AnswerNextDialog({Stroke::Click("Help"), Stroke(Qt::Key_Escape)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    PressInFocusWindow(Qt::Key_F7);
    EXPECT_EQ(UnusedAnswers(), 0u);
    const std::string missing = std::string("Cannot find the help file ") + HelpFilePath + ".";
    ASSERT_EQ(answeredTexts.size(), 2u);
    for (const std::string& text : answeredTexts)
        EXPECT_NE(text.find(missing), std::string::npos) << text;
}

}  // namespace
