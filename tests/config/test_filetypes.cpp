// The file type editor, the action editor and the icon chooser: what each writes into the
// registration database, and the type editor reached from Files > Associate With.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <string>
#include <vector>

#include "config/associdl.h"
#include "config/edaction.h"
#include "config/edittype.h"
#include "config/iconsel.h"
#include "foundation/dialog_driver.h"
#include "foundation/langunit.h"
#include "mainwin/realform.h"
#include "platform/win16/commdlg.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/registry.h"

namespace {

// Drives the file type, action and icon dialogs against a registration database that the fixture
// fills with one type, "txtfile", and compares what they leave in it. Tests mostly build a form
// themselves, call FormShow to load it, click its controls and read the keys back through this
// helper. It returns "<absent>" for a value that is not there, so that a deleted value differs
// from an empty one. A handler for a second dialog must be registered before the click that opens
// it, because that dialog runs and closes within the click. The last test instead goes through the
// main window's menu.
std::string Hkcr(const std::string& key, const std::string& name = "")
{
    std::string value;
    if (kvreg::QueryValue(HKEY_CLASSES_ROOT, key, name, value) != kvreg::Status::Ok)
        return "<absent>";
    return value;
}

// An ASSERT leaves only the function it stands in, so a failed write marks the test as failed but
// the caller still goes on.
void SetHkcr(const std::string& key, const std::string& value, const std::string& name = "")
{
    ASSERT_EQ(kvreg::SetValue(HKEY_CLASSES_ROOT, key, name, value, true), kvreg::Status::Ok);
}

// Style is a set of flags, so the bold bit is masked out and other styles do not disturb the
// answer. The type editor shows a bold "open" label while "open" is the default action.
bool Bold(TLabel* label)
{
    return (label->Font().Style & fsBold) != 0;
}

// Sends a real press and release to the Qt widget, so the control's own click handling runs before
// this returns.
void Click(TWinControl* c)
{
    QTest::mouseClick(c->Widget(), Qt::LeftButton);
}

class FileTypes : public RealFormTest {
protected:
    void SetUp() override
    {
        RealFormTest::SetUp();
        // The hook stands in for message boxes: it records "caption: text" and answers with
        // boxAnswer at the time of the call, so a test can change the answer between two clicks.
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string& caption, UINT) {
            boxes.push_back(caption + ": " + text);
            return boxAnswer;
        });
        // A type as the shell leaves it: "open" is the default, one more action with DDE.
        SetHkcr("txtfile", "Text Document");
        // The default value of "shell" names the default verb. Left empty it names none, which the
        // editor takes as "open".
        SetHkcr("txtfile\\shell", "");
        SetHkcr("txtfile\\shell\\open\\command", "c:\\bin\\viewer %1");
        SetHkcr("txtfile\\shell\\print", "&Print");
        SetHkcr("txtfile\\shell\\print\\command", "c:\\bin\\viewer -p %1");
        SetHkcr("txtfile\\shell\\print\\ddeexec", "[print(\"%1\")]");
        // The application is a named value of ddeexec while the topic below is a subkey, so
        // removing the action has to clear both forms.
        SetHkcr("txtfile\\shell\\print\\ddeexec", "viewer", "application");
        SetHkcr("txtfile\\shell\\print\\ddeexec\\Topic", "System");
    }
    // The hooks are cleared here and not in the tests, because TearDown also runs after a failed
    // ASSERT. The message box hook captures this fixture and must not outlive it.
    void TearDown() override
    {
        kvwin::SetMessageBoxHook(nullptr);
        kvwin::SetFileDialogHook(nullptr);
        SetModalShowHook(nullptr);
        RealFormTest::TearDown();
    }
    // TypeName must be set before FormShow, which loads the fields from the database, so keys a
    // test needs have to be written before this call. The form is not run modally; the caller owns
    // it and can still read ModalResult after clicking OK.
    std::unique_ptr<TEditTypeForm> OpenType(const std::string& type)
    {
        auto d = std::make_unique<TEditTypeForm>(nullptr);
        d->TypeName = type;
        d->FormShow();
        return d;
    }
    std::vector<std::string> boxes;
    int boxAnswer = IDYES;
};

