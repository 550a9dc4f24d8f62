// The result codes and the percent-progress protocol of the unpacking engines.
#include <gtest/gtest.h>

#include <vector>

#include "archive/unpackres.h"
#include "archive/untar.h"
#include "archive/unpacksel.h"
#include "platform/win16/messages.h"
#include "platform/win16/user.h"
#include "scripted_answers.h"

namespace {

// A progress window that records each percentage and answers -1 to the one it is told to stop at.
struct Receiver {
    std::vector<int> seen;
    // No percentage in these tests reaches 1000, so a Receiver stops nothing until a test sets
    // this.
    int stopAt = 1000;
    HWND window = 0;

    Receiver()
    {
        // The window procedure keeps a raw this, so the Receiver must stay where it was built
        // while the window lives; a copy would leave the messages going to the first object and
        // destroy the window twice.
        window = kvwin::CreateHandle("TestProgress", "", [this](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == WM_COMMAND && w == ProgressPercentCommand) {
                // lParam points at a 16-bit word that goes both ways: the percentage comes in, and
                // the sender reads the answer from the same place.
                auto* word = reinterpret_cast<std::int16_t*>(l);
                seen.push_back(*word);
                if (*word == stopAt)
                    *word = PercentStop;
                return 0;
            }
            return DefWindowProc(h, msg, w, l);
        });
    }
    ~Receiver() { DestroyWindow(window); }
};

// The clock is shared by the tests and is not reset between them, so a test either sets it or
// relies on steps only.
DWORD fakeNow = 0;
DWORD FakeTicks() { return fakeNow; }

TEST(UnpackResult, TestRunsNeverReportAWriteError)
{
    EXPECT_EQ(TestRunResult(UnpackWriteError), UnpackOk);
    for (UnpackResult r : {UnpackBusy, UnpackOk, UnpackCrcError, UnpackReadError, UnpackCancelled})
        EXPECT_EQ(TestRunResult(r), r);
}

TEST(UnpackResult, EachCodeLeadsToItsText)
{
    struct Row { UnpackResult result; bool named; int text; };
    const Row rows[] = {{UnpackLibraryMissing, true, 0}, {UnpackBusy, true, 182}, {UnpackOk, true, 0},
                        {UnpackCrcError, true, 176}, {UnpackCrcError, false, 622}, {UnpackWriteError, true, 178},
                        {UnpackReadError, true, 30001}, {UnpackBadHeader, true, 165}, {UnpackCancelled, true, 14},
                        {UnpackNotSupported, true, 177}, {UnpackEncrypted, true, 179}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.result);
        EXPECT_EQ(UnpackResultTextNumber(r.result, r.named), r.text);
    }
}

// A member that failed is asked about with OK (go on) and Cancel under the archive's name, with
// the exclamation beep; a member locked only by its password is asked about without the beep.
TEST(UnpackResult, TheFailureBoxBeepsExceptForAPasswordLock)
{
    const struct {
        UnpackResult result;
        ErrorAnswer answer;
        int code;
        bool beep;
    } cases[] = {
        {UnpackCrcError, ErrorAnswer::Skip, 0, true},
        {UnpackWriteError, ErrorAnswer::Abort, 2, true},
        {UnpackEncrypted, ErrorAnswer::Skip, 0, false},
    };
    for (const auto& c : cases) {
        kvtest::ScriptedAnswers answers;
        answers.errors = {c.answer};
        EXPECT_EQ(ReportUnpackResult(c.result, 0, "C:\\a.zip", "m.txt", false), c.code) << c.result;
        ASSERT_EQ(answers.errorQuestions.size(), 1u) << c.result;
        const ErrorQuestion& q = answers.errorQuestions[0];
        EXPECT_EQ(q.choices, ErrorChoices::OkCancel) << c.result;
        EXPECT_EQ(q.caption, "C:\\a.zip") << c.result;
        EXPECT_EQ(q.beep, c.beep) << c.result;
    }
}

TEST(PercentProgress, ReportsWithin200MillisecondsAreDropped)
{
    Receiver window;
    fakeNow = 5000;
    PercentReporter reporter({window.window, ProgressPercentCommand}, FakeTicks);
    reporter.Start();
    // The clock still stands at 5000, yet 10 follows the 0 in the expected list. At 5150 the 20 is
    // dropped; at 5210 the 30 passes, 210 ms after the 10. The 250 of 100 is dropped at 5210 and
    // passes at 5410, exactly 200 ms on, cut to 100.
    EXPECT_FALSE(reporter.ReportConsumed(10, 100));
    fakeNow += 150;
    EXPECT_FALSE(reporter.ReportConsumed(20, 100));
    fakeNow += 60;
    EXPECT_FALSE(reporter.ReportConsumed(30, 100));
    EXPECT_FALSE(reporter.ReportConsumed(250, 100));
    fakeNow += 200;
    EXPECT_FALSE(reporter.ReportConsumed(250, 100));
    EXPECT_EQ(window.seen, (std::vector<int>{0, 10, 30, 100}));
}

