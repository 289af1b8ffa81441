// The regedit text reader and writer, below the lumen command: value lines,
// whole files, and import and export on a registry of the test's own.
#include "lumen/regfile/regfile.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// The header line plus one blank line: the start of every whole-file case.
const std::string kHeader = std::string(kRegFileHeader) + "\n\n";

// Bytes gives the raw characters with no terminator, for string data that the quoted form cannot
// carry.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
// Text adds one terminating zero. The quoted "text" form reads back as that layout; data with no
// zero or an inner zero is written as hex(1) instead.
std::vector<uint8_t> Text(const std::string& text) {
  std::vector<uint8_t> data = Bytes(text);
  data.push_back(0);
  return data;
}

// The keys of text, or none (with the error as a test failure).
std::vector<RegFileKey> Parse(const std::string& text) {
  std::vector<RegFileKey> keys;
  std::string error;
  // The error and the whole text go into the failure message, so a broken case shows what was
  // parsed.
  EXPECT_TRUE(ParseRegFile(text, &keys, &error)) << error << "\n" << text;
  return keys;
}

// The error of a file that must not parse.
std::string ParseError(const std::string& text) {
  std::vector<RegFileKey> keys;
  std::string error;
  EXPECT_FALSE(ParseRegFile(text, &keys, &error)) << text;
  return error;
}

TEST(RegFile, EveryValueTypeIsWrittenAsRegeditDoesAndReadBack) {
  std::vector<uint8_t> long40;
  // Multiples of seven wrap modulo 256 through the cast: i = 37 gives 259, stored as 03, which is
  // the byte after fc in the expected line.
  for (int i = 0; i < 40; ++i) long40.push_back(static_cast<uint8_t>(i * 7));
  const struct {
    RegFileValue value;
    std::string line;
  } cases[] = {
      {{"Name", REG_SZ, Text("Ann \"the Bold\" of C:\\Home")},
       R"("Name"="Ann \"the Bold\" of C:\\Home")"},
      {{"Quote \"q\" \\", REG_SZ, Text("x")}, R"("Quote \"q\" \\"="x")"},
      {{"", REG_SZ, Text("")}, R"(@="")"},
      {{"Utf8", REG_SZ, Text("K\xC3\xB6ln")}, "\"Utf8\"=\"K\xC3\xB6ln\""},
      // Text that the quoted form cannot carry is written as bytes.
      {{"Lines", REG_SZ, Text("A\r\nB")}, R"("Lines"=hex(1):41,0d,0a,42,00)"},
      {{"NoZero", REG_SZ, Bytes("ab")}, R"("NoZero"=hex(1):61,62)"},
      {{"Inner", REG_SZ, Bytes(std::string("a\0b", 3) + '\0')}, R"("Inner"=hex(1):61,00,62,00)"},
      {{"Empty", REG_SZ, {}}, R"("Empty"=hex(1):)"},
      {{"Count", REG_DWORD, {0x2A, 0, 0, 0}}, R"("Count"=dword:0000002a)"},
      {{"Max", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}}, R"("Max"=dword:ffffffff)"},
      {{"Blob", REG_BINARY, {0x00, 0xAB, 0xFF}}, R"("Blob"=hex:00,ab,ff)"},
      {{"None", REG_BINARY, {}}, R"("None"=hex:)"},
      {{"Path", 2, Text("%HOME%")}, R"("Path"=hex(2):25,48,4f,4d,45,25,00)"},
      {{"Multi", 7, Bytes(std::string("a\0b\0\0", 5))}, R"("Multi"=hex(7):61,00,62,00,00)"},
      {{"Typeless", REG_NONE, {0x01}}, R"("Typeless"=hex(0):01)"},
      {{"Odd", 0xFFFFFFFF, {}}, R"("Odd"=hex(ffffffff):)"},
      // Long data goes on in lines of at most 80 columns, indented by two.
      {{"Long", REG_BINARY, long40},
       "\"Long\"=hex:00,07,0e,15,1c,23,2a,31,38,3f,46,4d,54,5b,62,69,70,77,7e,85,8c,93,\\\n"
       "  9a,a1,a8,af,b6,bd,c4,cb,d2,d9,e0,e7,ee,f5,fc,03,0a,11"},
  };
  for (const auto& c : cases) {
    // The line must match byte for byte, then parse back under a key to the same name, type and
    // data, so the writer and reader are checked against each other.
    const std::string line = FormatRegValue(c.value);
    EXPECT_EQ(line, c.line);
    const std::vector<RegFileKey> keys = Parse(kHeader + "[HKEY_CURRENT_USER\\T]\n" + line + "\n");
    ASSERT_EQ(keys.size(), 1u);
    ASSERT_EQ(keys[0].values.size(), 1u) << line;
    const RegFileValue& back = keys[0].values[0];
    EXPECT_EQ(back.name, c.value.name) << line;
    EXPECT_EQ(back.type, c.value.type) << line;
    EXPECT_EQ(back.data, c.value.data) << line;
  }

  // Data of many lines: every line fits, and the whole reads back.
  const RegFileValue big{"Big", REG_BINARY, std::vector<uint8_t>(1000, 0x5A)};
  const std::string text = FormatRegValue(big);
  // Splits the text at each '\n' and checks every piece, the last one without a newline included,
  // is at most 80 bytes. pos moves past each break, and the loop ends after the last piece.
  for (size_t pos = 0, end = 0; end != std::string::npos; pos = end + 1) {
    end = text.find('\n', pos);
    EXPECT_LE((end == std::string::npos ? text.size() : end) - pos, 80u);
  }
  // HKCU is accepted as the short form of HKEY_CURRENT_USER.
  const std::vector<RegFileKey> keys = Parse(kHeader + "[HKCU\\T]\n" + text + "\n");
  ASSERT_EQ(keys.size(), 1u);
  ASSERT_EQ(keys[0].values.size(), 1u);
  EXPECT_EQ(keys[0].values[0].data, big.data);
}