TEST_F(FileTypes, TheEditorShowsTheType)
{
    auto d = OpenType("txtfile");
    EXPECT_EQ(d->edt_typename->Text(), "txtfile");
    EXPECT_EQ(d->edt_Type->Text(), "Text Document");
    EXPECT_EQ(d->edt_open->Text(), "c:\\bin\\viewer %1");
    EXPECT_FALSE(d->chk_DDE->Checked());
    ASSERT_EQ(d->lst_actions->Count(), 1);
    // A line holds the verb, its caption and its command, separated by tabs. "open" has its own
    // field and gets no line.
    EXPECT_EQ(d->lst_actions->Item(0), "print\t&Print\tc:\\bin\\viewer -p %1");
    EXPECT_TRUE(Bold(d->OpenLabel)) << "an empty default verb is \"open\"";
    // DefaultIndex is a line of the action list; -1 stands for "open", which is not in that list.
    EXPECT_EQ(d->DefaultIndex, -1);
    EXPECT_EQ(d->IconFile, "c:\\bin\\viewer") << "without DefaultIcon the open command's program";
    // Filling the fields while loading must not count as an edit, or OK would take an untouched
    // type for a changed one.
    EXPECT_FALSE(d->DescriptionChanged);
    EXPECT_FALSE(d->OpenChanged);
}

