/*
 * Tests the time zone helpers. LongitudeZone derives a "GMT±n" name and a bias from a longitude,
 * TransitionDate turns a daylight-saving rule into a date in a given year, and IsDaylightTime
 * decides which side of a rule's two transitions a moment falls on. ReadTimeZone, ResolveZone and
 * EnumTimeZone read zones from the system's time zone key; for them a FakeZones provider is
 * mounted over that key in a temporary registry, so the tests control every subkey and value.
 * Biases are the minutes added to local time to get UTC, so a zone five hours behind UTC has 300.
 */
#include "orrery/sky/time_zones.h"

#include "orrery/app/settings_store.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

namespace {

// With year 0 the rule is relative: day 1 to 5 picks that occurrence of the weekday in the month,
// and 5 means the last. A nonzero year makes it a literal date.
SYSTEMTIME Rule(int month, int dayOfWeek, int day, int hour, int year = 0) {
  SYSTEMTIME st;
  st.wYear = static_cast<uint16_t>(year);
  st.wMonth = static_cast<uint16_t>(month);
  st.wDayOfWeek = static_cast<uint16_t>(dayOfWeek);
  st.wDay = static_cast<uint16_t>(day);
  st.wHour = static_cast<uint16_t>(hour);
  return st;
}

// The hour offset is longitude / 15 truncated toward zero: 100 gives 6.67, so GMT+6 with bias
// -360; -74 gives -4.93, so GMT-4 with bias 240; -7.5 gives -0.5, so GMT+0. NaN and -1e30 give
// GMT+0 with bias 0.
TEST(LongitudeZone, TruncatesTowardZero) {
  const struct {
    float longitude;
    const char* name;
    int bias;
  } cases[] = {
      {100.0f, "GMT+6", -360},
      {-74.0f, "GMT-4", 240},
      {14.9f, "GMT+0", 0},
      {-7.5f, "GMT+0", 0},
      {180.0f, "GMT+12", -720},
      {-122.4f, "GMT-8", 480},
      // Stored longitudes are not range-checked; absurd ones stay defined.
      {540.0f, "GMT+36", -2160},
      {NAN, "GMT+0", 0},
      {-1e30f, "GMT+0", 0},
  };
  for (const auto& c : cases) {
    // Starting at 1 shows that the bias is written even when the result is 0.
    int bias = 1;
    EXPECT_EQ(LongitudeZone(c.longitude, &bias), c.name) << c.longitude;
    EXPECT_EQ(bias, c.bias) << c.longitude;
  }
}

// Sundays in February 2005 fall on the 6th, 13th, 20th and 27th, so day 5 falls back to the last
// of them. A literal rule keeps its own year whatever year is asked for. Month 0 means no
// transition, and month 13, weekday 7 and a literal 30 February all give an invalid date.
TEST(TransitionDate, RelativeAndLiteralRules) {
  const struct {
    SYSTEMTIME rule;
    int year;
    CDateTime expected;
  } cases[] = {
      {Rule(4, 0, 1, 2), 2005, CDateTime(2005, 4, 3, 2, 0, 0)},     // first Sunday
      {Rule(10, 0, 5, 2), 2005, CDateTime(2005, 10, 30, 2, 0, 0)},  // last Sunday
      {Rule(2, 0, 5, 0), 2005, CDateTime(2005, 2, 27)},  // day 5, four Sundays: the fourth
      {Rule(3, 6, 2, 23), 2026, CDateTime(2026, 3, 14, 23, 0, 0)},     // second Saturday
      {Rule(3, 1, 9, 4, 2003), 2026, CDateTime(2003, 3, 9, 4, 0, 0)},  // literal: its own year
  };
  for (const auto& c : cases) {
    const CDateTime got = TransitionDate(c.rule, c.year);
    EXPECT_TRUE(got == c.expected)
        << got.Format("%Y-%m-%d %H:%M") << " for month " << c.rule.wMonth;
  }
  EXPECT_FALSE(TransitionDate(Rule(0, 0, 0, 0), 2005).IsValid());   // no transition
  EXPECT_FALSE(TransitionDate(Rule(13, 0, 1, 2), 2005).IsValid());  // no such month
  EXPECT_FALSE(TransitionDate(Rule(4, 7, 1, 2), 2005).IsValid());   // no such weekday
  EXPECT_FALSE(TransitionDate(Rule(2, 0, 30, 0, 2005), 2005).IsValid());
}

// north has daylight from the first Sunday in April at 02:00 to the last Sunday in October at
// 02:00, while south's daylight period wraps around New Year, because its daylight date falls
// later in the year than its standard date. A standard month of 0 never gives daylight, and an
// invalid moment is never daylight.
TEST(IsDaylightTime, NorthernSouthernAndNone) {
  REG_TZI_FORMAT north;
  north.DaylightDate = Rule(4, 0, 1, 2);
  north.StandardDate = Rule(10, 0, 5, 2);
  REG_TZI_FORMAT south;
  south.StandardDate = Rule(3, 0, 5, 3);
  south.DaylightDate = Rule(10, 0, 5, 2);
  REG_TZI_FORMAT none = north;
  none.StandardDate.wMonth = 0;
  const struct {
    const REG_TZI_FORMAT* rule;
    CDateTime date;
    bool daylight;
  } cases[] = {
      {&north, CDateTime(2005, 4, 3, 1, 0, 0), false},
      {&north, CDateTime(2005, 4, 3, 3, 0, 0), true},
      {&north, CDateTime(2005, 7, 1, 12, 0, 0), true},
      {&north, CDateTime(2005, 10, 30, 3, 0, 0), false},
      {&north, CDateTime(2005, 10, 30, 1, 0, 0), true},
      {&south, CDateTime(2005, 1, 15, 12, 0, 0), true},
      {&south, CDateTime(2005, 6, 15, 12, 0, 0), false},
      {&south, CDateTime(2005, 12, 1), true},
      {&none, CDateTime(2005, 7, 1, 12, 0, 0), false},
      {&north, CDateTime(), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsDaylightTime(*c.rule, c.date), c.daylight) << c.date.Format("%Y-%m-%d %H:%M");
}

// A small database mounted over the system's for one test.
class FakeZones : public RegProvider {
public:
  // Maps each zone key to its value names and values. The empty path is the mounted root, which
  // exists and lists the zones in std::map order, sorted by name, which is why enumeration finds
  // "Fixed" first and "North" fourth.
  std::map<std::string, std::map<std::string, RegValue>> zones;
  bool KeyExists(const std::string& path) override { return path.empty() || zones.count(path); }
  std::vector<std::string> SubKeys(const std::string& path) override {
    std::vector<std::string> names;
    if (path.empty())
      for (const auto& z : zones) names.push_back(z.first);
    return names;
  }
  std::optional<RegValue> QueryValue(const std::string& path, const std::string& name) override {
    auto z = zones.find(path);
    if (z == zones.end()) return std::nullopt;
    auto v = z->second.find(name);
    if (v == z->second.end()) return std::nullopt;
    return v->second;
  }
};

// The terminating zero byte is kept in the value, as it is for string values in the registry.
RegValue Text(const std::string& s) {
  RegValue v{REG_SZ, std::vector<uint8_t>(s.begin(), s.end())};
  v.data.push_back(0);
  return v;
}

// Copies the raw bytes of the rule; a smaller size gives a truncated value, and ShortTzi uses 40
// bytes.
RegValue Tzi(const REG_TZI_FORMAT& rule, size_t size = sizeof(REG_TZI_FORMAT)) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&rule);
  return RegValue{REG_BINARY, std::vector<uint8_t>(bytes, bytes + size)};
}

