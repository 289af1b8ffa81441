/*
 * Reads and writes the registry as regedit text. ExportRegistry checks the hive, opens a read
 * transaction and checks that the key exists. ExportTree then walks the subtree depth first with
 * an explicit stack and formats each value with FormatRegValue, which uses Quote for strings and
 * HexValue for wrapped hex lines; the text reaches the caller only after the transaction commits.
 * Import takes two calls: ParseRegFile joins continued lines and builds RegFileKey lists, using
 * ParseValueLine and the Cursor class. ApplyRegFile then checks the Run entry and which hives can
 * be written before it changes anything, and writes each hive in its own transaction. Writable and
 * IsReadOnlySubtree decide which subtrees both directions skip.
 */
#include "lumen/regfile/regfile.h"

#include "platform/autostart.h"
#include "platform/builtin_mounts.h"
#include "platform/registry_hive.h"
#include "platform/strings.h"

#include <cctype>
#include <cstdio>
#include <memory>

namespace {

// The limit is checked before a token is added, so continuation lines stay within 77 characters;
// only a first line whose prefix alone is longer can pass it.
constexpr size_t kWrapColumn = 77;
// The most text one export makes: settings take kilobytes, but each key line
// repeats the names of the keys above it, so that a hostile hive of deep
// keys could make gigabytes.
constexpr size_t kMaxExportText = size_t{64} << 20;

// The root's path is empty, so its children get no leading backslash: JoinKey("", "Software") is
// "Software", and JoinKey("Software", "App") is "Software\App".
std::string JoinKey(const std::string& path, const std::string& child) {
  return path.empty() ? child : path + "\\" + child;
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Whether REG_SZ data is text and its zero, so the quoted form keeps it.
bool IsPlainString(const std::vector<uint8_t>& data) {
  // The last byte must be the zero that ParseValueLine appends to quoted text. Without it, or with
  // a control byte or a zero inside, the value goes out as hex, so its exact bytes come back.
  // Bytes from 0x80 up pass, so UTF-8 text stays quoted.
  if (data.empty() || data.back() != 0) return false;
  for (size_t i = 0; i + 1 < data.size(); ++i)
    if (data[i] < 0x20 || data[i] == 0x7F) return false;
  return true;
}

// Every byte but the last is followed by a comma, and continuation lines start with two blanks.
// For example, prefix "x=hex:" with data {1, 2} gives x=hex:01,02.
std::string HexValue(const std::string& prefix, const std::vector<uint8_t>& data) {
  std::string out;
  std::string line = prefix;
  for (size_t i = 0; i < data.size(); ++i) {
    char token[4];
    std::snprintf(token, sizeof token, i + 1 < data.size() ? "%02x," : "%02x", data[i]);
    // The check against "  " keeps at least one token on each continuation line, so a break never
    // leaves an empty line behind.
    if (line.size() + std::string(token).size() > kWrapColumn && line != "  ") {
      out += line + "\\\n";
      line = "  ";
    }
    line += token;
  }
  return out + line;
}

// Asking for write rights shows whether writes are refused. Only ERROR_ACCESS_DENIED counts as not
// writable, so a missing key or any other failure reads as writable.
bool Writable(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  const long rc = RegOpenKeyEx(root, path, KEY_READ | KEY_WRITE, &key);
  if (rc == ERROR_SUCCESS) RegCloseKey(key);
  return rc != ERROR_ACCESS_DENIED;
}

// The root alone when path is empty, e.g. HKEY_CURRENT_USER; otherwise the root, a backslash and
// the path.
std::string KeyName(HKEY root, const std::string& path) {
  return RootName(root) + (path.empty() ? "" : "\\" + path);
}

// Why a call on the key failed: the storage problem, else the code.
std::string CallError(const char* what, HKEY root, const std::string& path, long rc) {
  std::string why = RegLastErrorText();
  if (why.empty()) why = "registry error " + std::to_string(rc);
  return std::string("cannot ") + what + " " + KeyName(root, path) + ": " + why;
}

// A key's name for a message: long ones shortened.
std::string ShownKeyName(HKEY root, const std::string& path) {
  // Names of up to 200 bytes are shown whole; longer ones keep their first 200 bytes and end in
  // "...".
  constexpr size_t kShown = 200;
  const std::string name = KeyName(root, path);
  return name.size() <= kShown ? name : name.substr(0, kShown) + "...";
}

// Appends the key and everything below it, depth first in name order;
// false, with error set, when any of it cannot be read. Each key is opened
// and listed once, so the work grows with the size of what is written.
bool ExportTree(HKEY root, const std::string& top, bool keepReadOnly, std::string* out,
                std::string* error) {
  // Computed once. Read-only subtrees are left out only while the hive itself takes writes; in a
  // hive that refuses all writes every key would look read-only, and nothing would be exported.
  const bool hiveWritable = Writable(root, "");
  struct Pending {
    std::string path;
    size_t depth;
  };
  // The first entry's depth is the component count of top, so the depth limit is measured from the
  // root and not from the exported key.
  std::vector<Pending> stack{{top, SplitRegPath(top).size()}};
  // Reused for each key. It holds the value names first, then RegEnumKeyNames replaces them with
  // the subkey names that the push loop below reads.
  std::vector<std::string> names;
  while (!stack.empty()) {
    const Pending item = std::move(stack.back());
    stack.pop_back();
    const std::string& path = item.path;
    // The depth is checked before the key is opened. A key that lies too deep fails the whole
    // export instead of being silently left out.
    if (item.depth > kRegMaxKeyDepth) {
      *error = "cannot export " + ShownKeyName(root, path) + ": it lies more than " +
               std::to_string(kRegMaxKeyDepth) + " levels deep";
      return false;
    }
    HKEY key = nullptr;
    long rc = RegOpenKeyEx(root, path, KEY_READ, &key);
    if (rc != ERROR_SUCCESS) {
      *error = CallError("read", root, path, rc);
      return false;
    }
    std::string block;
    RegFileValue value;
    rc = RegEnumValueNames(key, &names);
    // The loop stops at the first failing call; the code left in rc is reported after the subkeys
    // step.
    for (size_t i = 0; rc == ERROR_SUCCESS && i < names.size(); ++i) {
      value.name = names[i];
      // The format has no escape for a line break: such a file could not be
      // read back, so it is not written.
      if (value.name.find_first_of("\r\n") != std::string::npos) {
        *error = "cannot export " + ShownKeyName(root, path) + ": the value name \"" +
                 value.name.substr(0, value.name.find_first_of("\r\n")) +
                 "...\" holds a line break, which the text format cannot keep";
        RegCloseKey(key);
        return false;
      }
      rc = RegGetValueData(key, value.name, &value.type, &value.data);
      if (rc == ERROR_SUCCESS) block += FormatRegValue(value) + "\n";
    }
    // Subkeys are listed only when every value was read.
    if (rc == ERROR_SUCCESS) rc = RegEnumKeyNames(key, &names);
    if (rc != ERROR_SUCCESS) *error = CallError("read", root, path, rc);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return false;
    // Only the root key without values gets no block, so a whole-hive export does not open with an
    // empty block. Any other key is written even when empty, so an import creates it again.
    if (!path.empty() || !block.empty()) {
      *out += '[';
      *out += KeyName(root, path);
      *out += "]\n";
      *out += block;
      *out += '\n';
      // Checked after each block, so the text can pass the limit by at most one block. Here out is
      // ExportRegistry's local text, which that function drops on failure.
      if (out->size() > kMaxExportText) {
        *error = "cannot export " + ShownKeyName(root, top) + ": the text would be larger than " +
                 std::to_string(kMaxExportText >> 20) + " MiB";
        return false;
      }
    }
    // Pushed in reverse, so that they come off in order.
    for (auto n = names.rbegin(); n != names.rend(); ++n) {
      // These checks match the limits and line-break rules that ParseRegFile enforces, so every
      // exported file can be read back. One bad name fails the whole export.
      if (n->size() > kRegMaxKeyName) {
        *error = "cannot export " + ShownKeyName(root, path) + ": the name of a subkey (\"" +
                 n->substr(0, 40) + "...\") is longer than " + std::to_string(kRegMaxKeyName) +
                 " bytes";
        return false;
      }
      if (n->find_first_of("\r\n") != std::string::npos) {
        *error = "cannot export " + ShownKeyName(root, path) + ": the name of a subkey (\"" +
                 n->substr(0, n->find_first_of("\r\n")) +
                 "...\") holds a line break, which the text format cannot keep";
        return false;
      }
      std::string childPath = JoinKey(path, *n);
      // A read-only child is left out with its whole subtree, because nothing below it is pushed.
      // keepReadOnly is set when the export itself started inside such a subtree.
      if (!keepReadOnly && hiveWritable && !Writable(root, childPath)) continue;
      stack.push_back({std::move(childPath), item.depth + 1});
    }
  }
  return true;
}

// Reading one logical line.
class Cursor {
public:
  // m_text is a reference, so the string must outlive the Cursor; ParseValueLine keeps its line
  // alive for the whole parse.
  explicit Cursor(const std::string& text) : m_text(text) {}
  bool AtEnd() const { return m_pos >= m_text.size(); }
  // Returns '\0' at the end, so callers can compare without testing AtEnd first; a NUL byte in the
  // text looks the same.
  char Peek() const { return AtEnd() ? '\0' : m_text[m_pos]; }
  // Matches only the whole word and moves nothing on a mismatch, so ParseValueLine can try
  // "dword:", "hex:" and "hex(" in turn.
  bool Take(const std::string& word) {
    if (m_text.compare(m_pos, word.size(), word) != 0) return false;
    m_pos += word.size();
    return true;
  }
  void SkipBlanks() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t')) ++m_pos;
  }
  // A quoted string with \\ and \" escapes; false when it is malformed.
  bool QuotedString(std::string* out, std::string* error) {
    // out is cleared first and the position ends just past the closing quote. For example, "a\"b"
    // gives a"b.
    if (!Take("\"")) return Fail(error, "expected '\"'");
    out->clear();
    while (!AtEnd()) {
      const char c = m_text[m_pos++];
      if (c == '"') return true;
      if (c == '\\') {
        if (AtEnd() || (Peek() != '\\' && Peek() != '"'))
          return Fail(error, "unknown escape in a quoted string (only \\\\ and \\\" are allowed)");
        *out += m_text[m_pos++];
      } else {
        *out += c;
      }
    }
    return Fail(error, "unterminated quoted string");
  }
  // Blanks alone give no bytes. A trailing comma is accepted, since a wrapped line may end in one.
  // For example, " 01, 2a," gives {0x01, 0x2a}.
  bool HexBytes(std::vector<uint8_t>* out, std::string* error) {
    out->clear();
    SkipBlanks();
    if (AtEnd()) return true;
    for (;;) {
      SkipBlanks();
      // One digit more than allowed is read, so "123" is rejected instead of being split into 12
      // and 3; a single digit is taken as one byte.
      const std::string digits = HexDigits(3);
      if (digits.empty() || digits.size() > 2)
        return Fail(error, "expected a byte of two hex digits");
      out->push_back(static_cast<uint8_t>(std::stoul(digits, nullptr, 16)));
      SkipBlanks();
      if (AtEnd()) return true;
      if (!Take(",")) return Fail(error, "expected ',' between hex bytes");
      SkipBlanks();
      if (AtEnd()) return true;  // a trailing comma
    }
  }
  // Up to max hex digits from the position.
  std::string HexDigits(size_t max) {
    std::string digits;
    while (!AtEnd() && std::isxdigit(static_cast<unsigned char>(Peek())) && digits.size() < max)
      digits += m_text[m_pos++];
    return digits;
  }
  // The text from the position to the end; used for the dword digits and in error messages.
  std::string Rest() const { return m_text.substr(m_pos); }

private:
  static bool Fail(std::string* error, const std::string& text) {
    *error = text;
    return false;
  }
  const std::string& m_text;
  size_t m_pos = 0;
};

// Expects a trimmed logical line: a quoted name or @ (the empty default name), '=', then one of
// the value forms. On failure, value may hold a partly filled name or data.
bool ParseValueLine(const std::string& line, RegFileValue* value, std::string* error) {
  Cursor c(line);
  if (c.Take("@")) {
    value->name.clear();
  } else if (!c.QuotedString(&value->name, error)) {
    return false;
  }
  c.SkipBlanks();
  if (!c.Take("=")) {
    *error = "expected '=' after the value name";
    return false;
  }
  c.SkipBlanks();
  if (c.Peek() == '"') {
    std::string text;
    if (!c.QuotedString(&text, error)) return false;
    value->type = REG_SZ;
    value->data.assign(text.begin(), text.end());
    // The zero is added so that IsPlainString accepts the data, and a quoted value exported
    // earlier comes back byte for byte.
    value->data.push_back(0);
  } else if (c.Take("dword:")) {
    const std::string digits = c.Rest();
    size_t n = 0;
    while (n < digits.size() && std::isxdigit(static_cast<unsigned char>(digits[n]))) ++n;
    // At most eight digits, so the value fits 32 bits. After the digits only blanks may follow;
    // this branch checks the rest itself and returns early.
    if (n == 0 || n > 8 || digits.find_first_not_of(" \t", n) != std::string::npos) {
      *error = "expected dword: and up to eight hex digits";
      return false;
    }
    const uint32_t v = static_cast<uint32_t>(std::stoul(digits.substr(0, n), nullptr, 16));
    value->type = REG_DWORD;
    // Least significant byte first, the order in which FormatRegValue reads it back:
    // dword:0000002a gives {0x2a, 0, 0, 0}.
    value->data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                   static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    return true;
  } else if (c.Take("hex:")) {
    value->type = REG_BINARY;
    if (!c.HexBytes(&value->data, error)) return false;
  } else if (c.Take("hex(")) {
    // Nine digits are allowed here so that a ninth can be seen and rejected.
    const std::string digits = c.HexDigits(9);
    if (digits.empty() || digits.size() > 8 || !c.Take("):")) {
      *error = "expected hex(TYPE): with the type in hex digits";
      return false;
    }
    value->type = static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
    if (!c.HexBytes(&value->data, error)) return false;
    // FormatRegValue writes a REG_DWORD as dword: only when it has four bytes, so a dword of any
    // other size is refused here.
    if (value->type == REG_DWORD && value->data.size() != 4) {
      *error = "a dword value needs exactly four bytes";
      return false;
    }
  } else if (c.Take("-")) {
    *error = "deleting values is not supported";
    return false;
  } else {
    *error = "expected \"text\", dword:, hex: or hex(TYPE): after '='";
    return false;
  }
  c.SkipBlanks();
  if (!c.AtEnd()) {
    *error = "unexpected text after the value: '" + c.Rest() + "'";
    return false;
  }
  return true;
}

// Removes only blanks and tabs; the CR was already dropped when the lines were split.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

}  // namespace