TEST_F(FileTypes, DefaultIconValues)
{
    struct Row {
        const char* value;
        const char* file;
        int index;
    };
    // The last comma separates the index, so "c:\a,b\icons.dll,3" gives the file
    // "c:\a,b\icons.dll" and index 3. Text that is no number gives index 0 and is still cut from
    // the file name. Quotes stay part of the file name, and a negative index is kept.
    const Row rows[] = {
        {"c:\\a,b\\icons.dll,3", "c:\\a,b\\icons.dll", 3},
        {"c:\\icons\\one.ico", "c:\\icons\\one.ico", 0},
        {"c:\\x.dll,first", "c:\\x.dll", 0},
        {"\"c:\\my icons\\a.exe\",-2", "\"c:\\my icons\\a.exe\"", -2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        SetHkcr("txtfile\\DefaultIcon", r.value);
        auto d = OpenType("txtfile");
        EXPECT_EQ(d->IconFile, r.file);
        EXPECT_EQ(d->IconIndex, r.index);
    }
    // A quoted program gives the text inside its quotes.
    EXPECT_EQ(CommandProgram("\"c:\\my programs\\v.exe\" -x %1"), "c:\\my programs\\v.exe");
}

// The default action moves with "Set as default" and falls back to "open" when removed.
TEST_F(FileTypes, DefaultActionAndRemoving)
{
    auto d = OpenType("txtfile");
    d->lst_actions->SetItemIndex(0);
    Click(d->BtnSetDefault);
    // The button writes to the database at once, without waiting for OK.
    EXPECT_EQ(Hkcr("txtfile\\shell"), "print");
    EXPECT_EQ(d->DefaultIndex, 0);
    EXPECT_FALSE(Bold(d->OpenLabel));
    // No: nothing goes.
    boxAnswer = IDNO;
    Click(d->btn_remove);
    // The whole list is compared, so this also proves that just one question was asked so far.
    EXPECT_EQ(boxes, std::vector<std::string>{std::string("print: ") + LangStr(1413)});
    EXPECT_EQ(d->lst_actions->Count(), 1);
    boxAnswer = IDYES;
    Click(d->btn_remove);
    EXPECT_EQ(d->lst_actions->Count(), 0);
    EXPECT_EQ(Hkcr("txtfile\\shell\\print"), "<absent>");
    EXPECT_EQ(Hkcr("txtfile\\shell\\print\\ddeexec\\Topic"), "<absent>");
    // Removing the default action must also empty this value, otherwise it would go on naming the
    // deleted verb "print".
    EXPECT_EQ(Hkcr("txtfile\\shell"), "") << "\"open\" is the default again";
    EXPECT_EQ(d->DefaultIndex, -1);
    EXPECT_TRUE(Bold(d->OpenLabel));
    EXPECT_EQ(Hkcr("txtfile\\shell\\open\\command"), "c:\\bin\\viewer %1");
}

// Editing "open" with no line selected stores the typed command before the action editor reads it.
TEST_F(FileTypes, EditingOpenSavesTheTypedCommandFirst)
{
    auto d = OpenType("txtfile");
    // With everything selected, the typed keys replace the old command as a user's typing would.
    d->edt_open->LineEdit()->selectAll();
    QTest::keyClicks(d->edt_open->LineEdit(), "c:\\bin\\new %1");
    EXPECT_TRUE(d->OpenChanged);
    std::string shown;
    bool readOnly = false;
    // The handler writes to the locals above by reference. This works because it runs inside the
    // click on btn_edit, while they are still alive.
    dialogtest::WhenShown<TEdActionForm>([&](TEdActionForm& a) {
        shown = a.edt_program->Text();
        readOnly = a.edt_verb->ReadOnly();
        a.edt_descript->SetText("&Open it");
        Click(a.btn_OK);
    });
    Click(d->btn_edit);
    EXPECT_EQ(shown, "c:\\bin\\new %1");
    // The verb "open" is fixed in the action editor; its caption and program can be changed.
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(Hkcr("txtfile\\shell\\open"), "&Open it");
    // The typed command was stored on the way into the action editor, so no change is left for OK
    // to write.
    EXPECT_FALSE(d->OpenChanged);
    EXPECT_EQ(d->lst_actions->Count(), 1) << "\"open\" has no line";
}

// ">>" beside the open command appends the file's place, unless DDE hands the file over.
TEST_F(FileTypes, BrowsingAProgramAppendsTheFile)
{
    kvwin::SetFileDialogHook([](const kvwin::FileDialogRequest&) -> std::optional<std::string> {
        return std::string("C:\\BIN\\TOOL.EXE");
    });
    // The case without DDE has to come first, as the ddeexec key written for the second case stays
    // in the database.
    for (const bool dde : {false, true}) {
        SCOPED_TRACE(dde);
        if (dde)
            SetHkcr("txtfile\\shell\\open\\ddeexec", "[open(\"%1\")]");
        auto d = OpenType("txtfile");
        EXPECT_EQ(d->chk_DDE->Checked(), dde);
        Click(d->btn_open);
        EXPECT_EQ(d->edt_open->Text(), dde ? "C:\\BIN\\TOOL.EXE" : "C:\\BIN\\TOOL.EXE %1");
        EXPECT_TRUE(d->OpenChanged);
    }
}

// OK writes what changed: the description, the open command (dropping its DDE when unticked)
// and the icon, whose index 0 is not written.
TEST_F(FileTypes, OkWritesTheChanges)
{
    // Saved where the dialogs see c:\pic.png, so that the chooser finds a real picture with one
    // icon.
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(Host("pic.png"))));
    struct Row {
        const char* file;   // typed into the icon chooser
        const char* icon;   // DefaultIcon afterwards
    };
    // The picture lists one icon. "%1" in quotes names no file and lists none, yet it is accepted
    // and stored as typed.
    const Row rows[] = {{"c:\\pic.png", "c:\\pic.png"}, {"\"%1\"", "\"%1\""}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        // Written again for each row, because OK in the previous round deleted the DDE keys.
        SetHkcr("txtfile\\shell\\open\\ddeexec", "[open(\"%1\")]");
        SetHkcr("txtfile\\shell\\open\\ddeexec\\Application", "viewer");
        auto d = OpenType("txtfile");
        int listed = -1;
        dialogtest::WhenShown<TChooseIcon>([&](TChooseIcon& c) {
            // Typed, then left with Tab: the list shows the new file's icons.
            c.edt_IconFileName->SetFocus();
            // The keys go to the window and not to the field, so that Tab moves the focus on and
            // the field is really left.
            QWindow* window = realform::WindowOf(c.edt_IconFileName->Widget());
            QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
            realform::SendStroke(window, realform::Stroke(r.file));
            QTest::keyClick(window, Qt::Key_Tab);
            listed = c.lbx_iconlist->Count();
            Click(c.OK);
        });
        Click(d->btn_ChangeIcon);
        EXPECT_EQ(listed, std::string(r.file) == "c:\\pic.png" ? 1 : 0);
        // The box starts ticked because ddeexec exists; this click unticks it.
        Click(d->chk_DDE);
        EXPECT_TRUE(d->OpenChanged);
        Click(d->btn_OK);
        EXPECT_EQ(d->ModalResult, mrOk);
        EXPECT_EQ(Hkcr("txtfile\\DefaultIcon"), r.icon);
        EXPECT_EQ(Hkcr("txtfile\\shell\\open\\ddeexec"), "<absent>");
        EXPECT_EQ(Hkcr("txtfile\\shell\\open\\ddeexec\\Application"), "<absent>");
        EXPECT_EQ(Hkcr("txtfile"), "Text Document") << "an untouched description is not rewritten";
    }
    // A chosen icon other than the first is written with its index.
    auto d = OpenType("txtfile");
    // DefaultIcon still holds the last row's "%1" in quotes, so setting just the index gives that
    // text followed by ",2".
    d->IconIndex = 2;
    Click(d->btn_OK);
    EXPECT_EQ(Hkcr("txtfile\\DefaultIcon"), "\"%1\",2");
}

