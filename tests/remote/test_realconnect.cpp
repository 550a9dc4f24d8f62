// Stored sessions and proxy sets as a user keeps them: Ctrl+F and its list of sessions (connect,
// new, edit, delete), the details form, a quick connection saved as a session when it closes, and
// a proxy set defined from the quick-connect box. The server is a recording transport that serves
// a folder of the test's world.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/startup.h"
#include "mainwin/realform.h"
#include "remote/ftpini.h"
#include "remote/ftpsession.h"
#include "remote/recording_transport.h"
#include "remote/servertypes.h"
// After the program's own headers: the C library's socket names are macros.
#include <QProcess>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "tests/peers/vsftpd_peer.h"

namespace {

using realform::Stroke;
using kvtest::RecordingTransport;

// Tests of the session dialogs against a world with one served file, /pub/a.txt. A test calls
// Start, stores the sessions it needs, queues the answers for the dialogs to come, presses the key
// that opens the first one, and then compares the settings file, the panel and the connection in
// slot 0.
class StoredSessions : public RealFormTest {
protected:
    void SetUp() override
    {
        // The base goes first, because the served folder is made inside the world it sets up.
        RealFormTest::SetUp();
        std::filesystem::create_directories(Host("served/pub"));
        Write("served/pub/a.txt", "alpha");
    }

    void TearDown() override
    {
        // Every slot is freed, open or not, so a test that stopped halfway leaves no connection to
        // the next one. This comes before the base takes down the window and the world the
        // transports serve from.
        for (int n = 0; n < SlotCount; ++n)
            FreeSlotConnection(n);
        RealFormTest::TearDown();
    }

    TKORVANE& Start()
    {
        TKORVANE& form = RealFormTest::Start();
        // The kind of transport asked for is ignored: each connection gets a recording transport
        // of its own on the served folder. Host names and proxies in these tests therefore need
        // not exist. A test that wants another transport must set its factory after this call.
        SetTransportFactory([this](TransportKind) {
            return std::unique_ptr<TProtoFtp>(std::make_unique<RecordingTransport>(Host("served")));
        });
        return form;
    }

    // A stored session as the details form would leave it.
    static void StoreSession(const std::string& name, const std::string& host, const std::string& user = "",
                             const std::string& password = "", const std::string& directory = "")
    {
        // The ASSERT leaves only this helper; the calling test goes on with the failure recorded.
        // The name is added to the list first, then its settings are written under the same name.
        ASSERT_GT(AddStoredConnection(name), 0);
        WriteFtpSetting(name, "host", host);
        WriteFtpSetting(name, "username", user);
        // The password has a writer of its own, since it is kept scrambled; tests read it back
        // with ReadSessionPassword and not with ReadFtpSetting.
        WriteFtpPassword(name, "password", password);
        WriteFtpSetting(name, "directory", directory);
    }

    static std::vector<std::string> StoredList()
    {
        std::vector<std::string> names;
        // Sessions are numbered from 1 and the first empty name ends the list. The result is in
        // the order of these numbers, not in the sorted order the dialog shows.
        for (int i = 1; !StoredConnection(i).empty(); ++i)
            names.push_back(StoredConnection(i));
        return names;
    }

    // A control of the open dialog, found by its name.
    template <class Control>
    static Control* ControlOf(QWidget* dialog, const char* name)
    {
        // The dialog is known here as a Qt widget, but controls are found by name through the
        // program's own form, so the form that owns the widget is looked up first. The result is
        // null when no form owns it, when the name is unknown, or when the control is of another
        // type.
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (Screen->Forms(i)->Widget() == dialog)
                return dynamic_cast<Control*>(Screen->Forms(i)->FindComponent(name));
        return nullptr;
    }

    // A mouse click into a control of the open dialog.
    static Stroke ClickOn(const char* name)
    {
        // The control is looked up when the stroke is played, not when it is queued, because the
        // dialog does not exist yet at that time. The name is kept as a pointer, so it must live
        // until then, as a string literal does. Stroke::Click, by contrast, is given the text on a
        // control.
        return Stroke::Do([name](QWidget* dialog) {
            auto* control = ControlOf<TControl>(dialog, name);
            ASSERT_NE(control, nullptr) << name;
            QTest::mouseClick(control->Widget(), Qt::LeftButton);
        });
    }

    // The connection settings file on the host.
    std::filesystem::path SettingsFile() const
    {
        // The file is searched for by name in the whole world; an empty path comes back when there
        // is none.
        for (const auto& e : std::filesystem::recursive_directory_iterator(world.root))
            if (e.path().filename() == "kcx_ftp.ini")
                return e.path();
        return {};
    }

