// The texts of text messages: size and cost, blanks, signature, numbers, notices.
#include "care/sms_text.h"

#include <gtest/gtest.h>

namespace {

using namespace CareSms;

TEST(SmsText, SizeCountsCharactersNotBytes) {
  struct {
    std::string text;
    int size;
  } cases[] = {{"", 0},
               {std::string(65, 'a'), 1},
               {std::string(66, 'a'), 2},
               {std::string(130, 'a'), 2},
               {[] {
                  std::string s;
                  for (int i = 0; i < 65; ++i) s += "好";
                  return s;
                }(),
                1}};
  // The byte size is printed on failure to tell the cases apart.
  for (const auto& c : cases) EXPECT_EQ(MessageSize(c.text), c.size) << c.text.size();
  EXPECT_EQ(SizeText(std::string(66, 'a')), "（字数66，约2条）");
}

TEST(SmsText, BlanksFillTheirPlaceholdersAndUnfilledOnesAreNamed) {
  Blanks b{"周六", "", "", "", "八折"};
  const std::string tpl = "本店【空白1】会员日，全场【空白5】，【空白1】见！";
  // 【空白1】 appears twice and both copies are replaced.
  EXPECT_EQ(FillBlanks(tpl, b), "本店周六会员日，全场八折，周六见！");
  EXPECT_TRUE(UnfilledBlanks(tpl, b).empty());
  // Only placeholders that are present and have empty blanks are named, so 4 is absent.
  EXPECT_EQ(UnfilledBlanks("【空白2】和【空白3】", b), (std::vector<int>{2, 3}));
  // A blank whose text holds its own placeholder does not loop.
  Blanks self{"【空白1】", "", "", "", ""};
  // This would loop forever if the search restarted at the inserted text.
  EXPECT_EQ(FillBlanks("a【空白1】b", self), "a【空白1】b");
  EXPECT_EQ(Compose("您好", b, "好运来"), "您好【好运来】");
  // A signature of only a space is trimmed to nothing, so no brackets are added.
  EXPECT_EQ(Compose("您好", b, " "), "您好");
}

TEST(SmsText, SignatureMustBeChinese) {
  for (const char* ok : {"好运来", "张记小吃"}) EXPECT_TRUE(IsChineseSignature(ok)) << ok;
  // The last case is a cut-off UTF-8 sequence, which NextCodePoint reports as -1.
  for (const char* bad : {"", "好运来88", "ABC", "好运 来", "好运来！", "\xE5\xA5"})
    EXPECT_FALSE(IsChineseSignature(bad)) << bad;
}

TEST(SmsText, NumbersAreSplitCheckedAndGivenOnce) {
  // The input mixes every separator kind. "0571-88888888" is listed in bad as typed, and the
  // second 13800000001 counts once in repeated.
  NumberList n = SplitNumbers("13800000001；13800000002,0571-88888888，+8613800000003、138000000"
                              "04/13800000001\\12345\n 138 0000 0005");
  EXPECT_EQ(n.valid, (std::vector<std::string>{"13800000001", "13800000002", "13800000003",
                                               "13800000004", "13800000005"}));
  EXPECT_EQ(n.bad, (std::vector<std::string>{"0571-88888888", "12345"}));
  EXPECT_EQ(n.repeated, 1);
  // Two numbers in a telephone cell separated by a full-width semicolon count as two.
  EXPECT_EQ(SplitNumbers("13800000001；13900000002").valid.size(), 2u);
  // Each case breaks one rule: the second digit 2, ten digits, twelve digits, and a letter.
  for (const char* bad : {"12800000000", "1380000000", "138000000001", "1380000000a"})
    EXPECT_FALSE(IsMobileNumber(bad)) << bad;
}

TEST(SmsText, NoticeTexts) {
  TradeNotice count{.holder = "张三", .when = "2024-03-05 10:15", .action = "消费",
                    .cardType = 256, .amount = 1, .left = 9};
  EXPECT_EQ(TradeNoticeText(count, "好运来"),
            "尊敬的张三您好，您于2024-03-05 10:15，消费1次，当前剩余9次。【好运来】");
  count.showLeft = false;
  EXPECT_EQ(TradeNoticeText(count, "好运来"), "尊敬的张三您好，您于2024-03-05 10:15，消费1次。【好运来】");
  TradeNotice value{.holder = "张三", .when = "2024-03-05", .action = "充值", .cardType = 1024,
                    .amount = 100, .left = 350.5};
  EXPECT_EQ(TradeNoticeText(value, ""),
            "尊敬的张三您好，您于2024-03-05，充值100.00元，当前余额350.50元。");
  // withAmount false drops the amount even though cardType is left at 0.
  TradeNotice plain{.holder = "张三", .when = "2024-03-05", .action = "挂失", .withAmount = false};
  EXPECT_EQ(TradeNoticeText(plain, "好运来"), "尊敬的张三您好，您已于2024-03-05，挂失。【好运来】");
  EXPECT_EQ(PointsExchangeText("张三", "2024-03-05", 200, 2, 800, "好运来"),
            "尊敬的客户张三，您于2024-03-05兑换积分200分，抵扣2.00元，剩余积分800分。【好运来】");
  EXPECT_EQ(AppointmentReminder("张三", "2024-03-06", "9：00", "10：00", "小李"),
            "尊敬的会员张三：您的预约时间是2024-03-06,9：00至10：00，小李负责接待您，谢谢光临！");
}

}  // namespace
