// lumen given files and settings made to trip it: empty values, huge
// values, texts that try to command the terminal, odd things in the notes
// files' places.
#include "tests/lumen/lumen_run.h"

#include "adagio/quote_source.h"
#include "lumen/output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace {

const std::string kOrrery = "Software\\Vantrel Software\\Lumen Almanac\\Orrery";
// Every imported registry text starts with this header and a blank line.
const std::string kHeader = "Windows Registry Editor Version 5.00\n\n";

// Settings for a report with notes in the sandbox and quote.day's quotations.
std::string ReportSettings(const LumenSandbox& box) {
  // Notes folder in the sandbox (with a trailing slash), a Name, Quote set to 1, and one quotation
  // file slot naming quote.day in the sandbox folder, whether or not that file exists.
  return kHeader + "[HKEY_CURRENT_USER\\" + kOrrery + "\\Schedule]\n\"Path\"=\"" + box.notesDir() +
         "/\"\n\n[HKEY_CURRENT_USER\\" + kOrrery +
         "\\Options]\n\"Name\"=\"Ann\"\n\"Quote\"=dword:00000001\n\n[HKEY_LOCAL_MACHINE\\" +
         kOrrery + "\\QFile0]\n\"Path\"=\"" + box.file("") + "\"\n\"File\"=\"quote.day\"\n";
}

TEST(LumenHostileInput, AnEmptyTextValueReadsAsEmpty) {
  LumenSandbox box;
  // A text value without even its terminating zero.
  box.Import(kHeader + "[HKEY_CURRENT_USER\\" + kOrrery + "\\Options]\n\"Name\"=hex(1):\n");
  // A fixed --now makes the report's sunrise line appear no matter when the test runs.
  const RunResult r = box.Run({"report", "--now", "2024-03-10 09:30:00"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("The Sun rises at"), std::string::npos) << r.out;
  // Export must give back the empty hex(1) form as it was imported.
  EXPECT_NE(box.Run({"reg", "export", "HKEY_CURRENT_USER\\" + kOrrery + "\\Options"})
                .out.find("\"Name\"=hex(1):\n"),
            std::string::npos);
}

TEST(LumenHostileInput, AMegabyteValueSurvivesExportAndImport) {
  LumenSandbox box;
  std::string hex;
  // Each byte is (i*7919)>>3 cut to 8 bits; for i=1, 7919>>3 is 989, and 989 & 0xFF is 221,
  // written "dd".
  for (size_t i = 0; i < (1u << 20); ++i) {
    char byte[4];
    // Room for a comma, two hex digits and the terminating zero.
    std::snprintf(byte, sizeof byte, i ? ",%02x" : "%02x",
                  static_cast<unsigned>((i * 7919) >> 3) & 0xFF);
    hex += byte;
  }
  box.Import(kHeader + "[HKEY_CURRENT_USER\\Software\\Big]\n\"Blob\"=hex:" + hex + "\n");
  RunResult first = box.Run({"reg", "export", "HKEY_CURRENT_USER\\Software\\Big"});
  ASSERT_EQ(first.status, 0) << first.err;
  // Export wraps long hex values, so one megabyte spreads over more than 40000 lines.
  EXPECT_GT(std::count(first.out.begin(), first.out.end(), '\n'), 40000);
  // The wrapped value, its breaks taken out, is the one written.
  std::string flat;
  // 11 is the length of "Blob"=hex:, so start is the first hex digit.
  const size_t start = first.out.find("\"Blob\"=hex:") + 11;
  // Stops at the blank line that ends the key; backslash, newline and space are the wrapping's own
  // characters and are dropped.
  for (size_t i = start; i < first.out.size() && first.out.compare(i, 2, "\n\n") != 0; ++i)
    if (first.out[i] != '\\' && first.out[i] != '\n' && first.out[i] != ' ') flat += first.out[i];
  EXPECT_TRUE(flat == hex) << flat.size() << " of " << hex.size();

  // Importing the export and exporting again must give the same bytes, so the wrapping reads back
  // exactly.
  box.Import(first.out);
  const RunResult second = box.Run({"reg", "export", "HKEY_CURRENT_USER\\Software\\Big"});
  EXPECT_TRUE(second.out == first.out);
}

TEST(LumenHostileInput, ControlCharactersShowVisiblyWhereNeeded) {
  // Expected caret forms: C0 controls show as ^ plus the character 64 above (ESC 0x1b is ^[, BEL
  // 0x07 is ^G), DEL is ^?, tab and newline stay, and UTF-8 characters U+0080 to U+009F become
  // U+FFFD.
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"plain text, tab\tand line\n", "plain text, tab\tand line\n"},
      {"\x1b]0;title\x07", "^[]0;title^G"},
      {"\x1b[2J\x1b[H", "^[[2J^[[H"},
      {"a\rb\x08"
       "c\x7f",
       "a^Mb^Hc^?"},
      {"\x01\x1f", "^A^_"},
      {"\xc2\x9b"
       "31m \xc2\x80 \xc2\x9f",
       "\xef\xbf\xbd"
       "31m \xef\xbf\xbd \xef\xbf\xbd"},
      {"\xc2\xa0\xc3\xa9 \xe2\x82\xac", "\xc2\xa0\xc3\xa9 \xe2\x82\xac"},  // other UTF-8 stays
  };
  for (const auto& c : cases) EXPECT_EQ(VisibleControls(c.text), c.shown) << c.text;
  // Built with an explicit length so the NUL byte is kept; it shows as ^@.
  EXPECT_EQ(VisibleControls(std::string("a\0b", 3)), "a^@b");
}

