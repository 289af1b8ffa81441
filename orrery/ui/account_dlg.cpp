/*
 * Drives an account dialog that runs the lumen program as a child process and shows what it
 * reports. Run starts "sync setup" for the typed URL, adding --user when a user is given and
 * --check for a test, writes the password to its standard input and starts a timeout. Finished,
 * the timeout or Cancel return the dialog to idle with a status text. SetState keeps the inputs
 * disabled and focus on Cancel while a child runs, and a successful set-up closes the dialog.
 */
#include "orrery/ui/account_dlg.h"

#include "orrery/res/resource.h"
#include "orrery/res/ui_ids.h"
#include "orrery/ui/import_dlg.h"
#include "orrery/ui/sync_runner.h"
#include "platform/strings.h"
#include "platform/ui/text.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace {

const int kTimeoutMs = 30000;
const int kStopMs = 3000;
// Inputs disabled while lumen runs; Cancel is not among them, so it stays usable.
const int kInputs[] = {IDC_ACCOUNT_URL,  IDC_ACCOUNT_USER, IDC_ACCOUNT_PASSWORD,
                       IDC_ACCOUNT_TEST, IDC_ACCOUNT_AUTO, IDC_ACCOUNT_OK};

}  // namespace

CAccountDlg::CAccountDlg(QWidget* parent)
    : CDialog(IDD_ACCOUNT, parent), m_lumen(CImportDlg::DefaultLumenProgram()) {
  SetBareHelpTopics(true);
  m_timeout.setSingleShot(true);
  m_timeout.setInterval(kTimeoutMs);
  // A timeout after the dialog went idle is ignored; otherwise the child is stopped and the status
  // names the URL and the interval in seconds, 30 for 30000 ms.
  connect(&m_timeout, &QTimer::timeout, this, [this] {
    if (m_state == State::kIdle) return;
    StopChild();
    SetState(State::kIdle, ToQ(LoadString(IDS_ACCOUNT_TIMED_OUT))
                               .arg(GetDlgItemText(IDC_ACCOUNT_URL).trimmed())
                               .arg(m_timeout.interval() / 1000));
  });
}

CAccountDlg::~CAccountDlg() { StopChild(); }

QString CAccountDlg::GetStatus() const { return GetDlgItemText(IDC_ACCOUNT_STATUS); }

bool CAccountDlg::OnInitDialog() {
  EnableContextHelpButton();
  CDialog::OnInitDialog();
  // Typed in the box, handed to lumen, and nowhere else.
  if (auto* password = qobject_cast<QLineEdit*>(GetDlgItem(IDC_ACCOUNT_PASSWORD)))
    password->setEchoMode(QLineEdit::Password);
  if (auto* status = qobject_cast<QLabel*>(GetDlgItem(IDC_ACCOUNT_STATUS))) {
    status->setWordWrap(true);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
  // The address as typed at set-up; the calendar found from it otherwise.
  const std::string server = CSyncRunner::AccountValue("Server");
  SetDlgItemText(IDC_ACCOUNT_URL, ToQ(server.empty() ? CSyncRunner::AccountValue("Url") : server));
  SetDlgItemText(IDC_ACCOUNT_USER, ToQ(CSyncRunner::AccountValue("User")));
  CheckDlgButton(IDC_ACCOUNT_AUTO, CSyncRunner::AutoSync());
  return true;
}

bool CAccountDlg::OnCommand(unsigned id) {
  if (id == static_cast<unsigned>(IDC_ACCOUNT_TEST)) {
    // Test is ignored while a test or set-up runs.
    if (m_state == State::kIdle) Run(State::kTesting);
    return true;
  }
  if (id == static_cast<unsigned>(IDC_ACCOUNT_OK)) {
    OnOK();
    return true;
  }
  if (id == static_cast<unsigned>(IDC_ACCOUNT_CANCEL)) {
    OnCancel();
    return true;
  }
  return CDialog::OnCommand(id);
}

void CAccountDlg::OnOK() {
  if (m_state != State::kIdle) return;
  const QString url = GetDlgItemText(IDC_ACCOUNT_URL).trimmed();
  // The account counts as unchanged only with a URL matching either stored value, the stored user
  // and an empty password box; then only the check box is saved. Any change runs a set-up instead,
  // and the dialog closes from Finished once it succeeds.
  const bool unchanged =
      !url.isEmpty() && CSyncRunner::HasAccount() &&
      (FromQ(url) == CSyncRunner::AccountValue("Server") ||
       FromQ(url) == CSyncRunner::AccountValue("Url")) &&
      FromQ(GetDlgItemText(IDC_ACCOUNT_USER).trimmed()) == CSyncRunner::AccountValue("User") &&
      GetDlgItemText(IDC_ACCOUNT_PASSWORD).isEmpty();
  if (!unchanged) {
    Run(State::kStoring);
    return;
  }
  CSyncRunner::SetAutoSync(IsDlgButtonChecked(IDC_ACCOUNT_AUTO));
  EndDialog(IDOK);
}

void CAccountDlg::OnCancel() {
  // StopChild disconnects the child before stopping it, so Finished never sees this end; going
  // idle re-enables the inputs and emits stateChanged.
  StopChild();
  if (m_state != State::kIdle) SetState(State::kIdle, {});
  EndDialog(IDCANCEL);
}

void CAccountDlg::Run(State state) {
  const QString url = GetDlgItemText(IDC_ACCOUNT_URL).trimmed();
  if (url.isEmpty()) {
    SetState(State::kIdle, ToQ(LoadString(IDS_ACCOUNT_NO_URL)));
    GetDlgItem(IDC_ACCOUNT_URL)->setFocus();
    return;
  }
  // A missing URL or a lumen path that is not executable ends in idle with a message before any
  // child starts.
  if (!QFileInfo(m_lumen).isExecutable()) {
    SetState(State::kIdle, ToQ(LoadString(IDS_ACCOUNT_NO_LUMEN)).arg(m_lumen));
    return;
  }
  QStringList arguments{QStringLiteral("sync"), QStringLiteral("setup"), url};
  const QString user = GetDlgItemText(IDC_ACCOUNT_USER).trimmed();
  if (!user.isEmpty()) arguments << QStringLiteral("--user") << user;
  if (state == State::kTesting) arguments << QStringLiteral("--check");
  delete m_process;
  m_process = new QProcess(this);
  connect(m_process, &QProcess::finished, this, &CAccountDlg::Finished);
  // A child that never starts still reaches Finished, as a crash exit with code -1, so it reports
  // a failure.
  connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) Finished(-1, QProcess::CrashExit);
  });
  SetState(state,
           ToQ(LoadString(state == State::kTesting ? IDS_ACCOUNT_TESTING : IDS_ACCOUNT_STORING))
               .arg(url));
  m_timeout.start();
  m_process->start(m_lumen, arguments);
  // The password goes through the pipe, never on the command line.
  if (!user.isEmpty()) m_process->write(GetDlgItemText(IDC_ACCOUNT_PASSWORD).toUtf8() + '\n');
  // Closing the write channel ends lumen's input after the password, or at once when no user was
  // given.
  m_process->closeWriteChannel();
}

