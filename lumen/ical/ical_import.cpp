/*
 * Reads iCalendar text into an ICalImport: note lines, remind flags, skipped items with their
 * reasons, series summaries and the UIDs seen. ReadICalendar checks the text against
 * ICalPastLimits, parses it with libical, checks its zones, and then drives a Reader in a fixed
 * order. Collect gathers the changed occurrences (RECURRENCE-ID) by UID. Event reads each master:
 * a single event becomes dated lines, a plain yearly repeat becomes an annual line, and any other
 * repeat is expanded within the window. Occurrences then places the changed occurrences, using the
 * series and annual masters recorded by Event, and Others reports every other component. Begin
 * sets the per-event state that Skip and AddLine copy into the output.
 */
#include "lumen/ical/ical_import.h"

#include "lumen/ical/ical_text.h"
#include "lumen/ical/ical_zones.h"
#include "platform/charset.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <libical/ical.h>
#include <map>
#include <memory>
#include <set>

namespace {

constexpr int kSecondsPerDay = 86400;
// Caps an all-day event's length; End lets a DURATION run one day longer before treating it as
// missing.
constexpr int kLongestEventDays = 366;

using Component = std::unique_ptr<icalcomponent, void (*)(icalcomponent*)>;

// A missing libical string reads as empty, so later comparisons never see a null.
std::string Utf8(const char* text) { return text ? text : ""; }

// The events of a parsed file: one calendar, several, or a bare event.
std::vector<icalcomponent*> Events(icalcomponent* root) {
  std::vector<icalcomponent*> events;
  switch (icalcomponent_isa(root)) {
    case ICAL_VEVENT_COMPONENT:
      events.push_back(root);
      break;
    case ICAL_VCALENDAR_COMPONENT:
      for (icalcomponent* e = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); e;
           e = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT))
        events.push_back(e);
      break;
    case ICAL_XROOT_COMPONENT:
      for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
           c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
        for (icalcomponent* e : Events(c)) events.push_back(e);
      break;
    default:
      break;
  }
  return events;
}

CDateTime DateOf(const icaltimetype& t) { return CDateTime(t.year, t.month, t.day); }

// The label shown with skipped items and lines: "2024-05-01" for a date, "2024-05-01 14:00" for a
// time.
std::string When(const icaltimetype& t) {
  char text[32];
  if (t.is_date)
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
  else
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute);
  return text;
}

// libical fills unused BY arrays with ICAL_RECURRENCE_ARRAY_MAX, so a sentinel in the first slot
// means the rule has no such part.
bool Empty(const short* list) { return list[0] == ICAL_RECURRENCE_ARRAY_MAX; }

// Whether every value of list (ended by ICAL_RECURRENCE_ARRAY_MAX or the
// size) is value.
bool OnlyValue(const short* list, size_t size, int value) {
  for (size_t i = 0; i < size && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
    if (list[i] != value) return false;
  return true;
}

// "" when the event repeats every year on its start day and forever (an
// annual note), else why not.
std::string YearlyOrWhyNot(icalcomponent* event, const icaltimetype& start) {
  icalproperty* prop = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
  if (!prop) return "repeats on dates of its own";
  if (icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY) ||
      icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY))
    return "repeats yearly but not on every year";
  if (icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY))
    return "repeats by several rules";
  const icalrecurrencetype rule = icalproperty_get_rrule(prop);
  if (rule.freq != ICAL_YEARLY_RECURRENCE)
    return std::string("repeats ") + ICalFrequencyName(rule.freq);
  if (rule.interval > 1) return "repeats every " + std::to_string(rule.interval) + " years";
  if (rule.count > 0 || !icaltime_is_null_time(rule.until)) return "repeats yearly until an end";
  if (!Empty(rule.by_second) || !Empty(rule.by_minute) || !Empty(rule.by_hour) ||
      !Empty(rule.by_day) || !Empty(rule.by_year_day) || !Empty(rule.by_week_no) ||
      !Empty(rule.by_set_pos) || !OnlyValue(rule.by_month, ICAL_BY_MONTH_SIZE, start.month) ||
      !OnlyValue(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE, start.day))
    return "repeats yearly on other days than its first";
  return {};
}

