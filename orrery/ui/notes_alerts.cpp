/*
 * Turns the note store's pending read problems into messages, and watches the notes folder for
 * writes by others. ShowNotesDamage and ShowNotesReadFailures each take the store's pending
 * entries with TakeDamageReports or TakeReadFailures, so a later call sees only newer ones. While
 * the session ends they print to standard error instead of asking. CNotesWatcher links a
 * QFileSystemWatcher on the folder to a single-shot timer: every directory change restarts the
 * timer, and only its timeout runs Check, which refreshes the store. Rewatch must run again
 * whenever the store's folder changes.
 */
#include "orrery/ui/notes_alerts.h"

#include "orrery/notes/note_store.h"
#include "orrery/res/resource.h"
#include "platform/strings.h"
#include "platform/ui/ids.h"
#include "platform/ui/session_end.h"
#include "platform/ui/shell.h"
#include "platform/ui/text.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <cstdio>

namespace {
// Quiet time after the last folder change: each change restarts the timer, so a burst of changes
// leads to one Check 150 ms after the last of them.
const int kSettleMs = 150;
}

void ShowNotesDamage(QWidget* parent, CNoteStore& store) {
  for (const CNoteStore::Damage& damage : store.TakeDamageReports()) {
    // The reports were already taken from the store, so while the session ends each one is printed
    // rather than dropped.
    if (CSessionEnd::IsEnding()) {
      std::fprintf(stderr, "Orrery: the notes file '%s' could not be read; it was kept as '%s'\n",
                   damage.file.c_str(), damage.keptAs.c_str());
      continue;
    }
    const QString text =
        ToQ(LoadString(IDS_NOTES_FILE_DAMAGED)).arg(ToQ(damage.file), ToQ(damage.keptAs));
    AfxMessageBox(parent, text, MB_ICONWARNING, ToQ(LoadString(IDS_APP_TITLE)));
  }
}

bool ShowNotesReadFailures(QWidget* parent, CNoteStore& store) {
  const QString title = ToQ(LoadString(IDS_APP_TITLE));
  bool recovered = false;
  for (const CNoteStore::ReadFailure& failure : store.TakeReadFailures()) {
    if (CSessionEnd::IsEnding()) {
      std::fprintf(stderr, "Orrery: the notes file '%s' could not be read (%s)\n",
                   failure.file.c_str(), failure.reason.c_str());
      continue;
    }
    const QString file = ToQ(failure.file);
    // A failure that is not marked damaged is only told; recovery is offered for damaged files
    // alone.
    if (!failure.damaged) {
      AfxMessageBox(parent,
                    ToQ(LoadString(IDS_NOTES_FILE_UNREADABLE)).arg(file, ToQ(failure.reason)),
                    MB_ICONWARNING, title);
      continue;
    }
    if (AfxMessageBox(parent, ToQ(LoadString(IDS_NOTES_FILE_RECOVER)).arg(file),
                      MB_YESNO | MB_ICONWARNING, title) != IDYES)
      continue;
    CNoteStore::Recovery result;
    // Set once the user accepts any recovery, whatever RecoverFile returns, so the caller redraws
    // the notes views.
    recovered = true;  // a failed save still leaves the months in the store
    if (store.RecoverFile(failure.file, &result)) {
      AfxMessageBox(parent,
                    ToQ(LoadString(IDS_NOTES_RECOVERED))
                        .arg(QString::number(result.months), file, ToQ(result.keptAs)),
                    MB_ICONINFORMATION, title);
    } else {
      AfxMessageBox(parent, ToQ(LoadString(IDS_NOTES_NOT_RECOVERED)).arg(file, ToQ(result.error)),
                    MB_ICONERROR, title);
    }
  }
  return recovered;
}

// The watcher is parented to this object and is deleted with it; the timer and signals are
// connected before Rewatch, so the first folder event already reaches Check.
CNotesWatcher::CNotesWatcher(CNoteStore* store, std::function<void()> onChange, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_onChange(std::move(onChange)),
      m_watcher(new QFileSystemWatcher(this)) {
  // Single shot: changes 20 ms apart keep pushing the timeout back, and Check runs once.
  m_settle.setSingleShot(true);
  m_settle.setInterval(kSettleMs);
  connect(&m_settle, &QTimer::timeout, this, &CNotesWatcher::Check);
  // Saves rename a new file over the old one, which changes the folder.
  connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_settle.start(); });
  Rewatch();
}

void CNotesWatcher::Rewatch() {
  // Both lists are emptied first, so after a folder change the old path is no longer watched;
  // removePaths is skipped when a list is empty.
  if (!m_watcher->directories().isEmpty()) m_watcher->removePaths(m_watcher->directories());
  if (!m_watcher->files().isEmpty()) m_watcher->removePaths(m_watcher->files());
  if (!m_store || !m_store->HasDirectory()) return;
  const QString dir = ToQ(m_store->GetDirectory());
  // A configured folder that does not exist is not watched; only a later Rewatch can add it.
  if (QFileInfo(dir).isDir()) m_watcher->addPath(dir);
}

void CNotesWatcher::Check() {
  if (!m_store) return;
  // onChange runs only when Refresh returns true; a folder event that brings nothing new calls
  // nothing.
  if (m_store->Refresh() && m_onChange) m_onChange();
}
