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
// construction, and parsed whole only when the subkeys are listed; a zone's
// file is read only when that zone is asked about (listing the subkeys reads
// them all). The rules are those of the local year of the first question.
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
  // key is unknown or its zone file cannot be read. Before the zones are
  // listed, a key is looked for in the mapping's text alone.
  const ZoneEntry* Find(const std::string& path) {
    Prepare();
    std::lock_guard<std::mutex> lock(m_entriesLock);
    if (const auto known = m_entries.find(path); known != m_entries.end())
      return known->second ? &*known->second : nullptr;
    std::optional<tzdb::WindowsZone> zone;
    if (m_indexed) {
      if (const auto it = m_index.find(path); it != m_index.end()) zone = it->second;
    } else {
      zone = tzdb::FindWindowsZone(m_xml, path,
                                   [](const tzdb::WindowsZone& z) { return SafeZoneName(z.iana); });
    }
    if (!zone) {
      m_entries.try_emplace(path);  // unknown, also at the next question
      return nullptr;
    }
    auto [it, inserted] = m_entries.try_emplace(zone->id);
    if (inserted) it->second = Read(*zone);
    return it->second ? &*it->second : nullptr;
  }

  // The mapping's text and the clock, at the first question.
  void Prepare() {
    std::call_once(m_prepared, [this] {
      const std::time_t t = std::time(nullptr);
      m_now = static_cast<int64_t>(t);
      // The year of the user's clock, as the dates asked about are local: in
      // the first or last hours of a year UTC is already in another one.
      std::tm local{};
      localtime_r(&t, &local);
      m_year = local.tm_year + 1900;
      m_xml = tzdb::ReadWindowsZonesText(m_windowsZones).value_or(std::string());
    });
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

  // Every zone: for the list of subkeys.
  const ZoneIndex& Index() {
    Prepare();
    std::lock_guard<std::mutex> lock(m_entriesLock);
    if (!m_indexed) {
      for (tzdb::WindowsZone& zone : tzdb::ParseWindowsZones(m_xml))
        if (SafeZoneName(zone.iana)) m_index.emplace(zone.id, std::move(zone));
      m_indexed = true;
      m_xml = std::string();
    }
    return m_index;
  }

  const std::string m_windowsZones;
  const std::string m_zoneInfoDir;
  std::once_flag m_prepared;
  std::string m_xml;  // until the index is made
  bool m_indexed = false;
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
