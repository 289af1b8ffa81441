// Writes a seed corpus for each fuzz target with the project's own writers,
// after the fixtures of the tests: make_seeds OUTDIR makes OUTDIR/<target>/.
#include "adagio/quote_source.h"
#include "common/archive_string.h"
#include "common/gennote.h"
#include "common/month.h"
#include "lumen/regfile/regfile.h"
#include "orrery/notes/use_note.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// Root folder for every seed, set by main from OUTDIR before any writer runs.
std::string g_out;

// Creates OUTDIR/target/ and returns it with a trailing slash, so callers just append a file name.
std::string Dir(const std::string& target) {
  const std::string dir = g_out + "/" + target + "/";
  std::filesystem::create_directories(dir);
  return dir;
}

// Any failure, whether opening, a short write or closing, ends the whole run with status 1, so no
// step goes on after a seed file went wrong.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

// Seeds written through the project's own archive code. The callback does the writing; Close runs
// after it so that everything the archive holds reaches the file before file goes out of scope.
void Archive(const std::string& path, const std::function<void(CArchive&)>& write) {
  CFile file;
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive)) {
    std::perror(path.c_str());
    std::exit(1);
  }
  CArchive ar(&file, CArchive::store);
  write(ar);
  ar.Close();
}

// Low byte first: Le16(2) gives the bytes 02 00.
std::string Le16(uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }

// One month with every kind of day the tests use: a short text, a CR LF text, a 300-character
// text, a text with non-ASCII bytes, and day values. Day 2's value is -seed, so month 0 in Notes
// carries 0 there.
CMonth SampleMonth(int seed) {
  CMonth month;
  month.SetDayText(1, "New Year");
  month.SetDayText(14, "Ann's birthday\r\nbring cake");
  month.SetDayText(31, std::string(300, 'x'));  // the 3-byte length prefix
  month.SetDayValue(14, 1);
  month.SetDayValue(2, -seed);
  month.SetDayText(20, "K\xC3\xB6ln, \xE9t\xE9");
  return month;
}

// Scrambled quotations on the first day, on February 29 (month index 1, day 29) and on the last
// day of the year. cycle sets the cycle length, including 0.
CGenNote SampleQuotes(int cycle) {
  CGenNote doc;
  doc.SetTitle("Sayings");
  doc.SetSubtitle("One a day");
  doc.SetDefaultQuote("Nothing today.");
  doc.SetCycleLength(cycle);
  doc.GetMonth(0).SetDayText(1, CGenNote::Scramble("A first quotation."));
  doc.GetMonth(1).SetDayText(29, CGenNote::Scramble("Only in leap years."));
  doc.GetMonth(11).SetDayText(31, CGenNote::Scramble("The last one."));
  return doc;
}

// Archived strings: empty, short, CR LF, and lengths 254 and 255 on either side of the largest
// value one length byte holds.
void ArchiveStrings() {
  const std::string dir = Dir("fuzz_archive_string");
  Archive(dir + "texts", [](CArchive& ar) {
    for (const char* text : {"", "a", "LMAQF10", "two\r\nlines"}) WriteArchiveString(ar, text);
    WriteArchiveString(ar, std::string(254, 'a'));
    WriteArchiveString(ar, std::string(255, 'b'));
    WriteArchiveString(ar, std::string(70000, 'c'));  // the 7-byte prefix
  });
  // The 16-bit forms: FF FE FF then a 1-byte length or the longer prefixes.
  WriteBytes(dir + "wide", std::string("\xFF\xFE\xFF\x03", 4) + std::string("K\0\xF6\0n\0", 6));
  // Same 16-bit marker, then a two-byte length built by Le16 and two wide characters.
  WriteBytes(dir + "wide-long",
             std::string("\xFF\xFE\xFF\xFF", 4) + Le16(2) + std::string("a\0b\0", 4));
  // A length prefix far larger than the file, so the reader must not trust it.
  WriteBytes(dir + "huge-length", std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 7) +
                                      std::string("\xFF\xFF\xFF\x7F\0\0\0\0", 8));
  // A text with a zero byte among its characters.
  WriteBytes(dir + "zero-inside", std::string("\005ab\0cd", 6));
}

