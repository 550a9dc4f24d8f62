// Menus over QMenu and QMenuBar.
#include "platform/vcl/menus.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <algorithm>

#include "platform/vcl/forms.h"
#include "platform/win16/messages.h"

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

void TMenuItem::Add(TMenuItem* item)
{
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item)
{
    // The index is clamped to 0..Count(), so with three items an index of 9 appends and -1 puts
    // the item first.
    item->parent_ = this;
    items_.insert(items_.begin() + std::clamp(index, 0, Count()), item);
}

void TMenuItem::Delete(int index)
{
    // Items() looks the item up with at(), so a bad index throws here, before the erase could
    // touch the vector.
    TMenuItem* item = Items(index);
    items_.erase(items_.begin() + index);
    item->parent_ = nullptr;
    delete item;
}

void TMenuItem::Clear()
{
    while (Count() > 0)
        Delete(Count() - 1);
}

void TMenuItem::Click()
{
    if (OnClick)
        OnClick(this);
}

// Only appends, so a caller reusing a menu clears it first, as Rebuild does. An item with
// sub-items becomes a submenu by recursion and gets no trigger; Click is wired for leaf items
// alone.
void TMenuItem::FillQtMenu(QMenu* menu)
{
    for (TMenuItem* item : items_) {
        if (!item->Visible)
            continue;
        if (item->IsLine()) {
            menu->addSeparator();
            continue;
        }
        QString text = QString::fromStdString(item->Caption);
        if (item->Count() > 0) {
            QMenu* sub = menu->addMenu(text);
            sub->setEnabled(item->Enabled);
            item->FillQtMenu(sub);
            continue;
        }
        // Qt shows the text after a tab right-aligned, as a menu's key.
        if (!item->KeyText.empty() && !text.contains('\t'))
            text += '\t' + QString::fromStdString(item->KeyText);
        QAction* a = menu->addAction(text);
        a->setEnabled(item->Enabled);
        // Only a checked item is made checkable, and that comes first because the mark needs a
        // checkable action.
        a->setCheckable(item->Checked);
        a->setChecked(item->Checked);
        // The action is the connection's context, so the connection ends with it; the captured
        // item must live as long as the action does.
        QObject::connect(a, &QAction::triggered, a, [item] { item->Click(); });
    }
}

TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(this)) {}

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner) {}

TMainMenu::~TMainMenu()
{
    // If Qt has already deleted the bar, the QPointer is null and this does nothing.
    delete bar_;
}

// A form shows one menu bar: the bar of another menu attached before goes when this one comes
// (its owner detaches it).
void TMainMenu::AttachTo(TForm* form)
{
    delete bar_;
    form_ = form;
    bar_ = new QMenuBar(form->Widget());
    bar_->show();
    Rebuild();
}

void TMainMenu::Detach()
{
    delete bar_;
    bar_ = nullptr;
    form_ = nullptr;
}

int TMainMenu::BarHeight() const
{
    return bar_ != nullptr ? bar_->sizeHint().height() : 0;
}

void TMainMenu::SetBarWidth(int width)
{
    if (bar_ != nullptr)
        bar_->setGeometry(0, 0, width, BarHeight());
}

// Sets up only the titles; each menu's contents are filled when it opens. A changed top-level
// Caption, Enabled or Visible therefore needs another Rebuild, while changed sub-items show at the
// next opening.
void TMainMenu::Rebuild()
{
    if (bar_ == nullptr)
        return;
    bar_->clear();
    for (int i = 0; i < Items()->Count(); ++i) {
        TMenuItem* top = Items()->Items(i);
        if (!top->Visible)
            continue;
        QMenu* m = bar_->addMenu(QString::fromStdString(top->Caption));
        m->setEnabled(top->Enabled);
        // The index i counts hidden items too: with item 0 hidden, the first menu on the bar
        // reports 1. The message is sent, not posted, so its handler has finished before the items
        // are read.
        QObject::connect(m, &QMenu::aboutToShow, m, [this, m, top, i] {
            // Windows tells the window that owns the menu bar before a menu drops down, so the
            // program can bring the items up to date (checks, captions, keys).
            if (form_ != nullptr)
                SendMessage(form_->Handle(), WM_INITMENUPOPUP, 0, i);
            m->clear();
            top->FillQtMenu(m);
            vcl::TakeWindowFont(*m, bar_);
        });
    }
    bar_->adjustSize();
}

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

void TPopupMenu::Popup(int x, int y)
{
    // Runs before the fill, so that changes the handler makes to the items appear in this opening.
    if (OnPopup)
        OnPopup(this);
    QMenu menu;
    Items()->FillQtMenu(&menu);
    const auto* owner = dynamic_cast<const TWinControl*>(Owner());
    vcl::TakeWindowFont(menu, owner != nullptr ? owner->Widget() : nullptr);
    menu.exec(QPoint(x, y));
}

void vcl::TakeWindowFont(QMenu& menu, const QWidget* over)
{
    const QWidget* window = over != nullptr ? over->window() : QApplication::activeWindow();
    if (window == nullptr)
        return;
    menu.setFont(window->font());
    // The search is recursive and finds only submenus that exist, so callers fill the menu first.
    for (QMenu* sub : menu.findChildren<QMenu*>())
        sub->setFont(window->font());
}
