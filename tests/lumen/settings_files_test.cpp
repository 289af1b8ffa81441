// Settings files written by someone else: a Run entry may start nothing but
// Orrery, names and texts from them cannot command the terminal, and a key
// tree of any depth exports or fails at once.
#include "platform/file.h"
#include "platform/paths.h"
#include "tests/lumen/lumen_run.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

namespace {

const std::string kHeader = "Windows Registry Editor Version 5.00\n\n";
const std::string kRunKey =
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n";

std::string Orrery() { return PathDirectory(LUMEN_BIN) + "Orrery"; }

TEST(LumenSettingsFiles, ARunEntryMayOnlyStartOrrery) {
  LumenSandbox box;
  const std::string entry = box.file("config/autostart/example.lumen_almanac.Orrery.desktop");
  for (const std::string& command :
       {std::string("/usr/bin/touch /tmp/x"), Orrery() + " --evil", "/bin/sh -c " + Orrery()}) {
    WriteFileBytes(box.file("run.reg"), kHeader +
                                            "[HKEY_CURRENT_USER\\Software\\Test]\n"
                                            "\"Kept\"=\"no\"\n" +
                                            kRunKey + "\"Orrery\"=\"" + command + "\"\n");
    const RunResult r = box.Run({"reg", "import", box.file("run.reg")});
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_NE(r.err.find("line 5: the Run entry \"Orrery\" may only start " + Orrery()),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(entry)) << command;
  }
  EXPECT_EQ(box.Run({"reg", "export", "HKCU\\Software\\Test"}).status, 1);  // nothing written

  // Orrery itself, with its day number, is what the Options page writes.
  box.Import(kHeader + kRunKey + "\"Orrery\"=\"" + Orrery() + " 45\"\n");
  EXPECT_NE(ReadFileBytes(entry).find("X-Lumen-Run-Value=" + Orrery() + " 45\n"),
            std::string::npos);
}

TEST(LumenSettingsFiles, NamesAndTextsFromSettingsCannotCommandTheTerminal) {
  LumenSandbox box;
  const std::string esc = "\x1b]52;c;b3duZWQ=\x07\x1b[2J";
  const std::string shown = "^[]52;c;b3duZWQ=^G^[[2J";
  box.Import(kHeader +
             "[HKEY_LOCAL_MACHINE\\Software\\Vantrel Software\\Lumen Almanac\\Orrery\\Location1]\n"
             "\"Name\"=\"Rome" +
             esc + "\"\n\"Time Key\"=\"W." + esc +
             "\"\n"
             "[HKEY_CURRENT_USER\\Software\\Test\\Key" +
             esc + "]\n\"Value" + esc + "\"=\"x\"\n");

  RunResult r = box.RunOnTerminal({"places"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("1\tRome" + shown + "\t"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\tW." + shown), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;

  r = box.RunOnTerminal({"reg", "export", "HKEY_CURRENT_USER\\Software\\Test"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("[HKEY_CURRENT_USER\\Software\\Test\\Key" + shown + "]\n\"Value" + shown),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  // A file gets the names as they are, and imports again.
  r = box.Run({"reg", "export", "HKEY_CURRENT_USER\\Software\\Test"});
  EXPECT_NE(r.out.find("\\Key" + esc + "]\n\"Value" + esc), std::string::npos) << r.out;

  // Errors that quote the file.
  for (const std::string& line : {"[HKEY_OTHER\\" + esc + "]", "\"a\"=\"x\" " + esc}) {
    WriteFileBytes(box.file("bad.reg"), kHeader + "[HKCU\\Software\\Test]\n" + line + "\n");
    r = box.RunOnTerminal({"reg", "import", box.file("bad.reg")}, true);
    EXPECT_EQ(r.status, 1) << line;
    EXPECT_NE(r.out.find("line 4: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(shown), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  }
}

// Runs SQL on a hive file, as a hostile file would have been made.
void Plant(const std::string& hive, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(hive.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// Keys one inside the other.
void PlantChain(const std::string& hive, int levels) {
  std::string sql = "BEGIN;";
  for (int n = 1; n <= levels; ++n)
    sql += "INSERT INTO keys(id, parent, name) VALUES(" + std::to_string(100000 + n) + "," +
           (n == 1 ? std::string("0") : std::to_string(100000 + n - 1)) + ",'k');";
  Plant(hive, sql + "COMMIT;");
}

TEST(LumenSettingsFiles, AKeyTreeOfAnyDepthExportsOrFailsAtOnce) {
  LumenSandbox box;
  // The deepest a key may lie imports and exports again; one level more is
  // refused where it stands.
  std::string deepest = "HKEY_CURRENT_USER";
  for (int n = 0; n < 512; ++n) deepest += "\\d";
  box.Import(kHeader + "[" + deepest + "]\n\"v\"=\"x\"\n");
  RunResult r = box.Run({"reg", "export", "HKCU\\d"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("[" + deepest + "]\n\"v\"=\"x\"\n"), std::string::npos);
  WriteFileBytes(box.file("deeper.reg"), kHeader + "\n[" + deepest + "\\e]\n");
  r = box.Run({"reg", "import", box.file("deeper.reg")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("line 4: the key lies more than 512 levels deep"), std::string::npos)
      << r.err;

  // 10,000 levels planted in the hive: a clear error, and no backup that
  // looks complete.
  PlantChain(box.file("registry/user.db"), 10000);
  r = box.Run({"reg", "export"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("it lies more than 512 levels deep"), std::string::npos) << r.err;
  EXPECT_LT(r.err.size(), 1000u);
  EXPECT_EQ(r.out, "");
  // The keys above that depth export as ever.
  EXPECT_EQ(box.Run({"reg", "export", "HKCU\\d"}).status, 0);

  // A key that is its own subkey, and a name the text cannot hold.
  LumenSandbox looped;
  looped.Import(kHeader + "[HKEY_CURRENT_USER\\Software]\n");
  Plant(looped.file("registry/user.db"), "INSERT INTO keys(id, parent, name) VALUES(0, 0, 'loop')");
  r = looped.Run({"reg", "export"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("HKEY_CURRENT_USER\\loop\\loop\\loop"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("more than 512 levels deep"), std::string::npos) << r.err;
  LumenSandbox broken;
  broken.Import(kHeader + "[HKEY_CURRENT_USER\\Software]\n");
  Plant(broken.file("registry/user.db"),
        "INSERT INTO keys(parent, name) VALUES(0, 'two' || char(10) || 'lines')");
  r = broken.Run({"reg", "export"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("(\"two...\") holds a line break"), std::string::npos) << r.err;

  // Key names of at most 255 bytes: each key line repeats the names above
  // it, so that longer ones would let a small file export gigabytes.
  LumenSandbox names;
  names.Import(kHeader + "[HKEY_CURRENT_USER\\" + std::string(255, 'n') + "]\n");
  WriteFileBytes(names.file("long.reg"),
                 kHeader + "[HKEY_CURRENT_USER\\a\\" + std::string(256, 'n') + "]\n");
  r = names.Run({"reg", "import", names.file("long.reg")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("line 3: a key name is longer than 255 bytes"), std::string::npos) << r.err;
  Plant(names.file("registry/user.db"),
        "INSERT INTO keys(parent, name) VALUES(0, '" + std::string(300, 'l') + "')");
  r = names.Run({"reg", "export"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is longer than 255 bytes"), std::string::npos) << r.err;

  // Names as long and as deep as allowed, and many keys at the bottom: each
  // key line is 131 KB, and the text stops at 64 MiB.
  LumenSandbox wide;
  wide.Import(kHeader + "[HKEY_CURRENT_USER\\Software]\n");
  std::string sql = "BEGIN;";
  for (int n = 1; n <= 511; ++n)
    sql += "INSERT INTO keys(id, parent, name) VALUES(" + std::to_string(100000 + n) + "," +
           (n == 1 ? std::string("0") : std::to_string(100000 + n - 1)) + ",'" +
           std::string(255, 'w') + "');";
  for (int n = 0; n < 600; ++n)
    sql += "INSERT INTO keys(parent, name) VALUES(100511, 'leaf" + std::to_string(n) + "');";
  Plant(wide.file("registry/user.db"), sql + "COMMIT;");
  r = wide.Run({"reg", "export"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the text would be larger than 64 MiB"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
