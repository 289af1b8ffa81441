// The client's side of a sync: what changed in the collection since the
// last sync, and the events read in batches.
#include "lumen/sync/caldav_client.h"
#include "lumen/sync/dav_xml.h"

#include <algorithm>
#include <curl/curl.h>
#include <map>
#include <set>

namespace {

// One Depth 1 PROPFIND gets each member's resourcetype and ETag and, from the collection's own
// response, its getctag and sync-token.
const char* kPropfindEtags =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:cs=\"http://calendarserver.org/ns/\"><d:prop>"
    "<d:resourcetype/><d:getetag/><cs:getctag/><d:sync-token/></d:prop></d:propfind>";
// Body for Probe: supported-report-set tells whether sync-collection is offered, beside the
// getctag or sync-token.
const char* kPropfindCollection =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:cs=\"http://calendarserver.org/ns/\"><d:prop>"
    "<d:resourcetype/><d:supported-report-set/><cs:getctag/><d:sync-token/></d:prop>"
    "</d:propfind>";
const char* kXml = "Content-Type: application/xml; charset=utf-8";
// The prefixes of Changes' token: which way it was made.
const std::string kSyncPrefix = "sync ";
// Example: "ctag 42" is compared after the prefix with the value Probe finds; "sync abc" sends
// "abc" to SyncReport.
const std::string kCtagPrefix = "ctag ";
// Set when a listing found neither getctag nor sync-token, so the next Changes skips the probe
// that would find nothing to compare.
const std::string kListing = "list";  // the server offers neither

// A URL's path as decoded, to match the hrefs of a reply to those asked for
// however either escapes them.
std::string Decoded(const std::string& url) {
  const std::string path = PathOf(url);
  int size = 0;
  char* plain = curl_easy_unescape(nullptr, path.c_str(), static_cast<int>(path.size()), &size);
  const std::string out = plain ? std::string(plain, size) : path;
  curl_free(plain);
  return out;
}

}  // namespace

// The collection's own response is the one whose path equals the answering URL's after redirects;
// its getctag wins, and the sync-token fills *ctag only without one. Members need an ETag and an
// empty or absent resourcetype, which leaves out sub-collections.
std::vector<CalDavResource> CalDavClient::List(std::string* ctag) {
  const std::string& url = m_account.url;
  const Response r = Request("PROPFIND", url, {"Depth: 1", kXml}, kPropfindEtags);
  Check(r, url);
  std::vector<CalDavResource> resources;
  const std::string self = PathOf(r.url);
  ctag->clear();
  bool calendar = false;
  for (const DavResponse& d : ParseMultistatus(r.body, url)) {
    const std::string href = Resolve(r.url, d.href);
    if (PathOf(href) == self) {
      const DavProp* type = Find(d, kDav, "resourcetype");
      calendar = type && Has(type->kinds, std::string(kCalDav) + " calendar");
      if (const DavProp* c = Find(d, kCalServer, "getctag")) *ctag = c->text;
      if (const DavProp* t = Find(d, kDav, "sync-token"); t && ctag->empty()) *ctag = t->text;
      continue;
    }
    const DavProp* etag = Find(d, kDav, "getetag");
    const DavProp* type = Find(d, kDav, "resourcetype");
    if (etag && (!type || type->kinds.empty())) resources.push_back({href, etag->text});
  }
  if (!calendar) throw CalDavError("404: no calendar at " + url, 404);
  return resources;
}

bool CalDavClient::Get(const std::string& href, std::string* body, std::string* etag) {
  Response r = Request("GET", href, {}, {});
  // Tested before Check so a gone resource gives false instead of an exception.
  if (r.status == 404 || r.status == 410) return false;
  Check(r, href);
  *body = std::move(r.body);
  *etag = r.etag;
  return true;
}

