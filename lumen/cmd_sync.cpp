// lumen sync setup, lumen sync, lumen sync status: two-way sync of the
// notes with a CalDAV calendar.
#include "common/version.h"
#include "lumen/args.h"
#include "lumen/commands.h"
#include "lumen/ical/ical_export.h"
#include "lumen/ical/ical_import.h"
#include "lumen/ical/ical_text.h"
#include "lumen/ical/import_plan.h"
#include "lumen/import_state_file.h"
#include "lumen/output.h"
#include "lumen/store_access.h"
#include "lumen/sync/caldav_client.h"
#include "lumen/sync/own_event.h"
#include "lumen/sync/secret.h"
#include "lumen/sync/sync_plan.h"
#include "lumen/sync/sync_state.h"
#include "orrery/notes/note_store.h"
#include "orrery/notes/notes_folder.h"
#include "platform/file.h"
#include "platform/winapp.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr const char* kSection = "Sync";
constexpr const char* kSharedCalendarId = "notes";
constexpr unsigned kStateFileMode = 0600;
constexpr size_t kStateMaxBytes = 64u << 20;
constexpr int kMaxPasses = 3;  // a 412 re-reads and merges, at most this often
constexpr const char* kUidDomain = "@lumen-almanac.example";

std::string Profile(const char* entry) {
  CWinApp* app = AfxGetApp();
  return app ? app->GetProfileString(kSection, entry) : std::string();
}

