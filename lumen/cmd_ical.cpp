// lumen export ical, lumen import ical.
#include "common/version.h"
#include "lumen/args.h"
#include "lumen/commands.h"
#include "lumen/ical/ical_export.h"
#include "lumen/ical/ical_import.h"
#include "lumen/ical/ical_text.h"
#include "lumen/output.h"
#include "lumen/store_access.h"
#include "orrery/notes/use_note.h"
#include "platform/charset.h"
#include "platform/file.h"
#include "platform/winapp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <sys/stat.h>

namespace {

constexpr const char* kCalendarSection = "Calendar";
constexpr const char* kIdEntry = "Id";
constexpr unsigned kExportFileMode = 0600;  // as the notes files

// What the UIDs of the exported events are made from: the identifier given
// with --calendar-id (then stored), else the stored one, else the one every
// profile shares. Earlier versions stored one made at random; it is kept, so
// that calendars which imported their exports are updated, not doubled.
constexpr const char* kSharedCalendarId = "notes";
constexpr size_t kMaxCalendarIdLength = 64;

bool IsCalendarId(const std::string& id) {
  return !id.empty() && id.size() <= kMaxCalendarIdLength &&
         id.find_first_not_of(
             "0123456789abcdefghijklmnopqrstuvwxyz"
             "ABCDEFGHIJKLMNOPQRSTUVWXYZ._-") == std::string::npos;
}

std::string CalendarId(const Args& args) {
  CWinApp* app = AfxGetApp();
  if (args.Has("--calendar-id")) {
    const std::string id = args.Get("--calendar-id");
    if (!IsCalendarId(id))
      throw UsageError("--calendar-id takes 1 to 64 letters, digits, '.', '_' or '-', not '" + id +
                       "'");
    if (!app || !app->WriteProfileString(kCalendarSection, kIdEntry, id))
      std::fprintf(stderr,
                   "lumen export ical: the calendar identifier could not be stored; give "
                   "--calendar-id again at the next export\n");
    return id;
  }
  const std::string stored =
      app ? app->GetProfileString(kCalendarSection, kIdEntry) : std::string();
  return IsCalendarId(stored) ? stored : kSharedCalendarId;
}

// A note's text for the terminal, its later lines indented under the first.
std::string Shown(const std::string& note) {
  const std::string text = TextFor(stdout, note);
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    shown += c;
    if (c == '\n') shown += "    ";
  }
  return shown;
}

const char* Plural(size_t n, const char* one, const char* many) { return n == 1 ? one : many; }

}  // namespace

