#include "lumen/ical/ical_import.h"

#include "lumen/ical/ical_text.h"
#include "platform/tzdb/tzif.h"
#include "platform/tzdb/windows_zones.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <libical/ical.h>
#include <map>
#include <memory>
#include <set>
#include <strings.h>
#include <sys/stat.h>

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

// Why data passes one of the import's limits; empty when it does not. Lines
// are counted as libical reads them: one begins where a line does not
// begin with a blank, which continues the one before.
std::string PastLimits(const std::string& data) {
  const auto more = [](size_t limit, const char* what) {
    return "it holds more than " + std::to_string(limit) + " " + what +
           ", the most the import reads";
  };
  if (data.size() > kICalMaxFileBytes)
    return "it is larger than " + std::to_string(kICalMaxFileBytes >> 20) +
           " MiB, the most the import reads";
  size_t lines = 0, components = 0, rules = 0, lineBytes = 0;
  for (size_t pos = 0; pos < data.size();) {
    size_t end = data.find('\n', pos);
    if (end == std::string::npos) end = data.size();
    const char* line = data.data() + pos;
    const size_t length = end - pos;
    if (length > 0 && (line[0] == ' ' || line[0] == '\t')) {
      lineBytes += length;
    } else {
      lineBytes = length;
      ++lines;
      const auto named = [&](const char* name) {
        const size_t n = std::strlen(name);
        return length > n && strncasecmp(line, name, n) == 0 && (line[n] == ':' || line[n] == ';');
      };
      if (named("BEGIN"))
        ++components;
      else if (named("RRULE") || named("EXRULE"))
        ++rules;
    }
    if (lineBytes > kICalMaxLineBytes)
      return "a line of it is longer than " + std::to_string(kICalMaxLineBytes >> 20) +
             " MiB, the most the import reads";
    pos = end + 1;
  }
  if (lines > kICalMaxContentLines) return more(kICalMaxContentLines, "lines");
  if (components > kICalMaxComponents)
    return more(kICalMaxComponents, "components (events, alarms, time zones)");
  if (rules > kICalMaxRules) return more(kICalMaxRules, "repeat rules (RRULE, EXRULE)");
  return {};
}

// Calls f for every component under root and root itself, parents first.
template <class F>
void EachComponent(icalcomponent* root, F f) {
  std::vector<icalcomponent*> todo{root};
  while (!todo.empty()) {
    icalcomponent* c = todo.back();
    todo.pop_back();
    f(c);
    for (icalcomponent* child = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
      todo.push_back(child);
  }
}

// The name of a TZID parameter, or "" without one.
std::string TzidOf(icalproperty* prop) {
  icalparameter* tzid = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER);
  return tzid ? Utf8(icalparameter_get_tzid(tzid)) : std::string();
}

constexpr const char* kZoneInfoDir = "/usr/share/zoneinfo/";
// libical expands a zone's changes up to five years past the date asked
// about, never past this year.
constexpr int kZoneEndYear = 2582;

