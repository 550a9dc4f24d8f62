// The connection settings file: scrambled passwords, session names, the list of stored sessions,
// the anonymous login and the file's private mode.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "foundation/startup.h"
#include "platform/win16/profile.h"
#include "remote/ftpini.h"
#include "tests/testworld.h"

namespace fs = std::filesystem;

namespace {

// Writes settings, passwords and session names through the ftpini functions and reads them back,
// partly through the same functions and partly from the raw file on the host, where its text and
// mode can be seen. A password passes through ScramblePassword on its way in and
// UnscramblePassword on its way out. Stored sessions are numbered from 1 without gaps in
// [connections], and each has a section of its own name. The last test forks two writers to show
// that adding a session holds up between processes.
class FtpIniTest : public kvtest::WorldTest {
protected:
    std::string FilePath() { return TheWorld().WindowsDirectory() + "/kcx_ftp.ini"; }
    std::string FileText()
    {
        std::ifstream in(FilePath(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A missing file gives 0, which no test takes for a private mode.
    unsigned Mode()
    {
        struct stat st {};
        return stat(FilePath().c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }
};

bool IsUpperHex(const std::string& s)
{
    return s.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

TEST_F(FtpIniTest, EveryPasswordOfUpTo121BytesComesBackFromItsScrambledForm)
{
    // The fixed seed gives the same passwords on each run, so a failure can be repeated.
    std::mt19937 random(4711);
    for (int n = 1; n <= MaxStoredPasswordLength; ++n) {
        std::string plain;
        // The sum stays within 1 to 255: a zero byte would end the password early wherever it is
        // handled as a C string.
        for (int i = 0; i < n; ++i)
            plain += static_cast<char>(1 + random() % 255);  // non-ASCII bytes too
        std::string text = plain;
        ScramblePassword(text);
        SCOPED_TRACE(n);
        // Four bytes are added to the password and each byte becomes two hex digits: 1 byte gives
        // 10 digits, 121 bytes give 250.
        EXPECT_EQ(text.size(), static_cast<size_t>(2 * (n + 4)));
        EXPECT_TRUE(IsUpperHex(text)) << text;
        EXPECT_EQ(text.find(plain), std::string::npos);
        UnscramblePassword(text);
        EXPECT_EQ(text, plain);
    }
    // An empty password stays empty and does not turn into the four added bytes alone, so it looks
    // the same as no password.
    std::string empty;
    ScramblePassword(empty);
    EXPECT_EQ(empty, "");
}

TEST_F(FtpIniTest, DamagedOrForeignValuesReadAsEmpty)
{
    // Six bytes scramble to 20 digits; the damaged forms below are made from this text.
    std::string good = "secret";
    ScramblePassword(good);
    std::string oneDigit = good;
    oneDigit[3] = oneDigit[3] == '0' ? '1' : '0';
    std::string nonHex = good;
    nonHex[4] = 'G';
    nonHex[5] = 'x';
    // These cover no text, eight digits (four bytes, which leaves none for a password), fewer than
    // that, one altered digit, an odd count, a missing last byte, characters that are not hex and
    // a plain password. Each must give an empty text rather than a wrong password.
    const std::string cases[] = {"", "12345678", "1234567", "ABCDEF", oneDigit, good.substr(1),
                                 good.substr(0, good.size() - 2), nonHex, "secret"};
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        std::string text = c;
        UnscramblePassword(text);
        EXPECT_EQ(text, "");
    }
}

// The file in tests/data was written once by this code: a changed seed or generator constant
// would read every stored password of every user as empty.
TEST_F(FtpIniTest, AStoredFileOfAnEarlierBuildReadsBackTheSamePasswords)
{
    fs::copy_file(std::string(KV_TEST_DATA) + "/remote/kcx_ftp.ini", FilePath());
    // The second password holds "=", ";", "#" and brackets, which mean something in an INI file;
    // as hex digits they cannot upset the reading of the line.
    const struct {
        const char* session;
        const char* password;
    } cases[] = {{"home", "hunter2"}, {"work", "P\xE4ss w=rd;#[x]"}, {"long", "0123456789abcdefghijklmnopqrstuvwxyz"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        EXPECT_EQ(ReadSessionPassword(c.session), c.password);
    }
    // ReadSessionPassword unscrambles by itself, while ReadFtpSetting returns the value as stored,
    // so the proxy password needs the extra step.
    std::string proxy = ReadFtpSetting("firewall", FirewallKeyName("password", 2).c_str());
    UnscramblePassword(proxy);
    EXPECT_EQ(proxy, "proxypw");
}

TEST_F(FtpIniTest, ProxySetsNameTheirKeysByNumber)
{
    // Set 1 has no number in its keys; numbering starts with 2.
    EXPECT_EQ(FirewallKeyName("host", 1), "host");
    EXPECT_EQ(FirewallKeyName("password", 1), "password");
    EXPECT_EQ(FirewallKeyName("host", 2), "host2");
    EXPECT_EQ(FirewallKeyName("username", 2), "username2");
    EXPECT_EQ(FirewallKeyName("httphost", 12), "httphost12");
}

TEST_F(FtpIniTest, SessionNamesMakeSoundSections)
{
    // A session's name becomes its section, so a name equal to one of the program's own sections,
    // in whatever case, gets a "_". The whole name must match: "Generals" is left alone. Brackets,
    // "=" and control characters are replaced because they would break the section line or the
    // list entry.
    const struct {
        const char* name;
        const char* section;
    } cases[] = {
        {"General", "General_"},     {"general", "general_"},   {"OLDCONNECTIONS", "OLDCONNECTIONS_"},
        {"connections", "connections_"}, {"default", "default_"}, {"firewall", "firewall_"},
        {"[x]=y", "(x)-y"},          {"a\nb\tc", "a_b_c"},      {"Generals", "Generals"},
        {"my server", "my server"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AvoidReservedSectionName(c.name), c.section) << c.name;
}

TEST_F(FtpIniTest, TheListOfSessionsAddsRenamesAndDeletes)
{
    // The number returned is the key under which the name is listed.
    EXPECT_EQ(AddStoredConnection("one"), 1);
    EXPECT_EQ(AddStoredConnection("two"), 2);
    EXPECT_EQ(AddStoredConnection("three"), 3);
    ASSERT_TRUE(WriteFtpSetting("two", "host", "h2"));
    ASSERT_TRUE(WriteFtpSetting("connections", "default", "two"));

    // A rename keeps the number and carries the last choice with it; a case-only one works too.
    ASSERT_TRUE(RenameStoredConnection("TWO", "Second"));
    EXPECT_EQ(StoredConnection(2), "Second");
    EXPECT_EQ(ReadFtpSetting("connections", "default"), "Second");
    // The section moves with the rename, so nothing can be read under the old name.
    EXPECT_EQ(ReadSessionHost("two"), "");
    ASSERT_TRUE(RenameStoredConnection("Second", "SECOND"));
    EXPECT_EQ(StoredConnection(2), "SECOND");

    ASSERT_TRUE(WriteFtpSetting("SECOND", "host", "h2"));
    // The later entries move up to close the gap: "three" goes from 3 to 2 and key 3 disappears,
    // which is why "four" gets 3 again.
    ASSERT_TRUE(DeleteStoredConnection("SECOND"));
    EXPECT_EQ(StoredConnectionCount(), 2);
    EXPECT_EQ(StoredConnection(1), "one");
    EXPECT_EQ(StoredConnection(2), "three");
    EXPECT_EQ(ReadFtpSetting("connections", "3", "none"), "none");
    EXPECT_EQ(ReadSessionHost("SECOND"), "");
    EXPECT_EQ(AddStoredConnection("four"), 3);
}

TEST_F(FtpIniTest, AnAnonymousSessionLogsInWithTheEmailAddress)
{
    ASSERT_TRUE(WriteFtpSetting("General", "e-mail", "me@example.org"));
    // A stored password wins over the address. Without one, the flag "1" makes any user anonymous,
    // "0" turns it off even for the user "Anonymous", and an empty flag lets the user name decide.
    const struct {
        const char* user;
        const char* anonymous;
        const char* password;
        const char* expected;
    } cases[] = {
        {"anonymous", "", "", "me@example.org"},
        {"Anonymous", "0", "", ""},
        {"joe", "1", "", "me@example.org"},
        {"joe", "", "", ""},
        {"anonymous", "", "pw", "pw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.anonymous + "/" + c.password);
        // The cases share one section, so each writes all three keys, the empty ones too, to
        // replace the values before.
        ASSERT_TRUE(WriteFtpSetting("s", "username", c.user));
        ASSERT_TRUE(WriteFtpSetting("s", "anonymous", c.anonymous));
        ASSERT_TRUE(WriteFtpPassword("s", "password", c.password));
        EXPECT_EQ(ReadSessionPassword("s"), c.expected);
    }
}

TEST_F(FtpIniTest, AStoredSessionReadsBackWhole)
{
    ASSERT_TRUE(WriteFtpSetting("srv", "host", "ftp.example.org:2121"));
    ASSERT_TRUE(WriteFtpSetting("srv", "username", "joe"));
    ASSERT_TRUE(WriteFtpPassword("srv", "password", "pw"));
    ASSERT_TRUE(WriteFtpSetting("srv", "directory", "/pub"));
    ASSERT_TRUE(WriteFtpSetting("srv", "localdir", "c:\\in"));
    ASSERT_TRUE(WriteFtpSetting("srv", "hosttype", "$$def"));
    ASSERT_TRUE(WriteFtpSetting("srv", "keepalive", "90,NOOP"));
    ASSERT_TRUE(WriteFtpSetting("srv", "InitCommands", "SITE X"));
    ASSERT_TRUE(WriteFtpSetting("srv", "firewall", "2"));
    ASSERT_TRUE(WriteFtpSetting("srv", "pasvmode", "1"));
    TStoredSession s;
    ASSERT_TRUE(ReadStoredConnection("srv", s));
    EXPECT_EQ(s.host, "ftp.example.org:2121");
    EXPECT_EQ(s.user, "joe");
    EXPECT_EQ(s.password, "pw");
    EXPECT_EQ(s.directory, "/pub");
    EXPECT_EQ(s.localDirectory, "c:\\in");
    EXPECT_EQ(s.serverType, "$$def");
    EXPECT_EQ(s.keepAlive, "90,NOOP");
    EXPECT_EQ(s.initCommands, "SITE X");
    EXPECT_EQ(s.proxy, 2);
    EXPECT_TRUE(s.passive);
    // Looks for the plain password at the end of a line, where a value written without scrambling
    // would stand.
    EXPECT_EQ(FileText().find("pw\r"), std::string::npos);
    TStoredSession none;
    EXPECT_FALSE(ReadStoredConnection("nothing", none));
}

TEST_F(FtpIniTest, TheFileIsPrivateAfterEveryWrite)
{
    ASSERT_TRUE(WriteFtpPassword("s", "password", "topsecret"));
    EXPECT_EQ(Mode(), 0600u);
    // Opens the file to others on purpose; the next write has to bring the mode back to 0600.
    ASSERT_EQ(chmod(FilePath().c_str(), 0644), 0);
    ASSERT_TRUE(WriteFtpSetting("s", "host", "h"));
    EXPECT_EQ(Mode(), 0600u);
    // A write of another settings file keeps that file's mode.
    const std::string other = TheWorld().WindowsDirectory() + "/other.ini";
    std::ofstream(other) << "[a]\r\nb=1\r\n";
    ASSERT_EQ(chmod(other.c_str(), 0644), 0);
    // A bare file name means the Windows directory, so this writes to the file created above.
    ASSERT_TRUE(WritePrivateProfileString("a", "c", "2", "other.ini"));
    struct stat st {};
    ASSERT_EQ(stat(other.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(FileText().find("topsecret"), std::string::npos);
}

TEST_F(FtpIniTest, AFailedWriteIsReported)
{
    // The settings functions take the file from this shared buffer; the folder does not exist, so
    // the write cannot succeed.
    std::strcpy(FtpSettingsFilePath, "C:\\no such folder\\kcx_ftp.ini");
    EXPECT_FALSE(WriteFtpSetting("s", "host", "h"));
    // Numbers begin at 1, which leaves 0 to report the failure.
    EXPECT_EQ(AddStoredConnection("x"), 0);
}


// Two programs storing sessions at the same moment: each gets numbers of its own, none is lost.
TEST_F(FtpIniTest, TwoProcessesAddingSessionsAtOnceLoseNone)
{
    constexpr int kEach = 25;
    // Done before the fork so that both children inherit the setting.
    MarkFtpSettingsPrivate();
    // The pipe carries no data. The children block in read until the last write end is closed,
    // which lets them go at about the same time.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        if (children[c] == 0) {
            // The child must give up its own copy of the write end, or its read would never see
            // the end of the pipe.
            close(gate[1]);
            char go;
            bool ok = read(gate[0], &go, 1) == 0;  // both start when the gate closes
            for (int i = 0; i < kEach && ok; ++i)
                ok = AddStoredConnection("p" + std::to_string(c) + "-" + std::to_string(i)) > 0;
            // Ends the child at once, without running the parent's exit handlers or going on with
            // the remaining tests.
            _exit(ok ? 0 : 1);
        }
    }
    close(gate[0]);
    close(gate[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The children changed the file behind this process's back, so its cached copy must go before
    // the count.
    kvprofile::ResetProfileCache();
    std::set<std::string> names;
    // With 25 names from each child, the numbers 1 to 50 must give 50 different names. A number
    // used twice would lose a name, and a gap would put an empty one into the set.
    for (int i = 1; i <= 2 * kEach; ++i)
        names.insert(StoredConnection(i));
    EXPECT_EQ(StoredConnectionCount(), 2 * kEach);
    EXPECT_EQ(names.size(), static_cast<size_t>(2 * kEach));
    EXPECT_EQ(names.count(""), 0u);
}

}  // namespace