// The calendar identifier that lumen export ical uses.
std::string CalendarIdentifier() {
  CWinApp* app = AfxGetApp();
  const std::string id = app ? app->GetProfileString("Calendar", "Id") : std::string();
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
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    line += buffer;
    if (line.find('\n') != std::string::npos) break;
  }
  while (std::fgets(buffer, sizeof buffer, pipe)) {
  }
  const int status = pclose(pipe);
  if (status != 0) throw Failure("the password command failed");
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Read without echo from the terminal, else a line of standard input.
std::string ReadPassword(const std::string& user) {
  termios old{};
  const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
  if (terminal) {
    std::fprintf(stderr, "Password for %s: ", user.c_str());
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string line;
  for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';) line += static_cast<char>(c);
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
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
  if (!ReadBesideNotes(dir, kSyncStateFile, kStateMaxBytes, &bytes, &problem) ||
      !ReadSyncState(bytes, &state))
    return SyncState();
  return state;
}

void WriteState(const std::string& dir, const SyncState& state) {
  const std::string text = WriteSyncState(state);
  SyncState now = ReadState(dir);
  if (WriteSyncState(now) == text) return;  // touches no file when nothing changed
  if (const std::string why = NotesFolder(dir).Refusal(kSyncStateFile); !why.empty())
    throw Failure("the sync state could not be written: " + why);
  if (const int error = ReplaceFileContent(dir + kSyncStateFile, text, kStateFileMode))
    throw Failure("the sync state '" + dir + kSyncStateFile +
                  "' could not be written: " + std::strerror(error));
}

// One sync of a notes folder at a time: another waits for it (Orrery's and
// the user's at once would both send what the other is sending). An
// open-file-description lock on ".sync.lock" in the folder, released by the
// system when its holder ends however it ends. Where it cannot be opened
// (a read-only folder), the sync goes on without it.
class SyncLock {
public:
  explicit SyncLock(const std::string& dir) {
    const NotesFolder folder(dir);
    if (!folder.IsOpen()) return;
    m_fd = openat(folder.Descriptor(), ".sync.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                  kStateFileMode);
    if (m_fd < 0) return;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (fcntl(m_fd, F_OFD_SETLKW, &lock) != 0 && errno == EINTR) {
    }
  }
  ~SyncLock() {
    if (m_fd >= 0) close(m_fd);
  }
  SyncLock(const SyncLock&) = delete;
  SyncLock& operator=(const SyncLock&) = delete;

private:
  int m_fd = -1;
};

// Adds the days of store that hold notes, dated and annual, to days.
void AddNotedDays(const CNoteStore& store, std::set<ImportDay>& days) {
  for (int year : store.GetNoteYears()) {
    if (!CDateTime(year, 1, 1).IsValid()) continue;
    const CUseNote notes = store.GetYearNotes(year);
    for (int month = 1; month <= 12; ++month)
      for (int d = 1; d <= CMonth::kDays; ++d)
        if (CDateTime(year, month, d).IsValid() &&
            !notes.GetMonthRecord(month - 1).GetDayText(d).empty())
          days.insert({false, CDateTime(year, month, d)});
  }
  const CUseNote& annual = store.GetAnnualNotes();
  for (int month = 1; month <= 12; ++month)
    for (int d = 1; d <= CMonth::kDays; ++d)
      if (CDateTime(kAnnualYear, month, d).IsValid() &&
          !annual.GetMonthRecord(month - 1).GetDayText(d).empty())
        days.insert({true, CDateTime(kAnnualYear, month, d)});
}

// The day of one of the notes' own events, by its UID.
bool OwnDayOf(const std::string& uid, const std::string& id, ImportDay* day) {
  const std::string prefix = id + "-";
  if (uid.rfind(prefix, 0) != 0) return false;
  const std::string rest = uid.substr(prefix.size());
  int y = 0, m = 0, d = 0;
  if (rest.size() == 8 + std::strlen("-dated") + std::strlen(kUidDomain) &&
      rest.substr(8) == std::string("-dated") + kUidDomain &&
      std::sscanf(rest.c_str(), "%4d%2d%2d", &y, &m, &d) == 3) {
    *day = {false, CDateTime(y, m, d)};
  } else if (rest.size() == 4 + std::strlen("-annual") + std::strlen(kUidDomain) &&
             rest.substr(4) == std::string("-annual") + kUidDomain &&
             std::sscanf(rest.c_str(), "%2d%2d", &m, &d) == 2) {
    *day = {true, CDateTime(kAnnualYear, m, d)};
  } else {
    return false;
  }
  return day->date.IsValid() && day->date.GetYear() >= 100;
}

std::string UidOf(const ImportDay& day, const std::string& id) {
  return day.annual ? AnnualUid(id, day.date.GetMonth(), day.date.GetDay())
                    : DatedUid(id, day.date);
}

std::string DayName(const ImportDay& day) {
  return day.annual ? "annual " + day.date.Format("%m-%d") : day.date.Format("%Y-%m-%d");
}

struct Counts {
  size_t sent = 0, received = 0, removed = 0, merged = 0;
  std::vector<std::string> skipped;
  std::vector<std::string> changes;  // for --dry-run
};

// The event on the server of one of the notes' own days.
struct ServerOwn {
  std::string href, etag, text;
  bool remind = false;
};

class SyncRun {
public:
  SyncRun(CNoteStore& store, CalDavClient& client, const CalDavAccount& account, bool dryRun)
      : m_store(store),
        m_client(client),
        m_account(account),
        m_dryRun(dryRun),
        m_id(CalendarIdentifier()),
        m_today(CDateTime::GetCurrentTime().GetDate()) {}

  // One pass; false when the server changed meanwhile (412) and another
  // pass is to re-read and merge.
  bool Pass(Counts& counts);

private:
  CDateTime StoreDate(const ImportDay& d) const {
    if (!d.annual) return d.date;
    const CDateTime here(m_today.GetYear(), d.date.GetMonth(), d.date.GetDay());
    return here.IsValid() ? here : d.date;
  }
  std::string Read(const ImportDay& d) {
    m_store.SetDate(StoreDate(d));
    return d.annual ? m_store.GetAnnualText() : m_store.GetDatedText();
  }
  bool ReadRemind(const ImportDay& d) {
    m_store.SetDate(StoreDate(d));
    return (d.annual ? m_store.GetAnnualRemind() : m_store.GetDatedRemind()) != 0;
  }
  std::string EventFor(const ImportDay& day, const std::string& text, bool remind) const;
  void SaveLocal(const std::map<ImportDay, std::pair<std::string, int>>& writes);

  CNoteStore& m_store;
  CalDavClient& m_client;
  const CalDavAccount& m_account;
  bool m_dryRun;
  std::string m_id;
  CDateTime m_today;
};

std::string SyncRun::EventFor(const ImportDay& day, const std::string& text, bool remind) const {
  ICalExport notes;
  std::vector<int> years = m_store.GetNoteYears();
  notes.firstYear = years.empty() ? m_today.GetYear() : years.front();
  if (day.annual)
    notes.annual.push_back({day.date.GetMonth(), day.date.GetDay(), text, remind});
  else
    notes.dated.push_back({day.date, text, remind});
  return WriteICalendar(notes, m_id, "-//Lumen Almanac//lumen " LUMEN_VERSION "//EN",
                        std::time(nullptr));
}

void SyncRun::SaveLocal(const std::map<ImportDay, std::pair<std::string, int>>& writes) {
  // The annual notes, then a year at a time, each saved once.
  std::set<int> years;
  for (const auto& [day, change] : writes) {
    if (!day.annual) {
      years.insert(day.date.GetYear());
      continue;
    }
    m_store.SetDate(StoreDate(day));
    m_store.SetAnnualText(change.first);
    if (change.second >= 0) m_store.SetAnnualRemind(change.second);
  }
  auto save = [&] {
    if (!m_store.SaveChanges()) FailSave(m_store);
    ReportDamage(m_store);
  };
  for (int year : years) {
    for (const auto& [day, change] : writes) {
      if (day.annual || day.date.GetYear() != year) continue;
      m_store.SetDate(day.date);
      m_store.SetDatedText(change.first);
      if (change.second >= 0) m_store.SetDatedRemind(change.second);
    }
    save();
  }
  save();
}

bool SyncRun::Pass(Counts& counts) {
  const std::string dir = m_store.GetDirectory();
  SyncState state = ReadState(dir);
  if (state.url != m_account.url) state = SyncState();  // another calendar: start afresh
  state.url = m_account.url;

  std::string ctag;
  const std::vector<CalDavResource> listing = m_client.List(&ctag);
  const ICalWindow window = DefaultICalWindow();
  // Others' repeating events are read again once a day, for the
  // occurrences the moving window gains.
  const std::string windowFrom = window.from.Format("%Y-%m-%d");
  std::set<std::string> series;
  if (state.window != windowFrom)
    for (const ImportRecord& r : state.records)
      if (!r.occurrence.empty()) series.insert(r.uid);

  // What changed on the server since the last sync.
  std::map<ImportDay, ServerOwn> serverOwn;
  ICalImport foreign;
  std::set<std::string> touchedUids;  // foreign events changed or gone
  SyncState next = state;
  next.resources.clear();
  next.window = windowFrom;
  std::set<std::string> listed;
  size_t nextEvent = 0;
  for (const CalDavResource& r : listing) {
    listed.insert(r.href);
    const auto known = state.resources.find(r.href);
    ImportDay day;
    if (known != state.resources.end() && known->second.etag == r.etag &&
        !series.count(known->second.uid) &&
        (!OwnDayOf(known->second.uid, m_id, &day) || state.own.count(known->second.uid))) {
      next.resources[r.href] = known->second;
      if (OwnDayOf(known->second.uid, m_id, &day)) {
        const SyncState::Own& own = state.own[known->second.uid];
        serverOwn[day] = {r.href, r.etag, own.text, own.remind};
      }
      continue;
    }
    std::string body, etag;
    if (!m_client.Get(r.href, &body, &etag)) continue;  // gone meanwhile
    if (etag.empty()) etag = r.etag;
    ICalImport event;
    std::string error;
    if (!ReadICalendar(body, &event, &error, window) || event.uids.size() != 1) {
      counts.skipped.push_back(r.href + ": " + (error.empty() ? "not one event" : error));
      // Told once: remembered with its ETag, its earlier lines left as they are.
      next.resources[r.href] = {r.etag, known != state.resources.end() ? known->second.uid : ""};
      continue;
    }
    const std::string uid = *event.uids.begin();
    for (const ICalImport::Skipped& s : event.skipped)
      counts.skipped.push_back(s.when + " \"" + FirstLine(s.summary) + "\": " + s.reason);
    next.resources[r.href] = {etag, uid};
    if (OwnDayOf(uid, m_id, &day)) {
      ServerOwn own{r.href, etag, {}, false};
      ReadOwnEvent(body, &own.text, &own.remind);
      serverOwn[day] = own;
      continue;
    }
    touchedUids.insert(uid);
    // Event numbers stay unique over the resources.
    const size_t offset = nextEvent;
    for (const ICalImport::Line& line : event.lines)
      nextEvent = std::max(nextEvent, offset + line.event + 1);
    for (ICalImport::Line line : event.lines) {
      line.event += offset;
      foreign.lines.push_back(line);
    }
    for (ICalImport::Flag flag : event.flags) {
      flag.event += offset;
      foreign.flags.push_back(flag);
    }
    foreign.uids.insert(uid);
  }
  for (const auto& [href, known] : state.resources)
    if (!listed.count(href)) {
      ImportDay day;
      if (!OwnDayOf(known.uid, m_id, &day)) touchedUids.insert(known.uid);
    }

  // The lines of others' events: those changed or gone are planned again.
  std::vector<ImportRecord> affected, records;
  for (const ImportRecord& r : state.records)
    (touchedUids.count(r.uid) ? affected : records).push_back(r);
  ImportPlanOptions options;
  options.source = m_account.url;
  options.replace = true;
  options.window = window;
  options.maxLength = kMaxNoteLength;
  auto read = [&](const ImportDay& d) { return Read(d); };
  ImportPlan plan = PlanImport(foreign, affected, options, read);
  while (!plan.tooLong.empty()) {
    for (const auto& [event, line] : plan.tooLong) {
      options.leftOut.insert(event);
      counts.skipped.push_back(line->when + " \"" + FirstLine(line->summary) +
                               "\": would make the notes of " +
                               DayName({line->annual, line->date}) + " longer than 64 KiB");
    }
    plan = PlanImport(foreign, affected, options, read);
  }
  records.insert(records.end(), plan.records.begin(), plan.records.end());
  next.records = records;
  counts.received += plan.added.size() + plan.replaced.size();
  counts.removed += plan.removed.size();
  for (const auto& c : plan.added) counts.changes.push_back("receive " + DayName(c.day));
  for (const auto& c : plan.removed) counts.changes.push_back("remove from " + DayName(c.day));

  // The notes' own days: every day with notes, synced before or on the server.
  std::map<ImportDay, std::pair<std::string, int>> writes;  // text, remind (-1: as is)
  for (const auto& [day, text] : plan.texts) writes[day] = {text, -1};
  auto full = [&](const ImportDay& d) {
    const auto at = writes.find(d);
    return at != writes.end() ? at->second.first : Read(d);
  };
  std::set<ImportDay> days;
  for (const auto& [uid, own] : state.own) {
    ImportDay day;
    if (OwnDayOf(uid, m_id, &day)) days.insert(day);
  }
  for (const auto& [day, own] : serverOwn) days.insert(day);
  AddNotedDays(m_store, days);
  std::map<ImportDay, std::vector<std::string>> foreignLines;
  for (const ImportRecord& r : next.records) foreignLines[r.day].push_back(r.text);
  std::set<ImportDay> foreignFlags;
  for (const ICalImport::Flag& flag : foreign.flags)
    if (!options.leftOut.count(flag.event)) foreignFlags.insert({flag.annual, flag.date});

  struct Push {
    ImportDay day;
    OwnOutcome out;
    ServerOwn server;
    bool onServer;
  };
  std::vector<Push> pushes;
  for (const ImportDay& day : days) {
    const std::string uid = UidOf(day, m_id);
    OwnDay own;
    const auto base = state.own.find(uid);
    own.synced = base != state.own.end();
    if (own.synced) {
      own.base = base->second.text;
      own.baseRemind = base->second.remind;
    }
    own.local = full(day);
    // A flag that others' events set counts as the notes' own already.
    own.localRemind = ReadRemind(day) || foreignFlags.count(day);
    const auto server = serverOwn.find(day);
    own.onServer = server != serverOwn.end();
    if (own.onServer) {
      own.server = server->second.text;
      own.serverRemind = server->second.remind;
    }
    const OwnOutcome out = SyncOwnDay(own, foreignLines[day]);
    if (out.local.size() > kMaxNoteLength && out.local.size() > own.local.size()) {
      // Left as it is on both sides, and read again at the next sync.
      counts.skipped.push_back(DayName(day) +
                               ": the event on the server would make its notes "
                               "longer than 64 KiB, the most a day holds");
      if (own.onServer) {
        const auto before = state.resources.find(server->second.href);
        if (before != state.resources.end() && before->second.etag != server->second.etag)
          next.resources[server->second.href] = before->second;
        else if (before == state.resources.end())
          next.resources.erase(server->second.href);
      }
      continue;
    }
    if (out.received) {
      writes[day] = {out.local, out.remind != own.localRemind ? int(out.remind) : -1};
      ++counts.received;
      counts.changes.push_back("receive " + DayName(day));
    }
    if (out.merged) {
      ++counts.merged;
      counts.changes.push_back("merge " + DayName(day));
    }
    if (out.put || out.remove)
      pushes.push_back({day, out, own.onServer ? server->second : ServerOwn(), own.onServer});
    else if (!out.own.empty())
      next.own[uid] = {out.own, out.remind};
    else
      next.own.erase(uid);
  }
  for (const Push& p : pushes)
    counts.changes.push_back((p.out.remove ? "remove " : "send ") + DayName(p.day));
  if (m_dryRun) {
    for (const Push& p : pushes) (p.out.remove ? counts.removed : counts.sent)++;
    return true;
  }

  // The notes first, then the server, then what was synced: a sync cut off
  // anywhere re-reads what it finds and merges it again, never doubling.
  SaveLocal(writes);
  for (const ICalImport::Flag& flag : foreign.flags) {
    if (options.leftOut.count(flag.event)) continue;
    m_store.SetDate(StoreDate({flag.annual, flag.date}));
    if ((flag.annual ? m_store.GetAnnualRemind() : m_store.GetDatedRemind()) != 0) continue;
    flag.annual ? m_store.SetAnnualRemind(1) : m_store.SetDatedRemind(1);
  }
  if (!m_store.SaveChanges()) FailSave(m_store);

  bool settled = true;
  for (const Push& p : pushes) {
    const std::string uid = UidOf(p.day, m_id);
    if (p.out.remove) {
      if (!m_client.Delete(p.server.href, p.server.etag)) {
        settled = false;
        continue;
      }
      ++counts.removed;
      next.own.erase(uid);
      next.resources.erase(p.server.href);
      continue;
    }
    const std::string href = p.onServer ? p.server.href : m_client.HrefFor(uid);
    std::string etag;
    if (!m_client.Put(href, EventFor(p.day, p.out.own, p.out.remind),
                      p.onServer ? p.server.etag : std::string(), &etag)) {
      settled = false;
      continue;
    }
    ++counts.sent;
    next.own[uid] = {p.out.own, p.out.remind};
    next.resources[href] = {etag, uid};
  }
  next.synced = state.synced;
  if (WriteSyncState(next) != WriteSyncState(state)) next.synced = std::time(nullptr);
  WriteState(dir, next);
  return settled;
}

void PrintCounts(const Counts& c, bool dryRun, const std::string& url) {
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
  if (args.Has("--password-command") && command.empty())
    throw UsageError("--password-command takes a command");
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
  if (command.empty() && !account.user.empty())
    if (const std::string why = StoreSecret(account.url, account.user, account.password);
        !why.empty())
      throw Failure(why + "; give --password-command instead");
  CWinApp* app = AfxGetApp();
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
  const SyncLock lock(store.GetDirectory());
  // What another sync saved while this one waited.
  if (!dryRun) store.Refresh();
  Counts counts;
  try {
    CalDavClient client(account);
    SyncRun run(store, client, account, dryRun);
    int pass = 1;
    while (!run.Pass(counts)) {
      if (++pass > kMaxPasses)
        throw Failure("412: the calendar kept changing during the sync; run 'lumen sync' again");
    }
  } catch (const CalDavError& e) {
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
  if (state.url != url || state.synced == 0) {
    std::printf("Last sync: never\n");
    return 0;
  }
  char when[64];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", std::localtime(&state.synced));
  std::printf("Last sync: %s (the last that changed something)\n", when);
  // Days whose own text differs from the one last synced.
  const std::string id = CalendarIdentifier();
  std::map<ImportDay, std::vector<std::string>> foreign;
  for (const ImportRecord& r : state.records) foreign[r.day].push_back(r.text);
  std::set<ImportDay> days;
  for (const auto& [uid, own] : state.own) {
    ImportDay day;
    if (OwnDayOf(uid, id, &day)) days.insert(day);
  }
  AddNotedDays(store, days);
  std::vector<std::string> pending;
  const CDateTime today = CDateTime::GetCurrentTime().GetDate();
  for (const ImportDay& day : days) {
    CDateTime at = day.date;
    if (day.annual) {
      const CDateTime here(today.GetYear(), day.date.GetMonth(), day.date.GetDay());
      if (here.IsValid()) at = here;
    }
    store.SetDate(at);
    const std::string text = day.annual ? store.GetAnnualText() : store.GetDatedText();
    const auto base = state.own.find(UidOf(day, id));
    if (OwnText(text, foreign[day]) != (base == state.own.end() ? "" : base->second.text))
      pending.push_back(DayName(day));
  }
  std::printf("Pending local changes: %zu\n", pending.size());
  for (const std::string& p : pending) std::printf("  %s\n", p.c_str());
  return 0;
}