// Seconds of t's wall clock from the epoch, as if it were UTC.
long long Wall(const icaltimetype& t) {
  return CDateTime(t.year, t.month, t.day).GetDayNumber() * kSecondsPerDay + t.hour * 3600LL +
         t.minute * 60LL + t.second;
}

// The instant of a time in a zone. A wall time in a gap of the zone (spring
// forward) is read with the offset before the gap: 02:30 is 03:30.
std::time_t ZonedTime(const icaltimetype& t) {
  icaltimezone* zone =
      icaltime_is_utc(t) ? icaltimezone_get_utc_timezone() : const_cast<icaltimezone*>(t.zone);
  std::time_t when = icaltime_as_timet_with_zone(t, zone);
  if (zone == icaltimezone_get_utc_timezone()) return when;
  const long long shown = Wall(icaltime_from_timet_with_zone(when, 0, zone));
  if (shown < Wall(t)) when += Wall(t) - shown;
  return when;
}

// Dates and floating times have no zone and are not zoned.
bool Zoned(const icaltimetype& t) { return !t.is_date && (t.zone || icaltime_is_utc(t)); }

// A start or end: its wall time where the notes are and its instant. Dates
// and floating times are the C library's local time.
struct Moment {
  CDateTime local;
  std::time_t when = 0;
};

// Zoned times are converted to an instant first and then to the local clock. Dates and floating
// times keep their own fields as the local wall time, and mktime with tm_isdst -1 lets the C
// library choose the offset for that time.
Moment MomentOf(const icaltimetype& t) {
  Moment m;
  if (Zoned(t)) {
    m.when = ZonedTime(t);
    std::tm tm{};
    if (localtime_r(&m.when, &tm))
      m.local = CDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
    return m;
  }
  m.local = t.is_date ? CDateTime(t.year, t.month, t.day)
                      : CDateTime(t.year, t.month, t.day, t.hour, t.minute);
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.is_date ? 0 : t.hour;
  tm.tm_min = t.is_date ? 0 : t.minute;
  tm.tm_sec = t.is_date ? 0 : t.second;
  tm.tm_isdst = -1;
  m.when = std::mktime(&tm);
  return m;
}

// What identifies an occurrence among those of its series: its instant, or
// for dates and floating times its wall time.
long long KeyOf(const icaltimetype& t) { return Zoned(t) ? ZonedTime(t) : Wall(t); }

constexpr long long kRemindAhead = 12 * 3600;

// An alarm at least 12 hours before the start, the end's alarms counted
// from the end; alarms at a fixed time only when absolute is set.
bool RemindsInAdvance(icalcomponent* event, std::time_t start, std::time_t end, bool absolute) {
  for (icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
       alarm; alarm = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
    icalproperty* prop = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    if (!prop) continue;
    const icaltriggertype trigger = icalproperty_get_trigger(prop);
    if (!icaltime_is_null_time(trigger.time)) {
      if (!absolute) continue;
      // Fixed triggers on a day the notes cannot hold are passed over, not converted.
      if (!CDateTime(trigger.time.year, trigger.time.month, trigger.time.day).IsValid()) continue;
      if (MomentOf(trigger.time).when <= start - kRemindAhead) return true;
      continue;
    }
    icalparameter* related = icalproperty_get_first_parameter(prop, ICAL_RELATED_PARAMETER);
    const bool fromEnd = related && icalparameter_get_related(related) == ICAL_RELATED_END;
    const long long offset = icaldurationtype_as_int(trigger.duration);
    if ((fromEnd ? end : start) + offset <= start - kRemindAhead) return true;
  }
  return false;
}

