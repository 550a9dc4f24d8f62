// USER message boxes and the beep, over Qt's message box.
#include "platform/win16/msgbox.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/win16/screensize.h"
#include "platform/win16/user.h"

namespace {

struct BoxState {
    std::string title = "Korvane";
    kvwin::MessageBoxHook hook;
};

BoxState& Box()
{
    static BoxState state;
    return state;
}

const std::vector<int>& ButtonsOf(UINT type)
{
    static const std::vector<int> sets[] = {
        {IDOK},                       // MB_OK
        {IDOK, IDCANCEL},             // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE}, // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},      // MB_YESNOCANCEL
        {IDYES, IDNO},                // MB_YESNO
        {IDRETRY, IDCANCEL},          // MB_RETRYCANCEL
    };
    const UINT set = type & MB_TYPEMASK;
    return sets[set < 6 ? set : 0];
}

int DefaultIndex(UINT type)
{
    const int index = static_cast<int>((type & MB_DEFMASK) >> 8);
    return index < static_cast<int>(ButtonsOf(type).size()) ? index : 0;
}

QMessageBox::StandardButton QtButtonOf(int id)
{
    switch (id) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    default: return QMessageBox::No;
    }
}

QMessageBox::Icon QtIconOf(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Escape and the close box answer Cancel where the set has it, else the only OK; a box without
// either cannot be closed that way, as on Windows.
int EscapeAnswer(UINT type)
{
    for (int id : ButtonsOf(type))
        if (id == IDCANCEL)
            return id;
    return (type & MB_TYPEMASK) == MB_OK ? IDOK : 0;
}

// The desktop's frame around a box, as the forms count it.
constexpr int kBoxFrameX = 4;
constexpr int kBoxCaptionY = 23;

// Qt's box sizes itself to its layout's minimum width each time it lays itself out, with only a
// small margin for its caption; the desktop's title bar also holds the window's icon and buttons
// and cuts a caption that does not fit. A row as wide as the caption asks, under the buttons,
// keeps the box at least that wide.
void WidenForCaption(QMessageBox& box, const std::string& caption)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    const QMargins margins = box.contentsMargins() + grid->contentsMargins();
    const int width = kvwin::MessageBoxCaptionWidth(caption) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(std::max(0, width), 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// Windows breaks a box's text at a CR, an LF and a CR LF alike; Qt's label breaks only at an LF
// and shows a lone CR as a blank, so every break becomes one LF.
QString BoxLines(const std::string& text)
{
    std::string lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            lines += text[i];
            continue;
        }
        lines += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    return QString::fromStdString(lines);
}

int ShowQtBox(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    QWidget* parent = kvwin::WidgetOf(owner);
    const kvwin::ModalActivationKeeper keeper(owner);
    QMessageBox box(QtIconOf(type), QString::fromStdString(caption), BoxLines(text),
                    QMessageBox::NoButton, parent);
    // The box speaks in the font of the window it opens over (without an owner the program's
    // active window), as the program's own message windows do, instead of staying at the
    // desktop's while that window follows a larger font.
    if (const QWidget* over = parent != nullptr ? parent->window() : QApplication::activeWindow())
        box.setFont(over->font());
    const auto& ids = ButtonsOf(type);
    std::vector<QAbstractButton*> buttons;
    for (int id : ids)
        buttons.push_back(box.addButton(QtButtonOf(id)));
    box.setDefaultButton(static_cast<QPushButton*>(buttons[static_cast<size_t>(DefaultIndex(type))]));
    WidenForCaption(box, caption);
    const int escape = EscapeAnswer(type);
    if (escape != 0)
        box.setEscapeButton(buttons[static_cast<size_t>(
            std::find(ids.begin(), ids.end(), escape) - ids.begin())]);
    // Placed as Windows places a message box: centred over its owner (on the screen without
    // one), and wholly on the screen. The frame is the box with the desktop's frame around it.
    box.adjustSize();
    const QWidget* over = parent != nullptr ? parent->window() : nullptr;
    int screenWidth = 0, screenHeight = 0;
    kvwin::ScreenSize(screenWidth, screenHeight);
    const QRect area = over != nullptr && over->isVisible()
                           ? over->frameGeometry()
                           : QRect(0, 0, screenWidth, screenHeight);
    const QSize frame = box.size() + QSize(2 * kBoxFrameX, kBoxCaptionY + kBoxFrameX);
    const kvwin::ScreenPoint at =
        kvwin::KeptOnScreen(area.x() + (area.width() - frame.width()) / 2,
                            area.y() + (area.height() - frame.height()) / 2, frame.width(),
                            frame.height(), screenWidth, screenHeight);
    box.move(at.x, at.y);
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return ids[i];
    return escape != 0 ? escape : ids[static_cast<size_t>(DefaultIndex(type))];
}

}  // namespace

// ---- exported functions ----

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    const std::string t = text ? text : "";
    const std::string c = caption ? caption : Box().title;
    if (Box().hook)
        return Box().hook(owner, t, c, type);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
        return ButtonsOf(type)[static_cast<size_t>(DefaultIndex(type))];
    }
    return ShowQtBox(owner, t, c, type);
}

namespace {
int beeps = 0;
}  // namespace

int kvwin::BeepCount()
{
    return beeps;
}

BOOL MessageBeep(UINT)
{
    ++beeps;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        QApplication::beep();
    return TRUE;
}

namespace kvwin {

void SetApplicationTitle(const std::string& title)
{
    Box().title = title;
}

std::string ApplicationTitle()
{
    return Box().title;
}

int MessageBoxCaptionWidth(const std::string& caption)
{
    // Windows draws captions in the bold caption font; the desktop's title font, in bold.
    QFont title = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    title.setBold(true);
    const int text = QFontMetrics(title).horizontalAdvance(QString::fromStdString(caption));
    // The title bar's icon and its three buttons, each a square as high as the bar, and a margin
    // at both ends of the text.
    const int wanted = text + 4 * kBoxCaptionY + 2 * kBoxFrameX;
    int left = 0, top = 0, width = 0, height = 0;
    WorkArea(left, top, width, height);
    return std::min(wanted, std::max(0, width - 2 * kBoxFrameX));
}

void SetMessageBoxHook(MessageBoxHook hook)
{
    Box().hook = std::move(hook);
}

}  // namespace kvwin