class MountedZones : public ::testing::Test {
protected:
  // North has daylight rules, while Fixed has no "Std" value and no transition months, so it is
  // always standard. Long has 40-character names, and NoDlt, NoTzi and ShortTzi each lack a value
  // or carry a short TZI.
  void SetUp() override {
    REG_TZI_FORMAT north;
    north.Bias = 300;
    north.DaylightBias = -60;
    north.DaylightDate = Rule(4, 0, 1, 2);
    north.StandardDate = Rule(10, 0, 5, 2);
    REG_TZI_FORMAT fixed;
    fixed.Bias = -330;
    fixed.StandardBias = 15;
    const std::string longName(40, 'L');
    fake->zones["North"] = {{"Std", Text("North Standard")},
                            {"Dlt", Text("North Daylight")},
                            {"TZI", Tzi(north)},
                            {"Display", Text("(UTC-05:00) North")}};
    fake->zones["Fixed"] = {{"Dlt", Text("Fixed Daylight")}, {"TZI", Tzi(fixed)}};
    fake->zones["Long"] = {{"Std", Text(longName)}, {"Dlt", Text(longName)}, {"TZI", Tzi(fixed)}};
    fake->zones["NoDlt"] = {{"Std", Text("x")}, {"TZI", Tzi(fixed)}};
    fake->zones["NoTzi"] = {{"Std", Text("x")}, {"Dlt", Text("x")}};
    fake->zones["ShortTzi"] = {{"Std", Text("x")}, {"Dlt", Text("x")}, {"TZI", Tzi(fixed, 40)}};
    // Places the fake provider at kPath under the machine hive, so the zone functions read these
    // entries.
    RegMount(HKEY_LOCAL_MACHINE, kPath, fake);
  }

