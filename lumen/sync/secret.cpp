/*
 * Keeps and finds the sync password with libsecret's blocking calls, keyed by url and user
 * attributes under one schema. GError failures become messages for the user.
 */
#include "lumen/sync/secret.h"

#include <libsecret/secret.h>

namespace {

// A single static schema serves both store and lookup, so they match items by the same name and
// attributes. The nullptr entry ends the attribute list.
const SecretSchema* Schema() {
  static const SecretSchema schema = {"org.lumen-almanac.Sync",
                                      SECRET_SCHEMA_NONE,
                                      {{"url", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// Copies the message and frees the GError, so the caller must not use it afterwards. A null error
// gives "unknown error".
std::string Take(GError* error) {
  const std::string message = error && error->message ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

}  // namespace

std::string StoreSecret(const std::string& url, const std::string& user,
                        const std::string& password) {
  GError* error = nullptr;
  const std::string label = "Lumen Almanac calendar " + user + " at " + url;
  // The attribute name/value pairs after &error end with nullptr.
  if (!secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                  password.c_str(), nullptr, &error, "url", url.c_str(), "user",
                                  user.c_str(), nullptr))
    return "the password could not be kept in the Secret Service: " + Take(error);
  return {};
}

bool LookupSecret(const std::string& url, const std::string& user, std::string* password,
                  std::string* error) {
  GError* failure = nullptr;
  gchar* found = secret_password_lookup_sync(Schema(), nullptr, &failure, "url", url.c_str(),
                                             "user", user.c_str(), nullptr);
  // The failure is checked first because a null result means either an error or no stored
  // password.
  if (failure) {
    *error = "the Secret Service could not be asked for the password: " + Take(failure);
    return false;
  }
  if (!found) {
    *error = "no password is stored for " + user + " at " + url + "; run 'lumen sync setup'";
    return false;
  }
  *password = found;
  // The string is copied into *password before libsecret's buffer is freed.
  secret_password_free(found);
  return true;
}
