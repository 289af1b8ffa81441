/*
 * Turns problems of the notes store into one report. Fail prints the damage reports, discards the
 * store's unsaved changes and throws Failure; FailSave and MoveTo build their messages from the
 * save error or the settings hive's failure before calling it.
 */
#include "lumen/store_access.h"

#include "lumen/args.h"
#include "platform/registry.h"

#include <cstdio>

void ReportDamage(CNoteStore& store) {
  for (const CNoteStore::Damage& d : store.TakeDamageReports())
    std::fprintf(stderr, "lumen: the notes file '%s' could not be read; it was kept as '%s'\n",
                 d.file.c_str(), d.keptAs.c_str());
}

void Fail(CNoteStore& store, const std::string& message) {
  ReportDamage(store);
  store.DiscardChanges();
  throw Failure(message);
}

void FailSave(CNoteStore& store) {
  const std::string why = store.GetSaveError();
  Fail(store, "the notes could not be saved in '" + store.GetDirectory() + "'" +
                  (why.empty() ? "" : ": " + why));
}

void MoveTo(CNoteStore& store, const CDateTime& date) {
  if (!store.HasDirectory()) {
    const std::string why = RegHiveFailure(HKEY_CURRENT_USER);
    Fail(store, "there is no notes folder: the settings cannot be read" +
                    (why.empty() ? "" : " (" + why + ")"));
  }
  store.SetDate(date);
  // SetDate can save the notes of the year being left, so a failed save is caught here.
  if (store.SaveFailed())
    Fail(store, "the notes in '" + store.GetDirectory() + "' cannot be saved" +
                    (store.GetSaveError().empty() ? "" : ": " + store.GetSaveError()));
}
