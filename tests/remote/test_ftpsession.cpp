// The connection slots and the callback objects through recording transports: the slot table's
// answers for used, free and out-of-range slots, names without passwords, the log lines to the
// owner window and the log files, the questions of a transport, and the abort paths.
#include <gtest/gtest.h>

#include <cstring>

#include <QApplication>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/mainmsgs.h"
#include "platform/host/hostpath.h"
#include "platform/host/hosttemp.h"
#include "platform/win16/keystate.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/user.h"
#include "remote/ftpsession.h"
#include "remote/ftptransfer.h"
#include "remote/httpproxyftp.h"
#include "remote/lpttrans.h"
#include "remote/recording_transport.h"
#include "remote/tovinftp.h"
#include "scripted_answers.h"
#include "testworld.h"

namespace {

namespace fs = std::filesystem;
using kvtest::RecordingTransport;

void EnsureApp()
{
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "ftpsession_test";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

std::string ReadHost(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

// A progress that remembers what it was shown.
struct SeenProgress : SilentProgress {
    std::vector<std::string> actions;
    std::vector<std::string> names;
    std::vector<int> percents;
    void ShowAction(const std::string& t) override { actions.push_back(t); }
    void ShowNames(const std::string& a, const std::string& b) override { names.push_back(a + " > " + b); }
    void ShowPercent(int p, bool) override { percents.push_back(p); }
};

class FtpSessionTest : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        EnsureApp();
        WorldTest::SetUp();
        SetTransportFactory([this](TransportKind kind) {
            made.push_back(kind);
            return std::make_unique<RecordingTransport>(TheWorld().Root());
        });
    }
    RecordingTransport& Slot(int n) { return *static_cast<RecordingTransport*>(GetSlotConnection(n)); }
    std::string Setting(const char* key, const char* value)
    {
        WritePrivateProfileString("General", key, value, ConnectionSettingsFile().c_str());
        return value;
    }
    std::vector<TransportKind> made;
};

TEST_F(FtpSessionTest, SlotsAreMadeByKindAndAnsweredForEveryNumber)
{
    EXPECT_FALSE(CreateSlotConnection(10, 0, false, false));
    EXPECT_FALSE(CreateSlotConnection(-1, 0, false, false));
    EXPECT_EQ(OpenSlotMask(), 0);
    ASSERT_TRUE(CreateSlotConnection(0, 0, false, false));
    ASSERT_TRUE(CreateSlotConnection(9, 0, false, true));
    ASSERT_TRUE(CreateSlotConnection(4, 0, true, false));
    EXPECT_EQ(made, (std::vector<TransportKind>{TransportKind::Ftp, TransportKind::Cable, TransportKind::HttpProxy}));
    EXPECT_EQ(OpenSlotMask(), 0x0211);
    FreeSlotConnection(4);
    EXPECT_EQ(OpenSlotMask(), 0x0201);
    EXPECT_EQ(Slot(9).ConnectionNumber, 9);

    char scheme[16] = "?";
    GetSlotUrlScheme(9, scheme, sizeof scheme);
    EXPECT_STREQ(scheme, "port://");
    GetSlotUrlScheme(0, scheme, sizeof scheme);
    EXPECT_STREQ(scheme, "ftp://");
    GetSlotUrlScheme(5, scheme, sizeof scheme);
    EXPECT_STREQ(scheme, "");
    EXPECT_TRUE(IsLptSlot(9));
    EXPECT_FALSE(IsHttpProxySlot(9));

    // Free and out-of-range slots: no connection, and nothing done.
    for (int n : {3, -1, 10, 1000}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(GetSlotConnection(n), nullptr);
        EXPECT_FALSE(IsSlotConnected(n));
        EXPECT_FALSE(IsSlotBusy(n));
        EXPECT_EQ(GetSlotDir(n), "");
        EXPECT_EQ(GetSlotFirewallNr(n), 0);
        EXPECT_FALSE(SlotHasKeepAlive(n));
        AbortSlot(n);
        SendSlotKeepAlive(n);
        InvalidateSlotDirCache(n);
    }
    EXPECT_EQ(GetSlotDisplayNameStr(3), "");
}

TEST_F(FtpSessionTest, NamesNeverCarryAPasswordAndAnonymousShowsTheHostAlone)
{
    struct Row {
        const char* user;
        const char* stored;  // a stored session's name, or ""
        const char* userOut;
        const char* passwordOut;
        const char* display;
    } rows[] = {
        {"Anonymous", "", "", "", "ftp.example.org"},
        {"anonymous", "", "", "", "ftp.example.org"},
        {"mary", "", "mary", "secret", "mary@ftp.example.org"},
        {"mary", "Work server", "mary", "secret", "Work server"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.user) + "/" + r.stored);
        ASSERT_TRUE(CreateSlotConnection(2, 0, false, false));
        Slot(2).username = r.user;
        Slot(2).password = "secret";
        Slot(2).hostname = "ftp.example.org";
        SetSlotDisplayName(2, r.stored);
        EXPECT_EQ(GetSlotUserNameStr(2), r.userOut);
        EXPECT_EQ(GetSlotPasswordStr(2), r.passwordOut);
        EXPECT_EQ(GetSlotDisplayNameStr(2), r.display);
        EXPECT_EQ(GetSlotDisplayNameStr(2).find("secret"), std::string::npos);
        // The buffer forms give the same texts, cut to the caller's room.
        using BufferForm = void (*)(int, char*, std::size_t);
        const std::pair<BufferForm, std::string> forms[] = {
            {GetSlotHostName, GetSlotHostNameStr(2)},   {GetSlotUserName, r.userOut},
            {GetSlotPassword, r.passwordOut},           {GetSlotDisplayName, r.display},
            {GetSlotDirPChar, GetSlotDir(2)},
        };
        for (const auto& [form, text] : forms) {
            char buffer[8];
            std::memset(buffer, 'x', sizeof buffer);
            form(2, buffer, sizeof buffer);
            EXPECT_EQ(std::string(buffer), text.substr(0, 7));
        }
        EXPECT_EQ(SlotConnectionPtr(2), static_cast<const void*>(GetSlotConnection(2)));
        FreeSlotConnection(2);
        EXPECT_EQ(SlotConnectionPtr(2), nullptr);
    }
}

