/*
 * Edits one verb of a file type below HKEY_CLASSES_ROOT and holds the small helpers for values
 * there, which the file type editor uses too. ShowEditActionDialog sets TypeName, Verb and
 * DdeOnly, then calls FormShow, which reads them to fill the fields from the database. Nothing is
 * written until OK runs Save, so Cancel leaves the database as it was. The verb entered reaches
 * the caller only after a successful Save.
 */
#include "config/edaction.h"

#include "foundation/formbuttons.h"
#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
#include "foundation/translate.h"
#include "config/usercmd.h"
#include "platform/win16/msgbox.h"
#include "platform/win16/registry.h"

namespace {

constexpr const char* kCaption = "Edit action";

// A named value of a key, deleted instead of written when it is empty.
void SetOrDeleteValue(const std::string& key, const std::string& name, const std::string& value)
{
    // A cleared field takes its value out of the key. The result of the deletion is ignored, since
    // the value may not have been there.
    if (!value.empty())
        (void)SetClassesValue(key, value, name);
    else
        (void)kvreg::DeleteValue(HKEY_CLASSES_ROOT, key, name);
}

}  // namespace

std::string ClassesValue(const std::string& subKey, const std::string& valueName)
{
    std::string value;
    // Any failure gives "", so a missing key and an empty value look the same here; a caller that
    // must tell them apart asks ClassesKeyExists.
    if (kvreg::QueryValue(HKEY_CLASSES_ROOT, subKey, valueName, value) != kvreg::Status::Ok)
        return {};
    return value;
}

bool SetClassesValue(const std::string& subKey, const std::string& value, const std::string& valueName)
{
    return kvreg::SetValue(HKEY_CLASSES_ROOT, subKey, valueName, value, true) == kvreg::Status::Ok;
}

bool ClassesKeyExists(const std::string& subKey)
{
    HKEY key = 0;
    // Opening the key is the whole test, and the handle is closed again before the answer is
    // given.
    if (kvreg::OpenKey(HKEY_CLASSES_ROOT, subKey, false, key) != kvreg::Status::Ok)
        return false;
    (void)kvreg::CloseKey(key);
    return true;
}

void DeleteDdeExec(const std::string& verbKey)
{
    const std::string dde = verbKey + "\\ddeexec";
    for (const char* sub : {"Application", "Topic", "ifexec"})
        DeleteRegKeyTree(HKEY_CLASSES_ROOT, (dde + "\\" + sub).c_str());
    // The verb key itself stays, with its text and command; Save relies on this when it turns DDE
    // off for an action it has just written.
    DeleteRegKeyTree(HKEY_CLASSES_ROOT, dde.c_str());
}

TEdActionForm::TEdActionForm(TComponent* owner) : tTovinForm(owner)
{
    SetCaption(kCaption);
    Position = TPosition::poScreenCenter;
    HelpContext = 590;
    SetClientWidth(420);
    SetClientHeight(330);
    MakeCaptionLabel(this, "&Action (verb):", 8, 8, 300);
    edt_verb = MakeControl<TEdit>(this, "edt_verb", 8, 26, 300, 21);
    MakeCaptionLabel(this, "Action &description (context menu):", 8, 54, 300);
    edt_descript = MakeControl<TEdit>(this, "edt_descript", 8, 72, 300, 21);
    MakeCaptionLabel(this, "&Command (program):", 8, 100, 300);
    edt_program = MakeControl<TEdit>(this, "edt_program", 8, 118, 360, 21);
    btm_ProgramSearch = MakeControl<TButton>(this, "btm_ProgramSearch", 372, 118, 40, 21);
    btm_ProgramSearch->SetCaption(">>");
    Check_Use_DDE = MakeControl<TCheckBox>(this, "Check_Use_DDE", 16, 146, 100, 18);
    Check_Use_DDE->SetCaption("&Use DDE");
    GroupBox1 = MakeControl<TGroupBox>(this, "GroupBox1", 8, 154, 404, 170);
    MakeCaptionLabel(GroupBox1, "DDE &Message:", 8, 16, 300);
    edt_DDE_Message = MakeControl<TEdit>(GroupBox1, "edt_DDE_Message", 8, 32, 388, 21);
    MakeCaptionLabel(GroupBox1, "DDE A&pplication:", 8, 56, 300);
    edt_DDE_App = MakeControl<TEdit>(GroupBox1, "edt_DDE_App", 8, 72, 388, 21);
    MakeCaptionLabel(GroupBox1, "DDE Message when application is &not running:", 8, 96, 380);
    edt_DDE_App_NotRunning = MakeControl<TEdit>(GroupBox1, "edt_DDE_App_NotRunning", 8, 112, 388, 21);
    MakeCaptionLabel(GroupBox1, "DDE &Topic:", 8, 136, 100);
    edt_DDE_Topic = MakeControl<TEdit>(GroupBox1, "edt_DDE_Topic", 110, 136, 286, 21);
    // mrNone keeps the button from closing the dialog by itself: the OnClick below sets mrOk only
    // when Save succeeds, so incomplete input leaves the dialog open.
    btn_OK = MakeOkButton(this, "btn_OK", "OK", {330, 8, 82, 25}, mrNone);
    btn_Cancel = MakeCancelButton(this, "btn_Cancel", {330, 38, 82, 25});
    Translate1 = new TTranslate(this);
    Translate1->Tag = 6090;
    // The check box (146 to 164) overlaps the top edge of the group box, which starts at 154, so
    // it has to lie in front to stay visible there.
    Check_Use_DDE->BringToFront();

    Check_Use_DDE->OnClick = [this](TObject*) { ShowDdePart(Check_Use_DDE->Checked()); };
    btm_ProgramSearch->OnClick = [this](TObject*) { ProgramSearchClick(); };
    btn_OK->OnClick = [this](TObject*) {
        if (Save())
            ModalResult = mrOk;
    };
    // Made as a form loaded from its resource: translated and given the dialog font.
    FinishCreate();
}

