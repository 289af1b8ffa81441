/*
 * Runs lumen as a child process twice: a dry run of "import ical --dry-run" on the file as soon as
 * the dialog opens, then the real import when OK is pressed. Run shows a busy caption, then starts
 * a QProcess that merges both output channels and has no input. Finished reads all output in one
 * go and turns it into list lines. Show then moves m_state to ready, done or failed and sets the
 * buttons to match. m_state decides every action: OK only works in kReady, and Cancel during
 * kImporting only asks Finished to close the dialog afterwards.
 */
#include "orrery/ui/import_dlg.h"

#include "orrery/res/resource.h"
#include "orrery/res/ui_ids.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/text.h"

#include <QFileInfo>
#include <QPushButton>

namespace {

// lumen's output is shown, never parsed: as many lines as a list can take.
const int kMaxLines = 10000;
// Each of the destructor's two waits gives the process up to a minute.
const int kWaitForImportMs = 60000;

// A line of lumen's output as the list shows it: control characters but
// tab made visible.
QString Visible(QString line) {
  // Drops the carriage return of CRLF output, so Windows-style lines end without a replacement
  // character.
  if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  for (QChar& c : line)
    if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7F ||
        (c.unicode() >= 0x80 && c.unicode() < 0xA0))
      c = QChar(0xFFFD);
  return line;
}

QStringList Lines(const QByteArray& output) {
  QStringList lines;
  const QList<QByteArray> raw = output.split('\n');
  for (int i = 0; i < raw.size(); ++i) {
    // "a\nb\n" splits into "a", "b" and "", and the trailing empty piece is dropped, giving two
    // lines. Empty output splits into one empty piece and so gives no lines at all.
    if (i + 1 == raw.size() && raw[i].isEmpty()) break;  // after the last line break
    // After 10000 lines, a 10001st line "..." is added and the rest is dropped.
    if (lines.size() == kMaxLines) {
      lines << QStringLiteral("...");
      break;
    }
    lines << Visible(QString::fromUtf8(raw[i]));
  }
  return lines;
}

}  // namespace

CImportDlg::CImportDlg(const QString& file, QWidget* parent)
    : CDialog(IDD_IMPORT, parent), m_file(file), m_lumen(DefaultLumenProgram()) {
  SetBareHelpTopics(true);
}

CImportDlg::~CImportDlg() {
  // No process, or one that has already stopped, needs no cleanup.
  if (!m_process || m_process->state() == QProcess::NotRunning) return;
  // An import gets its write channel closed and up to a minute to end by itself. A dry run is not
  // waited for.
  if (m_state == State::kImporting) {
    m_process->closeWriteChannel();
    m_process->waitForFinished(kWaitForImportMs);
  }
  // Reached for a dry run, or for an import still running after the wait. The wait after kill lets
  // the process end before the QProcess, a child of this dialog, is destroyed with it.
  m_process->kill();
  m_process->waitForFinished(kWaitForImportMs);
}

// The directory of the running module, then "lumen", then the platform's executable suffix.
QString CImportDlg::DefaultLumenProgram() {
  return ToQ(PathDirectory(GetModuleFileName()) + "lumen" + kExeSuffix);
}

// Reads the lines back from the list box; the result is empty if the list control is missing.
QStringList CImportDlg::GetLines() const {
  QStringList lines;
  if (auto* list = qobject_cast<CListBox*>(GetDlgItem(IDC_IMPORT_LIST)))
    for (int i = 0; i < list->GetCount(); ++i) lines << list->GetText(i);
  return lines;
}

bool CImportDlg::OnInitDialog() {
  EnableContextHelpButton();
  CDialog::OnInitDialog();
  // Long lines scroll rather than lose their end.
  if (auto* list = qobject_cast<CListBox*>(GetDlgItem(IDC_IMPORT_LIST))) {
    list->setTextElideMode(Qt::ElideNone);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }
  Run({QStringLiteral("import"), QStringLiteral("ical"), QStringLiteral("--dry-run"), m_file},
      State::kReading);
  return true;
}