TEST_F(FtpSessionTest, KeepAliveServerTypeAndListingFileGoToTheSlotsTransport)
{
    ASSERT_TRUE(CreateSlotConnection(1, 0, false, false));
    ASSERT_TRUE(CreateSlotConnection(2, 0, false, true));
    EXPECT_FALSE(SlotHasKeepAlive(1));
    Slot(1).SetKeepAliveString("NOOP");
    Slot(2).SetKeepAliveString("NOOP");
    EXPECT_TRUE(SlotHasKeepAlive(1));
    EXPECT_FALSE(SlotHasKeepAlive(2));  // only FTP connections keep alive
    SendSlotKeepAlive(1);
    SendSlotKeepAlive(2);
    EXPECT_EQ(Slot(1).calls, std::vector<std::string>{"SendKeepAlive"});
    EXPECT_TRUE(Slot(2).calls.empty());

    Slot(1).SetServerType("unix", "line one");
    ResetSlotServerType(1);
    EXPECT_STREQ(Slot(1).GetServerTypeName(), "\x01unix");
    EXPECT_EQ(Slot(1).TemplateLineCount(), 1);  // the template lines stay
    ResetSlotServerType(2);
    EXPECT_STREQ(Slot(2).GetServerTypeName(), "$$def");

    const std::string listing = TProtoFtp::NewListingFile();
    Slot(1).AddCachedListing("/pub", listing);
    char file[260] = "?";
    EXPECT_TRUE(GetSlotListingFile(1, "/pub", file, sizeof file));
    EXPECT_EQ(listing, file);
    Slot(1).CurrentDirForTests() = "/pub";
    InvalidateSlotDirCache(1);
    EXPECT_FALSE(GetSlotListingFile(1, "/pub", file, sizeof file));
    EXPECT_STREQ(file, "");
    EXPECT_FALSE(SameHostSlots(1, 3));
    Slot(1).hostname = Slot(2).hostname = "h";
    EXPECT_TRUE(SameHostSlots(1, 2));
}

