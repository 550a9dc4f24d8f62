// A scripted answerer for the engines' questions: each question takes the next answer of its
// kind from the script and is written down, so a test both answers an engine and sees what it
// asked. Installed for the test's lifetime (the test world resets it as well).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "foundation/enginequestions.h"

namespace kvtest {

class ScriptedAnswers : public EngineQuestions {
public:
    ScriptedAnswers() { SetEngineQuestions(this); }
    ~ScriptedAnswers() override { SetEngineQuestions(nullptr); }

    std::deque<OverwriteAnswer> overwrite;
    std::deque<ErrorAnswer> errors;
    // The answer to a disk question; may change the path it is given (when there is one).
    std::deque<std::function<bool(const NextDiskQuestion&, std::string*)>> disks;
    std::deque<std::string> passwords;  // an empty text cancels

    // What was asked, in order: "overwrite <target>", "error <what>", "disk <n> <prompt>",
    // "password <member>".
    std::vector<std::string> asked;

    OverwriteAnswer AskOverwrite(const OverwriteQuestion& q) override
    {
        asked.push_back("overwrite " + q.target);
        return Take(overwrite, OverwriteAnswer::Cancel);
    }
    ErrorAnswer AskOnError(const std::string& what, WORD) override
    {
        asked.push_back("error " + what);
        return Take(errors, ErrorAnswer::Abort);
    }
    bool AskNextDisk(const NextDiskQuestion& q, std::string* path) override
    {
        asked.push_back("disk " + std::to_string(q.disk) + " " + q.prompt);
        if (disks.empty()) {
            ADD_FAILURE() << "no answer left for: " << asked.back();
            return false;
        }
        auto answer = std::move(disks.front());
        disks.pop_front();
        return answer(q, path);
    }
    bool AskPassword(const std::string& member, std::string& password) override
    {
        asked.push_back("password " + member);
        password = Take(passwords, std::string());
        return !password.empty();
    }
    bool ReportProgress(int) override { return false; }

private:
    template <class T>
    T Take(std::deque<T>& script, T whenEmpty)
    {
        if (script.empty()) {
            ADD_FAILURE() << "no answer left for: " << asked.back();
            return whenEmpty;
        }
        T a = std::move(script.front());
        script.pop_front();
        return a;
    }
};

}  // namespace kvtest
