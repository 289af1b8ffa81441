// The autostart entry read as the Run key's value: any file in the entry's
// place reads as no value or as one text ending in its zero; a text that may
// start the application writes an entry that reads back as itself, and any
// other is refused without touching the file.
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch.h"
#include "platform/autostart.h"
#include "platform/builtin_mounts.h"

#include <cstdlib>
#include <filesystem>

namespace {

// The Run value, or false when there is none.
bool ReadRun(std::vector<uint8_t>* data) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kRunKeyPath, KEY_READ, &key) != ERROR_SUCCESS) return false;
  uint32_t type = 0;
  const bool found = RegGetValueData(key, "Orrery", &type, data) == ERROR_SUCCESS;
  RegCloseKey(key);
  if (found) FUZZ_CHECK(type == REG_SZ);
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string entry = [] {
    setenv("XDG_CONFIG_HOME", (ScratchDir() + "config").c_str(), 1);
    setenv("LUMEN_REGISTRY_DIR", (ScratchDir() + "registry").c_str(), 1);
    std::filesystem::create_directories(ScratchDir() + "config/autostart");
    SetRunKeyApplication("Orrery");
    SetRunKeyProgram("/nonexistent/Orrery");
    return AutostartEntryPath();
  }();
  WriteScratch("config/autostart/Orrery.desktop", data, size);
  std::vector<uint8_t> value;
  if (!ReadRun(&value)) return 0;
  FUZZ_CHECK(!value.empty() && value.back() == 0);
  const std::string text(value.begin(), value.end() - 1);
  (void)DesktopExecLine(SplitRunCommand(text));

  const std::string before(reinterpret_cast<const char*>(data), size);
  HKEY key = nullptr;
  FUZZ_CHECK(RegOpenKeyEx(HKEY_CURRENT_USER, kRunKeyPath, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS);
  const long rc =
      RegSetValueEx(key, "Orrery", REG_SZ, value.data(), static_cast<uint32_t>(value.size()));
  RegCloseKey(key);
  bool control = false;
  for (char c : text) control = control || static_cast<unsigned char>(c) < 0x20;
  if (control || !RunCommandRefusal("Orrery", text).empty()) {
    FUZZ_CHECK(rc != ERROR_SUCCESS);
    std::FILE* f = std::fopen(entry.c_str(), "rb");
    FUZZ_CHECK(f);
    std::string after;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) after.append(buffer, n);
    std::fclose(f);
    FUZZ_CHECK(after == before);
    return 0;
  }
  FUZZ_CHECK(rc == ERROR_SUCCESS);
  std::vector<uint8_t> again;
  FUZZ_CHECK(ReadRun(&again));
  FUZZ_CHECK(again == value);
  return 0;
}
