// The registry read from a hostile SQLite file: any bytes as the per-user
// hive either fail with a reason or read; what reads exports as a regedit
// text that parses again (deep or looping key trees end at the depth
// limit), and a write either lands or is refused.
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch.h"
#include "lumen/regfile/regfile.h"

#include <cstdlib>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    const std::string d = ScratchDir() + "registry";
    std::filesystem::create_directories(d);
    setenv("LUMEN_REGISTRY_DIR", d.c_str(), 1);
    return d;
  }();
  RegResetForTesting();
  for (const char* extra : {"/user.db-wal", "/user.db-shm", "/user.db-journal"})
    std::filesystem::remove(dir + extra);
  WriteScratch("registry/user.db", data, size);

  const std::string failure = RegHiveFailure(HKEY_CURRENT_USER);
  std::string out = std::string(kRegFileHeader) + "\n\n";
  std::string error;
  if (ExportRegistry(HKEY_CURRENT_USER, "", &out, &error)) {
    FUZZ_CHECK(failure.empty());
    std::vector<RegFileKey> keys;
    if (!ParseRegFile(out, &keys, &error)) {
      std::fprintf(stderr, "the export does not parse: %s\n", error.c_str());
      FUZZ_CHECK(false);
    }
  } else {
    FUZZ_CHECK(!error.empty());
  }

  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Fuzz", KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    const uint8_t value[] = {'o', 'k', 0};
    const long rc = RegSetValueEx(key, "Value", REG_SZ, value, sizeof value);
    RegCloseKey(key);
    if (rc == ERROR_SUCCESS &&
        RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Fuzz", KEY_READ, &key) == ERROR_SUCCESS) {
      uint32_t type = 0;
      std::vector<uint8_t> back;
      if (RegGetValueData(key, "Value", &type, &back) == ERROR_SUCCESS)
        FUZZ_CHECK(type == REG_SZ && back == std::vector<uint8_t>(value, value + sizeof value));
      RegCloseKey(key);
    }
  }
  return 0;
}
