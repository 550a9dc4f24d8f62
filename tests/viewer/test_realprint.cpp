// Printing a file list as a user does: the File menu's "File list..." and "File list with
// subdirs...", the print preview answered by keys and mouse, Qt's print dialog with the PDF
// printer, and the PDF read back with pdftotext and pdfinfo.
#include "mainwin/realform.h"

#include <QPrintDialog>

#include <regex>

#include "panels/treedlg.h"
#include "platform/host/platformini.h"
#include "platform/vcl/printers.h"
#include "viewer/printit.h"

namespace {

using realform::Stroke;

class RealPrint : public RealFormTest {
protected:
    void SetUp() override
    {
        RealFormTest::SetUp();
        pdf = Host("out.pdf");
    }
    // The keys that answer Qt's print dialog: the output file typed, then Print.
    std::vector<Stroke> PrintToFile(std::vector<Stroke> before = {}) const
    {
        std::vector<Stroke> s = std::move(before);
        s.insert(s.end(), {Stroke(Qt::Key_F, Qt::AltModifier), Stroke(Qt::Key_A, Qt::ControlModifier),
                           Stroke(pdf.c_str()), Stroke::Click("Print")});
        return s;
    }
    std::string Text() const { return kvtest::ToolOutput("pdftotext -layout '" + pdf + "' - 2>&1"); }
    // The text in the order it was drawn: column by column when a sheet holds several.
    std::string DrawnText() const { return kvtest::ToolOutput("pdftotext -raw '" + pdf + "' - 2>&1"); }
    int Pages() const
    {
        const std::string info = kvtest::ToolOutput("pdfinfo '" + pdf + "' 2>/dev/null");
        const size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    }
    // The sheet headers' "Page p/t" in order.
    static std::vector<std::pair<int, int>> Headers(const std::string& text)
    {
        std::vector<std::pair<int, int>> out;
        const std::regex header(R"(- Page (\d+)/(\d+))");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), header); it != std::sregex_iterator(); ++it)
            out.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
        return out;
    }
    // Each name appears once and after the one before it.
    static void ExpectOnceInOrder(const std::string& text, const std::vector<std::string>& names)
    {
        size_t at = 0;
        for (const std::string& name : names) {
            const std::regex word("(^|[^A-Za-z0-9_.])" + std::regex_replace(name, std::regex(R"([.])"), R"(\.)") +
                                  "($|[^A-Za-z0-9_.])");
            const auto count = std::distance(std::sregex_iterator(text.begin(), text.end(), word), std::sregex_iterator());
            EXPECT_EQ(count, 1) << name;
            const size_t found = text.find(name, at);
            EXPECT_NE(found, std::string::npos) << name << " after the one before";
            if (found != std::string::npos)
                at = found;
        }
    }
    // A panel of files, all selected; the number of sheets the list prints on.
    void StartWithSelectedFiles(int count)
    {
        for (int i = 1; i <= count; ++i)
            Write("left/" + Numbered(i));
        Start();
        ChooseMenuItem('M', "Select All");
        ASSERT_EQ(SelectedNames(LeftPanel).size(), static_cast<size_t>(count));
    }
    // Runs an action on the print preview once it is up (its answer queued as no keys).
    void WhenPreviewUp(std::function<void(TPrintDlg&)> action)
    {
        previewWatcher = std::make_unique<QTimer>();
        previewWatcher->setInterval(5);
        QObject::connect(previewWatcher.get(), &QTimer::timeout, [this, action] {
            for (int i = Screen->FormCount() - 1; i >= 0; --i) {
                auto* dlg = dynamic_cast<TPrintDlg*>(Screen->Forms(i));
                if (dlg == nullptr || !dlg->Widget()->isVisible() || dlg->InModal == 0)
                    continue;
                previewWatcher->stop();
                action(*dlg);
                return;
            }
        });
        previewWatcher->start();
    }
    std::unique_ptr<QTimer> previewWatcher;
    static std::string Numbered(int i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "f%03d.txt", i);
        return name;
    }
    std::string pdf;
};