TEST(RegFile, ReadsWhatUsersAndOtherToolsWrite) {
  // A byte order mark, CRLF, comments, indentation, blanks around '=' and
  // between bytes, upper-case hex, short numbers and bytes, a trailing
  // comma, and a hex value going on over lines (the last ending the file).
  const std::string text =
      "\xEF\xBB\xBF; exported by hand\r\n"
      "  Windows Registry Editor Version 5.00  \r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\A]\r\n"
      "  \"Flag\" = dword:2A\r\n"
      "\"Raw\"=hex: 0A , F,\r\n"
      "; between keys\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\\\B\\]\n"
      "@=hex(4):01,00,00,00\n"
      "\"Cont\"=hex:01,02,\\\r\n"
      "    03,\\\n"
      "  04";
  const std::vector<RegFileKey> keys = Parse(text);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].root, HKEY_CURRENT_USER);
  EXPECT_EQ(keys[0].path, "Software\\A");
  EXPECT_EQ(keys[0].line, 4);
  ASSERT_EQ(keys[0].values.size(), 2u);
  EXPECT_EQ(keys[0].values[0].type, REG_DWORD);
  // dword:2A is padded to four bytes, lowest byte first.
  EXPECT_EQ(keys[0].values[0].data, (std::vector<uint8_t>{0x2A, 0, 0, 0}));
  // The one-digit byte F reads as 0x0F, and the trailing comma adds nothing.
  EXPECT_EQ(keys[0].values[1].data, (std::vector<uint8_t>{0x0A, 0x0F}));

  EXPECT_EQ(keys[1].root, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(keys[1].path, "Software\\B");  // empty components dropped
  EXPECT_EQ(keys[1].line, 8);
  ASSERT_EQ(keys[1].values.size(), 2u);
  EXPECT_EQ(keys[1].values[0].name, "");
  // hex(4) is read as type 4, a dword, even though it was written as bytes.
  EXPECT_EQ(keys[1].values[0].type, REG_DWORD);
  // The continued value takes its bytes from three lines, the last of which has no line end.
  EXPECT_EQ(keys[1].values[1].data, (std::vector<uint8_t>{1, 2, 3, 4}));

  // A key without values, and the root itself.
  const std::vector<RegFileKey> bare = Parse(kHeader + "[HKEY_LOCAL_MACHINE]\n[HKCU\\x]");
  ASSERT_EQ(bare.size(), 2u);
  EXPECT_EQ(bare[0].path, "");
  EXPECT_TRUE(bare[0].values.empty());
  EXPECT_EQ(bare[1].path, "x");
}