void CAccountDlg::Finished(int exitCode, QProcess::ExitStatus status) {
  // Calls after the dialog went idle, such as a late signal, are ignored.
  if (!m_process || m_state == State::kIdle) return;
  m_timeout.stop();
  const State was = m_state;
  const bool ok = status == QProcess::NormalExit && exitCode == 0;
  // Standard output is the message on success and standard error on failure; a failure with
  // nothing said shows QProcess's error text.
  const QString said = CSyncRunner::LumenMessage(ok ? m_process->readAllStandardOutput()
                                                    : m_process->readAllStandardError());
  if (!ok) {
    const unsigned text = was == State::kStoring ? IDS_ACCOUNT_NOT_STORED : IDS_ACCOUNT_FAILED;
    SetState(State::kIdle,
             ToQ(LoadString(text)).arg(said.isEmpty() ? m_process->errorString() : said));
    return;
  }
  SetState(State::kIdle, said);
  // A successful test stays open with lumen's message; a successful set-up saves the check box,
  // clears the password box and closes.
  if (was == State::kStoring) {
    CSyncRunner::SetAutoSync(IsDlgButtonChecked(IDC_ACCOUNT_AUTO));
    SetDlgItemText(IDC_ACCOUNT_PASSWORD, {});
    EndDialog(IDOK);
  }
}

void CAccountDlg::SetState(State state, const QString& status) {
  // Focus is captured only on the first busy state, so a move from one busy state to another keeps
  // the original.
  m_state = state;
  SetDlgItemText(IDC_ACCOUNT_STATUS, status);
  // Busy, the keyboard is on Cancel; then back where it was, so that Enter
  // is OK again, not Cancel.
  if (state != State::kIdle && !m_focusBefore) m_focusBefore = focusWidget();
  for (int id : kInputs) EnableDlgItem(id, state == State::kIdle);
  if (state != State::kIdle) {
    GetDlgItem(IDC_ACCOUNT_CANCEL)->setFocus();
  } else if (m_focusBefore) {
    m_focusBefore->setFocus();
    m_focusBefore = nullptr;
  }
  emit stateChanged(state);
}

void CAccountDlg::StopChild() {
  // The timer is stopped even when no child is running.
  m_timeout.stop();
  if (!m_process || m_process->state() == QProcess::NotRunning) return;
  // SIGTERM first: lumen's settings and keyring writes are each whole or not made.
  m_process->disconnect(this);
  m_process->terminate();
  // Waits up to kStopMs for lumen to end after the signal, then kills it and waits without limit.
  if (!m_process->waitForFinished(kStopMs)) {
    m_process->kill();
    m_process->waitForFinished(-1);
  }
}