// Seed 0 archives an untouched CMonth; seed 1 archives SampleMonth(1).
void Months() {
  const std::string dir = Dir("fuzz_month");
  for (int seed = 0; seed < 2; ++seed) {
    CMonth month = seed ? SampleMonth(seed) : CMonth();
    Archive(dir + "month" + std::to_string(seed), [&](CArchive& ar) { month.Serialize(ar); });
  }
}

// A cleared document, a full year with SampleMonth(m) for each month, and a file holding only the
// month records.
void Notes() {
  const std::string dir = Dir("fuzz_notes_file");
  CUseNote empty;
  empty.ClearAll();
  Archive(dir + "empty", [&](CArchive& ar) { empty.Serialize(ar); });
  CUseNote year;
  year.ClearAll();
  for (int m = 0; m < 12; ++m) year.SetMonthRecord(m, SampleMonth(m));
  Archive(dir + "year", [&](CArchive& ar) { year.Serialize(ar); });
  // Eleven months only: a truncated file.
  Archive(dir + "short", [&](CArchive& ar) {
    for (int m = 0; m < 11; ++m) SampleMonth(m).Serialize(ar);
  });
}

void QuoteFiles() {
  const std::string dir = Dir("fuzz_quote_file");
  // Each file starts with the 16-bit date choice cycle*37, e.g. cycle 7 gives 259 and cycle 0
  // gives 0, followed by the document.
  for (int cycle : {1, 7, 366, 0}) {
    CGenNote doc = SampleQuotes(cycle);
    // Two bytes of date choice come first.
    const std::string path = dir + "cycle" + std::to_string(cycle);
    Archive(path, [&](CArchive& ar) {
      ar << static_cast<uint16_t>(cycle * 37);
      doc.Serialize(ar);
    });
  }
  // A default-constructed document with a fixed date choice.
  CGenNote empty;
  Archive(dir + "empty", [&](CArchive& ar) {
    ar << static_cast<uint16_t>(59);
    empty.Serialize(ar);
  });
}

// The template and hand-written sources with titles, date markers and quotations.
void QuoteSources() {
  const std::string dir = Dir("fuzz_quote_source");
  // The empty source as the generator makes it.
  CQuoteSource(dir + "template.txt").CreateTemplate();
  // A filled one, with a default quotation and texts that need trimming.
  std::string text = std::string(CQuoteSource::kTitleMarker) + "\r\n  Sayings \r\n" +
                     CQuoteSource::kSubtitleMarker + "\r\nOne a day\r\n";
  // 1996 is a leap year, so 366 days from January 1 cover February 29 and end on December 31.
  CDateTime date(1996, 1, 1);
  for (int day = 0; day < 366; ++day, date = date.AddDays(1)) {
    text += CQuoteSource::DateMarker(date) + "\r\n";
    // Days 0, 3, 6 and so on get a two-line quotation; the other markers stay empty.
    if (day % 3 == 0)
      text += "Quotation of day " + std::to_string(day + 1) + ".\r\n\t-- Someone\r\n";
  }
  WriteBytes(dir + "filled.txt", text + CQuoteSource::kDefaultMarker + "\r\nNothing today.\r\n");
  // No default marker, and the last line ends in a bare LF after CR LF lines.
  WriteBytes(dir + "no-default.txt", text + "The last day runs to the end.\n");
  // Titles and one date marker only, all with LF breaks.
  WriteBytes(dir + "titles-only.txt", std::string(CQuoteSource::kTitleMarker) + "\nT\n" +
                                          CQuoteSource::kSubtitleMarker +
                                          "\nS\n{*** Jan 01 ***}\n");
}

