// The multimedia window over Qt Multimedia. One object per window holds the player, its audio
// output and the widgets; the window's procedure answers the MCI and MCIWNDM messages the viewer
// sends, and the player's signals become the mode, position and size notices of MCIWnd.
#include "platform/mci/mciwnd.h"

#include <QAudioDevice>
#include <QApplication>
#include <QAudioOutput>
#include <QEventLoop>
#include <QGuiApplication>
#include <QWindow>
#include <QHBoxLayout>
#include <QMediaPlayer>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoSink>
#include <QVideoWidget>
#include <QWidget>

#include <cstring>
#include <strings.h>
#include <map>
#include <memory>

#include "platform/host/globalreset.h"
#include "platform/host/hostpath.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/messages.h"

namespace kvwin::mci {
namespace {

constexpr int kBarHeight = 26;
constexpr int kSoundWidth = 300;
// How long MCI_OPEN waits for the backend to read the file's header.
constexpr int kOpenTimeoutMs = 15000;

// One multimedia window. The widgets, the player and the audio output are children of the host
// widget, so they go together with it, also when the parent's widget goes first.
class MciWindow {
public:
    MciWindow(HWND parent, DWORD style) : parent_(parent), style_(style) {}

    QWidget* Host() const { return host_.data(); }
    void SetSelf(HWND self) { self_ = self; }

    void Make()
    {
        host_ = new QWidget(kvwin::WidgetOf(parent_));
        auto* column = new QVBoxLayout(host_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The keys stay with the viewer: neither the window nor its video takes the focus.
        host_->setFocusPolicy(Qt::NoFocus);
        video_ = new QVideoWidget(host_);
        video_->setFocusPolicy(Qt::NoFocus);
        video_->setAttribute(Qt::WA_ShowWithoutActivating, true);
        video_->hide();
        column->addWidget(video_, 1);
        auto* bar = new QWidget(host_);
        bar->setFixedHeight(kBarHeight);
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(2, 1, 2, 1);
        playButton_ = new QPushButton(QStringLiteral("Play"), bar);
        playButton_->setFocusPolicy(Qt::NoFocus);
        slider_ = new QSlider(Qt::Horizontal, bar);
        slider_->setFocusPolicy(Qt::NoFocus);
        row->addWidget(playButton_);
        row->addWidget(slider_, 1);
        column->addWidget(bar);
        bar->setVisible((style_ & MCIWNDF_NOPLAYBAR) == 0);

        player_ = new QMediaPlayer(host_);
        // The audio output is always attached: without one the backend refuses the sound stream;
        // with no sound device it plays on silently.
        audio_ = new QAudioOutput(host_);
        player_->setAudioOutput(audio_);
        player_->setVideoOutput(video_);
        KeepKeysWithTheParent();
        positionTimer_ = new QTimer(host_);
        positionTimer_->setInterval(500);
        Connect();
        host_->resize(kSoundWidth, kBarHeight);
        host_->show();
    }

    ~MciWindow()
    {
        if (!host_.isNull())
            delete host_.data();
    }

    LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case MCI_OPEN: return Open(reinterpret_cast<LPCSTR>(lParam));
        case MCI_CLOSE: Close(); return 0;
        case MCI_PLAY: return Play();
        case MCI_SEEK: return Seek(wParam, lParam);
        case MCI_STOP: return Stop();
        case MCIWNDM_GETPOSITION: return Answer(Position(), wParam, lParam);
        case MCIWNDM_GETLENGTH: return static_cast<LRESULT>(Length());
        case MCIWNDM_SETTIMEFORMAT: return SetTimeFormat(reinterpret_cast<LPCSTR>(lParam));
        case MCIWNDM_GETTIMEFORMAT: return TimeFormat(wParam, lParam);
        case MCIWNDM_SETINACTIVETIMER:
            inactiveMs_ = static_cast<int>(wParam);
            return 0;
        case MCIWNDM_GET_DEST: return GetDest(reinterpret_cast<RECT*>(lParam));
        default: return DefWindowProc(hwnd, message, wParam, lParam);
        }
    }

private:
    // The video is drawn in a window of its own inside the viewer's; a desktop may make that
    // window the active one when it shows. The viewer's window takes the keys back at once.
    void KeepKeysWithTheParent()
    {
        QWidget* now = QApplication::focusWidget();
        if (now != nullptr && now->window() == host_->window())
            lastFocus_ = now;
        QObject::connect(qApp, &QApplication::focusChanged, host_, [this](QWidget*, QWidget* now) {
            if (now != nullptr && !host_.isNull() && now->window() == host_->window())
                lastFocus_ = now;
        });
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, host_, [this](QWindow* focus) {
            if (focus == nullptr || host_.isNull() || !video_->isVisibleTo(host_))
                return;
            QWindow* top = host_->window()->windowHandle();
            if (top == nullptr || focus == top || focus->parent() != top)
                return;
            // The widget that had the keys in the viewer's window gets them again.
            QPointer<QWidget> last = lastFocus_;
            QTimer::singleShot(0, host_, [this, last] {
                if (QWindow* t = host_->window()->windowHandle())
                    t->requestActivate();
                if (!last.isNull())
                    last->setFocus(Qt::OtherFocusReason);
            });
        });
    }

