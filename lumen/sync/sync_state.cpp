/*
 * Turns a SyncState into line-based text and parses that text back. WriteSyncState writes the
 * header line. It then writes one tab-separated keyed line per scalar, per server resource and per
 * own event, with each field escaped, and ends with the records line followed by
 * WriteImportState's text. ReadSyncState walks the same lines, unescaping each field through
 * Fields, and hands everything after the records line to ReadImportState. An unknown key, a wrong
 * field count, a bad escape or text that ends early makes the read return false.
 */
#include "lumen/sync/sync_state.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr const char* kHeader = "lumen sync state 1";
constexpr const char* kRecords = "records";

// Splits at every tab, so a line without tabs gives one field and a trailing tab gives an empty
// last field; a field that fails to unescape comes back empty (nullopt), which the reader rejects.
std::vector<std::optional<std::string>> Fields(const std::string& line) {
  std::vector<std::optional<std::string>> fields;
  for (size_t from = 0;;) {
    const size_t tab = line.find('\t', from);
    fields.push_back(
        UnescapeStateField(line.substr(from, tab == std::string::npos ? tab : tab - from)));
    if (tab == std::string::npos) return fields;
    from = tab + 1;
  }
}

}  // namespace

std::string WriteSyncState(const SyncState& state) {
  std::string out = std::string(kHeader) + "\n";
  out += "url\t" + EscapeStateField(state.url) + "\n";
  out += "window\t" + EscapeStateField(state.window) + "\n";
  out += "synced\t" + std::to_string(static_cast<long long>(state.synced)) + "\n";
  // An empty token is not written, and the reader then leaves it empty.
  if (!state.token.empty()) out += "token\t" + EscapeStateField(state.token) + "\n";
  for (const auto& [href, r] : state.resources)
    out += "resource\t" + EscapeStateField(href) + "\t" + EscapeStateField(r.etag) + "\t" +
           EscapeStateField(r.uid) + "\n";
  for (const auto& [uid, own] : state.own) {
    out += "own\t" + EscapeStateField(uid) + "\t" + (own.remind ? "1" : "0") + "\t" +
           EscapeStateField(own.text);
    std::string dates;
    // Each date is ten characters, joined by commas; with no reminders the fifth field is left
    // out, so the "own" line has four fields.
    for (const CDateTime& date : own.reminders)
      dates += (dates.empty() ? "" : ",") + date.Format("%Y-%m-%d");
    out += (dates.empty() ? "" : "\t" + dates) + "\n";
  }
  // The records line must come last: the reader takes everything after it as import records.
  out += std::string(kRecords) + "\n" + WriteImportState(state.records);
  return out;
}

bool ReadSyncState(const std::string& text, SyncState* state) {
  *state = SyncState();
  size_t pos = text.find('\n');
  // The first line must be exactly the header; anything else is not a sync state.
  if (pos == std::string::npos || text.compare(0, pos, kHeader) != 0) return false;
  for (++pos; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) return false;  // cut short: not ours to trust
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // This is the only place the read returns true.
    if (line == kRecords) {
      state->records = ReadImportState(text.substr(pos));
      return true;
    }
    const auto f = Fields(line);
    for (const auto& field : f)
      if (!field) return false;
    // A key counts only together with its field count, so an extra or missing field fails the
    // read.
    if (f.size() == 2 && *f[0] == "url")
      state->url = *f[1];
    else if (f.size() == 2 && *f[0] == "window")
      state->window = *f[1];
    else if (f.size() == 2 && *f[0] == "token")
      state->token = *f[1];
    else if (f.size() == 2 && *f[0] == "synced")
      state->synced = std::atoll(f[1]->c_str());
    else if (f.size() == 4 && *f[0] == "resource")
      state->resources[*f[1]] = {*f[2], *f[3]};
    else if ((f.size() == 4 || f.size() == 5) && *f[0] == "own") {
      SyncState::Own& own = state->own[*f[1]];
      // The field order is UID, remind flag, text; only "1" sets the flag.
      own = {*f[3], *f[2] == "1", {}};
      // The step of 11 is a date plus its comma; for a 21-character list the scan reads at 0 and
      // 11, then stops at 22.
      for (size_t from = 0; f.size() == 5 && from < f[4]->size(); from += 11) {
        int y = 0, m = 0, d = 0;
        if (std::sscanf(f[4]->c_str() + from, "%4d-%2d-%2d", &y, &m, &d) != 3 ||
            !CDateTime(y, m, d).IsValid())
          return false;
        own.reminders.insert(CDateTime(y, m, d));
      }
    } else
      return false;
  }
  // The text ended without the records line.
  return false;  // without its records line the file was cut short
}
