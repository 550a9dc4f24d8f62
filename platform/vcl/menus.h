// The class library's menus: items with a Tag (the program's command number), a main menu on a
// form and popup menus, shown through Qt menus that are rebuilt each time they open.
#pragma once

#include <QPointer>

#include <string>
#include <vector>

#include "platform/vcl/controls.h"

class QMenu;
class QMenuBar;
class QWidget;
class TForm;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    std::string Caption;
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true;
    bool Break = false;   // starts a new column
    // The key shown right-aligned after the caption ("Ctrl+M"), unless the caption carries its
    // own after a tab. It is only shown: the key itself reaches the form's key handling.
    std::string KeyText;
    TNotifyEvent OnClick;

    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int i) const { return items_.at(static_cast<size_t>(i)); }
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Delete(int index);   // frees the item
    void Clear();
    TMenuItem* Parent() const { return parent_; }
    bool IsLine() const { return Caption == "-"; }
    virtual void Click();
    // Builds the Qt menu of the sub-items into menu.
    void FillQtMenu(QMenu* menu);

private:
    std::vector<TMenuItem*> items_;
    TMenuItem* parent_ = nullptr;
};

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* owner);
    TMenuItem* Items() const { return items_; }

private:
    TMenuItem* items_;
};

class TMainMenu : public TMenu {
public:
    explicit TMainMenu(TComponent* owner);
    // Shows the menu bar on a form (above its client area).
    ~TMainMenu() override;
    void AttachTo(TForm* form);
    // Takes the menu bar off its form.
    void Detach();
    void Rebuild();
    // The menu bar's height and width on its form; on Windows the bar lies outside the client
    // area, here the form keeps its controls below it.
    int BarHeight() const;
    void SetBarWidth(int width);

private:
    // Qt deletes the bar with its form; the pointer then reads null.
    QPointer<QMenuBar> bar_;
    // The form the bar is on, which hears WM_INITMENUPOPUP; none while the bar is off.
    TForm* form_ = nullptr;
};

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* owner);
    TNotifyEvent OnPopup;
    // Shows the menu at a screen point and runs the chosen item's Click; returns after the menu
    // closed.
    void Popup(int x, int y);
};

namespace vcl {

// A menu, its submenus with it, is drawn in the font of the window it opens over (the window of
// `over`; without one the program's active window), as the menus of a form follow the font the
// program gave the form instead of staying at the desktop's.
void TakeWindowFont(QMenu& menu, const QWidget* over);

}  // namespace vcl
