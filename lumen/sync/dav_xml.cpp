/*
 * Builds the bodies of the sync-collection and calendar-multiget REPORTs and reads 207 multistatus
 * replies into DavResponse records, plus URL helpers built on libcurl's URL API. Parse backs both
 * the multistatus reader and IsDavError, and each parsed document is freed by its unique_ptr. Only
 * properties inside a propstat whose status is 200 are kept, each stored under a "namespace local"
 * key made by Key, the same form Find builds from its arguments. PathOf strips trailing slashes,
 * so a collection URL with or without one compares equal.
 */
#include "lumen/sync/dav_xml.h"

#include "lumen/sync/caldav_client.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>

namespace {

// Compares the namespace URI, not the prefix, so d:href, D:href or an unprefixed DAV: href all
// match; text and comment nodes never do.
bool Is(const xmlNode* n, const char* ns, const char* name) {
  return n->type == XML_ELEMENT_NODE && n->ns && n->ns->href &&
         std::strcmp(reinterpret_cast<const char*>(n->ns->href), ns) == 0 &&
         std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

// Example: <d:href> gives "DAV: href"; an element with no namespace gives " name", with a leading
// space.
std::string Key(const xmlNode* n) {
  const char* ns = n->ns && n->ns->href ? reinterpret_cast<const char*>(n->ns->href) : "";
  return std::string(ns) + " " + reinterpret_cast<const char*>(n->name);
}

// xmlNodeGetContent joins the text of all descendants; surrounding whitespace is trimmed, so "\n
// x\n" becomes "x" and all-whitespace content becomes "".
std::string Text(const xmlNode* n) {
  xmlChar* content = xmlNodeGetContent(n);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The status code of an HTTP status line ("HTTP/1.1 404 Not Found").
long StatusOf(const std::string& line) {
  // Reads the number after the first space: "HTTP/1.1 404 Not Found" gives 404; a line with no
  // space, or no digits after it, gives 0.
  const size_t space = line.find(' ');
  return space == std::string::npos ? 0 : std::strtol(line.c_str() + space + 1, nullptr, 10);
}

// Depth-first, parents before children, so a report nested under supported-report and report is
// still listed.
void AddDescendants(const xmlNode* n, std::vector<std::string>& out) {
  for (const xmlNode* k = n->children; k; k = k->next)
    if (k->type == XML_ELEMENT_NODE) {
      out.push_back(Key(k));
      AddDescendants(k, out);
    }
}

using Doc = std::unique_ptr<xmlDoc, void (*)(xmlDoc*)>;

// The length is capped because xmlReadMemory takes an int; NONET stops external entities from
// being fetched, and an unparsable body gives a null document that callers test.
Doc Parse(const std::string& body, const std::string& url) {
  return Doc(xmlReadMemory(body.data(), static_cast<int>(std::min<size_t>(body.size(), INT32_MAX)),
                           url.c_str(), nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
             xmlFreeDoc);
}

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

std::string Dump(xmlDoc* doc) {
  xmlChar* text = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(doc, &text, &size, "UTF-8");
  std::string out = text ? std::string(reinterpret_cast<const char*>(text), size) : "";
  xmlFree(text);
  return out;
}

}  // namespace

// A sync-token element is written even for "", which asks for the whole collection; sync-level 1
// asks for direct members only.
std::string SyncCollectionRequest(const std::string& token) {
  const Doc doc(xmlNewDoc(X("1.0")), xmlFreeDoc);
  xmlNode* root = xmlNewNode(nullptr, X("sync-collection"));
  xmlNs* dav = xmlNewNs(root, X(kDav), X("d"));
  xmlSetNs(root, dav);
  xmlDocSetRootElement(doc.get(), root);
  xmlNewTextChild(root, dav, X("sync-token"), X(token.c_str()));
  xmlNewTextChild(root, dav, X("sync-level"), X("1"));
  xmlNewChild(xmlNewChild(root, dav, X("prop"), nullptr), dav, X("getetag"), nullptr);
  return Dump(doc.get());
}

// The root is in the CalDAV namespace, the prop and href elements in DAV:; xmlNewTextChild escapes
// each path.
std::string MultigetRequest(const std::vector<std::string>& paths) {
  const Doc doc(xmlNewDoc(X("1.0")), xmlFreeDoc);
  xmlNode* root = xmlNewNode(nullptr, X("calendar-multiget"));
  xmlNs* cal = xmlNewNs(root, X(kCalDav), X("c"));
  xmlNs* dav = xmlNewNs(root, X(kDav), X("d"));
  xmlSetNs(root, cal);
  xmlDocSetRootElement(doc.get(), root);
  xmlNode* prop = xmlNewChild(root, dav, X("prop"), nullptr);
  xmlNewChild(prop, dav, X("getetag"), nullptr);
  xmlNewChild(prop, cal, X("calendar-data"), nullptr);
  for (const std::string& path : paths) xmlNewTextChild(root, dav, X("href"), X(path.c_str()));
  return Dump(doc.get());
}

std::vector<DavResponse> ParseMultistatus(const std::string& body, const std::string& url,
                                          std::string* syncToken) {
  const Doc doc = Parse(body, url);
  const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!root || !Is(root, kDav, "multistatus"))
    throw CalDavError("the server's reply from " + url + " is no WebDAV multistatus XML");
  std::vector<DavResponse> responses;
  for (const xmlNode* r = root->children; r; r = r->next) {
    // The sync-token is a direct child of multistatus, after the responses, so it is picked up
    // within the same loop.
    if (syncToken && Is(r, kDav, "sync-token")) *syncToken = Text(r);
    if (!Is(r, kDav, "response")) continue;
    DavResponse response;
    for (const xmlNode* c = r->children; c; c = c->next) {
      if (Is(c, kDav, "href")) response.href = Text(c);
      // A status directly under response is the member's own, as a sync report gives for a removed
      // member.
      if (Is(c, kDav, "status")) response.status = StatusOf(Text(c));
      if (!Is(c, kDav, "propstat")) continue;
      const xmlNode* prop = nullptr;
      bool ok = false;
      for (const xmlNode* p = c->children; p; p = p->next) {
        if (Is(p, kDav, "prop")) prop = p;
        // The propstat's status decides: properties reported with 404 (not found) are dropped
        // rather than read as empty.
        if (Is(p, kDav, "status")) ok = StatusOf(Text(p)) == 200;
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
        AddDescendants(p, value.descendants);
        response.props[Key(p)] = value;
      }
    }
    // A response without an href cannot be matched to a resource, so it is left out.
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

// False for a body that is not XML or whose root is not DAV:error; only direct children are
// searched.
bool IsDavError(const std::string& body, const char* ns, const char* name) {
  const Doc doc = Parse(body, "");
  const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!root || !Is(root, kDav, "error")) return false;
  for (const xmlNode* c = root->children; c; c = c->next)
    if (Is(c, ns, name)) return true;
  return false;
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
