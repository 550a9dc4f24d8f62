// The Associate dialog: what it keeps in the registration database, WIN.INI and the settings
// file's viewer list, and Files > Associate With as a user reaches it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/associdl.h"
#include "foundation/fileio.h"
#include "foundation/langunit.h"
#include "foundation/settings.h"
#include "mainwin/realform.h"
#include "panels/fileicons.h"
#include "platform/host/hostpath.h"
#include "platform/host/platformini.h"
#include "platform/win16/commdlg.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/process.h"
#include "platform/win16/profile.h"
#include "platform/win16/registry.h"
#include "platform/win16/shell.h"
#include "viewer/viewlaunch.h"

namespace {

std::string Hkcr(const std::string& key)
{
    std::string value;
    if (kvreg::QueryValue(HKEY_CLASSES_ROOT, key, "", value) != kvreg::Status::Ok)
        return "<absent>";
    return value;
}

void SetHkcr(const std::string& key, const std::string& value)
{
    ASSERT_EQ(kvreg::SetValue(HKEY_CLASSES_ROOT, key, "", value, true), kvreg::Status::Ok);
}

bool HkcrExists(const std::string& key)
{
    HKEY h = 0;
    if (kvreg::OpenKey(HKEY_CLASSES_ROOT, key, false, h) != kvreg::Status::Ok)
        return false;
    (void)kvreg::CloseKey(h);
    return true;
}

std::string Profile(const char* section, const char* key, const std::string& file)
{
    char value[400];
    GetPrivateProfileString(section, key, "<absent>", value, sizeof value, file.c_str());
    return value;
}

class Associate : public RealFormTest {
protected:
    void SetUp() override
    {
        RealFormTest::SetUp();
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return boxAnswer;
        });
        // A program the user names by its path and one found by its bare name on the search
        // path, as Windows finds "notepad".
        MakeProgram("bin/viewer");
        MakeProgram("bin/notepad");
        const char* path = std::getenv("PATH");
        oldPath_ = path != nullptr ? path : "";
        setenv("PATH", (Host("bin") + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override
    {
        kvwin::SetMessageBoxHook(nullptr);
        setenv("PATH", oldPath_.c_str(), 1);
        RealFormTest::TearDown();
    }
    void MakeProgram(const std::string& rel)
    {
        std::filesystem::create_directories(std::filesystem::path(Host(rel)).parent_path());
        Write(rel, "#!/bin/sh\nexit 0\n");
        std::filesystem::permissions(Host(rel), std::filesystem::perms::owner_all);
    }
    // A program that writes each of its arguments on a line of bin/<name>.out; the file appears
    // whole (renamed into place), so a reader never sees it half written.
    void MakeRecorder(const std::string& name)
    {
        Write("bin/" + name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\" && "
                             "mv \"$0.part\" \"$0.out\"\n");
        std::filesystem::permissions(Host("bin/" + name), std::filesystem::perms::owner_all);
    }
    // The arguments the recorder got, once it has run.
    std::vector<std::string> Recorded(const std::string& name)
    {
        const std::string out = "bin/" + name + ".out";
        QDeadlineTimer deadline(20000);
        while (!(Exists(out) && Read(out).find('\n') != std::string::npos) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::vector<std::string> lines;
        std::string text = Exists(out) ? Read(out) : "";
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        std::filesystem::remove(Host(out));
        return lines;
    }
    // The dialog as a caller opens it, shown (not run).
    std::unique_ptr<TASSOCIATEDLG> Open(const std::string& extension, bool registryMode, const std::string& iniFile)
    {
        auto d = std::make_unique<TASSOCIATEDLG>(nullptr);
        d->RegistryMode = registryMode;
        d->RefusePrograms = registryMode;
        d->IniFile = iniFile;
        d->Extension = extension;
        d->FormShow();
        return d;
    }
    std::vector<std::string> boxes;
    int boxAnswer = IDOK;

private:
    std::string oldPath_;
};

TEST_F(Associate, RegistryModeSaves)
{
    struct Row {
        const char* extension;
        const char* association;
        bool saved;
        const char* box;        // the message shown, "" for none
        const char* key;        // the extension key written, "" for none
        const char* type;       // its type
        const char* command;    // the type's open command
        const char* winIni;     // WIN.INI [Extensions] under the key without its dot
    };
    const std::string box133 = LangStr(133);
    const std::string box134 = LangStr(134);
    const Row rows[] = {
        {"txt", "notepad", true, "", ".txt", "txt_file", "C:\\BIN\\NOTEPAD %1", "C:\\BIN\\NOTEPAD ^.txt"},
        {".log", "c:\\bin\\viewer -r", true, "", ".log", "log_file", "C:\\BIN\\VIEWER -r %1", "C:\\BIN\\VIEWER -r ^.log"},
        {" d at ", "c:\\bin\\viewer \"%1\" -x", true, "", ".dat", "dat_file", "C:\\BIN\\VIEWER \"%1\" -x", "C:\\BIN\\VIEWER \" ^.dat"},
        {"*", "notepad", false, "", "", "", "", ""},
        {"a\\b", "notepad", false, "", "", "", "", ""},
        {"x/y", "notepad", false, "", "", "", "", ""},
        {"EXE", "notepad", false, box133.c_str(), "", "", "", ""},
        {"lnk", "notepad", false, box133.c_str(), "", "", "", ""},
        {"pif", "notepad", false, box133.c_str(), "", "", "", ""},
        {"doc", "nosuchprogram -x", false, box134.c_str(), "", "", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.extension);
        boxes.clear();
        auto d = Open("", true, "WIN.INI");
        d->id_as_assotiations->SetText(r.association);
        EXPECT_EQ(d->SaveAssociation(r.extension), r.saved);
        EXPECT_EQ(d->Saved, r.saved);
        EXPECT_EQ(boxes, *r.box != '\0' ? std::vector<std::string>{r.box} : std::vector<std::string>{});
        if (*r.key == '\0')
            continue;
        EXPECT_EQ(Hkcr(r.key), r.type);
        EXPECT_EQ(Hkcr(std::string(r.type) + "\\shell\\open\\command"), r.command);
        EXPECT_EQ(Hkcr(std::string(r.type) + "\\shell"), "open");
        EXPECT_EQ(Profile("Extensions", r.key + 1, "WIN.INI"), r.winIni);
    }
    // The short name written in a command leads back to the program.
    EXPECT_EQ(kvhost::HostPathOf("C:\\BIN\\NOTEPAD").value_or(""), Host("bin/notepad"));
    EXPECT_FALSE(HkcrExists(".*"));
    EXPECT_FALSE(HkcrExists(".a"));
    EXPECT_FALSE(HkcrExists(".exe"));
    EXPECT_EQ(Profile("Extensions", "doc", "WIN.INI"), "<absent>");
}

TEST_F(Associate, RegistryModeKeepsTypesAndRemoves)
{
    SetHkcr(".txt", "textfile");
    SetHkcr(".txt\\shell\\open\\command", "c:\\old %1");
    SetHkcr("textfile", "Text Document");
    SetHkcr("htmlfile", "Web page");
    SetHkcr("htmlfile\\shell\\open\\command", "c:\\bin\\viewer -h %1");
    auto d = Open("txt", true, "WIN.INI");
    // The listed types, and a type that exists but opens nothing is not listed.
    EXPECT_GE(d->FindPrefixForTest("Web page (c:\\bin\\viewer -h %1)"), 0);
    EXPECT_LT(d->FindPrefixForTest("Text Document"), 0);
    // A command for an extension with a type of its own keeps the type's name.
    d->id_as_assotiations->SetText("notepad");
    ASSERT_TRUE(d->SaveAssociation("txt"));
    EXPECT_EQ(Hkcr(".txt"), "textfile");
    EXPECT_FALSE(HkcrExists(".txt\\shell"));
    EXPECT_EQ(Hkcr("textfile"), "Text Document");
    EXPECT_EQ(Hkcr("textfile\\shell\\open\\command"), "C:\\BIN\\NOTEPAD %1");
    // A listed type: the extension names it, WIN.INI gets its program.
    d->id_as_assotiations->SetText("Web page (c:\\bin\\viewer -h %1)");
    ASSERT_TRUE(d->SaveAssociation("htm"));
    EXPECT_EQ(Hkcr(".htm"), "htmlfile");
    EXPECT_EQ(Profile("Extensions", "htm", "WIN.INI"), "c:\\bin\\viewer -h ^.htm");
    // Opening on an extension shows its association.
    EXPECT_EQ(Open("htm", true, "WIN.INI")->id_as_assotiations->Text(), "Web page (c:\\bin\\viewer -h %1)");
    // "(none)" deletes the key tree and the WIN.INI line.
    SetHkcr(".htm\\shell\\open\\command", "c:\\x %1");
    d->id_as_assotiations->SetText(LangStr(667));
    ASSERT_TRUE(d->SaveAssociation("htm"));
    EXPECT_FALSE(HkcrExists(".htm"));
    EXPECT_FALSE(HkcrExists(".htm\\shell\\open\\command"));
    EXPECT_EQ(Profile("Extensions", "htm", "WIN.INI"), "<absent>");
    EXPECT_TRUE(HkcrExists("htmlfile\\shell\\open\\command")) << "the type stays";
}

TEST_F(Associate, ChangedExtensionAsksAndDosNamesAreShort)
{
    auto d = Open("txt", true, "WIN.INI");
    // Typing a program, then moving on to another extension: asked to save the old one.
    boxAnswer = IDYES;
    QTest::keyClicks(d->id_as_assotiations->Combo()->lineEdit(), "notepad");
    d->id_as_extension->Combo()->lineEdit()->selectAll();
    QTest::keyClicks(d->id_as_extension->Combo()->lineEdit(), "log");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(".txt"), std::string::npos);
    EXPECT_EQ(Hkcr(".txt"), "txt_file");
    EXPECT_TRUE(d->Saved) << "Cancel now answers OK, so the caller refreshes its icons";
    FsSetLongNameMode(false);
    d->id_as_assotiations->SetText("notepad");
    const bool saved = d->SaveAssociation("html");
    FsSetLongNameMode(true);
    ASSERT_TRUE(saved);
    EXPECT_EQ(Hkcr(".htm"), "htm_file");
    EXPECT_FALSE(HkcrExists(".html"));
    EXPECT_EQ(Profile("Extensions", "htm", "WIN.INI"), "C:\\BIN\\NOTEPAD ^.htm");
}

TEST_F(Associate, IniModeListsTheViewers)
{
    // Far more viewers than a fixed buffer holds: every one is listed.
    std::string section;
    for (int i = 0; i < 600; ++i)
        section += "e" + std::to_string(i) + "=c:\\bin\\viewer" + std::to_string(i % 3) + " ^.e" + std::to_string(i) + '\0';
    section += "none=(none)";
    section += '\0';
    section += '\0';
    ASSERT_TRUE(WritePrivateProfileSection("Extensions", section.c_str(), SettingsFilePath));
    auto d = Open("", false, SettingsFilePath);
    EXPECT_EQ(d->id_as_extension->ItemCount(), 600);
    EXPECT_EQ(d->id_as_assotiations->ItemCount(), 4) << "(none) and three programs";
    EXPECT_EQ(d->id_as_assotiations->ItemIndex(), -1) << "an empty extension selects none";
    EXPECT_FALSE(d->id_as_edit->Visible());
    // A program extension may have a viewer here.
    d->id_as_assotiations->SetText("c:\\bin\\viewer");
    ASSERT_TRUE(d->SaveAssociation("exe"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Profile("Extensions", "exe", SettingsFilePath), "c:\\bin\\viewer ^.exe");
    EXPECT_EQ(ExtensionsValueProgram(Profile("Extensions", "exe", SettingsFilePath)), "c:\\bin\\viewer");
    EXPECT_EQ(Hkcr(".exe"), "<absent>") << "nothing in the registry";
    EXPECT_EQ(Profile("Extensions", "exe", "WIN.INI"), "<absent>");
    EXPECT_EQ(Open("e7", false, SettingsFilePath)->id_as_assotiations->Text(), "c:\\bin\\viewer1");
}

// A bare program name is found as Windows finds it: the [Programs] table first, then the path.
TEST_F(Associate, BareNamesGoThroughTheProgramsTable)
{
    struct Row {
        const char* programs;  // platform.ini [Programs] notepad=, "" for none
        const char* command;   // the open command stored for "notepad"
    };
    const std::string viewer = Host("bin/viewer");
    const std::string missing = Host("bin/missing") + " -x";
    const Row rows[] = {
        {"", "C:\\BIN\\NOTEPAD %1"},
        {viewer.c_str(), "C:\\BIN\\VIEWER %1"},
        {missing.c_str(), "C:\\BIN\\NOTEPAD %1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.programs);
        ASSERT_TRUE(kvhost::WritePlatformValue("Programs", "notepad", r.programs));
        auto d = Open("", true, "WIN.INI");
        d->id_as_assotiations->SetText("notepad");
        ASSERT_TRUE(d->SaveAssociation("ini"));
        EXPECT_EQ(Hkcr("ini_file\\shell\\open\\command"), r.command);
    }
}

// "New type..." takes a program, with or without an extension, and refuses a document.
TEST_F(Associate, NewTypeTakesPrograms)
{
    struct Row {
        const char* chosen;
        const char* text;  // the association text afterwards
        bool refused;      // text 132
    };
    const Row rows[] = {
        {"C:\\BIN\\VIEWER", "C:\\BIN\\VIEWER", false},
        {"C:\\BIN\\TOOL.EXE", "C:\\BIN\\TOOL.EXE", false},
        {"C:\\BIN\\README.TXT", "", true},
    };
    std::string mask;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.chosen);
        kvwin::SetFileDialogHook([&](const kvwin::FileDialogRequest& request) -> std::optional<std::string> {
            for (const auto& filter : request.filters)
                mask += filter.second + "|";
            return std::string(r.chosen);
        });
        boxes.clear();
        auto d = Open("zz", true, "WIN.INI");
        QTest::mouseClick(d->id_as_search->Widget(), Qt::LeftButton);
        EXPECT_EQ(d->id_as_assotiations->Text(), r.text);
        EXPECT_EQ(d->Changed, !r.refused);
        EXPECT_EQ(boxes, r.refused ? std::vector<std::string>{LangStr(132)} : std::vector<std::string>{});
    }
    kvwin::SetFileDialogHook(nullptr);
    EXPECT_NE(mask.find("*.exe;*.com;*.bat;*.pif"), std::string::npos);
}

// Korvane's own associations come before the desktop's: the registration database, then WIN.INI.
TEST_F(Associate, OwnAssociationsComeFirst)
{
    MakeRecorder("recorder");
    MakeRecorder("winini");
    const std::string file = Host("left/a b;$x'\"%1.txt");
    Write("left/a b;$x'\"%1.txt", "hello");
    const std::vector<std::string> desktop = kvwin::AssociatedCommand(file, "open");
    // WIN.INI serves when the registration database has nothing for the extension.
    WriteProfileString("Extensions", "txt", "c:\\bin\\winini -w ^.txt");
    EXPECT_EQ(kvwin::AssociatedCommand(file, "open"), (std::vector<std::string>{Host("bin/winini"), "-w", file}));
    // The registration database wins, and "%1" is replaced inside its one argument.
    SetHkcr(".txt", "txt_file");
    SetHkcr("txt_file\\shell\\open\\command", "c:\\bin\\recorder \"--in=%1\" -q");
    SetHkcr("txt_file\\shell\\print\\command", "c:\\bin\\recorder -p");
    EXPECT_EQ(kvwin::AssociatedCommand(file, "open"), (std::vector<std::string>{Host("bin/recorder"), "--in=" + file, "-q"}));
    EXPECT_EQ(kvwin::AssociatedCommand(file, "print"), (std::vector<std::string>{Host("bin/recorder"), "-p", file}));
    char program[MAX_PATH] = "";
    Write("left/x.txt");
    EXPECT_GT(FindExecutable("c:\\left\\x.txt", "", program), 32);
    EXPECT_EQ(kvhost::HostPathOf(program).value_or(""), Host("bin/recorder"));
    // Started, the program gets the name as one argument.
    const kvwin::SpawnResult started = kvwin::ShellStart("open", "c:\\left\\a b;$x'\"%1.txt", "", "");
    ASSERT_EQ(started.error, 0u);
    if (started.process != 0)
        kvwin::CloseProcessHandle(started.process);
    EXPECT_EQ(Recorded("recorder"), (std::vector<std::string>{"--in=" + file, "-q"}));
    // "(none)" gives the desktop's back.
    auto d = Open("txt", true, "WIN.INI");
    d->id_as_assotiations->SetText(LangStr(667));
    ASSERT_TRUE(d->SaveAssociation("txt"));
    EXPECT_EQ(kvwin::AssociatedCommand(file, "open"), desktop);
}

// Files > Associate With, from the menu bar with the keys a user presses.
class AssociateWith : public Associate {
protected:
    using Stroke = realform::Stroke;
    void OpenFromMenu()
    {
        Press(Qt::Key_F, Qt::AltModifier);
        for (int i = 0; i < 5; ++i)
            Press(Qt::Key_Down);
        Press(Qt::Key_Return);
    }
    std::string shownExtension = "<not shown>";
    realform::Stroke NoteExtension()
    {
        return realform::Stroke::Do([this](QWidget*) {
            for (int i = Screen->FormCount() - 1; i >= 0; --i)
                if (auto* d = dynamic_cast<TASSOCIATEDLG*>(Screen->Forms(i)))
                    shownExtension = d->id_as_extension->Text();
        });
    }
};

TEST_F(AssociateWith, ATextFileGetsAProgram)
{
    kvwin::SetMessageBoxHook(nullptr);
    Write("left/notes.txt", "hello");
    Start();
    CursorTo("notes.txt");
    // An extension no panel shows, so nothing looks it up again after the cache is cleared.
    AddAssocToCache("zzq", 3, 0);
    int at = 0;
    ASSERT_TRUE(IconAssocCache->SortedSearchAll("zzq", at));
    AnswerNextDialog({NoteExtension(), Qt::Key_Tab, "c:\\bin\\viewer", Qt::Key_Return});
    OpenFromMenu();
    Settle();
    EXPECT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(shownExtension, "txt");
    EXPECT_EQ(Hkcr(".txt"), "txt_file");
    EXPECT_EQ(Hkcr("txt_file\\shell\\open\\command"), "C:\\BIN\\VIEWER %1");
    EXPECT_EQ(Profile("Extensions", "txt", "WIN.INI"), "C:\\BIN\\VIEWER ^.txt");
    EXPECT_FALSE(IconAssocCache->SortedSearchAll("zzq", at)) << "the panels look their pictures up anew";
}

TEST_F(AssociateWith, FoldersAndProgramsOpenItEmpty)
{
    kvwin::SetMessageBoxHook(nullptr);
    std::filesystem::create_directories(Host("left/sub.dir"));
    Write("left/tool.exe", "x");
    Start();
    for (const char* name : {"sub.dir", "tool.exe"}) {
        SCOPED_TRACE(name);
        CursorTo(name);
        shownExtension = "<not shown>";
        AnswerNextDialog({NoteExtension(), Qt::Key_Escape});
        OpenFromMenu();
        Settle();
        EXPECT_EQ(UnusedAnswers(), 0u);
        EXPECT_EQ(shownExtension, "");
    }
    EXPECT_FALSE(HkcrExists(".dir"));
}

// The options dialog's Edit/View page: its "Associations..." button edits F3's own viewers.
TEST_F(AssociateWith, TheOptionsButtonEditsTheViewers)
{
    kvwin::SetMessageBoxHook(nullptr);
    WritePrivateProfileString("Shortcuts", "CS+F9", "cm_Options496", SettingsFilePath);
    WritePrivateProfileString("Extensions", "doc", "c:\\bin\\notepad ^.doc", SettingsFilePath);
    ShipCommandList();
    Start();
    bool iniMode = false;
    int listed = 0;
    AnswerNextDialog({realform::Stroke::Click("Associations..."), Qt::Key_Escape});
    AnswerNextDialog({realform::Stroke::Do([&](QWidget*) {
                          for (int i = Screen->FormCount() - 1; i >= 0; --i)
                              if (auto* d = dynamic_cast<TASSOCIATEDLG*>(Screen->Forms(i))) {
                                  iniMode = !d->RegistryMode && !d->id_as_edit->Visible();
                                  listed = d->id_as_extension->ItemCount();
                              }
                      }),
                      "exe", Qt::Key_Tab, "c:\\bin\\viewer", Qt::Key_Return});
    Press(Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
    Settle();
    EXPECT_EQ(UnusedAnswers(), 0u) << "both dialogs opened";
    EXPECT_TRUE(iniMode);
    EXPECT_EQ(listed, 1) << "doc";
    EXPECT_EQ(Profile("Extensions", "exe", SettingsFilePath), "c:\\bin\\viewer ^.exe");
    EXPECT_EQ(Profile("Extensions", "exe", "WIN.INI"), "<absent>");
    EXPECT_EQ(Hkcr(".exe"), "<absent>");
}

// Moving on to another extension after typing a program offers to save it; saved, Cancel still
// answers OK, so the panels' pictures are looked up anew.
TEST_F(AssociateWith, ASavedChangeMakesCancelAnswerOk)
{
    kvwin::SetMessageBoxHook(nullptr);
    Write("left/notes.txt", "hello");
    Start();
    CursorTo("notes.txt");
    AddAssocToCache("zzq", 3, 0);
    AnswerNextDialog({Qt::Key_Tab, "c:\\bin\\viewer", Stroke(Qt::Key_Tab, Qt::ShiftModifier), Stroke(Qt::Key_A, Qt::ControlModifier),
                      "log", Qt::Key_Escape});
    AnswerNextDialog({realform::Stroke::Click("Yes")});
    OpenFromMenu();
    Settle();
    EXPECT_EQ(UnusedAnswers(), 0u);
    ASSERT_EQ(answeredTexts.size(), 1u);
    EXPECT_NE(answeredTexts[0].find(".txt"), std::string::npos);
    EXPECT_EQ(Hkcr("txt_file\\shell\\open\\command"), "C:\\BIN\\VIEWER %1");
    EXPECT_EQ(Hkcr(".log"), "<absent>");
    int at = 0;
    EXPECT_FALSE(IconAssocCache->SortedSearchAll("zzq", at));
}

// A user ties .txt to a program with Associate With, and Enter on a file opens it there.
TEST_F(AssociateWith, EnterUsesTheAssociatedProgram)
{
    kvwin::SetMessageBoxHook(nullptr);
    MakeRecorder("recorder");
    Write("left/my notes;1.txt", "hello");
    Start();
    CursorTo("my notes;1.txt");
    AnswerNextDialog({Qt::Key_Tab, "c:\\bin\\recorder", Qt::Key_Return});
    OpenFromMenu();
    Settle();
    ASSERT_EQ(UnusedAnswers(), 0u);
    Press(Qt::Key_Return);
    EXPECT_EQ(Recorded("recorder"), std::vector<std::string>{Host("left/my notes;1.txt")});
}

// A viewer set only in WIN.INI [Extensions] gets a name with blanks, "'" and ";" as one argument.
TEST_F(AssociateWith, EnterWithAWinIniLineKeepsTheNameWhole)
{
    kvwin::SetMessageBoxHook(nullptr);
    MakeRecorder("recorder");
    WriteProfileString("Extensions", "qqz", "c:\\bin\\recorder ^.qqz");
    Write("left/it's a;$b.qqz", "hello");
    Start();
    CursorTo("it's a;$b.qqz");
    Press(Qt::Key_Return);
    EXPECT_EQ(Recorded("recorder"), std::vector<std::string>{Host("left/it's a;$b.qqz")});
}

}  // namespace