    // Every file of the world that holds this text as it is.
    std::vector<std::string> FilesHolding(const std::string& text) const
    {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::recursive_directory_iterator(world.root)) {
            // Folders and other special entries have no content to read.
            if (!e.is_regular_file())
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream content;
            content << in.rdbuf();
            // The text is compared byte for byte, so a scrambled password is not found. That is
            // what the tests rely on when they expect an empty list.
            if (content.str().find(text) != std::string::npos)
                found.push_back(e.path().string());
        }
        return found;
    }
};

TEST_F(StoredSessions, CtrlFConnectsToTheSessionPickedFromTheList)
{
    Start();
    // Three different hosts, so the host name of the connection tells which session was used.
    StoreSession("zeta", "otherhost");
    StoreSession("beta", "host", "me", "pw", "/pub");
    StoreSession("alpha", "firsthost");
    WriteFtpSetting("connections", "default", "alpha");
    // The list is sorted and starts on the last choice: one row down is "beta".
    AnswerNextDialog({Stroke(Qt::Key_Down), Stroke(Qt::Key_Return)});
    // The dialog runs and is answered inside this call, so its answers had to be queued before it.
    // An answer left over means that an expected dialog did not open.
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    Settle();
    // One title only: the stored user and password were enough, and no further question was asked.
    EXPECT_EQ(answeredTitles, (std::vector<std::string>{"Connect to ftp server"}));
    // The panel path is the slot number, a colon and the folder on the server, here the folder
    // stored with the session.
    EXPECT_EQ(PanelPath(LeftPanel), "0:/pub");
    EXPECT_NE(RowOf(LeftPanel, "a.txt"), -1);
    ASSERT_NE(GetSlotConnection(0), nullptr);
    EXPECT_EQ(GetSlotConnection(0)->hostname, "host");
    EXPECT_EQ(GetSlotConnection(0)->username, "me");
    EXPECT_EQ(GetSlotConnection(0)->password, "pw");
    // The session picked replaces "alpha" as the choice the list starts on next time.
    EXPECT_EQ(ReadFtpSetting("connections", "default"), "beta");
}