int RunExportICal(const CommandArgs& argv) {
  const Args args(argv, {{"--from", true}, {"--to", true}, {"--calendar-id", true}}, 0, 1);
  CNoteStore store;
  MoveTo(store, CDateTime::GetCurrentTime().GetDate());
  std::vector<int> years;
  for (int year : store.GetNoteYears())
    if (CDateTime(year, 1, 1).IsValid()) years.push_back(year);
  const int today = CDateTime::GetCurrentTime().GetYear();
  const CDateTime from = args.Has("--from")
                             ? ParseDate(args.Get("--from"), "--from")
                             : CDateTime(years.empty() ? today : years.front(), 1, 1);
  const CDateTime to = args.Has("--to") ? ParseDate(args.Get("--to"), "--to")
                                        : CDateTime(years.empty() ? today : years.back(), 12, 31);
  if (to < from) throw UsageError("--to lies before --from");
  const std::string calendarId = CalendarId(args);

  ICalExport notes;
  notes.firstYear = from.GetYear();
  for (int year : years)
    if (year >= from.GetYear() && year <= to.GetYear())
      AddYearNotes(notes, year, store.GetYearNotes(year), store.GetAnnualNotes(), from, to);
  AddAnnualNotes(notes, store.GetAnnualNotes());
  ReportReadFailures(store);

  const std::string text = WriteICalendar(
      notes, calendarId, "-//Lumen Almanac//lumen " LUMEN_VERSION "//EN", std::time(nullptr));
  if (args.Positional().empty() || args.Positional()[0] == "-") {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  // Replaced whole: a calendar that reads the file never sees half of it.
  const std::string& file = args.Positional()[0];
  struct stat st {};
  if (stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    throw Failure("'" + file + "' is not a file");
  if (const int error = ReplaceFileContent(file, text, kExportFileMode))
    throw Failure("cannot write '" + file + "': " + std::strerror(error));
  std::printf("Exported %zu dated %s and %zu annual %s from %s to %s into '%s'.\n",
              notes.dated.size(), Plural(notes.dated.size(), "note", "notes"), notes.annual.size(),
              Plural(notes.annual.size(), "note", "notes"), from.Format("%Y-%m-%d").c_str(),
              to.Format("%Y-%m-%d").c_str(), file.c_str());
  return 0;
}

int RunImportICal(const CommandArgs& argv) {
  const Args args(argv, {{"--dry-run", false}, {"--from", true}, {"--to", true}}, 1, 1);
  const bool dryRun = args.Has("--dry-run");
  const std::string& file = args.Positional()[0];
  ICalWindow window = DefaultICalWindow();
  if (args.Has("--from")) window.from = ParseDate(args.Get("--from"), "--from");
  if (args.Has("--to")) window.to = ParseDate(args.Get("--to"), "--to");
  if (window.to < window.from) throw UsageError("--to lies before --from");
  ICalImport content;
  std::string error;
  if (!ReadICalendar(ReadFileArgument(file, kICalMaxFileBytes), &content, &error, window))
    throw Failure("'" + file + "': " + TextFor(stderr, error) + "; nothing was changed");

  CNoteStore store;
  const CDateTime today = CDateTime::GetCurrentTime().GetDate();
  MoveTo(store, today);
  // "annual MM-DD" or "YYYY-MM-DD", for the list of changes.
  auto day = [](bool annual, const CDateTime& date) {
    return annual ? "annual " + date.Format("%m-%d") : date.Format("%Y-%m-%d");
  };
  // Annual notes go on their day in this year (29 February in a leap year).
  auto annualDay = [&](const CDateTime& date) {
    const CDateTime here(today.GetYear(), date.GetMonth(), date.GetDay());
    return here.IsValid() ? here : date;
  };
  // The annual lines first, then the dated ones a year at a time.
  std::vector<const ICalImport::Line*> annualLines;
  std::map<int, std::vector<const ICalImport::Line*>> yearLines;
  for (const ICalImport::Line& line : content.lines)
    (line.annual ? annualLines : yearLines[line.date.GetYear()]).push_back(&line);

  // Each day's text is read once and grows in memory. An event whose line
  // would make a day's text too long adds nothing anywhere: the lines are
  // planned again without it until every line fits.
  using DayKey = std::pair<bool, CDateTime>;  // annual, the store's date
  struct Plan {
    std::map<DayKey, NoteLines> days;
    std::map<size_t, const ICalImport::Line*> tooLong;  // event: its line that did not fit
    std::string annualChanges;
    std::map<int, std::string> yearChanges;
    size_t added = 0, present = 0;
  };
  std::map<size_t, const ICalImport::Line*> left;  // events left out
  auto plan = [&](Plan& p) {
    auto add = [&](const ICalImport::Line& line, std::string& changes) {
      if (left.count(line.event)) return;
      const DayKey key(line.annual, line.annual ? annualDay(line.date) : line.date);
      auto at = p.days.find(key);
      if (at == p.days.end()) {
        store.SetDate(key.second);
        at =
            p.days.emplace(key, NoteLines(key.first ? store.GetAnnualText() : store.GetDatedText()))
                .first;
      }
      switch (at->second.Append(line.text, kMaxNoteLength)) {
        case NoteLines::Result::kAdded:
          ++p.added;
          changes += "  " + day(line.annual, line.date) + ": " + Shown(line.text) + "\n";
          break;
        case NoteLines::Result::kPresent:
          ++p.present;
          break;
        case NoteLines::Result::kTooLong:
          p.tooLong.emplace(line.event, &line);
          break;
      }
    };
    for (const ICalImport::Line* line : annualLines) add(*line, p.annualChanges);
    for (const auto& [year, lines] : yearLines)
      for (const ICalImport::Line* line : lines) add(*line, p.yearChanges[year]);
  };
  Plan planned;
  for (plan(planned); !planned.tooLong.empty(); plan(planned)) {
    left.insert(planned.tooLong.begin(), planned.tooLong.end());
    planned = Plan();
  }
  for (const auto& [event, line] : left)
    content.skipped.push_back({line->summary, line->when,
                               "would make the notes of " + day(line->annual, line->date) +
                                   " longer than " + ByteCount(kMaxNoteLength) +
                                   ", the most a day holds"});

  size_t flagged = 0;
  std::map<int, std::vector<const ICalImport::Flag*>> yearFlags;
  std::string annualFlagChanges;
  auto addFlag = [&](const ICalImport::Flag& flag, std::string& changes) {
    if ((flag.annual ? store.GetAnnualRemind() : store.GetDatedRemind()) != 0) return;
    flag.annual ? store.SetAnnualRemind(1) : store.SetDatedRemind(1);
    ++flagged;
    changes += "  " + day(flag.annual, flag.date) + ": remind in advance\n";
  };
  // The days of one kind (and, dated, of one year) into the store.
  auto write = [&](bool annual, int year) {
    const DayKey first(annual, CDateTime(annual ? 100 : year, 1, 1));  // keys are valid dates
    for (auto at = planned.days.lower_bound(first); at != planned.days.end(); ++at) {
      const auto& [key, lines] = *at;
      if (key.first != annual || (!annual && key.second.GetYear() != year)) break;
      store.SetDate(key.second);
      if ((annual ? store.GetAnnualText() : store.GetDatedText()) == lines.text()) continue;
      annual ? store.SetAnnualText(lines.text()) : store.SetDatedText(lines.text());
    }
  };
  write(true, 0);
  for (const ICalImport::Flag& flag : content.flags) {
    if (left.count(flag.event)) continue;
    if (flag.annual) {
      store.SetDate(annualDay(flag.date));
      addFlag(flag, annualFlagChanges);
    }
  }
  std::set<int> years;
  for (const auto& [year, lines] : yearLines) years.insert(year);
  for (const ICalImport::Flag& flag : content.flags)
    if (!flag.annual && !left.count(flag.event)) {
      years.insert(flag.date.GetYear());
      yearFlags[flag.date.GetYear()].push_back(&flag);
    }

  std::string changes = planned.annualChanges + annualFlagChanges;
  std::string saved;
  auto finishYear = [&](const std::string& what) {
    if (dryRun) {
      store.DiscardChanges();
    } else if (!store.SaveChanges()) {
      const std::string why = store.GetSaveError();
      Fail(store, "the notes" + what + " could not be saved in '" + store.GetDirectory() + "'" +
                      (why.empty() ? "" : ": " + why) +
                      (saved.empty() ? "" : "; those of " + saved + " were saved"));
    } else {
      ReportDamage(store);
    }
  };
  for (int year : years) {
    write(false, year);
    changes += planned.yearChanges[year];
    for (const ICalImport::Flag* flag : yearFlags[year]) {
      store.SetDate(flag->date);
      addFlag(*flag, changes);
    }
    finishYear(" of " + std::to_string(year));
    saved += (saved.empty() ? "" : ", ") + std::to_string(year);
  }
  if (years.empty()) finishYear("");
  ReportReadFailures(store);

  const size_t added = planned.added, present = planned.present;
  if (!changes.empty()) std::printf("%s\n%s", dryRun ? "Would add:" : "Added:", changes.c_str());
  if (!content.skipped.empty()) {
    std::printf("Skipped:\n");
    for (const ICalImport::Skipped& s : content.skipped)
      PrintText("  " + s.when + " \"" + FirstLine(s.summary) + "\": " + s.reason);
  }
  if (!content.series.empty()) {
    std::printf("Repeating, from %s to %s:\n", window.from.Format("%Y-%m-%d").c_str(),
                window.to.Format("%Y-%m-%d").c_str());
    for (const ICalImport::Series& s : content.series)
      PrintText("  " + s.when + " \"" + FirstLine(s.summary) +
                "\": " + std::to_string(s.occurrences) + " " +
                Plural(s.occurrences, "occurrence", "occurrences"));
  }
  const size_t others = std::count_if(content.skipped.begin(), content.skipped.end(),
                                      [](const ICalImport::Skipped& s) { return !s.event; });
  const size_t events = content.skipped.size() - others;
  std::string skipped = std::to_string(events) + " " + Plural(events, "event", "events");
  if (others)
    skipped += " and " + std::to_string(others) + " other " + Plural(others, "entry", "entries");
  std::printf("%s%zu %s and %zu remind %s %s, %zu already there, %s skipped.\n",
              dryRun ? "Dry run: " : "", added, Plural(added, "note", "notes"), flagged,
              Plural(flagged, "flag", "flags"), dryRun ? "would be added" : "added", present,
              skipped.c_str());
  if (dryRun) std::printf("Nothing was written.\n");
  return 0;
}