TEST_F(FtpSessionTest, StatusLinesReachTheOwnerTheProgressAndTheWarning)
{
    std::vector<std::pair<WPARAM, std::string>> received;
    const HWND owner = kvwin::CreateHandle("FtpOwner", "", [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_FTPLOGLINE) {
            received.emplace_back(w, reinterpret_cast<const char*>(l));
            return 0;
        }
        return DefWindowProc(h, m, w, l);
    });
    ASSERT_TRUE(CreateSlotConnection(3, owner, false, false));
    SeenProgress progress;
    SessionProgressWnd = &progress;
    kvtest::ScriptedAnswers answers;
    answers.Expect("yes/no WARNING! You try to transfer a binary file in text mode!\nThe target file will probably be "
                   "unusable! Abort transfer?",
                   true);
    Slot(3).FireStatusMessage("WARNING! Binary file transferred in Text mode!", LogDialogue);
    Slot(3).FireStatusMessage("226 done\r\n", LogSpeed);
    EXPECT_TRUE(answers.AllAsked());
    EXPECT_TRUE(Slot(3).Aborted());
    // The question comes first: the abort's own line reaches the owner before the warning does.
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0], (std::pair<WPARAM, std::string>{LogDialogue, "3:Cancel pressed!"}));
    EXPECT_EQ(received[1], (std::pair<WPARAM, std::string>{LogDialogue, "3:WARNING! Binary file transferred in Text mode!"}));
    EXPECT_EQ(received[2], (std::pair<WPARAM, std::string>{LogSpeed, "3:226 done"}));
    EXPECT_EQ(progress.actions.back(), "3:226 done");

    Slot(3).FireFileTransferMessage("/pub/a", "C:\\a");
    EXPECT_EQ(progress.names, std::vector<std::string>{"/pub/a > C:\\a"});
    SessionProgressWnd = nullptr;
    DestroyWindow(owner);
}

TEST_F(FtpSessionTest, AnHttpDownloadShowsItsLinesInItsOwnProgress)
{
    std::vector<std::string> received;
    const HWND owner = kvwin::CreateHandle("HttpOwner", "", [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_FTPLOGLINE) {
            received.emplace_back(reinterpret_cast<const char*>(l));
            return 0;
        }
        return DefWindowProc(h, m, w, l);
    });
    ttransobj trans(owner);
    SeenProgress own;
    trans.ProgressWindow = &own;
    // Its own window that is not the session's: the text line, and nothing to the owner.
    trans.HttpStatusMessage(nullptr, "GET http://u:pw@host/x", LogDialogue);
    EXPECT_TRUE(received.empty());
    // As the session's window: the action line and the owner's log.
    SessionProgressWnd = &own;
    trans.HttpStatusMessage(nullptr, "200 OK", LogDialogue);
    EXPECT_EQ(own.actions, std::vector<std::string>{"200 OK"});
    EXPECT_EQ(received, std::vector<std::string>{"200 OK"});
    std::int16_t progress = 30;
    trans.HttpProgressMessage(nullptr, progress);
    EXPECT_EQ(progress, 30);
    own.Cancel();
    trans.HttpProgressMessage(nullptr, progress);
    EXPECT_EQ(progress, -1);
    SessionProgressWnd = nullptr;
    DestroyWindow(owner);
}

TEST_F(FtpSessionTest, ProgressAsksToAbortOnCancelOrEscape)
{
    ASSERT_TRUE(CreateSlotConnection(0, 0, false, false));
    SeenProgress progress;
    SessionProgressWnd = &progress;
    EXPECT_TRUE(Slot(0).FireProgress(40));
    progress.Cancel();
    EXPECT_FALSE(Slot(0).FireProgress(50));
    EXPECT_EQ(progress.percents, (std::vector<int>{40, 50}));
    SessionProgressWnd = nullptr;
    // Without a progress window Esc stops a listing.
    EXPECT_TRUE(Slot(0).FireProgress(10));
    kvwin::SetKeyDown(VK_ESCAPE, true);
    EXPECT_FALSE(Slot(0).FireProgress(10));
    kvwin::SetKeyDown(VK_ESCAPE, false);
}

