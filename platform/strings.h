// String resources: a program's texts by number; comparing names without
// regard to case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct StringResource {
  unsigned id;
  const char* text;
};

class CStringTable {
public:
  constexpr CStringTable(const StringResource* entries, size_t count)
      : m_entries(entries), m_count(count) {}
  // The text of id, or nullptr when the table has none.
  const char* Find(unsigned id) const;

private:
  const StringResource* m_entries;
  size_t m_count;
};

// The text of id in the current application's table; "" when it has none.
std::string LoadString(unsigned id);

// Names compare ASCII case-insensitively, as registry names do: A-Z match
// a-z, every other byte only itself.
bool EqualsNoCase(std::string_view a, std::string_view b);
// Byte order with A-Z taken as a-z, a prefix first; a comparator for
// std::map and std::sort.
struct LessNoCase {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};