// The instants of the alarms at a fixed time.
std::vector<std::time_t> FixedAlarms(icalcomponent* event) {
  std::vector<std::time_t> times;
  for (icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
       alarm; alarm = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
    icalproperty* prop = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    if (!prop) continue;
    const icaltriggertype trigger = icalproperty_get_trigger(prop);
    if (icaltime_is_null_time(trigger.time) ||
        !CDateTime(trigger.time.year, trigger.time.month, trigger.time.day).IsValid())
      continue;
    times.push_back(MomentOf(trigger.time).when);
  }
  return times;
}

// The lines of text, each on a line of its own indented under the first.
std::string Indented(const std::string& text) {
  std::string out;
  for (size_t pos = 0; pos <= text.size();) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = FirstLine(text.substr(pos, end - pos));
    if (!line.empty()) out += "\n  " + line;
    pos = end + 1;
  }
  return out;
}

// The further lines of an event's note: its place and its description.
std::string Details(const std::string& summary, const std::string& location,
                    const std::string& description) {
  // The location is always added. The description is added when its first line differs from the
  // summary's, or when it has a line break before its last visible character: with summary
  // "Dentist", a description "Dentist" is dropped but "Dentist\nRoom 4" is kept.
  std::string out = Indented(location);
  if (FirstLine(description) != FirstLine(summary) ||
      description.find_first_of("\r\n") < description.find_last_not_of(" \t\r\n"))
    out += Indented(description);
  return out;
}

// The note an all-day event gives: its description when that is a whole
// note beginning with the summary, else the summary and its details.
std::string AllDayText(const std::string& summary, const std::string& description,
                       const std::string& location) {
  // A description that already begins with the summary is taken whole, so its first line is not
  // written twice.
  const std::string first = FirstLine(summary);
  if (first.empty() || FirstLine(description) == first)
    return ICalTextToNote(description + Indented(location));
  return ICalTextToNote(summary + Details(summary, location, description));
}

// "14:00-15:00 Dentist" and its details; the end when it lies within a day
// after the start.
std::string TimedText(const CDateTime& start, long long seconds, const std::string& summary,
                      const std::string& description, const std::string& location) {
  // A 14:00 start of 3600 seconds gives "14:00–15:00"; a zero length, or one of a day or more,
  // shows only the start.
  std::string text = start.Format("%H:%M");
  const std::string dash = "\xE2\x80\x93";  // an en dash
  if (seconds > 0 && seconds < kSecondsPerDay)
    text += dash + (start + CDateTimeSpan(0, 0, 0, static_cast<int>(seconds))).Format("%H:%M");
  const std::string title = FirstLine(summary);
  // Without a summary, the description's first line serves as the title.
  if (title.empty())
    return ICalTextToNote(text + " " + FirstLine(description) + Indented(location));
  return ICalTextToNote(text + " " + title + Details(summary, location, description));
}

// The text of an annual master, kept so a changed occurrence can be compared with it.
struct AnnualMaster {
  int month;
  int day;
  std::string text;
};

// Kinds without a name here get a generic reason built from libical's kind name.
const char* ComponentName(icalcomponent_kind kind) {
  switch (kind) {
    case ICAL_VTODO_COMPONENT:
      return "is a to-do";
    case ICAL_VJOURNAL_COMPONENT:
      return "is a journal entry";
    case ICAL_VFREEBUSY_COMPONENT:
      return "is free or busy time";
    default:
      return nullptr;
  }
}

// Converts parsed events for one file. Collect must come before any Event, because Series removes
// the occurrences Collect gathered. Occurrences must come after every Event, because it needs
// m_expanded and m_annual. The icalcomponent pointers are borrowed from the parsed tree and are
// valid only while ReadICalendar holds it.
class Reader {
public:
  Reader(ICalImport* out, ICalZones* zones, const ICalWindow& window)
      : m_out(out), m_zones(zones), m_window(window) {}

