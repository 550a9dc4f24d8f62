// The file tools' binding of an engine run to the shared progress window: the engines report
// their percent and state through it while the questions go to the program's questions (the
// dialogs, or what a test or a scripted run set).
#pragma once

#include <string>

#include "foundation/enginequestions.h"
#include "foundation/windowprogress.h"
#include "platform/win16/wintypes.h"

class TProgressObj : public EngineProgress {
public:
    // Opens the progress window (minimisable) with the action text; the owner is disabled.
    TProgressObj(HWND owner, const std::string& action);
    // Closes the window, which enables the owner again.
    ~TProgressObj() override;
    TProgressObj(const TProgressObj&) = delete;
    TProgressObj& operator=(const TProgressObj&) = delete;

    void ShowNames(const std::string& from, const std::string& to) override { window_.ShowNames(from, to); }
    void ShowText(const std::string& text) override { window_.ShowText(text); }
    void ShowAction(const std::string& text) override { window_.ShowAction(text); }
    void ShowFileBytes(std::int64_t before, std::int64_t size) override { window_.ShowFileBytes(before, size); }
    void ShowTotal(std::int64_t total) override { window_.ShowTotal(total); }
    // Sets the bar at once and lets pending messages through, so that Cancel, Esc and moves of
    // the window work while the engine runs.
    void ShowPercent(int percent, bool now) override;
    void ShowPercent2(int percent) override { window_.ShowPercent2(percent); }
    bool Cancelled() override { return window_.Cancelled(); }
    void ClearCancel() override { window_.ClearCancel(); }
    HWND Window() const override { return window_.Window(); }

    // The status texts of the engines.
    void SplitCombineStatus(int state, const std::string& input, const std::string& output);
    void EncodeStatus(int state, const std::string& fileName);
    void DecodeStatus(int state, const std::string& input, const std::string& output);

private:
    WindowProgress window_;
    HWND handle_ = 0;
};

// A path shortened to about that many characters for a progress line ("c:\...\name").
std::string ShortenedPath(const std::string& path, std::size_t room = 60);
