/*
 * Turns a text menu definition into a TMainMenu, line by line, and asks the user at faulty lines
 * whether to go on. LoadMenuFile finds the file, loads the command list and opens the stream;
 * ReadMenuDefinition runs a MenuReader over it for a single read. The reader keeps a stack of open
 * menus: new items go into the top one, POPUP pushes its item, END_POPUP or END pops it. On
 * success the caller gets the menu and a pointer to the start item inside it; on failure the menu
 * is deleted and both are null.
 */
#include "config/menufile.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/cmdlist.h"
#include "foundation/generalmisc.h"
#include "foundation/langunit.h"
#include "platform/host/hostpath.h"
#include "platform/vcl/menus.h"
#include "platform/win16/codepage.h"
#include "platform/win16/msgbox.h"

namespace {

constexpr size_t kLineRoom = 511;
// Counts open popups without the root. An eleventh nested POPUP matches no branch that builds an
// item and is reported as an unknown keyword.
constexpr int kDeepest = 10;
constexpr unsigned kBarBreak = 0x4000;
constexpr unsigned kUnknown = 1;

std::string TrimRight(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

// The caption (and identifier) of an argument: one leading quote skipped; `",` splits them.
void SplitArgument(std::string arg, std::string& caption, std::string& identifier, bool& hasIdentifier)
{
    // Example: `"&Copy\tF5", cm_Copy` loses its first quote and is split at `",` into caption
    // `&Copy\tF5` and identifier `cm_Copy`. The written `\t` then becomes a real tab.
    if (!arg.empty() && arg[0] == '"')
        arg.erase(0, 1);
    const size_t pair = arg.find("\",");
    hasIdentifier = pair != std::string::npos;
    if (hasIdentifier) {
        caption = arg.substr(0, pair);
        identifier = arg.substr(pair + 2);
        const size_t start = identifier.find_first_not_of(' ');
        identifier = TrimRight(start == std::string::npos ? std::string() : identifier.substr(start));
        if (identifier.size() > 259)
            identifier.resize(259);
    } else {
        // Blanks go before the closing quote is looked for, so `"File" ` still gives `File`.
        caption = TrimRight(arg);
        if (!caption.empty() && caption.back() == '"')
            caption.pop_back();
        identifier.clear();
    }
    // Two characters shrink to one tab, so the search resumes just behind it.
    for (size_t at = caption.find("\\t"); at != std::string::npos; at = caption.find("\\t", at + 1))
        caption.replace(at, 2, "\t");
    // Menu files written for the program under its former name show its current one.
    std::vector<char> text(caption.begin(), caption.end());
    // ReplaceFormerName works in place on a C string, so the buffer and the size passed include
    // the closing zero.
    text.resize(caption.size() + 1, '\0');
    ReplaceFormerName(text.data(), static_cast<int>(text.size()));
    caption = text.data();
}

class MenuReader {
public:
    MenuReader(HWND owner, const std::string& file, const CommandList& commands, const TNotifyEvent& click)
        : owner_(owner), file_(file), commands_(commands), click_(click)
    {
    }

    TMainMenu* Read(std::istream& in, TMenuItem*& startItem);

private:
    // Sounds the warning, shows the text of `number` with the line and the offending text; false
    // when the user gave up.
    bool Report(WORD number, int line, const std::string& offending)
    {
        // The language text is itself the printf format and gets just the line number, so these
        // texts may hold one integer conversion and no other.
        char head[300];
        std::snprintf(head, sizeof head, LangStr(number), line);
        std::string text = std::string(head) + "\r" + offending;
        text = kvwin::CutUtf8(text, 255);
        MessageBeep(MB_ICONEXCLAMATION);
        return MessageBox(owner_, text.c_str(), file_.c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDCANCEL;
    }
    TMenuItem* NewItem(const std::string& caption)
    {
        auto* item = new TMenuItem(menu_);
        item->Caption = caption;
        levels_.back()->Add(item);
        return item;
    }
    // An identifier that is a number throughout stands for itself: "511" gives 511, while "12a"
    // stops at the "a" and is looked up as a name. Names match without regard to case, the first
    // match wins, and -1 means unknown.
    int Number(const std::string& identifier) const
    {
        char* end = nullptr;
        const long v = std::strtol(identifier.c_str(), &end, 10);
        // strtol also ends on the closing zero for an empty string, so emptiness needs its own
        // test.
        if (!identifier.empty() && *end == '\0')
            return static_cast<int>(v);
        for (int i = 0; i < commands_.count(); ++i)
            if (strcasecmp(commands_.names[static_cast<size_t>(i)].c_str(), identifier.c_str()) == 0)
                return commands_.numbers[static_cast<size_t>(i)];
        return -1;
    }

    HWND owner_;
    std::string file_;
    // Held by reference: the command list must outlive the reader.
    const CommandList& commands_;
    TNotifyEvent click_;
    TMainMenu* menu_ = nullptr;
    // The first element is the menu's root and is never popped; the last is the popup now being
    // filled.
    std::vector<TMenuItem*> levels_;
};

TMainMenu* MenuReader::Read(std::istream& in, TMenuItem*& startItem)
{
    menu_ = new TMainMenu(nullptr);
    levels_ = {menu_->Items()};
    unsigned flags = 0;
    bool aborted = false;
    int lineNumber = 0;
    startItem = nullptr;
    // The abort flag is tested before getline, so nothing more is read once the user gives up.
    for (std::string raw; !aborted && std::getline(in, raw);) {
        ++lineNumber;
        // LoadMenuFile opens the file in binary mode, which leaves the carriage return of a CR LF
        // line end in place.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::string line = kvwin::CutUtf8(raw, kLineRoom);
        // A semicolon marks a comment only in the first column.
        if (line.empty() || line[0] == ';')
            continue;
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        const size_t blank = line.find(' ', start);
        const std::string keyword = kvwin::UpperText(line.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        std::string argument;
        if (blank != std::string::npos) {
            const size_t from = line.find_first_not_of(" \t", blank);
            argument = from == std::string::npos ? std::string() : line.substr(from);
        }
        const int depth = static_cast<int>(levels_.size()) - 1;
        // Lines with an argument and lines without one have separate keyword sets. An END_POPUP
        // with text behind it is therefore reported and closes nothing.
        if (!argument.empty()) {
            std::string caption, identifier;
            bool hasIdentifier = false;
            SplitArgument(argument, caption, identifier, hasIdentifier);
            if (keyword == "POPUP" && depth < kDeepest) {
                TMenuItem* popup = NewItem(caption);
                popup->Tag = 0;
                popup->Break = flags == kBarBreak;
                levels_.push_back(popup);
            } else if (keyword == "MENUITEM" && hasIdentifier) {
                const int number = Number(identifier);
                if (number == -1)
                    flags |= kUnknown;
                // The item is added even when its command is unknown, with Tag -1, so a user who
                // goes on after the report still gets every entry.
                TMenuItem* item = NewItem(caption);
                item->Tag = number;
                item->OnClick = click_;
                item->Enabled = flags != kUnknown;
                flags = 0;
                if (number == -1)
                    aborted = !Report(642, lineNumber, identifier);
            } else if (keyword == "MENUITEM") {
                if (strcasecmp(caption.c_str(), "SEPARATOR") == 0) {
                    NewItem("-");
                    flags = 0;
                } else {
                    aborted = !Report(641, lineNumber, caption);
                }
            } else {
                aborted = !Report(640, lineNumber, keyword);
            }
            continue;
        }
        // With no popup open this fails and the line ends in the report below, which keeps the
        // root on the stack.
        if ((keyword == "END_POPUP" || keyword == "END") && depth > 0) {
            levels_.pop_back();
            // Accepted without effect, because POPUP has already opened the level.
            flags = 0;
        } else if (keyword == "BEGIN") {
        } else if (keyword == "HELP_BREAK") {
            flags |= kBarBreak;
        } else if (keyword == "STARTMENU") {
            startItem = NewItem(LangStr(129));
        } else {
            aborted = !Report(640, lineNumber, keyword);
        }
    }
    // Only the root may be left at the end; more levels mean a popup was not closed. After an
    // abort the user has already seen a report and gets no second one.
    if (levels_.size() != 1 || aborted) {
        if (!aborted)
            Report(643, lineNumber, "");
        delete menu_;
        // The item belonged to the menu just deleted, so the caller must not keep the pointer.
        startItem = nullptr;
        return nullptr;
    }
    // Only the root is on the stack here, so the item becomes the last one at the top level.
    if (startItem == nullptr)
        startItem = NewItem(LangStr(129));
    return menu_;
}

}  // namespace

TMainMenu* LoadMenuFile(HWND owner, const char* menuFile, const char* commandListFile, TMenuItem*& startItem,
                        const TNotifyEvent& click)
{
    startItem = nullptr;
    if (menuFile == nullptr || *menuFile == '\0' || commandListFile == nullptr || *commandListFile == '\0')
        return nullptr;
    std::string name = menuFile;
    // A bare name is taken from the "language" folder beside the program: with `C:\kv\prog.exe`,
    // `a.mnu` becomes `C:\kv\language\a.mnu`.
    if (name.find('\\') == std::string::npos) {
        char program[MAX_PATH];
        GetProgramFileName(program, sizeof program);
        std::string folder = program;
        folder.resize(folder.rfind('\\') + 1);
        name = folder + "language\\" + name;
    }
    CommandList commands;
    // Without any commands each named item would be unknown, so no menu is built.
    if (LoadCommandList(commandListFile, commands) == 0)
        return nullptr;
    const auto host = kvhost::HostPathOf(name);
    std::ifstream in;
    if (host)
        in.open(*host, std::ios::binary);
    if (!in)
        return nullptr;
    return ReadMenuDefinition(in, owner, name, commands, startItem, click);
}

TMainMenu* ReadMenuDefinition(std::istream& in, HWND owner, const std::string& fileName, const CommandList& commands,
                              TMenuItem*& startItem, const TNotifyEvent& click)
{
    MenuReader reader(owner, fileName, commands, click);
    return reader.Read(in, startItem);
}
