/*
 * Exercises the registry API against hives kept under a temporary directory set up by
 * TempRegistry. It covers typed values and their sizes, names matched without case but stored with
 * it, sorted subkey listing, and depth and name-length limits. It also covers access rights
 * checked per handle, read-only hives, provider subtrees mounted into a hive, and several
 * processes writing one hive. The helpers turn the C-style calls into strings and lists.
 */
#include "platform/registry.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string QueryString(HKEY key, const std::string& name) {
  uint8_t buffer[256];
  uint32_t size = sizeof buffer;
  uint32_t type = 0;
  if (RegQueryValueEx(key, name, &type, buffer, &size) != ERROR_SUCCESS || type != REG_SZ)
    return "<none>";
  return std::string(reinterpret_cast<char*>(buffer),
                     strnlen(reinterpret_cast<char*>(buffer), size));
}

// The size passed counts the terminating zero, so "Ann" is stored as 4 bytes, as the size check
// below expects.
long SetString(HKEY key, const std::string& name, const std::string& text) {
  return RegSetValueEx(key, name, REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                       static_cast<uint32_t>(text.size() + 1));
}

std::vector<std::string> SubKeys(HKEY key) {
  std::vector<std::string> names;
  std::string name;
  // Any result other than ERROR_SUCCESS ends the list, so an error looks the same as the end of
  // the subkeys.
  for (uint32_t i = 0; RegEnumKeyEx(key, i, &name) == ERROR_SUCCESS; ++i) names.push_back(name);
  return names;
}

// A read-only subtree with one key holding one value.
class FixedProvider : public RegProvider {
public:
  // Comparing with RegNameEquals lets the lowercase path "zone a" used below match this key.
  bool KeyExists(const std::string& path) override {
    return path.empty() || RegNameEquals(path, "Zone A");
  }
  std::vector<std::string> SubKeys(const std::string& path) override {
    return path.empty() ? std::vector<std::string>{"Zone A"} : std::vector<std::string>{};
  }
  std::optional<RegValue> QueryValue(const std::string& path, const std::string& name) override {
    if (RegNameEquals(path, "Zone A") && RegNameEquals(name, "Display"))
      return RegValue{REG_SZ, {'A', 0}};
    return std::nullopt;
  }
};

}  // namespace

