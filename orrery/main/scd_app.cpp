#include "orrery/main/scd_app.h"

#include "orrery/app/day_check.h"
#include "orrery/report/report_doc.h"
#include "orrery/res/resource.h"
#include "orrery/res/ui_resources.h"
#include "orrery/sky/location_store.h"
#include "orrery/ui/import_dlg.h"
#include "orrery/ui/notes_alerts.h"
#include "orrery/ui/save_now.h"
#include "orrery/ui/scd_sheet.h"
#include "orrery/ui/sync_runner.h"
#include "platform/autostart.h"
#include "platform/builtin_mounts.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/ui/help.h"
#include "platform/ui/placement.h"
#include "platform/ui/session_end.h"
#include "platform/ui/shell.h"
#include "platform/ui/single_instance.h"
#include "platform/ui/text.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <sys/stat.h>

CScdApp::CScdApp(std::string profileName) : CSettingsApp(std::move(profileName)) {}

CScdApp::~CScdApp() { ExitInstance(); }

namespace {
const int kEndSessionTries = 50;
const int kFirstSyncMs = 1000;

// An autostart entry under its old name moves to the new one with the same
// command: the old one has no TryExec, and would start a removed Orrery at
// every login. A command the entry may not hold stays where it is.
void MoveOldAutostartEntry() {
  const std::string app = RunKeyApplication();
  struct stat st {};
  if (app.empty() || stat(OldAutostartEntryPath(app).c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      stat(AutostartEntryPath(app).c_str(), &st) == 0)
    return;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kRunKeyPath, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  uint8_t value[1024];
  uint32_t size = sizeof value;
  uint32_t type = 0;
  if (RegQueryValueEx(key, app, &type, value, &size) == ERROR_SUCCESS && type == REG_SZ)
    RegSetValueEx(key, app, REG_SZ, value, size);
  RegCloseKey(key);
}
}  // namespace

bool CScdApp::ClaimInstance(const QString& calendarFile) {
  if (!m_instance) {
    m_instance = std::make_unique<CSingleInstance>(QStringLiteral("lumen-almanac-orrery"));
    m_instance->onActivate = [this] {
      Activate(m_instance->ActivationToken());
      if (const QString file = m_instance->HandedFile(); !file.isEmpty()) OpenCalendarFile(file);
    };
  }
  if (!m_instance->SetHandOver(calendarFile))
    std::fprintf(stderr, "Orrery: the path '%s' is too long to hand to the Orrery that runs\n",
                 qPrintable(calendarFile));
  return m_instance->Claim();
}

std::string CScdApp::CalendarFileArgument(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].empty()) return {};
  // A number is the day number of a daily start, whatever lies in the folder.
  if (args[0].find_first_not_of("0123456789") == std::string::npos) return {};
  const QFileInfo info(QFile::decodeName(QByteArray::fromStdString(args[0])));
  if (!info.isFile() && !info.fileName().endsWith(QLatin1String(".ics"), Qt::CaseInsensitive))
    return {};
  return QFile::encodeName(info.absoluteFilePath()).toStdString();
}

void CScdApp::OpenCalendarFile(const QString& file) {
  CScdSheet* sheet = GetMainWnd();
  if (!sheet) return;
  auto* dialog = new CImportDlg(file, sheet);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &CImportDlg::stateChanged, sheet, [sheet](CImportDlg::State state) {
    if (state == CImportDlg::State::kDone) emit sheet->notesSaved();
  });
  if (!dialog->Create()) {
    delete dialog;
    return;
  }
  dialog->show();
  CSingleInstance::BringToFront(dialog, {});
}

void CScdApp::Activate(const QString& token) { CSingleInstance::BringToFront(GetMainWnd(), token); }

void CScdApp::EndSession() {
  // A modal dialog's own event loop must return before the window closes.
  if (EndModalWindow() && ++m_endTries < kEndSessionTries) {
    QTimer::singleShot(0, qApp, [this] { EndSession(); });
    return;
  }
  if (CScdSheet* sheet = GetMainWnd())
    sheet->close();
  else if (qApp)
    QCoreApplication::quit();
}

void CScdApp::ReportUnreadableSettings() {
  std::string files;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    const std::string failure = RegHiveFailure(root);
    if (!failure.empty()) files += (files.empty() ? "" : "\r\n") + failure;
  }
  if (files.empty()) return;
  std::fprintf(stderr, "Orrery: %s\n", files.c_str());
  AfxMessageBox(nullptr, ToQ(LoadString(IDS_SETTINGS_UNREADABLE)).arg(ToQ(files)), MB_ICONERROR,
                ToQ(LoadString(IDS_APP_TITLE)));
}

CScdSheet* CScdApp::GetMainWnd() const { return m_sheet.data(); }