TEST_F(StoredSessions, ADoubleClickOnASessionConnectsToIt)
{
    Start();
    StoreSession("first", "elsewhere");
    StoreSession("second", "host", "me", "pw", "/pub");
    AnswerNextDialog({Stroke::Do([](QWidget* dialog) {
        auto* list = ControlOf<TListBox>(dialog, "id_Connect_List");
        ASSERT_NE(list, nullptr);
        // Row 1 is the second row, counted from 0. In the sorted list that is "second".
        const TRect row = list->ItemRect(1);
        const QPoint at((row.left + row.right) / 2 + 2, (row.top + row.bottom) / 2 + 2);  // inside the border
        // What a desktop delivers for a double click: the first click, then the second as a double.
        QTest::mouseClick(list->Widget(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list->Widget(), Qt::LeftButton, Qt::NoModifier, at);
    })});
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    Settle();
    EXPECT_EQ(PanelPath(LeftPanel), "0:/pub");
    // A double click records the choice just as Return does.
    EXPECT_EQ(ReadFtpSetting("connections", "default"), "second");
}

// The list selects the row under the mouse before it tells of the double click, as the button's
// down does on a desktop whose double click comes without a separate first press.
TEST_F(StoredSessions, ADoubleClickOnARowNotSelectedConnectsToThatRow)
{
    Start();
    StoreSession("first", "elsewhere");
    StoreSession("second", "host", "me", "pw", "/pub");
    WriteFtpSetting("connections", "default", "first");
    AnswerNextDialog({Stroke::Do([](QWidget* dialog) {
        auto* list = ControlOf<TListBox>(dialog, "id_Connect_List");
        ASSERT_NE(list, nullptr);
        // With row 0 selected beforehand, a double click that acted on the old selection would
        // connect to "elsewhere", and the host check below would show it. The ASSERT leaves only
        // this stroke, not the test.
        ASSERT_EQ(list->ItemIndex(), 0) << "the list starts on the last choice";
        const TRect row = list->ItemRect(1);
        const QPoint at((row.left + row.right) / 2 + 2, (row.top + row.bottom) / 2 + 2);  // inside the border
        // Only the double press is sent here, without a first click that would have moved the
        // selection.
        QTest::mouseDClick(list->Widget(), Qt::LeftButton, Qt::NoModifier, at);
    })});
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    Settle();
    ASSERT_NE(GetSlotConnection(0), nullptr);
    EXPECT_EQ(GetSlotConnection(0)->hostname, "host");
    EXPECT_EQ(PanelPath(LeftPanel), "0:/pub");
    EXPECT_EQ(ReadFtpSetting("connections", "default"), "second");
}

TEST_F(StoredSessions, ASessionMadeInTheDetailsFormConnectsAndKeepsItsPasswordScrambled)
{
    Start();
    // New connection: name, host (its "ftp://" goes), the anonymous button passed, user,
    // password; the new session is selected and Return connects.
    AnswerNextDialog({Stroke::Click("New connection..."), Stroke(Qt::Key_Return)});
    // Each queued set answers one dialog, in the order in which the dialogs open. The details form
    // opens while the list's click on "New connection..." is still under way, so this set is
    // played in between, and the list's Return follows once the form has closed.
    AnswerNextDialog({"mine", Stroke(Qt::Key_Tab), "ftp://host", Stroke(Qt::Key_Tab), Stroke(Qt::Key_Tab), "me",
                      Stroke(Qt::Key_Tab), "Secret-42", Stroke(Qt::Key_Tab), "/pub", Stroke(Qt::Key_Return)});
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    Settle();
    EXPECT_EQ(StoredList(), (std::vector<std::string>{"mine"}));
    EXPECT_EQ(ReadFtpSetting("mine", "host"), "host");
    // Read back through the program, the password is whole again, while the search through the
    // files below must not find it.
    EXPECT_EQ(ReadSessionPassword("mine"), "Secret-42");
    EXPECT_EQ(PanelPath(LeftPanel), "0:/pub");
    ASSERT_NE(GetSlotConnection(0), nullptr);
    EXPECT_EQ(GetSlotConnection(0)->username, "me");
    EXPECT_EQ(GetSlotConnection(0)->password, "Secret-42");
    // Comparing with an empty list, rather than asking whether it is empty, makes a failure name
    // the files.
    EXPECT_EQ(FilesHolding("Secret-42"), std::vector<std::string>{}) << "no file keeps the password readable";
    // The settings file must be readable and writable by its owner and have no other permission.
    // The mask leaves out the bits beyond the nine for owner, group and others.
    EXPECT_EQ(std::filesystem::status(SettingsFile()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(StoredSessions, EditRenamesInPlaceAndDeleteTakesTheSessionOut)
{
    Start();
    StoreSession("a", "hosta");
    StoreSession("b", "hostb", "bob", "pw");
    StoreSession("c", "hostc");
    // The list starts on "b", so Edit opens that session without any key to move there.
    WriteFtpSetting("connections", "default", "b");
    // After the rename the sorted list is a, bee, c. Down therefore goes from "bee" to "c", which
    // Delete takes out, and Escape closes the list without connecting.
    AnswerNextDialog({Stroke::Click("Edit..."), Stroke(Qt::Key_Down), Stroke::Click("Delete"), Stroke(Qt::Key_Escape)});
    // End and Backspace remove the one letter of the old name before the new one is typed.
    AnswerNextDialog({Stroke(Qt::Key_End), Stroke(Qt::Key_Backspace), "bee", Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke::Click("Yes")});  // "Delete:" c
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(StoredList(), (std::vector<std::string>{"a", "bee"})) << "the renamed session kept its number";
    EXPECT_EQ(ReadFtpSetting("b", "host"), "") << "no section under the old name";
    EXPECT_EQ(ReadFtpSetting("bee", "host"), "hostb");
    // The password comes along with the rename and can still be read under the new name.
    EXPECT_EQ(ReadSessionPassword("bee"), "pw");
    EXPECT_EQ(ReadFtpSetting("c", "host"), "");
    EXPECT_EQ(ReadFtpSetting("connections", "default"), "bee") << "Cancel still records the selection";
    // No slot is open: editing and deleting sessions made no connection.
    EXPECT_EQ(OpenSlotMask(), 0u);
}

TEST_F(StoredSessions, OnlyTheCaseOfItsOwnNameMayChange)
{
    Start();
    StoreSession("site", "hosts", "me", "pw");
    WriteFtpSetting("connections", "default", "site");
    AnswerNextDialog({Stroke::Click("Edit..."), Stroke(Qt::Key_Escape)});
    // Four Backspaces for the four letters of "site". The new name equals a stored one apart from
    // case, which is refused for a new session, but here the stored one is the session being
    // edited.
    AnswerNextDialog({Stroke(Qt::Key_End), Stroke(Qt::Key_Backspace), Stroke(Qt::Key_Backspace),
                      Stroke(Qt::Key_Backspace), Stroke(Qt::Key_Backspace), "SITE", Stroke(Qt::Key_Return)});
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    // One entry, so the session was renamed and not added a second time. Its host and password
    // must be found under the new spelling.
    EXPECT_EQ(StoredList(), (std::vector<std::string>{"SITE"}));
    EXPECT_EQ(ReadFtpSetting("SITE", "host"), "hosts");
    EXPECT_EQ(ReadSessionPassword("SITE"), "pw");
}

TEST_F(StoredSessions, ASessionThatCouldNotBeWrittenIsNotTakenForSaved)
{
    Start();
    // The path is a global buffer shared with later tests, so it is copied here and put back
    // below.
    const std::string kept = FtpSettingsFilePath;
    // The folder does not exist, so nothing can be written there.
    std::strcpy(FtpSettingsFilePath, "C:\\no such folder\\kcx_ftp.ini");
    AnswerNextDialog({Stroke::Click("New connection..."), Stroke(Qt::Key_Escape)});
    bool stayed = false;
    // The stroke after Return runs when the message about the failed write has been answered. It
    // notes whether the form is still visible; had the form closed, the flag would keep its false.
    // Escape then leaves the form without saving.
    AnswerNextDialog({"lost", Stroke(Qt::Key_Tab), "host", Stroke(Qt::Key_Return),
                      Stroke::Do([&stayed](QWidget* dialog) { stayed = dialog->isVisible(); }), Stroke(Qt::Key_Escape)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the file could not be written; the form stays
    Press(Qt::Key_F, Qt::ControlModifier);
    // Put back before the first ASSERT, which could otherwise leave the test with the wrong path
    // still set.
    std::strcpy(FtpSettingsFilePath, kept.c_str());
    ASSERT_EQ(UnusedAnswers(), 0u);
    // One message, so the failure was told once.
    ASSERT_EQ(answeredTexts.size(), 1u);
    EXPECT_NE(answeredTexts[0].find("could not be written"), std::string::npos) << answeredTexts[0];
    EXPECT_TRUE(stayed) << "the details form stayed after the failed write";
}

TEST_F(StoredSessions, TheServerTypeChosenByKeyIsStoredWithTheSession)
{
    Start();
    // The type must be in the settings file before the details form opens, so that the form can
    // offer it.
    WriteServerType(FtpSettingsFilePath, "MyType", "nnnnn", {});
    // The strokes are gathered in a vector because the run of Tabs is made by a loop.
    std::vector<realform::Stroke> keys{"typed", Stroke(Qt::Key_Tab), "h"};
    for (int i = 0; i < 8; ++i)  // past the login, the folders and the commands to the server type
        keys.push_back(Stroke(Qt::Key_Tab));
    // End goes to the last entry of the choice, which the check below expects to be the stored
    // type.
    keys.push_back(Stroke(Qt::Key_End));
    keys.push_back(Stroke(Qt::Key_Return));
    // The list is left with Escape. The session is stored by Return in the details form, so no
    // connection is needed for the check.
    AnswerNextDialog({Stroke::Click("New connection..."), Stroke(Qt::Key_Escape)});
    AnswerNextDialog(keys);
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(ReadFtpSetting("typed", "hosttype"), "MyType");
}

TEST_F(StoredSessions, TheDetailsFormRefusesATakenNameAndDropsAKeepAliveOfZero)
{
    Start();
    StoreSession("Taken", "hosta");
    bool keepAliveChecked = false;
    AnswerNextDialog({Stroke::Click("New connection..."), Stroke(Qt::Key_Escape)});
    // "TAKEN" differs from the stored "Taken" only in case and is refused at the first Return. The
    // form stays open with what was entered, so the strokes go back to the name, look at the check
    // box, and add "2" to make the name "TAKEN2", which the second Return stores.
    AnswerNextDialog({"TAKEN", Stroke(Qt::Key_Tab), "hostb", Stroke::Click("Send command to keep connection alive:"),
                      ClickOn("id_keepalive_interval"), Stroke(Qt::Key_End), Stroke(Qt::Key_Backspace),
                      Stroke(Qt::Key_Backspace), "0", Stroke(Qt::Key_Return), ClickOn("id_Change_Session"),
                      Stroke::Do([&keepAliveChecked](QWidget* dialog) {
                          keepAliveChecked = ControlOf<TCheckBox>(dialog, "id_keepalive")->Checked();
                      }),
                      Stroke(Qt::Key_End), "2", Stroke(Qt::Key_Return)});
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // the name is used
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    // The refused name left no entry, and the session that owned it keeps its host, as the next
    // check shows.
    EXPECT_EQ(StoredList(), (std::vector<std::string>{"Taken", "TAKEN2"}));
    EXPECT_EQ(ReadFtpSetting("Taken", "host"), "hosta");
    EXPECT_EQ(ReadFtpSetting("TAKEN2", "host"), "hostb");
    EXPECT_TRUE(keepAliveChecked);
    // The third argument is what comes back when the key is missing. Getting "absent" shows that
    // no key was written, not even an empty one, although the box was checked.
    EXPECT_EQ(ReadFtpSetting("TAKEN2", "keepalive", "absent"), "absent") << "an interval of 0 sends nothing";
}

TEST_F(StoredSessions, AQuickConnectionIsSavedAsASessionWhenItCloses)
{
    Start();
    // User, password, host and folder all come from the address, so no stored session is involved
    // yet.
    AnswerNextDialog({"ftp://me:pw@host/pub", Stroke(Qt::Key_Return)});
    Press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(PanelPath(LeftPanel), "0:/pub");
    AnswerNextDialog({Stroke::Click("Yes")});  // "Current session not saved, save?"
    AnswerNextDialog({"kept", Stroke(Qt::Key_Return)});
    // Ctrl+Shift+F closes the connection. The question and the box for the name both open inside
    // this call, so both sets of answers are queued before it.
    Press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    Settle();
    EXPECT_EQ(OpenSlotMask(), 0u);
    // The settings below were not typed again: they come from the open connection, and the
    // password is stored scrambled like that of any other session.
    EXPECT_EQ(StoredList(), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(ReadFtpSetting("kept", "host"), "host");
    EXPECT_EQ(ReadFtpSetting("kept", "username"), "me");
    EXPECT_EQ(ReadSessionPassword("kept"), "pw");
    EXPECT_EQ(ReadFtpSetting("kept", "directory"), "/pub");
}

TEST_F(StoredSessions, AProxySetDefinedFromTheQuickConnectBoxIsUsedAndOfferedNextTime)
{
    Start();
    // "Change..." opens the proxy form on top of this box. The second set of answers fills it in,
    // and the Return here connects after its OK.
    AnswerNextDialog({"ftp://me@host/pub", Stroke::Click("Use firewall (proxy server)"), Stroke::Click("Change..."),
                      Stroke(Qt::Key_Return)});
    AnswerNextDialog({"proxy:1080", Stroke(Qt::Key_Tab), "fwuser", Stroke(Qt::Key_Tab), "fwpass-9",
                      Stroke::Click("SOCKS5 (basic authentication)"), Stroke::Click("OK")});
    Press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    Settle();
    EXPECT_EQ(answeredTitles, (std::vector<std::string>{"ftp", "Firewall settings"}));
    // The method is stored as a number: the SOCKS5 choice with basic authentication is "7" here
    // and the same 7 in FirewallMode below.
    EXPECT_EQ(ReadFtpSetting("firewall", "Method"), "7");
    EXPECT_EQ(ReadFtpSetting("firewall", "host"), "proxy:1080");
    EXPECT_EQ(ReadFtpSetting("firewall", "username"), "fwuser");
    // The set just defined is recorded as the default, so it is the one offered next time.
    EXPECT_EQ(ReadFtpSetting("firewall", "default"), "1");
    ASSERT_NE(GetSlotConnection(0), nullptr);
    // The recording transport does not go through a proxy. What counts is that the connection was
    // handed the same values that were stored, with the password in plain form in memory and, as
    // the last check shows, in no file.
    EXPECT_EQ(GetSlotConnection(0)->FirewallMode, 7);
    EXPECT_EQ(GetSlotConnection(0)->FirewallHost, "proxy:1080");
    EXPECT_EQ(GetSlotConnection(0)->FirewallPass, "fwpass-9");
    EXPECT_EQ(FilesHolding("fwpass-9"), std::vector<std::string>{});
}

TEST_F(StoredSessions, DuplicateCopiesASessionAndNewUrlMakesOneFromAnAddress)
{
    Start();
    StoreSession("a", "hosta", "u", "p", "/d");
    // A setting that StoreSession does not write, to show that a copy takes more than the login
    // and the folder.
    WriteFtpSetting("a", "keepalive", "60,PWD");
    ASSERT_GT(AddStoredConnection("nohost"), 0);
    WriteFtpSetting("nohost", "username", "someone");
    // Home selects "a". Once "a copy" exists, the sorted list is a, a copy, nohost, so End selects
    // "nohost", which has no host to copy.
    AnswerNextDialog({Stroke(Qt::Key_Home), Stroke::Click("Duplicate entry..."),
                      Stroke(Qt::Key_End), Stroke::Click("Duplicate entry..."),  // no host: a beep, no form
                      Stroke::Click("New URL..."), Stroke(Qt::Key_Escape)});
    AnswerNextDialog({"a copy", Stroke(Qt::Key_Return)});
    AnswerNextDialog({"ftp://x:y@urlhost/dir", Stroke(Qt::Key_Return)});
    AnswerNextDialog({"from[url]", Stroke(Qt::Key_Return)});  // "New title for menu entry:"
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    // Four dialogs: the list, the details form of the one copy, the address box and the title box.
    // A form opened for "nohost" would appear as a fifth.
    EXPECT_EQ(answeredTitles,
              (std::vector<std::string>{"Connect to ftp server", "FTP: connection details", "ftp", "ftp"}));
    // New sessions get the next numbers, so they come after "nohost" here although the dialog
    // sorts them. The square brackets of the typed title become round ones, since square brackets
    // delimit section names in an ini file.
    EXPECT_EQ(StoredList(), (std::vector<std::string>{"a", "nohost", "a copy", "from(url)"}));
    EXPECT_EQ(ReadFtpSetting("a copy", "host"), "hosta");
    EXPECT_EQ(ReadFtpSetting("a copy", "username"), "u");
    EXPECT_EQ(ReadSessionPassword("a copy"), "p");
    EXPECT_EQ(ReadFtpSetting("a copy", "directory"), "/d");
    EXPECT_EQ(ReadFtpSetting("a copy", "keepalive"), "60,PWD");
    EXPECT_EQ(ReadFtpSetting("from(url)", "host"), "urlhost");
    EXPECT_EQ(ReadFtpSetting("from(url)", "username"), "x");
    EXPECT_EQ(ReadSessionPassword("from(url)"), "y");
    EXPECT_EQ(ReadFtpSetting("from(url)", "directory"), "/dir");
    EXPECT_EQ(ReadFtpSetting("from(url)", "anonymous"), "") << "a user name in the address: not anonymous";
    // The part "y@urlhost" would stand in any file that kept the typed address whole.
    EXPECT_EQ(FilesHolding("y@urlhost"), std::vector<std::string>{}) << "the history has no password";
}

TEST_F(StoredSessions, TheAnonymousButtonStoresTheAddressAsTheGeneralPassword)
{
    Start();
    AnswerNextDialog({Stroke::Click("New connection..."), Stroke(Qt::Key_Escape)});
    // The user "me" and the password "typed" are entered first so that the checks can tell that
    // the button replaced both: the user becomes "anonymous" and the session's own password ends
    // up empty.
    AnswerNextDialog({"anon", Stroke(Qt::Key_Tab), "host", Stroke(Qt::Key_Tab), Stroke(Qt::Key_Tab), "me",
                      Stroke(Qt::Key_Tab), "typed", Stroke::Click("Anonymous login (e-mail address as password)"),
                      Stroke(Qt::Key_Return)});
    AnswerNextDialog({"me@mail.example", Stroke(Qt::Key_Return)});  // "Your e-mail address as password:"
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(ReadFtpSetting("anon", "username"), "anonymous");
    EXPECT_EQ(ReadFtpSetting("anon", "anonymous"), "1");
    EXPECT_EQ(ReadFtpSetting("anon", "password"), "") << "the typed password went with the button";
    // The address is stored once under "General" and not in the session. ReadSessionPassword
    // returns it for this session, whose own password is empty.
    EXPECT_EQ(ReadFtpSetting("General", "e-mail"), "me@mail.example");
    EXPECT_EQ(ReadSessionPassword("anon"), "me@mail.example");
    // Each label of each dialog seen on the way must have room for its text; a failure names the
    // dialog, the text and the sizes.
    for (const SeenDialog& dialog : seenDialogs)
        for (const SeenLabel& label : dialog.labels)
            EXPECT_TRUE(label.fits) << dialog.title << ": " << label.text << " " << label.sizes;
}

// Permissions of several files: the boxes start gray, and a gray box keeps each file's own bit.
TEST_F(StoredSessions, ThePermissionBoxChangesOnlyTheBitsTheUserTouched)
{
    Start();
    // Set after Start, so that it replaces the factory Start installed, and before the connection
    // is made. Each transport gets two extra files in /pub with different permissions, 0755 and
    // 0640.
    SetTransportFactory([this](TransportKind) {
        auto t = std::make_unique<RecordingTransport>(Host("served"));
        for (auto [name, mode] : {std::pair{"p.sh", 0755}, std::pair{"q.txt", 0640}}) {
            RemoteSearchRec rec = RecordingTransport::Entry(name, 0, 1);
            rec.mode = static_cast<WORD>(mode);
            t->extraEntries["/pub"].push_back(rec);
        }
        return std::unique_ptr<TProtoFtp>(std::move(t));
    });
    AnswerNextDialog({"ftp://me@host/pub", Stroke(Qt::Key_Return)});
    Press(Qt::Key_N, Qt::ControlModifier);
    CursorTo("p.sh");
    // The first Insert marks "p.sh" and moves the cursor down, so the second marks "q.txt".
    Press(Qt::Key_Insert);
    Press(Qt::Key_Insert);
    std::string shown;
    // The owner's Write once (gray -> clear), the owner's Execute twice (gray -> clear -> set).
    AnswerNextDialog({Stroke::Click("Write"), Stroke::Click("Execute"), Stroke::Click("Execute"),
                      Stroke::Do([&shown](QWidget* dialog) { shown = ControlOf<TEdit>(dialog, "ChmodEdit")->Text(); }),
                      Stroke(Qt::Key_Return)});
    ChooseMenuItem('F', "Change Attributes...");
    ASSERT_EQ(UnusedAnswers(), 0u);
    EXPECT_EQ(answeredTitles.back(), "Change attributes");
    // The edit field shows dashes instead of a number, because the two files do not share one
    // value while some boxes are gray.
    EXPECT_EQ(shown, "---") << "other boxes are still gray";
    // The slot gives the general transport type; the cast reaches the list of calls that the
    // recording one keeps.
    auto* server = dynamic_cast<RecordingTransport*>(GetSlotConnection(0));
    ASSERT_NE(server, nullptr);
    const auto& calls = server->calls;
    // For both files the owner's Write is cleared and Execute is set, while Read stays gray. From
    // 755 the owner's 7 becomes 5, giving 555. From 640 the owner's 6 becomes 5, read kept and
    // execute added, giving 540. The digits for group and others stay as they were.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SendCommand SITE chmod 555 p.sh"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SendCommand SITE chmod 540 q.txt"), calls.end());
}

// ---- a real server ----

using kvpeer::Accepting;
using kvpeer::FreePort;

// vsftpd on 127.0.0.1, anonymous with the password checked against a list, serving a folder of
// the test's world; the program's own transports reach it.
class StoredSessionOnVsftpd : public RealFormTest {
protected:
    void SetUp() override
    {
        RealFormTest::SetUp();
        const std::string dir = Host("vsftpd");
        namespace fs = std::filesystem;
        fs::create_directories(dir + "/served");
        // The permissions are set outright, so the umask of the test run has no say in them.
        fs::permissions(dir + "/served", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                             fs::perms::others_read | fs::perms::others_exec);
        // With secure_email_list_enable, vsftpd accepts an anonymous login only when its password
        // is in this file, so the tests must log in with exactly this address.
        std::ofstream(dir + "/emails") << "tester@korvane\n";
        port = FreePort();
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the server starts and reads it. With background=NO vsftpd stays in the
        // process started here, which TearDown can then stop, and run_as_launching_user lets it
        // run without root.
        std::ofstream(dir + "/vsftpd.conf")
            << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port
            << "\nbackground=NO\nrun_as_launching_user=YES\nanonymous_enable=YES\nlocal_enable=NO\n"
            << "anon_root=" << dir << "/served\nwrite_enable=NO\nanon_world_readable_only=NO\n"
            << "seccomp_sandbox=NO\nxferlog_enable=NO\npasv_enable=YES\npasv_address=127.0.0.1\n"
            << "secure_email_list_enable=YES\nemail_password_file=" << dir << "/emails\n";
        server.setProgram("vsftpd");
        server.setArguments({QString::fromStdString(dir + "/vsftpd.conf")});
        server.start();
        ASSERT_TRUE(server.waitForStarted(5000)) << "vsftpd did not start";
        bool up = false;
        // A started process does not mean a listening one, so the port is tried up to 100 times
        // with up to 50 ms between tries, about five seconds in all.
        for (int i = 0; i < 100 && !up; ++i) {
            up = Accepting(port);
            if (!up)
                server.waitForFinished(50);  // returns early only when the server ended
        }
        ASSERT_TRUE(up) << "vsftpd does not accept connections";
    }

    void TearDown() override
    {
        // The connections go first, while the server still runs. The server is then stopped and
        // waited for before the base takes down the world whose folder it serves.
        for (int n = 0; n < SlotCount; ++n)
            FreeSlotConnection(n);
        server.kill();
        server.waitForFinished(5000);
        RealFormTest::TearDown();
    }

    QProcess server;
    int port = 0;
};

// As a new user would: a session typed into the details form, connected by Ctrl+F, a file
// brought home with F5.
TEST_F(StoredSessionOnVsftpd, ASessionMadeInTheDialogsConnectsAndAFileComesHome)
{
    // Written before the connection is made, so that the first listing has the file.
    Write("vsftpd/served/hello.txt", "hello from the server\n");
    // No transport factory is set here, so the connection uses the program's own transport and
    // real sockets.
    RealFormTest::Start();
    // The port is not the usual one for FTP, so it is given after the host name.
    const std::string host = "127.0.0.1:" + std::to_string(port);
    AnswerNextDialog({Stroke::Click("New connection..."), Stroke(Qt::Key_Return)});
    AnswerNextDialog({"local", Stroke(Qt::Key_Tab), host.c_str(), Stroke(Qt::Key_Tab), Stroke(Qt::Key_Tab),
                      "anonymous", Stroke(Qt::Key_Tab), "tester@korvane", Stroke(Qt::Key_Return)});
    // The list's Return connects to the session just made, as the new session is the selected one.
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    Settle();
    ASSERT_NE(RowOf(LeftPanel, "hello.txt"), -1) << PanelPath(LeftPanel);
    CursorTo("hello.txt");
    AnswerNextDialog({Stroke(Qt::Key_Return)});  // "Download to:" the other panel's folder
    Press(Qt::Key_F5);
    ASSERT_EQ(UnusedAnswers(), 0u);
    // The content is compared on the receiving side, in the folder of the other panel.
    EXPECT_EQ(Read("right/hello.txt"), "hello from the server\n");
}

// The stored session "typed" on this server, its server type given.
void StoreTypedSession(int port, const std::string& type)
{
    ASSERT_GT(AddStoredConnection("typed"), 0);
    WriteFtpSetting("typed", "host", "127.0.0.1:" + std::to_string(port));
    WriteFtpSetting("typed", "username", "anonymous");
    WriteFtpPassword("typed", "password", "tester@korvane");
    // The type is either the name of a stored server type, such as "Columns", or "$$def", which
    // asks for a new one.
    WriteFtpSetting("typed", "hosttype", type);
}

// A session naming a stored server type connects with that type and its template lines.
TEST_F(StoredSessionOnVsftpd, ASessionsServerTypeComesWithItsTemplateLines)
{
    Write("vsftpd/served/hello.txt", "hi\n");
    RealFormTest::Start();
    StoreTypedSession(port, "Columns");
    // The type consists of its template and a list of further lines, and both must reach the
    // transport.
    WriteServerType(ConnectionSettingsFile(), "Columns", "dddddddddd nnnnnnnnnnnnn", {"-second line"});
    AnswerNextDialog({Stroke(Qt::Key_Home), Stroke(Qt::Key_Return)});  // the stored sessions: "typed"
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    Settle();
    TProtoFtp* t = GetSlotConnection(0);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->GetServerTypeName(), "Columns");
    ASSERT_EQ(t->TemplateLineCount(), 2);
    EXPECT_STREQ(t->GetServerTemplateLine(0), "dddddddddd nnnnnnnnnnnnn");
    EXPECT_STREQ(t->GetServerTemplateLine(1), "-second line");
}

// A session asking for a new type opens the server-type dialog at its first listing; Cancel
// goes back to the built-in recognisers, which list the folder.
TEST_F(StoredSessionOnVsftpd, ASessionAskingForANewTypeGetsTheServerTypeDialog)
{
    Write("vsftpd/served/hello.txt", "hi\n");
    RealFormTest::Start();
    // "$$def" is a request and not the name of a type, so no server type is written to the
    // settings here.
    StoreTypedSession(port, "$$def");
    AnswerNextDialog({Stroke(Qt::Key_Home), Stroke(Qt::Key_Return)});  // the stored sessions: "typed"
    AnswerNextDialog({Stroke(Qt::Key_Escape)});                        // the server-type dialog
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(UnusedAnswers(), 0u);
    Settle();
    ASSERT_NE(GetSlotConnection(0), nullptr);
    // An empty name means that no stored type is in use after the Cancel. The connection is still
    // open, and the file is listed all the same.
    EXPECT_STREQ(GetSlotConnection(0)->GetServerTypeName(), "");
    EXPECT_NE(RowOf(LeftPanel, "hello.txt"), -1) << PanelPath(LeftPanel);
}

}  // namespace