// regedit texts covering the syntax the parser reads: escaped quotes and backslashes, full and
// short dword digits, the default value @, a hex line continued with a backslash, empty hex data,
// typed hex, UTF-8 text, a key with no values, and mixed CR LF and LF breaks.
void RegTexts() {
  const std::string dir = Dir("fuzz_regfile");
  const std::string header = "Windows Registry Editor Version 5.00\n\n";
  WriteBytes(
      dir + "sample.reg",
      header +
          "; settings restored by hand\r\n"
          "[HKEY_CURRENT_USER\\Software\\Vantrel Software\\Lumen Almanac\\Orrery\\Options]\r\n"
          "\"Name\"=\"Ann \\\"the Bold\\\" of C:\\\\Home\"\r\n"
          "\"Greet\"=dword:00000001\r\n"
          "\"Quote\"=dword:2A\r\n"
          "@=\"\"\r\n"
          "\r\n"
          "[HKEY_LOCAL_MACHINE\\Software\\Test]\n"
          "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,"
          "\\\n"
          "  18,19,1a,1b,1c,1d,1e,1f,20\n"
          "\"Empty\"=hex:\n"
          "\"Lines\"=hex(1):41,0d,0a,42,00\n"
          "\"Multi\"=hex(7):61,00,62,00,00\n"
          "\"Utf8\"=\"K\xC3\xB6ln\"\n"
          "[HKEY_LOCAL_MACHINE\\Software\\Test\\Empty Key]\n");
  // A UTF-8 byte order mark, the short root name, doubled and trailing backslashes in the key, and
  // four bytes of hex(4).
  WriteBytes(dir + "bom.reg",
             "\xEF\xBB\xBF" + header + "[HKCU\\a\\\\b\\]\n\"A\"=hex(4):01,02,03,04\n");
  // A place key as the settings hold it, with its data as untyped hex.
  WriteBytes(
      dir + "places.reg",
      header +
          "[HKEY_LOCAL_MACHINE\\Software\\Vantrel Software\\Lumen Almanac\\Orrery\\Location1]\n"
          "\"Name\"=\"Rome\"\n\"Zone\"=\"W. Europe Standard Time\"\n"
          "\"Data\"=hex(0):9a,99,48,41,33,33,27,42\n");
  // An unclosed key bracket and an unclosed string, so the corpus also has a failing parse.
  WriteBytes(dir + "bad.reg", header + "[HKEY_CURRENT_USER\\x\n\"B\"=\"open\n");
}

// Fixed 32-byte records: latitude and longitude as floats, the bias as int32, the year less 100 as
// uint16 (2024 is stored as 1924), month and day less one as single bytes, then two doubles.
// Offsets follow the memcpy calls.
void Sky() {
  const std::string dir = Dir("fuzz_sun_moon");
  struct Place {
    float lat, lon;
    int32_t bias;
    uint16_t year;
    uint8_t month, day;
  };
  const Place places[] = {{41.9f, 12.5f, -60, 2024, 6, 21},
                          {78.2f, 15.6f, -60, 2024, 12, 21},
                          {-33.9f, 151.2f, -600, 2000, 1, 1},
                          {0, 0, 0, 1900, 3, 1},
                          {-90, 180, 1440, 9999, 12, 31}};
  int n = 0;
  for (const Place& p : places) {
    std::string bytes(4 + 4 + 4 + 2 + 1 + 1 + 8 + 8, '\0');
    const uint16_t year = static_cast<uint16_t>(p.year - 100);
    const uint8_t month = p.month - 1, day = p.day - 1;
    const double hours = 6.5, t = 8766.0;
    char* out = bytes.data();
    std::memcpy(out, &p.lat, 4);
    std::memcpy(out + 4, &p.lon, 4);
    std::memcpy(out + 8, &p.bias, 4);
    std::memcpy(out + 12, &year, 2);
    std::memcpy(out + 14, &month, 1);
    std::memcpy(out + 15, &day, 1);
    std::memcpy(out + 16, &hours, 8);
    std::memcpy(out + 24, &t, 8);
    WriteBytes(dir + "place" + std::to_string(n++), bytes);
  }
}