bool CScdApp::CheckDayNumber(const std::string& commandLine, const CDateTime& now) {
  return !AlreadyStartedToday(commandLine, now);
}

bool CScdApp::InitInstance(const std::string& commandLine, const CDateTime& now, unsigned showCmd) {
  return CheckDayNumber(commandLine, now) && InitWindows(now, showCmd);
}

bool CScdApp::InitWindows(const CDateTime& now, unsigned showCmd) {
  CWaitCursor wait;
  // The menu entry's id: window managers and Wayland match windows to it.
  QGuiApplication::setDesktopFileName(QStringLiteral("example.lumen_almanac.Orrery"));
  SetUiResources(&OrreryUiResources());
  SetAppTitle(ToQ(LoadString(IDS_APP_TITLE)));
  SetHelpFilePath(FindDataFile("Lumen.hlp"));
  SetRegistryKey(IDS_REGISTRY_KEY);
  ReportUnreadableSettings();
  MoveOldAutostartEntry();
  if (!m_sessionEnd) m_sessionEnd = std::make_unique<CSessionEnd>([this] { EndSession(); });

  auto created = std::make_unique<CScdSheet>();
  if (!created->IsCreated()) return false;
  // From here on the sheet deletes itself once closed.
  CScdSheet* sheet = created.release();
  m_sheet = sheet;
  // The program ends with its main window, even while the help viewer is open.
  QObject::connect(sheet, &QObject::destroyed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  if (!sheet->RestorePosition()) ShowWindow(sheet, showCmd);
  sheet->update();
  sheet->SetDateLine(now.Format(LoadString(IDS_DATE_LINE_FORMAT).c_str()));

  m_places = std::make_unique<CLocationStore>();
  sheet->SetPlaces(m_places.get());
  m_doc = std::make_unique<CReportDoc>(m_places.get());
  sheet->SetDocument(m_doc.get());
  sheet->GetReportPage().Refresh();
  // Notes written meanwhile by lumen or another program show at once.
  m_watcher = new CNotesWatcher(
      m_doc->GetNoteStore(), [sheet] { sheet->RefreshNotesViews(); }, sheet);
  QObject::connect(sheet, &CScdSheet::notesDirectoryChanged, m_watcher.data(),
                   &CNotesWatcher::Rewatch);
  // Files that could not be read are told once the first report shows.
  QTimer::singleShot(0, sheet, [sheet] {
    if (!QApplication::activeModalWidget()) sheet->ShowNotices();
  });
  StartSync(sheet);
  return true;
}

void CScdApp::StartSync(CScdSheet* sheet) {
  if (!m_sync) m_sync = std::make_unique<CSyncRunner>();
  CSyncRunner* sync = m_sync.get();
  QObject::connect(sync, &CSyncRunner::statusChanged, sheet,
                   [sheet](const QString& status, const QString& detail) {
                     sheet->GetInfoPage().SetSyncStatus(status, detail);
                   });
  QObject::connect(sheet, &CScdSheet::notesSaved, sync, &CSyncRunner::NotesChanged);
  QObject::connect(sheet, &CScdSheet::accountChanged, sync, &CSyncRunner::Start);
  // After the first report is on the screen.
  QTimer::singleShot(kFirstSyncMs, sync, &CSyncRunner::Start);
}

void CScdApp::SaveNotesAsking() {
  m_doc->SaveSettings();
  SaveNotesNow(nullptr, *m_doc->GetNoteStore(), true);
}

void CScdApp::SavePlacesAsking() {
  while (m_places->IsModified() && !m_places->Save()) {
    const std::string error = m_places->GetSaveError();
    // Unreadable settings were named at start; nothing can be written then.
    const bool unreadable = !RegHiveFailure(HKEY_LOCAL_MACHINE).empty();
    if (CSessionEnd::IsEnding() || unreadable || !qApp) {
      if (!unreadable)
        std::fprintf(stderr, "Orrery: the places could not be saved: %s\n", error.c_str());
      break;
    }
    const QString text = ToQ(LoadString(IDS_PLACES_NOT_SAVED)).arg(ToQ(error));
    if (AfxMessageBox(nullptr, text, MB_RETRYCANCEL | MB_ICONERROR,
                      ToQ(LoadString(IDS_APP_TITLE))) != IDRETRY)
      break;
  }
  // Told and declined: the destructor must not write them behind the user's back.
  m_places->Discard();
}

int CScdApp::ExitInstance(int exitCode) {
  if (m_sync) m_sync->Stop();
  m_sync.reset();
  delete m_sheet.data();
  if (m_doc) {
    SaveNotesAsking();
    m_doc.reset();
  }
  if (m_places) {
    SavePlacesAsking();
    m_places.reset();
  }
  m_sessionEnd.reset();
  return exitCode;
}
