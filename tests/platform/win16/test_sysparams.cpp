// The screen-saver switch over the session bus: against a private bus with a stand-in
// screen-saver service, and its quiet failure without a bus.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win16/sysparams.h"
#include "testworld.h"

// Exercises the screen-saver actions of SystemParametersInfo from the caller's side: once with a
// bus address that leads nowhere, once with a private dbus-daemon and a recording object in place
// of the desktop's saver. The fixture starts the daemon, puts its address in
// DBUS_SESSION_BUS_ADDRESS and registers the object, and only then may a test make its calls. The
// test compares the state it reads back with the calls recorded. environ is declared here to hand
// the daemon this process's environment.
extern char** environ;

namespace {

class ScreenSaverSwitch : public kvtest::WorldTest {};

TEST_F(ScreenSaverSwitch, WithoutASessionBusItReadsInactiveAndChangesFailQuietly)
{
    TheWorld().SetEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + TheWorld().Root() + "/no-bus");
    // Starts as TRUE, so that the FALSE checked below can only have been written by the call.
    BOOL active = TRUE;
    EXPECT_TRUE(SystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_FALSE(active);
    EXPECT_FALSE(SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, 0, nullptr, 0));
    // Switching on what was never switched off asks nothing.
    EXPECT_TRUE(SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, 1, nullptr, 0));
    EXPECT_FALSE(SystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, nullptr, 0));
    EXPECT_FALSE(SystemParametersInfo(0x1234, 0, nullptr, 0));
}

// The desktop's screen saver as the freedesktop service answers: a cookie for every Inhibit, and
// a record of the calls.
class StandInSaver : public QDBusVirtualObject {
public:
    // Runs on the thread the object was moved to. True means the reply is already sent; false
    // leaves the message unhandled, and Qt answers the caller with an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const QList<QVariant> args = message.arguments();
        if (message.member() == "Inhibit" && args.size() == 2) {
            calls_.push_back("Inhibit " + args[0].toString().toStdString());
            // The cookie is raised before it is sent, so the first caller gets 42. It stays a uint
            // in the QVariant, which goes out as the type u that introspect announces.
            connection.send(message.createReply(QVariant::fromValue(++lastCookie_)));
            return true;
        }
        if (message.member() == "UnInhibit" && args.size() == 1) {
            calls_.push_back("UnInhibit " + std::to_string(args[0].toUInt()));
            connection.send(message.createReply());
            return true;
        }
        return false;
    }
    QString introspect(const QString&) const override
    {
        return "<interface name=\"org.freedesktop.ScreenSaver\">"
               "<method name=\"Inhibit\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
               "<arg type=\"u\" direction=\"out\"/></method>"
               "<method name=\"UnInhibit\"><arg type=\"u\" direction=\"in\"/></method></interface>";
    }
    // Hands out a copy made under the lock, as the saver's thread may add to the list meanwhile.
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> calls_;
    uint lastCookie_ = 41;
};

// A session bus of the test's own (dbus-daemon), with the stand-in service on it answering from a
// thread of its own while the program's calls wait for it.
class ScreenSaverOnABus : public kvtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Made once and left for later tests; argc and argv are static because QCoreApplication
        // refers to them for as long as it lives.
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "test_sysparams";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        StartBus();
        // A failed ASSERT in StartBus returns only from StartBus, so the empty address is what
        // stops SetUp.
        ASSERT_FALSE(address_.empty());
        TheWorld().SetEnv("DBUS_SESSION_BUS_ADDRESS", address_);
        thread_.start();
        // Moved before it is registered, so that even the first call is delivered on the other
        // thread; on this one it would wait behind the very call that blocks for its reply.
        saver_.moveToThread(&thread_);
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(address_), kStandIn);
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(bus.registerVirtualObject("/org/freedesktop/ScreenSaver", &saver_));
        ASSERT_TRUE(bus.registerService("org.freedesktop.ScreenSaver"));
    }

    // The connection closes first, so that no more calls reach the saver. The thread must then
    // have ended before the members go, as destroying a running QThread aborts the process.
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(kStandIn);
        thread_.quit();
        thread_.wait();
        WorldTest::TearDown();
        // At 0 no daemon was started, and kill with 0 would signal the test's whole process group.
        if (daemon_ > 0) {
            ::kill(daemon_, SIGTERM);
            ::waitpid(daemon_, nullptr, 0);
        }
    }

    // Starts dbus-daemon on a socket in the world's folder and reads the address it prints.
    void StartBus()
    {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, 2, (TheWorld().Root() + "/bus.log").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string listen = "--address=unix:path=" + TheWorld().Root() + "/bus";
        char program[] = "dbus-daemon";
        char session[] = "--session";
        // Keeps the daemon in the spawned process, so that daemon_ is the pid TearDown has to end.
        char nofork[] = "--nofork";
        char print[] = "--print-address=1";
        char* argv[] = {program, session, nofork, print, listen.data(), nullptr};
        const int spawned = posix_spawnp(&daemon_, program, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ASSERT_EQ(spawned, 0) << "dbus-daemon";
        // Reads to the newline, a byte at a time. With this process's write end closed, a daemon
        // that exits without printing ends the loop and leaves address_ empty.
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            address_ += c;
        ::close(out[0]);
    }

    static constexpr const char* kStandIn = "stand-in screen saver";
    pid_t daemon_ = 0;
    std::string address_;
    QThread thread_;
    StandInSaver saver_;
};

TEST_F(ScreenSaverOnABus, SwitchingOffInhibitsAndSwitchingOnGivesTheCookieBack)
{
    BOOL active = FALSE;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_TRUE(active);
    EXPECT_TRUE(SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, 0, nullptr, 0));
    ASSERT_TRUE(SystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_FALSE(active);
    // A second switch-off holds the one inhibition it has.
    EXPECT_TRUE(SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, 0, nullptr, 0));
    EXPECT_EQ(saver_.Calls(), std::vector<std::string>{"Inhibit Korvane"});
    EXPECT_TRUE(SystemParametersInfo(SPI_SETSCREENSAVEACTIVE, 1, nullptr, 0));
    ASSERT_TRUE(SystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    EXPECT_TRUE(active);
    // The saver counts from 41, so the one Inhibit was given 42, and that same number has to come
    // back.
    EXPECT_EQ(saver_.Calls(), (std::vector<std::string>{"Inhibit Korvane", "UnInhibit 42"}));
}

}  // namespace
