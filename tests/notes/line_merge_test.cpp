// The three-way merge of one day's text.
#include "orrery/notes/line_merge.h"

#include <gtest/gtest.h>

namespace {

// Lines written with '|' for the CR LF between them.
std::string T(std::string text) {
  // "a|b" becomes "a\r\nb"; every other character is copied unchanged.
  std::string out;
  for (char c : text) out += c == '|' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// Where both sides added at the same place, the expected result puts the disk's lines before mine:
// "", "x", "y" gives "y|x". A line both sides added alike appears once, and a line both changed
// differently appears in both versions.
TEST(LineMerge, KeepsWhatEitherSideDidAndBothWhenTheyDisagree) {
  const struct {
    const char *base, *mine, *disk, *merged, *what;
  } cases[] = {
      {"a", "a", "a|b", "a|b", "only disk changed"},
      {"a", "a|b", "a", "a|b", "only mine changed"},
      {"", "x", "y", "y|x", "two writers add to an empty day"},
      {"a", "a|x", "a|y", "a|y|x", "two writers append to one day"},
      {"a|b|c", "x|a|b|c", "a|b|c|y", "x|a|b|c|y", "additions at both ends"},
      {"a|b|c", "a|c", "a|b|c|d", "a|c|d", "removed on one side, added on the other"},
      {"a|b|c", "a|B|c", "a|b|c|d", "a|B|c|d", "changed on one side, added on the other"},
      {"a|b|c", "a|b1|c", "a|b2|c", "a|b2|b1|c", "one line changed on both sides: kept twice"},
      {"a|b|c", "a|c", "a|c", "a|c", "the same removal on both sides"},
      {"a|b", "a|b|x|y", "a|b|x|z", "a|b|x|z|y", "a line both added is kept once"},
      {"a|b", "", "a|b|c", "c", "mine emptied the day, disk added a line"},
      {"a|b", "a|b2", "", "a|b2", "disk emptied the day while mine changed it: mine stays"},
      {"a|", "a|x|", "a|y|", "a|y|x|", "a trailing line break stays"},
      {"old", "new", "old|more", "new|more", "notes set over an import"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MergeLines(T(c.base), T(c.mine), T(c.disk)), T(c.merged)) << c.what;
}

TEST(LineMerge, LongDaysMergeWithoutLosingALine) {
  // Beyond the comparison table's size the middle counts as changed whole:
  // still nothing is lost.
  std::string base, mine, disk;
  // Mine prefixes "m" to every even line and disk prefixes "d" to every third line. Lines whose
  // number is a multiple of six, such as 0 and 6, were changed on both sides, and both versions
  // must come through.
  for (int i = 0; i < 6000; ++i) {
    const std::string n = std::to_string(i);
    base += (i ? "\r\n" : "") + n;
    mine += (i ? "\r\n" : "") + (i % 2 ? n : "m" + n);
    disk += (i ? "\r\n" : "") + (i % 3 ? n : "d" + n);
  }
  const std::string merged = MergeLines(base, mine, disk);
  for (int i = 0; i < 6000; i += 2)
    EXPECT_NE(merged.find("m" + std::to_string(i) + "\r\n"), std::string::npos) << i;
  for (int i = 0; i < 6000; i += 3)
    EXPECT_NE(merged.find("d" + std::to_string(i)), std::string::npos) << i;
}

}  // namespace
