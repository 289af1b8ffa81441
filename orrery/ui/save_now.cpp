/*
 * Saves notes, settings and places at once, and offers Retry until the save succeeds or the user
 * gives up. Each pass tries the save first. Then it checks whether asking can help: with no notes
 * folder, or with a hive failure, it returns false without a message. With no application, or
 * while the session ends, the text goes to standard error. SaveNotesNow also offers another
 * folder, and SheetOf finds the sheet around the parent so its notes views can be refreshed and
 * notesSaved can be emitted.
 */
#include "orrery/ui/save_now.h"

#include "orrery/notes/note_store.h"
#include "orrery/report/report_doc.h"
#include "orrery/res/resource.h"
#include "orrery/sky/location_store.h"
#include "orrery/ui/notes_alerts.h"
#include "orrery/ui/scd_sheet.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "platform/ui/session_end.h"
#include "platform/ui/shell.h"
#include "platform/ui/text.h"

#include <QApplication>

#include <cstdio>

namespace {

QString Title() { return ToQ(LoadString(IDS_APP_TITLE)); }

// Nobody can answer: no application, or the session is ending.
bool CannotAsk() { return !qApp || CSessionEnd::IsEnding(); }

// The main window around parent, whose views show the notes.
CScdSheet* SheetOf(QWidget* parent) {
  // Walks up the parent chain; returns null when the parent is not inside a sheet.
  for (QWidget* w = parent; w; w = w->parentWidget())
    if (auto* sheet = qobject_cast<CScdSheet*>(w)) return sheet;
  return nullptr;
}

// Asks for another notes folder and saves the changes there; false when
// the user cancelled or it failed (then told).
bool ChooseAnotherDirectory(QWidget* parent, CNoteStore& store) {
  const auto path =
      BrowseForFolder(parent, ToQ(LoadString(IDS_CHOOSE_DIRECTORY)), store.GetDirectory());
  if (!path) return false;
  std::string error;
  const bool saved = store.AdoptDirectory(*path, &error);
  // Runs whether or not the save succeeded, so the views match whatever folder the store now has.
  if (CScdSheet* sheet = SheetOf(parent)) sheet->RefreshNotesViews();
  ShowNotesDamage(parent, store);
  if (!saved)
    AfxMessageBox(parent, ToQ(LoadString(IDS_NOTES_NOT_ADOPTED)).arg(ToQ(*path), ToQ(error)),
                  MB_ICONERROR, Title());
  return saved;
}

}  // namespace

bool SaveNotesNow(QWidget* parent, CNoteStore& store, bool atExit) {
  for (;;) {
    const bool saved = store.SaveChanges();
    // Damage found during the save is told before any question about retrying.
    ShowNotesDamage(parent, store);
    if (saved) {
      if (CScdSheet* sheet = SheetOf(parent)) emit sheet->notesSaved();
      return true;
    }
    // Without readable settings there is no notes folder; the user was told.
    if (!store.HasDirectory()) return false;
    std::string files;
    for (const std::string& file : store.GetUnsavedFiles())
      files += (files.empty() ? "" : "\", \"") + file;
    // When no file is reported unsaved, the save counts as done.
    if (files.empty()) return true;
    std::string text = LoadString(atExit ? IDS_NOTES_NOT_SAVED : IDS_NOTES_NOT_SAVED_NOW);
    const size_t at = text.find("%s");
    // Only the first %s is replaced; a message without one shows no file names.
    if (at != std::string::npos) text.replace(at, 2, files);
    if (CannotAsk()) {
      std::fprintf(stderr, "Orrery: %s\n", text.c_str());
      return false;
    }
    const int answer = AfxMessageBox(parent, ToQ(text), MB_RETRYCANCEL | MB_ICONERROR, Title(),
                                     ToQ(LoadString(IDS_CHOOSE_DIRECTORY_BUTTON)));
    // IDEXTRA is the Choose Directory button; a cancelled or failed choice goes round the loop and
    // tries the save again.
    if (answer == IDEXTRA) {
      if (ChooseAnotherDirectory(parent, store)) return true;
      continue;
    }
    if (answer != IDRETRY) return false;
  }
}

bool SaveSettingsNow(QWidget* parent, CReportDoc& doc) {
  for (;;) {
    // Declared inside the loop, so each retry starts with an empty error.
    std::string error;
    if (doc.SaveSettings(&error)) return true;
    // Unreadable settings were named at start; nothing can be written then.
    if (!RegHiveFailure(HKEY_CURRENT_USER).empty() || !RegHiveFailure(HKEY_LOCAL_MACHINE).empty())
      return false;
    if (CannotAsk()) {
      std::fprintf(stderr, "Orrery: the options could not be saved: %s\n", error.c_str());
      return false;
    }
    if (AfxMessageBox(parent, ToQ(LoadString(IDS_OPTIONS_NOT_SAVED)).arg(ToQ(error)),
                      MB_RETRYCANCEL | MB_ICONERROR, Title()) != IDRETRY)
      return false;
  }
}

bool SavePlacesNow(QWidget* parent, CLocationStore& places) {
  while (!places.Save()) {
    // Places check only the machine hive, while settings check both hives.
    if (!RegHiveFailure(HKEY_LOCAL_MACHINE).empty()) return false;
    if (CannotAsk()) {
      std::fprintf(stderr, "Orrery: the places could not be saved: %s\n",
                   places.GetSaveError().c_str());
      return false;
    }
    if (AfxMessageBox(parent,
                      ToQ(LoadString(IDS_PLACE_NOT_SAVED_NOW)).arg(ToQ(places.GetSaveError())),
                      MB_RETRYCANCEL | MB_ICONERROR, Title()) != IDRETRY)
      return false;
  }
  return true;
}
