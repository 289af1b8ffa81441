/*
 * Tests lumen generate, which turns a quotation source into a .day file beside it, and lumen
 * quote, which reads that file for a date or prints its titles. Source builds each source from a
 * map of slot numbers to text, with one slot per day of 1996, a leap year. Slot 59 is therefore
 * February 29 and slot 60 March 1. The tests compare lumen's exact output and error text,
 * including the line numbers it gives for faults.
 */
#include "tests/lumen/lumen_run.h"

#include "adagio/quote_source.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A source with quotations on a few dates; the last one fills December 31.
std::string Source(const std::map<int, std::string>& slots) {
  // A title line and a two-line subtitle, with CRLF line ends; lumen's output shows them as LF.
  std::string text =
      "{*** SHORT TITLE ***}\r\nWise Words\r\n{*** SUBTITLE ***}\r\nAnon\r\nand others\r\n";
  for (int slot = 0; slot < 366; ++slot) {
    // Every slot gets its marker, and only slots in the map get text under it.
    text += CQuoteSource::DateMarker(CDateTime(1996, 1, 1).AddDays(slot)) + "\r\n";
    if (auto it = slots.find(slot); it != slots.end()) text += it->second + "\r\n";
  }
  return text;
}

TEST(LumenQuote, GeneratedFileGivesTheDaysQuotation) {
  LumenSandbox box;
  const std::string source = box.file("Wise.txt");
  const std::string quote = box.file("Wise.day");
  WriteFileBytes(source, Source({{0, "New year"},
                                 {58, "Feb 28th"},
                                 {59, "Leap day\r\nonce in four"},
                                 {60, "First of March"},
                                 {365, "Year's end"}}));
  RunResult r = box.Run({"generate", source});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "The quote file has been generated:\n" + quote + "\n");

  // In the common year 2023, March 1 reads slot 60 and December 31 slot 365, the same slots as in
  // 2024.
  const std::pair<const char*, const char*> days[] = {
      {"2024-02-29", "Leap day\nonce in four\n"},  // a leap year reads every slot
      {"2024-03-01", "First of March\n"},
      {"2024-12-31", "Year's end\n"},
      {"2023-02-28", "Feb 28th\n"},
      {"2023-03-01", "First of March\n"},  // a common year skips the Feb 29 slot
      {"2023-12-31", "Year's end\n"},
      {"2023-06-01", ""},  // no quotation and no default
  };
  for (const auto& [date, text] : days) {
    r = box.Run({"quote", quote, "--date", date});
    EXPECT_EQ(r.status, 0) << date << r.err;
    EXPECT_EQ(r.out, text) << date;
  }
  r = box.Run({"quote", quote, "--info"});
  // The subtitle keeps its line break, and the cycle length counts all 366 slots.
  EXPECT_EQ(r.out, "Title: Wise Words\nSubtitle: Anon\nand others\nCycle length: 366\n");
}

TEST(LumenQuote, GenerateReportsFailuresAndCreatesNewSources) {
  LumenSandbox box;
  RunResult r = box.Run({"generate", box.file("none.txt")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.find("The source file cannot be accessed."), 0u) << r.err;
  EXPECT_NE(r.err.find(" Could not generate quote file\n"), std::string::npos);

  // The first 2000 bytes keep only the early markers, so generate reports a later one as not
  // found.
  WriteFileBytes(box.file("bad.txt"), Source({}).substr(0, 2000));
  r = box.Run({"generate", box.file("bad.txt")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(" not found\n Could not generate quote file\n"), std::string::npos) << r.err;

  // --new creates fresh.txt as a source without quotations, generates from it and warns. The .day
  // file then has an empty title and subtitle and a cycle length of 1.
  r = box.Run({"generate", box.file("fresh.txt"), "--new"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "The quote file has been generated:\n" + box.file("fresh.day") + "\n");
  EXPECT_EQ(r.err,
            "lumen generate: Warning: the source holds no quotations; Orrery will show none from "
            "this file.\n");
  EXPECT_TRUE(CQuoteSource(box.file("fresh.txt")).ReadTitles());
  r = box.Run({"quote", box.file("fresh.day"), "--info"});
  EXPECT_EQ(r.out, "Title: \nSubtitle: \nCycle length: 1\n");

  WriteFileBytes(box.file("junk.day"), "not a quotation file");
  r = box.Run({"quote", box.file("junk.day")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot read the quotation file"), std::string::npos);
}

TEST(LumenQuote, GenerateNamesTheLineOfAFault) {
  LumenSandbox box;
  const struct {
    std::string source;
    std::string error;
  } cases[] = {
      {Source({{0, std::string(5000, 'q')}}),
       "line 6: the text under {*** Jan 01 ***} is too long (5004 bytes; at most 4080 fit before "
       "{*** Jan 02 ***}, line 8)\n"},
      {Source({{1, "{*** Jan 02 ***}"}}), "line 8: {*** Jan 02 ***} appears a second time"},
      {Source({{2, "Caf\xe9"}}), "line 9: the source is not UTF-8 text"},
  };
  // A failing generate prints nothing on standard output, begins its error output with the fault
  // and leaves no src.day.
  for (const auto& c : cases) {
    WriteFileBytes(box.file("src.txt"), c.source);
    const RunResult r = box.Run({"generate", box.file("src.txt")});
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find(c.error), 0u) << r.err;
    EXPECT_FALSE(FileExists(box.file("src.day")));
  }
}

}  // namespace
