// Driving a modal input dialog from a test: the action runs once the dialog's modal loop is
// up, and keys go to a control as the user would press them.
#pragma once

#include <functional>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include "foundation/inputdlg.h"
#include "foundation/tovinform.h"
#include "panels/treedlg.h"

namespace dialogtest {

// The action on a shown dialog once its modal loop is up; another dialog fails the test and is
// cancelled.
template <class Form>
void ActOnShown(tTovinForm& f, const std::function<void(Form&)>& action)
{
    auto* form = dynamic_cast<Form*>(&f);
    if (form == nullptr) {
        ADD_FAILURE() << "another dialog came up";
        f.ModalResult = mrCancel;
        return;
    }
    QTimer::singleShot(0, [form, action] { action(*form); });
}

template <class Form>
void WhenShown(std::function<void(Form&)> action)
{
    SetModalShowHook([action](tTovinForm& f) { ActOnShown<Form>(f, action); });
}

inline void PressKey(TWinControl* c, int qtKey)
{
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QApplication::sendEvent(c->Widget(), &press);
}

// A user's choice of a combo box's entry, as a click in its dropped-down list makes it (a choice
// the program makes itself reports nothing).
inline void ChooseItem(TComboBox* box, int index)
{
    auto* combo = static_cast<QComboBox*>(box->Widget());
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// The panels' directory tree dialog, which a dialog's F10 or tree button opens through the panels'
// registration: once its tree is loaded, the row of the folder `relative` below its drive's root
// ("" the root) is chosen with OK, or the dialog is cancelled when relative is null.
inline void AnswerTree(TCHANGETREEDLG& tree, const char* relative)
{
    if (!tree.Tree) {
        // Still loading (a scan of the drive lets the messages run meanwhile): again afterwards.
        QTimer::singleShot(0, [&tree, relative] { AnswerTree(tree, relative); });
        return;
    }
    if (relative == nullptr) {
        tree.Cancel->Click();
        return;
    }
    int row = 0;
    while (*relative != '\0' && row < tree.Tree->Count() && tree.Tree->At(row)->Name != relative)
        ++row;
    EXPECT_LT(row, tree.Tree->Count()) << relative << " is in the tree";
    tree.TreeListbox->Perform(LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    tree.Ok->Click();
}

// Drives a dialog as WhenShown does, and the tree dialog it opens (by F10 or its tree button) with
// answerTree, which also gets the path the tree was asked to start in.
template <class Form>
void WhenShownWithTree(std::function<void(Form&)> action,
                       std::function<void(TCHANGETREEDLG&, const std::string& start)> answerTree)
{
    SetModalShowHook([action, answerTree](tTovinForm& f) {
        if (auto* tree = dynamic_cast<TCHANGETREEDLG*>(&f)) {
            const std::string start = tree->Path;
            QTimer::singleShot(0, [tree, answerTree, start] { answerTree(*tree, start); });
            return;
        }
        ActOnShown<Form>(f, action);
    });
}

}  // namespace dialogtest
