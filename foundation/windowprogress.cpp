/*
 * Passes an operation's progress on to a progress window by its handle. The on-demand class runs
 * Open before each show; the first one may create the window and store its handle in the base
 * class, so the base method called next already reaches it. Asking for or clearing a cancel opens
 * nothing.
 */
#include "foundation/windowprogress.h"

#include <cstring>

#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
#include "foundation/progress.h"

void SetProgressFromTo(HWND progress, LPCSTR source, LPCSTR target)
{
    char text[1200] = "";
    std::strcpy(text, LangStr(662));
    ShortenPath(text, source);
    std::strcat(text, "\r");
    std::strcat(text, LangStr(663));
    ShortenPath(text, target);
    // Keeps indexes 0 to 511; a longer text loses its end, which is the target's side.
    text[512] = 0;
    ProgressSetText(progress, text);
}

void WindowProgress::ShowNames(const std::string& from, const std::string& to)
{
    SetProgressFromTo(handle_, from.c_str(), to.c_str());
}

void WindowProgress::ShowText(const std::string& text) { ProgressSetText(handle_, text.c_str()); }
void WindowProgress::ShowAction(const std::string& text) { ProgressSetAction(handle_, text.c_str()); }
void WindowProgress::ShowFileBytes(std::int64_t before, std::int64_t fileSize)
{
    ProgressSetFileBytes(handle_, before, fileSize);
}
void WindowProgress::ShowTotal(std::int64_t total) { ProgressSetTotal(handle_, total); }
void WindowProgress::ShowPercent(int percent, bool now) { ProgressSetPercent(handle_, percent, now); }
void WindowProgress::ShowPercent2(int percent) { ProgressSetPercent2(handle_, percent); }
bool WindowProgress::Cancelled() { return IsProgressAborted(handle_) || GetProgressAbort(); }
void WindowProgress::ClearCancel() { ClearProgressAbort(); }

ProgressWindowOnDemand::~ProgressWindowOnDemand()
{
    // own_ stays 0 unless Open made a window, so one that was already open is left alone.
    if (own_ != 0)
        CloseProgressWindow(own_);
}

void ProgressWindowOnDemand::Open()
{
    if (tried_)
        return;
    // Set before the test, so a refusal is final: no window appears later, even once the other one
    // has closed.
    tried_ = true;
    if (owner_ != 0 && !IsProgressWindowOpen()) {
        own_ = OpenProgressWindow(owner_, layout_, true);
        // The show methods use the base's handle; own_ remains the one to close, even if SetWindow
        // changes that handle later.
        SetWindow(own_);
    }
}

void ProgressWindowOnDemand::ShowNames(const std::string& from, const std::string& to)
{
    Open();
    WindowProgress::ShowNames(from, to);
}
void ProgressWindowOnDemand::ShowText(const std::string& text)
{
    Open();
    WindowProgress::ShowText(text);
}
void ProgressWindowOnDemand::ShowAction(const std::string& text)
{
    Open();
    WindowProgress::ShowAction(text);
}
void ProgressWindowOnDemand::ShowFileBytes(std::int64_t before, std::int64_t fileSize)
{
    Open();
    WindowProgress::ShowFileBytes(before, fileSize);
}
void ProgressWindowOnDemand::ShowTotal(std::int64_t total)
{
    Open();
    WindowProgress::ShowTotal(total);
}
void ProgressWindowOnDemand::ShowPercent(int percent, bool now)
{
    Open();
    WindowProgress::ShowPercent(percent, now);
}
void ProgressWindowOnDemand::ShowPercent2(int percent)
{
    Open();
    WindowProgress::ShowPercent2(percent);
}
