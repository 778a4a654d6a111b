/*
 * Checks the wipe-to-zero functions against fixed tables: rule choice and repeated wiping in
 * WipeByRules, each WIPETOZERO code in WipeBySetting, and what ParseWipeRules accepts and refuses.
 * The last test runs WipeToZero against a test home, changing the edition, the shop setting and
 * the client configuration step by step. Each step depends on the state left by the ones before
 * it.
 */
#include "sales/wipe_zero.h"

#include <gtest/gtest.h>

#include "data/settings.h"
#include "testing/test_home.h"

using namespace CCustomerBLL;

namespace {

// Each case is checked with EXPECT_DOUBLE_EQ, and the amount is streamed into the failure message
// so a failing row can be found.
TEST(WipeToZero, RulesTakeTheLargestThresholdNotAboveTheAmount) {
  const std::vector<WipeRule> one{{100, 5}};
  const std::vector<WipeRule> two{{100, 5}, {200, 12}};
  const std::vector<WipeRule> same{{100, 5}, {100, 9}};
  // With threshold 0, the single-rule repeat branch is skipped because the threshold is not above
  // 0. So 12.34 loses one 0.5 and gives 11.84.
  const std::vector<WipeRule> zero{{0, 0.5}};
  struct {
    const std::vector<WipeRule>* rules;
    double amount, want;
  } cases[] = {
      {&one, 250, 240},     // every full 100 wipes 5
      {&one, 99, 99},       // no rule fits
      {&one, 100, 95},      {&one, 1000, 950},
      {&two, 250, 238},     // one wipe of the 200 rule
      {&two, 150, 145},     {&two, 99.99, 99.99},
      {&same, 120, 115},    // equal thresholds: the first
      {&zero, 12.34, 11.84},  // a single rule of threshold 0 wipes once
      {&one, -50, -50},
  };
  // In the two-rule cases only one wipe happens: 250 picks the 200/12 rule and gives 238. 150
  // picks 100/5 and gives 145.
  for (auto& c : cases)
    EXPECT_DOUBLE_EQ(c.want, WipeByRules(c.amount, *c.rules)) << c.amount;
}

// The codes are run at amounts near the rounding edges. For "3", 12.5 is expected to give 12 and
// 12.51 to give 13. The "9" row shows an unknown code behaves like "2".
TEST(WipeToZero, SettingValuesAsTheTableSays) {
  struct {
    const char* setting;
    double amount, want;
  } cases[] = {
      {"0", 12.36, 12.4}, {"0", 12.34, 12.3}, {"0", 12.35, 12.4},
      {"1", 12.31, 12.4}, {"1", 12.3, 12.3},  // single precision keeps 12.3 from rising
      {"2", 12.39, 12.3}, {"2", 12.3, 12.3},
      {"3", 12.49, 12},   {"3", 12.51, 13},   {"3", 12.5, 12},  // printf rounds halves to even
      {"4", 12.99, 12},   {"4", 7.5, 7},
      {"", 12.34, 12.34}, {"5", 12.34, 12.34},
      {"9", 12.39, 12.3},  // unknown: as "2"
  };
  for (auto& c : cases)
    EXPECT_DOUBLE_EQ(c.want, WipeBySetting(c.amount, c.setting)) << c.setting << " " << c.amount;
}

// Number texts are accepted ("100" reads as 100), and a missing "wipeamount" reads as 0. A bare
// object, an array of non-objects and text that is not JSON are all refused.
TEST(WipeToZero, ParsesRulesAndRefusesOtherText) {
  std::vector<WipeRule> rules;
  ASSERT_TRUE(ParseWipeRules(R"([{"disamount":"100","wipeamount":5},{"disamount":200}])", rules));
  ASSERT_EQ(2u, rules.size());
  EXPECT_DOUBLE_EQ(100, rules[0].threshold);
  EXPECT_DOUBLE_EQ(5, rules[0].wipe);
  EXPECT_DOUBLE_EQ(0, rules[1].wipe);
  EXPECT_FALSE(ParseWipeRules("{\"disamount\":1}", rules));
  EXPECT_FALSE(ParseWipeRules("[1,2]", rules));
  EXPECT_FALSE(ParseWipeRules("not json", rules));
}

// The fixture supplies the database handle db_ and the runtime and client configuration setters
// used below.
class WipeConfigTest : public VekTestHome {};

// The order matters. With edition "PLM" the default is "0", so 12.36 gives 12.4. "RUV" switches to
// "3". An explicit WIPETOZERO "2" then overrides the edition default. A one-rule WIPETOZEROEX with
// rule 10/1 wipes floor(1.236) = 1, giving 11.36. Broken text falls back to "2".
TEST_F(WipeConfigTest, ClientRulesFirstThenTheShopSettingByEdition) {
  SetRuntime("_VEKSOFTVER", "PLM");
  EXPECT_DOUBLE_EQ(12.4, WipeToZero(12.36));  // default "0"
  SetRuntime("_VEKSOFTVER", "RUV");
  EXPECT_DOUBLE_EQ(12, WipeToZero(12.36));  // catering default "3"
  CVekDataCommon::SetSysSetting(*db_, "WIPETOZERO", "2");
  EXPECT_DOUBLE_EQ(12.3, WipeToZero(12.36));
  SetClientIni("SYSCONFIG", "WIPETOZEROEX", R"([{"disamount":10,"wipeamount":1}])");
  EXPECT_DOUBLE_EQ(11.36, WipeToZero(12.36));
  SetClientIni("SYSCONFIG", "WIPETOZEROEX", "broken");  // ignored: the setting decides
  EXPECT_DOUBLE_EQ(12.3, WipeToZero(12.36));
}

}  // namespace