// Registry hives written by the registry itself: settings of every kind,
// one key at the depth limit, and the same with a key planted that is its
// own parent (a loop no import can make).
void Hives() {
  // The registry is pointed at a scratch folder under OUTDIR; the variable stays set for the rest
  // of the run.
  const std::string dir = Dir("fuzz_registry_hive");
  const std::string work = g_out + "/.hive";
  std::filesystem::create_directories(work);
  setenv("LUMEN_REGISTRY_DIR", work.c_str(), 1);
  const std::string header = "Windows Registry Editor Version 5.00\n\n";
  // Software plus kRegMaxKeyDepth - 1 further "d" levels: a limit of 4 would give Software\d\d\d.
  std::string deep = "[HKEY_CURRENT_USER\\Software";
  for (size_t n = 1; n < kRegMaxKeyDepth; ++n) deep += "\\d";
  std::vector<RegFileKey> keys;
  std::string error;
  std::vector<std::string> left;
  // Parse and apply must both succeed; otherwise the error is printed and the run stops with
  // status 1.
  if (!ParseRegFile(
          header +
              "[HKEY_CURRENT_USER\\Software\\Vantrel Software\\Lumen Almanac\\Orrery\\"
              "Options]\n\"Name\"=\"Ann\"\n\"Greet\"=dword:00000001\n\"Blob\"=hex:00,01,02\n"
              "\"Multi\"=hex(7):61,00,62,00,00\n@=\"K\xC3\xB6ln\"\n" +
              deep + "]\n\"v\"=\"x\"\n",
          &keys, &error) ||
      !ApplyRegFile(keys, &left, &error)) {
    std::fprintf(stderr, "hive seed: %s\n", error.c_str());
    std::exit(1);
  }
  RegResetForTesting();  // closes the hive, so that the file holds everything
  std::filesystem::copy_file(work + "/user.db", dir + "settings.db",
                             std::filesystem::copy_options::overwrite_existing);
  // INSERT OR IGNORE adds nothing if a key with id 0 already exists, and then loop.db matches
  // settings.db. loop.db is copied even when the open fails.
  sqlite3* db = nullptr;
  if (sqlite3_open((work + "/user.db").c_str(), &db) == SQLITE_OK)
    sqlite3_exec(db, "INSERT OR IGNORE INTO keys(id, parent, name) VALUES(0, 0, 'loop')", nullptr,
                 nullptr, nullptr);
  sqlite3_close(db);
  std::filesystem::copy_file(work + "/user.db", dir + "loop.db",
                             std::filesystem::copy_options::overwrite_existing);
  // Removes the scratch hive folder once both copies are made.
  std::filesystem::remove_all(work);
}

// Autostart entries as the Run key writes them and as other tools do.
void AutostartEntries() {
  // The Run key's own form: a quoted Exec together with its X-Lumen-Run-Value.
  const std::string dir = Dir("fuzz_autostart_entry");
  WriteBytes(dir + "own",
             "[Desktop Entry]\nType=Application\nName=Orrery\n"
             "Exec=\"/nonexistent/Orrery\" \"45\"\n"
             "X-Lumen-Run-Value=/nonexistent/Orrery 45\n");
  // CR LF breaks, a leading comment, a path with a space, field codes, and a second group with an
  // Exec of its own outside [Desktop Entry].
  WriteBytes(dir + "other-tool",
             "# made elsewhere\r\n[Desktop Entry]\r\nType=Application\r\n"
             "Exec=\"/opt/my dir/Orrery\" 12 %U \\s%%\r\n"
             "X-GNOME-Autostart-enabled=true\r\n[Other]\r\nExec=/bin/sh\r\n");
  // An entry marked Hidden, with no Type or Name.
  WriteBytes(dir + "hidden", "[Desktop Entry]\nExec=/nonexistent/Orrery\nHidden=true\n");
}

// Place values: slot, year, then Name, Latitude, Longitude, Time Zone and
// Time Key, each ended by a zero.
void Places() {
  // The second and third records hold texts that are not plain numbers, a 100-character zone name,
  // a 40-character name, a value beyond float range (1e39) and an empty zone name. Each record is
  // written as-is to placeN.
  const std::string dir = Dir("fuzz_places");
  const std::string places[] = {
      std::string("\x01\x3e") + "Rome" + '\0' + "41.900002" + '\0' + "12.500000" + '\0' +
          "(UTC+01:00) Amsterdam, Berlin, Bern, Rome" + '\0' + "W. Europe Standard Time" + '\0',
      std::string("\x00\x50") + "K\xC3\xB6ln \xE2\x82\xAC" + '\0' + " -89.99e0xyz" + '\0' + "nan" +
          '\0' + std::string(100, 'z') + '\0' + "../../etc/passwd" + '\0',
      std::string("\x04\x00") + std::string(40, 'N') + '\0' + "1e39" + '\0' + "-180" + '\0' + '\0' +
          "Eastern Standard Time" + '\0',
  };
  int n = 0;
  for (const std::string& p : places) WriteBytes(dir + "place" + std::to_string(n++), p);
}

}  // namespace

// Exactly one argument is accepted; otherwise usage goes to stderr with status 2.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  g_out = argv[1];
  ArchiveStrings();
  Months();
  Notes();
  QuoteFiles();
  QuoteSources();
  RegTexts();
  Sky();
  Hives();
  AutostartEntries();
  Places();
  return 0;
}
