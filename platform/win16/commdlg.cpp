// COMMDLG's open and save dialogs over Qt's file dialog.
//
// Both COMMDLG and comdlg32 come here: the records differ only in their layout. Paths cross as
// Windows paths; the dialog itself works with host paths.
#include "platform/win16/commdlg.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QStringList>

#include <cstring>

#include "platform/host/hostnames.h"
#include "platform/host/hostpath.h"
#include "platform/win16/shell.h"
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
    // Windows' "*.*" is every name, with a dot or without; Qt would also take its ".*" as the
    // suffix a save dialog puts on the proposed name.
    QStringList list = QString::fromStdString(f.second).split(';', Qt::SkipEmptyParts);
    for (QString& pattern : list)
        if (pattern.trimmed() == "*.*")
            pattern = "*";
    const QString patterns = list.join(' ');
    return QString::fromStdString(f.first) + " (" + patterns + ")";
}

std::string HostOf(const std::string& windowsPath)
{
    const auto host = kvhost::HostPathOf(windowsPath);
    return host ? *host : std::string();
}

bool NamesExePattern(const std::string& patterns)
{
    std::string lower = patterns;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return (";" + lower + ";").find(";*.exe;") != std::string::npos;
}

// Lists what the chosen filter lists (FilterListsFile), and every folder.
class FilterRuleProxy : public QSortFilterProxyModel {
public:
    std::string patterns;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        auto* model = qobject_cast<QFileSystemModel*>(sourceModel());
        if (model == nullptr)
            return true;
        const QModelIndex index = model->index(row, 0, parent);
        return model->isDir(index) || kvwin::FilterListsFile(patterns, model->filePath(index).toStdString());
    }
};

std::optional<std::string> ShowQtDialog(const kvwin::FileDialogRequest& r)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return std::nullopt;
    QStringList filters;
    bool programRule = false;
    for (const auto& f : r.filters) {
        // A filter that names "*.exe" lets every file through to the rule's own test.
        const bool exe = NamesExePattern(f.second);
        programRule = programRule || exe;
        filters << (exe ? QtFilterOf({f.first, f.second + ";*"}) : QtFilterOf(f));
    }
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
    const kvwin::ModalActivationKeeper keeper(r.owner);
    const QString caption = QString::fromStdString(r.title);
    const QString join = filters.join(";;");
    QString chosen;
    if (programRule && !r.save) {
        QFileDialog dialog(owner, caption, QString::fromStdString(start), join);
        dialog.setOptions(options | QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
        dialog.setFileMode(QFileDialog::ExistingFile);
        auto* proxy = new FilterRuleProxy;
        dialog.setProxyModel(proxy);
        // The dialog names a filter by its whole text, or by its description alone when it hides
        // the patterns.
        auto follow = [&r, &filters, proxy](const QString& filter) {
            proxy->patterns = "*";
            for (size_t i = 0; i < r.filters.size(); ++i)
                if (filter == filters[static_cast<qsizetype>(i)] || filter == QString::fromStdString(r.filters[i].first))
                    proxy->patterns = r.filters[i].second;
            proxy->invalidate();
        };
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
        if (!selected.isEmpty())
            dialog.selectNameFilter(selected);
        follow(dialog.selectedNameFilter());
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    } else {
        chosen = r.save
                     ? QFileDialog::getSaveFileName(owner, caption, QString::fromStdString(start), join, &selected, options)
                     : QFileDialog::getOpenFileName(owner, caption, QString::fromStdString(start), join, &selected, options);
    }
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

bool FilterListsFile(const std::string& patterns, const std::string& hostPath)
{
    const size_t slash = hostPath.rfind('/');
    const std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    size_t start = 0;
    while (start <= patterns.size()) {
        const size_t end = std::min(patterns.find(';', start), patterns.size());
        const std::string pattern = patterns.substr(start, end - start);
        if (!pattern.empty() && kvhost::MatchFindPattern(pattern, name))
            return true;
        start = end + 1;
    }
    return NamesExePattern(patterns) && name.find('.') == std::string::npos && IsHostProgramFile(hostPath);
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

// ---- ChooseColor ----

namespace {

kvwin::ColorDialogHook& ColorHook()
{
    static kvwin::ColorDialogHook hook;
    return hook;
}

QColor QtColorOf(DWORD rgb)
{
    return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>((rgb >> 16) & 0xFF));
}

DWORD RgbOf(const QColor& c)
{
    return static_cast<DWORD>(c.red()) | (static_cast<DWORD>(c.green()) << 8) | (static_cast<DWORD>(c.blue()) << 16);
}

std::optional<DWORD> ShowColorDialog(HWND owner, DWORD start, DWORD* custom)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return std::nullopt;
    // Qt keeps one set of custom colours for the process: the caller's set goes in and comes out.
    if (custom != nullptr)
        for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, QtColorOf(custom[i]));
    const kvwin::ModalActivationKeeper keeper(owner);
    QColorDialog dialog(QtColorOf(start), kvwin::WidgetOf(owner));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (custom != nullptr)
        for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i)
            custom[i] = RgbOf(QColorDialog::customColor(i));
    if (!ok)
        return std::nullopt;
    return RgbOf(dialog.selectedColor());
}

}  // namespace

void kvwin::SetColorDialogHook(ColorDialogHook hook)
{
    ColorHook() = std::move(hook);
}

// ChooseColor: Windows shows its colour dialog (fully open with CC_FULLOPEN) with the sixteen
// custom colours. Here Qt's colour dialog.
BOOL ChooseColor(CHOOSECOLOR* record)
{
    if (record == nullptr)
        return FALSE;
    const DWORD start = (record->Flags & CC_RGBINIT) != 0 ? record->rgbResult : 0;
    const std::optional<DWORD> chosen = ColorHook() ? ColorHook()(start, record->lpCustColors)
                                                    : ShowColorDialog(record->hwndOwner, start, record->lpCustColors);
    if (!chosen)
        return FALSE;
    record->rgbResult = *chosen & 0xFFFFFF;
    return TRUE;
}