TEST(Registry, StoresValuesWithTheirTypesAndSizes) {
  TempRegistry reg;
  HKEY key = nullptr;
  uint32_t disposition = 0;
  ASSERT_EQ(
      RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Test\\App", KEY_ALL_ACCESS, &key, &disposition),
      ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  ASSERT_EQ(SetString(key, "Name", "Ann"), ERROR_SUCCESS);
  const uint8_t dword[4] = {0x2A, 0, 0, 0};
  ASSERT_EQ(RegSetValueEx(key, "Count", REG_DWORD, dword, 4), ERROR_SUCCESS);
  // A REG_DWORD must be 4 bytes; 3 is refused.
  EXPECT_EQ(RegSetValueEx(key, "Bad", REG_DWORD, dword, 3), ERROR_INVALID_PARAMETER);

  uint32_t type = 0, size = 0;
  // A null data buffer asks for the type and size only.
  ASSERT_EQ(RegQueryValueEx(key, "Name", &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 4u);  // the terminating zero is stored
  uint8_t small[2];
  size = sizeof small;
  // Two bytes cannot hold 4, so the call fails with ERROR_MORE_DATA and writes the needed size
  // back into size.
  EXPECT_EQ(RegQueryValueEx(key, "Name", &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  uint8_t out[4] = {};
  size = 4;
  ASSERT_EQ(RegQueryValueEx(key, "Count", &type, out, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(out[0], 0x2A);
  EXPECT_EQ(RegQueryValueEx(key, "Missing", &type, out, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);

  // The values survive closing the hive.
  RegResetForTesting();
  // After the reset the key is opened anew, so the value found is the one the closed hive kept.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Test\\App", KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(key, "Name"), "Ann");
  RegCloseKey(key);
}

TEST(Registry, NamesAreCaseInsensitiveAndCasePreserving) {
  TempRegistry reg;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Vendor\\QFile0", KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, "Path", "/a"), ERROR_SUCCESS);
  // Differs from Path only in case, so it overwrites the same value rather than adding one.
  ASSERT_EQ(SetString(key, "PATH", "/b"), ERROR_SUCCESS);  // the same value
  RegCloseKey(key);

  uint32_t disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "software\\VENDOR\\qfile0", KEY_ALL_ACCESS, &key,
                           &disposition),
            ERROR_SUCCESS);
  // The path in another case names the key made above, so it is opened, not created.
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(QueryString(key, "path"), "/b");
  RegCloseKey(key);

  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\vendor", KEY_READ, &key), ERROR_SUCCESS);
  // Listing gives the case the key was created with, not the case of the latest lookup.
  EXPECT_EQ(SubKeys(key), std::vector<std::string>{"QFile0"});
  RegCloseKey(key);
}

TEST(Registry, EnumeratesSubkeysInStableOrder) {
  TempRegistry reg;
  HKEY root = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Order", KEY_ALL_ACCESS, &root),
            ERROR_SUCCESS);
  for (const char* name : {"beta", "Alpha", "gamma", "Delta"}) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyEx(root, name, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  // Sorted ignoring case: Alpha, beta, Delta, gamma; a plain byte order would put Delta before
  // beta.
  EXPECT_EQ(SubKeys(root), (std::vector<std::string>{"Alpha", "beta", "Delta", "gamma"}));
  std::string name;
  // Index 4 equals the number of subkeys, one past the last.
  EXPECT_EQ(RegEnumKeyEx(root, 4, &name), ERROR_NO_MORE_ITEMS);

  // Software still holds Order, so deleting it is refused rather than removing the tree.
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software"), ERROR_ACCESS_DENIED);  // has subkeys
  EXPECT_EQ(RegDeleteKey(root, "beta"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(root, "beta"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SubKeys(root), (std::vector<std::string>{"Alpha", "Delta", "gamma"}));
  RegCloseKey(root);
}

TEST(Registry, KeysLieAtMost512LevelsDeepWithNamesOf255Bytes) {
  TempRegistry reg;
  std::string deepest = "d";
  // Starts with one component and adds the rest, giving kRegMaxKeyDepth components; one more \e
  // goes past the limit.
  for (size_t n = 1; n < kRegMaxKeyDepth; ++n) deepest += "\\d";
  const struct {
    std::string path;
    long rc;
  } cases[] = {
      {deepest, ERROR_SUCCESS},
      {deepest + "\\e", ERROR_INVALID_PARAMETER},
      {"a\\" + std::string(255, 'n'), ERROR_SUCCESS},
      {"a\\" + std::string(256, 'n'), ERROR_INVALID_PARAMETER},
  };
  // A 255-byte name fits and 256 does not; the streamed path size tells the failing case apart.
  for (const auto& c : cases) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, c.path, KEY_ALL_ACCESS, &key), c.rc)
        << c.path.size();
    if (key) RegCloseKey(key);
  }
  // The same through a handle below the root.
  HKEY parent = nullptr;
  // Dropping the last \d opens a key one level above the deepest; creating x\y under it would land
  // one level past the limit, so depth counts from the hive root, not from the handle.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, deepest.substr(0, deepest.size() - 2), KEY_ALL_ACCESS,
                         &parent),
            ERROR_SUCCESS);
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyEx(parent, "x\\y", KEY_ALL_ACCESS, &key), ERROR_INVALID_PARAMETER);
  RegCloseKey(parent);
}

TEST(Registry, AccessRightsOfAHandleAreEnforced) {
  TempRegistry reg;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\R", KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\R", KEY_READ, &key), ERROR_SUCCESS);
  // The handle was opened with KEY_READ only, so writing a value is refused even though the key
  // itself is writable.
  EXPECT_EQ(SetString(key, "x", "y"), ERROR_ACCESS_DENIED);
  HKEY child = nullptr;
  EXPECT_EQ(RegCreateKeyEx(key, "child", KEY_READ, &child), ERROR_ACCESS_DENIED);
  // A refused create leaves the out handle null, and so does the failed open below.
  EXPECT_EQ(child, nullptr);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Nothing", KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
}