void CalDavClient::Probe(std::string* ctag, bool* syncCollection) {
  const std::string& url = m_account.url;
  const Response r = Request("PROPFIND", url, {"Depth: 0", kXml}, kPropfindCollection);
  Check(r, url);
  bool calendar = false;
  ctag->clear();
  *syncCollection = false;
  for (const DavResponse& d : ParseMultistatus(r.body, url)) {
    const DavProp* type = Find(d, kDav, "resourcetype");
    calendar = calendar || (type && Has(type->kinds, std::string(kCalDav) + " calendar"));
    if (const DavProp* c = Find(d, kCalServer, "getctag")) *ctag = c->text;
    if (const DavProp* t = Find(d, kDav, "sync-token"); t && ctag->empty()) *ctag = t->text;
    // The sync-collection report sits nested inside supported-report elements, hence the search
    // among every descendant.
    if (const DavProp* s = Find(d, kDav, "supported-report-set"))
      *syncCollection =
          *syncCollection || Has(s->descendants, std::string(kDav) + " sync-collection");
  }
  if (!calendar) throw CalDavError("404: no calendar at " + url, 404);
}

bool CalDavClient::SyncReport(const std::string& token, CalDavChanges* out, bool* expired) {
  const std::string& url = m_account.url;
  *expired = false;
  const Response r = Request("REPORT", url, {"Depth: 0", kXml}, SyncCollectionRequest(token));
  // Only this precondition sets *expired, so Changes can ask again from the empty token.
  if ((r.status == 403 || r.status == 409) && IsDavError(r.body, kDav, "valid-sync-token")) {
    *expired = true;
    return false;
  }
  // Authentication failure and a missing collection throw; any other non-207 status is read as the
  // report being unsupported.
  if (r.status == 401 || r.status == 404) Check(r, url);
  if (r.status != 207) return false;  // no such report here
  std::string next;
  const std::vector<DavResponse> responses = ParseMultistatus(r.body, url, &next);
  *out = CalDavChanges();
  out->full = token.empty();
  // With no sync-token in the reply the token stays "", which Changes will not accept as a result.
  out->token = next.empty() ? "" : kSyncPrefix + next;
  const std::string self = PathOf(r.url);
  for (const DavResponse& d : responses) {
    const std::string href = Resolve(r.url, d.href);
    if (PathOf(href) == self) continue;
    const DavProp* etag = Find(d, kDav, "getetag");
    // A member removed since the token has its own 404 or 410; other members without an ETag are
    // skipped.
    if (d.status == 404 || d.status == 410)
      out->removed.push_back(href);
    else if (etag)
      out->resources.push_back({href, etag->text});
  }
  return true;
}

// Cheapest first: a sync token is used directly; else one probe, a full sync report when offered,
// a ctag comparison, and last the full listing. Each path returns a token leading the next call
// back to the same path.
CalDavChanges CalDavClient::Changes(const std::string& token) {
  CalDavChanges changes;
  bool expired = false;
  if (token.rfind(kSyncPrefix, 0) == 0) {
    if (SyncReport(token.substr(kSyncPrefix.size()), &changes, &expired)) return changes;
    // Example: "sync abc" refused as expired sets expired, and the report from "" returns every
    // event with full true.
    if (expired && SyncReport("", &changes, &expired)) return changes;
  }
  std::string ctag;
  bool syncCollection = false;
  if (token != kListing) {
    Probe(&ctag, &syncCollection);
    // A report without a token is dropped; the listing below then resets changes.
    if (syncCollection && SyncReport("", &changes, &expired) && !changes.token.empty())
      return changes;
  }
  // Same ctag: nothing changed and the probe was the only request.
  if (token.rfind(kCtagPrefix, 0) == 0 && !ctag.empty() &&
      token.substr(kCtagPrefix.size()) == ctag) {
    changes.full = false;
    changes.resources.clear();
    changes.removed.clear();
    changes.token = token;
    return changes;
  }
  changes = CalDavChanges();
  changes.resources = List(&ctag);
  changes.token = ctag.empty() ? kListing : kCtagPrefix + ctag;
  return changes;
}