    void Connect()
    {
        QObject::connect(player_, &QMediaPlayer::mediaStatusChanged, host_, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::EndOfMedia) {
                atEnd_ = true;
                positionTimer_->stop();
                NotifyPosition();
                NotifyMode(MCI_MODE_STOP);
                playButton_->setText(QStringLiteral("Play"));
            }
        });
        QObject::connect(player_, &QMediaPlayer::playbackStateChanged, host_, [this](QMediaPlayer::PlaybackState s) {
            if (s == QMediaPlayer::PlayingState) {
                NotifyMode(MCI_MODE_PLAY);
                positionTimer_->start();
                playButton_->setText(QStringLiteral("Stop"));
            }
        });
        QObject::connect(player_, &QMediaPlayer::durationChanged, host_,
                         [this](qint64 ms) { slider_->setRange(0, static_cast<int>(std::min<qint64>(ms, INT32_MAX))); });
        QObject::connect(positionTimer_, &QTimer::timeout, host_, [this] { NotifyPosition(); });
        // Queued: the sink still holds its lock while it tells of the new size, and asking it for the
        // size right then never returns.
        QObject::connect(player_->videoSink(), &QVideoSink::videoSizeChanged, host_, [this] { FitToVideo(); },
                         Qt::QueuedConnection);
        QObject::connect(playButton_, &QPushButton::clicked, host_, [this] {
            if (player_->playbackState() == QMediaPlayer::PlayingState)
                Stop();
            else
                Play();
        });
        QObject::connect(slider_, &QSlider::sliderMoved, host_, [this](int ms) {
            atEnd_ = false;
            player_->setPosition(ms);
        });
    }

    // MCI_OPEN: the backend reads the file's header before the answer, as the MCI driver does;
    // other messages are handled meanwhile.
    LRESULT Open(LPCSTR name)
    {
        if (name == nullptr || *name == '\0')
            return MCIERR_INVALID_FILE;
        atEnd_ = false;
        lastMode_ = -1;
        player_->stop();
        NotifyMode(MCI_MODE_NOT_READY);
        const std::optional<std::string> host = kvhost::HostPathOf(name);
        if (!host)
            return MCIERR_INVALID_FILE;
        player_->setSource(QUrl::fromLocalFile(QString::fromStdString(*host)));
        QEventLoop wait;
        bool failed = false;
        auto settled = [&] {
            const QMediaPlayer::MediaStatus s = player_->mediaStatus();
            if (s == QMediaPlayer::InvalidMedia || player_->error() != QMediaPlayer::NoError)
                failed = true;
            return failed || s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia;
        };
        if (!settled()) {
            QTimer limit;
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, &wait, [&] {
                failed = true;
                wait.quit();
            });
            QObject::connect(player_, &QMediaPlayer::mediaStatusChanged, &wait, [&] {
                if (settled())
                    wait.quit();
            });
            QObject::connect(player_, &QMediaPlayer::errorOccurred, &wait, [&] {
                failed = true;
                wait.quit();
            });
            limit.start(kOpenTimeoutMs);
            wait.exec();
        }
        if (failed) {
            player_->setSource(QUrl());
            NotifyMode(MCI_MODE_NOT_READY);
            return MCIERR_INVALID_FILE;
        }
        slider_->setValue(0);
        FitToVideo();
        NotifyMode(MCI_MODE_STOP);
        return 0;
    }

    void Close()
    {
        positionTimer_->stop();
        player_->stop();
        player_->setSource(QUrl());
        atEnd_ = false;
    }

    LRESULT Play()
    {
        if (player_->source().isEmpty())
            return MCIERR_UNSUPPORTED_FUNCTION;
        if (atEnd_) {
            atEnd_ = false;
            player_->setPosition(0);
        }
        player_->play();
        return player_->error() == QMediaPlayer::NoError ? 0 : MCIERR_INVALID_FILE;
    }

    // MCI_STOP keeps the position, as the MCI drivers do; the player pauses.
    LRESULT Stop()
    {
        positionTimer_->stop();
        if (player_->playbackState() == QMediaPlayer::PlayingState)
            player_->pause();
        playButton_->setText(QStringLiteral("Play"));
        NotifyMode(MCI_MODE_STOP);
        return 0;
    }

    LRESULT Seek(WPARAM flags, LPARAM to)
    {
        if (player_->source().isEmpty())
            return MCIERR_UNSUPPORTED_FUNCTION;
        atEnd_ = false;
        player_->setPosition((flags & 0x0100) != 0 ? static_cast<qint64>(to) : 0);
        return 0;
    }

    std::int64_t Length() const { return std::max<qint64>(0, player_->duration()); }

    // After the end the position is the length, as MCI reports it; the backend may stop a few
    // milliseconds short.
    std::int64_t Position() const { return atEnd_ ? Length() : std::max<qint64>(0, player_->position()); }

    // The text answers (wParam = buffer size, lParam = buffer); wParam 0 asks for the number.
    static LRESULT Answer(std::int64_t value, WPARAM size, LPARAM buffer)
    {
        if (size != 0 && buffer != 0) {
            const std::string text = std::to_string(value);
            char* out = reinterpret_cast<char*>(buffer);
            const size_t n = std::min<size_t>(text.size(), size - 1);
            std::memcpy(out, text.data(), n);
            out[n] = '\0';
        }
        return static_cast<LRESULT>(value);
    }

    // Qt's player counts in milliseconds only; "ms" is the one format it takes.
    LRESULT SetTimeFormat(LPCSTR format)
    {
        if (format == nullptr || strcasecmp(format, "ms") == 0) {
            timeFormat_ = MCI_FORMAT_MILLISECONDS;
            return 0;
        }
        return MCIERR_UNSUPPORTED_FUNCTION;
    }

    LRESULT TimeFormat(WPARAM size, LPARAM buffer)
    {
        if (size != 0 && buffer != 0) {
            char* out = reinterpret_cast<char*>(buffer);
            std::strncpy(out, "ms", size);
            out[size - 1] = '\0';
        }
        return timeFormat_;
    }

    // The video's rectangle in the window; a sound has none.
    LRESULT GetDest(RECT* rect)
    {
        if (rect == nullptr || !player_->hasVideo() || !video_->isVisibleTo(host_))
            return MCIERR_UNSUPPORTED_FUNCTION;
        *rect = RECT{0, 0, video_->width(), video_->height()};
        return 0;
    }

    // The window takes the video's own size (plus the bar), or only the bar for a sound, and
    // tells its parent.
    void FitToVideo()
    {
        const QSize size = player_->videoSink()->videoSize();
        const bool picture = player_->hasVideo() && size.isValid() && !size.isEmpty();
        video_->setVisible(picture);
        const int bar = (style_ & MCIWNDF_NOPLAYBAR) == 0 ? kBarHeight : 0;
        const QSize wanted = picture ? QSize(size.width(), size.height() + bar) : QSize(kSoundWidth, std::max(bar, 1));
        if (host_->size() != wanted)
            host_->resize(wanted);
        if (style_ & MCIWNDF_NOTIFYSIZE)
            PostMessage(parent_, MCIWNDM_NOTIFYSIZE, static_cast<WPARAM>(self_), 0);
    }

    void NotifyMode(LPARAM mode)
    {
        if (mode == lastMode_)
            return;
        lastMode_ = mode;
        if (style_ & MCIWNDF_NOTIFYMODE)
            PostMessage(parent_, MCIWNDM_NOTIFYMODE, static_cast<WPARAM>(self_), mode);
    }

    void NotifyPosition()
    {
        const std::int64_t position = Position();
        slider_->setValue(static_cast<int>(std::min<std::int64_t>(position, INT32_MAX)));
        if (position == lastPosition_)
            return;
        lastPosition_ = position;
        if (style_ & MCIWNDF_NOTIFYPOS)
            PostMessage(parent_, MCIWNDM_NOTIFYPOS, static_cast<WPARAM>(self_), static_cast<LPARAM>(position));
    }

    HWND parent_;
    HWND self_ = 0;
    DWORD style_;
    QPointer<QWidget> host_;
    QPointer<QWidget> lastFocus_;  // the widget of the viewer's window that has the keys
    QVideoWidget* video_ = nullptr;
    QPushButton* playButton_ = nullptr;
    QSlider* slider_ = nullptr;
    QMediaPlayer* player_ = nullptr;
    QAudioOutput* audio_ = nullptr;
    QTimer* positionTimer_ = nullptr;
    int timeFormat_ = MCI_FORMAT_MILLISECONDS;
    int inactiveMs_ = 0;
    bool atEnd_ = false;
    LPARAM lastMode_ = -1;
    std::int64_t lastPosition_ = -1;
};

