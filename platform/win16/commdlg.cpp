// COMMDLG's open and save dialogs over Qt's file dialog.
//
// Both COMMDLG and comdlg32 come here: the records differ only in their layout. Paths cross as
// Windows paths; the dialog itself works with host paths.
#include "platform/win16/commdlg.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include <cstring>

#include "platform/host/hostpath.h"
#include "platform/win16/sysinfo.h"
#include "platform/win16/user.h"
#include "platform/win16/codepage.h"

namespace {

kvwin::FileDialogHook& Hook()
{
    static kvwin::FileDialogHook hook;
    return hook;
}

// "Texts (*.txt;*.doc)" as Qt writes a filter: patterns separated by blanks.
QString QtFilterOf(const std::pair<std::string, std::string>& f)
{
    QString patterns = QString::fromStdString(f.second);
    patterns.replace(';', ' ');
    return QString::fromStdString(f.first) + " (" + patterns + ")";
}

std::string HostOf(const std::string& windowsPath)
{
    const auto host = kvhost::HostPathOf(windowsPath);
    return host ? *host : std::string();
}

std::optional<std::string> ShowQtDialog(const kvwin::FileDialogRequest& r)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return std::nullopt;
    QStringList filters;
    for (const auto& f : r.filters)
        filters << QtFilterOf(f);
    QString selected;
    if (r.filterIndex >= 1 && r.filterIndex <= static_cast<DWORD>(filters.size()))
        selected = filters[static_cast<int>(r.filterIndex - 1)];
    // Without an initial folder Windows starts in the current directory (the program's own one,
    // not the host process's).
    std::string start = HostOf(r.initialDir.empty() ? kvhost::CurrentDirOf(kvhost::CurrentDriveLetter())
                                                     : r.initialDir);
    if (!r.startName.empty()) {
        const std::string name = r.startName.find_first_of("\\:") != std::string::npos
                                     ? HostOf(r.startName)
                                     : r.startName;
        start = start.empty() || (!name.empty() && name[0] == '/') ? name : start + "/" + name;
    }
    QFileDialog::Options options;
    if (r.save && (r.flags & OFN_OVERWRITEPROMPT) == 0)
        options |= QFileDialog::DontConfirmOverwrite;
    QWidget* owner = kvwin::WidgetOf(r.owner);
    const QString caption = QString::fromStdString(r.title);
    const QString join = filters.join(";;");
    const QString chosen =
        r.save ? QFileDialog::getSaveFileName(owner, caption, QString::fromStdString(start), join, &selected, options)
               : QFileDialog::getOpenFileName(owner, caption, QString::fromStdString(start), join, &selected, options);
    if (chosen.isEmpty())
        return std::nullopt;
    return kvhost::WindowsPathOf(chosen.toStdString()).value_or(std::string());
}

}  // namespace

namespace kvwin {

std::vector<std::pair<std::string, std::string>> ParseFilterList(LPCSTR filter)
{
    std::vector<std::pair<std::string, std::string>> out;
    while (filter != nullptr && *filter != '\0') {
        std::string description = filter;
        filter += description.size() + 1;
        std::string patterns = filter;
        filter += patterns.size() + 1;
        out.emplace_back(description, patterns);
        if (patterns.empty())
            break;
    }
    return out;
}

std::optional<std::string> RunFileDialog(const FileDialogRequest& request)
{
    if (Hook())
        return Hook()(request);
    return ShowQtDialog(request);
}

void SetFileDialogHook(FileDialogHook hook)
{
    Hook() = std::move(hook);
}

bool StoreChosenFile(const std::string& chosen, LPSTR file, DWORD maxFile, LPSTR fileTitle,
                     DWORD maxFileTitle, WORD& nameOffset, WORD& extensionOffset)
{
    if (file == nullptr || chosen.size() + 1 > maxFile)
        return false;
    std::memcpy(file, chosen.c_str(), chosen.size() + 1);
    const size_t slash = chosen.find_last_of("\\:");
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    const size_t lastDot = chosen.rfind('.');
    const size_t dot = lastDot == std::string::npos || lastDot < name ? std::string::npos : lastDot;
    nameOffset = static_cast<WORD>(name);
    extensionOffset = static_cast<WORD>(dot == std::string::npos ? chosen.size() : dot + 1);
    if (fileTitle != nullptr && maxFileTitle > 0) {
        const std::string title = kvwin::CutUtf8(chosen.substr(name), maxFileTitle - 1);
        std::memcpy(fileTitle, title.c_str(), title.size() + 1);
    }
    return true;
}

}  // namespace kvwin

// GetOpenFileName: Windows shows the open dialog for the record's filters, start folder and
// title and puts the chosen path into the file buffer. Here Qt's dialog; hooks, templates and
// the custom filter are not used.
BOOL GetOpenFileName(OPENFILENAME* record)
{
    return kvwin::RunFileRecord(record, false, kOpenFileNameSize16);
}

// GetSaveFileName: the same as a save dialog; OFN_OVERWRITEPROMPT asks before an existing file
// is chosen.
BOOL GetSaveFileName(OPENFILENAME* record)
{
    return kvwin::RunFileRecord(record, true, kOpenFileNameSize16);
}
