/*
 * Wraps common desktop tasks on Qt: message boxes that take MB_ style flags and return ID answers,
 * folder browsing, opening files or starting programs detached, and a scoped wait cursor. Module
 * state holds three things: the title used for boxes given no caption, whether file dialogs are
 * native, and a folder browser that, once set for testing, replaces the dialog. The message box
 * reads the icon bits and the button bits of its type separately. It then maps the clicked button
 * back to the same answer codes, whatever the button's text.
 */
#include "platform/ui/shell.h"

#include "platform/ui/ids.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QStandardPaths>
#include <QUrl>

namespace {
// Native by default; SetNativeDialogs changes it for every later file dialog.
bool g_native = true;
// Empty unless set. When set, BrowseForFolder returns its answer without showing any dialog.
FolderBrowser g_folderBrowser;
QString g_appTitle;

QFileDialog::Options DialogOptions() {
  return g_native ? QFileDialog::Options() : QFileDialog::DontUseNativeDialog;
}
}  // namespace

void SetAppTitle(const QString& title) { g_appTitle = title; }

QString AppTitle() {
  // Falls back to the application name while no title has been set, or while the title set is
  // empty.
  return g_appTitle.isEmpty() ? QCoreApplication::applicationName() : g_appTitle;
}

int AfxMessageBox(QWidget* owner, const QString& text, unsigned type, const QString& caption) {
  // An empty extra text adds no extra button.
  return AfxMessageBox(owner, text, type, caption, {});
}