TEST_F(FtpSessionTest, ExistingTargetQuestionsFollowTheFlags)
{
    const std::string question = "choice Target already exists:\rC:\\a.bin\rDo you want to overwrite it?";
    struct Row {
        RequestKind kind;
        RequestAutoFlags flagsIn;
        int button;  // -2: no question expected
        bool answer;
        RequestAutoFlags flagsOut;
    } rows[] = {
        {RequestKind::TargetExistsResume, AutoResumeAll, -2, true, AutoResumeAll},
        {RequestKind::TargetExistsResume, AutoOverwriteAll, -2, true, AutoOverwriteAll},
        {RequestKind::TargetExistsResume, AutoSkipAll, -2, false, AutoSkipAll},
        {RequestKind::TargetExists, AutoCancel, -2, false, AutoCancel},
        {RequestKind::TargetExists, AutoAsk, 0, true, AutoAsk},                   // Overwrite
        {RequestKind::TargetExists, AutoAsk, 1, true, AutoOverwriteAll},          // Overwrite all
        {RequestKind::TargetExists, AutoAsk, 2, false, AutoAsk},                  // Skip
        {RequestKind::TargetExists, AutoAsk, 3, false, AutoCancel},               // Cancel
        {RequestKind::TargetExists, AutoAsk, -1, false, AutoCancel},              // the box closed
        {RequestKind::TargetExists, AutoAsk, 4, false, AutoSkipAll},              // Skip all
        {RequestKind::TargetExistsResume, AutoResume, 6, true, AutoResume},       // Resume
        {RequestKind::TargetExistsResume, AutoAsk, 7, true, AutoResumeAll},       // Resume all
        {RequestKind::ResumeAborted, AutoOverwriteAll, 1, true, AutoResume},      // always asked
        {RequestKind::ResumeAborted, AutoAsk, 2, false, AutoCancel},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(static_cast<int>(r.kind)) + " " + std::to_string(r.flagsIn) + " " +
                     std::to_string(r.button));
        kvtest::ScriptedAnswers answers;
        if (r.button != -2)
            answers.ExpectChoice(question, r.button);
        std::string name = "C:\\a.bin";
        RequestAutoFlags flags = r.flagsIn;
        EXPECT_EQ(AskRequestString(0, r.kind, name, 259, flags, true), r.answer);
        EXPECT_EQ(flags, r.flagsOut);
        EXPECT_TRUE(answers.AllAsked());
        if (r.button != -2) {
            ASSERT_EQ(answers.choiceQuestions.size(), 1u);
            EXPECT_EQ(answers.choiceQuestions[0].caption, "ftp");
            const bool resumeRow = r.kind == RequestKind::TargetExistsResume;
            EXPECT_EQ(answers.choiceQuestions[0].buttons.find("Resume all") != std::string::npos, resumeRow);
        }
    }
}

TEST_F(FtpSessionTest, RenameAndTextRequestsAskAnInputLine)
{
    kvtest::ScriptedAnswers answers;
    answers.ExpectChoice("choice Target already exists:\rC:\\a.bin\rDo you want to overwrite it?", 5)
        .Expect("text New name:", true, "C:\\renamed.bin")
        .Expect("text Password:", true, "pw")
        .Expect("text User name: (Firewall)", false);
    std::string name = "C:\\a.bin";
    RequestAutoFlags flags = AutoAsk;
    EXPECT_TRUE(AskRequestString(0, RequestKind::TargetExists, name, 259, flags, true));
    EXPECT_EQ(name, "C:\\renamed.bin");
    std::string password;
    EXPECT_TRUE(AskRequestString(0, RequestKind::Password, password, 1, flags, true));
    EXPECT_EQ(password, "p");  // cut to the caller's room
    std::string user = "keep";
    EXPECT_FALSE(AskRequestString(0, RequestKind::FirewallUserName, user, 255, flags, true));
    EXPECT_EQ(user, "keep");
    EXPECT_TRUE(answers.AllAsked());
    ASSERT_EQ(answers.textQuestions.size(), 3u);
    EXPECT_TRUE(answers.textQuestions[1].masked);
    EXPECT_FALSE(answers.textQuestions[2].masked);
}

