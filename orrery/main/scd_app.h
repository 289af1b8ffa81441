// Orrery's application object: the day-number check, the main window, the
// location store and the report document, and their order at exit.
#pragma once

#include "orrery/app/settings_store.h"
#include "platform/datetime.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class CLocationStore;
class CNotesWatcher;
class CReportDoc;
class CScdSheet;
class CSessionEnd;
class CSingleInstance;
class CSyncRunner;

class CScdApp : public CSettingsApp {
public:
  // profileName "" takes the executable's name ("Orrery").
  explicit CScdApp(std::string profileName = {});
  ~CScdApp() override;

  // False when the command line's day number is today's day of the year:
  // Orrery already started today and ends. Touches no window system.
  bool CheckDayNumber(const std::string& commandLine, const CDateTime& now);
  // The rest of start-up, with a QApplication: the window, its position or
  // showCmd, the date line, the two stores and the first report. False when
  // the window could not be created.
  bool InitWindows(const CDateTime& now, unsigned showCmd);
  bool InitInstance(const std::string& commandLine, const CDateTime& now, unsigned showCmd);
  // With a QApplication, before InitWindows: false when Orrery already runs
  // for this user; that one has been asked to come to the front, and handed
  // calendarFile to open when one is given.
  bool ClaimInstance(const QString& calendarFile = {});
  // The calendar file among the program's arguments: the one argument, made
  // absolute, when it names an existing file or ends in ".ics" and is not a
  // number; else "" (a day number, or none).
  static std::string CalendarFileArgument(const std::vector<std::string>& args);
  // Shows the Import Calendar File dialog for file over the main window:
  // what importing it would do, and the import on Import.
  void OpenCalendarFile(const QString& file);
  // Brings the main window to the front (a later start asked for it, with
  // its activation token, if any).
  void Activate(const QString& token = {});
  // The session ends (a signal, the session manager): open dialogs close,
  // keeping what was typed, and the window closes as at Close, so that
  // everything is saved as at a normal exit, without questions.
  void EndSession();
  // Closes what is left of the window, saves the notes (asking to retry
  // when a file cannot be written), deletes the document and then the
  // location store. Returns exitCode.
  int ExitInstance(int exitCode = 0);

  CScdSheet* GetMainWnd() const;
  CReportDoc* GetDocument() const { return m_doc.get(); }
  CLocationStore* GetPlaces() const { return m_places.get(); }
  CSyncRunner* GetSyncRunner() const { return m_sync.get(); }

private:
  void SaveNotesAsking();
  // The background sync, tied to the window's notes and status.
  void StartSync(CScdSheet* sheet);
  // Saves the places set in this run, asking to retry when they cannot be.
  void SavePlacesAsking();
  // One message naming each settings file that cannot be read.
  void ReportUnreadableSettings();

  // ExitInstance ends them in order: the sheet (which deletes itself when
  // closed), then the document, then the places the document reads.
  std::unique_ptr<CLocationStore> m_places;
  std::unique_ptr<CReportDoc> m_doc;
  std::unique_ptr<CSingleInstance> m_instance;
  std::unique_ptr<CSessionEnd> m_sessionEnd;
  QPointer<CNotesWatcher> m_watcher;
  // Ended first at exit: a sync under way finishes or stops before the
  // notes are saved.
  std::unique_ptr<CSyncRunner> m_sync;
  int m_endTries = 0;
  QPointer<CScdSheet> m_sheet;
};
