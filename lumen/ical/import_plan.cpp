/*
 * Plans what importing calendar lines does to the notes' day texts, and stores the import records
 * as a tab-separated state text. PlanImport reads each touched day once through read and edits
 * copies of the texts. It matches the file's lines to earlier records by UID and occurrence, so
 * that it keeps, replaces or removes what those records gave. It then appends the lines that are
 * left through NoteLines, and reports only the days whose text ends up different. RemoveLines and
 * ReplaceLines act on runs of whole CR LF lines found by FindRun. WriteImportState and
 * ReadImportState round-trip the records, and the reader skips any line it cannot parse.
 */
#include "lumen/ical/import_plan.h"

#include "lumen/ical/ical_text.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <optional>

namespace {

// ReadImportState compares the first line with this exactly; any other first line gives no
// records.
constexpr const char* kStateHeader = "lumen import state 1";
const std::string kBreak = "\r\n";

using Key = std::pair<std::string, std::string>;  // UID, occurrence

// Where lines stands in text as a run of whole lines, or npos.
size_t FindRun(const std::string& text, const std::string& lines) {
  // An empty run would match anywhere, so it counts as not found.
  if (lines.empty()) return std::string::npos;
  // Searching again from pos + 1 skips a match inside a longer line. For "xab\r\nab" and "ab", the
  // hit at 1 has no break before it, and the hit at 5 is returned.
  for (size_t pos = text.find(lines); pos != std::string::npos; pos = text.find(lines, pos + 1)) {
    const size_t end = pos + lines.size();
    const bool starts = pos == 0 || (pos >= 2 && text.compare(pos - 2, 2, kBreak) == 0);
    const bool ends = end == text.size() || text.compare(end, 2, kBreak) == 0;
    if (starts && ends) return pos;
  }
  return std::string::npos;
}

}  // namespace

