// What an import does to the notes, and what it remembers of it: for each
// event (UID and occurrence) the lines it gave each day, so that importing a
// newer version of the event replaces them and an event gone from its file
// takes them away, while a line the user changed since is never touched.
#pragma once

#include "lumen/ical/ical_import.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A day of the notes: dated, or annual (its month and day in kAnnualYear).
struct ImportDay {
  bool annual = false;
  CDateTime date;
  bool operator<(const ImportDay& o) const { return annual != o.annual ? annual : date < o.date; }
  bool operator==(const ImportDay& o) const { return annual == o.annual && date == o.date; }
};

// A line (one or more lines, CR LF between them) an import left in a day.
struct ImportRecord {
  std::string uid, occurrence;  // as ICalImport::Line has them
  std::string source;           // the file it came from ("-": standard input)
  ImportDay day;
  std::string text;  // UTF-8, CR LF
  // The user changed or removed the line since: it is left alone, and was
  // reported once.
  bool changed = false;
};

// The records as the state file holds them: a first line
// "lumen import state 1", then one line per record of tab-separated fields
// (UID, occurrence, source, "YYYY-MM-DD" or "--MM-DD" for an annual day,
// text, and "changed" as a sixth field when it is), with backslash, tab, CR
// and LF written as \\, \t, \r and \n.
std::string WriteImportState(const std::vector<ImportRecord>& records);
// A field of such a tab-separated state line, and back (nullopt for an
// escape that is not one of those four).
std::string EscapeStateField(const std::string& text);
std::optional<std::string> UnescapeStateField(const std::string& field);
// Lines that are not records (damage, a later version's fields) are left
// out: their lines are then only added to, never replaced or removed.
std::vector<ImportRecord> ReadImportState(const std::string& text);

struct ImportPlanOptions {
  std::string source;
  // Events gone from the file remove the lines they gave when it was last
  // imported from source.
  bool replace = false;
  ICalWindow window;
  size_t maxLength = 0;      // of a day's text
  std::set<size_t> leftOut;  // events (ICalImport::Line::event) not to import
};

struct ImportPlan {
  struct Change {
    ImportDay day;
    std::string text;
    std::string by;  // Replaced: the new text
  };
  std::map<ImportDay, std::string> texts;  // the days whose text changes
  std::vector<Change> added, replaced, removed;
  // Lines the user changed or removed since they were imported, the first
  // time an import finds them so: left as they are, neither removed nor
  // added again.
  std::vector<Change> kept;
  size_t present = 0;                                 // lines already there
  std::map<size_t, const ICalImport::Line*> tooLong;  // event: its line that did not fit
  std::vector<ImportRecord> records;                  // the state after the import
};

// The plan for importing in over the records of earlier imports; read
// gives a day's text as the notes hold it. Lines without a UID are only
// added. A series' occurrence outside the window stays as it is.
ImportPlan PlanImport(const ICalImport& in, const std::vector<ImportRecord>& records,
                      const ImportPlanOptions& options,
                      const std::function<std::string(const ImportDay&)>& read);

// Removes lines, a run of whole lines of text, once; false when text has no
// such run.
bool RemoveLines(std::string& text, const std::string& lines);
// Puts by in the place of the run of whole lines lines; false without one.
bool ReplaceLines(std::string& text, const std::string& lines, const std::string& by);
