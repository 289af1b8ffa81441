// The per-user Run key serves the autostart entry of the application named
// for it, and of no other.
#include "platform/autostart.h"
#include "platform/builtin_mounts.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/winapp.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

class AutostartTest : public ::testing::Test {
protected:
  AutostartTest() : oldConfig(std::getenv("XDG_CONFIG_HOME")) {
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  }
  ~AutostartTest() override {
    SetRunKeyApplication("");
    SetRunKeyProgram("");
    setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
  }

  // The Run key's value of name, "<none>", or "<no key>".
  static std::string Get(const std::string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kRunKeyPath, KEY_READ, &key) != ERROR_SUCCESS)
      return "<no key>";
    std::string found, value;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    const bool listed = RegEnumValue(key, 0, &found, &type, &data) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (!listed || found != name) return "<none>";
    return std::string(data.begin(), data.end());
  }
  static long Set(const std::string& name, const std::string& text) {
    HKEY key = nullptr;
    long rc = RegOpenKeyEx(HKEY_CURRENT_USER, kRunKeyPath, KEY_ALL_ACCESS, &key);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegSetValueEx(key, name, REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                       static_cast<uint32_t>(text.size() + 1));
    RegCloseKey(key);
    return rc;
  }
  std::string Entry(const std::string& file) const { return config.file("autostart/" + file); }

  TempDir config;
  std::string oldConfig;
  TempRegistry reg;
};

TEST_F(AutostartTest, EachApplicationNameHasItsOwnValueAndEntryFile) {
  SetRunKeyProgram("/opt/Orrery");
  SetRunKeyApplication("Orrery");
  EXPECT_EQ(RunKeyApplication(), "Orrery");
  EXPECT_EQ(AutostartEntryPath(), Entry("example.lumen_almanac.Orrery.desktop"));
  ASSERT_EQ(Set("Orrery", "/opt/Orrery 45"), ERROR_SUCCESS);

  SetRunKeyApplication("Night Sky");
  EXPECT_EQ(AutostartEntryPath(), Entry("example.lumen_almanac.Night Sky.desktop"));
  EXPECT_EQ(AutostartEntryPath("Night Sky"), Entry("example.lumen_almanac.Night Sky.desktop"));
  EXPECT_EQ(Get("Night Sky"), "<none>");  // Orrery's entry is not this one's
  EXPECT_EQ(Set("Orrery", "/opt/Orrery"), ERROR_ACCESS_DENIED);
  SetRunKeyProgram("/opt/sky");
  ASSERT_EQ(Set("night sky", "/opt/sky 12"), ERROR_SUCCESS);
  EXPECT_EQ(Get("Night Sky"), std::string("/opt/sky 12") + '\0');
  const std::string entry = ReadFileBytes(Entry("example.lumen_almanac.Night Sky.desktop"));
  EXPECT_NE(entry.find("\nName=Night Sky\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nX-Lumen-Run-Value=/opt/sky 12\n"), std::string::npos) << entry;

  // Orrery's entry stayed as it was, and serves again under its name.
  EXPECT_NE(ReadFileBytes(Entry("example.lumen_almanac.Orrery.desktop"))
                .find("X-Lumen-Run-Value=/opt/Orrery 45\n"),
            std::string::npos);
  SetRunKeyApplication("Orrery");
  EXPECT_EQ(Get("Orrery"), std::string("/opt/Orrery 45") + '\0');
  // The name outlives the registry's own start anew.
  RegResetForTesting();
  EXPECT_EQ(Get("Orrery"), std::string("/opt/Orrery 45") + '\0');
}

TEST_F(AutostartTest, WithoutANameOrWithABadOneNoRunKeyIsServed) {
  CWinApp other("Adagio");  // an application object alone names nothing
  EXPECT_EQ(RunKeyApplication(), "");
  EXPECT_EQ(AutostartEntryPath(), "");
  EXPECT_EQ(Get("Adagio"), "<no key>");

  for (const char* bad : {"", ".", "..", "../Orrery", "a/b", "two\nlines", "tab\there"}) {
    SetRunKeyApplication("Orrery");
    SetRunKeyApplication(bad);
    EXPECT_EQ(RunKeyApplication(), "") << bad;
    EXPECT_EQ(Get("Orrery"), "<no key>") << bad;
  }
  EXPECT_FALSE(std::filesystem::exists(config.file("autostart")));
}

