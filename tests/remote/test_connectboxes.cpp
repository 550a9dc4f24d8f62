// The proxy list, the proxy-set dialog and the quick-connect box, driven as a user does: what the
// list offers for the sets of the settings file, what the dialog writes, and what the box keeps
// in its history.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <string>
#include <vector>

#include "foundation/dialog_driver.h"
#include "foundation/startup.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/profile.h"
#include "remote/ftpini.h"
#include "remote/quickconnect.h"
#include "tests/testworld.h"

namespace {

using Lines = std::vector<std::string>;

// Sets up proxy sets in the [firewall] section, opens each dialog with a user scripted through
// WhenShown, and compares what is shown or stored with a table of cases. The script must be
// registered before the Show function is called, since it is what closes the dialog. The settings
// file is the state the steps share: SetFirewall empties its section first, and the dialogs write
// to it on OK. Passwords are stored scrambled, so the tests unscramble them before comparing.
class ConnectBoxes : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        EnsureVclApplication();
        MarkFtpSettingsPrivate();
    }
    void TearDown() override
    {
        // A hook left from a test that ended before its dialog opened must not act on a later
        // test's dialog.
        SetModalShowHook(nullptr);
        WorldTest::TearDown();
    }

    // The [firewall] section holds exactly these "key=value" lines.
    static void SetFirewall(const Lines& lines)
    {
        // A null key removes the whole section, so no key of the previous case stays behind.
        WritePrivateProfileString("firewall", nullptr, nullptr, FtpSettingsFilePath);
        for (const std::string& line : lines) {
            // The line is cut at its first "=", which each line must have; any later one would
            // belong to the value.
            const size_t eq = line.find('=');
            WriteFtpSetting("firewall", line.substr(0, eq).c_str(), line.substr(eq + 1));
        }
    }

    static Lines Items(TComboBox* box)
    {
        Lines items;
        for (int i = 0; i < box->ItemCount(); ++i)
            items.push_back(box->Item(i));
        return items;
    }
};

void TypeInto(TWinControl* c, const std::string& text)
{
    c->SetFocus();
    QTest::keyClicks(c->Widget(), QString::fromStdString(text));
}

TEST_F(ConnectBoxes, TheProxyListShowsEachSetWithItsMethod)
{
    struct Case {
        const char* what;
        Lines firewall;
        bool httpOnly;
        Lines shown;
    };
    // Blanks count in the expected texts: a set without a host but with Method3=5 gives "3 (
    // <HTTP>)", while a transparent set has no blank before its "<". Method3=0 with no host is not
    // enough to keep a set at the end, but an equally empty set 1 stays when set 2 has a host, so
    // that set 2 keeps its number.
    const Case cases[] = {
        {"a set with only an HTTP method", {"host=fw1", "host2=fw2", "Method2=6", "Method3=5"}, false,
         {"1 (fw1)", "2 (fw2 <SOCKS4>)", "3 ( <HTTP>)", "Define new"}},
        {"a trailing set with only a method goes", {"host=fw1", "host2=fw2", "Method3=0"}, false,
         {"1 (fw1)", "2 (fw2)", "Define new"}},
        {"an empty set before a defined one stays", {"Method=0", "host2=fw2", "Method2=9"}, false,
         {"1 (<EMPTY>)", "2 (fw2 <HTTP CONNECT>)", "Define new"}},
        {"transparent and SOCKS5", {"host=t", "Method=4", "host2=s", "Method2=7"}, false,
         {"1 (t<Transparent>)", "2 (s <SOCKS5>)", "Define new"}},
        {"the HTTP list takes set 1's host", {"host=proxy:3128"}, true, {"1 (proxy:3128)", "Define new"}},
        {"the HTTP list of the HTTP keys", {"host=fw1", "httphost=web:80", "httphost2=web2:80"}, true,
         {"1 (web:80)", "2 (web2:80)", "Define new"}},
        {"no sets", {}, false, {"Define new"}},
    };
    // One box serves all the cases, so FillProxyList must also clear what the case before put in.
    TComboBox box(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetFirewall(c.firewall);
        FillProxyList(&box, c.httpOnly);
        EXPECT_EQ(Items(&box), c.shown);
        // The first line is selected after each fill, even when "Define new" is the only one.
        EXPECT_EQ(box.ItemIndex(), 0);
    }
}

