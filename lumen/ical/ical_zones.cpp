/*
 * Bounds what libical may be handed from a calendar file. ICalPastLimits scans the raw text for
 * size, content lines, components and repeat rules before parsing. Check then walks the parsed
 * tree: it strips TZIDs inside zone definitions, counts the defined zones' rules and changes
 * against the file-wide limits, and takes off every other TZID that names no sound zone defined at
 * that component or above. ZoneOf later turns a taken TZID into a refusal reason or a zone of the
 * system database, directly or through the Windows table; both lookups are cached.
 */
#include "lumen/ical/ical_zones.h"

#include "platform/tzdb/tzif.h"
#include "platform/tzdb/windows_zones.h"

#include <cctype>
#include <cstring>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

std::string Utf8(const char* text) { return text ? text : ""; }

// Calls f for every component under root and root itself, parents first.
template <class F>
void EachComponent(icalcomponent* root, F f) {
  // Uses an explicit stack: f sees a component before its children are pushed, so parents come
  // first, while siblings come in reverse order.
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

// The trailing slash matters, since SystemZone appends the name directly.
constexpr const char* kZoneInfoDir = "/usr/share/zoneinfo/";
// libical expands a zone's changes up to five years past the date asked
// about, never past this year.
constexpr int kZoneEndYear = 2582;

}  // namespace

const char* ICalFrequencyName(icalrecurrencetype_frequency freq) {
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

std::string ICalPastLimits(const std::string& data) {
  const auto more = [](size_t limit, const char* what) {
    return "it holds more than " + std::to_string(limit) + " " + what +
           ", the most the import reads";
  };
  // The size is checked first so that the scan below never walks more than kICalMaxFileBytes; 32
  // << 20 shifted back gives 32 MiB.
  if (data.size() > kICalMaxFileBytes)
    return "it is larger than " + std::to_string(kICalMaxFileBytes >> 20) +
           " MiB, the most the import reads";
  size_t lines = 0, components = 0, rules = 0, lineBytes = 0;
  for (size_t pos = 0; pos < data.size();) {
    size_t end = data.find('\n', pos);
    if (end == std::string::npos) end = data.size();
    const char* line = data.data() + pos;
    const size_t length = end - pos;
    // A line starting with a space or tab folds onto the one before. Its bytes, blank and any CR
    // included, are added, so lineBytes can only overstate the joined line.
    if (length > 0 && (line[0] == ' ' || line[0] == '\t')) {
      lineBytes += length;
    } else {
      lineBytes = length;
      ++lines;
      const auto named = [&](const char* name) {
        const size_t n = std::strlen(name);
        // Matches case-insensitively and only when ':' or ';' follows, so "BEGIN:VEVENT" counts
        // and "BEGINX:" does not; BEGIN:VCALENDAR counts too.
        return length > n && strncasecmp(line, name, n) == 0 && (line[n] == ':' || line[n] == ';');
      };
      if (named("BEGIN"))
        ++components;
      else if (named("RRULE") || named("EXRULE"))
        ++rules;
    }
    // Checked on each line, so an oversized line ends the scan at once; the other counts are
    // judged only after the whole text.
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

bool ICalZones::Check(icalcomponent* root, std::string* error) {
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
  // The totals run across all zones, so the limits hold for the file as a whole. WhyNotSound
  // returns early once one is passed, and the checks below report it.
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
    // A refusal goes by name: one unsound zone makes every TZID of that name be taken off, and the
    // first reason recorded is kept.
    if (!why.empty()) m_refused.emplace(name, why);
    // Keyed by the zone's parent, since a definition serves that component and everything below
    // it.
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
      // Starts at c itself, so a zone nested in the component counts as well as one at any
      // ancestor.
      for (icalcomponent* a = c; a && !defines; a = icalcomponent_get_parent(a))
        defines = definedAt.count({a, name}) != 0;
      if (defines && !m_refused.count(name)) continue;
      // Any other TZID, undefined or naming a refused zone, is removed so that libical never
      // resolves it; it is kept by property for ZoneOf.
      icalproperty_remove_parameter_by_kind(p, ICAL_TZID_PARAMETER);
      m_taken[p] = name;
    }
  });
  return true;
}

icaltimezone* ICalZones::ZoneOf(icalproperty* prop, std::string* why) {
  const auto taken = m_taken.find(prop);
  // Null with *why untouched: the property's TZID was left on for libical, or it had none.
  if (taken == m_taken.end()) return nullptr;
  const std::string& name = taken->second;
  // A refused zone of the file is reported rather than looked up in the system database, even if
  // the system has a zone of that name.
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

std::string ICalZones::WhyNotSound(icalcomponent* zone, size_t* rules, size_t* changes) {
  for (icalcomponent* part = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); part;
       part = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
    icalproperty* start = icalcomponent_get_first_property(part, ICAL_DTSTART_PROPERTY);
    // Each part counts one change for its onset, and each RDATE property counts one more, however
    // many dates it lists.
    ++*changes;
    for (icalproperty* p = icalcomponent_get_first_property(part, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(part, ICAL_RDATE_PROPERTY))
      ++*changes;
    for (icalproperty* p = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
      // On passing either limit the reason is left empty; Check sees the count and fails the whole
      // file.
      if (++*rules > kICalMaxZoneRules) return {};
      const icalrecurrencetype rule = icalproperty_get_rrule(p);
      if (rule.freq != ICAL_YEARLY_RECURRENCE)
        return std::string("repeats ") + ICalFrequencyName(rule.freq) +
               " (a time zone's rules must repeat yearly)";
      if (!start) continue;
      icalrecur_iterator* it = icalrecur_iterator_new(rule, icalproperty_get_dtstart(start));
      if (!it) return "has a rule that never applies";
      // Every occurrence counts as a change until the iterator ends, the year passes kZoneEndYear
      // or the limit is passed. A yearly rule from 1970 without an end counts one change a year
      // through 2582.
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

icaltimezone* ICalZones::SystemZone(const std::string& name) {
  // Null results are cached too, so each name is checked on disk at most once.
  const auto known = m_system.find(name);
  if (known != m_system.end()) return known->second;
  icaltimezone* zone = nullptr;
  // Names must be relative, stay below the folder and use only letters, digits, '/', '_', '-' and
  // '+': "Etc/GMT+1" passes, while "../etc" and "/etc" do not.
  bool safe = !name.empty() && name.size() < 256 && name.front() != '/' &&
              name.find("..") == std::string::npos;
  for (unsigned char c : name)
    safe = safe && (std::isalnum(c) || c == '/' || c == '_' || c == '-' || c == '+');
  struct stat st {};
  const std::string path = kZoneInfoDir + name;
  // Only a regular file that tzdb::ReadZoneFile accepts is handed to libical's builtin lookup.
  if (safe && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && tzdb::ReadZoneFile(path))
    zone = icaltimezone_get_builtin_timezone(name.c_str());
  m_system.emplace(name, zone);
  return zone;
}

const std::map<std::string, std::string>& ICalZones::WindowsZones() {
  if (!m_windowsRead) {
    // The flag is set before reading, so the table is read once even if it comes back empty; a
    // duplicate id keeps its first zone.
    m_windowsRead = true;
    for (const tzdb::WindowsZone& z : tzdb::ReadWindowsZones()) m_windows.emplace(z.id, z.iana);
  }
  return m_windows;
}
