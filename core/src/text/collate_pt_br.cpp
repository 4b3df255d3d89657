/*
 * Compares and sorts strings in Brazilian Portuguese collation order. It uses a per-thread ICU
 * collator created on first use, and falls back to plain byte comparison when the collator cannot
 * be created or a comparison fails.
 */
#include "terralux/text/collate_pt_br.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <memory>

namespace terralux::text {

namespace {

// A collator is not safe to share between threads while comparing; one per thread.
icu::Collator* threadCollator() {
  // The lambda runs once per thread. A failed creation stores null, which stays for that thread's
  // lifetime, so each later call uses byte order.
  thread_local std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(
        icu::Collator::createInstance(icu::Locale("pt", "BR"), status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return collator.get();
}

}  // namespace

int compararPtBr(const std::string& a, const std::string& b) {
  icu::Collator* collator = threadCollator();
  if (!collator) return a.compare(b);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result =
      collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  if (U_FAILURE(status)) return a.compare(b);
  // The ICU result is -1, 0 or 1 for less, equal or greater.
  return static_cast<int>(result);
}

void ordenarPtBr(std::vector<std::string>& texts) {
  // A stable sort keeps strings that collate as equal in their input order.
  std::stable_sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
    return compararPtBr(a, b) < 0;
  });
}

}  // namespace terralux::text
