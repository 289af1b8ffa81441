// lumen sky, lumen zones, lumen places.
#include "lumen/args.h"
#include "lumen/commands.h"
#include "lumen/output.h"
#include "orrery/sky/location_store.h"
#include "orrery/sky/sun_moon.h"
#include "orrery/sky/time_zones.h"
#include "platform/charset.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>

namespace {

// The size of the record's name array less one byte for the string terminator; RunPlacesSet
// refuses longer names rather than passing them on.
constexpr size_t kNameLimit = sizeof(LocationRecord::name) - 1;
// The same bound for the zone key; FindZone answers a longer key with "no time zone" without
// opening the database, since no key there can be that long.
constexpr size_t kZoneKeyLimit = sizeof(LocationRecord::zoneKey) - 1;

// The parsed --date value (its errors name --date), or today's date from the current time when the
// option is absent.
CDateTime DateOption(const Args& args) {
  return args.Has("--date") ? ParseDate(args.Get("--date"), "--date")
                            : CDateTime::GetCurrentTime().GetDate();
}

// The same day at 12:00:00; sky and zones read a zone's bias at this moment, so the result depends
// on the date and not on the hour the command runs.
CDateTime Noon(const CDateTime& date) {
  return CDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), 12, 0, 0);
}

// The zone's key and display text as the database spells them; Failure when
// the database has no such zone.
LocationRecord FindZone(const std::string& key) {
  // One record serves as the enumeration buffer and is returned whole on a match, so the caller
  // gets key and display name as the database spells them, whatever case the user typed.
  LocationRecord zone;
  if (key.size() <= kZoneKeyLimit) {
    if (HKEY root = OpenTimeZoneRoot()) {
      // EnumTimeZone fills the i-th zone and returns false past the last; the comparison ignores
      // case, so "utc" matches "UTC".
      for (int i = 0; EnumTimeZone(root, i, zone); ++i) {
        if (strcasecmp(zone.zoneKey, key.c_str()) == 0) {
          RegCloseKey(root);
          return zone;
        }
      }
      RegCloseKey(root);
    }
  }
  // Reached for an over-long key, an unreadable database and a missing zone alike, so all three
  // give the same message.
  throw Failure("no time zone '" + key + "' (see 'lumen zones')");
}

std::string FormatDegrees(float value) {
  // Created once for the process; uselocale switches only this thread to the C locale, so "%.4f"
  // always writes '.' as the decimal point: 52.52f prints "52.5200" even where the user's locale
  // writes a comma.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const locale_t previous = uselocale(c);
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(value));
  uselocale(previous);
  return text;
}

void PrintLine(const std::string& text) { PrintText(text); }

}  // namespace

int RunSky(const CommandArgs& argv) {
  const Args args(
      argv,
      {{"--lat", true}, {"--lon", true}, {"--bias", true}, {"--zone", true}, {"--date", true}}, 0,
      0);
  // Both checks run before any value is parsed, so a missing coordinate or a clash of --bias and
  // --zone is reported as usage even when other values are malformed too.
  if (!args.Has("--lat") || !args.Has("--lon")) throw UsageError("--lat and --lon are needed");
  if (args.Has("--bias") && args.Has("--zone")) throw UsageError("give --bias or --zone, not both");
  const CDateTime date = DateOption(args);
  LocationRecord place;
  place.latitude = static_cast<float>(ParseNumber(args.Get("--lat"), "--lat", -90, 90));
  place.longitude = static_cast<float>(ParseNumber(args.Get("--lon"), "--lon", -180, 180));
  // The bias comes from --bias in minutes (-1440 to 1440), else from the named zone resolved at
  // noon of the date, else from LongitudeZone's whole-hour zone of the longitude.
  if (args.Has("--bias")) {
    place.bias =
        static_cast<int32_t>(ParseInteger(args.Get("--bias"), "--bias", -24 * 60, 24 * 60));
  } else if (args.Has("--zone")) {
    // The key copied is the database's spelling, not the user's text.
    place.SetZoneKey(FindZone(args.Get("--zone")).zoneKey);
    ResolveZone(place, Noon(date));
  } else {
    LongitudeZone(place.longitude, &place.bias);
  }
  // Date and place are set before any text is asked for; the output is three lines: sun, moon,
  // phase.
  CSunMoon sky;
  sky.SetDate(date);
  sky.SetPlace(place);
  PrintLine(sky.SunText());
  PrintLine(sky.MoonText());
  PrintLine(sky.PhaseText());
  return 0;
}

