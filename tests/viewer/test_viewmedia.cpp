// Sound in the viewer as a user meets it: F3 on a WAV plays it in the viewer window with its length
// in the caption, a list of two plays through once and stops on the last, Ctrl+V on a sound does
// nothing, and without a media backend the file shows as text with one "not supported" box a run.
// The WAVs are written here; on a machine without a sound device the audio output stays silent and
// the player still reaches the end.
#include "mainwin/realform.h"

#include <cstdint>
#include <fstream>

#include "mainwin/ftpbar.h"
#include "foundation/settings.h"
#include "mainwin/quickview.h"
#include "platform/mci/mciwnd.h"
#include "platform/win16/messages.h"
#include "platform/win16/profile.h"
#include "viewer/listunit.h"
#include "viewer/viewmedia.h"

namespace {

using kvviewer::FormatMediaTime;
using realform::Stroke;

TEST(MediaTime, LengthsAsTheCaptionShowsThem)
{
    struct Case {
        std::int64_t ms;
        const char* text;
    } const cases[] = {
        {0, "0:00"},
        {999, "0:00"},           // whole seconds, cut
        {65'000, "1:05"},        // minutes unpadded, seconds padded
        {600'000, "10:00"},
        {3'599'999, "59:59"},
        {3'600'000, "1:00:00"},  // with hours the minutes are padded
        {3'725'000, "1:02:05"},
        {32'768'000, "9:06:08"},   // past 16-bit seconds: the real length
        {360'000'000'000, "100000:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMediaTime(c.ms), c.text) << c.ms;
}

TEST(MediaNames, TheListedKindsPlay)
{
    EXPECT_TRUE(kvviewer::IsMultimediaName("a.wav"));
    EXPECT_TRUE(kvviewer::IsMultimediaName("SONG.MID"));
    EXPECT_TRUE(kvviewer::IsMultimediaName("x.y.avi"));
    EXPECT_FALSE(kvviewer::IsMultimediaName("list.m3u"));
    EXPECT_FALSE(kvviewer::IsMultimediaName("a.txt"));
    EXPECT_FALSE(kvviewer::IsMultimediaName("wav"));
    EXPECT_FALSE(kvviewer::IsMultimediaName("dir.wav\\file"));
}

class ViewMedia : public RealFormTest {
protected:
    void TearDown() override
    {
        CloseViewerWindows();
        kvwin::SetMediaBackendMissingForTests("");
        RealFormTest::TearDown();
    }

    // Runs the program's work until the condition holds (at most about the given seconds).
    static bool WaitFor(const std::function<bool()>& condition, int seconds = 10)
    {
        for (int i = 0; i < seconds * 100 && !condition(); ++i) {
            QTest::qWait(10);
            Settle();
        }
        return condition();
    }

    // A WAV of 8000 8-bit mono samples a second; the samples are a hole in the file (silence
    // costs no disk).
    void WriteWav(const std::string& rel, std::int64_t seconds)
    {
        const std::uint32_t rate = 8000;
        const std::uint32_t data = static_cast<std::uint32_t>(rate * seconds);
        std::string header = "RIFF";
        auto le32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                header += static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        auto le16 = [&](std::uint16_t v) {
            header += static_cast<char>(v & 0xFF);
            header += static_cast<char>(v >> 8);
        };
        le32(36 + data);
        header += "WAVEfmt ";
        le32(16);
        le16(1);  // PCM
        le16(1);  // mono
        le32(rate);
        le32(rate);  // bytes a second
        le16(1);     // block
        le16(8);     // bits
        header += "data";
        le32(data);
        Write(rel, header);
        std::filesystem::resize_file(Host(rel), header.size() + data);
    }

    // An uncompressed AVI of width × height grey frames at `fps` frames a second (no sound).
    void WriteAvi(const std::string& rel, int width, int height, int frames, int fps)
    {
        std::string out;
        auto le32 = [](std::string& s, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                s += static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        auto le16 = [](std::string& s, std::uint16_t v) {
            s += static_cast<char>(v & 0xFF);
            s += static_cast<char>(v >> 8);
        };
        auto chunk = [&](const char* id, const std::string& data) {
            std::string c = id;
            le32(c, static_cast<std::uint32_t>(data.size()));
            c += data;
            if (data.size() % 2 != 0)
                c += '\0';
            return c;
        };
        auto list = [&](const char* type, const std::string& data) { return chunk("LIST", type + data); };
        const std::uint32_t frameBytes = static_cast<std::uint32_t>(width * height * 3);
        std::string avih;
        for (std::uint32_t v : {1'000'000u / fps, frameBytes * fps, 0u, 0x10u, std::uint32_t(frames), 0u, 1u, frameBytes,
                                std::uint32_t(width), std::uint32_t(height), 0u, 0u, 0u, 0u})
            le32(avih, v);
        std::string strh = "vidsDIB ";
        for (std::uint32_t v : {0u}) le32(strh, v);
        le16(strh, 0);
        le16(strh, 0);
        for (std::uint32_t v : {0u, 1u, std::uint32_t(fps), 0u, std::uint32_t(frames), frameBytes, 0xFFFFFFFFu, 0u})
            le32(strh, v);
        for (std::uint16_t v : {std::uint16_t(0), std::uint16_t(0), std::uint16_t(width), std::uint16_t(height)})
            le16(strh, v);
        std::string strf;
        for (std::uint32_t v : {40u, std::uint32_t(width), std::uint32_t(height)}) le32(strf, v);
        le16(strf, 1);
        le16(strf, 24);
        for (std::uint32_t v : {0u, frameBytes, 0u, 0u, 0u, 0u}) le32(strf, v);
        const std::string hdrl = list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));
        std::string movi, index;
        std::uint32_t offset = 4;
        for (int i = 0; i < frames; ++i) {
            movi += chunk("00db", std::string(frameBytes, static_cast<char>(i * 20)));
            index += "00db";
            for (std::uint32_t v : {0x10u, offset, frameBytes}) le32(index, v);
            offset += 8 + frameBytes;
        }
        const std::string body = "AVI " + hdrl + list("movi", movi) + chunk("idx1", index);
        out = "RIFF";
        le32(out, static_cast<std::uint32_t>(body.size()));
        out += body;
        Write(rel, out);
    }

    static TLister* FrontViewer()
    {
        return ViewerWindowList.empty() ? nullptr : ListerOfWindow(ViewerWindowList.back());
    }
    static TLister* WaitForViewer()
    {
        WaitFor([] { return FrontViewer() != nullptr; });
        return FrontViewer();
    }
    static std::int64_t MediaQuery(TLister* v, UINT message)
    {
        return v->media.window == 0 ? -1 : SendMessage(v->media.window, message, 0, 0);
    }
    // Whether the viewer's caption names the file.
    static bool Shows(TLister* v, const std::string& name)
    {
        return v->Form()->Caption().find("\\" + name + "]") != std::string::npos;
    }
    // The panel's cursor on a file, then F3.
    void ViewWithF3(const std::string& name)
    {
        CursorTo(name);
        Press(Qt::Key_F3);
    }
};

TEST_F(ViewMedia, F3OnAWavPlaysItWithItsLengthInTheCaption)
{
    WriteWav("left/long.wav", 3725);
    WriteWav("left/short.wav", 65);
    Start();
    ViewWithF3("long.wav");
    TLister* v = WaitForViewer();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(WaitFor([v] { return v->media.window != 0; })) << v->Form()->Caption();
    EXPECT_EQ(v->file.mode, kvviewer::kModePicture);
    EXPECT_EQ(v->Form()->Caption(), "Lister - [c:\\left\\long.wav] - 1:02:05");
    EXPECT_EQ(MediaQuery(v, MCIWNDM_GETLENGTH), 3'725'000);
    EXPECT_FALSE(v->Form()->Item("Print1")->Enabled);  // nothing to print while it plays
    PressInFocusWindow(Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([] { return !IsWindow(ViewerWindowList.back()); }));

    ViewWithF3("short.wav");
    ASSERT_TRUE(WaitFor([] {
        TLister* s = FrontViewer();
        return s != nullptr && s->media.window != 0 && Shows(s, "short.wav");
    }));
    EXPECT_EQ(FrontViewer()->Form()->Caption(), "Lister - [c:\\left\\short.wav] - 1:05");
}

// A list of two: the first plays to its end and the second follows; the last one stays at its end.
TEST_F(ViewMedia, AListOfTwoPlaysOnAndStopsAtTheLast)
{
    WriteWav("left/a1.wav", 1);
    WriteWav("left/a2.wav", 1);
    Start();
    CursorTo("a1.wav");
    Press(Qt::Key_Insert);
    Press(Qt::Key_Insert);
    ASSERT_EQ(SelectedNames(LeftPanel), (std::vector<std::string>{"a1.wav", "a2.wav"}));
    Press(Qt::Key_F3);
    TLister* v = WaitForViewer();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(WaitFor([v] { return v->media.window != 0 && v->list.currentName == "a1.wav"; }));
    ASSERT_TRUE(WaitFor([v] { return v->list.currentName == "a2.wav"; }, 20)) << v->Form()->Caption();
    ASSERT_TRUE(WaitFor([v] {
        const std::int64_t length = MediaQuery(v, MCIWNDM_GETLENGTH);
        return length > 0 && MediaQuery(v, MCIWNDM_GETPOSITION) == length;
    }, 20));
    Settle();
    EXPECT_EQ(v->list.currentName, "a2.wav");
    EXPECT_NE(v->media.window, 0u);
    EXPECT_EQ(v->Form()->Caption(), "Lister - [c:\\left\\a2.wav] - 0:01");
}

// A sound has no picture to fill the screen with.
TEST_F(ViewMedia, CtrlVOnASoundDoesNothing)
{
    WriteWav("left/s.wav", 30);
    Start();
    ViewWithF3("s.wav");
    TLister* v = WaitForViewer();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(WaitFor([v] { return v->media.window != 0; }));
    Settle();
    const TRect before = v->Form()->BoundsRect();
    const TFormBorderStyle border = v->Form()->BorderStyle();
    PressInFocusWindow(Qt::Key_V, Qt::ControlModifier);
    Settle();
    EXPECT_FALSE(v->media.fullScreen);
    EXPECT_EQ(v->Form()->BorderStyle(), border);
    EXPECT_EQ(v->Form()->BoundsRect().left, before.left);
    EXPECT_EQ(v->Form()->BoundsRect().top, before.top);
    EXPECT_EQ(v->Form()->BoundsRect().right, before.right);
    EXPECT_EQ(v->Form()->BoundsRect().bottom, before.bottom);
    EXPECT_NE(v->Form()->LISTER->BarHeight(), 0);
}

// A video: the viewer fits around it (room for the position beside it); Ctrl+V fills the screen
// and, pressed again, puts the window back to the place saved when the player was made.
TEST_F(ViewMedia, CtrlVTwiceOnAVideoFillsTheScreenAndComesBack)
{
    WriteAvi("left/v.avi", 64, 48, 30, 10);
    Start();
    ViewWithF3("v.avi");
    TLister* v = WaitForViewer();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(WaitFor([v] { return v->media.window != 0 && v->media.videoWidth == 64; }));
    Settle();
    TListerForm* form = v->Form();
    EXPECT_EQ(form->ClientWidth(), 64 + 100);
    RECT dest{};
    ASSERT_EQ(SendMessage(v->media.window, MCIWNDM_GET_DEST, 0, reinterpret_cast<LPARAM>(&dest)), 0);
    EXPECT_EQ(dest.bottom - dest.top, 48);
    const TRect before = form->BoundsRect();

    PressInFocusWindow(Qt::Key_V, Qt::ControlModifier);
    Settle();
    EXPECT_TRUE(v->media.fullScreen);
    EXPECT_FALSE(v->media.showPosition);
    EXPECT_EQ(form->BorderStyle(), TFormBorderStyle::bsNone);
    EXPECT_EQ(form->LISTER->BarHeight(), 0);
    EXPECT_EQ(form->ClientWidth(), Screen->Width());
    EXPECT_EQ(form->ClientHeight(), Screen->Height());

    PressInFocusWindow(Qt::Key_V, Qt::ControlModifier);
    Settle();
    EXPECT_FALSE(v->media.fullScreen);
    EXPECT_EQ(form->BorderStyle(), TFormBorderStyle::bsSizeable);
    EXPECT_NE(form->LISTER->BarHeight(), 0);
    // Back where the viewer window was before the video came (its place saved then).
    const TRect after = form->BoundsRect();
    const RECT saved = v->media.savedNormal;
    EXPECT_EQ(after.right - after.left, saved.right - saved.left);
    EXPECT_EQ(after.bottom - after.top, saved.bottom - saved.top);
    EXPECT_EQ(after.left, saved.left);
    EXPECT_EQ(after.top, saved.top);
    EXPECT_NE(after.right - after.left, before.right - before.left);  // not the fitted size
}

// The quick view plays a sound under the cursor; the next file, a text, closes the player.
TEST_F(ViewMedia, TheQuickViewPlaysASoundAndDropsItForText)
{
    WriteWav("left/q.wav", 30);
    Write("left/t.txt", "plain text\r\n");
    Start();
    CursorTo("q.wav");
    Press(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(QuickViewOpen());
    TLister* pane = ListerOfWindow(QuickViewWindow());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(WaitFor([pane] { return pane->media.window != 0; }));
    const HWND player = pane->media.window;
    EXPECT_EQ(pane->file.mode, kvviewer::kModePicture);
    CursorTo("t.txt");
    ASSERT_TRUE(WaitFor([pane] { return !pane->paintedLines.empty() && pane->paintedLines[0] == "plain text"; }));
    EXPECT_EQ(pane->media.window, 0u);
    EXPECT_FALSE(IsWindow(player));
    CursorTo("q.wav");
    ASSERT_TRUE(WaitFor([pane] { return pane->media.window != 0; }));
    Press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(QuickViewOpen());
}

// Which files the picture step hands to the multimedia window: the sound and video names, an
// extension listed in WIN.INI's [mci extensions] (not .dat or .exe), never a play list (.m3u);
// with Multimedia off only when the user asks for mode 4. Every file holds a sound or a video the
// player can play, so a file handed over plays and any other shows as text.
TEST_F(ViewMedia, SoundAndVideoFilesGoToTheMultimediaWindow)
{
    const std::vector<std::string> names{"a.wav", "b.avi", "c.xyz", "d.m3u", "e.dat", "f.txt"};
    for (const std::string& name : names)
        name == "b.avi" ? WriteAvi("left/" + name, 16, 16, 5, 10) : WriteWav("left/" + name, 1);
    for (const char* extension : {"xyz", "dat", "m3u"})
        WriteProfileString("mci extensions", extension, "mpegvideo");
    Start();
    std::vector<std::string> played;
    for (const std::string& name : names) {
        ViewWithF3(name);
        TLister* v = WaitForViewer();
        ASSERT_NE(v, nullptr) << name;
        if (v->media.window != 0)
            played.push_back(name);
        else
            EXPECT_NE(v->file.mode, kvviewer::kModePicture) << name;
        PressInFocusWindow(Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([] { return !IsWindow(ViewerWindowList.back()); })) << name;
    }
    EXPECT_EQ(played, (std::vector<std::string>{"a.wav", "b.avi", "c.xyz"}));

    WritePrivateProfileString("Lister", "Multimedia", "0", SettingsFilePath);
    ViewWithF3("a.wav");
    TLister* v = WaitForViewer();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->media.window, 0u) << "Multimedia off";
    PressInFocusWindow(Qt::Key_4);
    EXPECT_TRUE(WaitFor([v] { return v->media.window != 0; })) << "mode 4 asks for it";
}

// The viewer window's place saved before a video and put back after it, maximised again when it
// was.
TEST_F(ViewMedia, TheSavedPlaceComesBack)
{
    Write("left/p.txt", "text\r\n");
    Start();
    ViewWithF3("p.txt");
    TLister* v = WaitForViewer();
    ASSERT_NE(v, nullptr);
    TListerForm* form = v->Form();
    form->SetBounds(50, 60, 500, 300);
    Settle();
    RECT saved{};
    EXPECT_FALSE(kvviewer::GetNormalPlacement(form->Handle(), saved));
    form->SetBounds(10, 20, 300, 200);
    Settle();
    kvviewer::RestoreNormalPlacement(form->Handle(), saved, false);
    Settle();
    RECT now{};
    EXPECT_FALSE(kvviewer::GetNormalPlacement(form->Handle(), now));
    EXPECT_EQ(now.right - now.left, saved.right - saved.left);
    EXPECT_EQ(now.bottom - now.top, saved.bottom - saved.top);
    EXPECT_EQ(form->Width(), 500);

    kvviewer::RestoreNormalPlacement(form->Handle(), saved, true);
    ASSERT_TRUE(WaitFor([form] { return IsZoomed(form->Handle()) != 0; }));
    EXPECT_TRUE(kvviewer::GetNormalPlacement(form->Handle(), now));
}

// Without a media backend: the text view, the "Function not supported!" box once a run, and the
// reason on standard error.
TEST_F(ViewMedia, NoBackendGivesTextAndTheBoxOnce)
{
    WriteWav("left/n1.wav", 1);
    WriteWav("left/n2.wav", 1);
    kvwin::SetMediaBackendMissingForTests("no media backend in this test");
    Start();
    AnswerNextDialog({Qt::Key_Return});
    AnswerNextDialog({Qt::Key_Return});  // stays unused: the box comes once
    testing::internal::CaptureStderr();
    ViewWithF3("n1.wav");
    TLister* v = WaitForViewer();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(WaitFor([v] { return !v->paintedLines.empty(); }));
    EXPECT_EQ(v->media.window, 0u);
    EXPECT_NE(v->file.mode, kvviewer::kModePicture);
    EXPECT_EQ(v->Form()->Caption(), "Lister - [c:\\left\\n1.wav]");
    // The box took the focus away from the viewer: F3 goes to the panel, a second viewer opens.
    ViewWithF3("n2.wav");
    ASSERT_TRUE(WaitFor([] {
        TLister* s = FrontViewer();
        return s != nullptr && Shows(s, "n2.wav") && !s->paintedLines.empty();
    }));
    Settle();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(UnusedAnswers(), 1u);
    ASSERT_EQ(answeredTexts.size(), 1u);
    EXPECT_NE(answeredTexts[0].find("Function not supported!"), std::string::npos) << answeredTexts[0];
    EXPECT_NE(err.find("no media backend in this test"), std::string::npos) << err;
}

}  // namespace