// The head before the first backslash is compared without regard to case. When there is no
// backslash, substr(0, npos) takes the whole name as the head.
bool SplitKeyName(const std::string& name, HKEY* root, std::string* path) {
  const size_t slash = name.find('\\');
  const std::string head = name.substr(0, slash);
  auto same = [&](const char* word) { return EqualsNoCase(head, word); };
  if (same("HKEY_CURRENT_USER") || same("HKCU"))
    *root = HKEY_CURRENT_USER;
  else if (same("HKEY_LOCAL_MACHINE") || same("HKLM"))
    *root = HKEY_LOCAL_MACHINE;
  else
    return false;
  // Empty components ("a\\b", a trailing '\') are dropped.
  path->clear();
  std::string part;
  const std::string rest = slash == std::string::npos ? "" : name.substr(slash + 1) + "\\";
  for (char ch : rest) {
    if (ch != '\\') {
      part += ch;
    } else if (!part.empty()) {
      if (!path->empty()) *path += '\\';
      *path += part;
      part.clear();
    }
  }
  return true;
}

std::string RootName(HKEY root) {
  // Every root other than HKEY_LOCAL_MACHINE is named HKEY_CURRENT_USER.
  return root == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// A REG_SZ with plain text is written quoted without its zero, and a four-byte REG_DWORD as
// dword:. REG_BINARY becomes hex:. Everything else, including a REG_SZ with control bytes or a
// dword of another size, becomes hex(TYPE): with the type in hex, so any value survives a round
// trip.
std::string FormatRegValue(const RegFileValue& value) {
  const std::string name = value.name.empty() ? "@" : Quote(value.name);
  if (value.type == REG_SZ && IsPlainString(value.data))
    return name + "=" + Quote(std::string(value.data.begin(), value.data.end() - 1));
  if (value.type == REG_DWORD && value.data.size() == 4) {
    // The last byte is cast before the shift, because shifting a byte promoted to int by 24 can
    // pass int's range.
    const uint32_t v = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                       (static_cast<uint32_t>(value.data[3]) << 24);
    char text[16];
    std::snprintf(text, sizeof text, "dword:%08x", v);
    return name + "=" + text;
  }
  if (value.type == REG_BINARY) return HexValue(name + "=hex:", value.data);
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "=hex(%x):", value.type);
  return HexValue(name + prefix, value.data);
}

