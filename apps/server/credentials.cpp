/*
 * Hashes and checks passwords with libsodium, and makes session secrets and the SHA-256 form kept
 * of them. The calls that hash passwords or draw random bytes run startSodium first, which starts
 * the library once per process.
 */
#include "server/credentials.h"

#include <sodium.h>

#include <stdexcept>

namespace qvox::server {
namespace {

void startSodium() {
    // The static runs sodium_init once, even across threads; a failure is kept, so every later
    // call throws again.
    static const bool started = sodium_init() >= 0;
    if (!started) throw std::runtime_error("libsodium cannot start");
}

}  // namespace

std::string hex(const unsigned char* bytes, std::size_t size) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 15]);
    }
    return out;
}

std::string hashPassword(std::string_view password) {
    startSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("cannot hash the password (out of memory)");
    // The buffer holds libsodium's NUL-terminated text carrying the algorithm, cost and salt, so a
    // check needs nothing else.
    return out;
}

bool passwordMatches(const std::string& hash, std::string_view password) {
    startSodium();
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void spendPasswordCheck(std::string_view password) {
    // A hash of the same cost, made once; checking against it fails, in the same time.
    static const std::string decoy = hashPassword("a password nobody has been given");
    (void)passwordMatches(decoy, password);
}

std::string newSessionSecret() {
    startSodium();
    unsigned char bytes[32];
    // 32 bytes give 64 hex digits, the shape isSessionShape accepts.
    randombytes_buf(bytes, sizeof bytes);
    return hex(bytes, sizeof bytes);
}

std::string sessionHash(std::string_view secret) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
    return hex(digest, sizeof digest);
}

bool isSessionShape(std::string_view text) noexcept {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace qvox::server
