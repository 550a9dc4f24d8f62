// The desktop's side of Associate With: the desktop's own default is shown, and mimeapps.list and
// the applications folder change only when the user ticks "Also make it the desktop's default".
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "config/associdl.h"
#include "config/desktopdefault.h"
#include "foundation/langunit.h"
#include "mainwin/realform.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/registry.h"
#include "platform/win16/shell.h"

namespace {

constexpr const char* kMimeApps =
    "# written by hand\n"
    "[Added Associations]\n"
    "text/plain=other.desktop;\n"
    "\n"
    "[Default Applications]\n"
    "image/png=viewer.desktop;\n"
    "; a comment in the group\n"
    "\n"
    "[Removed Associations]\n"
    "text/html=other.desktop;\n";

class DesktopDefault : public RealFormTest {
protected:
    void SetUp() override
    {
        RealFormTest::SetUp();
        // The world gives the user's XDG folders; the system's are the test's own.
        for (const char* name : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "PATH"}) {
            const char* v = std::getenv(name);
            saved_[name] = v != nullptr ? std::optional<std::string>(v) : std::nullopt;
        }
        // The system's MIME database stays reachable behind the test's applications.
        setenv("XDG_DATA_DIRS", (Host("xdg/system") + ":/usr/share").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", Host("xdg/sysconfig").c_str(), 1);
        setenv("PATH", (Host("bin") + ":" + saved_["PATH"].value_or("/usr/bin:/bin")).c_str(), 1);
        Put("config/mimeapps.list", kMimeApps);
        Write("xdg/system/applications/other.desktop",
              "[Desktop Entry]\nType=Application\nName=Other Editor\nExec=/bin/true %f\n");
        Write("xdg/system/applications/viewer.desktop",
              "[Desktop Entry]\nType=Application\nName=Picture Viewer\nExec=" + Host("bin/viewer") + " %f\n");
        std::filesystem::create_directories(Host("xdg/sysconfig"));
        for (const char* p : {"bin/viewer", "bin/editor"}) {
            Write(p, "#!/bin/sh\nexit 0\n");
            std::filesystem::permissions(Host(p), std::filesystem::perms::owner_all);
        }
    }
    void TearDown() override
    {
        kvwin::SetMessageBoxHook(nullptr);
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        RealFormTest::TearDown();
    }
    // A file below the world's root, where its XDG_CONFIG_HOME (config) and XDG_DATA_HOME (data) are.
    std::string Root(const std::string& rel) const { return world.root + "/" + rel; }
    void Put(const std::string& rel, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(Root(rel)).parent_path());
        std::ofstream(Root(rel), std::ios::binary) << text;
    }
    std::string Get(const std::string& rel) const
    {
        std::ifstream in(Root(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Every file of the desktop's user and system folders with its bytes; the Windows directory
    // (config/korvane) is Korvane's own.
    std::map<std::string, std::string> Snapshot()
    {
        std::map<std::string, std::string> files;
        for (const std::string& dir : {Root("config"), Root("data"), Host("xdg")})
            for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
                if (e.is_regular_file() && e.path().string().find("/config/korvane/") == std::string::npos)
                    files[e.path().string()] = Get(std::filesystem::relative(e.path(), world.root).string());
        return files;
    }
    std::unique_ptr<TASSOCIATEDLG> Open(const std::string& extension)
    {
        auto d = std::make_unique<TASSOCIATEDLG>(nullptr);
        d->RefusePrograms = true;
        d->Extension = extension;
        d->FormShow();
        return d;
    }
    // What xdg-mime answers with the test's folders.
    std::string XdgDefault(const std::string& mime)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        p.setProcessEnvironment(env);
        p.start("xdg-mime", {"query", "default", QString::fromStdString(mime)});
        EXPECT_TRUE(p.waitForFinished(20000));
        const std::string answer = p.readAllStandardOutput().trimmed().toStdString();
        return answer;
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(DesktopDefault, TheDialogShowsTheDesktopsDefault)
{
    auto d = Open("txt");
    EXPECT_TRUE(d->id_as_desktop->Visible());
    EXPECT_TRUE(d->id_as_desktop->ReadOnly());
    EXPECT_EQ(d->id_as_desktop->Text(), "Other Editor") << "the added association serves";
    Put("config/mimeapps.list", std::string(kMimeApps) + "[Default Applications]\ntext/plain=viewer.desktop;\n");
    EXPECT_EQ(Open("txt")->id_as_desktop->Text(), "Picture Viewer");
    EXPECT_EQ(Open("zzqq")->id_as_desktop->Text(), LangStr(667));
    EXPECT_FALSE(Open("txt")->id_as_desktopdefault->Checked()) << "off at every opening";
    auto ini = std::make_unique<TASSOCIATEDLG>(nullptr);
    ini->RegistryMode = false;
    ini->IniFile = "KORVANE.INI";
    ini->FormShow();
    EXPECT_FALSE(ini->id_as_desktopdefault->Visible());
    EXPECT_FALSE(ini->id_as_desktop->Visible());
}

TEST_F(DesktopDefault, WithoutTheBoxNothingOutsideChanges)
{
    const auto before = Snapshot();
    auto d = Open("txt");
    d->id_as_assotiations->SetText("c:\\bin\\editor");
    ASSERT_TRUE(d->SaveAssociation("txt"));
    d->id_as_assotiations->SetText(LangStr(667));
    ASSERT_TRUE(d->SaveAssociation("txt"));
    EXPECT_EQ(Snapshot(), before);
}

// Ticked: one line in [Default Applications], naming Korvane's own entry when no desktop entry
// runs the program, or the entry that does.
TEST_F(DesktopDefault, TheBoxWritesOneLine)
{
    struct Row {
        const char* extension;
        const char* program;
        const char* mime;
        const char* id;
    };
    const Row rows[] = {
        {"png", "c:\\bin\\viewer", "image/png", "viewer.desktop"},
        {"txt", "c:\\bin\\editor -n", "text/plain", "korvane-txt.desktop"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.extension);
        std::string before = kMimeApps;
        const bool png = std::string(r.mime) == "image/png";
        if (png)
            before.replace(before.find("image/png=viewer.desktop;"), 25, "image/png=other.desktop;");
        Put("config/mimeapps.list", before);
        auto d = Open(r.extension);
        d->id_as_assotiations->SetText(r.program);
        QTest::mouseClick(d->id_as_desktopdefault->Widget(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(6, d->id_as_desktopdefault->Height() / 2));
        ASSERT_TRUE(d->id_as_desktopdefault->Checked());
        ASSERT_TRUE(d->SaveAssociation(r.extension));
        std::string expected = kMimeApps;
        if (!png)
            expected.insert(expected.find("\n[Removed"), std::string(r.mime) + "=" + r.id + ";\n");
        EXPECT_EQ(Get("config/mimeapps.list"), expected);
        EXPECT_EQ(XdgDefault(r.mime), r.id);
    }
    // Korvane's entry is hidden from menus and opens the file with the program.
    const std::string entry = Get("data/applications/korvane-txt.desktop");
    EXPECT_NE(entry.find("\nNoDisplay=true\n"), std::string::npos);
    Write("left/a b.txt", "x");
    const std::vector<kvwin::DesktopApplication> apps = kvwin::DesktopApplicationsFor(Host("left/a b.txt"));
    ASSERT_FALSE(apps.empty());
    EXPECT_EQ(apps.front().argv.front(), Host("bin/editor"));
    EXPECT_EQ(apps.front().argv.at(1), "-n");
    EXPECT_EQ(std::filesystem::path(apps.front().argv.back()).filename(), "a b.txt");
    EXPECT_FALSE(std::filesystem::exists(Root("data/applications/korvane-png.desktop")));
    // "(none)" with the box: Korvane's own line goes, another program's line stays.
    for (const char* ext : {"txt", "png"}) {
        auto d = Open(ext);
        d->id_as_assotiations->SetText(LangStr(667));
        d->id_as_desktopdefault->SetChecked(true);
        ASSERT_TRUE(d->SaveAssociation(ext));
    }
    EXPECT_EQ(Get("config/mimeapps.list"), kMimeApps);
}

// A program whose path holds blanks, "%" and quotes gets an entry the validator accepts and whose
// Exec line runs exactly that program.
TEST_F(DesktopDefault, OddProgramPathsMakeValidEntries)
{
    const std::string program = Host("bin/my \"odd\" 100% $prog`x`\\y");
    const std::string marker = "/nowhere/FILE.txt";
    const std::string entry = OwnDesktopEntry("text/plain", {program, "--in", marker, "a;b"}, marker);
    ASSERT_FALSE(entry.empty());
    Put("data/applications/korvane-txt.desktop", entry);
    QProcess validate;
    validate.start("desktop-file-validate", {QString::fromStdString(Root("data/applications/korvane-txt.desktop"))});
    ASSERT_TRUE(validate.waitForFinished(20000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString() << entry;
    Put("config/mimeapps.list", WithDefaultApplication("", "text/plain", "korvane-txt.desktop"));
    Write("left/n.txt", "x");
    const std::vector<kvwin::DesktopApplication> apps = kvwin::DesktopApplicationsFor(Host("left/n.txt"));
    ASSERT_FALSE(apps.empty());
    ASSERT_EQ(apps.front().argv.size(), 4u);
    EXPECT_EQ(apps.front().argv[0], program);
    EXPECT_EQ(apps.front().argv[1], "--in");
    EXPECT_EQ(apps.front().argv[3], "a;b");
    // The file inside a longer argument cannot be said in an Exec line.
    EXPECT_EQ(OwnDesktopEntry("text/plain", {program, "--in=" + marker}, marker), "");
}

// Files > Associate With, the box ticked with the mouse: the desktop's default follows.
TEST_F(DesktopDefault, AssociateWithAndTheBox)
{
    Write("left/notes.txt", "hello");
    Start();
    CursorTo("notes.txt");
    AnswerNextDialog({Qt::Key_Tab, "c:\\bin\\editor", realform::Stroke::Click("Also make it the desktop's default"),
                      realform::Stroke::Click("OK")});
    Press(Qt::Key_F, Qt::AltModifier);
    for (int i = 0; i < 5; ++i)
        Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    Settle();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(XdgDefault("text/plain"), "korvane-txt.desktop");
    EXPECT_TRUE(std::filesystem::exists(Root("data/applications/korvane-txt.desktop")));
}

}  // namespace
