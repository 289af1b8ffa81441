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
  EXPECT_EQ(ansi, "Caf\xE9 ? ?");  // no euro sign in Latin-1; a cut-off character
}

}  // namespace
