// Printing a file list as a user does: the File menu's "File list..." and "File list with
// subdirs...", the print preview answered by keys and mouse, Qt's print dialog with the PDF
// printer, and the PDF read back with pdftotext and pdfinfo.
#include "mainwin/realform.h"

#include <QPrintDialog>

#include <regex>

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
    std::string pdf;
};

std::string Numbered(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "f%03d.txt", i);
    return name;
}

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
    ExpectOnceInOrder(text, names);
    const auto headers = Headers(text);
    ASSERT_EQ(static_cast<int>(headers.size()), Pages()) << text;
    for (size_t i = 0; i < headers.size(); ++i)
        EXPECT_EQ(headers[i], std::make_pair(static_cast<int>(i) + 1, Pages()));
    EXPECT_NE(text.find("c:\\left\\ - Page 1/"), std::string::npos) << "the header names the folder: " << text;
}

}  // namespace
