// First letters of names through ICU's Han-Latin transliteration. Runs of Chinese
// characters are transliterated together so ICU can use its phrase readings; each
// syllable then gives its initial.
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <memory>
#include <mutex>

#include "platform/debug_output.h"
#include "vekcommon/internal.h"
#include "vekcommon/util.h"

namespace {

// Every transliteration goes through the one shared transliterator, and this lock serialises those
// calls.
std::mutex g_mutex;

icu::Transliterator* HanLatin() {
  // The transliterator is built once, on the first call. If creation fails, that is logged once
  // and the pointer stays null, so after that Chinese runs add no initials.
  static std::unique_ptr<icu::Transliterator> t = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> tr(
        icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) {
      OutputDebugString(std::string("GetFirstLetter: no Han-Latin transliterator: ") +
                        u_errorName(status));
      tr.reset();
    }
    return tr;
  }();
  return t.get();
}

bool IsHan(char32_t cp) {
  UErrorCode status = U_ZERO_ERROR;
  // When the script lookup reports an error, the code point counts as not Han.
  return uscript_getScript(static_cast<UChar32>(cp), &status) == USCRIPT_HAN && U_SUCCESS(status);
}

void AppendInitials(const icu::UnicodeString& run, std::string& out) {
  std::lock_guard<std::mutex> lock(g_mutex);
  icu::Transliterator* t = HanLatin();
  if (!t) return;
  icu::UnicodeString latin(run);
  t->transliterate(latin);
  std::string text;
  latin.toUTF8String(text);
  // A letter is taken only at the start of the text or right after a non-letter. For example,
  // "zhang san" gives Z and S.
  bool atStart = true;
  for (char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Subtracting 32 turns a lower-case ASCII letter into upper case.
    if (letter && atStart) out += static_cast<char>(c >= 'a' ? c - 32 : c);
    atStart = !letter;  // a syllable ends at a space or any other separator
  }
}

}  // namespace

std::string CUtil::GetFirstLetter(const std::string& name) {
  std::string out;
  icu::UnicodeString run;
  size_t pos = 0;
  char32_t cp = 0;
  while (pos < name.size()) {
    const bool valid = vekcommon::NextCodePoint(name, pos, cp);
    if (valid && IsHan(cp)) {
      run.append(static_cast<UChar32>(cp));
      continue;
    }
    // A non-Han code point, or an invalid sequence, ends the current run, so the initials keep the
    // order of the name. For example, "张A三" gives Z, A, S.
    if (!run.isEmpty()) {
      AppendInitials(run, out);
      run.remove();
    }
    if (!valid) continue;
    // ASCII letters are upper-cased and digits are kept. Everything else, such as spaces,
    // punctuation and other scripts, adds nothing.
    if (cp >= 'a' && cp <= 'z') {
      out += static_cast<char>(cp - 32);
    } else if ((cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9')) {
      out += static_cast<char>(cp);
    }
  }
  // This handles a Han run that reaches the end of the name.
  if (!run.isEmpty()) AppendInitials(run, out);
  return out;
}
