/*
 * Password hashing and checking with libsodium's argon2id string format. Both are gated by a
 * process-wide semaphore of two slots, so at most two run at once. A dummy check spends the same
 * work when no account exists.
 */
#include "auth/passwords.hpp"

#include <sodium.h>

#include <semaphore>
#include <stdexcept>

namespace terralux::server::auth {

namespace {

std::counting_semaphore<>& hashSlots() {
  static std::counting_semaphore<> slots(2);
  return slots;
}

// RAII slot that is released on scope exit, including when hashing throws.
struct SlotGuard {
  SlotGuard() { hashSlots().acquire(); }
  ~SlotGuard() { hashSlots().release(); }
};

}  // namespace

std::string hashPassword(const std::string& password) {
  char out[crypto_pwhash_STRBYTES];
  SlotGuard slot;
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("password hashing ran out of memory");
  return out;
}

bool verifyPassword(const std::string& hash, const std::string& password) {
  SlotGuard slot;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void verifyAgainstDummy(const std::string& password) {
  // Hashed once, on first use, with thread-safe static initialisation. Later calls pay only for
  // the verify, whose result is discarded.
  static const std::string dummy = hashPassword("terralux-dummy-password");
  verifyPassword(dummy, password);
}

}  // namespace terralux::server::auth
