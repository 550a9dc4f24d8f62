// A world for the file-operation tests: the file-system layer's private world (C: the home folder,
// D: a second folder, E: a folder on another file system when /dev/shm is one), every question
// box answered from a script, the texts shown recorded, faults cleared between tests.
#pragma once

#include <gtest/gtest.h>

#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "foundation/extmsg.h"
#include "foundation/fsworld.h"
#include "foundation/inputdlg.h"
#include "foundation/progress.h"
#include "panels/overwrite.h"
#include "platform/host/faulthook.h"
#include "platform/vcl/vcl_app.h"
#include "platform/win16/msgbox.h"

namespace fileops {

inline std::string ReadAll(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const std::string& hostPath, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
    std::ofstream(hostPath, std::ios::binary) << bytes;
}

// Everything in a host folder whose name starts with ".kv" (a copy's temporary file).
inline std::vector<std::string> TempFiles(const std::string& dir)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.path().filename().string().rfind(".kv", 0) == 0)
            out.push_back(e.path().string());
    return out;
}

// Runs a command through argv (no shell); its standard output.
inline std::string RunProgram(const std::vector<std::string>& argv, int* status = nullptr)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    if (status != nullptr)
        *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

class World : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureVclApplication();
        char tmpl[] = "/dev/shm/kvopsXXXXXX";
        const char* made = mkdtemp(tmpl);
        shm = made != nullptr ? made : "";
        fs.Build(fstest::kLong, shm.empty() ? "" : "E=" + shm + "\n");
        ::umask(022);
        kvhost::ClearFaults();
        ProgressAbort = 0;
        flags = 0;
        extAnswers.clear();
        boxAnswers.clear();
        inputAnswers.clear();
        shown.clear();
        SetModalShowHook([this](tTovinForm& shownForm) {
            auto* ext = dynamic_cast<TExtMsgForm*>(&shownForm);
            if (ext == nullptr)
                return;
            TExtMsgForm& f = *ext;
            shown.push_back(f.TextField->Caption());
            int press = 2;  // Cancel when the script has no answer: a test never hangs
            if (!extAnswers.empty()) {
                press = extAnswers.front();
                extAnswers.pop_front();
            } else {
                ADD_FAILURE() << "unexpected question: " << f.TextField->Caption();
            }
            TExtMsgForm* form = &f;
            QTimer::singleShot(0, [form, press] {
                if (press < 101) {
                    form->ModalResult = 2;
                } else {
                    form->B[press - 101]->Click();
                }
            });
        });
        kvwin::SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            shown.push_back(text);
            if (boxAnswers.empty()) {
                ADD_FAILURE() << "unexpected box: " << text;
                return 2;
            }
            const int a = boxAnswers.front();
            boxAnswers.pop_front();
            return a;
        });
        inputdlg::SetInputLineHook([this](const std::string&, const std::string&, std::string& text, int) -> WORD {
            if (inputAnswers.empty())
                return 2;
            text = inputAnswers.front();
            inputAnswers.pop_front();
            return 1;
        });
    }

    void TearDown() override
    {
        SetModalShowHook(nullptr);
        kvwin::SetMessageBoxHook(nullptr);
        inputdlg::SetInputLineHook(nullptr);
        kvhost::ClearFaults();
        ProgressAbort = 0;
        if (!shm.empty())
            std::filesystem::remove_all(shm);
    }

    // Host path below C: of a relative name.
    std::string H(const std::string& rel) const { return fs.home + "/" + rel; }
    // Windows path below C:.
    static std::string W(const std::string& rel)
    {
        std::string w = "C:\\" + rel;
        for (char& c : w)
            if (c == '/')
                c = '\\';
        return w;
    }

    fstest::World fs;
    std::string shm;
    DWORD flags = 0;
    HWND progress = 0;
    std::deque<int> extAnswers;  // 101.. = the button pressed, 2 = closed
    std::deque<int> boxAnswers;  // MessageBox ids
    std::deque<std::string> inputAnswers;
    std::vector<std::string> shown;
};

}  // namespace fileops
