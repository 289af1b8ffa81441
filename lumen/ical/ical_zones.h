// What the import checks of a calendar file before libical reads its
// dates: the size limits, and the time zones its dates may name.
#pragma once

#include "lumen/ical/ical_import.h"

#include <libical/ical.h>

#include <cstddef>
#include <map>
#include <string>

// "every minute", "daily", ...: how often a rule of freq repeats.
const char* ICalFrequencyName(icalrecurrencetype_frequency freq);

// Why data passes one of the import's limits; empty when it does not. Lines
// are counted as libical reads them: one begins where a line does not
// begin with a blank, which continues the one before.
std::string ICalPastLimits(const std::string& data);

// The time zones of a file. libical finds a TZID among the zones the file
// defines and else opens it as a path under the system's zone folder; so
// before libical reads a date, every TZID that names no sound zone of the
// file is taken off its property (and kept here), and libical meets only
// zones whose rules this has bounded.
class ICalZones {
public:
  // False with error set when the zones pass the import's limits.
  bool Check(icalcomponent* root, std::string* error);
  // The zone a date property's TZID named when the file does not define
  // it: null with *why set when it names no zone this reads.
  icaltimezone* ZoneOf(icalproperty* prop, std::string* why);

private:
  // Why libical cannot be given zone: its rules repeat other than yearly or
  // never apply. Counts its rules and changes into *rules and *changes,
  // expanding the rules as libical would, but only as far as the limits.
  static std::string WhyNotSound(icalcomponent* zone, size_t* rules, size_t* changes);
  // A zone of the system's database: a name that stays inside its folder
  // and is a zone file there (not "zone.tab" or "leapseconds").
  icaltimezone* SystemZone(const std::string& name);
  // CLDR's Windows zone ids and their system zones, read at the first use.
  const std::map<std::string, std::string>& WindowsZones();

  std::map<std::string, std::string> m_refused;  // TZID: why
  std::map<icalproperty*, std::string> m_taken;  // a property's TZID, taken off
  std::map<std::string, icaltimezone*> m_system;
  std::map<std::string, std::string> m_windows;
  bool m_windowsRead = false;
};