bool IsReadOnlySubtree(HKEY root, const std::string& path) {
  // When the whole hive refuses writes, no subtree counts as read-only; ApplyRegFile then fails on
  // the hive instead of skipping keys.
  if (!Writable(root, "")) return false;  // the hive itself refuses writes
  // The deepest key on the path that exists decides.
  std::string probe = path;
  for (;;) {
    HKEY key = nullptr;
    // Walks up one component at a time. For a\b\c where only a exists, it tries a\b\c, a\b and a,
    // and the writability of a decides.
    if (RegOpenKeyEx(root, probe, KEY_READ, &key) == ERROR_SUCCESS) {
      RegCloseKey(key);
      return !Writable(root, probe);
    }
    if (probe.empty()) return false;
    const size_t slash = probe.find_last_of('\\');
    probe = slash == std::string::npos ? "" : probe.substr(0, slash);
  }
}

// Order: hive failure, read transaction, existence of the key, the tree into local text, commit.
// out is extended only at the end, so on any failure it is left unchanged.
bool ExportRegistry(HKEY root, const std::string& path, std::string* out, std::string* error) {
  if (const std::string failure = RegHiveFailure(root); !failure.empty()) {
    *error = failure;
    return false;
  }
  // One state of the hive throughout, even while others write to it.
  CRegTransaction snapshot(root, CRegTransaction::kRead);
  if (!snapshot.IsOpen()) {
    *error = CallError("read", root, path, ERROR_CANTREAD);
    return false;
  }
  HKEY key = nullptr;
  const long rc = RegOpenKeyEx(root, path, KEY_READ, &key);
  // Only a missing key gets the plain "no such key" message; other codes go through CallError.
  if (rc == ERROR_FILE_NOT_FOUND) {
    *error = "no such key: " + KeyName(root, path);
    return false;
  }
  if (rc != ERROR_SUCCESS) {
    *error = CallError("read", root, path, rc);
    return false;
  }
  RegCloseKey(key);
  std::string text;
  // keepReadOnly is true only for a non-root key that itself lies in a read-only subtree; a
  // whole-hive export leaves such subtrees out.
  if (!ExportTree(root, path, !path.empty() && IsReadOnlySubtree(root, path), &text, error))
    return false;
  // The read transaction's commit must succeed as well; otherwise the text already built is
  // dropped.
  if (const long end = snapshot.Commit(); end != ERROR_SUCCESS) {
    *error = CallError("read", root, path, end);
    return false;
  }
  *out += text;
  return true;
}