TEST(PercentProgress, NothingIsReportedForAnEmptyMember)
{
    Receiver window;
    PercentReporter reporter({window.window, ProgressPercentCommand}, FakeTicks);
    // A full second passes before each report, so the 200 ms limit cannot be what keeps the window
    // silent.
    for (int i = 0; i < 5; ++i) {
        fakeNow += 1000;
        EXPECT_FALSE(reporter.ReportConsumed(0, 0));
    }
    EXPECT_TRUE(window.seen.empty());
}

TEST(PercentProgress, StopAtTheFinalReportCancels)
{
    Receiver window;
    window.stopAt = 100;
    PercentReporter reporter({window.window, ProgressPercentCommand}, FakeTicks);
    reporter.Start();
    // The clock has not moved since Start, but the final 100 must still reach the window, and
    // Finish hands its stop answer back as true.
    EXPECT_TRUE(reporter.Finish());
    EXPECT_EQ(window.seen.back(), 100);
}

TEST(PercentProgress, StopDuringTheWorkIsSeen)
{
    Receiver window;
    window.stopAt = 50;
    // -1 equals no percentage, so the first one computed counts as a change and is sent.
    int last = -1;
    EXPECT_TRUE(TarReportPercent(50, 100, window.window, ProgressPercentCommand, last));
}

TEST(PercentProgress, TarReportsOnlyChangedValues)
{
    Receiver window;
    int last = -1;
    struct Row {
        std::uint64_t done, total;
    };
    // The first value is reported, repeats are not, a total of 0 reports nothing.
    const Row rows[] = {{5, 0},                  {0, 10u << 20},         {32768u, 10u << 20},
                        {32768u * 2, 10u << 20}, {32768u * 3, 10u << 20}, {10u << 20, 10u << 20},
                        {11u << 20, 10u << 20}};
    // last carries over from row to row. 32768 to 98304 bytes of 10485760 are all below 1 percent,
    // so after the first 0 they stay silent; 10 of 10 MiB sends 100, and 11 of 10 is held at 100,
    // which is a repeat.
    for (const Row& r : rows)
        EXPECT_FALSE(TarReportPercent(r.done, r.total, window.window, ProgressPercentCommand, last));
    EXPECT_EQ(window.seen, (std::vector<int>{0, 100}));
    EXPECT_EQ(last, 100);
}

TEST(PercentProgress, NoWindowAndNoKeyRunsUnstoppable)
{
    PercentReporter reporter({0, 0}, FakeTicks);
    reporter.Start();
    fakeNow += 1000;
    EXPECT_FALSE(reporter.ReportConsumed(5, 10));
    EXPECT_FALSE(reporter.Finish());
}

TEST(UnpackBusy, SecondCallerIsRefusedUntilTheFirstEnds)
{
    UnpackBusyGuard::Reset();
    {
        UnpackBusyGuard first(FakeTicks);
        ASSERT_TRUE(first.Entered());
        UnpackBusyGuard second(FakeTicks);
        EXPECT_FALSE(second.Entered());
    }
    UnpackBusyGuard third(FakeTicks);
    EXPECT_TRUE(third.Entered());
}

TEST(UnpackBusy, AFlagWithoutAPumpFor30SecondsIsLeftOver)
{
    UnpackBusyGuard::Reset();
    fakeNow = 100000;
    auto* stuck = new UnpackBusyGuard(FakeTicks);   // a call that never ended
    ASSERT_TRUE(stuck->Entered());
    {
        UnpackBusyGuard refused(FakeTicks);   // no pump noted yet: busy
        EXPECT_FALSE(refused.Entered());
    }
    UnpackBusyGuard::NotePump(FakeTicks);
    fakeNow += 30000;
    {
        // Exactly 30000 ms after the noted pump is still busy; the limit is passed at 30001. The
        // refusal also shows that the destructor of the refused guard above left the flag alone.
        UnpackBusyGuard stillBusy(FakeTicks);
        EXPECT_FALSE(stillBusy.Entered());
    }
    fakeNow += 1;
    {
        UnpackBusyGuard freed(FakeTicks);
        EXPECT_TRUE(freed.Entered());
    }
    // Deleted only now, because ending it earlier would be an ordinary release and not a left-over
    // flag; Reset follows so that nothing of this test remains.
    delete stuck;
    UnpackBusyGuard::Reset();
}

} // namespace
