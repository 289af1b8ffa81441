#include "platform/strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

TEST(NoCase, OnlyAsciiLettersMatchAcrossCase) {
  const struct {
    std::string_view a, b;
    bool equal;
  } cases[] = {
      {"", "", true},
      {"Orrery", "oRRERY", true},
      {"HKEY_CURRENT_USER", "hkey_current_user", true},
      {"Time Zones", "time zones", true},
      {"run", "rum", false},
      {"run", "runs", false},
      {"", "a", false},
      {"@", "`", false},  // 0x40 and 0x60 differ by the case bit only
      {"[", "{", false},
      {"K\xC3\xB6ln", "K\xC3\x96LN", false},  // no case beyond ASCII
      {"\xC3\xA9", "\xC3\xA9", true},
      {std::string_view("a\0b", 3), std::string_view("A\0B", 3), true},
      {std::string_view("a\0b", 3), "a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(EqualsNoCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
    // Equal exactly when neither orders before the other.
    EXPECT_EQ(!LessNoCase()(c.a, c.b) && !LessNoCase()(c.b, c.a), c.equal) << c.a << " / " << c.b;
  }
}

TEST(NoCase, OrdersAsLowerCaseBytesWithAPrefixFirst) {
  std::vector<std::string> names = {"b", "\xC3\xA4", "_x", "B2", "a", "Ab",
                                    "",  "A",        "zz", "[",  "1"};
  std::stable_sort(names.begin(), names.end(), LessNoCase());
  // '_' and '[' lie between upper- and lower-case letters: they come before
  // the letters, as lower case puts them; bytes past ASCII come last.
  EXPECT_EQ(names, (std::vector<std::string>{"", "1", "[", "_x", "a", "A", "Ab", "b", "B2", "zz",
                                             "\xC3\xA4"}));

  std::map<std::string, int, LessNoCase> map;
  map["Display"] = 1;
  map["DISPLAY"] = 2;  // the same entry, keeping its first spelling
  map["Std"] = 3;
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.begin()->first, "Display");
  EXPECT_EQ(map.begin()->second, 2);
  EXPECT_EQ(map.find(std::string_view("sTD"))->second, 3);
  EXPECT_EQ(map.count("Dlt"), 0u);
}

}  // namespace
