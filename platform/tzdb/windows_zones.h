// The Windows zone ids, their display texts and their IANA zones, from
// CLDR's windowsZones.xml (the "001" territory of each id).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tzdb {

struct WindowsZone {
  std::string id;       // "Eastern Standard Time"
  std::string display;  // "(UTC-05:00) Eastern Time (US & Canada)", or empty
  std::string iana;     // "America/New_York"
};

constexpr const char* kWindowsZonesPath =
    "/usr/share/unicode/cldr/common/supplemental/windowsZones.xml";

// The zones in the order of the text; an id given twice keeps its first entry.
std::vector<WindowsZone> ParseWindowsZones(const std::string& xml);
// The first entry whose id is id (in ASCII, whatever the case) and that accept
// takes, as ParseWindowsZones would list it; a look for one zone that copies
// nothing of the others.
std::optional<WindowsZone> FindWindowsZone(const std::string& xml, const std::string& id,
                                           const std::function<bool(const WindowsZone&)>& accept);
// The file's text, or nothing when it cannot be read.
std::optional<std::string> ReadWindowsZonesText(const std::string& path = kWindowsZonesPath);
// Reads and parses a file; empty when it cannot be read.
std::vector<WindowsZone> ReadWindowsZones(const std::string& path = kWindowsZonesPath);

}  // namespace tzdb