bool ParseRegFile(const std::string& text, std::vector<RegFileKey>* keys, std::string* error) {
  // Lines, without their CR, joined where a line ends in '\'.
  std::vector<std::pair<int, std::string>> lines;
  // A UTF-8 byte order mark at the start is skipped.
  size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  int number = 0;
  bool joining = false;  // the line read goes on the last one
  while (pos < text.size()) {
    // Whether this physical line goes on the logical line begun before it.
    bool continued = joining;
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    // After the last line, pos passes the size and the loop ends, so a final LF adds no empty
    // line.
    pos = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only a value line (a long hex value) goes on in the next line. Each
    // piece is looked at alone, so that a value of many lines is read in
    // time proportional to its length.
    std::string piece = continued ? Trim(line) : std::move(line);
    if (!continued) {
      const size_t first = piece.find_first_not_of(" \t");
      continued = first != std::string::npos && (piece[first] == '"' || piece[first] == '@');
    }
    size_t last = piece.find_last_not_of(" \t");
    last = last == std::string::npos ? 0 : last + 1;
    continued = continued && last > 0 && piece[last - 1] == '\\';
    if (continued) piece.erase(last - 1);
    // The empty check covers the first line. Each logical line keeps the number of its first
    // physical line for error messages.
    if (lines.empty() || !joining)
      lines.emplace_back(number, std::move(piece));
    else
      lines.back().second += piece;
    joining = continued;
  }

  auto fail = [&](int line, const std::string& why) {
    *error = "line " + std::to_string(line) + ": " + why;
    return false;
  };
  keys->clear();
  bool headerSeen = false;
  for (const auto& [line, raw] : lines) {
    const std::string content = Trim(raw);
    // Blank lines and comments are skipped before the header check, so comments may come before
    // the header.
    if (content.empty() || content[0] == ';') continue;
    if (!headerSeen) {
      // The header must match exactly, case included, once blanks are trimmed.
      if (content != kRegFileHeader)
        return fail(line, std::string("expected \"") + kRegFileHeader + "\"");
      headerSeen = true;
      continue;
    }
    if (content[0] == '[') {
      if (content.back() != ']') return fail(line, "a key line must end with ']'");
      // The text between the brackets; a leading '-' (delete) is refused.
      const std::string name = content.substr(1, content.size() - 2);
      if (!name.empty() && name[0] == '-') return fail(line, "deleting keys is not supported");
      RegFileKey key;
      key.line = line;
      if (!SplitKeyName(name, &key.root, &key.path))
        return fail(line,
                    "unknown root key in '" + name + "' (HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE)");
      // The same depth and name-length limits as on export, checked here so that the file is
      // refused before anything is written.
      const std::vector<std::string> parts = SplitRegPath(key.path);
      if (parts.size() > kRegMaxKeyDepth)
        return fail(line, "the key lies more than " + std::to_string(kRegMaxKeyDepth) +
                              " levels deep, deeper than the registry keeps");
      for (const std::string& part : parts)
        if (part.size() > kRegMaxKeyName)
          return fail(line, "a key name is longer than " + std::to_string(kRegMaxKeyName) +
                                " bytes, longer than the registry keeps");
      keys->push_back(key);
      continue;
    }
    if (content[0] != '"' && content[0] != '@')
      return fail(line, "not a key, a value or a comment");
    // A value line is attached to the last key line above it.
    if (keys->empty()) return fail(line, "a value before the first key");
    RegFileValue value;
    std::string why;
    if (!ParseValueLine(content, &value, &why)) return fail(line, why);
    keys->back().values.push_back(value);
  }
  if (!headerSeen)
    return fail(number == 0 ? 1 : number, std::string("expected \"") + kRegFileHeader + "\"");
  return true;
}

