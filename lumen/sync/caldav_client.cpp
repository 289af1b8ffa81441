#include "lumen/sync/caldav_client.h"

#include <algorithm>
#include <cstring>
#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>

namespace {

constexpr const char* kDav = "DAV:";
constexpr const char* kCalDav = "urn:ietf:params:xml:ns:caldav";
constexpr const char* kCalServer = "http://calendarserver.org/ns/";
constexpr long kConnectSeconds = 15;
constexpr long kLowSpeedSeconds = 60;  // below 1 byte/s this long: given up

// One <response> of a multistatus: its href and the properties found (200).
struct DavProp {
  std::string text;                // the text content
  std::vector<std::string> hrefs;  // <href> children
  std::vector<std::string> kinds;  // the child elements, "ns local"
  std::vector<std::string> comps;  // <comp name="...">
};
struct DavResponse {
  std::string href;
  std::map<std::string, DavProp> props;  // "ns local"
};

bool Is(const xmlNode* n, const char* ns, const char* name) {
  return n->type == XML_ELEMENT_NODE && n->ns && n->ns->href &&
         std::strcmp(reinterpret_cast<const char*>(n->ns->href), ns) == 0 &&
         std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

std::string Key(const xmlNode* n) {
  const char* ns = n->ns && n->ns->href ? reinterpret_cast<const char*>(n->ns->href) : "";
  return std::string(ns) + " " + reinterpret_cast<const char*>(n->name);
}

std::string Text(const xmlNode* n) {
  xmlChar* content = xmlNodeGetContent(n);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The responses of a 207 Multi-Status body; CalDavError when it is no such XML.
std::vector<DavResponse> ParseMultistatus(const std::string& body, const std::string& url) {
  std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> doc(
      xmlReadMemory(body.data(), static_cast<int>(std::min<size_t>(body.size(), INT32_MAX)),
                    url.c_str(), nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeDoc);
  const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!root || !Is(root, kDav, "multistatus"))
    throw CalDavError("the server's reply from " + url + " is no WebDAV multistatus XML");
  std::vector<DavResponse> responses;
  for (const xmlNode* r = root->children; r; r = r->next) {
    if (!Is(r, kDav, "response")) continue;
    DavResponse response;
    for (const xmlNode* c = r->children; c; c = c->next) {
      if (Is(c, kDav, "href")) response.href = Text(c);
      if (!Is(c, kDav, "propstat")) continue;
      const xmlNode* prop = nullptr;
      bool ok = false;
      for (const xmlNode* p = c->children; p; p = p->next) {
        if (Is(p, kDav, "prop")) prop = p;
        if (Is(p, kDav, "status")) ok = Text(p).find(" 200") != std::string::npos;
      }
      if (!ok || !prop) continue;
      for (const xmlNode* p = prop->children; p; p = p->next) {
        if (p->type != XML_ELEMENT_NODE) continue;
        DavProp value;
        value.text = Text(p);
        for (const xmlNode* k = p->children; k; k = k->next) {
          if (k->type != XML_ELEMENT_NODE) continue;
          value.kinds.push_back(Key(k));
          if (Is(k, kDav, "href")) value.hrefs.push_back(Text(k));
          if (Is(k, kCalDav, "comp"))
            if (xmlChar* name = xmlGetProp(k, reinterpret_cast<const xmlChar*>("name"))) {
              value.comps.emplace_back(reinterpret_cast<const char*>(name));
              xmlFree(name);
            }
        }
        response.props[Key(p)] = value;
      }
    }
    if (!response.href.empty()) responses.push_back(response);
  }
  return responses;
}

const DavProp* Find(const DavResponse& r, const char* ns, const char* name) {
  const auto at = r.props.find(std::string(ns) + " " + name);
  return at == r.props.end() ? nullptr : &at->second;
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const size_t n = size * count;
  if (body->size() + n > kCalDavMaxResponseBytes) return 0;  // too large: the transfer fails
  body->append(data, n);
  return n;
}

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

// The URL's part, "" when it has none or is no URL.
std::string UrlPart(const std::string& url, CURLUPart part) {
  CURLU* u = curl_url();
  std::string result;
  char* value = nullptr;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(u, part, &value, 0) == CURLUE_OK && value)
    result = value;
  curl_free(value);
  curl_url_cleanup(u);
  return result;
}

std::string PathOf(const std::string& url) {
  std::string path = UrlPart(url, CURLUPART_PATH);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

const char* kPropfindCalendars =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop>"
    "<d:resourcetype/><d:displayname/><d:current-user-principal/>"
    "<c:calendar-home-set/><c:supported-calendar-component-set/></d:prop></d:propfind>";
const char* kPropfindEtags =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:cs=\"http://calendarserver.org/ns/\"><d:prop>"
    "<d:resourcetype/><d:getetag/><cs:getctag/><d:sync-token/></d:prop></d:propfind>";

}  // namespace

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
  curl_global_init(CURL_GLOBAL_DEFAULT);
  m_curl = curl_easy_init();
  if (!m_curl) throw CalDavError("libcurl could not be started");
}

CalDavClient::~CalDavClient() { curl_easy_cleanup(static_cast<CURL*>(m_curl)); }

CalDavClient::Response CalDavClient::Request(const std::string& method, const std::string& url,
                                             const std::vector<std::string>& headers,
                                             const std::string& body) {
  CURL* curl = static_cast<CURL*>(m_curl);
  curl_easy_reset(curl);
  Response r;
  curl_slist* list = nullptr;
  for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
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
      throw CalDavError("the server at " + host + " sent a reply larger than " +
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
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  char* effective = nullptr;
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
  r.url = effective ? effective : url;
  return r;
}

void CalDavClient::Check(const Response& r, const std::string& url,
                         std::vector<long> allowed) const {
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
    if (!type || !Has(type->kinds, std::string(kCalDav) + " calendar")) continue;
    const DavProp* comps = Find(d, kCalDav, "supported-calendar-component-set");
    if (comps && !comps->comps.empty() && !Has(comps->comps, "VEVENT")) continue;
    const DavProp* name = Find(d, kDav, "displayname");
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
  if (r.status == 207) {
    for (const DavResponse& d : ParseMultistatus(r.body, url)) {
      const DavProp* type = Find(d, kDav, "resourcetype");
      if (type && Has(type->kinds, std::string(kCalDav) + " calendar")) {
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
  return CalendarsAt(home, 1);
}

std::vector<CalDavResource> CalDavClient::List(std::string* ctag) {
  const std::string& url = m_account.url;
  const Response r =
      Request("PROPFIND", url, {"Depth: 1", "Content-Type: application/xml; charset=utf-8"},
              kPropfindEtags);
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
  if (r.status == 404 || r.status == 410) return false;
  Check(r, href);
  *body = std::move(r.body);
  *etag = r.etag;
  return true;
}

bool CalDavClient::Put(const std::string& href, const std::string& body, const std::string& ifMatch,
                       std::string* etag) {
  const Response r = Request("PUT", href,
                             {"Content-Type: text/calendar; charset=utf-8",
                              ifMatch.empty() ? "If-None-Match: *" : "If-Match: " + ifMatch},
                             body);
  if (r.status == 412) return false;
  Check(r, href);
  *etag = r.etag;
  return true;
}

bool CalDavClient::Delete(const std::string& href, const std::string& ifMatch) {
  const Response r = Request("DELETE", href, {"If-Match: " + ifMatch}, {});
  if (r.status == 412) return false;
  if (r.status == 404 || r.status == 410) return true;
  Check(r, href);
  return true;
}

std::string CalDavClient::HrefFor(const std::string& uid) const {
  CURL* curl = static_cast<CURL*>(m_curl);
  char* escaped = curl_easy_escape(curl, uid.c_str(), static_cast<int>(uid.size()));
  const std::string name = escaped ? escaped : "event";
  curl_free(escaped);
  std::string base = m_account.url;
  if (base.empty() || base.back() != '/') base += '/';
  return base + name + ".ics";
}