void TEdActionForm::ShowDdePart(bool shown)
{
    GroupBox1->SetVisible(shown);
    // The short form ends just below the check box. With the constructor's numbers that is 18 +
    // 154 + 2 = 174, against a full height of 330. fullHeight_ is 0 until FormShow has set it.
    SetClientHeight(shown ? fullHeight_ : Check_Use_DDE->Height() + GroupBox1->Top() + 2);
}

void TEdActionForm::FormShow()
{
    SetCaption(std::string(kCaption) + " - " + TypeName);
    // Has to be read before ShowDdePart can shrink the form; later the short height would be kept
    // and the DDE part could not be opened fully again.
    fullHeight_ = ClientHeight();
    if (!Verb.empty()) {
        const std::string key = TypeName + "\\shell\\" + Verb;
        edt_verb->SetText(Verb);
        // The name of an existing verb is fixed, because Save builds the key from this field:
        // another name would write a second key and leave the old one in place, not rename it.
        edt_verb->SetReadOnly(true);
        edt_verb->SetColor(clBtnFace);
        edt_descript->SetText(ClassesValue(key));
        edt_program->SetText(ClassesValue(key + "\\command"));
        // The presence of the key decides, not its content, so an action with an empty DDE message
        // still counts as using DDE.
        const bool hasDde = ClassesKeyExists(key + "\\ddeexec");
        if (hasDde) {
            edt_DDE_Message->SetText(ClassesValue(key + "\\ddeexec"));
            edt_DDE_App->SetText(ClassesValue(key + "\\ddeexec", "application"));
            edt_DDE_App_NotRunning->SetText(ClassesValue(key + "\\ddeexec", "ifexec"));
            edt_DDE_Topic->SetText(ClassesValue(key + "\\ddeexec", "topic"));
        }
        Check_Use_DDE->SetChecked(DdeOnly || hasDde);
        SetActiveControl(edt_descript);
    } else {
        Check_Use_DDE->SetChecked(DdeOnly);
        SetActiveControl(edt_verb);
    }
    // Called directly so that the layout fits the box even if setting it fired no click.
    ShowDdePart(Check_Use_DDE->Checked());
    // Comes last: it replaces the focus chosen above, and the field's group box has been made
    // visible by now.
    if (DdeOnly)
        SetActiveControl(edt_DDE_Message);
}

void TEdActionForm::ProgramSearchClick()
{
    // The file argument is added only after a file was chosen and while DDE is off; with DDE on
    // the command stays as the browse left it.
    if (BrowseIntoEdit(edt_program, "*.exe", true) && !Check_Use_DDE->Checked())
        edt_program->SetText(edt_program->Text() + " %1");
}

bool TEdActionForm::Save()
{
    // Verb takes the text even when the check below fails. That does no harm to the caller, who
    // gets it only on mrOk.
    Verb = edt_verb->Text();
    if (Verb.empty() || edt_program->Text().empty()) {
        MessageBox(Handle(), LangStr(1412), kCaption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const std::string key = TypeName + "\\shell\\" + Verb;
    (void)SetClassesValue(key, edt_descript->Text());
    (void)SetClassesValue(key + "\\command", edt_program->Text());
    if (!Check_Use_DDE->Checked()) {
        DeleteDdeExec(key);
        return true;
    }
    // The message is the key's default value and is written even when empty. This creates the key,
    // by which FormShow knows next time that DDE is in use.
    const std::string dde = key + "\\ddeexec";
    (void)SetClassesValue(dde, edt_DDE_Message->Text());
    SetOrDeleteValue(dde, "application", edt_DDE_App->Text());
    SetOrDeleteValue(dde, "ifexec", edt_DDE_App_NotRunning->Text());
    SetOrDeleteValue(dde, "topic", edt_DDE_Topic->Text());
    return true;
}

bool ShowEditActionDialog(HWND owner, const std::string& typeName, std::string& verb, bool ddeOnly)
{
    TEdActionForm dialog(nullptr);
    dialog.TypeName = typeName;
    dialog.Verb = verb;
    dialog.DdeOnly = ddeOnly;
    // FormShow reads the three fields set above, so it has to follow them and come before the
    // dialog is run.
    dialog.FormShow();
    if (ShowModalFor(owner, &dialog) != mrOk)
        return false;
    verb = dialog.Verb;
    return true;
}
