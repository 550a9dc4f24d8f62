// The file tools' binding of an engine run to the shared progress window: the engines report
// their percent and state through it, and every question goes on to the program's questions
// (the dialogs, or what a test or a scripted run set).
#pragma once

#include <string>

#include "foundation/enginequestions.h"
#include "platform/win16/wintypes.h"

class TProgressObj : public EngineQuestions {
public:
    // Opens the progress window (minimisable) with the action text and disables the owner.
    TProgressObj(HWND owner, const std::string& action);
    // Closes the window, which enables the owner again.
    ~TProgressObj() override;
    TProgressObj(const TProgressObj&) = delete;
    TProgressObj& operator=(const TProgressObj&) = delete;

    OverwriteAnswer AskOverwrite(const OverwriteQuestion& q) override { return inner_.AskOverwrite(q); }
    ErrorAnswer AskOnError(const std::string& what, WORD error) override { return inner_.AskOnError(what, error); }
    bool AskNextDisk(const NextDiskQuestion& q, std::string* path) override { return inner_.AskNextDisk(q, path); }
    bool AskPassword(const std::string& m, std::string& p) override { return inner_.AskPassword(m, p); }
    // Sets the bar, lets pending messages through (Cancel, Esc, moves) and answers whether the
    // user cancelled; a test's own answer to stop counts as well.
    bool ReportProgress(int percent) override;

    // The status texts of the engines.
    void SplitCombineStatus(int state, const std::string& input, const std::string& output);
    void EncodeStatus(int state, const std::string& fileName);
    void DecodeStatus(int state, const std::string& input, const std::string& output);

private:
    void SetText(const std::string& text);

    EngineQuestions& inner_;
    HWND window_ = 0;
};

// A path shortened to about that many characters for a progress line ("c:\...\name").
std::string ShortenedPath(const std::string& path, std::size_t room = 60);
