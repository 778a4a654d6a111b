// Wipe-to-zero: the rule that trims a sale bill's amount (the sum of its line amounts)
// before the bill discount. Two sources decide it:
//
//  1. SYSCONFIG WIPETOZEROEX of the client configuration, when not empty: a JSON array of
//     rules {"disamount": threshold, "wipeamount": amount wiped} (numbers or number texts).
//     The chosen rule is the one with the largest threshold not above the amount (the first
//     of equal ones). With exactly one rule and a threshold above 0, every full threshold
//     wipes once: A - floor(A / T) x W (the quotient taken in single precision); otherwise
//     the chosen rule's W is wiped once. No rule fits: A unchanged.
//  2. Else the shop setting WIPETOZERO (default "3" in the catering "RUV" and optical "OKT"
//     editions, "0" in the others):
//       "" or "5" unchanged        "0" tenths, halves up     "1" tenths, rounded up
//       "2" cents dropped          "3" whole units as printf rounds them
//       "4" whole units, fraction dropped                     anything else as "2"
//     A x 10 and A x 100 are taken in single precision before rounding, so 12.3 stays 12.3.
//
// Results are amounts to the cent ("%.02lf"). The pure functions take the configuration as
// arguments; WipeToZero reads it. A WIPETOZEROEX that is not a JSON array of rules is
// ignored (logged once per call) and the shop setting decides.
#pragma once

#include <string>
#include <vector>

namespace CCustomerBLL {

struct WipeRule {
  double threshold = 0;  // "disamount"
  double wipe = 0;       // "wipeamount"
};

// The rules of a WIPETOZEROEX text; false for text that is not a JSON array of objects.
bool ParseWipeRules(const std::string& text, std::vector<WipeRule>& rules);
double WipeByRules(double amount, const std::vector<WipeRule>& rules);
double WipeBySetting(double amount, const std::string& setting);
// The WIPETOZERO default of an edition (_VEKSOFTVER).
std::string DefaultWipeSetting(const std::string& edition);

// The rule as the shop has configured it.
double WipeToZero(double amount);

}  // namespace CCustomerBLL
