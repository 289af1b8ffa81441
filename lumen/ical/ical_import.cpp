#include "lumen/ical/ical_import.h"

#include "lumen/ical/ical_text.h"

#include <cstdio>
#include <ctime>
#include <libical/ical.h>
#include <map>
#include <memory>

namespace {

constexpr int kSecondsPerDay = 86400;
constexpr int kLongestEventDays = 366;

using Component = std::unique_ptr<icalcomponent, void (*)(icalcomponent*)>;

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

std::string When(const icaltimetype& t) {
  char text[32];
  if (t.is_date)
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
  else
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute);
  return text;
}

// The start, with the zone its TZID names looked up among the system's
// zones too when the file does not define it.
icaltimetype Start(icalcomponent* event, std::string* unknownZone) {
  icaltimetype start = icalcomponent_get_dtstart(event);
  icalproperty* prop = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
  icalparameter* tzid =
      prop ? icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER) : nullptr;
  if (tzid && !start.is_date && !start.zone) {
    const std::string name = Utf8(icalparameter_get_tzid(tzid));
    if (icaltimezone* zone = icaltimezone_get_builtin_timezone(name.c_str()))
      start = icaltime_set_timezone(&start, zone);
    else
      *unknownZone = name;
  }
  return start;
}

// An alarm at least a day before start.
bool RemindsInAdvance(icalcomponent* event, const icaltimetype& start) {
  for (icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
       alarm; alarm = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
    icalproperty* prop = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    if (!prop) continue;
    const icaltriggertype trigger = icalproperty_get_trigger(prop);
    if (!icaltime_is_null_time(trigger.time)) {
      const CDateTime when = DateOf(trigger.time), day = DateOf(start);
      if (when.IsValid() && day.IsValid() && when <= day.AddDays(-1)) return true;
    } else if (icaldurationtype_as_int(trigger.duration) <= -kSecondsPerDay) {
      return true;
    }
  }
  return false;
}

const char* FrequencyName(icalrecurrencetype_frequency freq) {
  switch (freq) {
    case ICAL_SECONDLY_RECURRENCE:
      return "every second";
    case ICAL_MINUTELY_RECURRENCE:
      return "every minute";
    case ICAL_HOURLY_RECURRENCE:
      return "hourly";
    case ICAL_DAILY_RECURRENCE:
      return "daily";
    case ICAL_WEEKLY_RECURRENCE:
      return "weekly";
    case ICAL_MONTHLY_RECURRENCE:
      return "monthly";
    case ICAL_YEARLY_RECURRENCE:
      return "yearly";
    default:
      return "by a rule of its own";
  }
}

bool Empty(const short* list) { return list[0] == ICAL_RECURRENCE_ARRAY_MAX; }

// Whether every value of list (ended by ICAL_RECURRENCE_ARRAY_MAX or the
// size) is value.
bool OnlyValue(const short* list, size_t size, int value) {
  for (size_t i = 0; i < size && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
    if (list[i] != value) return false;
  return true;
}

// "" when the event repeats every year on its start day and forever, else
// why the notes cannot take its repetition.
std::string YearlyOrWhyNot(icalcomponent* event, const icaltimetype& start) {
  icalproperty* prop = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
  if (icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY))
    return "repeats by several rules";
  const icalrecurrencetype rule = icalproperty_get_rrule(prop);
  if (rule.freq != ICAL_YEARLY_RECURRENCE)
    return std::string("repeats ") + FrequencyName(rule.freq);
  if (rule.interval > 1) return "repeats every " + std::to_string(rule.interval) + " years";
  if (rule.count > 0 || !icaltime_is_null_time(rule.until)) return "repeats yearly until an end";
  if (!Empty(rule.by_second) || !Empty(rule.by_minute) || !Empty(rule.by_hour) ||
      !Empty(rule.by_day) || !Empty(rule.by_year_day) || !Empty(rule.by_week_no) ||
      !Empty(rule.by_set_pos) || !OnlyValue(rule.by_month, ICAL_BY_MONTH_SIZE, start.month) ||
      !OnlyValue(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE, start.day))
    return "repeats yearly on other days than its first";
  if (!start.is_date) return "repeats yearly at a time of day";
  return {};
}

// The note an all-day event gives: its description when that is a whole
// note beginning with the summary, else the summary.
std::string AllDayText(const std::string& summary, const std::string& description) {
  const std::string first = FirstLine(summary);
  if (first.empty()) return ICalTextToNote(description);
  if (FirstLine(description) == first) return ICalTextToNote(description);
  return ICalTextToNote(summary);
}

struct AnnualMaster {
  int month;
  int day;
  std::string text;
};

class Reader {
public:
  explicit Reader(ICalImport* out) : m_out(out) {}

