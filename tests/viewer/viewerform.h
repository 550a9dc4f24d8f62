// The real-event fixture for a viewer window opened from the main form: the window in front, its
// keys and mouse, the clipboard, and the context menu chosen with the keyboard.
#pragma once

#include "mainwin/realform.h"

#include <QMenu>

#include <functional>
#include <string>
#include <vector>

#include "mainwin/ftpbar.h"
#include "platform/win16/clipboard.h"
#include "platform/win16/globalmem.h"
#include "viewer/listunit.h"

class RealViewerForm : public RealFormTest {
protected:
    void TearDown() override
    {
        CloseViewerWindows();
        RealFormTest::TearDown();
    }
    // Runs the program's work until the condition holds (at most about five seconds).
    static bool WaitFor(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 500 && !condition(); ++i) {
            QTest::qWait(10);
            Settle();
        }
        return condition();
    }
    // The viewer window the user has in front, drawn; nullptr when none opened.
    static TLister* FrontViewer()
    {
        TLister* v = nullptr;
        WaitFor([&v] {
            v = ViewerWindowList.empty() ? nullptr : ListerOfWindow(ViewerWindowList.back());
            return v != nullptr && !v->paintedLines.empty();
        });
        return v;
    }
    // F3 on a file of the active panel.
    TLister* ViewWithF3(const std::string& name)
    {
        CursorTo(name);
        Press(Qt::Key_F3);
        return FrontViewer();
    }
    // Keys to the window that has the focus (the viewer's).
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { PressInFocusWindow(key, modifiers); }
    static std::string Clipboard(UINT format = CF_TEXT)
    {
        std::string text;
        if (!OpenClipboard(0))
            return text;
        if (const HGLOBAL block = GetClipboardData(format)) {
            text = static_cast<const char*>(GlobalLock(block));
            GlobalUnlock(block);
        }
        CloseClipboard();
        return text;
    }
    // The pane's x where the character `column` of the painted line `row` starts (the line is
    // drawn whole one character width from the left edge), measured in the font drawn with.
    static double ColumnX(TLister* v, int row, int column)
    {
        const QString line = QString::fromStdString(v->paintedLines.at(static_cast<size_t>(row)));
        const std::string before = line.left(column).toStdString();
        const HDC dc = v->Canvas().Handle();
        const HGDIOBJ old = SelectObject(dc, v->DrawFont());
        SIZE size{};
        GetTextExtentPoint(dc, before.c_str(), static_cast<int>(before.size()), &size);
        SelectObject(dc, old);
        return (1 - v->layout.horzScroll) * v->layout.charWidth + size.cx;
    }
    // The middle of the character `column` of line `row` in the pane (its own coordinates).
    static QPoint PanePoint(TLister* v, int row, int column)
    {
        const double x = (ColumnX(v, row, column) + ColumnX(v, row, column + 1)) / 2;
        const int y = row * v->layout.lineHeight + v->layout.lineHeight / 2;
        return QPoint(static_cast<int>(x), y);
    }
    // The same point in the pane's window.
    static QPoint CharPoint(TLister* v, int row, int column)
    {
        return v->Widget()->mapTo(v->Widget()->window(), PanePoint(v, row, column));
    }
    // A right click there; the context menu's item is chosen with Down and Enter (an item it
    // does not show closes it with Escape). The captions the menu showed; none when no menu came.
    static std::vector<std::string> ContextMenuChoose(TLister* v, QPoint at, const std::string& item)
    {
        std::vector<std::string> shown;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            watch.stop();
            for (QAction* a : menu->actions())
                if (a->isVisible())
                    shown.push_back(a->text().remove('&').toStdString());
            auto active = [menu] { return menu->activeAction() ? menu->activeAction()->text().remove('&').toStdString() : ""; };
            for (int i = 0; i < 10 && active() != item; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, active() == item ? Qt::Key_Return : Qt::Key_Escape);
        });
        watch.start();
        QTest::mouseClick(realform::WindowOf(v->Widget()), Qt::RightButton, Qt::NoModifier, at);
        Settle();
        return shown;
    }
    static std::string Lines(int count, const char* word)
    {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += std::string(word) + " " + std::to_string(i) + "\r\n";
        return s;
    }
};
