#include "platform/tzdb/windows_zones.h"

#include "platform/strings.h"

#include <cstdio>
#include <set>
#include <string_view>
#include <sys/stat.h>

namespace tzdb {
namespace {

constexpr std::string_view kSpace = " \t\r\n";

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::string DecodeEntities(std::string_view text) {
  static const std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [name, c] : kEntities) {
        if (text.compare(i, name.size(), name) == 0) {
          out += c;
          i += name.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// The raw value of attribute name in the text of one element, or false.
bool RawAttribute(std::string_view element, std::string_view name, std::string_view* value) {
  for (size_t at = element.find(name); at != std::string_view::npos;
       at = element.find(name, at + 1)) {
    const size_t begin = at + name.size();
    if (at == 0 || element[at - 1] != ' ' || element.compare(begin, 2, "=\"") != 0) continue;
    const size_t end = element.find('"', begin + 2);
    if (end == std::string_view::npos) return false;
    *value = element.substr(begin + 2, end - begin - 2);
    return true;
  }
  return false;
}

// One "001" entry of the text: the element's raw id, and the last comment
// before it.
struct Entry {
  std::string_view element;
  std::string_view rawId;
  std::string_view comment;
};

// Calls visit(entry) for each mapZone element of territory "001" in the order
// of the text, until it returns false.
template <class Visit>
void Scan(std::string_view xml, Visit visit) {
  std::string_view comment;  // the last comment seen, the display text of what follows
  size_t pos = 0;
  while ((pos = xml.find('<', pos)) != std::string_view::npos) {
    if (xml.compare(pos, 4, "<!--") == 0) {
      const size_t end = xml.find("-->", pos + 4);
      if (end == std::string_view::npos) break;
      comment = xml.substr(pos + 4, end - pos - 4);
      pos = end + 3;
      continue;
    }
    const size_t end = xml.find('>', pos);
    if (end == std::string_view::npos) break;
    const size_t start = pos;
    pos = end + 1;
    if (xml.compare(start, 9, "<mapZone ") != 0) continue;
    const std::string_view element = xml.substr(start, end - start);
    std::string_view territory, id;
    if (!RawAttribute(element, "territory", &territory) || territory != "001" ||
        !RawAttribute(element, "other", &id))
      continue;
    if (!visit(Entry{element, id, comment})) return;
  }
}

// The zone of an entry, or false when it names none.
bool MakeZone(const Entry& entry, WindowsZone* zone) {
  std::string_view type;
  if (entry.rawId.empty() || !RawAttribute(entry.element, "type", &type)) return false;
  zone->id = DecodeEntities(entry.rawId);
  zone->iana = DecodeEntities(type.substr(0, type.find(' ')));
  if (zone->id.empty() || zone->iana.empty()) return false;
  // Only a "(UTC...)" comment is a display text (not the file's licence).
  const std::string_view comment = Trim(entry.comment);
  zone->display = comment.substr(0, 4) == "(UTC" ? std::string(comment) : std::string();
  return true;
}

}  // namespace

std::vector<WindowsZone> ParseWindowsZones(const std::string& xml) {
  std::vector<WindowsZone> zones;
  std::set<std::string, std::less<>> seen;
  Scan(xml, [&](const Entry& entry) {
    WindowsZone zone;
    if (MakeZone(entry, &zone) && seen.insert(zone.id).second) zones.push_back(std::move(zone));
    return true;
  });
  return zones;
}

std::optional<WindowsZone> FindWindowsZone(const std::string& xml, const std::string& id,
                                           const std::function<bool(const WindowsZone&)>& accept) {
  std::optional<WindowsZone> found;
  std::vector<std::string> seen;  // the ids of this name given so far, as spelt
  Scan(xml, [&](const Entry& entry) {
    // Most entries are another zone's: passed over on their raw id, without
    // a copy (an id with entities is decoded first).
    if (entry.rawId.find('&') == std::string_view::npos && !EqualsNoCase(entry.rawId, id))
      return true;
    WindowsZone zone;
    if (!MakeZone(entry, &zone) || !EqualsNoCase(zone.id, id)) return true;
    for (const std::string& s : seen)
      if (s == zone.id) return true;  // an id given twice keeps its first entry
    seen.push_back(zone.id);
    if (!accept(zone)) return true;
    found = std::move(zone);
    return false;
  });
  return found;
}

std::optional<std::string> ReadWindowsZonesText(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (!file) return std::nullopt;
  std::string text;
  struct stat st {};
  if (fstat(fileno(file), &st) == 0 && st.st_size > 0)
    text.reserve(static_cast<size_t>(st.st_size));
  char chunk[16384];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return text;
}

std::vector<WindowsZone> ReadWindowsZones(const std::string& path) {
  const auto text = ReadWindowsZonesText(path);
  return text ? ParseWindowsZones(*text) : std::vector<WindowsZone>();
}

}  // namespace tzdb
