// A scripted answerer for the engines' questions, installed for the test's lifetime (the test
// world resets it as well). Two ways to use it:
//
// - A script of steps in order: Expect("overwrite C:\\b\\a.txt", OverwriteAnswer::Skip) and so on;
//   each question must be the next step's (its text as below), takes that step's answer, and
//   AllAsked() at the end says the engine asked exactly the questions expected, in order.
// - Answers by kind (overwrite, errors, disks, passwords ...): each question takes the next answer
//   of its kind; `asked` lists what was asked, in order.
//
// The texts of the questions: "overwrite <target>", "protected <path>", "directory <path>" (a
// directory that is not empty, to be deleted), "error <problem> <path>"
// ("error <text>" for a plain one), "space <target>", "disk <n> <prompt>", "password <member>",
// "new name <proposal>" ("new name <caption>: <proposal>" with a caption), "stop",
// "report <text>", "yes/no <text>", "choice <text>" (a box of buttons; answered with the button's
// index), "text <prompt>" (an input line).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "foundation/enginequestions.h"

namespace kvtest {

class ScriptedAnswers : public EngineQuestions {
public:
    ScriptedAnswers() { SetEngineQuestions(this); }
    ~ScriptedAnswers() override { SetEngineQuestions(nullptr); }
    ScriptedAnswers(const ScriptedAnswers&) = delete;
    ScriptedAnswers& operator=(const ScriptedAnswers&) = delete;

    // ---- the script in order ----

    // A step's answer: the new name for "new name", true/false for "stop", "disk" and "password"
    // (with the typed text in `text`), nothing for "report".
    struct Step {
        std::string question;
        std::variant<std::monostate, OverwriteAnswer, ProtectedAnswer, ErrorAnswer, SpaceAnswer, bool, int> answer;
        std::string text;  // a new name, a password, a disk's path
    };
    std::deque<Step> script;

    ScriptedAnswers& Expect(std::string question, OverwriteAnswer a) { return Add({std::move(question), a, {}}); }
    ScriptedAnswers& Expect(std::string question, ProtectedAnswer a) { return Add({std::move(question), a, {}}); }
    ScriptedAnswers& Expect(std::string question, ErrorAnswer a) { return Add({std::move(question), a, {}}); }
    ScriptedAnswers& Expect(std::string question, SpaceAnswer a) { return Add({std::move(question), a, {}}); }
    ScriptedAnswers& Expect(std::string question, bool a, std::string text = {})
    {
        return Add({std::move(question), a, std::move(text)});
    }
    ScriptedAnswers& ExpectNewName(std::string question, std::string name)
    {
        return Add({std::move(question), true, std::move(name)});
    }
    // The button of a choice box by its index (-1 closes the box).
    ScriptedAnswers& ExpectChoice(std::string question, int button) { return Add({std::move(question), button, {}}); }
    ScriptedAnswers& ExpectReport(std::string text) { return Add({"report " + std::move(text), {}, {}}); }

    // Every step of the script was asked (the order and the texts are checked as they come).
    testing::AssertionResult AllAsked() const
    {
        if (script.empty() && mismatches_.empty())
            return testing::AssertionSuccess();
        auto r = testing::AssertionFailure();
        for (const std::string& m : mismatches_)
            r << m << "\n";
        for (const Step& s : script)
            r << "not asked: " << s.question << "\n";
        r << "asked:";
        for (const std::string& a : asked)
            r << "\n  " << a;
        return r;
    }

    // ---- answers by kind ----

    std::deque<OverwriteAnswer> overwrite;
    std::deque<ProtectedAnswer> protectedTargets;
    std::deque<ErrorAnswer> errors;
    std::deque<SpaceAnswer> space;
    // The answer to a disk question; may change the path it is given (when there is one).
    std::deque<std::function<bool(const NextDiskQuestion&, std::string*)>> disks;
    std::deque<std::string> passwords;  // an empty text cancels
    std::deque<std::string> newNames;   // an empty text cancels
    std::deque<bool> stops;
    std::deque<bool> yesNo;
    std::deque<int> choices;          // a button's index; -1 closes the box
    std::deque<std::string> texts;    // an empty text cancels
    int reconnect = 0;                // a connection slot made sure of: 0 its connection lives
    std::vector<int> reconnectSlots;  // the slots made sure of, in order

    // What was asked, in order (with the texts above).
    std::vector<std::string> asked;
    // Called with each question's text as it comes, before it is answered: there a test acts on
    // what the engine finds next (the user stops it, another program changes a folder).
    std::function<void(const std::string&)> onAsk;
    // The questions as they came, for the checks of their details.
    std::vector<OverwriteQuestion> overwriteQuestions;
    std::vector<ErrorQuestion> errorQuestions;
    std::vector<Notice> notices;
    std::vector<Notice> yesNoQuestions;
    std::vector<ChoiceQuestion> choiceQuestions;
    std::vector<TextQuestion> textQuestions;

    static std::string ProblemName(FileProblem p)
    {
        switch (p) {
        case FileProblem::CannotRead: return "cannot-read";
        case FileProblem::CannotWrite: return "cannot-write";
        case FileProblem::DiskFull: return "disk-full";
        case FileProblem::NotFound: return "not-found";
        case FileProblem::CannotDelete: return "cannot-delete";
        case FileProblem::AccessDenied: return "access-denied";
        case FileProblem::DirectoryNotDeleted: return "directory-not-deleted";
        case FileProblem::CannotMakeDirectory: return "cannot-make-directory";
        case FileProblem::Other: break;
        }
        return "other";
    }

