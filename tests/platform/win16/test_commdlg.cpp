// The open dialog's filter rule for programs and the colour dialog, as the program meets them.
#include "platform/win16/commdlg.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/host/hostpath.h"
#include "testworld.h"

namespace fs = std::filesystem;

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "test_commdlg";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class CommDlg : public kvtest::WorldTest {
protected:
    std::string Make(const std::string& name, const std::string& bytes, bool executable)
    {
        const std::string path = TheWorld().WriteFile(name, bytes);
        fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
        return path;
    }
};

// "*.exe" lists a program without an extension (an ELF image or a "#!" script that may run); a
// plain file without one, or one that may not run, stays out; other patterns match by name.
TEST_F(CommDlg, AnExeFilterAlsoListsProgramsWithoutExtension)
{
    struct Row {
        const char* name;
        const char* bytes;
        bool executable;
        const char* patterns;
        bool listed;
    };
    const Row rows[] = {
        {"tool", "\x7f" "ELF....", true, "*.exe", true},
        {"script", "#!/bin/sh\n", true, "*.EXE;*.com", true},
        {"notes", "plain text", true, "*.exe", false},
        {"locked", "#!/bin/sh\n", false, "*.exe", false},
        {"tool2", "\x7f" "ELF....", true, "*.mnu", false},
        {"setup.EXE", "MZ", false, "*.exe", true},
        {"menu.mnu", "x", false, "*.mnu", true},
        {"with.dot", "#!/bin/sh\n", true, "*.exe", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = Make(row.name, row.bytes, row.executable);
        EXPECT_EQ(kvwin::FilterListsFile(row.patterns, path), row.listed);
    }
}

// The open dialog itself, filtered "*.exe", shows the program without extension beside setup.exe
// and hides the text file.
TEST_F(CommDlg, TheOpenDialogFilteredExeShowsTheProgramWithoutExtension)
{
    App();
    const std::string prog = fs::relative(TheWorld().Home(), TheWorld().Root()).string() + "/prog/";
    Make(prog + "tool", "#!/bin/sh\n", true);
    Make(prog + "setup.exe", "MZ", false);
    Make(prog + "readme", "text", false);
    std::set<std::string> shown;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QAbstractItemView* view = dialog->findChild<QAbstractItemView*>("listView");
        ASSERT_NE(view, nullptr);
        seen = QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) >= 2; }, 5000);
        QTest::qWait(100);
        for (int i = 0; i < view->model()->rowCount(view->rootIndex()); ++i)
            shown.insert(view->model()->index(i, 0, view->rootIndex()).data().toString().toStdString());
        dialog->reject();
    });
    char file[260] = "";
    const std::string folder = kvhost::WindowsPathOf(TheWorld().Home() + "/prog").value_or("");
    OPENFILENAME record{};
    record.lStructSize = sizeof record;
    record.lpstrFilter = "Programs\0*.exe\0";
    record.nFilterIndex = 1;
    record.lpstrFile = file;
    record.nMaxFile = sizeof file;
    record.lpstrInitialDir = folder.c_str();
    EXPECT_FALSE(GetOpenFileName(&record)) << "cancelled";
    EXPECT_TRUE(seen);
    EXPECT_EQ(shown, (std::set<std::string>{"setup.exe", "tool"}));
}

// ChooseColor starts from the given colour with CC_RGBINIT, answers the chosen one and hands the
// sixteen custom colours in and back out; Cancel answers FALSE.
TEST_F(CommDlg, ChooseColorPassesTheStartAndTheCustomColours)
{
    App();
    DWORD custom[16];
    for (DWORD& c : custom)
        c = 0xFFFFFF;
    custom[3] = 0x0000FF;
    CHOOSECOLOR record{};
    record.lStructSize = sizeof record;
    record.rgbResult = 0x00FF00;
    record.lpCustColors = custom;
    record.Flags = CC_RGBINIT | CC_FULLOPEN;
    QColor startSeen;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        startSeen = dialog->currentColor();
        EXPECT_EQ(QColorDialog::customColor(3), QColor(255, 0, 0));
        QColorDialog::setCustomColor(5, QColor(0, 0, 255));
        dialog->setCurrentColor(QColor(1, 2, 3));
        dialog->accept();
    });
    EXPECT_TRUE(ChooseColor(&record));
    EXPECT_EQ(startSeen, QColor(0, 255, 0));
    EXPECT_EQ(record.rgbResult, 0x030201u);
    EXPECT_EQ(custom[5], 0xFF0000u) << "the custom colour the user set comes back";
    EXPECT_EQ(custom[3], 0x0000FFu);
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(ChooseColor(&record));
}

}  // namespace