TEST(Registry, ReadOnlyHiveRefusesWriteAccessButStillReads) {
  TempRegistry reg;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Kept", KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, "v", "old"), ERROR_SUCCESS);
  RegCloseKey(key);

  RegSetHiveReadOnlyForTesting(HKEY_LOCAL_MACHINE, true);
  // Asking for write access is refused at open time, even when read access is asked for too.
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", KEY_READ | KEY_WRITE, &key),
            ERROR_ACCESS_DENIED);
  // Creating a key writes to the hive, so it is refused even with only KEY_READ requested.
  EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\New", KEY_READ, &key),
            ERROR_ACCESS_DENIED);
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Kept", KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(key, "v"), "old");
  RegCloseKey(key);
  // The other hive is unaffected.
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\New", KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST(Registry, MountedSubtreeIsReadOnlyAndVisibleFromItsParents) {
  TempRegistry reg;
  // Nothing in this fresh hive creates Software\Vendor; the mount alone makes the path exist.
  RegMount(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Zones", std::make_shared<FixedProvider>());
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Vendor", KEY_READ, &key), ERROR_SUCCESS);
  // The parent lists the mount point as its one subkey.
  EXPECT_EQ(SubKeys(key), std::vector<std::string>{"Zones"});
  RegCloseKey(key);

  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\vendor\\zones\\zone a", KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(QueryString(key, "Display"), "A");
  // Refused here because the handle asked only for read rights; the open with KEY_WRITE below is
  // refused outright.
  EXPECT_EQ(SetString(key, "Display", "B"), ERROR_ACCESS_DENIED);  // no write right asked
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Zones\\Zone A", KEY_WRITE, &key),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Zones\\Zone B", KEY_READ, &key),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Zones"), ERROR_ACCESS_DENIED);

  // Mounting nullptr removes the provider, and the path no longer exists.
  RegMount(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Zones", nullptr);
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Zones", KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
}

TEST(Registry, ProcessesWritingOneNewHiveAtOnceLoseNothing) {
  TempRegistry reg;
  constexpr int kValues = 200;
  // Each value is written through a freshly created handle, so every child opens and closes the
  // key 200 times while the others do the same.
  auto writer = [&](const char* prefix) {
    for (int i = 0; i < kValues; ++i) {
      HKEY key = nullptr;
      if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Shared", KEY_ALL_ACCESS, &key) !=
          ERROR_SUCCESS)
        return false;
      const bool ok =
          SetString(key, prefix + std::to_string(i), std::to_string(i)) == ERROR_SUCCESS;
      RegCloseKey(key);
      if (!ok) return false;
    }
    return true;
  };
  // Closing the hives before fork keeps the children from inheriting this process's open hive.
  RegResetForTesting();  // each process opens the hive itself
  pid_t children[3];
  const char* prefixes[3] = {"a", "b", "c"};
  for (int c = 0; c < 3; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    // Child exit status 0 means all 200 values went in; 1 means some call failed.
    if (children[c] == 0) _exit(writer(prefixes[c]) ? 0 : 1);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Shared", KEY_READ, &key), ERROR_SUCCESS);
  int found = 0;
  for (const char* prefix : prefixes)
    for (int i = 0; i < kValues; ++i)
      found += QueryString(key, prefix + std::to_string(i)) == std::to_string(i);
  // Three children with 200 values each: all 600 must be readable.
  EXPECT_EQ(found, 3 * kValues);
  RegCloseKey(key);
}