// The action editor: a new action with DDE settings, its refusals, and DDE removed again.
TEST_F(FileTypes, ActionEditorStoresVerbsAndDde)
{
    struct Row {
        const char* verb;
        const char* command;
        bool stored;
    };
    // An empty verb and an empty command are each refused; the third row has both and is stored.
    const Row rows[] = {{"", "c:\\bin\\viewer %1", false}, {"edit", "", false}, {"edit", "c:\\bin\\ed %1", true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.verb) + "|" + r.command);
        boxes.clear();
        TEdActionForm a(nullptr);
        a.TypeName = "txtfile";
        a.FormShow();
        EXPECT_FALSE(a.GroupBox1->Visible()) << "a new action without DDE hides the DDE part";
        EXPECT_EQ(a.Caption(), "Edit action - txtfile");
        a.edt_verb->SetText(r.verb);
        a.edt_descript->SetText("&Edit");
        a.edt_program->SetText(r.command);
        Click(a.Check_Use_DDE);
        EXPECT_TRUE(a.GroupBox1->Visible());
        a.edt_DDE_Message->SetText("[edit(\"%1\")]");
        a.edt_DDE_App->SetText("editor");
        a.edt_DDE_Topic->SetText("System");
        Click(a.btn_OK);
        // A ModalResult of 0 means that the refused form stays open.
        EXPECT_EQ(a.ModalResult, r.stored ? mrOk : 0);
        EXPECT_EQ(boxes, r.stored ? std::vector<std::string>{} : std::vector<std::string>{std::string("Edit action: ") + LangStr(1412)});
    }
    EXPECT_EQ(Hkcr("txtfile\\shell\\edit"), "&Edit");
    EXPECT_EQ(Hkcr("txtfile\\shell\\edit\\command"), "c:\\bin\\ed %1");
    EXPECT_EQ(Hkcr("txtfile\\shell\\edit\\ddeexec"), "[edit(\"%1\")]");
    EXPECT_EQ(Hkcr("txtfile\\shell\\edit\\ddeexec", "application"), "editor");
    EXPECT_EQ(Hkcr("txtfile\\shell\\edit\\ddeexec", "topic"), "System");
    // The field left blank creates no value at all, not an empty one.
    EXPECT_EQ(Hkcr("txtfile\\shell\\edit\\ddeexec", "ifexec"), "<absent>");
    // Opened again: the DDE part shows what is stored; an emptied field drops its value, and
    // unticking drops the whole key.
    std::string verb = "edit";
    dialogtest::WhenShown<TEdActionForm>([](TEdActionForm& a) {
        EXPECT_TRUE(a.Check_Use_DDE->Checked());
        EXPECT_EQ(a.edt_DDE_App->Text(), "editor");
        a.edt_DDE_Topic->SetText("");
        Click(a.btn_OK);
    });
    ASSERT_TRUE(ShowEditActionDialog(0, "txtfile", verb, false));
    EXPECT_EQ(Hkcr("txtfile\\shell\\edit\\ddeexec", "topic"), "<absent>");
    EXPECT_EQ(Hkcr("txtfile\\shell\\edit\\ddeexec", "application"), "editor");
    dialogtest::WhenShown<TEdActionForm>([](TEdActionForm& a) {
        Click(a.Check_Use_DDE);
        EXPECT_FALSE(a.GroupBox1->Visible());
        Click(a.btn_OK);
    });
    ASSERT_TRUE(ShowEditActionDialog(0, "txtfile", verb, false));
    EXPECT_EQ(Hkcr("txtfile\\shell\\edit\\ddeexec"), "<absent>");
    EXPECT_EQ(Hkcr("txtfile\\shell\\edit\\command"), "c:\\bin\\ed %1");
}

