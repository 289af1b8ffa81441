// Background sync of the notes with the calendar account: "lumen sync" run
// as a child process at start and a few seconds after the notes changed,
// one at a time. Orrery never waits for the network; the notes watcher
// shows what the sync wrote.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <string>

class CSyncRunner : public QObject {
  Q_OBJECT
public:
  explicit CSyncRunner(QObject* parent = nullptr);
  // Stops a sync under way as Stop does.
  ~CSyncRunner() override;

  // A value of the account lumen stored (Sync\Url, Server, User).
  static std::string AccountValue(const char* entry);
  // A calendar account is set up (Sync\Url).
  static bool HasAccount();
  // Orrery's own choice to sync at start and after changes (Sync\AutoSync).
  static bool AutoSync();
  static bool SetAutoSync(bool on);
  // lumen's first line of output, without the program's name before it.
  static QString LumenMessage(const QByteArray& output);
  // What failed, from lumen's error output: its first message without the
  // program's name and without the library's detail in parentheses.
  static QString Reason(const QByteArray& errorOutput);

  // The lumen program run; by default the one beside the running program.
  void SetLumenProgram(const QString& path) { m_lumen = path; }
  static void SetDefaultLumenProgramForTesting(const QString& path);
  // The wait after a change before the sync; later changes restart it.
  void SetDelay(int ms) { m_delay.setInterval(ms); }

  // A sync now, when an account is set up and AutoSync is on; one under way
  // is followed by another.
  void Start();
  // The notes changed: a sync after the delay, under the same conditions.
  void NotesChanged();
  bool IsRunning() const;
  // "Synced HH:MM", "Sync failed: reason", or "" before the first sync.
  QString GetStatus() const { return m_status; }
  // lumen's own words about the last sync.
  QString GetDetail() const { return m_detail; }

  // At exit: a sync under way gets waitMs to finish, then is asked to stop
  // (SIGTERM; its files are written whole or not at all) and, failing that,
  // killed. Nothing starts afterwards.
  void Stop(int waitMs = 3000);

signals:
  void statusChanged(const QString& status, const QString& detail);

private:
  void Run();
  void Finished(int exitCode, QProcess::ExitStatus status);

  QString m_lumen;
  QProcess* m_process = nullptr;
  QTimer m_delay;
  QTimer m_watchdog;
  bool m_again = false;
  bool m_stopped = false;
  bool m_timedOut = false;
  QString m_status;
  QString m_detail;
};
