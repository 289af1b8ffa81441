/*
 * Runs "lumen sync" as a child process, one at a time, driven by two single-shot timers: a delay
 * timer whose timeout calls Start, and a watchdog that terminates a run that lasts too long. Start
 * and NotesChanged do nothing once Stop has run, or when the profile's Sync section has no Url or
 * AutoSync is off. A request made while a run is under way only sets m_again, and Finished then
 * schedules one more run after the delay. Finished turns the exit into a status line and detail
 * text, condensing failures from lumen's error output, and emits statusChanged.
 */
#include "orrery/ui/sync_runner.h"

#include "orrery/res/resource.h"
#include "orrery/ui/import_dlg.h"
#include "platform/datetime.h"
#include "platform/strings.h"
#include "platform/ui/text.h"
#include "platform/winapp.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Profile section that holds Url, Server, User and AutoSync.
const char kSection[] = "Sync";
// Default wait between a notes change and its sync; SetDelay replaces it per runner.
const int kDelayMs = 5000;
// lumen's own network timeouts end a sync long before this.
const int kWatchdogMs = 180000;
// Grace Stop gives after terminate before it kills the process.
const int kStopMs = 3000;
// Longest reason kept; a longer one becomes its first 97 characters plus "...".
const int kMaxReason = 100;

// When set, runners constructed afterwards use this program instead of
// CImportDlg::DefaultLumenProgram.
QString g_defaultLumen;

}  // namespace

CSyncRunner::CSyncRunner(QObject* parent)
    : QObject(parent),
      m_lumen(g_defaultLumen.isEmpty() ? CImportDlg::DefaultLumenProgram() : g_defaultLumen) {
  m_delay.setSingleShot(true);
  m_delay.setInterval(kDelayMs);
  connect(&m_delay, &QTimer::timeout, this, &CSyncRunner::Start);
  m_watchdog.setSingleShot(true);
  m_watchdog.setInterval(kWatchdogMs);
  // Setting m_timedOut makes Finished report "no answer within 180 seconds" instead of parsing
  // lumen's error output; the terminate itself leads to the finished signal.
  connect(&m_watchdog, &QTimer::timeout, this, [this] {
    if (!IsRunning()) return;
    m_timedOut = true;
    m_process->terminate();
  });
}

CSyncRunner::~CSyncRunner() { Stop(); }

void CSyncRunner::SetDefaultLumenProgramForTesting(const QString& path) { g_defaultLumen = path; }

std::string CSyncRunner::AccountValue(const char* entry) {
  CWinApp* app = AfxGetApp();
  // Without an application object every value reads as empty, so HasAccount is false.
  return app ? app->GetProfileString(kSection, entry) : std::string();
}

bool CSyncRunner::HasAccount() { return !AccountValue("Url").empty(); }

bool CSyncRunner::AutoSync() {
  CWinApp* app = AfxGetApp();
  return app && app->GetProfileInt(kSection, "AutoSync", 0) != 0;
}

bool CSyncRunner::SetAutoSync(bool on) {
  CWinApp* app = AfxGetApp();
  return app && app->WriteProfileInt(kSection, "AutoSync", on ? 1 : 0);
}

// Returns the first line that is not blank after trimming and removing the prefix, e.g. "lumen
// sync: server unreachable: timeout" gives "server unreachable: timeout"; a line holding only the
// prefix is skipped.
QString CSyncRunner::LumenMessage(const QByteArray& output) {
  // "lumen sync: what failed: detail"
  static const QRegularExpression program(QStringLiteral("^lumen[-a-z ]*: "));
  for (const QByteArray& raw : output.split('\n')) {
    QString line = QString::fromUtf8(raw).trimmed();
    line.remove(program);
    if (!line.isEmpty()) return line;
  }
  return {};
}