  static constexpr const char* kPath =
      "Software\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones";
  TempRegistry reg;
  std::shared_ptr<FakeZones> fake = std::make_shared<FakeZones>();
};

// The bias is Bias plus DaylightBias in daylight (300 - 60 = 240), otherwise Bias plus
// StandardBias (-330 + 15 = -315). A missing "Std" makes the key the name, and longer names are
// cut to 31 bytes. A missing "Dlt" or "TZI", a short TZI, an unknown key or an empty key gives an
// empty name and bias 0.
TEST_F(MountedZones, ReadTimeZoneNamesAndBiases) {
  const struct {
    const char* key;
    CDateTime date;
    const char* name;
    int bias;
  } cases[] = {
      {"North", CDateTime(2005, 7, 1, 12, 0, 0), "North Daylight", 240},
      {"North", CDateTime(2005, 1, 1, 12, 0, 0), "North Standard", 300},
      {"Fixed", CDateTime(2005, 7, 1), "Fixed", -315},  // no "Std": the key; month 0: standard
      {"Long", CDateTime(2005, 7, 1), "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL", -315},  // cut to 31
      {"NoDlt", CDateTime(2005, 7, 1), "", 0},
      {"NoTzi", CDateTime(2005, 7, 1), "", 0},
      {"ShortTzi", CDateTime(2005, 7, 1), "", 0},
      {"Missing", CDateTime(2005, 7, 1), "", 0},
      {"", CDateTime(2005, 7, 1), "", 0},
  };
  for (const auto& c : cases) {
    // 99 makes a reset to 0 visible.
    int bias = 99;
    EXPECT_EQ(ReadTimeZone(c.key, c.date, &bias), c.name) << c.key;
    EXPECT_EQ(bias, c.bias) << c.key;
  }
}

// A zone that resolves sets record.bias from the zone data. An unknown, unreadable or empty key
// falls back to the longitude, so -74 gives "GMT-4" and bias 240, overwriting the prior 7.
TEST_F(MountedZones, ResolveZoneFallsBackToTheLongitude) {
  LocationRecord record;
  record.longitude = -74.0f;
  record.SetZoneKey("North");
  EXPECT_EQ(ResolveZone(record, CDateTime(2005, 7, 1, 12, 0, 0)), "North Daylight");
  EXPECT_EQ(record.bias, 240);
  for (const char* key : {"Gone", "NoTzi", ""}) {
    record.SetZoneKey(key);
    record.bias = 7;
    EXPECT_EQ(ResolveZone(record, CDateTime(2005, 7, 1)), "GMT-4") << key;
    EXPECT_EQ(record.bias, 240) << key;
  }
}

// Each call fills zoneKey and zoneName for index i, taking the name from "Display" or else from
// the key, while the record's name stays as it was. All six mounted keys are listed, even the
// unreadable ones. Past the end the call returns false and leaves the last entry in place; it also
// returns false for a negative index or a null root.
TEST_F(MountedZones, EnumTimeZoneInKeyOrder) {
  HKEY root = OpenTimeZoneRoot();
  ASSERT_NE(root, nullptr);
  LocationRecord record;
  record.SetName("Keep");
  std::vector<std::pair<std::string, std::string>> seen;
  for (int i = 0; EnumTimeZone(root, i, record); ++i)
    seen.emplace_back(record.zoneKey, record.zoneName);
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0].first, "Fixed");
  EXPECT_EQ(seen[0].second, "Fixed");  // no "Display": the key
  EXPECT_EQ(seen[3].first, "North");
  EXPECT_EQ(seen[3].second, "(UTC-05:00) North");
  EXPECT_STREQ(record.name, "Keep");
  EXPECT_STREQ(record.zoneKey, "ShortTzi");  // unchanged past the end
  EXPECT_FALSE(EnumTimeZone(root, -1, record));
  RegCloseKey(root);
  EXPECT_FALSE(EnumTimeZone(nullptr, 0, record));
}

// Mounting a null provider leaves no zone database: no root opens, ReadTimeZone returns an empty
// name with bias 0, and ResolveZone falls back to the longitude, so 100 gives "GMT+6" and -360.
TEST(TimeZoneRoot, NoDatabase) {
  TempRegistry reg;
  RegMount(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones",
           nullptr);
  EXPECT_EQ(OpenTimeZoneRoot(), nullptr);
  int bias = 5;
  EXPECT_EQ(ReadTimeZone("Eastern Standard Time", CDateTime(2005, 7, 1), &bias), "");
  EXPECT_EQ(bias, 0);
  LocationRecord record;
  record.longitude = 100.0f;
  record.SetZoneKey("Eastern Standard Time");
  EXPECT_EQ(ResolveZone(record, CDateTime(2005, 7, 1)), "GMT+6");
  EXPECT_EQ(record.bias, -360);
}

}  // namespace