  // Notes the changed occurrences (RECURRENCE-ID) before the events are read.
  void Collect(const std::vector<icalcomponent*>& events) {
    // Grouped by UID; Series looks these up to drop the occurrences they replace.
    for (icalcomponent* event : events)
      if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY))
        m_changed[Utf8(icalcomponent_get_uid(event))].push_back(event);
  }

  void Event(icalcomponent* event) {
    // Every event, changed occurrences included, gets a number in file order, and a changed
    // occurrence keeps its number when Occurrences reads it later.
    m_event = m_events++;
    if (const char* uid = icalcomponent_get_uid(event)) m_out->uids.insert(uid);
    // Changed occurrences wait until all masters are read.
    if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
      m_occurrences.emplace_back(event, m_event);
      return;
    }
    Begin(event);
    std::string unknownZone;
    const icaltimetype start = Start(event, &unknownZone);
    // Set before any Skip, which copies m_when into the skipped entry.
    m_when = icaltime_is_null_time(start) ? std::string("(no date)") : When(start);
    if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) return Skip("is cancelled");
    if (icaltime_is_null_time(start)) return Skip("has no start");
    if (FirstLine(m_summary).empty() && FirstLine(m_description).empty())
      return Skip("has no text");
    if (!unknownZone.empty()) return Skip(unknownZone);
    if (const std::string why = Invalid(start); !why.empty()) return Skip(why);
    const icaltimetype end = End(event, start);
    const Moment first = MomentOf(start);
    // With a zoned start or end, or with no end, the length is the difference of instants (0
    // without an end). Otherwise it is a wall difference, so all-day 3 to 5 March is 172800
    // seconds even across a clock change.
    const long long length =
        Zoned(start) || Zoned(end) || icaltime_is_null_time(end)
            ? (icaltime_is_null_time(end) ? 0 : MomentOf(end).when - first.when)
            : Wall(end) - Wall(start);
    const bool repeats = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) ||
                         icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
    // An alarm at a fixed time reminds of one occurrence, not of all.
    const bool remind = RemindsInAdvance(event, first.when, first.when + length, !repeats);
    // A plain yearly repeat becomes an annual note; any other repeat is expanded; an event that
    // does not repeat gives its own lines.
    if (repeats && YearlyOrWhyNot(event, start).empty())
      return Annual(event, start, length, remind);
    if (repeats) return Series(event, start, length, remind);
    One(start, length, remind);
  }

  // The changed occurrences, once every event is read.
  void Occurrences() {
    // An occurrence of an expanded series becomes a line at its changed time. Otherwise it is
    // accepted only when it changes nothing of an annual master except its alarm: an all-day
    // occurrence on its own day with the master's text, which adds a flag for that year alone.
    // Anything else is skipped.
    for (const auto& [event, number] : m_occurrences) {
      m_event = number;
      Begin(event);
      std::string unknownZone;
      const icaltimetype start = Start(event, &unknownZone);
      m_when = icaltime_is_null_time(start) ? std::string("(no date)") : When(start);
      const std::string uid = Utf8(icalcomponent_get_uid(event));
      if (m_expanded.count(uid)) {
        // In its series' place, unless cancelled or moved out of the window.
        if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) continue;
        if (icaltime_is_null_time(start)) {
          Skip("has no start");
          continue;
        }
        if (!unknownZone.empty()) {
          Skip(unknownZone);
          continue;
        }
        if (const std::string why = Invalid(start); !why.empty()) {
          Skip(why);
          continue;
        }
        const icaltimetype end = End(event, start);
        const Moment first = MomentOf(start);
        const long long length = icaltime_is_null_time(end)   ? 0
                                 : Zoned(start) || Zoned(end) ? MomentOf(end).when - first.when
                                                              : Wall(end) - Wall(start);
        // Decided by the local date, as Series does for its occurrences.
        if (first.local.GetDate() < m_window.from || first.local.GetDate() > m_window.to) continue;
        icalproperty* id = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
        std::string ignored;
        // Keyed by the RECURRENCE-ID, the same key Series gave the occurrence this replaces, so
        // the two can be matched in the output.
        m_occurrence = std::to_string(
            KeyOf(InZone(id, icalproperty_get_datetime_with_component(id, event), &ignored)));
        One(start, length, RemindsInAdvance(event, first.when, first.when + length, true));
        continue;
      }
      const icaltimetype id = icalcomponent_get_recurrenceid(event);
      const auto master = m_annual.find(uid);
      const std::string text = AllDayText(m_summary, m_description, m_location);
      // Any difference from the master's day, kind or text would be lost in an annual note, so the
      // occurrence is skipped.
      if (master == m_annual.end() || !start.is_date || !id.is_date ||
          icaltime_compare_date_only(start, id) != 0 || start.month != master->second.month ||
          start.day != master->second.day || text != master->second.text) {
        Skip("changes one occurrence of a repeating event");
        continue;
      }
      const Moment first = MomentOf(start);
      // The end counts as one day after the start, as for an all-day event.
      if (RemindsInAdvance(event, first.when, first.when + kSecondsPerDay, true))
        m_out->flags.push_back({false, DateOf(start), m_event});
    }
  }

  // The components other than events and time zones.
  void Others(icalcomponent* root) {
    // Only VCALENDAR and XROOT roots are walked; a bare VEVENT root has nothing else in it to
    // report.
    std::vector<icalcomponent*> calendars;
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) calendars.push_back(root);
    if (icalcomponent_isa(root) == ICAL_XROOT_COMPONENT)
      for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
           c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
        calendars.push_back(c);
    for (icalcomponent* calendar : calendars)
      for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
           c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT))
        Other(c);
  }