int RunZones(const CommandArgs& argv) {
  const Args args(argv, {{"--date", true}}, 0, 0);
  const CDateTime moment = Noon(DateOption(args));
  // Unlike FindZone, an unreadable database is an error here rather than an empty list.
  HKEY root = OpenTimeZoneRoot();
  if (!root) throw Failure("the time zone database cannot be read");
  LocationRecord zone;
  for (int i = 0; EnumTimeZone(root, i, zone); ++i) {
    // Reset for each zone before ReadTimeZone fills it.
    int bias = 0;
    const std::string name = ReadTimeZone(zone.zoneKey, moment, &bias);
    // Tab-separated: key, display text made fit for the terminal, the name in effect at noon of
    // the date, and the bias.
    std::printf("%s\t%s\t%s\t%d\n", zone.zoneKey, TerminalText(zone.zoneName).c_str(), name.c_str(),
                bias);
  }
  RegCloseKey(root);
  return 0;
}

int RunPlaces(const CommandArgs& argv) {
  const Args args(argv, {}, 0, 0);
  CLocationStore store;
  if (!store.GetLoadError().empty()) throw Failure(TextFor(stderr, store.GetLoadError()));
  // The names come from the settings, which another file may have written.
  for (int n = 0; n < CLocationStore::kCount; ++n) {
    // Slot 0 is Home, slots 1 to kCount-1 come from GetLocation; coordinates print with four
    // decimals.
    const LocationRecord& r = n == 0 ? store.GetHome() : *store.GetLocation(n);
    PrintText(std::to_string(n) + "\t" + r.name + "\t" + FormatDegrees(r.latitude) + "\t" +
              FormatDegrees(r.longitude) + "\t" + r.zoneKey + "\t" + r.zoneName);
  }
  return 0;
}

int RunPlacesSet(const CommandArgs& argv) {
  const Args args(argv, {{"--name", true}, {"--lat", true}, {"--lon", true}, {"--zone", true}}, 1,
                  1);
  // N must lie in 0 to kCount-1; all parsing and checks come before the store is opened, so a bad
  // command writes nothing.
  const int index =
      static_cast<int>(ParseInteger(args.Positional()[0], "N", 0, CLocationStore::kCount - 1));
  if (!args.Has("--name") || !args.Has("--lat") || !args.Has("--lon"))
    throw UsageError("--name, --lat and --lon are needed");
  // Converted to UTF-8 before the check, so kNameLimit bounds stored bytes; a name with non-ASCII
  // letters reaches the limit with fewer letters.
  const std::string name = AnsiToUtf8(args.Get("--name"));
  if (name.size() > kNameLimit)
    throw UsageError("--name may have at most " + std::to_string(kNameLimit) + " characters");
  // A fresh record, so nothing of the slot's earlier contents is carried into what SetLocation
  // receives.
  LocationRecord place;
  place.SetName(name);
  place.latitude = static_cast<float>(ParseNumber(args.Get("--lat"), "--lat", -90, 90));
  place.longitude = static_cast<float>(ParseNumber(args.Get("--lon"), "--lon", -180, 180));
  if (args.Has("--zone")) {
    const LocationRecord zone = FindZone(args.Get("--zone"));
    place.SetZoneKey(zone.zoneKey);
    place.SetZoneName(zone.zoneName);
  }
  CLocationStore store;
  store.SetLocation(index, place);
  if (!store.Save())
    throw Failure(TextFor(stderr, "the place could not be stored: " + store.GetSaveError()));
  return 0;
}