TEST(LumenHostileInput, TextsCannotCommandTheTerminal) {
  LumenSandbox box;
  // Title and subtitle markers, then one slot per date; only 10 March gets a quotation, holding
  // ESC, a UTF-8 C1 character and DEL.
  std::string source =
      "{*** SHORT TITLE ***}\r\nTitle!\x1b]0;owned\x07\r\n{*** SUBTITLE ***}\r\nS\r\n";
  // 366 slots from 1996-01-01 run through a leap year, so 29 February also has a slot.
  for (int slot = 0; slot < 366; ++slot) {
    const CDateTime d = CDateTime(1996, 1, 1).AddDays(slot);
    source += CQuoteSource::DateMarker(d) + "\r\n";
    if (d.GetMonth() == 3 && d.GetDay() == 10)
      source +=
          "Quote!\x1b[2J\xc2\x9b"
          "1m\r\nend\x7f\r\n";
  }
  WriteFileBytes(box.file("quote.txt"), source);
  // generate writes the quote.day that the settings and the later commands read.
  ASSERT_EQ(box.Run({"generate", box.file("quote.txt")}).status, 0);
  box.Import(ReportSettings(box));
  ASSERT_EQ(box.Run({"notes", "set", "--date", "2024-03-10", "--dated", "Note\x1b[31m red"}).status,
            0);

  // (Placed where the scramble key does not turn them into a zero.)
  const std::string raw =
      "Quote!\x1b[2J\xc2\x9b"
      "1m\nend\x7f\n";
  // On a terminal ESC and DEL take caret form, the C1 character becomes U+FFFD, and the source's
  // CR LF arrives as LF.
  const std::string shown =
      "Quote!^[[2J\xef\xbf\xbd"
      "1m\nend^?\n";
  RunResult r = box.RunOnTerminal({"quote", box.file("quote.day"), "--date", "2024-03-10"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, shown);
  EXPECT_EQ(box.Run({"quote", box.file("quote.day"), "--date", "2024-03-10"}).out,
            raw);  // a pipe gets the bytes

  r = box.RunOnTerminal({"quote", box.file("quote.day"), "--info"});
  // The title from the source's header is shown in caret form too.
  EXPECT_NE(r.out.find("Title: Title!^[]0;owned^G\n"), std::string::npos) << r.out;
  r = box.RunOnTerminal({"report", "--now", "2024-03-10 09:30:00"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nNote^[[31m red\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n" + shown), std::string::npos) << r.out;
  r = box.RunOnTerminal({"notes", "--date", "2024-03-10"});
  EXPECT_NE(r.out.find("Dated:\n  Note^[[31m red\n"), std::string::npos) << r.out;
  // Each of these commands' help explains how control characters are shown.
  for (const char* command : {"quote", "report", "notes"}) {
    r = box.Run({command, "--help"});
    EXPECT_NE(r.out.find("control characters"), std::string::npos) << command;
  }
}

TEST(LumenHostileInput, NotesFilesThatCannotBeReadAreNamed) {
  LumenSandbox box;
  box.Import(ReportSettings(box));
  const std::string year = box.notesDir() + "/Year2024.scd",
                    annual = box.notesDir() + "/Annual.scd";
  const RunResult plainReport = box.Run({"report", "--now", "2024-03-10 09:30:00"});
  ASSERT_EQ(plainReport.status, 0) << plainReport.err;

  ASSERT_EQ(mkfifo(year.c_str(), 0600), 0);  // never waited on: no one writes to it
  // A folder with the annual notes file's name fails the read in a second way.
  std::filesystem::create_directory(annual);
  // Both files named, once each, in the order the store read them.
  auto told = [&](const std::string& err) {
    const std::string pipe = "lumen: the notes file '" + year +
                             "' could not be read (it is a pipe); it shows no notes\n";
    const std::string folder = "lumen: the notes file '" + annual +
                               "' could not be read (it is a folder); it shows no notes\n";
    return err == pipe + folder || err == folder + pipe;
  };
  RunResult r = box.Run({"notes", "--date", "2024-03-10"});
  EXPECT_EQ(r.status, 0);
  // Unreadable notes files count as empty: the command still exits 0 and lists no notes.
  EXPECT_EQ(r.out, "Notes for 2024-03-10\nDated:\n  (none)\nAnnual:\n  (none)\nRemind: 0\n");
  EXPECT_TRUE(told(r.err)) << r.err;
  r = box.Run({"report", "--now", "2024-03-10 09:30:00"});
  EXPECT_EQ(r.status, 0);
  // Stdout matches the run without bad notes files; only the warnings differ.
  EXPECT_EQ(r.out, plainReport.out);
  // The settings name a quotation file that is not there: told last.
  const std::string quote = "lumen: the quotation file '" + box.file("quote.day") +
                            "' is missing; the report shows no quotation\n";
  // Without notes file problems, the missing quotation is the only warning.
  EXPECT_EQ(plainReport.err, quote);
  ASSERT_GE(r.err.size(), quote.size()) << r.err;
  EXPECT_EQ(r.err.substr(r.err.size() - quote.size()), quote);
  // What comes before the quotation warning must be exactly the two notes warnings.
  EXPECT_TRUE(told(r.err.substr(0, r.err.size() - quote.size()))) << r.err;
}

}  // namespace