TEST_F(FileTypes, DdeOnlyOpensOnTheDdePart)
{
    TEdActionForm a(nullptr);
    a.TypeName = "txtfile";
    // The fixture gives "open" no ddeexec key, so the ticked box below comes from DdeOnly and not
    // from stored settings.
    a.Verb = "open";
    a.DdeOnly = true;
    a.FormShow();
    EXPECT_TRUE(a.Check_Use_DDE->Checked());
    EXPECT_TRUE(a.GroupBox1->Visible());
    EXPECT_EQ(a.ActiveControl(), a.edt_DDE_Message);
}

TEST_F(FileTypes, DeleteDdeExecTakesTheWholeTree)
{
    SetHkcr("txtfile\\shell\\print\\ddeexec\\Application", "viewer");
    SetHkcr("txtfile\\shell\\print\\ddeexec\\ifexec", "[x]");
    SetHkcr("txtfile\\shell\\print\\ddeexec\\Topic\\deeper", "y");
    // A key with an unusual name and the nested one above would survive a deletion that knew only
    // the usual DDE subkeys.
    SetHkcr("txtfile\\shell\\print\\ddeexec\\other", "z");
    DeleteDdeExec("txtfile\\shell\\print");
    for (const char* key : {"ddeexec", "ddeexec\\Application", "ddeexec\\ifexec", "ddeexec\\Topic\\deeper", "ddeexec\\other"})
        EXPECT_EQ(Hkcr(std::string("txtfile\\shell\\print\\") + key), "<absent>") << key;
    EXPECT_EQ(Hkcr("txtfile\\shell\\print"), "&Print");
    EXPECT_EQ(Hkcr("txtfile\\shell\\print\\command"), "c:\\bin\\viewer -p %1");
}

// Files > Associate With on a .txt whose type is listed, then "Edit type...", with the user's
// clicks and keys: the description typed there is stored.
TEST_F(FileTypes, EditTypeFromAssociateWith)
{
    kvwin::SetMessageBoxHook(nullptr);
    SetHkcr(".txt", "txtfile");
    Write("left/notes.txt", "hello");
    Start();
    CursorTo("notes.txt");
    bool typeShown = false;
    // Answers are queued in the order in which the dialogs open. The first clicks "Edit type..."
    // and, once the type editor has closed, leaves with Escape; the second serves the type editor.
    AnswerNextDialog({realform::Stroke::Click("Edit type..."), Qt::Key_Escape});
    AnswerNextDialog({realform::Stroke::Do([&](QWidget*) {
                          for (int i = Screen->FormCount() - 1; i >= 0; --i)
                              if (auto* t = dynamic_cast<TEditTypeForm*>(Screen->Forms(i)))
                                  typeShown = t->edt_typename->Text() == "txtfile";
                      }),
                      realform::Stroke(Qt::Key_A, Qt::ControlModifier), "Plain text", Qt::Key_Return});
    Press(Qt::Key_F, Qt::AltModifier);
    // The item is reached by its position, so a change to the order of the File menu also changes
    // this count.
    for (int i = 0; i < 5; ++i)
        Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    Settle();
    EXPECT_EQ(UnusedAnswers(), 0u) << "both dialogs opened";
    EXPECT_TRUE(typeShown);
    EXPECT_EQ(Hkcr("txtfile"), "Plain text");
    EXPECT_EQ(Hkcr(".txt"), "txtfile");
}

}  // namespace