TEST(RegFile, RootNamesAreCaseInsensitiveAndOnlyTheTwoHives) {
  // Only the two full root names and their short forms HKCU and HKLM are known, in any case. A
  // leading backslash, an empty name, a near-miss spelling and other roots are refused. Empty path
  // components, as in a doubled backslash, are dropped.
  const struct {
    const char* name;
    bool known;
    HKEY root;
    const char* path;
  } cases[] = {
      {"HKEY_CURRENT_USER\\Software\\X", true, HKEY_CURRENT_USER, "Software\\X"},
      {"hkey_current_user\\Software", true, HKEY_CURRENT_USER, "Software"},
      {"HkCu", true, HKEY_CURRENT_USER, ""},
      {"HKEY_LOCAL_MACHINE\\", true, HKEY_LOCAL_MACHINE, ""},
      {"hklm\\a\\\\b", true, HKEY_LOCAL_MACHINE, "a\\b"},
      {"HKEY_USERS\\x", false, nullptr, ""},
      {"HKEY_CURRENT_USERS\\x", false, nullptr, ""},
      {"HKC", false, nullptr, ""},
      {"\\HKCU", false, nullptr, ""},
      {"", false, nullptr, ""},
  };
  for (const auto& c : cases) {
    HKEY root = nullptr;
    std::string path;
    ASSERT_EQ(SplitKeyName(c.name, &root, &path), c.known) << c.name;
    if (!c.known) continue;
    EXPECT_EQ(root, c.root) << c.name;
    EXPECT_EQ(path, c.path) << c.name;
  }
  // RootName gives the long form whichever spelling was read; the skipped list and the export
  // output both use it.
  EXPECT_EQ(RootName(HKEY_CURRENT_USER), "HKEY_CURRENT_USER");
  EXPECT_EQ(RootName(HKEY_LOCAL_MACHINE), "HKEY_LOCAL_MACHINE");

  const std::vector<RegFileKey> keys = Parse(kHeader + "[hkey_local_machine\\Software]\n");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].root, HKEY_LOCAL_MACHINE);
}

TEST(RegFile, TheHeaderComesFirstAndExactly) {
  // Blank lines and comments may come before the header, and a byte-order mark may precede it.
  for (const std::string& ok : {kHeader, std::string("\n; note\n") + kRegFileHeader,
                                std::string("\xEF\xBB\xBF") + kRegFileHeader + "\r\n"})
    EXPECT_TRUE(Parse(ok).empty()) << ok;
  const std::string expected = "expected \"Windows Registry Editor Version 5.00\"";
  // The header must match exactly, case and version included, so lower case, "5.0" and REGEDIT4
  // all fail. A second header after the first is treated as an ordinary unknown line.
  const std::pair<std::string, std::string> bad[] = {
      {"", "line 1: " + expected},
      {"; only a comment\n\n", "line 2: " + expected},
      {"REGEDIT4\n", "line 1: " + expected},
      {"windows registry editor version 5.00\n", "line 1: " + expected},
      {"Windows Registry Editor Version 5.0\n", "line 1: " + expected},
      {"\n[HKEY_CURRENT_USER\\x]\n", "line 2: " + expected},
      {kHeader + kRegFileHeader + "\n", "line 3: not a key, a value or a comment"},
  };
  for (const auto& [text, error] : bad) EXPECT_EQ(ParseError(text), error) << text;
}

