// USER clipboard for text: CF_TEXT is the UTF-8 text that Qt's clipboard holds; CF_OEMTEXT is
// the same text in CP437, converted on the way in and out as Windows converts between the two.
// Without a Qt GUI application the text stays inside the process.
#include "platform/win16/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win16/codepage.h"
#include "platform/win16/globalmem.h"

namespace {

struct ClipboardState {
    bool open = false;
    std::string localText;  // without a GUI application
    bool localHasText = false;
    std::vector<HGLOBAL> handedOut;  // blocks of GetClipboardData, freed at close
};

ClipboardState& Clip()
{
    static ClipboardState state;
    return state;
}

QClipboard* QtClipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                       : nullptr;
}

void SetText(const std::string& text)
{
    if (QClipboard* c = QtClipboard()) {
        c->setText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
        return;
    }
    Clip().localText = text;
    Clip().localHasText = true;
}

bool HasText()
{
    if (QClipboard* c = QtClipboard())
        return !c->text().isEmpty();
    return Clip().localHasText;
}

std::string Text()
{
    if (QClipboard* c = QtClipboard())
        return c->text().toStdString();
    return Clip().localText;
}

void FreeHandedOut()
{
    for (HGLOBAL h : Clip().handedOut)
        GlobalFree(h);
    Clip().handedOut.clear();
}

}  // namespace

// ---- exported functions ----

BOOL OpenClipboard(HWND)
{
    if (Clip().open)
        return FALSE;
    Clip().open = true;
    return TRUE;
}

BOOL CloseClipboard()
{
    if (!Clip().open)
        return FALSE;
    Clip().open = false;
    FreeHandedOut();
    return TRUE;
}

BOOL EmptyClipboard()
{
    if (!Clip().open)
        return FALSE;
    if (QClipboard* c = QtClipboard())
        c->clear();
    Clip().localText.clear();
    Clip().localHasText = false;
    return TRUE;
}

// SetClipboardData: the text ends at the first zero byte or at the block's end.
HGLOBAL SetClipboardData(UINT format, HGLOBAL block)
{
    if (!Clip().open || (format != CF_TEXT && format != CF_OEMTEXT))
        return 0;
    const char* p = static_cast<const char*>(GlobalLock(block));
    if (p == nullptr)
        return 0;
    const std::string raw(p, strnlen(p, GlobalSize(block)));
    if (format == CF_OEMTEXT) {
        // Each CP437 byte becomes at most three UTF-8 bytes.
        std::vector<char> ansi(raw.size() * 3 + 1);
        OemToAnsi(raw.c_str(), ansi.data());
        SetText(std::string(ansi.data(), strnlen(ansi.data(), ansi.size())));
    } else {
        SetText(raw);
    }
    GlobalFree(block);  // the clipboard owns the block now and keeps its text elsewhere
    return block;
}

HGLOBAL GetClipboardData(UINT format)
{
    if (!Clip().open || (format != CF_TEXT && format != CF_OEMTEXT) || !HasText())
        return 0;
    std::string text = Text();
    if (format == CF_OEMTEXT) {
        std::vector<char> oem(text.size() + 1);
        AnsiToOem(text.c_str(), oem.data());
        text = oem.data();
    }
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(text.size() + 1));
    if (h == 0)
        return 0;
    std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
    Clip().handedOut.push_back(h);
    return h;
}

bool kvwin::SetClipboardTextAndFiles(const std::string& text, const std::vector<std::string>& hostPaths)
{
    if (Clip().open)
        return false;
    QClipboard* c = QtClipboard();
    if (c == nullptr || hostPaths.empty()) {
        SetText(text);
        return true;
    }
    auto* data = new QMimeData;
    data->setText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    QList<QUrl> urls;
    for (const std::string& p : hostPaths)
        urls.push_back(QUrl::fromLocalFile(QString::fromUtf8(p.data(), static_cast<int>(p.size()))));
    data->setUrls(urls);
    c->setMimeData(data);
    return true;
}
