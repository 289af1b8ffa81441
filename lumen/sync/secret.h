// The account's password in the desktop's Secret Service (libsecret), by
// server URL and user name.
#pragma once

#include <string>

// "" or why it could not be stored.
std::string StoreSecret(const std::string& url, const std::string& user,
                        const std::string& password);
// False with *error set when there is none or the service cannot be asked.
bool LookupSecret(const std::string& url, const std::string& user, std::string* password,
                  std::string* error);