// Reply entries are matched to out's new entries by decoded path. Entries are appended only after
// a 207, so a failed or refused request leaves out unchanged for Fetch to retry.
bool CalDavClient::Multiget(const std::vector<std::string>& hrefs, std::vector<CalDavEvent>& out) {
  const std::string& url = m_account.url;
  std::vector<std::string> paths;
  std::map<std::string, size_t> asked;  // decoded path: index in out
  for (const std::string& href : hrefs) paths.push_back(UrlPart(href, CURLUPART_PATH));
  const Response r = Request("REPORT", url, {"Depth: 1", kXml}, MultigetRequest(paths));
  if (r.status == 401 || r.status == 404) Check(r, url);
  if (r.status != 207) return false;
  for (const std::string& href : hrefs) {
    asked[Decoded(href)] = out.size();
    out.push_back({href, {}, {}, false, false});
  }
  std::set<size_t> gone;  // those the reply says are not there
  for (const DavResponse& d : ParseMultistatus(r.body, url)) {
    // Reply hrefs may be relative or escaped otherwise, so both sides are compared decoded;
    // unasked hrefs are ignored.
    const auto at = asked.find(Decoded(Resolve(r.url, d.href)));
    if (at == asked.end()) continue;
    const DavProp* data = Find(d, kCalDav, "calendar-data");
    if (!data) {
      if (d.status == 404 || d.status == 410) gone.insert(at->second);
      continue;
    }
    CalDavEvent& event = out[at->second];
    const DavProp* etag = Find(d, kDav, "getetag");
    event.etag = etag ? etag->text : "";
    event.body = data->text;
    event.found = true;
  }
  // An event the reply leaves out, or names without its data, is asked for
  // alone: taken for gone, it would be forgotten until it changes again.
  for (const auto& [path, i] : asked) {
    CalDavEvent& event = out[i];
    if (event.found || gone.count(i)) continue;
    try {
      // Other CalDavErrors from Get propagate out of GetMany.
      event.found = Get(event.href, &event.body, &event.etag);
    } catch (const CalDavTooLarge&) {
      event.tooLarge = true;
    }
  }
  return true;
}

void CalDavClient::Fetch(const std::vector<std::string>& hrefs, std::vector<CalDavEvent>& out,
                         bool& multiget) {
  // multiget is shared by all of GetMany's batches: once the report is refused, every later batch
  // goes by GET.
  try {
    if (multiget && Multiget(hrefs, out)) return;
  } catch (const CalDavTooLarge&) {
    if (hrefs.size() == 1) {
      out.push_back({hrefs[0], {}, {}, false, true});
      return;
    }
    // Example: 100 hrefs whose reply is too large go as 50 and 50, then 25s as needed; the halves
    // append in order.
    const auto half = hrefs.begin() + static_cast<std::ptrdiff_t>(hrefs.size() / 2);
    Fetch({hrefs.begin(), half}, out, multiget);
    Fetch({half, hrefs.end()}, out, multiget);
    return;
  }
  multiget = false;
  for (const std::string& href : hrefs) {
    CalDavEvent event{href, {}, {}, false, false};
    try {
      event.found = Get(href, &event.body, &event.etag);
    } catch (const CalDavTooLarge&) {
      event.tooLarge = true;
    }
    out.push_back(std::move(event));
  }
}

std::vector<CalDavEvent> CalDavClient::GetMany(const std::vector<std::string>& hrefs) {
  std::vector<CalDavEvent> events;
  bool multiget = true;
  // Example: 250 hrefs go as 0-99, 100-199 and 200-249, appended in order.
  for (size_t from = 0; from < hrefs.size(); from += kCalDavMultigetBatch)
    Fetch({hrefs.begin() + static_cast<std::ptrdiff_t>(from),
           hrefs.begin() +
               static_cast<std::ptrdiff_t>(std::min(hrefs.size(), from + kCalDavMultigetBatch))},
          events, multiget);
  return events;
}