// The time zones of a file. libical finds a TZID among the zones the file
// defines and else opens it as a path under the system's zone folder; so
// before libical reads a date, every TZID that names no sound zone of the
// file is taken off its property (and kept here), and libical meets only
// zones whose rules this has bounded.
class Zones {
public:
  // False with error set when the zones pass the import's limits.
  bool Check(icalcomponent* root, std::string* error) {
    std::vector<icalcomponent*> defined;
    EachComponent(root, [&](icalcomponent* c) {
      if (icalcomponent_isa(c) == ICAL_VTIMEZONE_COMPONENT) defined.push_back(c);
    });
    // A zone's own dates are in its local time: a TZID there means nothing.
    for (icalcomponent* zone : defined)
      EachComponent(zone, [](icalcomponent* c) {
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY))
          icalproperty_remove_parameter_by_kind(p, ICAL_TZID_PARAMETER);
      });
    size_t rules = 0, changes = 0;
    std::set<std::pair<icalcomponent*, std::string>> definedAt;  // parent, TZID
    for (icalcomponent* zone : defined) {
      icalproperty* id = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY);
      const std::string name = id ? Utf8(icalproperty_get_tzid(id)) : std::string();
      const std::string why = WhyNotSound(zone, &rules, &changes);
      if (rules > kICalMaxZoneRules) {
        *error = "its time zones hold more than " + std::to_string(kICalMaxZoneRules) +
                 " rules, the most the import reads";
        return false;
      }
      if (changes > kICalMaxZoneChanges) {
        *error = "its time zones change their offset more than " +
                 std::to_string(kICalMaxZoneChanges) + " times, the most the import reads";
        return false;
      }
      if (name.empty()) continue;
      if (!why.empty()) m_refused.emplace(name, why);
      definedAt.emplace(icalcomponent_get_parent(zone), name);
    }
    EachComponent(root, [&](icalcomponent* c) {
      if (icalcomponent_isa(c) == ICAL_VTIMEZONE_COMPONENT) return;
      for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
           p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY)) {
        const std::string name = TzidOf(p);
        if (name.empty()) continue;
        // libical looks among the zones of the component and its parents.
        bool defines = false;
        for (icalcomponent* a = c; a && !defines; a = icalcomponent_get_parent(a))
          defines = definedAt.count({a, name}) != 0;
        if (defines && !m_refused.count(name)) continue;
        icalproperty_remove_parameter_by_kind(p, ICAL_TZID_PARAMETER);
        m_taken[p] = name;
      }
    });
    return true;
  }

  // The zone a date property's TZID named when the file does not define
  // it: null with *why set when it names no zone this reads.
  icaltimezone* ZoneOf(icalproperty* prop, std::string* why) {
    const auto taken = m_taken.find(prop);
    if (taken == m_taken.end()) return nullptr;
    const std::string& name = taken->second;
    if (const auto refused = m_refused.find(name); refused != m_refused.end()) {
      *why = "is in the time zone '" + name + "' of the file, which " + refused->second;
      return nullptr;
    }
    icaltimezone* zone = SystemZone(name);
    if (!zone) {
      if (const auto windows = WindowsZones().find(name); windows != WindowsZones().end())
        zone = SystemZone(windows->second);
    }
    if (!zone) *why = "names the unknown time zone '" + name + "'";
    return zone;
  }

