/*
 * Shows a file chooser configured from a FileDialogRequest and returns the chosen path, or
 * nullopt. ToNameFilters turns a pipe-separated filter string into Qt name filters.
 * ExecutableFilter, when asked for, narrows the listing to folders and runnable files. When the
 * request asks for a create prompt and the user declines creating a missing file, the dialog
 * reopens at that path instead of returning.
 */
#include "platform/ui/file_dialog.h"

#include "platform/ui/ids.h"
#include "platform/ui/shell.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

namespace {

// Folders and the files the user may run. QDir's permission flags cannot
// say this: in a file dialog each flag left out hides the entries that have
// that permission, so Executable alone hides every readable file.
class ExecutableFilter : public QSortFilterProxyModel {
public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const auto* model = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Without a file system model, nothing is filtered out.
    if (!model) return true;
    const QFileInfo info = model->fileInfo(model->index(row, 0, parent));
    return info.isDir() || info.isExecutable();
  }
};

}  // namespace

QStringList ToNameFilters(const std::string& filter) {
  const QStringList parts = QString::fromLocal8Bit(filter.c_str()).split('|');
  QStringList filters;
  // Parts pair up as description and patterns, and an unpaired last part is skipped. Example:
  // "Text (*.txt)|*.txt|All|*.*||" gives "Text (*.txt)" and "All (*)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    // An empty description, as from the closing "||", ends the list.
    if (description.isEmpty()) break;
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    }
    const int open = description.lastIndexOf(QLatin1String(" ("));
    // Drops a bracketed pattern list already in the description so it is not shown twice.
    if (open > 0 && description.endsWith(')')) description.truncate(open);
    filters << QStringLiteral("%1 (%2)").arg(description, patterns.join(' '));
  }
  return filters;
}

std::optional<std::string> RunFileDialog(QWidget* owner, const FileDialogRequest& request) {
  QString initial = QString::fromLocal8Bit(request.initialFile.c_str());
  for (;;) {
    QFileDialog dialog(owner, request.title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, !NativeDialogs());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(ToNameFilters(request.filter));
    if (request.executablesOnly) dialog.setProxyModel(new ExecutableFilter(&dialog));
    if (!request.defaultExtension.empty())
      dialog.setDefaultSuffix(QString::fromLocal8Bit(request.defaultExtension.c_str()));
    const QFileInfo start(initial);
    // An empty path or a folder that does not exist starts the dialog in the current directory.
    dialog.setDirectory(initial.isEmpty() || !start.absoluteDir().exists() ? QDir::currentPath()
                                                                           : start.absolutePath());
    if (!initial.isEmpty()) dialog.selectFile(start.fileName());
    // Cancelling, or accepting with nothing selected, gives nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = QDir::cleanPath(dialog.selectedFiles().first());
    const QFileInfo info(chosen);
    // A folder is never returned as a file.
    if (info.isDir()) return std::nullopt;
    if (request.createPrompt && !info.exists()) {
      const QString question =
          QStringLiteral("%1\nThis file does not exist.\nDo you want to create it?").arg(chosen);
      if (AfxMessageBox(owner, question, MB_YESNO | MB_ICONQUESTION, request.title) != IDYES) {
        initial = chosen;  // back to the dialog, as it was
        continue;
      }
    }
    // Converted back to the local 8-bit encoding the request's strings use.
    return chosen.toLocal8Bit().toStdString();
  }
}
