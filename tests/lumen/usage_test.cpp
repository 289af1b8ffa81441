/*
 * Runs the lumen command-line tool inside a sandbox and checks its exit status and messages. A
 * table gives each argument list with the expected status and a piece that must appear in standard
 * output and in standard error. A second test checks that output which cannot be written makes the
 * run fail.
 */
#include "tests/lumen/lumen_run.h"

#include <gtest/gtest.h>

namespace {

// Across the table, 0 goes with help and 2 with arguments that cannot be used. 1 goes with
// well-formed arguments whose file or key cannot be reached, such as the missing quotation file.
TEST(LumenUsage, ExitStatusAndMessages) {
  LumenSandbox box;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // a part of standard output
    std::string err;  // a part of standard error
  };
  // The path lies inside the sandbox and no case writes it, so reading or importing it fails.
  const std::string missing = box.file("missing.day");
  // The "--date=2023-02-29" case expects status 2 although its file is missing too. 2023 has no 29
  // February, so the run ends with the date's usage error and not the read error of the case above
  // it.
  const Case cases[] = {
      {{}, 2, "", "Usage: lumen COMMAND"},
      {{"--help"}, 0, "reg import", ""},
      {{"bogus"}, 2, "", "unknown command 'bogus'"},
      {{"reg"}, 2, "", "lumen: 'reg' needs a command:\n  lumen reg export\n  lumen reg import\n"},
      {{"quote", "--help"}, 0, "Usage: lumen quote FILE [--date YYYY-MM-DD] [--info]", ""},
      {{"notes", "set", "--help"}, 0, "Usage: lumen notes set --date", ""},
      {{"reg", "export", "-h"}, 0, "Usage: lumen reg export [KEY]", ""},
      {{"places", "--help"}, 0, "Usage: lumen places\n\n", ""},
      {{"quote"}, 2, "", "lumen quote: missing argument\nTry 'lumen quote --help'."},
      {{"quote", "a.day", "--frob"}, 2, "", "unknown option '--frob'"},
      {{"quote", "a.day", "--date"}, 2, "", "option '--date' needs a value"},
      {{"quote", missing}, 1, "", "cannot read the quotation file '" + missing + "'"},
      {{"quote", missing, "--date=2023-02-29"}, 2, "", "--date must be a date YYYY-MM-DD"},
      {{"sky", "--lat", "91", "--lon", "0"}, 2, "", "--lat must lie between -90 and 90"},
      {{"sky", "--lat", "10", "--lon", "east"}, 2, "", "--lon must be a number"},
      {{"sky", "--lat", "10"}, 2, "", "--lat and --lon are needed"},
      {{"sky", "--lat", "1", "--lon", "1", "--bias", "0", "--zone", "x"}, 2, "", "not both"},
      {{"places", "set", "5", "--name", "x", "--lat", "0", "--lon", "0"},
       2,
       "",
       "N must lie between 0 and 4"},
      {{"places", "set", "1", "--name", std::string(32, 'n'), "--lat", "0", "--lon", "0"},
       2,
       "",
       "at most 31 characters"},
      {{"places", "set", "1", "--name", "x", "--lat", "0", "--lon", "180.5"},
       2,
       "",
       "--lon must lie between"},
      {{"notes", "set", "--date", "2024-01-01"}, 2, "", "nothing to change"},
      {{"notes", "set", "--date", "2024-01-01", "--remind", "2"},
       2,
       "",
       "--remind must lie between 0 and 1"},
      {{"report", "--now", "2024-01-01"}, 2, "", "--now must be a date and time"},
      {{"reg", "export", "HKEY_USERS\\x"}, 2, "", "KEY must begin with"},
      {{"reg", "export", "HKCU\\No\\Such\\Key"},
       1,
       "",
       "no such key: HKEY_CURRENT_USER\\No\\Such\\Key"},
      {{"reg", "import", missing}, 1, "", "cannot read"},
  };
  for (const Case& c : cases) {
    std::string name;
    // Joins the arguments, each followed by a space, so a failed expectation names its case.
    for (const auto& a : c.args) name += a + " ";
    const RunResult r = box.Run(c.args);
    EXPECT_EQ(r.status, c.status) << name << r.err;
    // An empty expected part always matches, because find of an empty string returns 0.
    EXPECT_NE(r.out.find(c.out), std::string::npos) << name << "\n" << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << name << "\n" << r.err;
    // A successful run must leave standard error empty, and a failed one standard output, so no
    // message lands on the wrong stream.
    EXPECT_EQ(c.status == 0 ? r.err : r.out, "") << name;
  }
}

TEST(LumenUsage, OutputThatCannotBeWrittenIsAFailure) {
  LumenSandbox box;
  // A backup to a full disk must not look complete.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"reg", "export"}, {"zones"}}) {
    // The third argument sends the output to /dev/full, where every write fails as on a full disk.
    // Both a registry export and the zone list must then end with status 1.
    const RunResult r = box.Run(args, "", "/dev/full");
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_NE(r.err.find("cannot write the output"), std::string::npos) << r.err;
  }
}

}  // namespace
