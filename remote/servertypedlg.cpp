/*
 * Lets the user try a server type's definition strings on a real listing and save them under a
 * name. ShowServerTypeDialog fills the raw list and the two definition controls, then runs the
 * form modally; a click on a row or a change of the strings goes through id_RawListClick, which
 * has the selected line read again and refills the labels. MustAskName carries the state between
 * the parts: changes set it, loading a stored type may clear it, and Button1Click saves under a
 * name only when it is set. The strings go back to the caller on OK only.
 */
#include "remote/servertypedlg.h"

#include <fstream>
#include <functional>

#include "foundation/formbuttons.h"
#include "foundation/inputdlg.h"
#include "foundation/langunit.h"
#include "platform/win16/msgbox.h"
#include "platform/vcl/vclmsgs.h"
#include "platform/win16/commdlg.h"
#include "remote/ftpsession.h"
#include "remote/listhtml.h"
#include "remote/listparse.h"
#include "remote/servertypes.h"

namespace {

// At most this many bytes of the listing file are read, so a line that crosses the limit keeps
// only its beginning.
constexpr std::size_t kRawListingRoom = 32765;
// Limits both the name typed in the save prompt and the name taken over from the caller.
constexpr int kNameRoom = 259;

TLabel* MakeLabel(TWinControl* parent, const char* name, int top)
{
    auto* l = new TLabel(parent);
    l->Name = name;
    l->SetParent(parent);
    l->SetBounds(16, top, 560, 16);
    return l;
}

// The raw listing as lines: runs of CR and LF separate them.
std::vector<std::string> ReadRawLines(const std::string& file)
{
    // A file that cannot be opened gives a count of 0 and so an empty list. Empty lines leave no
    // entry: "a\r\n\r\nb" gives "a" and "b", and a line break at the very start is skipped because
    // end equals p there.
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    std::string data(kRawListingRoom, '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<std::size_t>(in.gcount()));
    std::size_t p = 0;
    while (p < data.size()) {
        const std::size_t e = data.find_first_of("\r\n", p);
        const std::size_t end = e == std::string::npos ? data.size() : e;
        if (end > p)
            lines.push_back(data.substr(p, end - p));
        // Continues behind the whole run of line breaks; npos means that only breaks, or nothing,
        // followed the last line.
        p = data.find_first_not_of("\r\n", end);
        if (p == std::string::npos)
            break;
    }
    return lines;
}

}  // namespace

Thostdefinedlg::Thostdefinedlg(TComponent* owner) : tTovinForm(owner)
{
    DesignedCaption = "Define server type";
    SetCaption(DesignedCaption);
    SetClientWidth(600);
    SetClientHeight(470);
    HelpContext = 610;
    id_defstring1 = new TEdit(this);
    id_defstring1->Name = "id_defstring1";
    id_defstring1->SetParent(this);
    id_defstring1->SetBounds(8, 8, 584, 21);
    id_RawList = new TListBox(this);
    id_RawList->Name = "id_RawList";
    id_RawList->SetParent(this);
    id_RawList->SetBounds(8, 36, 584, 160);
    id_defstring2plus = new TMemo(this);
    id_defstring2plus->Name = "id_defstring2plus";
    id_defstring2plus->SetParent(this);
    id_defstring2plus->SetBounds(8, 220, 584, 70);
    // Without wrapping each definition string stays on one row, which matters because the memo is
    // read row by row when the strings are tried and saved.
    id_defstring2plus->SetWordWrap(false);
    id_filename = MakeLabel(this, "id_filename", 300);
    id_filesize = MakeLabel(this, "id_filesize", 320);
    id_datetime = MakeLabel(this, "id_datetime", 340);
    id_directory = MakeLabel(this, "id_directory", 360);
    id_errors = MakeLabel(this, "id_errors", 380);
    id_defstringused = MakeLabel(this, "id_defstringused", 400);
    // mrNone keeps the button from closing the form by itself; Button1Click sets ModalResult once
    // the checks have passed.
    Button1 = MakeOkButton(this, "Button1", "OK", {200, 434, 85, 25}, mrNone);
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2 = MakeCancelButton(this, "Button2", {300, 434, 85, 25});
    Button3 = new TButton(this);
    Button3->Name = "Button3";
    Button3->SetParent(this);
    Button3->SetBounds(400, 434, 85, 25);
    Button3->Tag = 4003;
    Button3->SetCaption("Help");
    Button3->OnClick = [this](TObject*) { Application->HelpContext(HelpContext); };
    Button4 = new TButton(this);
    Button4->Name = "Button4";
    Button4->SetParent(this);
    Button4->SetBounds(8, 434, 170, 25);
    Button4->SetCaption("&Load existing type...");
    Button4->OnClick = [this](TObject* s) { Button4Click(s); };
    LoadMenu = new TPopupMenu(this);
    // Both definition controls share one handler, so an edit in either has the selected line read
    // again at once.
    id_defstring1->OnChange = [this](TObject* s) { id_defstringChange(s); };
    id_defstring2plus->OnChange = [this](TObject* s) { id_defstringChange(s); };
    id_RawList->OnClick = [this](TObject* s) { id_RawListClick(s); };
}

std::vector<std::string> Thostdefinedlg::Definitions() const
{
    // The first string goes in even when it is empty, so that index 0 stands for the upper edit
    // field; from 1 on the index counts the non-empty memo rows.
    std::vector<std::string> defs{id_defstring1->Text()};
    for (int i = 0; i < id_defstring2plus->LineCount(); ++i)
        if (std::string line = id_defstring2plus->Line(i); !line.empty())
            defs.push_back(line);
    return defs;
}

void Thostdefinedlg::id_defstringChange(TObject* sender)
{
    // From here on the strings may differ from what is stored under TypeName, so OK has to ask for
    // a name before it closes.
    MustAskName = true;
    id_RawListClick(sender);
}

void Thostdefinedlg::id_RawListClick(TObject*)
{
    // With no row selected or an empty list the labels keep their last text.
    const int i = id_RawList->ItemIndex();
    if (i < 0 || i >= id_RawList->Count())
        return;
    const std::string line = id_RawList->Item(i);
    // The following raw line goes along as well; the last row has none and passes an empty string.
    const std::string next = i + 1 < id_RawList->Count() ? id_RawList->Item(i + 1) : std::string();
    const ServerTypeLineReading r = InterpretServerTypeLine(line, next, Definitions());
    id_filename->SetCaption("File name: " + r.name);
    id_filesize->SetCaption("Size: " + r.size);
    id_datetime->SetCaption("Date/Time: " + r.dateTime);
    id_directory->SetCaption("File type: " + r.kind);
    id_errors->SetCaption("Errors: " + std::to_string(r.errors));
    id_defstringused->SetCaption("Definition string: " + std::to_string(r.used));
}

void Thostdefinedlg::Button1Click(TObject*)
{
    if (id_defstring1->Text().empty()) {
        MessageBox(Handle(), "You must specify at least the first definition string!", Caption().c_str(),
                   MB_ICONEXCLAMATION);
        return;
    }
    // Unchanged strings of a type that already has a name need no saving, so OK closes at once and
    // writes nothing.
    if (!MustAskName) {
        ModalResult = mrOk;
        return;
    }
    // A copy is edited, so that cancelling the prompt or refusing to overwrite leaves TypeName as
    // it was and the form open.
    std::string name = TypeName;
    if (InputLineDialogPlain(Handle(), Caption().c_str(), "Save server type as:", name, kNameRoom) != mrOk)
        return;
    if (IsStoredServerType(SettingsFile, name) &&
        MessageBox(Handle(), "A server type with this name already exists! Overwrite definition?", name.c_str(),
                   MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    std::vector<std::string> more;
    for (int i = 0; i < id_defstring2plus->LineCount(); ++i)
        more.push_back(TemplateForStoring(id_defstring2plus->Line(i)));
    WriteServerType(SettingsFile, name, TemplateForStoring(id_defstring1->Text()), more);
    TypeName = name;
    ModalResult = mrOk;
}

void Thostdefinedlg::BuildLoadMenu()
{
    TMenuItem* root = LoadMenu->Items();
    root->Clear();
    // An entry without an action, such as the separator, gets no click handler.
    const auto add = [&](const std::string& caption, std::function<void()> action) {
        auto* item = new TMenuItem(LoadMenu);
        item->Caption = caption;
        if (action)
            item->OnClick = [action](TObject*) { action(); };
        root->Add(item);
    };
    const std::vector<std::string> stored = StoredServerTypeNames(SettingsFile);
    // The name is captured by value because the handler runs long after this loop has ended.
    for (const std::string& name : stored)
        add(name, [this, name] { LoadStoredType(name); });
    if (!stored.empty())
        add("-", nullptr);
    add(LangStr(1376), [this] {
        if (ImportServerTypes(Handle())) {
            // Emptying the menu makes Button4Click build it anew, so the imported types appear
            // when it pops up again.
            LoadMenu->Items()->Clear();
            Button4Click(nullptr);
        }
    });
    for (const ServerTypeSample& sample : ServerTypeSamples())
        add(std::string(sample.name) + " (" + LangStr(1377) + ")", [this, sample] { LoadSample(sample.first, sample.additional); });
}

void Thostdefinedlg::Button4Click(TObject*)
{
    // The count serves as the "not built yet" mark. A built menu always has at least the import
    // entry, so it is reused until an import clears it.
    if (LoadMenu->Items()->Count() == 0)
        BuildLoadMenu();
    POINT p{};
    GetCursorPos(&p);
    LoadMenu->Popup(p.x, p.y);
}

void Thostdefinedlg::LoadStoredType(const std::string& name)
{
    const std::vector<std::string> lines = ReadServerType(SettingsFile, name);
    std::string memo;
    for (std::size_t i = 1; i < lines.size(); ++i)
        memo += (i > 1 ? "\r\n" : "") + lines[i];
    // An empty result clears the first field instead of failing on lines[0]; the memo takes the
    // lines from index 1 on, joined by CR LF.
    id_defstring1->SetText(lines.empty() ? std::string() : lines[0]);
    id_defstring2plus->SetText(memo);
    // This has to follow the two SetText calls: the change handler sets MustAskName, and the reset
    // must come last. With a name from the caller the flag is left alone, so the loaded strings
    // are not taken for that type unasked.
    if (!NameFromCaller) {
        TypeName = name;
        SetCaption(DesignedCaption + " - " + name);
        MustAskName = false;
    }
}

void Thostdefinedlg::LoadSample(std::string_view first, std::string_view additional)
{
    id_defstring1->SetText(std::string(first));
    id_defstring2plus->SetText(std::string(additional));
}

bool ImportServerTypes(HWND owner)
{
    // The buffer must start as an empty string, since the file dialog takes its content as the
    // initial file name.
    char file[MAX_PATH] = "";
    OPENFILENAME o{};
    o.lStructSize = sizeof o;
    o.hwndOwner = owner;
    // The filter is a list of pairs closed by an empty string; the terminator of the literal
    // supplies that last zero.
    o.lpstrFilter = "*.ini\0*.ini\0";
    o.lpstrFile = file;
    o.nMaxFile = sizeof file;
    o.lpstrTitle = "Browse";
    o.Flags = OFN_HIDEREADONLY;
    if (!GetOpenFileName(&o))
        return false;
    // The prompt runs once for each type that already exists; any answer but yes keeps the
    // existing definition.
    return ImportServerTypesFrom(file, ConnectionSettingsFile(), [owner](const std::string& name) {
        return MessageBox(owner, "A server type with this name already exists! Overwrite definition?", name.c_str(),
                          MB_ICONQUESTION | MB_YESNO) == IDYES;
    });
}

bool ShowServerTypeDialog(HWND owner, std::string& name, const std::string& listingFile,
                          const std::string& currentPath, std::vector<std::string>& templates,
                          std::size_t maxLen, bool isHttpProxy)
{
    Thostdefinedlg dlg(nullptr);
    dlg.SettingsFile = ConnectionSettingsFile();
    // The define request is a marker and not a name, so in that case the form starts without a
    // name and OK will ask for one.
    if (name != ServerTypeDefineRequest) {
        dlg.TypeName = name.substr(0, kNameRoom);
        dlg.SetCaption(dlg.DesignedCaption + " - " + dlg.TypeName);
        dlg.NameFromCaller = true;
    }
    for (const std::string& raw : ReadRawLines(listingFile)) {
        if (!isHttpProxy) {
            dlg.id_RawList->AddItem(raw);
            continue;
        }
        std::string linkName, rest;
        bool isDir = false, isLink = false;
        // Lines of the page that do not parse as an entry are left out. For the others the
        // remaining columns come first and the link name last, at most 511 characters in all.
        if (ParseHtmlListing(raw, currentPath, linkName, isDir, isLink, rest))
            dlg.id_RawList->AddItem((rest.substr(0, 510) + " " + linkName).substr(0, 511));
    }
    dlg.id_defstring1->SetText(templates.empty() ? std::string() : templates[0]);
    std::string memo;
    for (std::size_t i = 1; i < templates.size(); ++i)
        memo += (i > 1 ? "\r\n" : "") + templates[i];
    dlg.id_defstring2plus->SetText(memo);
    // The third row is selected when there are at least three, otherwise the first.
    dlg.id_RawList->SetItemIndex(dlg.id_RawList->Count() >= 3 ? 2 : 0);
    // Set after the texts, because filling the fields may run the change handler, which would
    // force a name prompt even for an unchanged named type.
    dlg.MustAskName = dlg.TypeName.empty();
    // Called directly so that the labels show a reading before the user has clicked anything.
    dlg.id_RawListClick(nullptr);
    if (ShowModalFor(owner, &dlg) != mrOk)
        return false;
    // Reached on OK only; after Cancel templates and name are still what the caller passed in.
    templates.clear();
    for (const std::string& d : dlg.Definitions())
        templates.push_back(TemplateForStoring(d));
    name = dlg.TypeName.substr(0, maxLen);
    return true;
}
