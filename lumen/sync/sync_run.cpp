#include "lumen/sync/sync_run.h"

#include "common/version.h"
#include "lumen/ical/ical_export.h"
#include "lumen/ical/ical_import.h"
#include "lumen/ical/ical_text.h"
#include "lumen/ical/import_plan.h"
#include "lumen/sync/own_event.h"
#include "lumen/sync/sync_days.h"
#include "lumen/sync/sync_plan.h"
#include "orrery/notes/note_store.h"

#include <algorithm>
#include <ctime>
#include <set>

namespace {

// The event on the server of one of the notes' own days.
struct ServerOwn {
  std::string href, etag, text;
  bool remind = false;
  YearReminders reminders;
};

// The collection's events and their ETags: the listing, or the last sync's
// updated with the changes since, those in the server's order.
std::vector<CalDavResource> Listing(const SyncState& state, const CalDavChanges& changes) {
  if (changes.full) return changes.resources;
  std::set<std::string> changed(changes.removed.begin(), changes.removed.end());
  for (const CalDavResource& r : changes.resources) changed.insert(r.href);
  std::vector<CalDavResource> listing;
  for (const auto& [href, r] : state.resources)
    if (!changed.count(href)) listing.push_back({href, r.etag});
  listing.insert(listing.end(), changes.resources.begin(), changes.resources.end());
  return listing;
}

// What the server holds: the notes' own events by day, the events of others
// read again (their lines and flags, numbered apart) and the UIDs of those
// changed or gone. next.resources gets the events as now known.
struct ServerRead {
  std::map<ImportDay, ServerOwn> own;
  ICalImport foreign;
  std::set<std::string> touchedUids;
};

ServerRead ReadServer(CalDavClient& client, const std::string& id, const SyncState& state,
                      const std::vector<CalDavResource>& listing,
                      const std::set<std::string>& series, const ICalWindow& window,
                      SyncState& next, SyncCounts& counts) {
  ServerRead read;
  std::map<ImportDay, ServerOwn>& serverOwn = read.own;
  ICalImport& foreign = read.foreign;
  std::set<std::string>& touchedUids = read.touchedUids;
  next.resources.clear();
  std::map<std::string, std::string> listedEtags;
  std::set<std::string> listed;
  size_t nextEvent = 0;
  std::vector<std::string> fetch;
  for (const auto& [href, etag] : listing) {
    listed.insert(href);
    listedEtags[href] = etag;
    const auto known = state.resources.find(href);
    ImportDay day;
    if (known != state.resources.end() && known->second.etag == etag &&
        !series.count(known->second.uid) &&
        (!OwnDayOf(known->second.uid, id, &day) || state.own.count(known->second.uid))) {
      next.resources[href] = known->second;
      if (OwnDayOf(known->second.uid, id, &day)) {
        const SyncState::Own& own = state.own.at(known->second.uid);
        serverOwn[day] = {href, etag, own.text, own.remind, own.reminders};
      }
      continue;
    }
    fetch.push_back(href);
  }
  for (const CalDavEvent& e : client.GetMany(fetch)) {
    if (!e.found && !e.tooLarge) continue;  // gone meanwhile
    const std::string& listedEtag = listedEtags[e.href];
    const std::string etag = e.etag.empty() ? listedEtag : e.etag;
    const auto known = state.resources.find(e.href);
    ImportDay day;
    ICalImport event;
    std::string error = e.tooLarge
                            ? "larger than " + std::to_string(kCalDavMaxResponseBytes >> 20) +
                                  " MiB, the most a reply may hold"
                            : "";
    if (e.tooLarge || !ReadICalendar(e.body, &event, &error, window) || event.uids.size() != 1) {
      counts.skipped.push_back(e.href + ": " + (error.empty() ? "not one event" : error));
      // Told once: remembered with its ETag, its earlier lines left as they are.
      next.resources[e.href] = {listedEtag,
                                known != state.resources.end() ? known->second.uid : ""};
      continue;
    }
    const std::string uid = *event.uids.begin();
    for (const ICalImport::Skipped& s : event.skipped)
      counts.skipped.push_back(s.when + " \"" + FirstLine(s.summary) + "\": " + s.reason);
    next.resources[e.href] = {etag, uid};
    if (OwnDayOf(uid, id, &day)) {
      ServerOwn own{e.href, etag, {}, false, {}};
      ReadOwnEvent(e.body, &own.text, &own.remind);
      // A year's flag, as the import reads alarms at a fixed time.
      for (const ICalImport::Flag& flag : event.flags)
        if (day.annual && !flag.annual) own.reminders.insert(flag.date);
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
      if (!OwnDayOf(known.uid, id, &day)) touchedUids.insert(known.uid);
    }

  return read;
}

// Whether the changes since the listing of a pass are the writes it made,
// which next holds with their ETags.
bool OnlyOwnWrites(const SyncState& next, const CalDavChanges& after) {
  const std::vector<CalDavResource> listing = Listing(next, after);
  if (listing.size() != next.resources.size()) return false;
  for (const CalDavResource& r : listing) {
    const auto at = next.resources.find(r.href);
    if (at == next.resources.end() || r.etag.empty() || at->second.etag != r.etag) return false;
  }
  return true;
}

}  // namespace

SyncRun::SyncRun(CNoteStore& store, CalDavClient& client, const std::string& url,
                 const std::string& id, bool dryRun, std::function<void()> saveNotes)
    : m_store(store),
      m_client(client),
      m_url(url),
      m_dryRun(dryRun),
      m_id(id),
      m_today(CDateTime::GetCurrentTime().GetDate()),
      m_saveNotes(std::move(saveNotes)) {}

std::string SyncRun::Read(const ImportDay& d) {
  m_store.SetDate(StoreDate(d, m_today));
  return d.annual ? m_store.GetAnnualText() : m_store.GetDatedText();
}

bool SyncRun::ReadRemind(const ImportDay& d) {
  m_store.SetDate(StoreDate(d, m_today));
  return (d.annual ? m_store.GetAnnualRemind() : m_store.GetDatedRemind()) != 0;
}

std::string SyncRun::EventFor(const ImportDay& day, const OwnOutcome& out) const {
  ICalExport notes;
  std::vector<int> years = m_store.GetNoteYears();
  notes.firstYear = years.empty() ? m_today.GetYear() : years.front();
  if (day.annual)
    notes.annual.push_back({day.date.GetMonth(), day.date.GetDay(), out.own, out.remind});
  else
    notes.dated.push_back({day.date, out.own, out.remind});
  notes.annualReminders.assign(out.reminders.begin(), out.reminders.end());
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
    m_store.SetDate(StoreDate(day, m_today));
    m_store.SetAnnualText(change.first);
    if (change.second >= 0) m_store.SetAnnualRemind(change.second);
  }
  for (int year : years) {
    for (const auto& [day, change] : writes) {
      if (day.annual || day.date.GetYear() != year) continue;
      m_store.SetDate(day.date);
      m_store.SetDatedText(change.first);
      if (change.second >= 0) m_store.SetDatedRemind(change.second);
    }
    m_saveNotes();
  }
  m_saveNotes();
}