std::map<HWND, std::unique_ptr<MciWindow>>& Windows()
{
    static std::map<HWND, std::unique_ptr<MciWindow>> windows;
    return windows;
}

// _MCIWndCreate: a child window of parent; no file is opened here (the viewer opens it by
// MCI_OPEN). The window goes with WM_CLOSE or its parent.
HWND CreateMciWindow(HWND parent, HINSTANCE, DWORD style, LPCSTR file)
{
    if (kvwin::WidgetOf(parent) == nullptr)
        return 0;
    auto window = std::make_unique<MciWindow>(parent, style);
    MciWindow* w = window.get();
    w->Make();
    const HWND self = kvwin::CreateHandle("MCIWndClass", "", [w](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_NCDESTROY) {
            Windows().erase(h);  // the object goes last: nothing of it runs after this
            return 0;
        }
        return w->Procedure(h, m, wp, lp);
    }, parent, w->Host());
    if (self == 0)
        return 0;
    w->SetSelf(self);
    Windows()[self] = std::move(window);
    if (file != nullptr && *file != '\0')
        SendMessage(self, MCI_OPEN, 0, reinterpret_cast<LPARAM>(file));
    return self;
}

struct LibraryState {
    bool loaded = false;
    bool available = false;
    std::string reason;
    std::string missingForTests;
};