TEST_F(AutostartTest, TheEntryStartsTheApplicationItselfAndNothingElse) {
  SetRunKeyApplication("Orrery");
  EXPECT_EQ(RunKeyProgram("Orrery"), PathDirectory(GetModuleFileName()) + "Orrery");
  const std::string program = config.file("bin/Orrery");
  std::filesystem::create_directories(config.file("bin"));
  WriteFileBytes(program, "#!/bin/sh\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  std::filesystem::create_symlink(program, config.file("link"));
  WriteFileBytes(config.file("Orrery"), "#!/bin/sh\n");  // the same name elsewhere
  std::filesystem::permissions(config.file("Orrery"), std::filesystem::perms::owner_all);
  SetRunKeyProgram(program);

  const struct {
    std::string command;
    bool allowed;
  } cases[] = {
      {program, true},
      {program + " 45", true},
      {config.file("link") + " 7", true},  // the same file
      {"/usr/bin/touch /tmp/x", false},
      {program + " --evil", false},
      {program + " 45 46", false},
      {program + " 1234567890", false},
      {config.file("Orrery") + " 45", false},
      {"/bin/sh -c " + program, false},
      {"", false},
      {"   ", false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(Entry("example.lumen_almanac.Orrery.desktop"));
    ASSERT_EQ(Set("Orrery", program + " 3"), ERROR_SUCCESS);
    const std::string before = ReadFileBytes(Entry("example.lumen_almanac.Orrery.desktop"));
    EXPECT_EQ(RunCommandRefusal("Orrery", c.command).empty(), c.allowed) << c.command;
    EXPECT_EQ(Set("Orrery", c.command), c.allowed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED)
        << c.command;
    if (c.allowed) {
      EXPECT_EQ(Get("Orrery"), c.command + '\0');
    } else {
      EXPECT_NE(RegLastErrorText().find("may only start " + program), std::string::npos)
          << RegLastErrorText();
      EXPECT_EQ(ReadFileBytes(Entry("example.lumen_almanac.Orrery.desktop")), before) << c.command;
    }
  }
}

// The entry is named by the menu entry's application id and names the
// program in TryExec; an entry under the old name still serves until the
// value is written or deleted, and then goes.
TEST_F(AutostartTest, TheEntryHasTheApplicationIdAndOutlivesNoOldOne) {
  const std::string program = config.file("bin/Orrery");
  std::filesystem::create_directories(config.file("bin"));
  WriteFileBytes(program, "#!/bin/sh\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  SetRunKeyProgram(program);
  SetRunKeyApplication("Orrery");
  std::filesystem::create_directories(config.file("autostart"));
  const std::string entry = Entry("example.lumen_almanac.Orrery.desktop");
  const std::string old = Entry("Orrery.desktop");
  const std::string oldText = "[Desktop Entry]\nType=Application\nExec=" + program +
                              " 7\nX-Lumen-Run-Value=" + program + " 7\n";

  const struct {
    const char* what;
    bool write;  // else delete
  } cases[] = {{"written", true}, {"deleted", false}};
  for (const auto& c : cases) {
    std::filesystem::remove(entry);
    WriteFileBytes(old, oldText);
    EXPECT_EQ(Get("Orrery"), program + " 7" + '\0') << c.what;  // read under the old name
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kRunKeyPath, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    EXPECT_EQ(c.write ? Set("Orrery", program + " 45") : RegDeleteValue(key, "Orrery"),
              ERROR_SUCCESS)
        << c.what;
    RegCloseKey(key);
    EXPECT_FALSE(std::filesystem::exists(old)) << c.what;
    EXPECT_EQ(std::filesystem::exists(entry), c.write) << c.what;
    EXPECT_EQ(Get("Orrery"), c.write ? program + " 45" + '\0' : "<none>") << c.what;
  }

  ASSERT_EQ(Set("Orrery", program + " 45"), ERROR_SUCCESS);
  const std::string text = ReadFileBytes(entry);
  EXPECT_NE(text.find("\nTryExec=" + program + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nExec=\"" + program + "\" \"45\"\n"), std::string::npos) << text;
  // Both present: the new one is the entry, the old one is left to go at the next write.
  WriteFileBytes(old, oldText);
  EXPECT_EQ(Get("Orrery"), program + " 45" + '\0');
}

}  // namespace