bool SyncRun::Pass(SyncState state, SyncState* nextState, SyncCounts& counts) {
  if (state.url != m_url) state = SyncState();  // another calendar: start afresh
  state.url = m_url;

  const CalDavChanges changes = m_client.Changes(state.token);
  const std::vector<CalDavResource> listing = Listing(state, changes);
  const ICalWindow window = DefaultICalWindow();
  // Others' repeating events are read again once a day, for the
  // occurrences the moving window gains.
  const std::string windowFrom = window.from.Format("%Y-%m-%d");
  std::set<std::string> series;
  if (state.window != windowFrom)
    for (const ImportRecord& r : state.records)
      if (!r.occurrence.empty()) series.insert(r.uid);

  SyncState next = state;
  next.window = windowFrom;
  ServerRead server = ReadServer(m_client, m_id, state, listing, series, window, next, counts);
  std::map<ImportDay, ServerOwn>& serverOwn = server.own;
  const ICalImport& foreign = server.foreign;
  const std::set<std::string>& touchedUids = server.touchedUids;

  // The lines of others' events: those changed or gone are planned again.
  std::vector<ImportRecord> affected, records;
  for (const ImportRecord& r : state.records)
    (touchedUids.count(r.uid) ? affected : records).push_back(r);
  ImportPlanOptions options;
  options.source = m_url;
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
  const std::map<CDateTime, YearReminders> reminders = AnnualReminders(m_store);
  std::map<CDateTime, int> yearFlags;  // the dated flags the sync changes
  bool reread = false;                 // a change on the server is to be read again next time
  for (const ImportDay& day : days) {
    const std::string uid = UidOf(day, m_id);
    OwnDay own;
    const auto base = state.own.find(uid);
    own.synced = base != state.own.end();
    if (own.synced) {
      own.base = base->second.text;
      own.baseRemind = base->second.remind;
      own.baseReminders = base->second.reminders;
    }
    if (const auto at = reminders.find(day.date); day.annual && at != reminders.end())
      own.localReminders = at->second;
    own.local = full(day);
    // A flag that others' events set counts as the notes' own already.
    own.localRemind = ReadRemind(day) || foreignFlags.count(day);
    const auto server = serverOwn.find(day);
    own.onServer = server != serverOwn.end();
    if (own.onServer) {
      own.server = server->second.text;
      own.serverRemind = server->second.remind;
      own.serverReminders = server->second.reminders;
    }
    const OwnOutcome out = SyncOwnDay(own, foreignLines[day]);
    if (out.local.size() > kMaxNoteLength && out.local.size() > own.local.size()) {
      // Left as it is on both sides, and read again at the next sync.
      reread = true;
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
      for (const CDateTime& date : out.reminders)
        if (!own.localReminders.count(date)) yearFlags[date] = 1;
      for (const CDateTime& date : own.localReminders)
        if (!out.reminders.count(date)) yearFlags[date] = 0;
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
      next.own[uid] = {out.own, out.remind, out.reminders};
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
    m_store.SetDate(StoreDate({flag.annual, flag.date}, m_today));
    if ((flag.annual ? m_store.GetAnnualRemind() : m_store.GetDatedRemind()) != 0) continue;
    flag.annual ? m_store.SetAnnualRemind(1) : m_store.SetDatedRemind(1);
  }
  for (const auto& [date, value] : yearFlags) {
    m_store.SetDate(date);
    m_store.SetDatedRemind(value);
  }
  m_saveNotes();

  bool settled = true, wrote = false;
  for (const Push& p : pushes) {
    const std::string uid = UidOf(p.day, m_id);
    if (p.out.remove) {
      if (!m_client.Delete(p.server.href, p.server.etag)) {
        settled = false;
        continue;
      }
      ++counts.removed;
      wrote = true;
      next.own.erase(uid);
      next.resources.erase(p.server.href);
      continue;
    }
    const std::string href = p.onServer ? p.server.href : m_client.HrefFor(uid);
    std::string etag;
    if (!m_client.Put(href, EventFor(p.day, p.out), p.onServer ? p.server.etag : std::string(),
                      &etag)) {
      settled = false;
      continue;
    }
    ++counts.sent;
    wrote = true;
    next.own[uid] = {p.out.own, p.out.remind, p.out.reminders};
    next.resources[href] = {etag, uid};
  }
  // The changes since this listing are asked for next time; a change left
  // to be read again needs the whole collection listed.
  next.token = reread ? std::string() : changes.token;
  // Past this sync's own writes, where they are all that changed since.
  if (settled && wrote && !next.token.empty()) {
    const CalDavChanges after = m_client.Changes(next.token);
    if (OnlyOwnWrites(next, after)) next.token = after.token;
  }
  next.synced = state.synced;
  if (WriteSyncState(next) != WriteSyncState(state)) next.synced = std::time(nullptr);
  *nextState = std::move(next);
  return settled;
}