    OverwriteAnswer AskOverwrite(const OverwriteQuestion& q) override
    {
        overwriteQuestions.push_back(q);
        return Answer("overwrite " + q.target, overwrite, OverwriteAnswer::Cancel);
    }
    ProtectedAnswer AskProtected(const ProtectedQuestion& q) override
    {
        return Answer((q.directory ? "directory " : "protected ") + q.path, protectedTargets, ProtectedAnswer::Cancel);
    }
    ErrorAnswer AskError(const ErrorQuestion& q) override
    {
        errorQuestions.push_back(q);
        const std::string text =
            q.problem == FileProblem::Other ? "error " + q.text : "error " + ProblemName(q.problem) + " " + q.path;
        return Answer(text, errors, ErrorAnswer::Abort);
    }
    SpaceAnswer AskSpace(const SpaceQuestion& q) override
    {
        return Answer("space " + q.target, space, SpaceAnswer::Stop);
    }
    bool AskNextDisk(const NextDiskQuestion& q, std::string* path) override
    {
        const std::string text = "disk " + std::to_string(q.disk) + " " + q.prompt;
        if (const Step* s = Scripted(text)) {
            if (path != nullptr && !s->text.empty())
                *path = s->text;
            return Flag(*s);
        }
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
        if (const Step* s = Scripted("password " + member)) {
            password = s->text;
            return Flag(*s);
        }
        password = Take(passwords, std::string());
        return !password.empty();
    }
    bool AskNewName(const NewNameQuestion& q, std::string& name) override
    {
        const std::string text = "new name " + (q.caption.empty() ? q.current : q.caption + ": " + q.current);
        if (const Step* s = Scripted(text)) {
            if (Flag(*s))
                name = s->text;
            return Flag(*s);
        }
        const std::string typed = Take(newNames, std::string());
        if (typed.empty())
            return false;
        name = typed;
        return true;
    }
    bool AskStop() override
    {
        if (const Step* s = Scripted("stop"))
            return Flag(*s);
        return Take(stops, true);
    }
    void Report(const Notice& notice) override
    {
        notices.push_back(notice);
        (void)Scripted("report " + notice.text);
    }
    int AskReconnect(int slot) override
    {
        reconnectSlots.push_back(slot);
        return reconnect;
    }
    bool AskYesNo(const Notice& question) override
    {
        yesNoQuestions.push_back(question);
        if (const Step* s = Scripted("yes/no " + question.text))
            return Flag(*s);
        return Take(yesNo, false);
    }

    int AskChoice(const ChoiceQuestion& question) override
    {
        choiceQuestions.push_back(question);
        if (const Step* s = Scripted("choice " + question.text)) {
            const int* button = std::get_if<int>(&s->answer);
            return button != nullptr ? *button : -1;
        }
        return Take(choices, -1);
    }
    bool AskText(const TextQuestion& question, std::string& text) override
    {
        textQuestions.push_back(question);
        if (const Step* s = Scripted("text " + question.prompt)) {
            if (Flag(*s))
                text = s->text;
            return Flag(*s);
        }
        const std::string typed = Take(texts, std::string());
        if (typed.empty())
            return false;
        text = typed;
        return true;
    }

private:
    ScriptedAnswers& Add(Step s)
    {
        scriptUsed_ = true;
        script.push_back(std::move(s));
        return *this;
    }

    // The next step when a script is used: the question must be its question. Null when no
    // script is used (answers by kind).
    const Step* Scripted(const std::string& question)
    {
        asked.push_back(question);
        if (onAsk)
            onAsk(question);
        if (!scriptUsed_)
            return nullptr;
        if (script.empty()) {
            mismatches_.push_back("asked beyond the script: " + question);
            ADD_FAILURE() << mismatches_.back();
            return &none_;
        }
        if (script.front().question != question) {
            mismatches_.push_back("expected: " + script.front().question + "\n   asked: " + question);
            ADD_FAILURE() << mismatches_.back();
        }
        current_ = std::move(script.front());
        script.pop_front();
        return &current_;
    }

    static bool Flag(const Step& s)
    {
        const bool* b = std::get_if<bool>(&s.answer);
        return b != nullptr && *b;
    }

    template <class T>
    T Answer(const std::string& question, std::deque<T>& byKind, T whenEmpty)
    {
        if (const Step* s = Scripted(question)) {
            if (const T* a = std::get_if<T>(&s->answer))
                return *a;
            return whenEmpty;
        }
        return Take(byKind, whenEmpty);
    }

    template <class T>
    T Take(std::deque<T>& byKind, T whenEmpty)
    {
        if (byKind.empty()) {
            ADD_FAILURE() << "no answer left for: " << asked.back();
            return whenEmpty;
        }
        T a = std::move(byKind.front());
        byKind.pop_front();
        return a;
    }

    bool scriptUsed_ = false;
    Step current_;
    Step none_;
    std::vector<std::string> mismatches_;
};

}  // namespace kvtest
