/*
 * Drives the program's `reg export` and `reg import` commands inside a LumenSandbox to check three
 * things. Text imported and then exported comes back in one fixed form that imports again byte for
 * byte. Read-only time-zone keys appear only when named and ignore imports. A malformed file is
 * rejected as a whole, with the number of the offending line.
 */
#include "tests/lumen/lumen_run.h"

#include <gtest/gtest.h>

namespace {

const std::string kHeader = "Windows Registry Editor Version 5.00\n\n";

// Values of every kind, written the way a user might write them.
const std::string kSample =
    kHeader +
    "; settings restored by hand\r\n"
    "[HKEY_CURRENT_USER\\Software\\Vantrel Software\\Lumen Almanac\\Orrery\\Options]\r\n"
    "\"Name\"=\"Ann \\\"the Bold\\\" of C:\\\\Home\"\r\n"
    "\"Greet\"=dword:00000001\r\n"
    "\"Quote\"=dword:2A\r\n"
    "@=\"\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Test]\n"
    "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,\\\n"
    "  18,19,1a,1b,1c,1d,1e,1f,20\n"
    "\"Empty\"=hex:\n"
    "\"Lines\"=hex(1):41,0d,0a,42,00\n"
    "\"Multi\"=hex(7):61,00,62,00,00\n"
    "\"Utf8\"=\"K\xC3\xB6ln\"\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Test\\Empty Key]\n";

// The sample mixes CRLF and LF endings, a comment, a continued hex line, escaped quotes and
// backslashes, and an empty key. The export must turn all of these into one form that a fresh
// sandbox reproduces exactly.
TEST(LumenReg, ExportImportRoundTripIntoAnEmptyRegistry) {
  LumenSandbox first;
  first.Import(kSample);
  ASSERT_EQ(
      first.Run({"places", "set", "1", "--name", "Rome", "--lat", "41.9", "--lon", "12.5"}).status,
      0);
  const RunResult exported = first.Run({"reg", "export"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string& text = exported.out;
  // rfind at position 0 is a prefix test: it returns 0 only when the export starts with the
  // header.
  EXPECT_EQ(text.rfind(kHeader, 0), 0u);
  EXPECT_NE(text.find("\"Name\"=\"Ann \\\"the Bold\\\" of C:\\\\Home\"\n"), std::string::npos)
      << text;
  // The sample's `dword:2A` comes back padded to eight lowercase hex digits.
  EXPECT_NE(text.find("\"Quote\"=dword:0000002a\n"), std::string::npos);
  EXPECT_NE(text.find("@=\"\"\n"), std::string::npos);
  EXPECT_NE(text.find("\"Lines\"=hex(1):41,0d,0a,42,00\n"), std::string::npos);
  EXPECT_NE(text.find("\"Name\"=\"Rome\""), std::string::npos);
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\Test\\Empty Key]\n"), std::string::npos);
  EXPECT_EQ(text.find("Time Zones"), std::string::npos);  // read-only, served by the system
  // No exported line may exceed 80 characters. The 33-byte Blob takes about 110 characters on one
  // line, so it must be wrapped with a trailing backslash.
  for (size_t pos = 0, end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1)
    EXPECT_LE(end - pos, 80u) << text.substr(pos, end - pos);

  LumenSandbox second;
  WriteFileBytes(second.file("backup.reg"), text);
  RunResult r = second.Run({"reg", "import", second.file("backup.reg")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Byte-equal re-export means import loses nothing that export writes. The places check shows
  // that places travel through the same text.
  EXPECT_EQ(second.Run({"reg", "export"}).out, text);
  EXPECT_EQ(second.Run({"places"}).out, first.Run({"places"}).out);

  // One key alone, and the same through standard input.
  const std::string key = "HKEY_LOCAL_MACHINE\\Software\\Test";
  // A single-key export still begins with the header. It holds only that key, whose first value is
  // Blob.
  r = first.Run({"reg", "export", key});
  EXPECT_EQ(r.out.rfind(kHeader + "[" + key + "]\n\"Blob\"=hex:00,01,", 0), 0u) << r.out;
  LumenSandbox third;
  // The argument "-" makes import read the text given as standard input.
  ASSERT_EQ(third.Run({"reg", "import", "-"}, r.out).status, 0);
  EXPECT_EQ(third.Run({"reg", "export", key}).out, r.out);
}

// Time-zone keys live outside the sandbox's own store. Here one is exported by its full name.
TEST(LumenReg, ReadOnlyTimeZonesAreExportedOnlyWhenNamed) {
  LumenSandbox box;
  const std::string zone =
      "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\GMT "
      "Standard Time";
  RunResult r = box.Run({"reg", "export", zone});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("[" + zone + "]\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"Display\"=\"(UTC+00:00) Dublin, Edinburgh, Lisbon, London\"\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"TZI\"=hex:"), std::string::npos);

  // Importing into them changes nothing and says so.
  const std::string before = r.out;
  WriteFileBytes(box.file("tz.reg"), kHeader + "[" + zone + "]\n\"Display\"=\"Mine\"\n");
  r = box.Run({"reg", "import", box.file("tz.reg")});
  EXPECT_EQ(r.status, 0) << r.err;
  // The import still succeeds with status 0, but it warns on standard error, and the later export
  // shows the zone untouched.
  EXPECT_NE(r.err.find("left read-only key [" + zone + "] unchanged"), std::string::npos) << r.err;
  EXPECT_EQ(box.Run({"reg", "export", zone}).out, before);
}

// Every case begins with a key line before the bad line. A line-by-line import would already have
// created that key, so comparing the whole export shows that nothing at all was written.
TEST(LumenReg, MalformedFileChangesNothingAndNamesTheLine) {
  LumenSandbox box;
  box.Import(kSample);
  const std::string before = box.Run({"reg", "export"}).out;
  const std::string key = "[HKEY_CURRENT_USER\\Software\\X]\n\"A\"=\"changed\"\n";
  // Worked examples: `dword:123456789` has nine hex digits where a dword needs at most eight.
  // `hex(4):01,02` gives two bytes where a dword needs four.
  const std::pair<std::string, std::string> cases[] = {
      {"REGEDIT4\n" + key, "line 1: expected \"Windows Registry Editor Version 5.00\""},
      {"", "line 1: expected"},
      {kHeader + "\"A\"=\"1\"\n", "line 3: a value before the first key"},
      {kHeader + key + "\"B\"=dword:123456789\n", "line 5: expected dword:"},
      {kHeader + key + "\"B\"=\"open\n", "line 5: unterminated quoted string"},
      {kHeader + key + "\"B\"=\"a\\nb\"\n", "line 5: unknown escape"},
      {kHeader + key + "\"B\"=hex:01,zz\n", "line 5: expected a byte of two hex digits"},
      {kHeader + key + "\"B\"=hex:01,02,\\\n  03,0g\n", "line 5: expected ',' between hex bytes"},
      {kHeader + key + "\"B\"=hex(4):01,02\n", "line 5: a dword value needs exactly four bytes"},
      {kHeader + key + "\"B\"=-\n", "line 5: deleting values is not supported"},
      {kHeader + "[-HKEY_CURRENT_USER\\Software]\n", "line 3: deleting keys is not supported"},
      {kHeader + "[HKEY_USERS\\x]\n", "line 3: unknown root key"},
      {kHeader + "[HKEY_CURRENT_USER\\x\n", "line 3: a key line must end with ']'"},
      {kHeader + key + "B=1\n", "line 5: not a key, a value or a comment"},
      {kHeader + key + "\"B\"=\"x\" trailing\n", "line 5: unexpected text after the value"},
      {kHeader + key + "\"B\" \"x\"\n", "line 5: expected '=' after the value name"},
  };
  for (const auto& [text, error] : cases) {
    WriteFileBytes(box.file("bad.reg"), text);
    const RunResult r = box.Run({"reg", "import", box.file("bad.reg")});
    EXPECT_EQ(r.status, 1) << text;
    EXPECT_NE(r.err.find(error), std::string::npos) << text << "\n" << r.err;
    EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << r.err;
    EXPECT_EQ(box.Run({"reg", "export"}).out, before) << text;
  }
}

}  // namespace
