/*
 * Runs the change attributes command: it collects the selected entries of a panel, asks for the
 * changes in a dialog and applies them. ChangeAttributes resets the global AttributeChangeOptions
 * and may preset them from a single file, AttribDialog shows them in the controls, and OkClick
 * writes the user's choices back. The same options then steer ApplyAttributesBelow and
 * ApplyAttributesToOne for each selected entry. Date and time texts typed earlier are kept in two
 * file-local strings and offered again on the next call.
 */
#include "panels/attribdlg.h"

#include <QApplication>

#include <cctype>
#include <cstdio>
#include <ctime>

#include "foundation/datetime.h"
#include "foundation/fileio.h"
#include "foundation/formbuttons.h"
#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
#include "foundation/mainmsgs.h"
#include "foundation/entrynames.h"
#include "foundation/panelaccess.h"
#include "foundation/programstart.h"
#include "panels/attrib.h"
#include "panels/fileopservices.h"
#include "panels/panelstatus.h"
#include "platform/host/globalreset.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/kernelsvc.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/profile.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/user.h"

// ---- file-local helpers ----

namespace {

// The date and time texts typed last, for the program's run.
std::string lastDateText;
std::string lastTimeText;

void ForgetTypedTexts()
{
    lastDateText.clear();
    lastTimeText.clear();
}
// Hooks the two remembered texts into the global reset, so they are forgotten together with the
// other state it clears.
const kvhost::GlobalReset kReset(kvhost::ResetStage::Subsystem, &ForgetTypedTexts);

TMyCheckBox* MakeAttributeBox(TATTRIBDLG* form, const char* name, int top, int tag, const char* caption)
{
    auto* box = new TMyCheckBox(form);
    box->Name = name;
    box->SetParent(form);
    box->SetBounds(24, top, 200, 17);
    box->Tag = tag;
    box->SetCaption(caption);
    // The gray state stands for "leave this attribute alone", so each box needs three states until
    // AttribDialog takes the gray one away.
    box->AllowGrayed = true;
    return box;
}

// Turns a pair of flags into a box state: set gives checked, clear gives unchecked, neither gives
// gray. Set is tested first and wins if both are on.
void ShowOption(TMyCheckBox* box, BYTE set, BYTE clear)
{
    box->SetState(set ? TCheckBoxState::cbChecked : clear ? TCheckBoxState::cbUnchecked : TCheckBoxState::cbGrayed);
}

// The reverse of ShowOption: at most one of the two flags becomes 1, and a gray box leaves both 0.
void ReadOption(const TMyCheckBox* box, BYTE& set, BYTE& clear)
{
    set = box->State() == TCheckBoxState::cbChecked ? 1 : 0;
    clear = box->State() == TCheckBoxState::cbUnchecked ? 1 : 0;
}

// Packs the current local time into the DOS form that ShowDateTime expects. The C library counts
// years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
DWORD NowPacked()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    DosDateTimeRec rec{};
    rec.Year = static_cast<WORD>(local.tm_year + 1900);
    rec.Month = static_cast<WORD>(local.tm_mon + 1);
    rec.Day = static_cast<WORD>(local.tm_mday);
    rec.Hour = static_cast<WORD>(local.tm_hour);
    rec.Min = static_cast<WORD>(local.tm_min);
    rec.Sec = static_cast<WORD>(local.tm_sec);
    DWORD packed = 0;
    PackDosDateTime(rec, packed);
    return packed;
}

void ShowDateTime(TATTRIBDLG& form, DWORD packed)
{
    char date[16] = {0}, time[16] = {0};
    FormatDosDate(packed, date, true);
    FormatDosTime(packed, time, true);
    form.AttrDate->SetText(date);
    form.AttrTime->SetText(time);
}

}  // namespace

// ---- TATTRIBDLG ----