// The running caption and an empty list are shown before anything is started. This clears the
// previous output and sets the buttons for a busy state. A lumen path that is not executable goes
// straight to kFailed, with a line naming the path, and no process is created.
void CImportDlg::Run(const QStringList& arguments, State running) {
  const QString name = QFileInfo(m_file).fileName();
  Show(running,
       ToQ(LoadString(running == State::kReading ? IDS_IMPORT_READING : IDS_IMPORT_RUNNING))
           .arg(name),
       {});
  if (!QFileInfo(m_lumen).isExecutable()) {
    Show(State::kFailed, ToQ(LoadString(IDS_IMPORT_FAILED)).arg(name),
         {ToQ(LoadString(IDS_IMPORT_NO_LUMEN)).arg(m_lumen)});
    return;
  }
  // Drops the previous run's process, which is the finished dry run when the import starts.
  // Finished has already read its output.
  delete m_process;
  m_process = new QProcess(this);
  // What lumen says on either channel, in order: the list shows it all.
  m_process->setProcessChannelMode(QProcess::MergedChannels);
  // Input from the null device means lumen gets end of input at once instead of waiting on a
  // prompt.
  m_process->setStandardInputFile(QProcess::nullDevice());
  connect(m_process, &QProcess::finished, this, &CImportDlg::Finished);
  // A process that fails to start sends no finished signal. It is routed into Finished as a crash
  // exit, and with no output, errorString becomes the only line shown.
  connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) Finished(-1, QProcess::CrashExit);
  });
  m_process->start(m_lumen, arguments);
}

void CImportDlg::Finished(int exitCode, QProcess::ExitStatus status) {
  // Acts only while a run is in progress: once Show has moved the state on, any later report is
  // dropped.
  if (!m_process || (m_state != State::kReading && m_state != State::kImporting)) return;
  const QString name = QFileInfo(m_file).fileName();
  QStringList lines = Lines(m_process->readAll());
  // Success needs both a normal exit and exit code 0; for example, exit code 1 gives kFailed.
  const bool ok = status == QProcess::NormalExit && exitCode == 0;
  if (!ok && lines.isEmpty()) lines << m_process->errorString();
  // A successful dry run leads to kReady, which enables OK. A successful import leads to kDone.
  if (m_state == State::kReading)
    Show(ok ? State::kReady : State::kFailed,
         ToQ(LoadString(ok ? IDS_IMPORT_WOULD_ADD : IDS_IMPORT_FAILED)).arg(name), lines);
  else
    Show(ok ? State::kDone : State::kFailed,
         ToQ(LoadString(ok ? IDS_IMPORT_DONE : IDS_IMPORT_FAILED)).arg(name), lines);
  // Set by a Cancel pressed during the import; the dialog closes only after its result has been
  // shown.
  if (m_closeWhenDone) EndDialog(IDCANCEL);
}

// Every change of m_state goes through here, so the caption, list, buttons and stateChanged always
// move together.
void CImportDlg::Show(State state, const QString& caption, const QStringList& lines) {
  m_state = state;
  SetDlgItemText(IDC_IMPORT_CAPTION, caption);
  if (auto* list = qobject_cast<CListBox*>(GetDlgItem(IDC_IMPORT_LIST))) {
    list->ResetContent();
    for (const QString& line : lines) list->AddString(line);
  }
  const bool busy = state == State::kReading || state == State::kImporting;
  // OK is enabled only after a successful dry run. Close is disabled only while the import runs.
  EnableDlgItem(IDC_IMPORT_OK, state == State::kReady);
  EnableDlgItem(IDC_IMPORT_CLOSE, state != State::kImporting);
  // Once imported or failed, only Close is left.
  if (auto* ok = qobject_cast<QPushButton*>(GetDlgItem(IDC_IMPORT_OK)))
    ok->setVisible(busy || state == State::kReady);
  // Labelled Cancel while a run is going or the import is still to come, and Close once done or
  // failed.
  SetDlgItemText(
      IDC_IMPORT_CLOSE,
      ToQ(LoadString(busy || state == State::kReady ? IDS_IMPORT_CANCEL : IDS_IMPORT_CLOSE)));
  emit stateChanged(state);
}

bool CImportDlg::OnCommand(unsigned id) {
  if (id == static_cast<unsigned>(IDC_IMPORT_OK)) {
    OnOK();
    return true;
  }
  if (id == static_cast<unsigned>(IDC_IMPORT_CLOSE)) {
    OnCancel();
    return true;
  }
  return CDialog::OnCommand(id);
}

void CImportDlg::OnOK() {
  // Enter pressed while the dry run is still reading, or after a failure, does nothing.
  if (m_state != State::kReady) return;
  // The same arguments as the dry run, without --dry-run.
  Run({QStringLiteral("import"), QStringLiteral("ical"), m_file}, State::kImporting);
}

void CImportDlg::OnCancel() {
  // The dialog is not ended here; Finished ends it once lumen exits.
  if (m_state == State::kImporting) {
    m_closeWhenDone = true;  // the import ends first
    return;
  }
  EndDialog(IDCANCEL);
}
