/*
 * Random material from libsodium: bearer tokens, their SHA-256 hex hashes for storage and lookup,
 * version-4 UUID-form ids and readable random passwords.
 */
#include "auth/tokens.hpp"

#include <sodium.h>

#include <array>

namespace terralux::server::auth {

std::string randomToken() {
  std::array<unsigned char, 32> bytes;
  randombytes_buf(bytes.data(), bytes.size());
  // 32 bytes give 43 URL-safe characters without padding, and the macro's size includes the
  // terminating NUL.
  char out[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(out, sizeof out, bytes.data(), bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return out;
}

std::string hashToken(const std::string& token) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest;
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(token.data()), token.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  // 64 hex characters plus the NUL.
  sodium_bin2hex(hex, sizeof hex, digest.data(), digest.size());
  return hex;
}

std::string newId() {
  std::array<unsigned char, 16> b;
  randombytes_buf(b.data(), b.size());
  // Sets the version nibble to 4 and the variant bits to 10, then groups the 32 hex digits as
  // 8-4-4-4-12.
  b[6] = (b[6] & 0x0F) | 0x40;
  b[8] = (b[8] & 0x3F) | 0x80;
  char hex[33];
  sodium_bin2hex(hex, sizeof hex, b.data(), b.size());
  std::string h(hex);
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

std::string randomPassword() {
  // 56 characters, leaving out look-alikes such as l, o, I, O, 0 and 1. sizeof minus one skips the
  // NUL, and randombytes_uniform picks without modulo bias.
  static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string out;
  for (int i = 0; i < 16; ++i) out += alphabet[randombytes_uniform(sizeof alphabet - 1)];
  return out;
}

}  // namespace terralux::server::auth