TATTRIBDLG::TATTRIBDLG(TComponent* owner) : tTovinForm(owner)
{
    SetCaption("Change attributes");
    SetClientWidth(316);
    SetClientHeight(262);
    HelpContext = 140;
    Position = TPosition::poScreenCenter;
    AttribRecurse = new TCheckBox(this);
    AttribRecurse->Name = "AttribRecurse";
    AttribRecurse->SetParent(this);
    AttribRecurse->SetBounds(12, 8, 290, 17);
    AttribRecurse->Tag = 5;
    AttribRecurse->SetCaption("R&ecurse subdirectories");
    aArchive = MakeAttributeBox(this, "aArchive", 40, 7, "&a   Archive");
    rReadonly = MakeAttributeBox(this, "rReadonly", 60, 8, "&r   Read only");
    hHidden = MakeAttributeBox(this, "hHidden", 80, 9, "&h   Hidden");
    sSystem = MakeAttributeBox(this, "sSystem", 100, 10, "&s   System");
    UnchangedSetClear = new TLabel(this);
    UnchangedSetClear->SetParent(this);
    UnchangedSetClear->SetBounds(24, 122, 280, 14);
    UnchangedSetClear->Tag = 11;
    UnchangedSetClear->SetCaption("(gray = unchanged, checked = set attribute)");
    AttrChangeDate = new TCheckBox(this);
    AttrChangeDate->Name = "AttrChangeDate";
    AttrChangeDate->SetParent(this);
    AttrChangeDate->SetBounds(12, 148, 290, 17);
    AttrChangeDate->Tag = 12;
    AttrChangeDate->SetCaption("&Change date/time:");
    AttrChangeDate->OnClick = [this](TObject* s) { AttrChangeDateClick(s); };
    Date = new TLabel(this);
    Date->SetParent(this);
    Date->SetBounds(24, 174, 60, 14);
    Date->Tag = 13;
    Date->SetCaption("&Date:");
    AttrDate = new TEdit(this);
    AttrDate->Name = "AttrDate";
    AttrDate->SetParent(this);
    AttrDate->SetBounds(84, 170, 100, 21);
    AttrDate->SetText("dd/mm/yyyy");
    // Entering the date or the time field ticks the change box, so a typed value is not ignored
    // for want of the tick.
    AttrDate->OnEnter = [this](TObject* s) { AttrDateEnter(s); };
    Time = new TLabel(this);
    Time->SetParent(this);
    Time->SetBounds(24, 200, 60, 14);
    Time->Tag = 14;
    Time->SetCaption("&Time:");
    AttrTime = new TEdit(this);
    AttrTime->Name = "AttrTime";
    AttrTime->SetParent(this);
    AttrTime->SetBounds(84, 196, 100, 21);
    AttrTime->SetText("hh:mm:ss");
    AttrTime->OnEnter = [this](TObject* s) { AttrDateEnter(s); };
    AttrCurrent = new TButton(this);
    AttrCurrent->Name = "AttrCurrent";
    AttrCurrent->SetParent(this);
    AttrCurrent->SetBounds(196, 182, 100, 24);
    AttrCurrent->Tag = 2;
    AttrCurrent->SetCaption("C&urrent");
    AttrCurrent->OnClick = [this](TObject* s) { AttrCurrentClick(s); };
    // OkClick has to store the options before the dialog ends, so the button itself carries
    // mrNone.
    Ok = MakeOkButton(this, "Ok", "OK", {12, 230, 90, 24}, mrNone);
    Ok->OnClick = [this](TObject* s) { OkClick(s); };
    Cancel = MakeCancelButton(this, "Cancel", {112, 230, 90, 24});
    id_GlobalHelp = new TButton(this);
    id_GlobalHelp->Name = "id_GlobalHelp";
    id_GlobalHelp->SetParent(this);
    id_GlobalHelp->SetBounds(212, 230, 90, 24);
    id_GlobalHelp->Tag = 4003;
    id_GlobalHelp->SetCaption("&Help");
    id_GlobalHelp->OnClick = [this](TObject* s) { id_GlobalHelpClick(s); };
    Translate1 = new TTranslate(this);
    Translate1->Tag = 5040;
    ResolutionFix1 = new TResolutionFix(this);
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

// Writes every control back into AttributeChangeOptions. newDateTime is replaced only when the
// change box is ticked; otherwise mode 0 makes the apply step ignore whatever it holds.
void TATTRIBDLG::OkClick(TObject*)
{
    TAttributeChangeOptions& o = AttributeChangeOptions;
    ReadOption(aArchive, o.archiveSet, o.archiveClear);
    ReadOption(rReadonly, o.readOnlySet, o.readOnlyClear);
    ReadOption(hHidden, o.hiddenSet, o.hiddenClear);
    ReadOption(sSystem, o.systemSet, o.systemClear);
    o.recurse = AttribRecurse->Checked() ? 1 : 0;
    o.dateTimeMode = 0;
    if (AttrChangeDate->Checked()) {
        // Bit 1 of the mode stands for the date and bit 2 for the time. It starts as 3; an
        // unreadable date makes it 2, an unreadable time takes bit 2 away (3 becomes 1), and if
        // both fail 2 becomes 0 and the file times stay unchanged.
        o.dateTimeMode = 3;
        // The text is remembered before it is parsed, so even an unreadable entry is offered again
        // next time.
        lastDateText = AttrDate->Text().substr(0, 15);
        LONG date = StrToDosDate(lastDateText.c_str());
        if (date == -1) {
            o.dateTimeMode = 2;
            date = 0;
        }
        lastTimeText = AttrTime->Text().substr(0, 15);
        LONG time = StrToDosTime(lastTimeText.c_str());
        if (time == -1) {
            o.dateTimeMode &= static_cast<BYTE>(~2);
            time = 0;
        }
        // Date and time occupy separate halves of the packed value and can simply be joined. A
        // half that failed to parse is 0 here, and the mode keeps it from being applied.
        o.newDateTime = static_cast<LONG>(static_cast<DWORD>(date) | static_cast<DWORD>(time));
    }
    ModalResult = mrOk;
}

void TATTRIBDLG::AttrDateEnter(TObject*) { AttrChangeDate->SetChecked(true); }

void TATTRIBDLG::AttrChangeDateClick(TObject*)
{
    if (!AttrChangeDate->Checked())
        return;
    // When the tick comes from entering the time field, the focus has to stay there; otherwise it
    // moves to the date field.
    if (!AttrTime->Focused())
        AttrDate->SetFocus();
    AttrDate->SelectAll();
}

void TATTRIBDLG::id_GlobalHelpClick(TObject*)
{
    Application->HelpContext(HelpContext);
}

void TATTRIBDLG::AttrCurrentClick(TObject*)
{
    ShowDateTime(*this, NowPacked());
    AttrChangeDate->SetChecked(true);
}

// ---- AttribDialog and the command ----

int AttribDialog(HWND owner)
{
    // Widgets cannot be made without a QApplication, so the command ends as if cancelled.
    if (QApplication::instance() == nullptr)
        return mrCancel;
    TATTRIBDLG dlg(Application != nullptr ? Application->MainForm : nullptr);
    const TAttributeChangeOptions& o = AttributeChangeOptions;
    ShowOption(dlg.aArchive, o.archiveSet, o.archiveClear);
    ShowOption(dlg.rReadonly, o.readOnlySet, o.readOnlyClear);
    ShowOption(dlg.hHidden, o.hiddenSet, o.hiddenClear);
    ShowOption(dlg.sSystem, o.systemSet, o.systemClear);
    // A value of -1 means no single file supplied a time. The fields then show the texts typed
    // last, or else the system's date pattern and a time pattern as hints.
    if (o.newDateTime == -1) {
        char format[32] = {0}, separator[4] = {0};
        GetProfileString("intl", "sShortDate", "dd.MM.YY", format, sizeof format);
        GetProfileString("intl", "sTime", ":", separator, sizeof separator);
        dlg.AttrDate->SetText(!lastDateText.empty() ? lastDateText : format);
        dlg.AttrTime->SetText(!lastTimeText.empty() ? lastTimeText
                                                    : std::string("hh") + separator + "mm" + separator + "ss");
    } else {
        ShowDateTime(dlg, static_cast<DWORD>(o.newDateTime));
        // The options came from one file whose attributes are all known, so there is nothing
        // undecided for a gray box to express.
        for (TMyCheckBox* box : {dlg.aArchive, dlg.rReadonly, dlg.hHidden, dlg.sSystem})
            box->AllowGrayed = false;
    }
    // The caller compares with 1, so any way of closing the dialog other than OK becomes 2.
    return ShowModalFor(owner, &dlg) == mrOk ? 1 : 2;
}

// Works on the given list, or on the active panel's own list when null is passed. Archive listings
// are refused with a message and remote panels silently. From the cursor selection onwards,
// cancelling and finishing both end in UndoCursorEntrySelection, and a new exit has to do the
// same.
void ChangeAttributes(HWND main, tfilecollection* list)
{
    const PanelSide side = ActivePanel;
    if (list == nullptr)
        list = PanelFileList(side);
    if (list != nullptr && list->ArchiveKind != 0) {
        MessageBeep(MB_ICONEXCLAMATION);
        MessageBox(main, LangStr(160), kApplicationTitle, MB_ICONEXCLAMATION);
        return;
    }
    if (PanelIsRemote(side))
        return;
    SetErrorMode(0x8001);
    // With nothing selected the entry under the cursor is taken; a negative count ends the command
    // before the dialog.
    const int count = SelectCursorEntryIfNone(main, side, list);
    if (count < 0)
        return;
    // The options are global and still hold the previous run's choices, so they start again with
    // everything unchanged, no recursion and no preset time.
    AttributeChangeOptions = TAttributeChangeOptions();
    const int caret = PanelListCaretIndex(side);
    // Presets are taken only when exactly one entry is selected, it is the one at the caret, and
    // it is not a directory (bit 0x10). For several entries no single state would be true, so the
    // boxes start gray.
    if (count == 1 && caret >= 0 && caret < list->Count() && PanelListIsSelected(side, caret) &&
        (list->At(caret)->Attr & 0x10) == 0) {
        const tfileitem* entry = list->At(caret);
        TAttributeChangeOptions& o = AttributeChangeOptions;
        o.newDateTime = static_cast<LONG>(entry->Time);
        // Set and clear are made opposites, so every box starts either checked or unchecked.
        // Attributes 0x21, for example, check archive and read only and leave hidden and system
        // unchecked.
        o.archiveSet = (entry->Attr & 0x20) != 0, o.archiveClear = !o.archiveSet;
        o.readOnlySet = (entry->Attr & 0x01) != 0, o.readOnlyClear = !o.readOnlySet;
        o.hiddenSet = (entry->Attr & 0x02) != 0, o.hiddenClear = !o.hiddenSet;
        o.systemSet = (entry->Attr & 0x04) != 0, o.systemClear = !o.systemSet;
    }
    if (AttribDialog(main) != 1) {
        UndoCursorEntrySelection(side);
        return;
    }
    const TAttributeChangeOptions& o = AttributeChangeOptions;
    // With all boxes gray and no time to change, the disk is not touched and the panels are not
    // reread.
    const bool anything = o.archiveSet || o.archiveClear || o.readOnlySet || o.readOnlyClear || o.hiddenSet ||
                          o.hiddenClear || o.systemSet || o.systemClear || o.dateTimeMode != 0;
    if (anything) {
        SetMouseCursor(IDC_WAIT);
        std::string path = GetPanelPath(side);
        // Without long name mode the path is put in capitals before it is used for the directory
        // change and the entry names.
        if (LongNameMode == 0)
            for (char& c : path)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        FsChDirPath(path.c_str());
        // The same index addresses the file list and the rows of the list control, so the loop
        // stops at the shorter of the two.
        for (int i = 0; i < list->Count() && i < PanelListCount(side); ++i) {
            // The parent entry is passed over even when selected; otherwise a recursive change
            // would climb out of this directory.
            if (!PanelListIsSelected(side, i) || list->At(i)->Name == "..")
                continue;
            const std::string entryPath = EntryFullName(path, list->At(i)->Name);
            // The contents are changed first and the directory itself afterwards; without
            // recursion only the directory entry changes.
            if ((list->At(i)->Attr & 0x10) != 0 && o.recurse)
                ApplyAttributesBelow(entryPath.c_str());
            ApplyAttributesToOne(entryPath.c_str());
        }
        const std::string otherPath = GetPanelPath(OtherSide(side));
        // The other panel is reread as well when it shows the same directory, or after a recursive
        // change when FsPathContains finds its path and this one related.
        const bool both = FsComparePaths(otherPath.c_str(), path.c_str()) == 0 ||
                          (o.recurse && FsPathContains(otherPath.c_str(), path.c_str()) != nullptr);
        // The message is posted, not sent, so the rereading waits until this command has returned
        // to the message loop and no longer uses the list.
        if (main != 0)
            PostMessage(main, WM_REREADPANELS, both ? RereadBoth : (side == LeftPanel ? RereadLeft : RereadRight), 0);
        SetMouseCursor(IDC_ARROW);
        PanelListSelect(side, false, -1);
        UpdatePanelStatus(side);
    }
    UndoCursorEntrySelection(side);
}
