/*
 * Speaks CalDAV over the one libcurl handle that a CalDavClient owns. The constructor accepts only
 * http and https, and plain http only to loopback hosts or with insecureHttp. Request resets the
 * handle and sets every option for each call, collects the body and ETag through callbacks, and
 * turns transfer failures into CalDavError or CalDavTooLarge; Check turns HTTP statuses into
 * errors. Discover tries the URL as a calendar, then finds the principal from the URL or the
 * well-known address, then the calendar home, which CalendarsAt lists. Put and Delete send
 * conditional headers and return false on a 412 conflict.
 */
#include "lumen/sync/caldav_client.h"

#include "lumen/sync/dav_xml.h"

#include <algorithm>
#include <cstring>
#include <curl/curl.h>
#include <memory>

namespace {

constexpr long kConnectSeconds = 15;
// Together with CURLOPT_LOW_SPEED_LIMIT of 1, a transfer slower than one byte per second for 60
// seconds fails as a timeout.
constexpr long kLowSpeedSeconds = 60;  // below 1 byte/s this long: given up

// Returning 0 instead of n makes libcurl stop with CURLE_WRITE_ERROR, which Request reports as
// CalDavTooLarge. The cap holds even when the server sends no length.
size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const size_t n = size * count;
  if (body->size() + n > kCalDavMaxResponseBytes) return 0;  // too large: the transfer fails
  body->append(data, n);
  return n;
}

// Called once per header line, including those of redirect responses, so the last ETag seen wins;
// a later response without one leaves it as it was. For example, ETag: "abc" keeps the quotes and
// gives "abc".
size_t CollectHeader(char* data, size_t size, size_t count, void* user) {
  const size_t n = size * count;
  std::string line(data, n);
  if (line.size() > 5 && strncasecmp(line.c_str(), "etag:", 5) == 0) {
    const size_t first = line.find_first_not_of(" \t", 5);
    const size_t last = line.find_last_not_of(" \t\r\n");
    *static_cast<std::string*>(user) =
        first == std::string::npos || last < first ? "" : line.substr(first, last - first + 1);
  }
  return n;
}

// Asks for the five properties that Discover and CalendarsAt read.
const char* kPropfindCalendars =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop>"
    "<d:resourcetype/><d:displayname/><d:current-user-principal/>"
    "<c:calendar-home-set/><c:supported-calendar-component-set/></d:prop></d:propfind>";

}  // namespace

// Only these spellings count; the IPv6 form is given with and without brackets, and any host
// starting with "127." passes.
bool IsLoopbackHost(const std::string& host) {
  return host == "localhost" || host == "[::1]" || host == "::1" || host.rfind("127.", 0) == 0;
}

CalDavClient::CalDavClient(const CalDavAccount& account) : m_account(account) {
  const std::string scheme = UrlPart(account.url, CURLUPART_SCHEME);
  if (scheme != "http" && scheme != "https")
    throw CalDavError("'" + account.url + "' is no http:// or https:// URL");
  if (scheme == "http" && !account.insecureHttp &&
      !IsLoopbackHost(UrlPart(account.url, CURLUPART_HOST)))
    throw CalDavError("'" + account.url +
                      "' is not encrypted (http://); give an https:// URL, or --insecure-http "
                      "to send the password in the clear");
  // Called for each client before its handle is made.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  m_curl = curl_easy_init();
  if (!m_curl) throw CalDavError("libcurl could not be started");
}

CalDavClient::~CalDavClient() { curl_easy_cleanup(static_cast<CURL*>(m_curl)); }