  void Event(icalcomponent* event) {
    m_summary = Utf8(icalcomponent_get_summary(event));
    m_description = Utf8(icalcomponent_get_description(event));
    std::string unknownZone;
    const icaltimetype start = Start(event, &unknownZone);
    m_when = icaltime_is_null_time(start) ? std::string("(no date)") : When(start);
    if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) return Skip("is cancelled");
    if (icaltime_is_null_time(start)) return Skip("has no start");
    if (FirstLine(m_summary).empty() && FirstLine(m_description).empty())
      return Skip("has no text");
    if (!unknownZone.empty()) return Skip("names the unknown time zone '" + unknownZone + "'");
    if (!DateOf(start).IsValid()) return Skip("lies outside the years 100 to 9999");
    const bool remind = RemindsInAdvance(event, start);

    if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
      m_occurrences.push_back(event);
      return;
    }
    if (icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)) {
      const std::string whyNot = YearlyOrWhyNot(event, start);
      if (!whyNot.empty()) return Skip(whyNot);
      const std::string text = AllDayText(m_summary, m_description);
      const CDateTime day(kAnnualYear, start.month, start.day);
      m_out->lines.push_back({true, day, text});
      if (remind) m_out->flags.push_back({true, day});
      m_annual[Utf8(icalcomponent_get_uid(event))] = {start.month, start.day, text};
      return;
    }
    if (icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY))
      return Skip("repeats on dates of its own");
    if (start.is_date) return AllDay(event, start, remind);
    Timed(start, remind);
  }

  // The changed occurrences, once every event is read.
  void Occurrences() {
    for (icalcomponent* event : m_occurrences) {
      m_summary = Utf8(icalcomponent_get_summary(event));
      std::string unknownZone;
      const icaltimetype start = Start(event, &unknownZone);
      m_when = When(start);
      const icaltimetype id = icalcomponent_get_recurrenceid(event);
      const auto master = m_annual.find(Utf8(icalcomponent_get_uid(event)));
      const std::string text = AllDayText(m_summary, Utf8(icalcomponent_get_description(event)));
      if (master == m_annual.end() || !start.is_date || !id.is_date ||
          icaltime_compare_date_only(start, id) != 0 || start.month != master->second.month ||
          start.day != master->second.day || text != master->second.text) {
        Skip("changes one occurrence of a repeating event");
        continue;
      }
      if (RemindsInAdvance(event, start)) m_out->flags.push_back({false, DateOf(start)});
    }
  }

private:
  void Skip(const std::string& reason) { m_out->skipped.push_back({m_summary, m_when, reason}); }

  void AllDay(icalcomponent* event, const icaltimetype& start, bool remind) {
    const CDateTime first = DateOf(start);
    long long days = 1;
    const icaltimetype end = icalcomponent_get_dtend(event);
    if (!icaltime_is_null_time(end) && end.is_date) {
      const CDateTime last = DateOf(end);
      if (last.IsValid() && last > first) days = last.GetDayNumber() - first.GetDayNumber();
    }
    if (days > kLongestEventDays) return Skip("lasts longer than a year");
    const std::string text = AllDayText(m_summary, m_description);
    for (long long i = 0; i < days; ++i) {
      const CDateTime day = first.AddDays(i);
      if (!day.IsValid()) break;
      m_out->lines.push_back({false, day, text});
    }
    if (remind) m_out->flags.push_back({false, first});
  }

  void Timed(icaltimetype start, bool remind) {
    CDateTime local;
    if (icaltime_is_utc(start) || start.zone) {
      const std::time_t t = icaltime_as_timet_with_zone(
          start, start.zone ? start.zone : icaltimezone_get_utc_timezone());
      std::tm tm{};
      if (localtime_r(&t, &tm))
        local = CDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
    } else {
      local = CDateTime(start.year, start.month, start.day, start.hour, start.minute);
    }
    if (!local.IsValid()) return Skip("lies outside the years 100 to 9999");
    std::string title = FirstLine(m_summary);
    if (title.empty()) title = FirstLine(m_description);
    const CDateTime day = local.GetDate();
    m_out->lines.push_back({false, day, local.Format("%H:%M ") + ICalTextToNote(title)});
    if (remind) m_out->flags.push_back({false, day});
  }

  ICalImport* m_out;
  std::string m_summary, m_description, m_when;
  std::map<std::string, AnnualMaster> m_annual;  // by UID
  std::vector<icalcomponent*> m_occurrences;
};

}  // namespace

bool ReadICalendar(const std::string& data, ICalImport* out, std::string* error) {
  *out = {};
  icalerror_set_errors_are_fatal(0);
  Component root(icalparser_parse_string(data.c_str()), icalcomponent_free);
  icalerror_clear_errno();
  const icalcomponent_kind kind = root ? icalcomponent_isa(root.get()) : ICAL_NO_COMPONENT;
  if (kind != ICAL_VCALENDAR_COMPONENT && kind != ICAL_XROOT_COMPONENT &&
      kind != ICAL_VEVENT_COMPONENT) {
    if (error) *error = "it holds no iCalendar data (BEGIN:VCALENDAR)";
    return false;
  }
  Reader reader(out);
  for (icalcomponent* event : Events(root.get())) reader.Event(event);
  reader.Occurrences();
  return true;
}
