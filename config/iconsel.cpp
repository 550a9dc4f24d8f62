/*
 * Lets the user choose an icon file and one of the icons in it. ShowChooseIconDialog hands in the
 * current file and index, FormShow fills the list from them, and on OK TakeChoice puts the choice
 * into the form's fields, from where it goes back to the caller. The list items are empty strings:
 * only their number matters, and each is drawn by extracting the icon of the same index. listed_
 * holds the file text the list was made from, so drawing and reloading both depend on it.
 */
#include "config/iconsel.h"

#include <QPainter>

#include "config/buttonbardlg.h"
#include "foundation/formbuttons.h"
#include "foundation/general.h"
#include "foundation/generalmisc.h"
#include "foundation/translate.h"
#include "config/usercmd.h"
#include "platform/win16/shellicon.h"

namespace {

// An icon file as the dialogs store it: environment variables expanded and one pair of leading
// quotes removed.
std::string PlainIconFile(const std::string& text)
{
    char buffer[MAX_PATH];
    // A text too long for the buffer is cut to MAX_PATH - 1 characters, leaving room for the final
    // zero.
    std::snprintf(buffer, sizeof buffer, "%s", text.substr(0, MAX_PATH - 1).c_str());
    ExpandEnvironmentVars(buffer, sizeof buffer - 1);
    RemoveQuotes(buffer);
    return buffer;
}

bool IsFilePlaceholder(const std::string& file)
{
    // These forms name no actual file, so TakeChoice gives them index 0.
    return file.empty() || file == "%1" || file == "\"%1\"";
}

}  // namespace

TChooseIcon::TChooseIcon(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Change icon");
    Position = TPosition::poScreenCenter;
    SetClientWidth(400);
    SetClientHeight(250);
    auto* label = new TLabel(this);
    label->SetParent(this);
    label->SetBounds(8, 8, 200, 16);
    label->SetCaption("&Icon file:");
    edt_IconFileName = new TEdit(this);
    edt_IconFileName->Name = "edt_IconFileName";
    edt_IconFileName->SetParent(this);
    edt_IconFileName->SetBounds(8, 26, 340, 21);
    btn_IconFileBrowse = new TButton(this);
    btn_IconFileBrowse->Name = "btn_IconFileBrowse";
    btn_IconFileBrowse->SetParent(this);
    btn_IconFileBrowse->SetBounds(352, 26, 40, 21);
    btn_IconFileBrowse->SetCaption(">>");
    lbx_iconlist = new TListBox(this);
    lbx_iconlist->Name = "lbx_iconlist";
    lbx_iconlist->SetParent(this);
    lbx_iconlist->SetBounds(8, 56, 384, 150);
    lbx_iconlist->Style = TListBoxStyle::lbOwnerDrawFixed;
    lbx_iconlist->SetColumns(9);
    // The height of a 32 pixel icon with 2 pixels above and below, as DrawIconItem places it.
    lbx_iconlist->SetItemHeight(36);
    OK = MakeOkButton(this, "OK", "OK", {226, 216, 80, 25}, mrNone);
    Button2 = MakeCancelButton(this, "Button2", {312, 216, 80, 25});
    Translate1 = new TTranslate(this);
    Translate1->Tag = 6080;

    lbx_iconlist->OnDrawItem = [this](TWinControl* c, int i, TRect r, TOwnerDrawState) { DrawIconItem(c, i, r); };
    btn_IconFileBrowse->OnClick = [this](TObject*) { BrowseClick(); };
    // Reloads only when the text has changed; otherwise just passing through the field would move
    // the selection back to the first icon.
    edt_IconFileName->OnExit = [this](TObject*) {
        if (edt_IconFileName->Text() != listed_)
            LoadIconList(edt_IconFileName->Text(), 0);
    };
    // The choice is read from the controls before the dialog is told to close.
    OK->OnClick = [this](TObject*) {
        TakeChoice();
        ModalResult = mrOk;
    };
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

void TChooseIcon::FormShow()
{
    edt_IconFileName->SetText(IconFile);
    // Called directly, because putting text into the field does not leave it and so does not run
    // OnExit.
    LoadIconList(IconFile, IconIndex);
}

void TChooseIcon::LoadIconList(const std::string& file, int index)
{
    lbx_iconlist->Clear();
    // Kept as typed, not expanded, so that OnExit can compare it with the field's text.
    listed_ = file;
    const int count = CountFileIcons(PlainIconFile(file));
    for (int n = 0; n < count; ++n)
        lbx_iconlist->AddItem("");
    // An index outside the list selects nothing: with 4 icons, 3 is selected, but 4 or -5 is not,
    // and TakeChoice then gives 0.
    if (index >= 0 && index < count)
        lbx_iconlist->SetItemIndex(index);
}

void TChooseIcon::DrawIconItem(TWinControl* list, int index, TRect rect)
{
    QPainter* p = list->Canvas().Painter();
    if (p == nullptr)
        return;
    p->fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                index == lbx_iconlist->ItemIndex() ? QColor(0, 0, 128) : QColor(Qt::white));
    // Extracted anew for each drawing, so the list holds no icon handles. The icon is destroyed
    // only after its image has been drawn.
    const HICON icon = ExtractFileIcon(PlainIconFile(listed_), index);
    if (const QImage* image = kvwin::IconImage(icon))
        p->drawImage(QRect(rect.left + 2, rect.top + 2, 32, 32), *image);
    if (icon != 0)
        DestroyIcon(icon);
}

void TChooseIcon::BrowseClick()
{
    // The old index means nothing in another file, so the list starts at the first icon.
    if (BrowseIntoEdit(edt_IconFileName, "*.exe;*.dll;*.ico;*.icl;*.png;*.svg;*.xpm", true))
        LoadIconList(edt_IconFileName->Text(), 0);
}

void TChooseIcon::TakeChoice()
{
    IconFile = edt_IconFileName->Text();
    const int selected = lbx_iconlist->ItemIndex();
    IconIndex = IsFilePlaceholder(IconFile) || selected < 0 ? 0 : selected;
}

bool ShowChooseIconDialog(HWND owner, std::string& iconFile, int& iconIndex)
{
    TChooseIcon dialog(nullptr);
    dialog.IconFile = iconFile;
    dialog.IconIndex = iconIndex;
    dialog.FormShow();
    // On Cancel both of the caller's variables stay untouched; TEditTypeForm passes its own fields
    // here and relies on that.
    if (ShowModalFor(owner, &dialog) != mrOk)
        return false;
    iconFile = dialog.IconFile;
    iconIndex = dialog.IconIndex;
    return true;
}