private:
  // Events and time zones are read elsewhere and are not reported here. The date shown is DTSTART,
  // or else DUE.
  void Other(icalcomponent* c) {
    {
      const icalcomponent_kind kind = icalcomponent_isa(c);
      if (kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTIMEZONE_COMPONENT) return;
      const char* name = ComponentName(kind);
      std::string reason = name ? name : "";
      if (reason.empty()) {
        const char* x = icalcomponent_kind_to_string(kind);
        reason = std::string("is a component the notes do not take (") + (x ? x : "?") + ")";
      }
      m_summary = Utf8(icalcomponent_get_summary(c));
      icaltimetype when = icaltime_null_time();
      if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY))
        when = icalproperty_get_dtstart(p);
      else if (icalproperty* due = icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY))
        when = icalproperty_get_due(due);
      m_out->skipped.push_back(
          {m_summary, icaltime_is_null_time(when) ? "(no date)" : When(when), reason, false});
    }
  }

  // Resets the per-event text, so nothing from the previous event carries into this event's lines
  // or skips.
  void Begin(icalcomponent* event) {
    m_uid = Utf8(icalcomponent_get_uid(event));
    m_occurrence.clear();
    m_summary = Utf8(icalcomponent_get_summary(event));
    m_description = Utf8(icalcomponent_get_description(event));
    icalproperty* location = icalcomponent_get_first_property(event, ICAL_LOCATION_PROPERTY);
    m_location = location ? Utf8(icalproperty_get_location(location)) : std::string();
  }

  void Skip(const std::string& reason) { m_out->skipped.push_back({m_summary, m_when, reason}); }

  // Copies the current event's number, summary, label, UID and occurrence key into the line.
  void AddLine(bool annual, const CDateTime& day, const std::string& text) {
    m_out->lines.push_back({annual, day, text, m_event, m_summary, m_when, m_uid, m_occurrence});
  }

  // Why the notes have no day for t; empty when they have.
  static std::string Invalid(const icaltimetype& t) {
    if (DateOf(t).IsValid()) return {};
    if (t.month == 2 && t.day == 29 && t.year >= 100 && t.year <= 9999)
      return "lies on 29 February of a common year";
    if (t.year >= 100 && t.year <= 9999) return "lies on a day that does not exist";
    return "lies outside the years 100 to 9999";
  }

  // t of prop, in the zone its TZID names; *zoneProblem says why not when
  // that zone is not one this reads.
  icaltimetype InZone(icalproperty* prop, icaltimetype t, std::string* zoneProblem) {
    if (!prop || t.is_date || t.zone || icaltime_is_utc(t)) return t;
    if (icaltimezone* zone = m_zones->ZoneOf(prop, zoneProblem))
      t = icaltime_set_timezone(&t, zone);
    return t;
  }

  icaltimetype Start(icalcomponent* event, std::string* zoneProblem) {
    return InZone(icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY),
                  icalcomponent_get_dtstart(event), zoneProblem);
  }

  // The end (DTEND, or the start and DURATION), null without one.
  icaltimetype End(icalcomponent* event, const icaltimetype& start) {
    std::string ignored;
    if (icalproperty* end = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
      const icaltimetype t = InZone(end, icalcomponent_get_dtend(event), &ignored);
      if (!ignored.empty() || !DateOf(t).IsValid() || t.is_date != start.is_date)
        return icaltime_null_time();
      return t;
    }
    if (icalproperty* d = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
      const icaldurationtype length = icalproperty_get_duration(d);
      if (icaldurationtype_is_bad_duration(length) || length.is_neg) return icaltime_null_time();
      const long long seconds = icaldurationtype_as_int(length);
      if (seconds > (kLongestEventDays + 1) * 1LL * kSecondsPerDay) return icaltime_null_time();
      return icaltime_add(start, length);
    }
    return icaltime_null_time();
  }

  // The lines of one event or occurrence, length seconds long.
  void One(const icaltimetype& start, long long length, bool remind) {
    const Moment first = MomentOf(start);
    if (!first.local.IsValid()) return Skip("lies outside the years 100 to 9999");
    if (start.is_date) {
      long long days = std::max(1LL, length / kSecondsPerDay);
      if (days > kLongestEventDays) return Skip("lasts longer than a year");
      const std::string text = AllDayText(m_summary, m_description, m_location);
      for (long long i = 0; i < days; ++i) {
        const CDateTime day = first.local.AddDays(i);
        // Stops where the days run past what CDateTime holds.
        if (!day.IsValid()) break;
        AddLine(false, day, text);
      }
    } else {
      AddLine(false, first.local.GetDate(),
              TimedText(first.local, length, m_summary, m_description, m_location));
    }
    if (remind) m_out->flags.push_back({false, first.local.GetDate(), m_event});
  }

  // The line goes on kAnnualYear. A timed event uses its local month and day after conversion,
  // which can differ from the day written in its own zone.
  void Annual(icalcomponent* event, const icaltimetype& start, long long length, bool remind) {
    CDateTime day(kAnnualYear, start.month, start.day);
    std::string text;
    if (start.is_date) {
      text = AllDayText(m_summary, m_description, m_location);
    } else {
      const Moment first = MomentOf(start);
      day = CDateTime(kAnnualYear, first.local.GetMonth(), first.local.GetDay());
      text = TimedText(first.local, length, m_summary, m_description, m_location);
    }
    AddLine(true, day, text);
    if (remind) m_out->flags.push_back({true, day, m_event});
    // An alarm at a fixed time flags the occurrence it comes before.
    for (const std::time_t alarm : FixedAlarms(event)) {
      std::tm tm{};
      if (!localtime_r(&alarm, &tm)) continue;
      for (int year = std::max(tm.tm_year + 1900, start.year), last = year + 8; year <= last;
           ++year) {
        icaltimetype t = start;
        t.year = year;
        if (!DateOf(t).IsValid()) continue;
        const Moment m = MomentOf(t);
        if (!m.local.IsValid() || m.when - alarm < kRemindAhead) continue;
        m_out->flags.push_back({false, m.local.GetDate(), m_event});
        break;
      }
    }
    // Recorded for Occurrences, which compares changed occurrences with it.
    m_annual[Utf8(icalcomponent_get_uid(event))] = {start.month, start.day, text};
  }

  // The occurrences of a repeating event within the window, as dated lines.
  void Series(icalcomponent* event, const icaltimetype& start, long long length, bool remind) {
    const std::string uid = Utf8(icalcomponent_get_uid(event));
    std::set<long long> removed;  // EXDATE and changed occurrences
    std::set<long long> removedDays;
    // The time of an EXDATE or RECURRENCE-ID, in the zone the file defines
    // or the one its TZID names.
    auto remove = [&](icalproperty* prop, icalcomponent* of) {
      std::string ignored;
      const icaltimetype t =
          InZone(prop, icalproperty_get_datetime_with_component(prop, of), &ignored);
      if (!DateOf(t).IsValid()) return;
      // An all-day EXDATE also removes the occurrence on that day by date.
      if (t.is_date) removedDays.insert(DateOf(t).GetDayNumber());
      removed.insert(KeyOf(t));
    };
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY))
      remove(p, event);
    if (const auto changed = m_changed.find(uid); changed != m_changed.end())
      for (icalcomponent* c : changed->second) {
        icalproperty* p = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
        remove(p, c);
      }

    // The window's days, a day wider for zones far from the user's.
    const CDateTime from = m_window.from.AddDays(-1), to = m_window.to.AddDays(1);
    std::map<long long, icaltimetype> found;  // by KeyOf
    bool tooMany = false, tooLong = false;
    auto take = [&](icaltimetype t) {
      if (!DateOf(t).IsValid()) return;
      const Moment m = MomentOf(t);
      if (!m.local.IsValid()) return;
      const CDateTime day = m.local.GetDate();
      if (day < m_window.from || day > m_window.to) return;
      const long long key = KeyOf(t);
      if (removed.count(key) || (t.is_date && removedDays.count(DateOf(t).GetDayNumber()))) return;
      found.emplace(key, t);
      tooMany = found.size() > kICalMaxSeriesOccurrences;
    };
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
         p && !tooMany && !tooLong;
         p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
      if (m_steps >= kICalMaxRecurrenceSteps) {
        tooLong = true;
        break;
      }
      const icalrecurrencetype rule = icalproperty_get_rrule(p);
      icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
      if (!it) continue;
      // With no COUNT and an interval of 1, the iterator starts at the widened window's first day,
      // keeping the start's time; it is never moved earlier than the start.
      if (rule.count == 0 && rule.interval <= 1) {
        // Straight to the window: a rule without a count has nothing before
        // it to count, and one of every period no phase to keep.
        icaltimetype jump = start;
        jump.year = from.GetYear();
        jump.month = from.GetMonth();
        jump.day = from.GetDay();
        if (icaltime_compare(jump, start) > 0) icalrecur_iterator_set_start(it, jump);
      }
      while (!tooMany) {
        if (++m_steps > kICalMaxRecurrenceSteps) {
          tooLong = true;
          break;
        }
        icaltimetype t = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(t)) break;
        // Given the start's zone and kind, so KeyOf and MomentOf read each occurrence as they read
        // the start.
        t.zone = start.zone;
        t.is_date = start.is_date;
        // Rule times come in order, so the first past the widened window ends this rule.
        if (!DateOf(t).IsValid() || DateOf(t) > to) break;
        if (DateOf(t) < from) continue;
        take(t);
      }
      icalrecur_iterator_free(it);
    }
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
         p && !tooMany; p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
      const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
      std::string ignored;
      // An RDATE period counts by its start. A plain time is read again with its component, so its
      // TZID is honoured.
      icaltimetype t = icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
      if (icaltime_is_null_time(t)) continue;
      if (!icaltime_is_null_time(rdate.time))
        t = icalproperty_get_datetime_with_component(p, event);
      take(InZone(p, t, &ignored));
    }
    // The first occurrence is the start, whatever the rule.
    if (!tooMany) take(start);

    const std::string window =
        m_window.from.Format("%Y-%m-%d") + " to " + m_window.to.Format("%Y-%m-%d");
    if (tooLong)
      return Skip("repeats more often than the import expands (" +
                  std::to_string(kICalMaxRecurrenceSteps) + " steps of all rules of the file)");
    if (tooMany)
      return Skip("repeats more than " + std::to_string(kICalMaxSeriesOccurrences) +
                  " times from " + window + ", the most the import takes of one event");
    // An all-day occurrence gives a line for each of its days.
    const long long days = start.is_date ? std::max(1LL, length / kSecondsPerDay) : 1;
    if (days > kLongestEventDays) return Skip("lasts longer than a year");
    // An all-day series of 10 occurrences lasting 3 days each gives 30 lines, checked against the
    // per-event and per-file caps.
    const size_t lines = found.size() * static_cast<size_t>(days);
    if (lines > kICalMaxSeriesOccurrences)
      return Skip("gives more than " + std::to_string(kICalMaxSeriesOccurrences) +
                  " days of notes from " + window + ", the most the import takes of one event");
    if (m_total + lines > kICalMaxOccurrences)
      return Skip("would pass the " + std::to_string(kICalMaxOccurrences) +
                  " occurrences the import takes of one file");
    m_total += lines;
    // Once recorded here, Occurrences places this series' changed occurrences instead of skipping
    // them.
    m_expanded.insert(uid);
    // An alarm at a fixed time flags the first occurrence after it.
    std::set<long long> fixed;
    // The map is ordered by key, so the first occurrence found at least 12 hours after each alarm
    // is the one flagged.
    for (const std::time_t alarm : FixedAlarms(event))
      for (const auto& [key, t] : found)
        if (MomentOf(t).when - alarm >= kRemindAhead) {
          fixed.insert(key);
          break;
        }
    for (const auto& [key, t] : found) {
      m_occurrence = std::to_string(key);
      One(t, length, remind || fixed.count(key));
    }
    m_occurrence.clear();
    m_out->series.push_back({m_summary, m_when, found.size()});
  }

  ICalImport* m_out;
  ICalZones* m_zones;
  ICalWindow m_window;
  size_t m_events = 0, m_event = 0, m_steps = 0, m_total = 0;
  std::string m_summary, m_description, m_location, m_when, m_uid, m_occurrence;
  std::map<std::string, AnnualMaster> m_annual;                  // by UID
  std::set<std::string> m_expanded;                              // UIDs of series expanded
  std::map<std::string, std::vector<icalcomponent*>> m_changed;  // by UID
  std::vector<std::pair<icalcomponent*, size_t>> m_occurrences;  // and their numbers
};

}  // namespace

