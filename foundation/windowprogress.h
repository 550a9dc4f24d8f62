// The progress window as the progress of an operation run.
#pragma once

#include <string>

#include "foundation/enginequestions.h"
#include "platform/win16/wintypes.h"

// The progress window's text line: text 662 ("From:  "), the source shortened for a message, "\r",
// text 663 ("To   : ") and the target shortened the same way, at most 512 characters.
void SetProgressFromTo(HWND progress, LPCSTR source, LPCSTR target);

// The progress window as the progress of an operation (handle 0: no window; the user's stop is
// still seen through ProgressAbort).
class WindowProgress : public EngineProgress {
public:
    explicit WindowProgress(HWND handle = 0) : handle_(handle) {}
    void SetWindow(HWND handle) { handle_ = handle; }
    // SetProgressFromTo on the window.
    void ShowNames(const std::string& from, const std::string& to) override;
    void ShowText(const std::string& text) override;
    void ShowAction(const std::string& text) override;
    void ShowFileBytes(std::int64_t before, std::int64_t fileSize) override;
    void ShowTotal(std::int64_t total) override;
    void ShowPercent(int percent, bool now) override;
    void ShowPercent2(int percent) override;
    bool Cancelled() override;
    void ClearCancel() override;
    HWND Window() const override { return handle_; }

private:
    HWND handle_;
};

// The progress window of one operation, opened over owner (layout 1: one bar, 2: two bars) when
// the operation first shows its progress, unless owner is 0 or a progress window is open already
// (then nothing is shown; the user's stop is still seen). Closed with the object.
class ProgressWindowOnDemand : public WindowProgress {
public:
    ProgressWindowOnDemand(HWND owner, WORD layout) : owner_(owner), layout_(layout) {}
    ~ProgressWindowOnDemand() override;
    ProgressWindowOnDemand(const ProgressWindowOnDemand&) = delete;
    ProgressWindowOnDemand& operator=(const ProgressWindowOnDemand&) = delete;
    void ShowNames(const std::string& from, const std::string& to) override;
    void ShowText(const std::string& text) override;
    void ShowAction(const std::string& text) override;
    void ShowFileBytes(std::int64_t before, std::int64_t fileSize) override;
    void ShowTotal(std::int64_t total) override;
    void ShowPercent(int percent, bool now) override;
    void ShowPercent2(int percent) override;

private:
    void Open();
    HWND owner_;
    WORD layout_;
    bool tried_ = false;
    HWND own_ = 0;
};
