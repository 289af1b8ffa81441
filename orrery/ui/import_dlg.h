// The Import Calendar File dialog: what importing an iCalendar file would
// do to the notes, as lumen's dry run lists it line by line, and the import
// itself on Import. lumen runs as a child process beside Orrery; the dialog
// never waits for it.
#pragma once

#include "platform/ui/dialog.h"

#include <QProcess>
#include <QString>
#include <QStringList>

class CImportDlg : public CDialog {
  Q_OBJECT
public:
  enum class State { kReading, kReady, kFailed, kImporting, kDone };

  // file: the calendar file, an absolute path.
  explicit CImportDlg(const QString& file, QWidget* parent = nullptr);
  // An import under way is let finish: the notes must not be left half
  // imported.
  ~CImportDlg() override;

  // The lumen program run: by default the one beside the running program.
  static QString DefaultLumenProgram();
  void SetLumenProgram(const QString& path) { m_lumen = path; }

  State GetState() const { return m_state; }
  // The lines the list shows.
  QStringList GetLines() const;

  bool OnInitDialog() override;
  bool OnCommand(unsigned id) override;
  // Enter: Import, once the dry run has succeeded.
  void OnOK() override;
  // Cancel, Close, Esc and the close box end the dialog, a dry run with it;
  // an import is let finish first.
  void OnCancel() override;
  void OnEndSession() override { OnCancel(); }

signals:
  void stateChanged(CImportDlg::State state);

private:
  void Run(const QStringList& arguments, State running);
  void Finished(int exitCode, QProcess::ExitStatus status);
  void Show(State state, const QString& caption, const QStringList& lines);

  QString m_file;
  QString m_lumen;
  QProcess* m_process = nullptr;
  State m_state = State::kReading;
  bool m_closeWhenDone = false;
};