// A window from today to the same day a year on; 29 February moves to 28 February of the next
// year.
ICalWindow DefaultICalWindow() {
  const CDateTime today = CDateTime::GetCurrentTime().GetDate();
  CDateTime to(today.GetYear() + 1, today.GetMonth(), today.GetDay());
  if (!to.IsValid()) to = CDateTime(today.GetYear() + 1, today.GetMonth(), 28);
  return {today, to};
}

// Any earlier content of out is discarded. libical errors are made non-fatal, so a damaged line
// does not abort the parse. Only a calendar, an XROOT or a bare event is read. The Reader calls
// run in the order its class comment requires, and the parsed tree is freed when root goes out of
// scope.
bool ReadICalendar(const std::string& data, ICalImport* out, std::string* error,
                   const ICalWindow& window) {
  *out = {};
  if (const std::string past = ICalPastLimits(data); !past.empty()) {
    if (error) *error = past;
    return false;
  }
  icalerror_set_errors_are_fatal(0);
  Component root(icalparser_parse_string(data.c_str()), icalcomponent_free);
  icalerror_clear_errno();
  const icalcomponent_kind kind = root ? icalcomponent_isa(root.get()) : ICAL_NO_COMPONENT;
  if (kind != ICAL_VCALENDAR_COMPONENT && kind != ICAL_XROOT_COMPONENT &&
      kind != ICAL_VEVENT_COMPONENT) {
    if (error) *error = "it holds no iCalendar data (BEGIN:VCALENDAR)";
    return false;
  }
  ICalZones zones;
  std::string zoneError;
  if (!zones.Check(root.get(), &zoneError)) {
    if (error) *error = zoneError;
    return false;
  }
  Reader reader(out, &zones, window);
  const std::vector<icalcomponent*> events = Events(root.get());
  reader.Collect(events);
  for (icalcomponent* event : events) reader.Event(event);
  reader.Occurrences();
  reader.Others(root.get());
  return true;
}
