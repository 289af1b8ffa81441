// The WebDAV replies a CalDAV client reads (RFC 4918 multistatus, RFC 6578
// sync tokens, precondition errors), through libxml2, and the parts of URLs.
#pragma once

#include <curl/curl.h>
#include <map>
#include <string>
#include <vector>

constexpr const char* kDav = "DAV:";
constexpr const char* kCalDav = "urn:ietf:params:xml:ns:caldav";
constexpr const char* kCalServer = "http://calendarserver.org/ns/";

// A property of a <response> found with status 200.
struct DavProp {
  std::string text;                      // the text content
  std::vector<std::string> hrefs;        // <href> children
  std::vector<std::string> kinds;        // the child elements, "ns local"
  std::vector<std::string> comps;        // <comp name="...">
  std::vector<std::string> descendants;  // every element below it, "ns local"
};
// One <response> of a multistatus: its href, its own status (a member gone
// from a sync report: 404; 0 without) and the properties found.
struct DavResponse {
  std::string href;
  long status = 0;
  std::map<std::string, DavProp> props;  // "ns local"
};

// The responses of a 207 Multi-Status body, and in *syncToken its
// <sync-token> when it has one; CalDavError when it is no such XML.
std::vector<DavResponse> ParseMultistatus(const std::string& body, const std::string& url,
                                          std::string* syncToken = nullptr);
const DavProp* Find(const DavResponse& r, const char* ns, const char* name);
bool Has(const std::vector<std::string>& v, const std::string& s);
// Whether body is a DAV:error naming the precondition ns name.
bool IsDavError(const std::string& body, const char* ns, const char* name);

// The bodies of a sync-collection REPORT from token ("" for all, RFC 6578)
// asking for the ETags, and of a calendar-multiget REPORT of the events at
// paths asking for their ETags and data (RFC 4791 7.9).
std::string SyncCollectionRequest(const std::string& token);
std::string MultigetRequest(const std::vector<std::string>& paths);

// The URL's part, "" when it has none or is no URL.
std::string UrlPart(const std::string& url, CURLUPart part);
// Its path without a trailing slash.
std::string PathOf(const std::string& url);
