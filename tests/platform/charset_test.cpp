#include "platform/charset.h"
#include "tests/support/locale_env.h"
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(Charset, Utf8IsCheckedByteByByte) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain \t\r\n", "plain \t\r\n"},
      {"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\x99", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\x99"},
      {"\xC0\xAF", r + r},                  // overlong
      {"\xE0\x80\xAF", r + r + r},          // overlong
      {"\xED\xA0\x80", r + r + r},          // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
      {"a\xE2\x82", "a" + r + r},           // cut off
      {"\xFF\xFE", r + r},
      {"\x80x", r + "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidUtf8(c.in), c.out) << c.in;
  EXPECT_EQ(ValidUtf8("a\xFF", "?"), "a?");
}

TEST(Charset, TextsOfALatin1LocaleAndUtf8) {
  // The C locale's charset is UTF-8.
  unsetenv("LC_ALL");
  setenv("LC_CTYPE", "C", 1);
  EXPECT_EQ(AnsiToUtf8("Caf\xC3\xA9 \xFF"), "Caf\xC3\xA9 \xEF\xBF\xBD");
  EXPECT_EQ(Utf8ToAnsi("Caf\xC3\xA9 \xFF"), "Caf\xC3\xA9 ?");

  TempDir dir;
  const std::string latin1 = CompileLocale(dir.path(), "de_DE", "ISO-8859-1");
  if (latin1.empty()) GTEST_SKIP() << "localedef is missing";
  setenv("LC_ALL", latin1.c_str(), 1);
  const std::string utf8 = AnsiToUtf8("Caf\xE9 M\xFCller \xA4");
  const std::string ansi = Utf8ToAnsi("Caf\xC3\xA9 \xE2\x82\xAC \xC3");
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  EXPECT_EQ(utf8, "Caf\xC3\xA9 M\xC3\xBCller \xC2\xA4");
  EXPECT_EQ(ansi, "Caf\xE9 EUR ?");  // the euro sign spelt out; a cut-off character
}

TEST(Charset, StoredTextsAreUtf8OrAnOlderCodePage) {
  TempDir dir;
  const std::string latin1 = CompileLocale(dir.path(), "de_DE", "ISO-8859-1");
  if (latin1.empty()) GTEST_SKIP() << "localedef is missing";
  struct Case {
    const char* locale;  // nullptr: C (UTF-8)
    std::string stored, read;
  } cases[] = {
      // UTF-8 stays as it is, whatever the locale.
      {nullptr, "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},
      {latin1.c_str(), "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},
      // An older file: Windows-1252 under a UTF-8 locale, with its euro sign
      // and quotes; its five unassigned bytes are U+FFFD.
      {nullptr, "Caf\xE9 \x80 \x93x\x94 \x81",
       "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D \xEF\xBF\xBD"},
      // Under an 8-bit locale, that locale's charset.
      {latin1.c_str(), "Caf\xE9 \xA4", "Caf\xC3\xA9 \xC2\xA4"},
  };
  for (const Case& c : cases) {
    if (c.locale)
      setenv("LC_ALL", c.locale, 1);
    else
      setenv("LC_ALL", "C", 1);
    const std::string read = StoredTextToUtf8(c.stored);
    unsetenv("LC_ALL");
    EXPECT_EQ(read, c.read) << c.stored;
  }
  EXPECT_EQ(Utf16ToUtf8(u"T\u00FCr \u20AC \U0001F319 \xD800"),
            "T\xC3\xBCr \xE2\x82\xAC \xF0\x9F\x8C\x99 ?");
}

}  // namespace