LibraryState& Library()
{
    static LibraryState state;
    return state;
}

// A player asked once: Qt answers false when it found no backend plugin or it failed to start.
bool ProbeBackend(std::string* reason)
{
    QMediaPlayer probe;
    if (probe.isAvailable())
        return true;
    *reason = "Qt Multimedia has no working media backend (QMediaPlayer is not available)";
    return false;
}

void ResetLibrary()
{
    Library() = LibraryState{};
}

const kvhost::GlobalReset kReset(kvhost::ResetStage::Platform, &ResetLibrary);

}  // namespace
}  // namespace kvwin::mci

namespace kvwin {

// LoadLibrary("MSVIDEO.DLL") and GetProcAddress(..., "_MCIWndCreate"). Windows finds the
// library on disk; here the library is Qt Multimedia, and it counts as there when Qt has a
// working backend. The answer is kept until FreeMsVideo.
MciWndCreateProc LoadMsVideo(std::string* reason)
{
    mci::LibraryState& lib = mci::Library();
    if (!lib.loaded) {
        lib.loaded = true;
        if (!lib.missingForTests.empty()) {
            lib.reason = lib.missingForTests;
            lib.available = false;
        } else {
            lib.available = mci::ProbeBackend(&lib.reason);
        }
    }
    if (!lib.available) {
        if (reason != nullptr)
            *reason = lib.reason;
        return nullptr;
    }
    return &mci::CreateMciWindow;
}

void FreeMsVideo()
{
    mci::Library().loaded = false;
}

void SetMediaBackendMissingForTests(const std::string& reason)
{
    mci::Library().missingForTests = reason;
    mci::Library().loaded = false;
}

}  // namespace kvwin
