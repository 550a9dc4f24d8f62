#include "install/setupprogress.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <cstdint>

#include "platform/host/globalreset.h"
#include "platform/win16/messages.h"
#include "platform/win16/user.h"

// ---- Types --------------------------------------------------------------------------------

namespace {

// The dialog's face: Esc, or Enter while the owner is not minimised, cancels as the button does.
class ProgressWidget : public QWidget {
public:
    ProgressWidget()
    {
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        auto* layout = new QVBoxLayout(this);
        action = new QLabel(this);
        action->setAlignment(Qt::AlignHCenter);
        file = new QLabel(this);
        file->setMinimumHeight(2 * fontMetrics().height());
        first = new QProgressBar(this);
        second = new QProgressBar(this);
        cancel = new QPushButton(QStringLiteral("&Cancel"), this);
        cancel->setDefault(true);
        for (QWidget* w : {static_cast<QWidget*>(action), static_cast<QWidget*>(file),
                           static_cast<QWidget*>(first), static_cast<QWidget*>(second)})
            layout->addWidget(w);
        layout->addWidget(cancel, 0, Qt::AlignHCenter);
        resize(360, 170);
        QObject::connect(cancel, &QPushButton::clicked, [] { SetupProgressCancel(); });
    }

    QLabel* action;
    QLabel* file;
    QProgressBar* first;
    QProgressBar* second;
    QPushButton* cancel;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            SetupProgressCancel();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        // Closing the window cancels; the run closes the dialog when it has stopped.
        SetupProgressCancel();
        event->ignore();
    }
};

struct ProgressState {
    HWND window = 0;
    HWND owner = 0;
    ProgressWidget* widget = nullptr;
    int firstValue = 0, secondValue = 0;
    DWORD total = 0, partSize = 0;
    int partBase = 0;
    bool cancelled = false;
    bool open = false;
};

void (*g_openedHook)(HWND) = nullptr;

ProgressState& Progress()
{
    static ProgressState state;
    return state;
}

void ResetProgress()
{
    g_openedHook = nullptr;
    if (Progress().open)
        ProgressClose();
    Progress() = ProgressState();
}

const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ResetProgress);

// ---- File-local helpers -------------------------------------------------------------------

void PaintBar(QProgressBar* bar, int& last, int percent)
{
    last = percent;
    if (bar != nullptr)
        bar->setValue(std::clamp(percent, 0, 100));
}

LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == SetupPercentCommand && lParam != 0) {
        auto* word = reinterpret_cast<std::int16_t*>(lParam);
        if (*word >= 0 && *word <= 100)
            SetupProgressSetPercent(*word);
        *word = Progress().cancelled ? -1 : 0;
        return 0;
    }
    if (message == WM_COMMAND && wParam == 2) {
        SetupProgressCancel();
        return 0;
    }
    if (message == WM_KEYDOWN && (wParam == 27 || (wParam == 13 && !IsIconic(Progress().owner)))) {
        SetupProgressCancel();
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

// ---- Public functions ---------------------------------------------------------------------

HWND OpenProgressDialog(HWND owner)
{
    ProgressState& p = Progress();
    if (p.open)
        ProgressClose();
    p = ProgressState();
    p.owner = owner;
    if (QApplication::instance() != nullptr) {
        p.widget = new ProgressWidget();
        char caption[260] = "";
        if (owner != 0)
            GetWindowText(owner, caption, sizeof caption);
        p.widget->setWindowTitle(QString::fromUtf8(caption));
    }
    p.window = kvwin::CreateHandle("DLG2FILEACTIONMIN", "Action", &ProgressProc, owner, p.widget);
    if (p.widget != nullptr) {
        p.widget->show();
        p.widget->activateWindow();
    }
    if (owner != 0)
        EnableWindow(owner, FALSE);
    p.open = true;
    if (g_openedHook != nullptr)
        g_openedHook(p.window);
    return p.window;
}

void ProgressClose()
{
    ProgressState& p = Progress();
    if (!p.open)
        return;
    p.open = false;
    if (p.owner != 0)
        EnableWindow(p.owner, TRUE);
    const HWND window = p.window;
    p.window = 0;
    ProgressWidget* widget = p.widget;
    p.widget = nullptr;
    if (window != 0)
        DestroyWindow(window);
    delete widget;
}

void SetProgressOpenedHookForTests(void (*hook)(HWND)) { g_openedHook = hook; }

HWND SetupProgressWindow() { return Progress().window; }

void SetupProgressSetTotal(DWORD total) { Progress().total = total; }

void SetupProgressBeginPart(DWORD done, DWORD partSize)
{
    ProgressState& p = Progress();
    if (p.total == 0) {
        p.partBase = 0;
        p.partSize = 0;
        return;
    }
    p.partBase = int(double(done) * 100.0 / double(p.total));
    p.partSize = partSize;
    if (std::uint64_t(done) + partSize == p.total && p.partBase < 100)
        ++p.partBase;
}

void SetupProgressSetPercent(int percent)
{
    ProgressState& p = Progress();
    if (percent != p.firstValue || percent == 0 || percent == 100)
        PaintBar(p.widget ? p.widget->first : nullptr, p.firstValue, percent);
    if (p.partSize == 0 || p.total == 0)
        return;
    int second;
    if (p.partSize <= 10000000)
        second = int(std::int64_t(p.partSize) * percent / std::int64_t(p.total)) + p.partBase;
    else
        second = int(double(p.partSize) * percent / double(p.total)) + p.partBase;
    SetupProgressSetSecond(second);
}

void SetupProgressSetSecond(int percent)
{
    ProgressState& p = Progress();
    if (percent != p.secondValue || percent == 0 || percent == 100)
        PaintBar(p.widget ? p.widget->second : nullptr, p.secondValue, percent);
    p.secondValue = percent;
}

void SetupProgressSetAction(const std::string& text)
{
    if (Progress().widget != nullptr)
        Progress().widget->action->setText(QString::fromStdString(text));
}

void SetupProgressSetFile(const std::string& text)
{
    if (Progress().widget != nullptr)
        Progress().widget->file->setText(QString::fromStdString(text));
}

bool SetupProgressCancelled() { return Progress().cancelled; }
void SetupProgressCancel() { Progress().cancelled = true; }
int SetupProgressFirstBar() { return Progress().firstValue; }
int SetupProgressSecondBar() { return Progress().secondValue; }