int AfxMessageBox(QWidget* owner, const QString& text, unsigned type, const QString& caption,
                  const QString& extra) {
  QMessageBox box(owner);
  box.setWindowTitle(caption.isEmpty() ? AppTitle() : caption);
  // Texts quote file names and titles that others may have written: never
  // read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  // The high nibble picks the icon; any other value leaves the box without one.
  switch (type & 0xF0) {
    case MB_ICONERROR:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONWARNING:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  // Added before the standard buttons. ActionRole keeps it from acting as the box's accept or
  // reject button.
  QAbstractButton* extraButton =
      extra.isEmpty() ? nullptr : box.addButton(extra, QMessageBox::ActionRole);
  QList<QMessageBox::StandardButton> buttons;
  // The low nibble picks the buttons; an unknown value gives OK alone.
  switch (type & 0x0F) {
    case MB_YESNO:
      buttons = {QMessageBox::Yes, QMessageBox::No};
      break;
    case MB_YESNOCANCEL:
      buttons = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
      break;
    case MB_RETRYCANCEL:
      buttons = {QMessageBox::Retry, QMessageBox::Cancel};
      break;
    case MB_OKCANCEL:
      buttons = {QMessageBox::Ok, QMessageBox::Cancel};
      break;
    case MB_SAVEDISCARDCANCEL:
      buttons = {QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel};
      break;
    default:
      buttons = {QMessageBox::Ok};
      break;
  }
  for (QMessageBox::StandardButton b : buttons) box.addButton(b);
  if ((type & 0x0F) == MB_SAVEDISCARDCANCEL) {
    // Keys for both answers, as every other box has through Yes and No.
    box.button(QMessageBox::Save)->setText(QStringLiteral("&Save"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("&Discard"));
  }
  // Escape and the close button answer Cancel, but only where a Cancel button exists.
  if (buttons.contains(QMessageBox::Cancel)) box.setEscapeButton(QMessageBox::Cancel);
  // MB_DEFBUTTON2 makes the second button the default when there is one; with OK alone, OK stays
  // the default.
  box.setDefaultButton(buttons.value((type & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0));
  // As wide as its caption with the title bar's buttons, which a title bar
  // the program draws itself (under Wayland) would otherwise cut short.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    QFont title = box.font();
    title.setBold(true);
    const int width = QFontMetrics(title).horizontalAdvance(box.windowTitle()) +
                      4 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // A zero-height spacer, in a new bottom row spanning every column, sets the box's minimum
    // width: the bold title's width plus four title-bar heights.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  box.exec();
  // Checked first, because standardButton reports a custom button as NoButton.
  if (extraButton && box.clickedButton() == extraButton) return IDEXTRA;
  // Save and Discard answer as Yes and No, so callers handle both kinds of box the same way.
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
    case QMessageBox::Save:
      return IDYES;
    case QMessageBox::No:
    case QMessageBox::Discard:
      return IDNO;
    case QMessageBox::Retry:
      return IDRETRY;
    case QMessageBox::Cancel:
      return IDCANCEL;
    default:
      // Closed without a button: the escape button's answer, else OK.
      return buttons.contains(QMessageBox::Cancel) ? IDCANCEL
             : buttons.contains(QMessageBox::No)   ? IDNO
                                                   : IDOK;
  }
}

std::optional<std::string> BrowseForFolder(QWidget* owner, const QString& title,
                                           const std::string& first) {
  // The start folder is the given one if it is an existing directory, else the desktop, else the
  // home folder.
  QString start = QString::fromLocal8Bit(first.c_str());
  if (start.isEmpty() || !QFileInfo(start).isDir())
    start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (start.isEmpty() || !QDir(start).exists()) start = QDir::homePath();
  // The test browser receives the chosen start folder in the local 8-bit encoding.
  if (g_folderBrowser) return g_folderBrowser(title, start.toLocal8Bit().toStdString());
  const QString chosen = QFileDialog::getExistingDirectory(
      owner, title, start, DialogOptions() | QFileDialog::ShowDirsOnly);
  // Cancelling the dialog gives no value.
  if (chosen.isEmpty()) return std::nullopt;
  QString path = QDir::cleanPath(chosen);
  // The cleaned path is checked again, so only an existing directory is returned.
  if (!QFileInfo(path).isDir()) return std::nullopt;
  return path.toLocal8Bit().toStdString();
}

void SetFolderBrowserForTesting(FolderBrowser browser) { g_folderBrowser = std::move(browser); }

void SetNativeDialogs(bool native) { g_native = native; }
bool NativeDialogs() { return g_native; }

bool ShellExecuteOpen(const std::string& path, const std::string& arguments) {
  const QString file = QString::fromLocal8Bit(path.c_str());
  const QFileInfo info(file);
  // An executable file is run directly: its arguments are split by shell-like quoting rules, and
  // its own folder becomes the working directory. Any other existing path goes to the desktop's
  // handler for it, and the arguments are then ignored.
  if (info.isFile() && info.isExecutable()) {
    QStringList args;
    if (!arguments.empty())
      args = QProcess::splitCommand(QString::fromLocal8Bit(arguments.c_str()));
    return QProcess::startDetached(file, args, info.absolutePath());
  }
  if (!info.exists()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool StartProgram(const std::string& path, const std::vector<std::string>& arguments,
                  const std::string& workingDirectory) {
  const QString file = QString::fromLocal8Bit(path.c_str());
  const QFileInfo info(file);
  // Unlike ShellExecuteOpen, only executable files are accepted, and the arguments pass one per
  // entry without splitting. An empty working directory leaves the program in this process's
  // current one.
  if (path.empty() || !info.isFile() || !info.isExecutable()) return false;
  QStringList args;
  for (const std::string& a : arguments) args << QString::fromLocal8Bit(a.c_str());
  return QProcess::startDetached(info.absoluteFilePath(), args,
                                 QString::fromLocal8Bit(workingDirectory.c_str()));
}

// Each instance pushes one override cursor. Qt keeps these as a stack, so nested instances restore
// in reverse order.
CWaitCursor::CWaitCursor() : m_active(true) { QApplication::setOverrideCursor(Qt::WaitCursor); }

CWaitCursor::~CWaitCursor() { Restore(); }

// The flag makes the cursor pop only once, whether Restore is called early, called again, or
// reached from the destructor.
void CWaitCursor::Restore() {
  if (!m_active) return;
  m_active = false;
  QApplication::restoreOverrideCursor();
}
