// The real main form with a vsftpd peer serving the test world's folder "served": the fixture of
// the real-window tests that reach the server as a user does (Ctrl+N and the server's address).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "mainwin/realform.h"
#include "remote/ftpsession.h"
// After the program's headers: the peer brings the host's socket headers and their macros.
#include "peers/vsftpd_peer.h"

class VsftpdWindowTest : public RealFormTest {
protected:
    // Lines added to the server's configuration.
    virtual std::string ServerOptions() const { return "no_anon_password=YES\n"; }

    void SetUp() override
    {
        RealFormTest::SetUp();
        namespace fs = std::filesystem;
        const std::string served = Host("served"), configDir = world.root + "/vsftpd";
        fs::create_directories(served);
        fs::permissions(served, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        fs::create_directories(configDir);
        server = std::make_unique<kvpeer::VsftpdPeer>(configDir, served, "", ServerOptions());
        ASSERT_TRUE(server->up) << "vsftpd does not accept connections";
    }
    void TearDown() override
    {
        for (int n = 0; n < SlotCount; ++n)
            FreeSlotConnection(n);
        RealFormTest::TearDown();
    }

    // Ctrl+N and the server's address: the active panel shows the served folder.
    void ConnectActivePanel()
    {
        AnswerNextDialog({server->Url(Host("served")).c_str(), realform::Stroke(Qt::Key_Return)});
        Press(Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(UnusedAnswers(), 0u) << "the address was asked";
        Settle();
    }

    std::unique_ptr<kvpeer::VsftpdPeer> server;
};