CalDavClient::Response CalDavClient::Request(const std::string& method, const std::string& url,
                                             const std::vector<std::string>& headers,
                                             const std::string& body) {
  CURL* curl = static_cast<CURL*>(m_curl);
  // The reset clears options from the previous request, such as a body or credentials, so none
  // carries over.
  curl_easy_reset(curl);
  Response r;
  curl_slist* list = nullptr;
  for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
  // An empty Expect header stops libcurl from sending Expect: 100-continue and waiting for the
  // server before a body.
  list = curl_slist_append(list, "Expect:");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kCalDavMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR,
                   m_account.insecureHttp ? "http,https" : "https,http");
  // A redirect never takes an https:// account to http://.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR,
                   UrlPart(m_account.url, CURLUPART_SCHEME) == "https" ? "https" : "https,http");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(kCalDavMaxResponseBytes));
  if (!m_account.user.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, m_account.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, m_account.password.c_str());
    // Sent with the first request: one request per question, and http://
    // only to loopback addresses unless the user insisted.
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    // The password goes only to the host it was given for.
    curl_easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
  }
  // A PUT always sends a body with its length set, even an empty one.
  if (!body.empty() || method == "PUT") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &r.etag);
  const CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(list);
  // Counted after the transfer whatever its outcome, before any failure is thrown.
  if (method == "PUT" || method == "DELETE") ++m_writes;
  const std::string host = UrlPart(url, CURLUPART_HOST);
  switch (code) {
    case CURLE_OK:
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
      throw CalDavError("server unreachable: " + host + " (" + curl_easy_strerror(code) + ")");
    case CURLE_TOO_MANY_REDIRECTS:
      throw CalDavError("the server at " + host + " redirects in a loop (more than " +
                        std::to_string(kCalDavMaxRedirects) + " redirects)");
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
      throw CalDavTooLarge("the server at " + host + " sent a reply larger than " +
                           std::to_string(kCalDavMaxResponseBytes >> 20) + " MiB");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
      throw CalDavError("TLS: the connection to " + host + " could not be secured (" +
                        curl_easy_strerror(code) + ")");
    default:
      throw CalDavError("the request to " + host + " failed: " + curl_easy_strerror(code));
  }
  // The status and the URL after redirects; callers resolve hrefs against r.url.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  char* effective = nullptr;
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
  r.url = effective ? effective : url;
  return r;
}

void CalDavClient::Check(const Response& r, const std::string& url,
                         std::vector<long> allowed) const {
  // Any 2xx passes, as does any status in allowed; every other status throws, with the status kept
  // in the error.
  if ((r.status >= 200 && r.status < 300) ||
      std::find(allowed.begin(), allowed.end(), r.status) != allowed.end())
    return;
  const std::string status = std::to_string(r.status);
  switch (r.status) {
    case 401:
      throw CalDavError("the server refused the user name or password (401)", 401);
    case 403:
      throw CalDavError("the server forbids this to the user (403) at " + url, 403);
    case 404:
      throw CalDavError("404: no calendar at " + url, 404);
    case 412:
      throw CalDavError("412: the event at " + url + " changed on the server meanwhile", 412);
    default:
      throw CalDavError("the server answered " + status + " at " + url, r.status);
  }
}

std::string CalDavClient::Resolve(const std::string& base, const std::string& href) const {
  CURLU* u = curl_url();
  std::string result;
  char* value = nullptr;
  if (curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(u, CURLUPART_URL, href.c_str(), 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_URL, &value, 0) == CURLUE_OK && value)
    result = value;
  curl_free(value);
  curl_url_cleanup(u);
  if (result.empty()) throw CalDavError("the server named an unusable address '" + href + "'");
  // The password only goes to the account's own host.
  if (UrlPart(result, CURLUPART_HOST) != UrlPart(base, CURLUPART_HOST))
    throw CalDavError("the server pointed to another host, '" + href + "'");
  return result;
}

std::vector<CalDavCalendar> CalDavClient::CalendarsAt(const std::string& url, int depth) {
  const Response r =
      Request("PROPFIND", url,
              {"Depth: " + std::to_string(depth), "Content-Type: application/xml; charset=utf-8"},
              kPropfindCalendars);
  Check(r, url);
  std::vector<CalDavCalendar> calendars;
  for (const DavResponse& d : ParseMultistatus(r.body, url)) {
    const DavProp* type = Find(d, kDav, "resourcetype");
    // Only collections whose resourcetype includes the CalDAV calendar kind are kept. A collection
    // that lists its components must include VEVENT; one that lists none is kept.
    if (!type || !Has(type->kinds, std::string(kCalDav) + " calendar")) continue;
    const DavProp* comps = Find(d, kCalDav, "supported-calendar-component-set");
    if (comps && !comps->comps.empty() && !Has(comps->comps, "VEVENT")) continue;
    const DavProp* name = Find(d, kDav, "displayname");
    // The href is resolved against the effective URL, so redirects do not break relative hrefs,
    // and Resolve keeps it on the account's host.
    calendars.push_back({Resolve(r.url, d.href), name ? name->text : ""});
  }
  return calendars;
}