TEST_F(ConnectBoxes, TheHttpProxyDialogStartsFromSetOnesHostOnPort8080AndWritesTheHttpKeys)
{
    // There is no httphost key yet, so the dialog borrows the host of set 1 and puts 8080 in place
    // of its port: "proxy:3128" is shown as "proxy:8080".
    SetFirewall({"host=proxy:3128"});
    std::string shownHost;
    bool methodFixed = false;
    dialogtest::WhenShown<TFireWallDlg>([&](TFireWallDlg& f) {
        shownHost = f.id_Change_Host->Text();
        // Index 5 is the HTTP method; for an HTTP proxy it is preset and the box is disabled.
        methodFixed = !f.ProxyMethod->Enabled() && f.ProxyMethod->ItemIndex() == 5;
        f.Cancel->Click();
    });
    EXPECT_FALSE(ShowFirewallDialog(0, 1, true));
    EXPECT_EQ(shownHost, "proxy:8080");
    EXPECT_TRUE(methodFixed);

    dialogtest::WhenShown<TFireWallDlg>([](TFireWallDlg& f) {
        TypeInto(f.id_Change_Host, "web:8080");
        TypeInto(f.id_Change_User, "webuser");
        TypeInto(f.id_Change_Pass, "webpass");
        f.id_OK->Click();
    });
    // Set 2 has no keys so far, so the typed texts alone make up its values, and they go under the
    // http names with the number 2 added.
    EXPECT_TRUE(ShowFirewallDialog(0, 2, true));
    EXPECT_EQ(ReadFtpSetting("firewall", "httphost2"), "web:8080");
    EXPECT_EQ(ReadFtpSetting("firewall", "httpuser2"), "webuser");
    std::string password = ReadFtpSetting("firewall", "httppass2");
    // The file must not hold the password as typed; unscrambling has to give it back.
    EXPECT_NE(password, "webpass");
    UnscramblePassword(password);
    EXPECT_EQ(password, "webpass");
}

TEST_F(ConnectBoxes, AProxySetKeepsALogonOnlyWithAHostOrTransparently)
{
    struct Case {
        const char* what;
        int method;
        const char* host;
        const char* keptUser;  // "" when the logon goes
    };
    // Method 4 is the transparent one, the single case here in which a logon without a host is
    // kept.
    const Case cases[] = {
        {"a host keeps the logon", 1, "fw", "fwuser"},
        {"no host drops it", 1, "", ""},
        {"transparent keeps it without a host", 4, "", "fwuser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts without any set, since the dialog would otherwise open with the host and logon of
        // the case before and the typed text would mix with them.
        SetFirewall({});
        dialogtest::WhenShown<TFireWallDlg>([&c](TFireWallDlg& f) {
            f.ProxyMethod->SetItemIndex(c.method);
            TypeInto(f.id_Change_Host, c.host);
            TypeInto(f.id_Change_User, "fwuser");
            TypeInto(f.id_Change_Pass, "fwpass");
            f.id_OK->Click();
        });
        ASSERT_TRUE(ShowFirewallDialog(0, 1, false));
        EXPECT_EQ(ReadFtpNumber("firewall", "Method", -1), c.method);
        EXPECT_EQ(ReadFtpSetting("firewall", "username"), c.keptUser);
        // The password shares the fate of the user name: both are stored or neither is.
        EXPECT_EQ(ReadFtpSetting("firewall", "password").empty(), *c.keptUser == '\0');
    }
}

TEST_F(ConnectBoxes, TheHistoryKeepsAnAddressWithoutItsPassword)
{
    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {"ftp://me:pw@host/pub", "ftp://me@host/pub"},
        {"https://u:pw@web/x", "https://u@web/x"},
        {"me:pw@plain", "me@plain"},
        {"host.example", "host.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogtest::WhenShown<TNewConnDlg>([&c](TNewConnDlg& f) {
            TypeInto(f.Edit1, c.typed);
            f.BtnOK->Click();
        });
        bool anonymous = true;
        int proxy = 0;
        std::string address;
        ASSERT_EQ(ShowQuickConnectDialog(0, anonymous, proxy, address, 255), 1);
        EXPECT_EQ(address, c.typed) << "the connection gets the password";
        // Key "0" holds the address entered last, as each case finds its own there after the
        // earlier ones were added.
        EXPECT_EQ(ReadFtpSetting("OldConnections", "0"), c.kept);
    }
    dialogtest::WhenShown<TNewConnDlg>([](TNewConnDlg& f) {
        TypeInto(f.Edit1, "cancelled:pw@host");
        f.BtnCancel->Click();
    });
    bool anonymous = true;
    int proxy = 0;
    std::string address;
    EXPECT_EQ(ShowQuickConnectDialog(0, anonymous, proxy, address, 255), 2);
    EXPECT_EQ(ReadFtpSetting("OldConnections", "0"), "host.example") << "Cancel leaves the history";
}

TEST_F(ConnectBoxes, AUserNameUnchecksAnonymousUntilTheUserDecides)
{
    // Each starts as the opposite of what is expected, so a callback that never ran fails the
    // test.
    bool afterAt = true, afterClick = false, afterMore = false;
    dialogtest::WhenShown<TNewConnDlg>([&](TNewConnDlg& f) {
        TypeInto(f.Edit1, "me@host");
        afterAt = f.CheckBox1->Checked();
        // The click lands near the left edge at half height, where the check mark is drawn, and
        // not on the middle of the control.
        QTest::mouseClick(f.CheckBox1->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(6, f.CheckBox1->Height() / 2));
        afterClick = f.CheckBox1->Checked();
        // The text is added to the first, giving "me@host/pub". It still holds a user name, which
        // would uncheck the box again had the click not settled it.
        TypeInto(f.Edit1, "/pub");
        afterMore = f.CheckBox1->Checked();
        f.BtnCancel->Click();
    });
    bool anonymous = true;
    int proxy = 0;
    std::string address;
    ShowQuickConnectDialog(0, anonymous, proxy, address, 255);
    EXPECT_FALSE(afterAt);
    EXPECT_TRUE(afterClick);
    EXPECT_TRUE(afterMore) << "the user's choice stays";
    EXPECT_TRUE(anonymous);
}

}  // namespace
