/*
 * Reads time-zone data from the registry under HKEY_LOCAL_MACHINE and turns it into a zone name
 * and a bias in minutes for a LocationRecord. OpenTimeZoneRoot finds the zones key, and
 * EnumTimeZone lists its subkeys for the caller. ReadTimeZone opens one zone, reads its daylight
 * and standard names and its TZI rule, and uses IsDaylightTime and TransitionDate to choose the
 * name and bias for a date. ResolveZone ties these together, falling back to a whole-hour GMT zone
 * from the place's longitude.
 */
#include "orrery/sky/time_zones.h"

#include "orrery/res/resource.h"
#include "orrery/res/strings.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kZoneNameMax = 31;

// A string value read whole (texts longer than the caller's field are cut
// by the caller), up to its terminating zero.
bool QueryString(HKEY key, const char* name, std::string* text) {
  uint32_t size = 0;
  uint32_t type = 0;
  // The first call only learns the value's type and size. The buffer gets one extra zero byte so
  // the text ends even when the stored value has no terminator, and strnlen stops at its first
  // zero.
  if (RegQueryValueEx(key, name, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ) return false;
  std::vector<uint8_t> buffer(size + 1, 0);
  if (RegQueryValueEx(key, name, &type, buffer.data(), &size) != ERROR_SUCCESS) return false;
  const auto* chars = reinterpret_cast<const char*>(buffer.data());
  text->assign(chars, strnlen(chars, size));
  return true;
}

bool QueryRule(HKEY key, REG_TZI_FORMAT* rule) {
  uint8_t buffer[sizeof(REG_TZI_FORMAT)];
  uint32_t size = sizeof buffer;
  uint32_t type = 0;
  // A TZI value of any size other than exactly sizeof(REG_TZI_FORMAT) bytes is refused.
  if (RegQueryValueEx(key, "TZI", &type, buffer, &size) != ERROR_SUCCESS) return false;
  if (size != sizeof buffer) return false;
  std::memcpy(rule, buffer, sizeof buffer);
  return true;
}

std::string CutName(const std::string& text) {
  char field[kZoneNameMax + 1];
  CopyToField(field, text);
  return field;
}

}  // namespace

HKEY OpenTimeZoneRoot() {
  // The keys are tried in order and the first that opens is returned, for the caller to close;
  // nullptr when neither path is found or opens.
  for (unsigned id : {IDS_TIME_ZONES_KEY, IDS_TIME_ZONES_KEY_NT}) {
    const char* path = OrreryStringTable().Find(id);
    HKEY root = nullptr;
    if (path && RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, KEY_READ, &root) == ERROR_SUCCESS)
      return root;
  }
  return nullptr;
}

// Fills record with the index-th zone's key and display name; false once RegEnumKeyEx fails, which
// ends the caller's enumeration.
bool EnumTimeZone(HKEY root, int index, LocationRecord& record) {
  if (!root || index < 0) return false;
  std::string name;
  if (RegEnumKeyEx(root, static_cast<uint32_t>(index), &name) != ERROR_SUCCESS) return false;
  std::string display;
  HKEY zone = nullptr;
  if (RegOpenKeyEx(root, name, KEY_READ, &zone) == ERROR_SUCCESS) {
    if (!QueryString(zone, "Display", &display)) display.clear();
    RegCloseKey(zone);
  }
  record.SetZoneKey(name);
  // Without a readable "Display" the key names the zone.
  record.SetZoneName(display.empty() ? name : display);
  return true;
}