// Only a trailing parenthesis is removed: "upload failed (Connection reset by peer)" becomes
// "upload failed", while "upload failed (404)" keeps its three-digit code.
QString CSyncRunner::Reason(const QByteArray& errorOutput) {
  QString line = LumenMessage(errorOutput);
  if (line.startsWith(QLatin1String("server unreachable")))
    return QStringLiteral("server unreachable");
  if (line.startsWith(QLatin1String("TLS:")))
    return QStringLiteral("TLS: the connection could not be secured");
  // The library's words in parentheses go; a status code stays.
  static const QRegularExpression detail(QStringLiteral(" \\((?![0-9]{3}\\))[^()]*\\)$"));
  line.remove(detail);
  if (line.size() > kMaxReason) line = line.left(kMaxReason - 3) + QStringLiteral("...");
  return line;
}

bool CSyncRunner::IsRunning() const {
  return m_process && m_process->state() != QProcess::NotRunning;
}

// Stopping the delay keeps a pending change-triggered sync from running a second time after this
// one.
void CSyncRunner::Start() {
  if (m_stopped || !HasAccount() || !AutoSync()) return;
  m_delay.stop();
  if (IsRunning()) {
    m_again = true;
    return;
  }
  Run();
}

void CSyncRunner::NotesChanged() {
  // Each change restarts the delay timer, so a burst of changes gives one sync a delay after the
  // last of them.
  if (m_stopped || !HasAccount() || !AutoSync()) return;
  if (IsRunning())
    m_again = true;
  else
    m_delay.start();
}

void CSyncRunner::Run() {
  delete m_process;
  m_process = new QProcess(this);
  // lumen reads end-of-file instead of waiting on the parent's input.
  m_process->setStandardInputFile(QProcess::nullDevice());
  m_timedOut = false;
  connect(m_process, &QProcess::finished, this, &CSyncRunner::Finished);
  connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    // A program that fails to start never emits finished, so the failure is reported through
    // Finished here.
    if (error == QProcess::FailedToStart) Finished(-1, QProcess::CrashExit);
  });
  m_watchdog.start();
  m_process->start(m_lumen, {QStringLiteral("sync")});
}

// Failure reasons are tried in order: watchdog timeout, Stop, a lumen path that is not executable,
// then lumen's own message; an empty result falls back to QProcess's error string.
void CSyncRunner::Finished(int exitCode, QProcess::ExitStatus status) {
  if (!m_process) return;
  m_watchdog.stop();
  const QByteArray out = m_process->readAllStandardOutput();
  const QByteArray err = m_process->readAllStandardError();
  if (status == QProcess::NormalExit && exitCode == 0) {
    m_status = ToQ(LoadString(IDS_SYNC_DONE)).arg(ToQ(CDateTime::GetCurrentTime().Format("%H:%M")));
    m_detail = QString::fromUtf8(out).trimmed();
  } else {
    QString reason;
    if (m_timedOut)
      reason = QStringLiteral("no answer within %1 seconds").arg(kWatchdogMs / 1000);
    else if (m_stopped)
      reason = QStringLiteral("stopped");
    else if (!QFileInfo(m_lumen).isExecutable())
      reason = QStringLiteral("%1 is missing").arg(m_lumen);
    else
      reason = Reason(err);
    if (reason.isEmpty()) reason = m_process->errorString();
    m_status = ToQ(LoadString(IDS_SYNC_FAILED)).arg(reason);
    m_detail = QString::fromUtf8(err).trimmed();
  }
  // Finished may come twice (an error, then the end); it is told once.
  m_process->deleteLater();
  // Clearing m_process makes IsRunning false and turns a second delivery into a no-op.
  m_process = nullptr;
  emit statusChanged(m_status, m_detail);
  if (m_again && !m_stopped) {
    m_again = false;
    m_delay.start();
  }
}

// m_stopped is set first and never cleared, so a Finished reached while waiting here reports
// "stopped" and schedules no further run. After kill the wait has no limit.
void CSyncRunner::Stop(int waitMs) {
  m_stopped = true;
  m_delay.stop();
  m_watchdog.stop();
  if (!IsRunning()) return;
  QProcess* process = m_process;
  if (!process->waitForFinished(waitMs)) {
    process->terminate();
    if (!process->waitForFinished(kStopMs)) {
      process->kill();
      process->waitForFinished(-1);
    }
  }
}