// Keeps tab, CR and LF out of a field, so that ReadImportState's split on tabs and LF holds.
// "a<TAB>b" is written as a, backslash, t, b.
std::string EscapeStateField(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::optional<std::string> UnescapeStateField(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    // A backslash as the field's last character has nothing to escape.
    if (++i == field.size()) return std::nullopt;
    switch (field[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

namespace {

// An annual day is written without its year, which ParseDay restores as kAnnualYear.
std::string DayText(const ImportDay& day) {
  return day.annual ? day.date.Format("--%m-%d") : day.date.Format("%Y-%m-%d");
}

std::optional<ImportDay> ParseDay(const std::string& text) {
  int year = 0, month = 0, day = 0;
  char end = 0;
  ImportDay d;
  // The trailing %c is converted only when characters follow the date, so a count of 2 (or 3
  // below) together with the fixed length means nothing followed. "--1-234" gives 3 and is
  // refused.
  if (text.size() == 7 && std::sscanf(text.c_str(), "--%2d-%2d%c", &month, &day, &end) == 2) {
    d.annual = true;
    year = kAnnualYear;
  } else if (text.size() != 10 ||
             std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &end) != 3) {
    return std::nullopt;
  }
  d.date = CDateTime(year, month, day);
  // A date CDateTime does not take as valid, such as the 30th of February, gives nullopt.
  if (!d.date.IsValid()) return std::nullopt;
  return d;
}

ImportDay DayOf(const ICalImport::Line& line) { return {line.annual, line.date}; }

// A new record always starts unchanged and takes the source of this import, not the line's.
ImportRecord RecordOf(const ICalImport::Line& line, const std::string& source) {
  return {line.uid, line.occurrence, source, DayOf(line), line.text, false};
}

}  // namespace

// Only the first run of whole lines goes. A run with text after it takes its following CR LF
// along: removing "a" from "a\r\nb" leaves "b". A run that ends the text takes the CR LF before
// it: removing "b" leaves "a".
bool RemoveLines(std::string& text, const std::string& lines) {
  const size_t pos = FindRun(text, lines);
  if (pos == std::string::npos) return false;
  const size_t end = pos + lines.size();
  if (end < text.size())
    text.erase(pos, end + kBreak.size() - pos);  // with the break after it
  else
    text.erase(pos >= kBreak.size() ? pos - kBreak.size() : pos);  // or the one before
  return true;
}

// Only the first run is replaced; the breaks around it stay, and by may itself hold CR LF.
bool ReplaceLines(std::string& text, const std::string& lines, const std::string& by) {
  const size_t pos = FindRun(text, lines);
  if (pos == std::string::npos) return false;
  text.replace(pos, lines.size(), by);
  return true;
}

// One LF-ended line per record, in the given order. Day fields need no escaping, because DayText
// writes no tab or LF.
std::string WriteImportState(const std::vector<ImportRecord>& records) {
  std::string out = std::string(kStateHeader) + "\n";
  for (const ImportRecord& r : records)
    out += EscapeStateField(r.uid) + "\t" + EscapeStateField(r.occurrence) + "\t" +
           EscapeStateField(r.source) + "\t" + DayText(r.day) + "\t" + EscapeStateField(r.text) +
           (r.changed ? "\tchanged\n" : "\n");
  return out;
}

std::vector<ImportRecord> ReadImportState(const std::string& text) {
  std::vector<ImportRecord> records;
  size_t pos = text.find('\n');
  if (pos == std::string::npos || text.compare(0, pos, kStateHeader) != 0) return records;
  // A last line without LF is still read.
  for (++pos; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> fields;
    // from <= end lets an empty last field count: "a<TAB>" splits into "a" and "".
    for (size_t from = pos; from <= end;) {
      size_t tab = text.find('\t', from);
      if (tab == std::string::npos || tab > end) tab = end;
      fields.push_back(text.substr(from, tab - from));
      from = tab + 1;
    }
    pos = end + 1;
    // Five fields, or six when the sixth is "changed"; any other shape is skipped.
    if (fields.size() != 5 && (fields.size() != 6 || fields[5] != "changed")) continue;
    const auto uid = UnescapeStateField(fields[0]), occurrence = UnescapeStateField(fields[1]),
               source = UnescapeStateField(fields[2]), lines = UnescapeStateField(fields[4]);
    const auto day = ParseDay(fields[3]);
    if (!uid || uid->empty() || !occurrence || !source || !lines || lines->empty() || !day)
      continue;
    records.push_back({*uid, *occurrence, *source, *day, *lines, fields.size() == 6});
  }
  return records;
}

// Nothing is written here. The caller applies plan.texts and stores plan.records.
ImportPlan PlanImport(const ICalImport& in, const std::vector<ImportRecord>& records,
                      const ImportPlanOptions& options,
                      const std::function<std::string(const ImportDay&)>& read) {
  ImportPlan plan;
  std::map<ImportDay, std::string> before, texts;
  // The first use of a day reads it and keeps the original in before. The reference into texts
  // stays valid across later inserts, so edits to a day accumulate.
  auto text = [&](const ImportDay& day) -> std::string& {
    auto at = texts.find(day);
    if (at == texts.end()) {
      at = texts.emplace(day, read(day)).first;
      before.emplace(day, at->second);
    }
    return at->second;
  };

  // The lines the file gives now, by event; the UIDs of events left out.
  std::map<Key, std::vector<const ICalImport::Line*>> fresh;
  std::vector<const ICalImport::Line*> lines;
  std::set<std::string> leftUids;
  // A left-out event's UID keeps its records from being taken as gone. Lines without a UID enter
  // lines but not fresh, so they can only be added.
  for (const ICalImport::Line& line : in.lines) {
    if (options.leftOut.count(line.event)) {
      leftUids.insert(line.uid);
      continue;
    }
    lines.push_back(&line);
    if (!line.uid.empty()) fresh[{line.uid, line.occurrence}].push_back(&line);
  }
  std::map<Key, std::vector<const ImportRecord*>> earlier;
  for (const ImportRecord& r : records) earlier[{r.uid, r.occurrence}].push_back(&r);

  const auto inWindow = [&](const ImportDay& day) {
    return day.annual || (day.date >= options.window.from && day.date <= options.window.to);
  };
  std::set<const ICalImport::Line*> done;  // lines accounted for by a record
  for (const auto& [key, recs] : earlier) {
    const auto now = fresh.find(key);
    if (now == fresh.end()) {
      for (const ImportRecord* r : recs) {
        // Gone: the event gives this day no more, or it left its file.
        const bool gone = leftUids.count(key.first) ? false
                          : in.uids.count(key.first)
                              ? key.second.empty() || inWindow(r->day)
                              : options.replace && r->source == options.source;
        // A left-out UID is never gone. A UID still in the file lost this occurrence, which is
        // removed when it has no occurrence or when its day is inside the window. A UID absent
        // from the file is removed only with replace and the same source.
        if (!gone) {
          plan.records.push_back(*r);
        } else if (RemoveLines(text(r->day), r->text)) {
          plan.removed.push_back({r->day, r->text, {}});
        } else if (!r->changed) {
          plan.kept.push_back({r->day, r->text, {}});
        }
      }
      continue;
    }
    // The fresh lines of this event that no record gives on the same day with the same text.
    std::vector<const ICalImport::Line*> changed;  // the event's lines that are new
    for (const ICalImport::Line* line : now->second) {
      bool same = false;
      for (const ImportRecord* r : recs)
        same = same || (r->day == DayOf(*line) && r->text == line->text);
      if (!same) changed.push_back(line);
    }
    for (const ImportRecord* r : recs) {
      const ICalImport::Line* match = nullptr;
      for (const ICalImport::Line* line : now->second)
        if (!match && r->day == DayOf(*line) && r->text == line->text) match = line;
      std::string& day = text(r->day);
      const bool there = FindRun(day, r->text) != std::string::npos;
      // An unchanged line is marked done and is never added again. Its record gets changed =
      // !there, so a missing line is reported only once.
      if (match) {
        // Unchanged: removed or edited by the user, it is not added again.
        done.insert(match);
        if (there)
          ++plan.present;
        else if (!r->changed)
          plan.kept.push_back({r->day, r->text, {}});
        plan.records.push_back(RecordOf(*match, options.source));
        plan.records.back().changed = !there;
        continue;
      }
      // With no matching fresh line, a record whose text is no longer in the day was edited by the
      // user; it is left alone and its record dropped.
      if (!there) {
        if (!r->changed) plan.kept.push_back({r->day, r->text, {}});
        continue;
      }
      // Changed: in place of the line it gave that day before, else removed.
      auto by = changed.begin();
      // A replacement is a new line on the same day whose text the day does not already hold.
      while (by != changed.end() &&
             (!(DayOf(**by) == r->day) || FindRun(day, (*by)->text) != std::string::npos))
        ++by;
      // With no replacement, the old text is removed, since the event no longer gives it.
      if (by == changed.end()) {
        RemoveLines(day, r->text);
        plan.removed.push_back({r->day, r->text, {}});
        continue;
      }
      // The replacement is tried on a copy. Over maxLength it is refused only when it also
      // lengthens the text: with maxLength 100 and a 120-byte day, a 110-byte result is accepted.
      // A refused line stays outside done and goes on to the adding pass.
      std::string replaced = day;
      ReplaceLines(replaced, r->text, (*by)->text);
      if (replaced.size() > options.maxLength && replaced.size() > day.size()) {
        plan.tooLong.emplace((*by)->event, *by);
        continue;
      }
      day = replaced;
      done.insert(*by);
      plan.replaced.push_back({r->day, r->text, (*by)->text});
      plan.records.push_back(RecordOf(**by, options.source));
      // Erasing the line lets one new line replace only one old record.
      changed.erase(by);
    }
  }

  // The lines no record accounts for are added, each day's text read once.
  std::map<ImportDay, NoteLines> grown;
  for (const ICalImport::Line* line : lines) {
    if (done.count(line)) continue;
    const ImportDay day = DayOf(*line);
    auto at = grown.find(day);
    // Each day's NoteLines is built once from its text after the replacements, so appends to that
    // day accumulate.
    if (at == grown.end()) at = grown.emplace(day, NoteLines(text(day))).first;
    switch (at->second.Append(line->text, options.maxLength)) {
      case NoteLines::Result::kAdded:
        plan.added.push_back({day, line->text, {}});
        if (!line->uid.empty()) plan.records.push_back(RecordOf(*line, options.source));
        break;
      case NoteLines::Result::kPresent:
        ++plan.present;
        if (!line->uid.empty()) plan.records.push_back(RecordOf(*line, options.source));
        break;
      // emplace keeps only the first line of an event that did not fit.
      case NoteLines::Result::kTooLong:
        plan.tooLong.emplace(line->event, line);
        break;
    }
  }
  // In one order, so that the same records make the same file.
  auto order = [](const ImportRecord& r) {
    // Every field takes part, so records differ in the sort unless they are equal.
    return std::tie(r.uid, r.occurrence, r.day.annual, r.day.date, r.text, r.source, r.changed);
  };
  std::sort(plan.records.begin(), plan.records.end(),
            [&](const ImportRecord& a, const ImportRecord& b) { return order(a) < order(b); });
  // Drops exact duplicates, such as the same record pushed from two equal lines.
  plan.records.erase(std::unique(plan.records.begin(), plan.records.end(),
                                 [&](const ImportRecord& a, const ImportRecord& b) {
                                   return order(a) == order(b);
                                 }),
                     plan.records.end());
  for (const auto& [day, grownLines] : grown) texts[day] = grownLines.text();
  // Every day in texts was read through text(), so before holds its original.
  for (const auto& [day, now] : texts)
    if (now != before[day]) plan.texts.emplace(day, now);
  return plan;
}
