// Passwords and session cookies. Passwords are kept only as Argon2id hashes
// made by libsodium (crypto_pwhash_str, its "interactive" cost); a session
// cookie is 256 random bits and the server keeps only its SHA-256, so a copy
// of the database signs nobody in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qvox::server {

inline constexpr std::size_t kMinPasswordLength = 10;

// Throws std::runtime_error when libsodium cannot start or hashing fails (out of memory).
std::string hashPassword(std::string_view password);
bool passwordMatches(const std::string& hash, std::string_view password);
// Spends the time of a check against a hash, for a name that has none, so
// that a wrong name and a wrong password take about as long.
void spendPasswordCheck(std::string_view password);

// The bytes in lower-case hex digits, two a byte.
std::string hex(const unsigned char* bytes, std::size_t size);

// 64 lower-case hex digits from the operating system's random source.
std::string newSessionSecret();
// The stored form of a session cookie: SHA-256, in hex.
std::string sessionHash(std::string_view secret);
// Whether text has the shape of a session secret.
bool isSessionShape(std::string_view text) noexcept;

}  // namespace qvox::server