TEST_F(RealPrint, FileListOfAHundredFiftyFilesPrintsEveryNameOnSheetsWithHeaders)
{
    std::vector<std::string> names;
    for (int i = 1; i <= 150; ++i) {
        names.push_back(Numbered(i));
        Write("left/" + names.back());
    }
    Start();
    ChooseMenuItem('M', "Select All");
    ASSERT_EQ(SelectedNames(LeftPanel).size(), 150u);
    AnswerNextDialog({Stroke::Click("Print..."), Stroke(Qt::Key_Escape)});
    AnswerNextDialog(PrintToFile());
    ChooseMenuItem('F', "File list...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string text = Text();
    ExpectOnceInOrder(DrawnText(), names);
    const auto headers = Headers(text);
    ASSERT_EQ(static_cast<int>(headers.size()), Pages()) << text;
    for (size_t i = 0; i < headers.size(); ++i)
        EXPECT_EQ(headers[i], std::make_pair(static_cast<int>(i) + 1, Pages()));
    EXPECT_NE(text.find("c:\\left\\ - Page 1/"), std::string::npos) << "the header names the folder: " << text;
}

TEST_F(RealPrint, PagesTwoToThreePrintOnlyThoseSheets)
{
    StartWithSelectedFiles(400);
    AnswerNextDialog({Stroke::Click("Print..."), Stroke(Qt::Key_Escape)});
    AnswerNextDialog(PrintToFile({Stroke::Click("Options >>"), Stroke::Click("Pages from"), Stroke(Qt::Key_Tab),
                                  Stroke("2"), Stroke(Qt::Key_Tab), Stroke("3")}));
    ChooseMenuItem('F', "File list...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    const std::string text = Text();
    EXPECT_EQ(Pages(), 2);
    const auto headers = Headers(text);
    ASSERT_EQ(headers.size(), 2u) << text;
    EXPECT_EQ(headers[0].first, 2);
    EXPECT_EQ(headers[1].first, 3);
    EXPECT_GE(headers[0].second, 4);
    EXPECT_EQ(text.find(Numbered(1)), std::string::npos) << "sheet 1 is not printed";
}

TEST_F(RealPrint, SelectionPrintsTheSheetShown)
{
    StartWithSelectedFiles(400);
    // The preview shows the next sheet on a click of its scroll arrow; then Print.
    int shown = 0;
    AnswerNextDialog({});
    WhenPreviewUp([&](TPrintDlg& dlg) {
        QWidget* arrows = dlg.ScrollBar1->Widget();
        QTest::mouseClick(arrows, Qt::LeftButton, Qt::NoModifier, QPoint(arrows->width() / 2, arrows->height() - 3));
        shown = dlg.ShownSheet();
        realform::ClickButton(dlg.Widget(), "Print...");
        realform::SendStroke(realform::WindowOf(dlg.Widget()), Stroke(Qt::Key_Escape));
    });
    // The range's radio buttons are chosen with the arrow keys: all, from-to, the selection.
    AnswerNextDialog(PrintToFile({Stroke::Click("Options >>"), Stroke::Click("Print all"), Stroke(Qt::Key_Down),
                                  Stroke(Qt::Key_Down)}));
    ChooseMenuItem('F', "File list...");
    EXPECT_EQ(shown, 2);
    const auto headers = Headers(Text());
    EXPECT_EQ(Pages(), 1);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].first, 2);
}

