// lumen sync setup, lumen sync, lumen sync status: two-way sync of the
// notes with a CalDAV calendar.
#include "lumen/args.h"
#include "lumen/commands.h"
#include "lumen/import_state_file.h"
#include "lumen/output.h"
#include "lumen/store_access.h"
#include "lumen/sync/caldav_client.h"
#include "lumen/sync/secret.h"
#include "lumen/sync/sync_days.h"
#include "lumen/sync/sync_run.h"
#include "lumen/sync/sync_state.h"
#include "orrery/notes/note_store.h"
#include "orrery/notes/notes_folder.h"
#include "platform/file.h"
#include "platform/winapp.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <termios.h>
#include <unistd.h>

namespace {

// The settings section holding the account; setup writes it and StoredAccount and status read it.
constexpr const char* kSection = "Sync";
constexpr const char* kSharedCalendarId = "notes";
// Owner read and write only, for the state file written beside the notes.
constexpr unsigned kStateFileMode = 0600;
// 64 MiB (64 << 20 = 67,108,864 bytes); a larger state file is not read and ReadState starts
// afresh.
constexpr size_t kStateMaxBytes = 64u << 20;
// RunSync runs a pass, writes the state and tries again while the pass is unsettled; after the
// third unsettled pass it gives up with a 412 failure.
constexpr int kMaxPasses = 3;  // a 412 re-reads and merges, at most this often

std::string Profile(const char* entry) {
  CWinApp* app = AfxGetApp();
  // Empty when there is no application object, which callers treat as "not set".
  return app ? app->GetProfileString(kSection, entry) : std::string();
}

// The calendar identifier that lumen export ical uses.
std::string CalendarIdentifier() {
  CWinApp* app = AfxGetApp();
  const std::string id = app ? app->GetProfileString("Calendar", "Id") : std::string();
  // Falls back to "notes" when the stored id is empty, longer than 64 or holds any other
  // character: "my id" (a space) gives "notes".
  if (id.empty() || id.size() > 64 ||
      id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ._-") !=
          std::string::npos)
    return kSharedCalendarId;
  return id;
}

// The first line a shell command prints.
std::string RunPasswordCommand(const std::string& command) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw Failure("the password command could not be started");
  std::string line;
  char buffer[4096];
  // fgets may split a long line over several reads, so pieces accumulate until a newline arrives.
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    line += buffer;
    if (line.find('\n') != std::string::npos) break;
  }
  // The rest of the output is read and dropped so a command that prints more lines is not cut off
  // by a closed pipe, which could make it fail the status check below.
  while (std::fgets(buffer, sizeof buffer, pipe)) {
  }
  const int status = pclose(pipe);
  // Any non-zero status from pclose, including a command that could not be run by the shell, is a
  // failure even if a line was read.
  if (status != 0) throw Failure("the password command failed");
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Read without echo from the terminal, else a line of standard input.
std::string ReadPassword(const std::string& user) {
  termios old{};
  // Echo is turned off only when standard input is a terminal whose attributes could be read;
  // piped input is read as it is.
  const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
  if (terminal) {
    // The prompt goes to standard error so standard output stays free for the command's results.
    std::fprintf(stderr, "Password for %s: ", user.c_str());
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string line;
  for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';) line += static_cast<char>(c);
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    // The user's Enter was not echoed, so a newline ends the prompt line.
    std::fputc('\n', stderr);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

CalDavAccount StoredAccount() {
  CalDavAccount account;
  account.url = Profile("Url");
  if (account.url.empty())
    throw Failure("no calendar account is set up; run 'lumen sync setup URL'");
  account.user = Profile("User");
  account.insecureHttp = Profile("InsecureHttp") == "1";
  const std::string command = Profile("PasswordCommand");
  if (!command.empty()) {
    account.password = RunPasswordCommand(command);
  } else if (!account.user.empty()) {
    std::string error;
    // The secret is looked up under the Server entry (the address given at setup) and the user;
    // StoreSecret in RunSyncSetup files it under the same pair. Without a user no password is
    // sought.
    if (!LookupSecret(Profile("Server"), account.user, &account.password, &error))
      throw Failure(error);
  }
  return account;
}

// The sync state beside the notes; a fresh one when there is none or it is
// not ours to trust.
SyncState ReadState(const std::string& dir) {
  SyncState state;
  std::string bytes, problem;
  // A missing, unreadable, over-large or unparsable file alike yields a default state, so such a
  // sync starts over instead of failing.
  if (!ReadBesideNotes(dir, kSyncStateFile, kStateMaxBytes, &bytes, &problem) ||
      !ReadSyncState(bytes, &state))
    return SyncState();
  return state;
}

void WriteState(const std::string& dir, const SyncState& state) {
  const std::string text = WriteSyncState(state);
  SyncState now = ReadState(dir);
  // The state on disk and the new one are compared in their written form; when they match, the
  // file is left untouched.
  if (WriteSyncState(now) == text) return;  // touches no file when nothing changed
  if (const std::string why = NotesFolder(dir).Refusal(kSyncStateFile); !why.empty())
    throw Failure("the sync state could not be written: " + why);
  // ReplaceFileContent returns an errno value, 0 on success.
  if (const int error = ReplaceFileContent(dir + kSyncStateFile, text, kStateFileMode))
    throw Failure("the sync state '" + dir + kSyncStateFile +
                  "' could not be written: " + std::strerror(error));
}

void PrintCounts(const SyncCounts& c, bool dryRun, const std::string& url) {
  if (dryRun) {
    for (const std::string& change : c.changes) std::printf("  would %s\n", change.c_str());
  }
  for (const std::string& s : c.skipped) PrintText("Skipped: " + s);
  std::printf("%s%s: %zu sent, %zu received, %zu removed, %zu merged.\n",
              dryRun ? "Dry run, nothing was written; with " : "Synced with ", url.c_str(), c.sent,
              c.received, c.removed, c.merged);
}

}  // namespace

int RunSyncSetup(const CommandArgs& argv) {
  const Args args(argv,
                  {{"--user", true},
                   {"--calendar", true},
                   {"--password-command", true},
                   {"--insecure-http", false},
                   {"--check", false}},
                  1, 1);
  CalDavAccount account;
  account.url = args.Positional()[0];
  account.user = args.Get("--user");
  account.insecureHttp = args.Has("--insecure-http");
  const std::string command = args.Get("--password-command");
  // An empty command would read as "no command" below, so an option given without one is refused.
  if (args.Has("--password-command") && command.empty())
    throw UsageError("--password-command takes a command");
  // The password is obtained before discovery, since the client needs it to reach the server.
  if (!command.empty())
    account.password = RunPasswordCommand(command);
  else if (!account.user.empty())
    account.password = ReadPassword(account.user);

  std::vector<CalDavCalendar> calendars;
  try {
    CalDavClient client(account);
    calendars = client.Discover();
  } catch (const CalDavError& e) {
    throw Failure(e.what());
  }
  if (calendars.empty()) throw Failure("404: no calendar that takes events at " + account.url);
  // Without --calendar the first discovered calendar is chosen; with it, the first whose display
  // name matches exactly.
  const CalDavCalendar* chosen = &calendars.front();
  if (args.Has("--calendar")) {
    chosen = nullptr;
    for (const CalDavCalendar& c : calendars)
      if (!chosen && c.displayName == args.Get("--calendar")) chosen = &c;
    if (!chosen) {
      std::string names;
      for (const CalDavCalendar& c : calendars)
        names += (names.empty() ? "" : ", ") + ("'" + c.displayName + "'");
      throw Failure("no calendar named '" + args.Get("--calendar") + "' at " + account.url +
                    " (there are " + names + ")");
    }
  }
  // A check finds the calendar and stores nothing, the password least of all.
  if (args.Has("--check")) {
    PrintText("Connected: calendar '" + chosen->displayName + "' at " + chosen->url +
              "; nothing was stored.");
    return 0;
  }
  // Only when the password was typed: a password command is stored as such and rerun on each sync.
  if (command.empty() && !account.user.empty())
    if (const std::string why = StoreSecret(account.url, account.user, account.password);
        !why.empty())
      throw Failure(why + "; give --password-command instead");
  CWinApp* app = AfxGetApp();
  // Url holds the chosen calendar and Server the address the user gave; the chain stops at the
  // first failed write, so earlier entries may already be written when this fails.
  const bool stored =
      app && app->WriteProfileString(kSection, "Url", chosen->url) &&
      app->WriteProfileString(kSection, "Server", account.url) &&
      app->WriteProfileString(kSection, "User", account.user) &&
      app->WriteProfileString(kSection, "PasswordCommand", command) &&
      app->WriteProfileString(kSection, "InsecureHttp", account.insecureHttp ? "1" : "");
  if (!stored) throw Failure("the account could not be stored in the settings");
  PrintText("Calendar '" + chosen->displayName + "' at " + chosen->url +
            " is set up; run 'lumen sync'.");
  return 0;
}

int RunSync(const CommandArgs& argv) {
  const Args args(argv, {{"--dry-run", false}}, 0, 0);
  const bool dryRun = args.Has("--dry-run");
  const CalDavAccount account = StoredAccount();
  CNoteStore store;
  MoveTo(store, CDateTime::GetCurrentTime().GetDate());
  // Taken after the store is placed on today's date, and held until the function returns.
  const SyncLock lock(store.GetDirectory());
  // What another sync saved while this one waited.
  if (!dryRun) store.Refresh();
  SyncCounts counts;
  try {
    CalDavClient client(account);
    // The callback saves the notes whenever the run asks, failing through FailSave and reporting
    // damaged files.
    SyncRun run(store, client, account.url, CalendarIdentifier(), dryRun, [&store] {
      if (!store.SaveChanges()) FailSave(store);
      ReportDamage(store);
    });
    for (int pass = 1;; ++pass) {
      SyncState next;
      // Each pass reads the state the previous pass wrote; in a dry run no state is written, so
      // every pass starts from the saved one.
      const bool settled = run.Pass(ReadState(store.GetDirectory()), &next, counts);
      if (!dryRun) WriteState(store.GetDirectory(), next);
      if (settled) break;
      if (pass >= kMaxPasses)
        throw Failure("412: the calendar kept changing during the sync; run 'lumen sync' again");
    }
  } catch (const CalDavError& e) {
    // Unsaved note changes are dropped before the server error is rethrown as a Failure.
    store.DiscardChanges();
    throw Failure(e.what());
  }
  ReportReadFailures(store);
  PrintCounts(counts, dryRun, account.url);
  return 0;
}

int RunSyncStatus(const CommandArgs& argv) {
  const Args args(argv, {}, 0, 0);
  const std::string url = Profile("Url");
  if (url.empty()) {
    std::printf("No calendar account is set up; run 'lumen sync setup URL'.\n");
    return 0;
  }
  const std::string user = Profile("User");
  std::printf("Calendar: %s\n", url.c_str());
  std::printf("User: %s\n", user.empty() ? "(none)" : user.c_str());
  std::printf("Password: %s\n", !Profile("PasswordCommand").empty() ? "from a command"
                                : user.empty()                      ? "(none)"
                                                                    : "in the Secret Service");
  CNoteStore store;
  MoveTo(store, CDateTime::GetCurrentTime().GetDate());
  const SyncState state = ReadState(store.GetDirectory());
  // A state made for another calendar URL, or one never stamped with a sync time, counts as
  // "never".
  if (state.url != url || state.synced == 0) {
    std::printf("Last sync: never\n");
    return 0;
  }
  char when[64];
  // The stored time is shown in local time, to the minute.
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", std::localtime(&state.synced));
  std::printf("Last sync: %s (the last that changed something)\n", when);
  const std::vector<std::string> pending =
      PendingDays(store, state, CalendarIdentifier(), CDateTime::GetCurrentTime().GetDate());
  std::printf("Pending local changes: %zu\n", pending.size());
  for (const std::string& p : pending) std::printf("  %s\n", p.c_str());
  return 0;
}