std::string ReadTimeZone(const std::string& zoneKey, const CDateTime& date, int* bias) {
  *bias = 0;
  HKEY root = OpenTimeZoneRoot();
  if (!root) return {};
  HKEY zone = nullptr;
  const bool opened =
      !zoneKey.empty() && RegOpenKeyEx(root, zoneKey, KEY_READ, &zone) == ERROR_SUCCESS;
  std::string daylightName, standardName;
  REG_TZI_FORMAT rule;
  // Each empty return leaves bias at 0. A missing "Std" falls back to the key, but a missing "Dlt"
  // or TZI fails the whole read; QueryRule runs either way.
  bool ok = false;
  if (opened) {
    ok = QueryString(zone, "Dlt", &daylightName);
    if (!QueryString(zone, "Std", &standardName)) standardName = zoneKey;
    ok = QueryRule(zone, &rule) && ok;
    RegCloseKey(zone);
  }
  RegCloseKey(root);
  if (!ok) return {};
  // The chosen extra bias is added to rule.Bias, so the caller gets a single figure in minutes for
  // that date.
  if (IsDaylightTime(rule, date)) {
    *bias = rule.Bias + rule.DaylightBias;
    return CutName(daylightName);
  }
  *bias = rule.Bias + rule.StandardBias;
  return CutName(standardName);
}

CDateTime TransitionDate(const SYSTEMTIME& rule, int year) {
  // A nonzero wYear is a fixed date and time. Otherwise wMonth 0 means no transition, and the rule
  // is the wDay-th wDayOfWeek of wMonth at wHour:wMinute:wSecond, with weeks that would leave the
  // month dropped, so wDay 5 means the last. Example: if that weekday first falls on the 5th of a
  // 31-day month, wDay 5 steps 5, 12, 19, 26 and stops, as 33 is outside.
  if (rule.wYear != 0)
    return CDateTime(rule.wYear, rule.wMonth, rule.wDay, rule.wHour, rule.wMinute, rule.wSecond);
  if (rule.wMonth == 0) return CDateTime();
  CDateTime day;
  for (int d = 1; d <= 7; ++d) {
    CDateTime candidate(year, rule.wMonth, d);
    if (!candidate.IsValid()) return CDateTime();
    // GetDayOfWeek counts from 1 here, wDayOfWeek from 0.
    if (candidate.GetDayOfWeek() - 1 == rule.wDayOfWeek) {
      day = candidate;
      break;
    }
  }
  if (!day.IsValid()) return CDateTime();
  for (int i = 1; i < rule.wDay; ++i) {
    const CDateTime next = day.AddDays(7);
    if (next.GetMonth() != rule.wMonth) break;
    day = next;
  }
  return day + CDateTimeSpan(0, rule.wHour, rule.wMinute, rule.wSecond);
}

bool IsDaylightTime(const REG_TZI_FORMAT& rule, const CDateTime& date) {
  if (!date.IsValid()) return false;
  // An invalid transition counts as standard time. When daylight begins before it ends within the
  // year, daylight is the span between; otherwise daylight wraps the year end, before end or from
  // begin on.
  const CDateTime end = TransitionDate(rule.StandardDate, date.GetYear());
  const CDateTime begin = TransitionDate(rule.DaylightDate, date.GetYear());
  if (!end.IsValid() || !begin.IsValid()) return false;
  if (begin < end) return begin <= date && date < end;
  return date < end || date >= begin;
}

std::string LongitudeZone(float longitude, int* bias) {
  // Longitude over 15 gives hours, truncated toward zero: -77.5 gives -5.17, so "GMT-5" with a
  // bias of 300 minutes. NaN and huge values fail the test below and become GMT+0.
  float hours = longitude * 0.06666667f;
  // Stored longitudes are not range-checked; keep the conversion defined.
  if (!(hours > -1000.0f && hours < 1000.0f)) hours = 0.0f;
  const int n = static_cast<int>(hours);  // toward zero
  char name[16];
  std::snprintf(name, sizeof name, "GMT%+d", n);
  *bias = -60 * n;
  return name;
}

std::string ResolveZone(LocationRecord& record, const CDateTime& date) {
  int bias = 0;
  std::string name;
  if (record.zoneKey[0] != '\0') name = ReadTimeZone(record.zoneKey, date, &bias);
  // An empty key, a failed registry read or an empty name falls back to the longitude zone;
  // record.bias is written in every case.
  if (name.empty()) name = LongitudeZone(record.longitude, &bias);
  record.bias = bias;
  return name;
}