TEST_F(FtpSessionTest, LogFilesTakeTheirLinesAndSwitchOffWhenUnwritable)
{
    Setting("LogFile", "ftp.log");
    TheWorld().WriteFile("home/logs/.keep", "");
    Setting("LogFile2", "C:\\logs\\two.log");
    WriteFtpLog("USER mary", LogDialogue);
    WriteFtpLog("Copied a", LogSpeed);
    const std::string first = kvhost::TempDirectoryHost() + "/ftp.log";
    EXPECT_EQ(ReadHost(first), "USER mary\r\nCopied a\r\n");
    EXPECT_EQ(ReadHost(TheWorld().Home() + "/logs/two.log"), "Copied a\r\n");  // kind 3 only in the first

    // A name whose file cannot be made switches that log off until the names are read again.
    FreeFtpLogNames();
    Setting("LogFile2", "C:\\missing\\folder\\x.log");
    WriteFtpLog("one", LogSpeed);
    fs::create_directories(TheWorld().Home() + "/missing/folder");
    WriteFtpLog("two", LogSpeed);
    EXPECT_FALSE(fs::exists(TheWorld().Home() + "/missing/folder/x.log"));
    FreeFtpLogNames();
    WriteFtpLog("three", LogSpeed);
    EXPECT_EQ(ReadHost(TheWorld().Home() + "/missing/folder/x.log"), "three\r\n");
}

TEST_F(FtpSessionTest, PasswordsNeverReachTheLog)
{
    struct Row {
        const char* line;
        const char* shown;
    } rows[] = {
        {"PASS secret", "PASS ****"},
        {"3:PASS secret", "3:PASS ****"},
        {"Opening ftp://mary:secret@host/dir/", "Opening ftp://mary@host/dir/"},
        {"ftp://a:b@h1 and http://c:d@h2/x", "ftp://a@h1 and http://c@h2/x"},
        {"ftp://mary@host:21/", "ftp://mary@host:21/"},
        {"PASSWORD given", "PASSWORD given"},
        {"USER mary", "USER mary"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(MaskSecrets(r.line), r.shown);
    }
    Setting("LogFile", "C:\\ftp.log");
    std::vector<std::string> received;
    const HWND owner = kvwin::CreateHandle("FtpOwner", "", [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_FTPLOGLINE) {
            received.emplace_back(reinterpret_cast<const char*>(l));
            WriteFtpLog(received.back(), static_cast<std::int16_t>(w));
            return 0;
        }
        return DefWindowProc(h, m, w, l);
    });
    ASSERT_TRUE(CreateSlotConnection(0, owner, false, false));
    Slot(0).FireStatusMessage("PASS secret", LogDialogue);
    EXPECT_EQ(received, std::vector<std::string>{"PASS ****"});
    WriteFtpLog("ftp://u:secret@h", LogSpeed);
    EXPECT_EQ(ReadHost(TheWorld().Home() + "/ftp.log"), "PASS ****\r\nftp://u@h\r\n");
    DestroyWindow(owner);
}

TEST_F(FtpSessionTest, CancelObjectsAbortWhatRuns)
{
    ASSERT_TRUE(CreateSlotConnection(0, 0, false, false));
    ASSERT_TRUE(CreateSlotConnection(1, 0, false, false));
    bool httpAborted = false;
    tcancelobj cancel;
    cancel.Transport = &Slot(0);
    cancel.SecondTransport = &Slot(1);
    cancel.HttpAbort = [&] { httpAborted = true; };
    cancel.AbortConnection();
    EXPECT_TRUE(Slot(0).Aborted());
    EXPECT_FALSE(Slot(1).Aborted());
    cancel.AbortBoth();
    EXPECT_TRUE(Slot(1).Aborted());
    cancel.AbortHttp();
    EXPECT_TRUE(httpAborted);
    AbortSlot(0);
    EXPECT_TRUE(IsSlotAborted(0));
}