std::vector<CalDavCalendar> CalDavClient::Discover() {
  std::string url = m_account.url;
  // The URL itself, when it is a calendar.
  Response r =
      Request("PROPFIND", url, {"Depth: 0", "Content-Type: application/xml; charset=utf-8"},
              kPropfindCalendars);
  std::string principal;
  // 207 is the multistatus answer. Other statuses fall through to the well-known address, except
  // those that the branch below reports.
  if (r.status == 207) {
    for (const DavResponse& d : ParseMultistatus(r.body, url)) {
      const DavProp* type = Find(d, kDav, "resourcetype");
      if (type && Has(type->kinds, std::string(kCalDav) + " calendar")) {
        // The collection is asked again through CalendarsAt, so the calendar and VEVENT filter
        // applies; a collection that the filter rejects goes on to the principal.
        const std::vector<CalDavCalendar> here = CalendarsAt(url, 0);
        if (!here.empty()) return here;
      }
      if (const DavProp* p = Find(d, kDav, "current-user-principal"); p && !p->hrefs.empty())
        principal = Resolve(r.url, p->hrefs[0]);
    }
  } else if (r.status == 401 || (r.status == 404 && PathOf(url) != "/")) {
    Check(r, url);  // a collection that is not there is named, not replaced by another
  }
  if (principal.empty()) {
    // RFC 6764: the server's well-known address.
    const std::string wellKnown = Resolve(url, "/.well-known/caldav");
    r = Request("PROPFIND", wellKnown, {"Depth: 0", "Content-Type: application/xml; charset=utf-8"},
                kPropfindCalendars);
    // Any status other than 207 goes through Check with no extras allowed. A 2xx other than 207
    // passes but finds no principal, and ends in the 404 below.
    if (r.status != 207) Check(r, url, {});
    if (r.status == 207)
      for (const DavResponse& d : ParseMultistatus(r.body, wellKnown))
        if (const DavProp* p = Find(d, kDav, "current-user-principal"); p && !p->hrefs.empty())
          principal = Resolve(r.url, p->hrefs[0]);
  }
  if (principal.empty()) throw CalDavError("404: no calendar at " + url, 404);
  r = Request("PROPFIND", principal, {"Depth: 0", "Content-Type: application/xml; charset=utf-8"},
              kPropfindCalendars);
  Check(r, principal);
  std::string home;
  for (const DavResponse& d : ParseMultistatus(r.body, principal))
    if (const DavProp* p = Find(d, kCalDav, "calendar-home-set"); p && !p->hrefs.empty())
      home = Resolve(r.url, p->hrefs[0]);
  if (home.empty()) throw CalDavError("404: no calendar at " + url + " (no calendar home)", 404);
  // Depth 1 lists the calendar home's children.
  return CalendarsAt(home, 1);
}

bool CalDavClient::Put(const std::string& href, const std::string& body, const std::string& ifMatch,
                       std::string* etag) {
  // With no ETag, If-None-Match: * asks the server to refuse the PUT when the event already
  // exists. With one, If-Match: ETAG asks it to refuse when the event has changed.
  const Response r = Request("PUT", href,
                             {"Content-Type: text/calendar; charset=utf-8",
                              ifMatch.empty() ? "If-None-Match: *" : "If-Match: " + ifMatch},
                             body);
  // On 412, etag is left untouched.
  if (r.status == 412) return false;
  Check(r, href);
  *etag = r.etag;
  return true;
}

bool CalDavClient::Delete(const std::string& href, const std::string& ifMatch) {
  const Response r = Request("DELETE", href, {"If-Match: " + ifMatch}, {});
  if (r.status == 412) return false;
  // An event that is already gone counts as deleted.
  if (r.status == 404 || r.status == 410) return true;
  Check(r, href);
  return true;
}

std::string CalDavClient::HrefFor(const std::string& uid) const {
  CURL* curl = static_cast<CURL*>(m_curl);
  // The uid is percent-escaped, so "a b" becomes a%20b.ics under the account URL; when escaping
  // fails, the name is "event".
  char* escaped = curl_easy_escape(curl, uid.c_str(), static_cast<int>(uid.size()));
  const std::string name = escaped ? escaped : "event";
  curl_free(escaped);
  std::string base = m_account.url;
  // A slash is added when the account URL lacks one, so the name becomes a child of the collection
  // instead of replacing its last segment.
  if (base.empty() || base.back() != '/') base += '/';
  return base + name + ".ics";
}
