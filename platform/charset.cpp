/*
 * Converts text between UTF-8 and the user locale's charset with iconv, and checks or repairs
 * UTF-8. UserCharset finds the charset and caches it per thread until the locale variables change;
 * when it is UTF-8, Utf8ToAnsi and AnsiToUtf8 skip iconv. SequenceLength is the single rule of
 * well-formed UTF-8 that the other functions share.
 */
#include "platform/charset.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

namespace {

// The variables that choose the locale's charset, as they stand now.
std::string LocaleEnvironment() {
  // A zero byte follows each value, so the variables stay apart: LANG=ab with LC_ALL unset differs
  // from LC_ALL=ab.
  std::string key;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"}) {
    const char* value = std::getenv(name);
    key += value ? value : "";
    key += '\0';
  }
  return key;
}

// Reads the charset of the environment's locale without changing the process's own; ASCII, its
// long name, or no answer are all treated as UTF-8.
std::string LoadedUserCharset() {
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  std::string charset;
  if (loc) {
    if (const char* cs = nl_langinfo_l(CODESET, loc)) charset = cs;
    freelocale(loc);
  }
  if (charset.empty() || charset == "ANSI_X3.4-1968" || strcasecmp(charset.c_str(), "ASCII") == 0)
    charset = "UTF-8";
  return charset;
}

std::string UserCharset() {
  // Looked up again only when those variables change: loading the locale
  // costs about 10 us, and every line lumen prints asks.
  thread_local std::string environment, charset;
  thread_local bool known = false;
  std::string now = LocaleEnvironment();
  if (known && now == environment) return charset;
  environment = std::move(now);
  known = true;
  charset = LoadedUserCharset();
  return charset;
}

bool IsUtf8(const std::string& charset) {
  return strcasecmp(charset.c_str(), "UTF-8") == 0 || strcasecmp(charset.c_str(), "UTF8") == 0;
}

// c must be at most U+10FFFF; U+00E9 gives 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length of the well-formed UTF-8 sequence at text[i], or 0.
size_t SequenceLength(const std::string& text, size_t i) {
  // C0, C1, F5 to FF and stray continuation bytes never lead, and a sequence cut off by the end of
  // the text gives 0. E2 82 AC gives 3, while E2 82 at the end gives 0.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t len = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (i + len > text.size() || byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < len; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return len;
}

// Well-formed UTF-8 to charset, character by character: those the charset
// lacks become '?'.
std::string FromUtf8(const std::string& utf8, const std::string& charset) {
  // Transliteration is asked for first, so a missing character may come out approximated. If that
  // converter cannot be opened, a plain one is tried, and with neither the UTF-8 is returned
  // unchanged.
  iconv_t cd = iconv_open((charset + "//TRANSLIT").c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open(charset.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf8;
  std::string out;
  char buffer[64];
  size_t i = 0;
  // Going one character at a time means a failure costs only that character. An ill-formed byte is
  // passed alone, and after any failure the converter's state is reset.
  while (i < utf8.size()) {
    const size_t len = SequenceLength(utf8, i);
    std::string one = utf8.substr(i, len ? len : 1);
    char* in = one.data();
    size_t inLeft = one.size();
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
      out += '?';
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    } else {
      out.append(buffer, sizeof buffer - outLeft);
    }
    i += one.size();
  }
  iconv_close(cd);
  return out;
}

// text in charset to UTF-8; bytes that are no character of it become
// U+FFFD.
std::string ToUtf8(const std::string& text, const std::string& charset) {
  iconv_t cd = iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return ValidUtf8(text);
  std::string out;
  std::string input = text;
  char* in = input.data();
  size_t inLeft = input.size();
  char buffer[256];
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    // Output is collected in 256-byte chunks, so E2BIG only means the chunk is full. On any other
    // failure, one input byte becomes U+FFFD and is skipped.
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
    if (rc != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // A byte that starts no character (EILSEQ), or a character cut off at
    // the end (EINVAL).
    out += "\xEF\xBF\xBD";
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // The shift back to the initial state, for stateful charsets.
  char* outPtr = buffer;
  size_t outLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, sizeof buffer - outLeft);
  iconv_close(cd);
  return ValidUtf8(out);
}

}  // namespace

// Each byte that starts no well-formed sequence is replaced on its own, so C3 28 becomes the
// replacement followed by "(".
std::string ValidUtf8(const std::string& text, const std::string& replacement) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t len = SequenceLength(text, i);
    if (len == 0) {
      out += replacement;
      ++i;
    } else {
      out.append(text, i, len);
      i += len;
    }
  }
  return out;
}

bool IsValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t len = SequenceLength(text, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// A surrogate pair becomes one code point, so D83D DE00 gives U+1F600; an unpaired surrogate
// becomes '?'.
std::string Utf16ToUtf8(const std::u16string& text) {
  std::string utf8;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = '?';
    }
    AppendUtf8(utf8, c);
  }
  return utf8;
}

std::string Utf8ToAnsi(const std::string& text) {
  // Ill-formed input becomes '?' first, so iconv only ever sees well-formed UTF-8.
  const std::string utf8 = ValidUtf8(text, "?");
  const std::string charset = UserCharset();
  return IsUtf8(charset) ? utf8 : FromUtf8(utf8, charset);
}

std::string AnsiToUtf8(const std::string& text) {
  const std::string charset = UserCharset();
  return IsUtf8(charset) ? ValidUtf8(text) : ToUtf8(text, charset);
}

// Valid UTF-8 is kept as it is. Other text is read as the locale's charset, or as WINDOWS-1252
// when the locale is UTF-8, since invalid bytes cannot be in that.
std::string StoredTextToUtf8(const std::string& text) {
  if (IsValidUtf8(text)) return text;
  const std::string charset = UserCharset();
  return ToUtf8(text, IsUtf8(charset) ? "WINDOWS-1252" : charset);
}