bool ApplyRegFile(const std::vector<RegFileKey>& keys, std::vector<std::string>* skipped,
                  std::string* error) {
  // The Run entry starts a program at login: only the application itself.
  const std::string app = RunKeyApplication();
  for (const RegFileKey& k : keys) {
    if (app.empty() || k.root != HKEY_CURRENT_USER || !RegNameEquals(k.path, kRunKeyPath)) continue;
    for (const RegFileValue& v : k.values) {
      if (!RegNameEquals(v.name, app) || v.type != REG_SZ) continue;
      std::string text(v.data.begin(), v.data.end());
      // The stored zero is dropped before the command text is checked.
      if (!text.empty() && text.back() == '\0') text.pop_back();
      if (const std::string refusal = RunCommandRefusal(app, text); !refusal.empty()) {
        *error = "line " + std::to_string(k.line) + ": " + refusal + "; nothing was changed";
        return false;
      }
    }
  }
  // A hive that refuses writes is found before anything changes.
  std::vector<bool> skip;
  bool used[2] = {false, false};  // HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE
  for (const RegFileKey& k : keys) {
    // The skip decision is made once, before any transaction opens, and the write loop below
    // follows it.
    skip.push_back(IsReadOnlySubtree(k.root, k.path));
    if (skip.back()) continue;
    // A key that is not skipped, in a hive that refuses writes, fails the whole import before any
    // transaction opens.
    if (!Writable(k.root, "")) {
      *error = RegLastErrorText();
      if (error->empty()) *error = "the registry " + RootName(k.root) + " cannot be written";
      return false;
    }
    // The bool indexes the array: 0 for HKEY_CURRENT_USER, 1 for HKEY_LOCAL_MACHINE.
    used[k.root == HKEY_LOCAL_MACHINE] = true;
  }
  // Each hive's part lands whole or not at all. The hives are always
  // locked in the same order, so two imports never wait for each other.
  std::unique_ptr<CRegTransaction> transactions[2];
  for (int h = 0; h < 2; ++h) {
    if (!used[h]) continue;
    const HKEY root = h == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    transactions[h] = std::make_unique<CRegTransaction>(root);
    if (!transactions[h]->IsOpen()) {
      *error = CallError("write", root, "", ERROR_CANTWRITE) + "; nothing was changed";
      return false;
    }
  }
  for (size_t n = 0; n < keys.size(); ++n) {
    const RegFileKey& k = keys[n];
    if (skip[n]) {
      skipped->push_back(KeyName(k.root, k.path));
      continue;
    }
    HKEY key = nullptr;
    // The root itself is opened instead of created; every other key is created.
    long rc = k.path.empty() ? RegOpenKeyEx(k.root, "", KEY_ALL_ACCESS, &key)
                             : RegCreateKeyEx(k.root, k.path, KEY_ALL_ACCESS, &key);
    // Values are set in file order, and the loop stops at the first failure.
    for (size_t i = 0; rc == ERROR_SUCCESS && i < k.values.size(); ++i) {
      const RegFileValue& v = k.values[i];
      rc = RegSetValueEx(key, v.name, v.type, v.data.data(), static_cast<uint32_t>(v.data.size()));
    }
    if (rc != ERROR_SUCCESS)
      *error = CallError("write", k.root, k.path, rc) + "; nothing was changed";
    if (key) RegCloseKey(key);
    // Returning here leaves every transaction uncommitted.
    if (rc != ERROR_SUCCESS) return false;
  }
  // HKEY_CURRENT_USER commits first. When the HKEY_LOCAL_MACHINE commit then fails, the first part
  // has already landed, and the message says so.
  for (int h = 0; h < 2; ++h) {
    if (!transactions[h]) continue;
    const HKEY root = h == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    if (const long rc = transactions[h]->Commit(); rc != ERROR_SUCCESS) {
      *error = CallError("write", root, "", rc) +
               (h == 1 && transactions[0] ? "; the keys of HKEY_CURRENT_USER were imported"
                                          : "; nothing was changed");
      return false;
    }
  }
  return true;
}