TEST_F(FtpSessionTest, AsciiMasksGoToEveryConnection)
{
    ASSERT_TRUE(CreateSlotConnection(0, 0, false, false));
    ASSERT_TRUE(CreateSlotConnection(5, 0, false, false));
    LoadAsciiExtensions(0);
    EXPECT_EQ(Slot(0).TextMasks(), "*.txt *.htm *.html *.pas *.c *.cpp *.h *.bas *.tex");
    kvtest::ScriptedAnswers answers;
    answers.Expect("text Transfer the following files in ASCII mode", true, "*.md");
    EditAsciiExtensions(0);
    EXPECT_EQ(Slot(0).TextMasks(), "*.md");
    EXPECT_EQ(Slot(5).TextMasks(), "*.md");
    LoadAsciiExtensions(5);
    EXPECT_EQ(Slot(5).TextMasks(), "*.md");  // kept in the settings
}

TEST_F(FtpSessionTest, ConnectErrorsAreShownForTheirCodesOnly)
{
    kvtest::ScriptedAnswers answers;
    answers.ExpectReport("Host not found!");
    EXPECT_EQ(ShowConnectError(0, 2), 2);
    EXPECT_EQ(ShowConnectError(0, 0), 0);
    EXPECT_EQ(ShowConnectError(0, 11), 11);
    EXPECT_TRUE(answers.AllAsked());
    ASSERT_EQ(answers.notices.size(), 1u);
    EXPECT_EQ(answers.notices[0].caption, "ftp");
}

// Without a scripted server each slot gets the transport of its kind; a number outside 0 to 9
// gets none.
TEST_F(FtpSessionTest, ASlotTakesTheTransportOfItsKind)
{
    SetTransportFactory(nullptr);
    struct Row {
        int slot;
        bool httpProxy;
        bool cable;
        bool made;
        const char* kind;
    };
    for (const Row& r : {Row{0, false, false, true, "ftp"}, Row{1, true, false, true, "proxy"},
                         Row{2, false, true, true, "cable"}, Row{10, false, false, false, ""}}) {
        SCOPED_TRACE(r.slot);
        EXPECT_EQ(CreateSlotConnection(r.slot, 0, r.httpProxy, r.cable), r.made);
        if (!r.made)
            continue;
        TProtoFtp* t = GetSlotConnection(r.slot);
        const std::string kind = dynamic_cast<TLptTrans*>(t) != nullptr        ? "cable"
                                 : dynamic_cast<THttpProxyFtp*>(t) != nullptr ? "proxy"
                                 : dynamic_cast<TTovinFtp*>(t) != nullptr     ? "ftp"
                                                                              : "";
        EXPECT_EQ(kind, r.kind);
        FreeSlotConnection(r.slot);
    }
    EXPECT_EQ(OpenSlotMask(), 0);
}

// A server that refuses every upload: the box after the failure says it was an upload.
TEST_F(FtpSessionTest, AFailedUploadIsCalledAnUploadError)
{
    struct RefusingUploads : RecordingTransport {
        using RecordingTransport::RecordingTransport;
        std::int16_t PutFile(const char*, const char*, FtpTransferModeChar, bool,
                             std::uint64_t) override
        {
            return TransferFailed;
        }
    };
    SetTransportFactory([this](TransportKind) -> std::unique_ptr<TProtoFtp> {
        return std::make_unique<RefusingUploads>(TheWorld().Root());
    });
    ASSERT_TRUE(CreateSlotConnection(0, 0, false, false));
    Slot(0).SetConnectedForTests(true);
    std::ofstream(TheWorld().Home() + "/up.txt") << "text";
    std::vector<std::string> captions;
    kvwin::SetMessageBoxHook(
        [&captions](HWND, const std::string&, const std::string& caption, UINT) {
            captions.push_back(caption);
            return IDOK;
        });
    const int result = UploadOneFile(0, 0, "C:\\up.txt", "up.txt", nullptr, 'I');
    kvwin::SetMessageBoxHook(nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(captions, std::vector<std::string>{"Error uploading file!"});
    FreeSlotConnection(0);
}

}  // namespace
