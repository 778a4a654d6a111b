/*
 * Works out the amount after wipe-to-zero. WipeToZero reads two sources in order. First comes the
 * client configuration's WIPETOZEROEX rule text, which ParseWipeRules turns into rules for
 * WipeByRules. If that text is empty or will not parse, the shop's WIPETOZERO setting goes to
 * WipeBySetting instead, with a default that depends on the edition. Every path ends in a call to
 * RoundAs, except setting "4", which cuts the printed text.
 */
#include "sales/wipe_zero.h"

#include <cmath>
#include <cstdio>

#include "data/db_read.h"
#include "data/settings.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// Reads a rule value given as a number or as number text. Anything else, a missing key included,
// counts as 0. So a rule with no "wipeamount" wipes nothing.
double Number(const Json::Value& v) {
  if (v.isNumeric()) return v.asDouble();
  if (v.isString()) return CUtil::ToDouble(v.asString());
  return 0;
}

double Cents(double v) { return CUtil::RoundAs(v, 2); }

}  // namespace

// rules is cleared first, so a failed parse never leaves a partial list. An empty array parses as
// true with no rules, and WipeByRules then returns the amount unchanged except for cents.
bool ParseWipeRules(const std::string& text, std::vector<WipeRule>& rules) {
  rules.clear();
  Json::Value doc;
  if (!CJsonHelper::ParseJsonData(text, doc) || !doc.isArray()) return false;
  for (const Json::Value& r : doc) {
    if (!r.isObject()) {
      rules.clear();
      return false;
    }
    rules.push_back({Number(r["disamount"]), Number(r["wipeamount"])});
  }
  return true;
}

// Picks the largest threshold at or below the amount. Because the comparison is strict, the first
// of two equal thresholds wins. A negative amount fits no rule of threshold 0 or above and comes
// back unchanged.
double WipeByRules(double amount, const std::vector<WipeRule>& rules) {
  const WipeRule* chosen = nullptr;
  for (const WipeRule& r : rules)
    if (r.threshold <= amount && (!chosen || r.threshold > chosen->threshold)) chosen = &r;
  if (!chosen) return Cents(amount);
  // The repeat-per-threshold wipe applies only to a single rule with a positive threshold.
  // Example: amount 250 with rule 100/5 gives 250/100 = 2.5, floor 2, so 250 - 10 = 240.
  if (rules.size() == 1 && chosen->threshold > 0) {
    const float times = static_cast<float>(amount / chosen->threshold);
    return Cents(amount - std::floor(times) * chosen->wipe);
  }
  return Cents(amount - chosen->wipe);
}

double WipeBySetting(double amount, const std::string& setting) {
  const std::string s = CUtil::Trim(setting);
  if (s.empty() || s == "5") return Cents(amount);
  // Taking amount x 10 in float drops the double's tiny excess. With 12.3, the "1" case takes the
  // ceiling of 123 instead of something just above 123, so the result stays 12.3 instead of rising
  // to 12.4.
  const float tenths = static_cast<float>(amount * 10);
  if (s == "0") return Cents(std::floor(tenths + 0.5) / 10);
  if (s == "1") return Cents(std::ceil(tenths) / 10);
  if (s == "3") {
    const float cents = static_cast<float>(amount * 100);
    return CUtil::RoundAs(std::floor(cents) / 100, 0);
  }
  if (s == "4") {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", amount);
    std::string text = buf;
    // "%.2f" always ends in a dot and two digits. Cutting the last three characters leaves the
    // whole units with the fraction dropped: 12.99 becomes "12.99", then "12".
    text.resize(text.size() > 3 ? text.size() - 3 : 0);
    return CUtil::ToDouble(text);
  }
  return Cents(std::floor(tenths) / 10);  // "2" and anything else
}

std::string DefaultWipeSetting(const std::string& edition) {
  return edition == "RUV" || edition == "OKT" ? "3" : "0";
}

double WipeToZero(double amount) {
  const std::string ex = CUtil::Trim(CUtil::GetVekClientINIVal("SYSCONFIG", "WIPETOZEROEX", ""));
  // A WIPETOZEROEX that fails to parse is logged on every call, and the shop setting decides.
  if (!ex.empty()) {
    std::vector<WipeRule> rules;
    if (ParseWipeRules(ex, rules)) return WipeByRules(amount, rules);
    CSuperLog::WriteLog("CCustomerBLL::WipeToZero:Error +WIPETOZEROEX is no array of rules", 1,
                        true);
  }
  const std::string def = DefaultWipeSetting(CUtil::GetMemoryValue("_VEKSOFTVER"));
  return WipeBySetting(amount, CVekDataCommon::GetSysSetting(Db(), "WIPETOZERO", def));
}

}  // namespace CCustomerBLL
