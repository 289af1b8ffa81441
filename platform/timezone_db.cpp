#include "platform/timezone_db.h"

#include "platform/file.h"
#include "platform/strings.h"
#include "platform/tzdb/windows_zones.h"
#include "platform/tzdb/zone_rule.h"

#include <cctype>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>

namespace {

constexpr const char* kZoneInfoDir = "/usr/share/zoneinfo/";

struct ZoneEntry {
  std::string name;  // the key's own spelling
  RegValue display, standardName, daylightName, tzi;
};

RegValue Text(const std::string& text) {
  RegValue v;
  v.type = REG_SZ;
  v.data.assign(text.begin(), text.end());
  v.data.push_back(0);
  return v;
}

RegValue Binary(const std::string& bytes) {
  RegValue v;
  v.type = REG_BINARY;
  v.data.assign(bytes.begin(), bytes.end());
  return v;
}

// A zone name that stays inside the zone folder.
bool SafeZoneName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos) return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '/' && c != '_' && c != '-' && c != '+') return false;
  return true;
}

std::string DaylightName(const std::string& id) {
  std::string name = id;
  const size_t at = name.find("Standard");
  if (at != std::string::npos) name.replace(at, 8, "Daylight");
  return name;
}

// Serves one subkey per Windows zone id with "Display", "Std", "Dlt" and
// "TZI". CLDR's mapping is read at the first question, never at
// construction; a zone's file only when that zone is asked about (listing
// the subkeys reads them all). The rules are those of the local year of the
// first question.
class TimeZoneProvider : public RegProvider {
public:
  TimeZoneProvider(std::string windowsZones, std::string zoneInfoDir)
      : m_windowsZones(std::move(windowsZones)), m_zoneInfoDir(std::move(zoneInfoDir)) {}

  bool KeyExists(const std::string& path) override {
    if (path.empty()) return true;
    return Find(path) != nullptr;
  }

  std::vector<std::string> SubKeys(const std::string& path) override {
    if (!path.empty()) return {};
    std::call_once(m_listed, [this] {
      for (const auto& [key, zone] : Index())
        if (const ZoneEntry* entry = Find(key)) m_names.push_back(entry->name);
    });
    return m_names;
  }

  std::vector<std::string> ValueNames(const std::string& path) override {
    if (!Find(path)) return {};
    return {"Display", "Dlt", "Std", "TZI"};
  }

  std::optional<RegValue> QueryValue(const std::string& path, const std::string& name) override {
    const ZoneEntry* entry = Find(path);
    if (!entry) return std::nullopt;
    auto is = [&](const char* n) { return EqualsNoCase(name, n); };
    if (is("Display")) return entry->display;
    if (is("Std")) return entry->standardName;
    if (is("Dlt")) return entry->daylightName;
    if (is("TZI")) return entry->tzi;
    return std::nullopt;
  }

private:
  using ZoneIndex = std::map<std::string, tzdb::WindowsZone, LessNoCase>;

  // The zone of a key, read at the first question about it; null when the
  // key is unknown or its zone file cannot be read.
  const ZoneEntry* Find(const std::string& path) {
    const ZoneIndex& index = Index();
    const auto zone = index.find(path);
    if (zone == index.end()) return nullptr;
    std::lock_guard<std::mutex> lock(m_entriesLock);
    auto [it, inserted] = m_entries.try_emplace(zone->first);
    if (inserted) it->second = Read(zone->second);
    return it->second ? &*it->second : nullptr;
  }

  std::optional<ZoneEntry> Read(const tzdb::WindowsZone& zone) const {
    const auto file = tzdb::ReadZoneFile(m_zoneInfoDir + zone.iana);
    if (!file) return std::nullopt;
    ZoneEntry entry;
    entry.name = zone.id;
    entry.display = Text(zone.display.empty() ? zone.id : zone.display);
    entry.standardName = Text(zone.id);
    entry.daylightName = Text(DaylightName(zone.id));
    entry.tzi = Binary(tzdb::EncodeTzi(tzdb::RuleForYear(*file, m_year, m_now)));
    return entry;
  }

  const ZoneIndex& Index() {
    std::call_once(m_indexed, [this] {
      const std::time_t t = std::time(nullptr);
      m_now = static_cast<int64_t>(t);
      // The year of the user's clock, as the dates asked about are local: in
      // the first or last hours of a year UTC is already in another one.
      std::tm local{};
      localtime_r(&t, &local);
      m_year = local.tm_year + 1900;
      for (tzdb::WindowsZone& zone : tzdb::ReadWindowsZones(m_windowsZones))
        if (SafeZoneName(zone.iana)) m_index.emplace(zone.id, std::move(zone));
    });
    return m_index;
  }

  const std::string m_windowsZones;
  const std::string m_zoneInfoDir;
  std::once_flag m_indexed;
  ZoneIndex m_index;
  int m_year = 0;
  int64_t m_now = 0;
  std::mutex m_entriesLock;
  std::map<std::string, std::optional<ZoneEntry>, LessNoCase> m_entries;
  std::once_flag m_listed;
  std::vector<std::string> m_names;
};

}  // namespace

std::shared_ptr<RegProvider> MakeTimeZoneProvider() {
  return MakeTimeZoneProvider(tzdb::kWindowsZonesPath, kZoneInfoDir);
}

std::shared_ptr<RegProvider> MakeTimeZoneProvider(const std::string& windowsZonesXml,
                                                  const std::string& zoneInfoDir) {
  if (!FileExists(windowsZonesXml)) return nullptr;
  std::string dir = zoneInfoDir;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return std::make_shared<TimeZoneProvider>(windowsZonesXml, dir);
}