private:
  // Why libical cannot be given zone: its rules repeat other than yearly or
  // never apply. Counts its rules and changes into *rules and *changes,
  // expanding the rules as libical would, but only as far as the limits.
  static std::string WhyNotSound(icalcomponent* zone, size_t* rules, size_t* changes) {
    for (icalcomponent* part = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); part;
         part = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
      icalproperty* start = icalcomponent_get_first_property(part, ICAL_DTSTART_PROPERTY);
      ++*changes;
      for (icalproperty* p = icalcomponent_get_first_property(part, ICAL_RDATE_PROPERTY); p;
           p = icalcomponent_get_next_property(part, ICAL_RDATE_PROPERTY))
        ++*changes;
      for (icalproperty* p = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); p;
           p = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
        if (++*rules > kICalMaxZoneRules) return {};
        const icalrecurrencetype rule = icalproperty_get_rrule(p);
        if (rule.freq != ICAL_YEARLY_RECURRENCE)
          return std::string("repeats ") + FrequencyName(rule.freq) +
                 " (a time zone's rules must repeat yearly)";
        if (!start) continue;
        icalrecur_iterator* it = icalrecur_iterator_new(rule, icalproperty_get_dtstart(start));
        if (!it) return "has a rule that never applies";
        for (icaltimetype t = icalrecur_iterator_next(it);
             !icaltime_is_null_time(t) && t.year <= kZoneEndYear && *changes <= kICalMaxZoneChanges;
             t = icalrecur_iterator_next(it))
          ++*changes;
        icalrecur_iterator_free(it);
        if (*changes > kICalMaxZoneChanges) return {};
      }
    }
    return {};
  }

  // A zone of the system's database: a name that stays inside its folder
  // and is a zone file there (not "zone.tab" or "leapseconds").
  icaltimezone* SystemZone(const std::string& name) {
    const auto known = m_system.find(name);
    if (known != m_system.end()) return known->second;
    icaltimezone* zone = nullptr;
    bool safe = !name.empty() && name.size() < 256 && name.front() != '/' &&
                name.find("..") == std::string::npos;
    for (unsigned char c : name)
      safe = safe && (std::isalnum(c) || c == '/' || c == '_' || c == '-' || c == '+');
    struct stat st {};
    const std::string path = kZoneInfoDir + name;
    if (safe && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && tzdb::ReadZoneFile(path))
      zone = icaltimezone_get_builtin_timezone(name.c_str());
    m_system.emplace(name, zone);
    return zone;
  }

  // CLDR's Windows zone ids and their system zones, read at the first use.
  const std::map<std::string, std::string>& WindowsZones() {
    if (!m_windowsRead) {
      m_windowsRead = true;
      for (const tzdb::WindowsZone& z : tzdb::ReadWindowsZones()) m_windows.emplace(z.id, z.iana);
    }
    return m_windows;
  }

  std::map<std::string, std::string> m_refused;  // TZID: why
  std::map<icalproperty*, std::string> m_taken;  // a property's TZID, taken off
  std::map<std::string, icaltimezone*> m_system;
  std::map<std::string, std::string> m_windows;
  bool m_windowsRead = false;
};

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
  Reader(ICalImport* out, Zones* zones) : m_out(out), m_zones(zones) {}

  void Event(icalcomponent* event) {
    m_event = m_events++;
    m_summary = Utf8(icalcomponent_get_summary(event));
    m_description = Utf8(icalcomponent_get_description(event));
    std::string unknownZone;
    const icaltimetype start = Start(event, &unknownZone);
    m_when = icaltime_is_null_time(start) ? std::string("(no date)") : When(start);
    if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) return Skip("is cancelled");
    if (icaltime_is_null_time(start)) return Skip("has no start");
    if (FirstLine(m_summary).empty() && FirstLine(m_description).empty())
      return Skip("has no text");
    if (!unknownZone.empty()) return Skip(unknownZone);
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
      AddLine(true, day, text);
      if (remind) m_out->flags.push_back({true, day, m_event});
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
      m_event = m_events++;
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
      if (RemindsInAdvance(event, start)) m_out->flags.push_back({false, DateOf(start), m_event});
    }
  }

private:
  void Skip(const std::string& reason) { m_out->skipped.push_back({m_summary, m_when, reason}); }

  void AddLine(bool annual, const CDateTime& day, const std::string& text) {
    m_out->lines.push_back({annual, day, text, m_event, m_summary, m_when});
  }

  // The start, in the zone its TZID names; *zoneProblem says why not when
  // that zone is not one this reads.
  icaltimetype Start(icalcomponent* event, std::string* zoneProblem) {
    icaltimetype start = icalcomponent_get_dtstart(event);
    icalproperty* prop = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!prop || start.is_date || start.zone || icaltime_is_utc(start)) return start;
    if (icaltimezone* zone = m_zones->ZoneOf(prop, zoneProblem))
      start = icaltime_set_timezone(&start, zone);
    return start;
  }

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
      AddLine(false, day, text);
    }
    if (remind) m_out->flags.push_back({false, first, m_event});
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
    AddLine(false, day, local.Format("%H:%M ") + ICalTextToNote(title));
    if (remind) m_out->flags.push_back({false, day, m_event});
  }

  ICalImport* m_out;
  Zones* m_zones;
  size_t m_events = 0, m_event = 0;
  std::string m_summary, m_description, m_when;
  std::map<std::string, AnnualMaster> m_annual;  // by UID
  std::vector<icalcomponent*> m_occurrences;
};

}  // namespace

bool ReadICalendar(const std::string& data, ICalImport* out, std::string* error) {
  *out = {};
  if (const std::string past = PastLimits(data); !past.empty()) {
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
  Zones zones;
  std::string zoneError;
  if (!zones.Check(root.get(), &zoneError)) {
    if (error) *error = zoneError;
    return false;
  }
  Reader reader(out, &zones);
  for (icalcomponent* event : Events(root.get())) reader.Event(event);
  reader.Occurrences();
  return true;
}
