// The Calendar Account dialog: the CalDAV account that "lumen sync" keeps
// the notes in step with, and Orrery's choice to sync in the background.
// The account is tested and set up by "lumen sync setup" as a child
// process, the password handed over on its standard input: Orrery never
// stores it, and the dialog never waits for the network.
#pragma once

#include "platform/ui/dialog.h"

#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>

class CAccountDlg : public CDialog {
  Q_OBJECT
public:
  enum class State { kIdle, kTesting, kStoring };

  explicit CAccountDlg(QWidget* parent = nullptr);
  // A test or set-up under way is stopped.
  ~CAccountDlg() override;

  void SetLumenProgram(const QString& path) { m_lumen = path; }
  // How long lumen may take before it is stopped and the wait told.
  void SetTimeout(int ms) { m_timeout.setInterval(ms); }

  State GetState() const { return m_state; }
  QString GetStatus() const;

  bool OnInitDialog() override;
  bool OnCommand(unsigned id) override;
  // OK: sets up the account with what was typed, then closes; an account
  // left as stored, with no password typed, keeps it and saves the check box.
  void OnOK() override;
  // Stops what lumen is doing and closes.
  void OnCancel() override;

signals:
  void stateChanged(CAccountDlg::State state);

private:
  void Run(State state);
  void Finished(int exitCode, QProcess::ExitStatus status);
  void SetState(State state, const QString& status);
  void StopChild();

  QString m_lumen;
  QProcess* m_process = nullptr;
  QTimer m_timeout;
  State m_state = State::kIdle;
  QPointer<QWidget> m_focusBefore;  // while busy
};