TEST_F(RealPrint, ManualDuplexPrintsFrontsThenBacksAsTwoDocuments)
{
    StartWithSelectedFiles(400);
    AnswerNextDialog({Stroke::Click("Duplex"), Stroke::Click("Print..."), Stroke(Qt::Key_Escape)});
    AnswerNextDialog(PrintToFile());
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // print the front pages
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the pages are back in the printer
    ChooseMenuItem('F', "File list...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    const auto fronts = Headers(Text());
    ASSERT_GE(fronts.size(), 2u);
    const int sheets = fronts[0].second;
    ASSERT_GE(sheets, 4);
    for (size_t i = 0; i < fronts.size(); ++i)
        EXPECT_EQ(fronts[i].first, static_cast<int>(2 * i + 1));
    EXPECT_EQ(static_cast<int>(fronts.size()), (sheets + 1) / 2);
    const std::string backs = kvtest::ToolOutput("pdftotext -layout '" + Host("out-back.pdf") + "' - 2>&1");
    const auto backHeaders = Headers(backs);
    ASSERT_EQ(static_cast<int>(backHeaders.size()), sheets / 2) << backs;
    for (size_t i = 0; i < backHeaders.size(); ++i)
        EXPECT_EQ(backHeaders[i].first, static_cast<int>(2 * i + 2));
}

TEST_F(RealPrint, CancelInThePrintDialogLeavesNoDocument)
{
    StartWithSelectedFiles(20);
    AnswerNextDialog({Stroke::Click("Print..."), Stroke(Qt::Key_Escape)});
    AnswerNextDialog({Stroke(Qt::Key_Escape)});
    ChooseMenuItem('F', "File list...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_FALSE(std::filesystem::exists(pdf));
    for (const auto& e : std::filesystem::directory_iterator(world.home))
        EXPECT_EQ(e.path().filename().string().find(".kvprint"), std::string::npos) << "no work folder stays";
}

TEST_F(RealPrint, FileListWithSubdirsPrintsTheFilesOfTheLevelsAndMask)
{
    for (const char* f : {"left/top.txt", "left/top.doc", "left/a/x.txt", "left/a/y.doc", "left/a/deep/z.txt",
                          "left/b/w.txt"})
        Write(f);
    Start();
    // The folders and files marked with Insert, from the first row below "..".
    Press(Qt::Key_Home);
    Press(Qt::Key_Down);
    for (int i = 0; i < 4; ++i)
        Press(Qt::Key_Insert);
    ASSERT_EQ(SelectedNames(LeftPanel).size(), 4u);
    // Levels 1, mask *.txt.
    AnswerNextDialog({Stroke(Qt::Key_Home), Stroke(Qt::Key_End, Qt::ShiftModifier), Stroke("1"), Stroke(Qt::Key_Tab),
                      Stroke(Qt::Key_Home), Stroke(Qt::Key_End, Qt::ShiftModifier), Stroke("*.txt"),
                      Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke::Click("Print..."), Stroke(Qt::Key_Escape)});
    AnswerNextDialog(PrintToFile());
    ChooseMenuItem('F', "File list with subdirs...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    const std::string text = Text();
    // What find -maxdepth 2 -name '*.txt' lists below the folder.
    const std::string found = RunToolIn("left", "find . -maxdepth 2 -name '*.txt' | sort");
    std::vector<std::string> names;
    for (size_t at = 0; at < found.size();) {
        const size_t end = found.find('\n', at);
        const std::string path = found.substr(at, end - at);
        names.push_back(path.substr(path.find_last_of('/') + 1));
        at = end == std::string::npos ? found.size() : end + 1;
    }
    ASSERT_EQ(names.size(), 3u) << found;
    for (const std::string& name : names)
        EXPECT_NE(text.find(name), std::string::npos) << name << "\n" << text;
    EXPECT_EQ(text.find("z.txt"), std::string::npos) << "two levels down is too deep";
    EXPECT_EQ(text.find("y.doc"), std::string::npos) << "the mask leaves it out";
    EXPECT_EQ(static_cast<int>(Headers(text).size()), Pages());
}

TEST_F(RealPrint, TreeDialogsPrintButtonPrintsTheTree)
{
    Write("left/alpha/deep/x.txt");
    Write("left/beta/y.txt");
    Start();
    AnswerNextDialog({});  // the tree dialog: its keys come once it lists the tree
    AnswerNextDialog({Stroke::Click("Print..."), Stroke(Qt::Key_Escape)});
    AnswerNextDialog(PrintToFile());
    bool answered = false;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (int i = Screen->FormCount() - 1; i >= 0 && !answered; --i) {
            auto* tree = dynamic_cast<TCHANGETREEDLG*>(Screen->Forms(i));
            if (tree == nullptr || !tree->Widget()->isVisible() || tree->TreeListbox->Count() == 0)
                continue;
            answered = true;
            realform::ClickButton(tree->Widget(), "Print...");
            realform::SendStroke(realform::WindowOf(tree->Widget()), Stroke(Qt::Key_Escape));
        }
    });
    watcher.start();
    Press(Qt::Key_F10, Qt::AltModifier);
    EXPECT_TRUE(answered);
    EXPECT_EQ(UnusedAnswers(), 0u);
    const std::string text = Text();
    for (const char* folder : {"alpha", "deep", "beta"})
        EXPECT_NE(text.find(folder), std::string::npos) << folder << "\n" << text;
    EXPECT_LT(text.find("alpha"), text.find("deep"));
    EXPECT_LT(text.find("deep"), text.find("beta"));
}

TEST_F(RealPrint, WithoutPrintersTheCommandWarnsAndOpensNothing)
{
    Write("left/a.txt");
    ASSERT_TRUE(kvhost::WritePlatformValue("Printers", "PdfPrinter", "0"));
    Start();
    if (!Printer()->Printers().empty())
        GTEST_SKIP() << "this system has print queues";
    AnswerNextDialog({Stroke(Qt::Key_Return)});
    ChooseMenuItem('F', "File list...");
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_EQ(answeredTexts.size(), 1u);
    EXPECT_NE(answeredTexts[0].find("No printers configured!"), std::string::npos) << answeredTexts[0];
}

}  // namespace
