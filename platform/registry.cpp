/*
 * Emulates the Windows registry calls over two roots, each served by its hive database or by
 * providers mounted on subtrees. Every call first joins the handle's path and the subkey into a
 * full path. Resolve then picks, under the state mutex, the mount whose components are the deepest
 * case-insensitive prefix of that path; with no such mount, it picks the root's hive. It also
 * returns the relative path and the mount points just below. Handles record only a root, a path
 * and the access rights, so a key deleted after opening is found missing at the next call. Calls
 * reset the thread's hive status first, so that ReadError and RegLastErrorText report only what
 * the current call met.
 */
#include "platform/registry.h"

#include "platform/builtin_mounts.h"
#include "platform/registry_hive.h"
#include "platform/xdg.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

// This is the object behind HKEY. Opened keys are heap-allocated and freed by RegCloseKey, while
// the two predefined roots are static and marked predefined.
struct RegKeyHandle {
  int root;          // 0 = HKEY_CURRENT_USER, 1 = HKEY_LOCAL_MACHINE
  std::string path;  // components joined by '\', no leading or trailing '\'
  // These are the rights given when the handle was opened, checked by each later call on it.
  uint32_t access;
  bool predefined;
};

namespace {

// The predefined roots hold the empty path and every right.
RegKeyHandle g_currentUser{0, "", KEY_ALL_ACCESS, true};
RegKeyHandle g_localMachine{1, "", KEY_ALL_ACCESS, true};

struct Mount {
  int root;
  std::vector<std::string> components;
  std::shared_ptr<RegProvider> provider;
};

// State is shared by all threads under mutex. Hives are made lazily per root, and readOnly is
// remembered so that a hive made later still gets it.
struct State {
  std::mutex mutex;
  std::shared_ptr<RegistryHive> hives[2];
  bool readOnly[2] = {false, false};
  std::vector<Mount> mounts;
  bool builtinsInstalled = false;
};

State& GetState() {
  static State state;
  return state;
}

// Joins the parts from index "from" onward with '\': {"A","B","C"} from 1 gives "B\C".
std::string JoinPath(const std::vector<std::string>& parts, size_t from = 0) {
  std::string path;
  for (size_t i = from; i < parts.size(); ++i) {
    if (!path.empty()) path += '\\';
    path += parts[i];
  }
  return path;
}

bool SameName(const std::string& a, const std::string& b) { return RegNameEquals(a, b); }

// The hive object is made on first need, as user.db or machine.db in RegHiveDirectory. The
// directory is read only at that point, so later changes to it need RegResetForTesting.
std::shared_ptr<RegistryHive> HiveFor(State& s, int root) {
  // Caller holds s.mutex.
  if (!s.hives[root]) {
    const std::string dir = RegHiveDirectory();
    const char* file = root == 0 ? "user.db" : "machine.db";
    s.hives[root] = std::make_shared<RegistryHive>(dir + "/" + file);
  }
  // The flag is applied on every lookup, not only when the hive is made.
  s.hives[root]->SetReadOnly(s.readOnly[root]);
  return s.hives[root];
}

// Runs once until RegResetForTesting clears the flag. Built-in mounts with a null provider are
// skipped.
void InstallBuiltins(State& s) {
  if (s.builtinsInstalled) return;
  s.builtinsInstalled = true;
  for (auto& m : BuiltinMounts()) {
    Mount mount{m.root == BuiltinMount::kLocalMachine ? 1 : 0, SplitRegPath(m.path), m.provider};
    if (mount.provider) s.mounts.push_back(std::move(mount));
  }
}

// Where a key path lives: its provider and the path relative to it.
struct Target {
  std::shared_ptr<RegProvider> provider;
  std::string relative;
  // Names of mount points directly below the key, and whether one lies below.
  std::vector<std::string> mountChildren;
  bool ancestorOfMount = false;
};

Target Resolve(int root, const std::string& path) {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  InstallBuiltins(s);
  const std::vector<std::string> parts = SplitRegPath(path);
  Target t;
  size_t best = 0;
  for (const Mount& m : s.mounts) {
    if (m.root != root) continue;
    const auto& mc = m.components;
    size_t common = 0;
    while (common < mc.size() && common < parts.size() && SameName(mc[common], parts[common]))
      ++common;
    // The path is inside this mount when all of the mount's components match. Among several such
    // mounts the deepest wins: with "Software\A" and "Software\A\B" mounted, "software\a\b\c" goes
    // to the second, with relative path "c".
    if (common == mc.size() && (!t.provider || mc.size() > best)) {
      t.provider = m.provider;
      best = mc.size();
    } else if (common == parts.size() && mc.size() > parts.size()) {
      t.ancestorOfMount = true;
      const std::string& child = mc[parts.size()];
      bool seen = false;
      for (const auto& n : t.mountChildren) seen = seen || SameName(n, child);
      if (!seen) t.mountChildren.push_back(child);
    }
  }
  if (t.provider) {
    t.relative = JoinPath(parts, best);
    t.mountChildren.clear();  // mounts inside a mount are not nested
    t.ancestorOfMount = false;
  } else {
    // No mount covers the path, so the root's hive serves it with the full path.
    t.provider = HiveFor(s, root);
    t.relative = JoinPath(parts);
  }
  return t;
}

// A key above a mount point counts as existing even when the hive holds nothing there, so the
// paths leading to a mount can be opened.
bool KeyExists(const Target& t) { return t.ancestorOfMount || t.provider->KeyExists(t.relative); }

bool ValidHandle(HKEY key) { return key != nullptr && (key->root == 0 || key->root == 1); }

// SplitRegPath drops empty components, so parent "A" with subKey "\B\\C\" gives "A\B\C". An empty
// subKey gives the parent's own path.
std::string ChildPath(HKEY parent, const std::string& subKey) {
  std::string path = parent->path;
  const std::string sub = JoinPath(SplitRegPath(subKey));
  if (!sub.empty()) {
    if (!path.empty()) path += '\\';
    path += sub;
  }
  return path;
}

// Either writing right (values or subkeys) counts; KEY_READ alone does not.
bool WantsWrite(uint32_t access) { return (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0; }

// The state is locked only while the hive is fetched; the hive's own calls run after the lock is
// released.
std::shared_ptr<RegistryHive> HiveOf(int root) {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  return HiveFor(s, root);
}

// Starts a call: the thread's status tells what this call meets.
void ResetStatus() { ThreadHiveStatus() = {}; }

// The hive's read error, if the last provider call met one, else code.
long ReadError(long code) {
  const long status = ThreadHiveStatus().code;
  return status != ERROR_SUCCESS ? status : code;
}

}  // namespace

const HKEY HKEY_CURRENT_USER = &g_currentUser;
const HKEY HKEY_LOCAL_MACHINE = &g_localMachine;

long RegOpenKeyEx(HKEY parent, const std::string& subKey, uint32_t access, HKEY* result) {
  // The result pointer is checked before anything else. *result is then nulled, so every later
  // failure leaves it null.
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (!ValidHandle(parent)) return ERROR_INVALID_HANDLE;
  ResetStatus();
  const std::string path = ChildPath(parent, subKey);
  Target t = Resolve(parent->root, path);
  // When the lookup met a hive read error, that error is reported instead of ERROR_FILE_NOT_FOUND,
  // so an unreadable hive is not taken for an absent key.
  if (!KeyExists(t)) return ReadError(ERROR_FILE_NOT_FOUND);
  // Writing rights are refused here only when the provider refuses all writes. Storage that fails
  // at the write reports then.
  if (WantsWrite(access) && !t.provider->IsWritable()) return ERROR_ACCESS_DENIED;
  *result = new RegKeyHandle{parent->root, path, access, false};
  return ERROR_SUCCESS;
}

long RegCreateKeyEx(HKEY parent, const std::string& subKey, uint32_t access, HKEY* result,
                    uint32_t* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (!ValidHandle(parent)) return ERROR_INVALID_HANDLE;
  ResetStatus();
  const std::string path = ChildPath(parent, subKey);
  Target t = Resolve(parent->root, path);
  const bool existed = KeyExists(t);
  // The key is absent because the hive could not be read, so that error is returned and no key is
  // created.
  if (!existed && ThreadHiveStatus().code != ERROR_SUCCESS) return ThreadHiveStatus().code;
  if (!existed) {
    // Creating needs KEY_CREATE_SUB_KEY on the parent handle; opening an existing key does not.
    if (!(parent->access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    const std::vector<std::string> parts = SplitRegPath(path);
    // Depth counts from the root, including the parent's levels. A parent 511 levels deep plus the
    // subkey "a\b" gives 513, which is refused.
    if (parts.size() > kRegMaxKeyDepth) return ERROR_INVALID_PARAMETER;
    for (const std::string& part : parts)
      if (part.size() > kRegMaxKeyName) return ERROR_INVALID_PARAMETER;
    // The hive creates each missing level of the relative path, while a read-only provider answers
    // ERROR_ACCESS_DENIED.
    const long rc = t.provider->CreateKey(t.relative);
    if (rc != ERROR_SUCCESS) return rc;
  }
  if (WantsWrite(access) && !t.provider->IsWritable()) return ERROR_ACCESS_DENIED;
  if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = new RegKeyHandle{parent->root, path, access, false};
  return ERROR_SUCCESS;
}

long RegCloseKey(HKEY key) {
  if (!ValidHandle(key)) return ERROR_INVALID_HANDLE;
  // Closing a predefined root succeeds and frees nothing.
  if (!key->predefined) delete key;
  return ERROR_SUCCESS;
}

long RegQueryValueEx(HKEY key, const std::string& name, uint32_t* type, uint8_t* data,
                     uint32_t* size) {
  if (!ValidHandle(key)) return ERROR_INVALID_HANDLE;
  if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  // A buffer with no size to bound it is refused.
  if (data && !size) return ERROR_INVALID_PARAMETER;
  ResetStatus();
  Target t = Resolve(key->root, key->path);
  std::optional<RegValue> value = t.provider->QueryValue(t.relative, name);
  if (!value) return ReadError(ERROR_FILE_NOT_FOUND);
  if (type) *type = value->type;
  const auto length = static_cast<uint32_t>(value->data.size());
  // Without size, only the type is asked for.
  if (!size) return ERROR_SUCCESS;
  // For a 10-byte value with *size 8, *size becomes 10 and the call returns ERROR_MORE_DATA. With
  // null data, any *size just receives 10.
  if (data && *size < length) {
    *size = length;
    return ERROR_MORE_DATA;
  }
  if (data) std::copy(value->data.begin(), value->data.end(), data);
  *size = length;
  return ERROR_SUCCESS;
}

long RegSetValueEx(HKEY key, const std::string& name, uint32_t type, const uint8_t* data,
                   uint32_t size) {
  if (!ValidHandle(key)) return ERROR_INVALID_HANDLE;
  if (!(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  // A DWORD must be exactly 4 bytes. Other types take any size, including 0 with null data, which
  // gives an empty range.
  if (type == REG_DWORD && size != 4) return ERROR_INVALID_PARAMETER;
  if (!data && size) return ERROR_INVALID_PARAMETER;
  ResetStatus();
  Target t = Resolve(key->root, key->path);
  if (!KeyExists(t)) return ReadError(ERROR_FILE_NOT_FOUND);  // deleted since it was opened
  RegValue value{type, std::vector<uint8_t>(data, data + size)};
  return t.provider->SetValue(t.relative, name, value);
}

long RegDeleteValue(HKEY key, const std::string& name) {
  if (!ValidHandle(key)) return ERROR_INVALID_HANDLE;
  if (!(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  ResetStatus();
  Target t = Resolve(key->root, key->path);
  // No existence check is made here; the provider reports a missing key or value itself.
  return t.provider->DeleteValue(t.relative, name);
}

long RegDeleteKey(HKEY parent, const std::string& subKey) {
  if (!ValidHandle(parent)) return ERROR_INVALID_HANDLE;
  const std::string path = ChildPath(parent, subKey);
  // An empty subKey, or one made only of separators, names the parent itself, which this call
  // refuses.
  if (path == parent->path) return ERROR_INVALID_PARAMETER;
  ResetStatus();
  Target t = Resolve(parent->root, path);
  // This refuses a key with a mount point below it, and a mount point itself, whose relative path
  // is empty.
  if (t.ancestorOfMount || t.relative.empty()) return ERROR_ACCESS_DENIED;
  if (!t.provider->KeyExists(t.relative)) return ReadError(ERROR_FILE_NOT_FOUND);
  // The hive answers ERROR_ACCESS_DENIED for a key that still has subkeys.
  return t.provider->DeleteKey(t.relative);
}

long RegEnumKeyNames(HKEY key, std::vector<std::string>* names) {
  if (!ValidHandle(key)) return ERROR_INVALID_HANDLE;
  if (!(key->access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  ResetStatus();
  Target t = Resolve(key->root, key->path);
  names->clear();
  // A key that exists only as an ancestor of mounts has no names from the provider, so its list
  // holds just the mount children.
  if (t.provider->KeyExists(t.relative)) *names = t.provider->SubKeys(t.relative);
  // A read error ends the call even when mount children were found.
  if (ThreadHiveStatus().code != ERROR_SUCCESS) return ThreadHiveStatus().code;
  // Names are merged case-insensitively: "software" from the hive and the mount child "Software"
  // give one entry, in the hive's spelling.
  for (const auto& child : t.mountChildren) {
    bool seen = false;
    for (const auto& n : *names) seen = seen || SameName(n, child);
    if (!seen) names->push_back(child);
  }
  std::sort(names->begin(), names->end(), RegNameLess);
  return ERROR_SUCCESS;
}

// Each index rebuilds and sorts the whole list; RegEnumKeyNames gets every name in one call.
long RegEnumKeyEx(HKEY key, uint32_t index, std::string* name) {
  std::vector<std::string> names;
  if (const long rc = RegEnumKeyNames(key, &names); rc != ERROR_SUCCESS) return rc;
  if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
  if (name) *name = names[index];
  return ERROR_SUCCESS;
}

long RegEnumValueNames(HKEY key, std::vector<std::string>* names) {
  if (!ValidHandle(key)) return ERROR_INVALID_HANDLE;
  if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  ResetStatus();
  Target t = Resolve(key->root, key->path);
  names->clear();
  // Unlike subkeys, value names get no entries from mount points.
  if (t.provider->KeyExists(t.relative)) *names = t.provider->ValueNames(t.relative);
  if (ThreadHiveStatus().code != ERROR_SUCCESS) return ThreadHiveStatus().code;
  std::sort(names->begin(), names->end(), RegNameLess);
  return ERROR_SUCCESS;
}

long RegGetValueData(HKEY key, const std::string& name, uint32_t* type,
                     std::vector<uint8_t>* data) {
  if (!ValidHandle(key)) return ERROR_INVALID_HANDLE;
  if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  ResetStatus();
  Target t = Resolve(key->root, key->path);
  std::optional<RegValue> value = t.provider->QueryValue(t.relative, name);
  if (!value) return ReadError(ERROR_FILE_NOT_FOUND);
  if (type) *type = value->type;
  if (data) *data = std::move(value->data);
  return ERROR_SUCCESS;
}

long RegEnumValue(HKEY key, uint32_t index, std::string* name, uint32_t* type,
                  std::vector<uint8_t>* data) {
  std::vector<std::string> names;
  if (const long rc = RegEnumValueNames(key, &names); rc != ERROR_SUCCESS) return rc;
  if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
  // Deleted in between: a read error.
  const long rc = RegGetValueData(key, names[index], type, data);
  if (rc != ERROR_SUCCESS) return rc;
  if (name) *name = names[index];
  return ERROR_SUCCESS;
}

// Any mount at the same root and path is removed first, compared component by component and
// case-insensitively, so a path never has two mounts. Built-ins are installed before that, so that
// a caller's mount can replace one of them.
void RegMount(HKEY root, const std::string& path, std::shared_ptr<RegProvider> provider) {
  if (!ValidHandle(root)) return;
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  InstallBuiltins(s);
  // The path is taken relative to the handle's own path.
  const std::vector<std::string> parts = SplitRegPath(ChildPath(root, path));
  auto same = [&](const Mount& m) {
    return m.root == root->root && m.components.size() == parts.size() &&
           std::equal(parts.begin(), parts.end(), m.components.begin(), SameName);
  };
  s.mounts.erase(std::remove_if(s.mounts.begin(), s.mounts.end(), same), s.mounts.end());
  if (provider) s.mounts.push_back(Mount{root->root, parts, std::move(provider)});
}

// A set but empty $LUMEN_REGISTRY_DIR counts as unset.
std::string RegHiveDirectory() {
  if (const char* dir = std::getenv("LUMEN_REGISTRY_DIR"); dir && *dir) return dir;
  return XdgConfigHome() + "/lumen-almanac/registry";
}

std::string RegHiveFailure(HKEY root) {
  if (!ValidHandle(root)) return {};
  // Opens the hive if needed, to learn whether it failed.
  return HiveOf(root->root)->Failure();
}

std::string RegLastErrorText() { return ThreadHiveStatus().text; }

CRegTransaction::CRegTransaction(HKEY root, Mode mode) {
  // The status is reset so that a failure's text comes from this begin alone; that text is kept
  // for Commit to give again.
  ResetStatus();
  if (!ValidHandle(root)) {
    m_beginError = ERROR_INVALID_HANDLE;
    return;
  }
  m_hive = HiveOf(root->root);
  m_beginError = m_hive->BeginTransaction(mode == kWrite);
  m_open = m_beginError == ERROR_SUCCESS;
  if (!m_open) m_beginText = ThreadHiveStatus().text;
}

CRegTransaction::~CRegTransaction() {
  if (m_open) {
    // Whatever the calls inside said stays the thread's status.
    const HiveStatus status = ThreadHiveStatus();
    // Without Commit the transaction rolls back. The saved status is then restored, so the
    // rollback's own outcome does not hide what the calls inside reported.
    m_hive->EndTransaction(false);
    ThreadHiveStatus() = status;
  }
}

long CRegTransaction::Commit() {
  ResetStatus();
  // A transaction that never began repeats its begin error and text, so the caller learns why
  // nothing was kept.
  if (!m_open) {
    ThreadHiveStatus().text = m_beginText;
    return m_beginError;
  }
  // The flag is cleared before ending, so the destructor never ends the transaction a second time,
  // whatever EndTransaction returns.
  m_open = false;
  return m_hive->EndTransaction(true);
}

// The hives are shared objects, so one still referenced elsewhere, such as by a live
// CRegTransaction, lives on until that reference goes.
void RegResetForTesting() {
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.hives[0].reset();
  s.hives[1].reset();
  s.mounts.clear();
  s.builtinsInstalled = false;
}

// The setting is remembered for a hive made later, and applied now to one already made.
void RegSetHiveReadOnlyForTesting(HKEY root, bool readOnly) {
  if (!ValidHandle(root)) return;
  State& s = GetState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.readOnly[root->root] = readOnly;
  if (s.hives[root->root]) s.hives[root->root]->SetReadOnly(readOnly);
}