TEST(RegFile, MalformedLinesAreRefusedNamingTheLineAndTheFault) {
  const std::string key = kHeader + "[HKEY_CURRENT_USER\\X]\n";  // values from line 4 on
  // dword takes one to eight hex digits and nothing else, so nine digits, a space or a sign fail.
  // Hex bytes are one or two digits separated by single commas. A hex(TYPE) type allows up to
  // eight digits. hex(4) must carry exactly four bytes.
  const std::pair<std::string, std::string> cases[] = {
      {kHeader + "\"A\"=\"1\"\n", "line 3: a value before the first key"},
      {kHeader + "[HKEY_CURRENT_USER\\x\n", "line 3: a key line must end with ']'"},
      {kHeader + "[-HKEY_CURRENT_USER\\x]\n", "line 3: deleting keys is not supported"},
      {kHeader + "[HKEY_USERS\\x]\n",
       "line 3: unknown root key in 'HKEY_USERS\\x' (HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE)"},
      {kHeader + "[]\n",
       "line 3: unknown root key in '' (HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE)"},
      {key + "B=1\n", "line 4: not a key, a value or a comment"},
      {key + "\"B\"=-\n", "line 4: deleting values is not supported"},
      {key + "\"B\" \"x\"\n", "line 4: expected '=' after the value name"},
      {key + "\"B=\"x\"\n", "line 4: expected '=' after the value name"},
      {key + "\"B\n", "line 4: unterminated quoted string"},
      {key + "\"B\"=\"open\n", "line 4: unterminated quoted string"},
      {key + "\"B\"=\"a\\nb\"\n",
       "line 4: unknown escape in a quoted string (only \\\\ and \\\" are allowed)"},
      {key + "\"B\"=\"x\" trailing\n", "line 4: unexpected text after the value: 'trailing'"},
      {key + "\"B\"=\n", "line 4: expected \"text\", dword:, hex: or hex(TYPE): after '='"},
      {key + "\"B\"=DWORD:1\n", "line 4: expected \"text\", dword:, hex: or hex(TYPE): after '='"},
      {key + "\"B\"=dword:\n", "line 4: expected dword: and up to eight hex digits"},
      {key + "\"B\"=dword:123456789\n", "line 4: expected dword: and up to eight hex digits"},
      {key + "\"B\"=dword:12 34\n", "line 4: expected dword: and up to eight hex digits"},
      {key + "\"B\"=dword:-1\n", "line 4: expected dword: and up to eight hex digits"},
      {key + "\"B\"=hex:012\n", "line 4: expected a byte of two hex digits"},
      {key + "\"B\"=hex:01,zz\n", "line 4: expected a byte of two hex digits"},
      {key + "\"B\"=hex:01,,02\n", "line 4: expected a byte of two hex digits"},
      {key + "\"B\"=hex:01 02\n", "line 4: expected ',' between hex bytes"},
      {key + "\"B\"=hex(:01\n", "line 4: expected hex(TYPE): with the type in hex digits"},
      {key + "\"B\"=hex(123456789):01\n",
       "line 4: expected hex(TYPE): with the type in hex digits"},
      {key + "\"B\"=hex(2)01\n", "line 4: expected hex(TYPE): with the type in hex digits"},
      {key + "\"B\"=hex(4):01,02\n", "line 4: a dword value needs exactly four bytes"},
      // A value over several lines is named by its first; the lines after
      // it keep their own numbers.
      {key + "\"B\"=hex:01,\\\n  02,\\\n  0g\n", "line 4: expected ',' between hex bytes"},
      {key + "\"B\"=hex:01,\\\n  02\n\"C\"=x\n",
       "line 6: expected \"text\", dword:, hex: or hex(TYPE): after '='"},
      // Only a value line goes on: a key line ending in '\' does not take
      // the next line in.
      {kHeader + "[HKCU\\x\\\n]\n", "line 3: a key line must end with ']'"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(ParseError(text), error) << text;
}

// A registry of the test's own, with its values set from file text.
class RegFileRegistryTest : public ::testing::Test {
protected:
  // Imports text and fails the test if parsing or applying fails or any key is skipped.
  void Import(const std::string& text) {
    std::vector<std::string> skipped;
    std::string error;
    // A fatal assertion here only returns from Import, not from the calling test; gtest works that
    // way for helpers.
    ASSERT_TRUE(ApplyRegFile(Parse(text), &skipped, &error)) << error;
    EXPECT_TRUE(skipped.empty());
  }
  static std::string Export(HKEY root, const std::string& path) {
    std::string out, error;
    EXPECT_TRUE(ExportRegistry(root, path, &out, &error)) << error;
    return out;
  }

  // Each test works on a registry held by the fixture, so imports do not leak between tests.
  TempRegistry reg;
};

TEST_F(RegFileRegistryTest, ExportWritesEveryKeyInNameOrderAndReadsBackTheSame) {
  const std::string text =
      "[HKEY_CURRENT_USER\\Software\\T]\n"
      "@=\"default\"\n"
      "\"a\"=hex(7):61,00,00\n"
      "\"B\"=dword:00000001\n"
      "\"c\"=hex:\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\T\\Empty]\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\T\\sub]\n"
      "\"Quoted\"=\"say \\\"hi\\\" \\\\ bye\"\n"
      "\n";
  // Written out of order and in other cases, it comes back as above.
  Import(kHeader +
         "[hkcu\\Software\\T\\sub]\n\"Quoted\"=\"say \\\"hi\\\" \\\\ bye\"\n"
         "[HKEY_CURRENT_USER\\software\\t]\n\"c\"=hex:\n\"B\"=dword:1\n@=\"default\"\n"
         "\"a\"=hex(7):61,00,00\n"
         "[HKCU\\Software\\T\\Empty]\n");
  // Export writes the parent key first, then subkeys in name order ('Empty' before 'sub'). Values
  // come default first, then by name ignoring case ('a', 'B', 'c'). A dword is padded to eight
  // digits, and every key, an empty one too, is followed by a blank line.
  EXPECT_EQ(Export(HKEY_CURRENT_USER, "Software\\T"), text);

  TempRegistry other;
  // Importing the exported text into another registry gives the same export, so export output is
  // valid import input.
  Import(kHeader + text);
  EXPECT_EQ(Export(HKEY_CURRENT_USER, "Software\\T"), text);
}

TEST_F(RegFileRegistryTest, ReadOnlySubtreesAreSkippedAndMissingKeysNamed) {
  const std::string zones = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones";
  // The read-only check covers the time-zones key under HKLM and everything below it, but not its
  // parents.
  EXPECT_TRUE(IsReadOnlySubtree(HKEY_LOCAL_MACHINE, zones));
  EXPECT_TRUE(IsReadOnlySubtree(HKEY_LOCAL_MACHINE, zones + "\\GMT Standard Time\\New"));
  EXPECT_FALSE(IsReadOnlySubtree(HKEY_LOCAL_MACHINE, "Software\\Microsoft"));
  EXPECT_FALSE(IsReadOnlySubtree(HKEY_CURRENT_USER, "Software\\Nowhere\\Yet"));

  std::vector<std::string> skipped;
  std::string error;
  ASSERT_TRUE(ApplyRegFile(Parse(kHeader + "[HKLM\\" + zones +
                                 "\\Mine]\n\"A\"=\"1\"\n"
                                 "[HKCU\\Software\\Kept]\n\"A\"=\"1\"\n"),
                           &skipped, &error))
      << error;
  // The read-only key is skipped and listed by its full name, while the rest of the file is still
  // applied and ApplyRegFile succeeds.
  EXPECT_EQ(skipped, std::vector<std::string>{"HKEY_LOCAL_MACHINE\\" + zones + "\\Mine"});
  EXPECT_EQ(Export(HKEY_CURRENT_USER, "Software\\Kept"),
            "[HKEY_CURRENT_USER\\Software\\Kept]\n\"A\"=\"1\"\n\n");
  // The whole machine hive leaves the zones out.
  EXPECT_EQ(Export(HKEY_LOCAL_MACHINE, "").find("Time Zones"), std::string::npos);

  // out starts non-empty so the check can show that a failed export leaves it unchanged.
  std::string out = "kept";
  EXPECT_FALSE(ExportRegistry(HKEY_CURRENT_USER, "Software\\Missing", &out, &error));
  EXPECT_EQ(error, "no such key: HKEY_CURRENT_USER\\Software\\Missing");
  EXPECT_EQ(out, "kept");
}

// A value name with a line break cannot be written so that it reads back:
// the export fails, naming the key, instead of writing a file import refuses.
TEST_F(RegFileRegistryTest, ANameWithALineBreakIsRefusedNotWrittenUnreadable) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Odd", KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  const uint8_t data[] = {'x', 0};
  // The registry itself accepts a name with a line break; only the text export refuses it.
  ASSERT_EQ(RegSetValueEx(key, "two\nlines", REG_SZ, data, sizeof data), ERROR_SUCCESS);
  RegCloseKey(key);
  std::string out, error;
  // Exporting the parent fails too, because the walk reaches the subkey. The error cuts the name
  // off where the break begins.
  EXPECT_FALSE(ExportRegistry(HKEY_CURRENT_USER, "Software", &out, &error));
  EXPECT_EQ(
      error,
      "cannot export HKEY_CURRENT_USER\\Software\\Odd: the value name \"two...\" holds a line "
      "break, which the text format cannot keep");
}

TEST_F(RegFileRegistryTest, AHiveThatRefusesWritesChangesNothing) {
  Import(kHeader + "[HKCU\\Software\\T]\n\"A\"=\"old\"\n");
  // Only the user hive refuses writes; the machine hive stays writable.
  RegSetHiveReadOnlyForTesting(HKEY_CURRENT_USER, true);
  std::vector<std::string> skipped;
  std::string error;
  EXPECT_FALSE(ApplyRegFile(Parse(kHeader + "[HKLM\\Software\\M]\n\"A\"=\"new\"\n"
                                            "[HKCU\\Software\\T]\n\"A\"=\"new\"\n"),
                            &skipped, &error));
  // Applying reports failure with a message. The checks below show the file is applied all or
  // nothing.
  EXPECT_FALSE(error.empty());
  RegSetHiveReadOnlyForTesting(HKEY_CURRENT_USER, false);
  EXPECT_EQ(Export(HKEY_CURRENT_USER, "Software\\T"),
            "[HKEY_CURRENT_USER\\Software\\T]\n\"A\"=\"old\"\n\n");
  // Nor was the machine's part, although its hive could be written.
  std::string out;
  EXPECT_FALSE(ExportRegistry(HKEY_LOCAL_MACHINE, "Software\\M", &out, &error));
}

}  // namespace
