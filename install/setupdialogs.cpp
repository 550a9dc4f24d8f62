/*
 * Holds the setup's four dialogs as constant tables of controls and hands them to the dialog
 * manager. Each control row gives kind, id, text, position and size; the template rows tie a name,
 * caption and size to one control table. The registration has to run before a dialog is created by
 * its name.
 */
#include "install/setupdialogs.h"

#include "platform/win16/dialogs.h"

// ---- Templates ----------------------------------------------------------------------------

namespace {

using kvwin::DialogItem;
using kvwin::DialogItemKind;
using kvwin::DialogTemplate;

const DialogItem kLanguageItems[] = {
    {DialogItemKind::Static, IdLanguageText,
     "Please select a language / bitte wählen Sie eine Sprache / S.v.p. choisissez une langue:", 8, 6, 190, 20},
    {DialogItemKind::ListBox, IdLanguageList, "", 8, 28, 190, 60},
    {DialogItemKind::DefPushButton, 1, "Ok", 40, 94, 50, 14},
    {DialogItemKind::PushButton, 2, "Cancel", 116, 94, 50, 14},
};

// The check boxes carry 16 and 32 as ids. Ids need to be unique only within one template: 101 and
// 102 return in the input dialog.
const DialogItem kVersionItems[] = {
    {DialogItemKind::Static, IdVersionLabel, "Install version:", 8, 6, 200, 10},
    {DialogItemKind::CheckBox, IdVersion16, "&16 bit (Windows 3.1)", 16, 20, 190, 12},
    {DialogItemKind::CheckBox, IdVersion32, "&32 bit (Windows 95, Windows NT)", 16, 34, 190, 12},
    {DialogItemKind::Static, IdVersionNote,
     "Note: you can install both versions, if you want to dual boot both Windows versions", 8, 50, 200, 20},
    {DialogItemKind::DefPushButton, 1, "OK", 44, 76, 50, 14},
    {DialogItemKind::PushButton, 2, "Cancel", 120, 76, 50, 14},
};

const DialogItem kInputItems[] = {
    {DialogItemKind::Static, IdInputPrompt, "", 8, 6, 220, 10},
    {DialogItemKind::Edit, IdInputEdit, "", 8, 20, 200, 13},
    {DialogItemKind::PushButton, IdInputBrowse, "...", 212, 20, 16, 13},
    {DialogItemKind::DefPushButton, 1, "OK", 54, 42, 50, 14},
    {DialogItemKind::PushButton, 2, "Cancel", 132, 42, 50, 14},
};

// The two frames are empty holders into which the progress code puts its bars. The one button is
// the default button with id 2, so Enter cancels too.
const DialogItem kProgressItems[] = {
    {DialogItemKind::CenteredStatic, IdProgressAction, "Copy:", 8, 6, 200, 10},
    {DialogItemKind::Static, IdProgressFile, "", 8, 18, 200, 20},
    {DialogItemKind::Frame, IdProgressBar1, "", 8, 42, 200, 12},
    {DialogItemKind::Frame, IdProgressBar2, "", 8, 58, 200, 12},
    {DialogItemKind::DefPushButton, 2, "&Cancel", 83, 76, 50, 14},
};

// The last number is the length of the control table; a control added above needs it raised, or it
// stays out of the dialog.
const DialogTemplate kTemplates[] = {
    {"LANGUAGEDIALOG", "Kaldrith", 206, 114, kLanguageItems, 4},
    {"VERSIONDIALOG", "Install version", 216, 96, kVersionItems, 6},
    {"MYINPUTDIALOG", "", 236, 62, kInputItems, 5},
    {"DLG2FILEACTIONMIN", "Action", 216, 96, kProgressItems, 5},
};

}  // namespace

// ---- Public functions ---------------------------------------------------------------------

void RegisterSetupDialogs()
{
    for (const DialogTemplate& t : kTemplates)
        kvwin::RegisterDialogTemplate(t);
}
