// A CalDAV client (RFC 4791) over libcurl and libxml2: finding the calendar
// collection, listing its events' ETags, reading, writing and deleting them.
#pragma once

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// A request that failed; what() names what failed ("server unreachable",
// "the server refused the user name or password (401)").
class CalDavError : public std::runtime_error {
public:
  CalDavError(const std::string& what, long status = 0)
      : std::runtime_error(what), m_status(status) {}
  long Status() const { return m_status; }

private:
  long m_status;
};

// A reply larger than kCalDavMaxResponseBytes.
class CalDavTooLarge : public CalDavError {
public:
  using CalDavError::CalDavError;
};

struct CalDavAccount {
  std::string url;  // the collection (or, for discovery, the server)
  std::string user;
  std::string password;
  bool insecureHttp = false;  // http:// to other than a loopback address
};

// A calendar collection found by discovery.
struct CalDavCalendar {
  std::string url;
  std::string displayName;
};

// An event resource of the collection.
struct CalDavResource {
  std::string href;  // the absolute URL
  std::string etag;
};

// What changed in the collection since a sync token.
struct CalDavChanges {
  // resources holds every event of the collection; else the events changed
  // since the token, and removed those gone.
  bool full = true;
  std::vector<CalDavResource> resources;
  std::vector<std::string> removed;
  // What to give Changes next time ("" when the server offers nothing that
  // tells a change).
  std::string token;
};

// An event read by Get or GetMany.
struct CalDavEvent {
  std::string href, etag, body;
  bool found = false;     // else gone meanwhile, or
  bool tooLarge = false;  // larger alone than a reply may be
};

// The most one response may hold.
constexpr size_t kCalDavMaxResponseBytes = 64u << 20;
// The events one calendar-multiget asks for.
constexpr size_t kCalDavMultigetBatch = 100;
constexpr long kCalDavMaxRedirects = 5;

class CalDavClient {
public:
  // CalDavError when the URL is no http(s) URL, or http:// to a host that
  // is no loopback address without account.insecureHttp.
  explicit CalDavClient(const CalDavAccount& account);
  ~CalDavClient();
  CalDavClient(const CalDavClient&) = delete;
  CalDavClient& operator=(const CalDavClient&) = delete;

  // The calendars that take events under the account's URL: the URL itself
  // when it is one, else those of the user's calendar home (RFC 6764 and
  // RFC 4791 discovery).
  std::vector<CalDavCalendar> Discover();

  // The collection's resources with their ETags (one PROPFIND); *ctag gets
  // the collection's getctag or sync-token ("" without).
  std::vector<CalDavResource> List(std::string* ctag);
  // What changed since token (Changes' token of the last sync, "" the
  // first time), in one request when nothing did: a sync-collection REPORT
  // (RFC 6578) where the collection offers it, else a Depth 0 PROPFIND of
  // its getctag or sync-token, else the listing of every ETag. An expired
  // sync token gives the whole collection.
  CalDavChanges Changes(const std::string& token);
  // The resource's body and ETag; false when it is gone (404).
  bool Get(const std::string& href, std::string* body, std::string* etag);
  // The events at hrefs, in their order, by calendar-multiget REPORTs
  // (RFC 4791 7.9) of kCalDavMultigetBatch each, a batch whose reply is too
  // large asked for in halves; one GET each where the server has no such
  // report.
  std::vector<CalDavEvent> GetMany(const std::vector<std::string>& hrefs);

  // Writes a resource: with ifMatch (its ETag) over the one there, else
  // only when none is there (If-None-Match: *). False on 412 (the resource
  // changed or appeared meanwhile). *etag gets the new ETag when the
  // server tells it ("" else).
  bool Put(const std::string& href, const std::string& body, const std::string& ifMatch,
           std::string* etag);
  // Deletes with If-Match; false on 412, true when deleted or gone.
  bool Delete(const std::string& href, const std::string& ifMatch);
  // The URL a new event with uid gets in the collection.
  std::string HrefFor(const std::string& uid) const;
  // The number of requests made that may write (PUT, DELETE).
  int Writes() const { return m_writes; }

private:
  struct Response {
    long status = 0;
    std::string body;
    std::string etag;
    std::string url;  // the URL that answered, after redirects
  };
  Response Request(const std::string& method, const std::string& url,
                   const std::vector<std::string>& headers, const std::string& body);
  // Fails with the status's message unless it is 2xx (or one of allowed).
  void Check(const Response& r, const std::string& url, std::vector<long> allowed = {}) const;
  std::string Resolve(const std::string& base, const std::string& href) const;
  std::vector<CalDavCalendar> CalendarsAt(const std::string& url, int depth);
  // The sync-collection REPORT from token ("" for all): false when the
  // server has no such report; *expired when it refuses the token.
  bool SyncReport(const std::string& token, CalDavChanges* out, bool* expired);
  // The collection's own properties (Depth 0): its getctag or sync-token,
  // and whether it offers sync-collection.
  void Probe(std::string* ctag, bool* syncCollection);
  bool Multiget(const std::vector<std::string>& hrefs, std::vector<CalDavEvent>& out);
  void Fetch(const std::vector<std::string>& hrefs, std::vector<CalDavEvent>& out, bool& multiget);

  CalDavAccount m_account;
  void* m_curl = nullptr;
  int m_writes = 0;
};

// Whether host (a URL's host part) is a loopback address.
bool IsLoopbackHost(const std::string& host);
