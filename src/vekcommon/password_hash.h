// CPasswordHash: log-in passwords stored as salted hashes (libsodium's Argon2id string
// format, which carries its own salt and cost). Used by the host's log-in and by the
// till when it checks a manager's password. Thread-safe.
#pragma once

#include <string>

class CPasswordHash {
 public:
  // The text to store for a password; "" when hashing failed.
  static std::string Hash(const std::string& password);
  // True when the password matches a stored hash. An empty or malformed stored text
  // never matches.
  static bool Verify(const std::string& password, const std::string& stored);
};
