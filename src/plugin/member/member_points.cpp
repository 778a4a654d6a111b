/*
 * Books member points and referral rebates into T_VipMemberScore and keeps T_Customer's InitScore
 * and CurScore totals in step with the rows. AddBillScore first removes any earlier points of the
 * same bill with DeleteBillScore, which also takes them off the totals. It then computes new
 * points with ComputeScore, using either the plain rate or AdvancedScore's rules, writes the row
 * through InsertScoreRow, and adds the points to the total. CheckVipUpgrade and AddReferralRebate
 * change the member's category and credit up to two referrers; like AddBillScore they open no
 * transaction, and their texts and change files are only queued. RefreshAllScore opens its own
 * transaction and rebuilds sale and receipt points from receipts.
 */
#include "member/member_points.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/db_read.h"
#include "data/settings.h"
#include "data/vocabulary.h"
#include "sync/change_files.h"
#include "sync/mob_files.h"
#include "sync/notices.h"
#include "sync/outbox.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// This customer name never earns points or an upgrade: AddBillScore and CheckVipUpgrade return
// true without writing, and RefreshAllScore leaves it out by name.
constexpr const char* kWalkIn = "默认客户";

void LogError(const char* op, const std::exception& e) {
  CSuperLog::WriteLog(std::string("CCustomerBLL::") + op + ":Error +" + e.what(), 1, true);
}

std::string Fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// Whole points toward zero.
double Whole(double v) { return std::trunc(v + (v >= 0 ? 1e-9 : -1e-9)); }

// The client INI's AMOUNTTOSCORE is the money per point; a zero, negative or unparsable value
// falls back to 1 so nothing divides by zero. At 10, a sale of 1200 gives 120 points.
double AmountPerPoint() {
  const double rate = CUtil::ToDouble(CUtil::GetVekClientINIVal("SYSCONFIG", "AMOUNTTOSCORE", "1"));
  return rate > 0 ? rate : 1.0;
}

// Nothing is queued when change files are not written; otherwise two jobs are owed, both keyed by
// the score row's FileKey.
void QueueScoreFiles(const std::string& fileKey) {
  if (!VekSync::WritesChangeFiles()) return;
  VekSync::Owe("MakeScoreFile", {fileKey});
  VekSync::Owe("MakeMobVipScore", {fileKey});
}

// The member's mobile number: an 11-digit Email (where the product keeps it) or Tel.
std::string MobileOf(const std::string& custCode) {
  CDbQuery q = Db().ExecQuery("select Email,Tel from T_Customer where CustCode=?", {custCode});
  if (q.eof()) return "";
  // Email is checked before Tel, and the first trimmed value of exactly 11 digits wins. A number
  // with a prefix, spaces inside or dashes does not qualify.
  for (int i = 0; i < 2; ++i) {
    const std::string v = CUtil::Trim(q.getStringField(i));
    if (v.size() == 11 && v.find_first_not_of("0123456789") == std::string::npos) return v;
  }
  return "";
}

// Queues a member notice in the caller's transaction; it is sent once that commits.
void QueueSms(const std::string& custCode, const std::string& text) {
  // The mobile may be "" when neither field qualifies; the notice is queued anyway.
  VekSync::QueueMemberNotice({custCode, MobileOf(custCode), text, VekSync::kNoticeTrade, ""});
}

std::string Signature() { return CUtil::GetVekClientINIVal("SYSCONFIG", "SMSSIGN", ""); }

Json::Value Setting(const std::string& key, bool clientFile) {
  // clientFile reads the client INI's SYSCONFIG section; otherwise the value comes from the
  // database's system settings.
  const std::string text = clientFile ? CUtil::GetVekClientINIVal("SYSCONFIG", key, "")
                                      : CVekDataCommon::GetSysSetting(Db(), key, "");
  Json::Value v;
  // Empty or unparsable text gives a null value, which callers read as no rule because isObject
  // and isArray are false for it.
  if (text.empty() || !CJsonHelper::ParseJsonData(text, v)) return Json::Value();
  return v;
}

std::string Text(const Json::Value& obj, const char* key) {
  // A non-object gives "", so callers can read keys of a missing setting without checking it
  // first.
  return obj.isObject() ? CJsonHelper::AsText(obj, key) : std::string();
}

bool HoldsCardNamed(const std::string& custCode, const std::string& cardName) {
  // Counts only cards of that name whose status is kCardNormal.
  CDbQuery q =
      Db().ExecQuery("select count(1) from T_VipCard where CustCode=? And CardName=? And Status=?",
                     {custCode, cardName, kCardNormal});
  return !q.eof() && q.getIntField(0) > 0;
}

}  // namespace

std::string ScoreTypeName(int scoreType) {
  // These labels match the CASE in GetScoreList's SQL, and the two must change together. Any type
  // not listed, such as a sale or a receipt, reads as 消费增加.
  switch (scoreType) {
    case kScoreRedeem:
      return "积分兑换";
    case kScoreOpening:
      return "期初调整";
    case kScoreGiven:
      return "积分赠送";
    case kScoreRebate:
      return "积分返利";
    case kScoreRecharge:
      return "充值增加";
    default:
      return "消费增加";
  }
}

double AdvancedScore(int scoreType, double money, const std::string& custCode,
                     const std::string& cardNo) {
  (void)cardNo;
  // Recharge points follow chongzhiJf. ruleType "1" means ruleValue is money per point (used only
  // when above 0), and "2" means ruleValue is a percent of the money. For example, type "2" with 5
  // and 1000 recharged gives 50. Anything else uses the plain rate.
  if (scoreType == kScoreRecharge) {
    const Json::Value rule = Setting("chongzhiJf", false);
    const std::string type = Text(rule, "ruleType");
    const double value = CUtil::ToDouble(Text(rule, "ruleValue"));
    if (type == "1" && value > 0) return Whole(money / value);
    if (type == "2") return Whole(money * value / 100.0);
    return Whole(money / AmountPerPoint());
  }
  // Other types use the client INI's MOBSCORESET; when it is absent or not an object, the plain
  // rate applies.
  const Json::Value set = Setting("MOBSCORESET", true);
  if (!set.isObject()) return Whole(money / AmountPerPoint());
  double perPoint = CUtil::ToDouble(Text(set, "moneyTojf"));
  if (perPoint <= 0) perPoint = AmountPerPoint();
  // baseJf "0" zeroes the base, so only an additive member rule below can give points.
  double points = Text(set, "baseJf") == "0" ? 0.0 : money / perPoint;

  std::string vipType, birthday;
  {
    CDbQuery q =
        Db().ExecQuery("select VipTypeName,BirthDay from T_Customer where CustCode=?", {custCode});
    if (!q.eof()) {
      vipType = q.getStringField(0);
      birthday = q.getStringField(1);
    }
  }
  // The member rule sits under huiyuanJf when that is an object, otherwise at the top level. It
  // applies only to a known customer whose category and normal card name match; an empty
  // requirement matches anything.
  const Json::Value& member = set["huiyuanJf"].isObject() ? set["huiyuanJf"] : set;
  const std::string ruleType = Text(member, "ruleType");
  if (!ruleType.empty() && !custCode.empty()) {
    const std::string wantType = Text(member, "customerType");
    const std::string wantCard = Text(member, "vipcardName");
    const bool covered = (wantType.empty() || wantType == vipType) &&
                         (wantCard.empty() || HoldsCardNamed(custCode, wantCard));
    const double value = CUtil::ToDouble(Text(member, "ruleValue"));
    // Type "1" multiplies and type "2" adds. With a base of 12, a value of 2 gives 24 under type
    // "1" and 14 under type "2".
    if (covered && ruleType == "1") points *= value;
    if (covered && ruleType == "2") points += value;
  }
  const std::string today = CUtil::GetCurDateTimeString(0);
  const double birthdayFactor = CUtil::ToDouble(Text(set, "shengri"));
  // The birthday factor counts only when above 1 and only when the birthday's month and day equal
  // today's.
  if (birthdayFactor > 1 && birthday.size() >= 10 && birthday.substr(5, 5) == today.substr(5, 5))
    points *= birthdayFactor;
  const std::string vipDay = Text(set, "vipDay");
  if (!vipDay.empty()) {
    // Only the three listed texts match a weekday, and a factor of 0 or less counts as 2. The
    // factors multiply in turn and only the final sum is rounded: a base of 10 doubled for a
    // birthday and again for the VIP day gives 40.
    const std::chrono::weekday wd{std::chrono::floor<std::chrono::days>(CUtil::Now())};
    const bool sat = wd == std::chrono::Saturday, sun = wd == std::chrono::Sunday;
    const bool hit = (vipDay == "每周六" && sat) || (vipDay == "每周日" && sun) ||
                     (vipDay == "每周六周日" && (sat || sun));
    double factor = CUtil::ToDouble(Text(set, "vipDayValue"));
    if (factor <= 0) factor = 2;
    if (hit) points *= factor;
  }
  // Whole first nudges the value away from zero by 1e-9, so a quotient like 11.9999999999 left by
  // floating division counts as 12 before it is truncated.
  return Whole(points);
}

double ComputeScore(int scoreType, double money, const std::string& custCode,
                    const std::string& cardNo) {
  // Only the setting value "1" enables the advanced rules; any other value uses the plain rate for
  // every type.
  if (CVekDataCommon::GetSysSetting(Db(), "USEADVSCORESET", "0") == "1")
    return AdvancedScore(scoreType, money, custCode, cardNo);
  return Whole(money / AmountPerPoint());
}

std::string InsertScoreRow(const ScoreRow& row) {
  try {
    // Without a given FileKey the millisecond time string becomes the key. It is returned so the
    // caller can queue files under it, and "" means the insert failed and was logged.
    const std::string key = row.fileKey.empty() ? CUtil::GetMiliSecondTime() : row.fileKey;
    Db().ExecDML(
        "Insert into T_VipMemberScore(FileKey,VipCardNo,CompanyCode,CompanyName,ScoreBillCode,"
        "ScoreType,Amount,Score,Remark,CreateDate,UpdateDate)values(?,?,?,?,?,?,?,?,?,?,'')",
        {key, row.vipCardNo, row.companyCode, row.companyName, row.scoreBillCode, row.scoreType,
         Ledger(row.amount), Ledger(row.score), row.remark,
         row.createDate.empty() ? CUtil::GetCurDateTimeString(1) : row.createDate});
    return key;
  } catch (const std::exception& e) {
    LogError("InsertScoreRow", e);
    return "";
  }
}

bool DeleteBillScore(const std::string& billCode, const std::string& clientBillCode,
                     int scoreType) {
  try {
    CDBAdapter& db = Db();
    // The client bill code is looked up from T_Sale when not given, so rows booked under either
    // code of the bill are found.
    std::string clientCode = clientBillCode;
    if (clientCode.empty())
      clientCode =
          ReadText("select ClientBillCode from T_Sale where BillCode=? limit 1", {billCode});
    if (clientCode.empty()) clientCode = billCode;  // never match rows without a bill
    struct Row {
      int64_t id;
      std::string custCode;
      double score;
      int type;
    };
    // All matching rows are read into memory, and the query is closed when its block ends, before
    // any update or delete runs.
    std::vector<Row> rows;
    {
      CDbQuery q = db.ExecQuery(
          "select ID,CompanyCode,Score,ScoreType from T_VipMemberScore where (ScoreBillCode = ? "
          "OR ScoreBillCode = ?) And ScoreType=? And ScoreBillCode<>'';",
          {billCode, clientCode, scoreType});
      for (; !q.eof(); q.nextRow())
        rows.push_back(
            {q.getInt64Field("ID"), q.getStringField(1), q.getFloatField(2), q.getIntField(3)});
    }
    for (const Row& r : rows) {
      // Opening rows come off InitScore and every other type off CurScore, the same totals
      // AddBillScore added them to. A sale row of 120 lowers CurScore by 120 before the row is
      // deleted.
      if (r.type == kScoreOpening) {
        db.ExecDML("Update T_Customer set InitScore=InitScore-(?) where CustCode=? And CustType=1;",
                   {Money(r.score), r.custCode});
      } else {
        db.ExecDML("Update T_Customer set CurScore=CurScore-(?) where CustCode=? And CustType=1;",
                   {Money(r.score), r.custCode});
      }
      db.ExecDML("Delete from T_VipMemberScore where ID=?;", {r.id});
    }
    return true;
  } catch (const std::exception& e) {
    LogError("DeleteBillScore", e);
    return false;
  }
}

bool AddBillScore(const std::string& custName, const std::string& billCode, int scoreType,
                  double money, const std::string& cardNo, const std::string& remark) {
  try {
    if (custName == kWalkIn) return true;
    CDBAdapter& db = Db();
    const std::string custCode = ReadText(
        "select CustCode from T_Customer where CustName=? And CustType=1 limit 1", {custName});
    // An unknown member name throws, so the call is logged and returns false with nothing written.
    if (custCode.empty()) throw std::runtime_error("no member named " + custName);
    // Booking a bill again replaces it: the bill's earlier rows of this type go, and so do its
    // rebate rows unless this booking is itself a rebate. Booking XSD1 at 1200 and then at 800 at
    // a rate of 10 takes 120 off and puts 80 on.
    if (!billCode.empty()) {
      if (!DeleteBillScore(billCode, "", scoreType)) throw std::runtime_error("old points");
      if (scoreType != kScoreRebate && !DeleteBillScore(billCode, "", kScoreRebate))
        throw std::runtime_error("old rebate points");
    }
    // Only sale, receipt and recharge compute points. Other types book the given money as the
    // points with an amount of 0, so a gift of 50 is 50 points.
    const bool earned =
        scoreType == kScoreSale || scoreType == kScoreReceipt || scoreType == kScoreRecharge;
    const double points = earned ? ComputeScore(scoreType, money, custCode, cardNo) : money;
    ScoreRow row;
    // Without a card number the row goes to the customer code, which GetScoreList shows as the
    // default card.
    row.vipCardNo = cardNo.empty() ? custCode : cardNo;
    row.companyCode = custCode;
    row.companyName = custName;
    row.scoreBillCode = billCode;
    row.scoreType = scoreType;
    row.amount = earned ? money : 0;
    row.score = points;
    row.remark =
        remark.empty() ? "单据[" + billCode + "]产生积分[" + Fmt("%.0lf", points) + "]" : remark;
    const std::string key = InsertScoreRow(row);
    if (key.empty()) {
      CSuperLog::WriteLog("插入积分失败！", 1, true);
      return false;
    }
    if (scoreType == kScoreOpening) {
      db.ExecDML("Update T_Customer set InitScore=InitScore+? where CustName=? And CustType=1;",
                 {Money(points), custName});
    } else {
      db.ExecDML("Update T_Customer set CurScore=CurScore+? where CustName=? And CustType=1;",
                 {Money(points), custName});
    }
    // Files are queued only after the row and the total have both been written.
    QueueScoreFiles(key);
    return true;
  } catch (const std::exception& e) {
    LogError("AddBillScore", e);
    return false;
  }
}

double GetTotalScore(const std::string& custCode, const std::string& custName) {
  // Sums every row matching the code or the name, of every type.
  return Db().ExecForScalarDouble(
      "select sum(Score) AS TotalScore from T_VipMemberScore where CompanyCode=? OR "
      "CompanyName=?; ",
      {custCode, custName});
}

std::optional<CDbQuery> GetScoreList(const std::string& custName, const std::string& cardNo,
                                     bool perCard) {
  try {
    std::string cond = " where CompanyName=? ";
    DbParams p{custName};
    if (!cardNo.empty()) {
      cond += " And VipCardNo=? ";
      p.push_back(cardNo);
    }
    // perCard gives one summed row per card number. Otherwise every row is returned with display
    // columns, newest first, and ID breaks ties within the same CreateDate.
    if (perCard)
      return Db().ExecQuery("select VipCardNo,sum(Score) AS Score from T_VipMemberScore" + cond +
                                " group by VipCardNo Order by VipCardNo",
                            p);
    return Db().ExecQuery(
        "select *,CASE ScoreType WHEN 1 THEN '积分兑换' WHEN 2 THEN '期初调整' WHEN 5 THEN "
        "'积分赠送' WHEN 6 THEN '积分返利' WHEN 7 THEN '充值增加' ELSE '消费增加' END AS "
        "TypeName,CASE WHEN VipCardNo=CompanyCode THEN '默认卡' ELSE VipCardNo END AS CardText,"
        "printf('%.0f',Score) AS ScoreText,printf('%.2f',Amount) AS AmountText from "
        "T_VipMemberScore" +
            cond + " Order by CreateDate desc,ID desc",
        p);
  } catch (const std::exception& e) {
    LogError("GetScoreList", e);
    return std::nullopt;
  }
}

bool RefreshAllScore(std::string& msg) {
  // Everything runs in one transaction, and Commit is reached only when every step succeeded. The
  // totals are zeroed and only sale and receipt rows are deleted; other types stay and are counted
  // again by the final update.
  msg.clear();
  try {
    CDBAdapter& db = Db();
    DbTransaction tx(db);
    db.ExecDML("Update T_Customer set InitScore = 0,CurScore = 0 ;");
    db.ExecDML("Delete from T_VipMemberScore where ScoreType in(?,?);",
               {kScoreSale, kScoreReceipt});
    const double rate = AmountPerPoint();
    const std::string now = CUtil::GetCurDateTimeString(1);
    // Receipt headers of sale bills carry the sale payment's type.
    struct Source {
      int type;
      int receiptType;
      const char* sql;
    } sources[] = {
        {kScoreSale, kRecLineSalePay,
         "select R.BillCode,C.CustCode,C.CustName,sum(R.RecAmount) from T_ReceiptsMain R inner "
         "join T_Customer C on C.CustCode=R.CompanyCode And C.CustType=1 And C.CustName<>? "
         "where R.BillType=? And R.BillCode<>'' group by R.BillCode,C.CustCode order by "
         "min(R.ID)"},
        {kScoreReceipt, kRecMainBills,
         "select R.RecCode,C.CustCode,C.CustName,sum(R.RecAmount) from T_ReceiptsMain R inner "
         "join T_Customer C on C.CustCode=R.CompanyCode And C.CustType=1 And C.CustName<>? "
         "where R.BillType=? And R.RecCode<>'' group by R.RecCode,C.CustCode order by "
         "min(R.ID)"},
    };
    // Sale receipts are grouped by BillCode and receipt headers by RecCode. Both take members
    // only, not the walk-in name, in the order of their first receipt row.
    for (const Source& s : sources) {
      CDbQuery q = db.ExecQuery(s.sql, {kWalkIn, s.receiptType});
      for (; !q.eof(); q.nextRow()) {
        const std::string code = q.getStringField(0);
        const double amount = q.getFloatField(3);
        // Rebuilt rows always use the plain rate, never the advanced rules. At a rate of 10, an
        // amount of 1234 gives 123 points.
        const double points = Whole(amount / rate);
        ScoreRow row;
        row.vipCardNo = q.getStringField(1);
        row.companyCode = row.vipCardNo;
        row.companyName = q.getStringField(2);
        row.scoreBillCode = code;
        row.scoreType = s.type;
        row.amount = amount;
        row.score = points;
        row.remark = "单据[" + code + "]产生积分[" + Fmt("%.0lf", points) + "]";
        // Every rebuilt row shares one CreateDate.
        row.createDate = now;
        if (InsertScoreRow(row).empty()) throw std::runtime_error("points row not inserted");
      }
    }
    // InitScore becomes the sum of the rows GetScoreList labels 期初调整 (2); CurScore becomes the sum
    // of the other listed types.
    db.ExecDML(
        "Update T_Customer set InitScore=(select ifnull(sum(Score),0) from T_VipMemberScore S "
        "where S.CompanyCode=T_Customer.CustCode And S.ScoreType=2),CurScore=(select "
        "ifnull(sum(Score),0) from T_VipMemberScore S where S.CompanyCode=T_Customer.CustCode "
        "And S.ScoreType in(1,3,4,5,6,7)) where CustType=1");
    tx.Commit();
    return true;
  } catch (const std::exception& e) {
    LogError("RefreshAllScore", e);
    msg = "刷新客户积分失败！";
    return false;
  }
}

// Picks the highest chongzhi threshold not above the amount, with 1e-9 of tolerance so an equal
// amount qualifies, and keeps the first of equal thresholds. Thresholds of 500 and 1000 give the
// 500 step's zengsong for 800. With no step it returns "0.00".
std::string GetRechargeBonus(double amount) {
  const Json::Value steps = Setting("chongzhizengsongInfo", false);
  bool found = false;
  double best = 0, bonus = 0;
  if (steps.isArray()) {
    for (const Json::Value& s : steps) {
      if (!s.isObject()) continue;
      const double threshold = CUtil::ToDouble(Text(s, "chongzhi"));
      if (threshold > amount + 1e-9) continue;
      if (!found || threshold > best) {
        found = true;
        best = threshold;
        bonus = CUtil::ToDouble(Text(s, "zengsong"));
      }
    }
  }
  return Fmt("%.02lf", found ? bonus : 0.0);
}

// Returns true when no rule applies or the member is absent, and false only on a failure. At most
// one rule is applied per call because of the break, so one bill raises the category by one step.
bool CheckVipUpgrade(const std::string& custCode, const std::string& billCode, double money,
                     bool* upgraded) {
  if (upgraded) *upgraded = false;
  try {
    CDBAdapter& db = Db();
    const Json::Value rules = Setting("shengjiInfo", false);
    if (!rules.isArray()) return true;
    std::string name, from;
    {
      CDbQuery q = db.ExecQuery(
          "select CustName,VipTypeName from T_Customer where CustCode=? And CustType=1",
          {custCode});
      if (q.eof()) return true;
      name = q.getStringField(0);
      from = q.getStringField(1);
    }
    if (name == kWalkIn) return true;
    for (const Json::Value& r : rules) {
      if (!r.isObject() || Text(r, "fromCustomerType") != from) continue;
      const std::string to = Text(r, "toCustomerType");
      const double need = CUtil::ToDouble(Text(r, "money"));
      if (to.empty() || to == from) continue;
      double reached = money;
      // Type "2" adds the amounts of earlier type-3 and type-4 rows to this money. Rows of this
      // bill are excluded, so points AddBillScore already booked for it are not counted twice.
      if (Text(r, "type") == "2") {
        CDbQuery q = db.ExecQuery(
            "select ifnull(sum(Amount),0) from T_VipMemberScore where CompanyCode=? And "
            "ScoreType in(3,4) And ScoreBillCode<>?",
            {custCode, billCode});
        reached = q.getFloatField(0) + money;
      }
      // With the test rule of 1000, a bill of 1200 from 普通客户 reaches it and upgrades the member to
      // 金卡会员.
      if (reached + 1e-9 < need) continue;
      // The level id is "" when no level of that name exists; the category name is updated anyway.
      const std::string typeID =
          ReadText("select ID from T_VipLevelSet where LevelName=? And LevelType=1 limit 1", {to});
      db.ExecDML("Update T_Customer set VipTypeName=?,VipTypeID=? where CustCode=?",
                 {to, typeID, custCode});
      // Only the default card, whose number equals the customer code, takes the new category as
      // its card name.
      db.ExecDML(
          "Update T_VipCard set CardName=(select VipTypeName from T_Customer where "
          "T_Customer.CustCode = T_VipCard.CardNo) where CardNo=CustCode And CustCode=?",
          {custCode});
      CVekDataCommon::AddLog(db, "会员升级", "CheckVipUpgrade", "会员升级",
                             "客户【" + name + "】单据【" + billCode + "】消费满足条件【" +
                                 Fmt("%.02lf", need) + "】,从" + from + "升级为" + to + "!",
                             "", 0);
      QueueSms(custCode, "亲爱的【" + name + "】恭喜你从【" + from + "】升级为【" + to +
                                       "】【" + Signature() + "】");
      if (upgraded) *upgraded = true;
      break;
    }
    return true;
  } catch (const std::exception& e) {
    LogError("CheckVipUpgrade", e);
    return false;
  }
}

namespace {

// A customer of a referral chain.
struct Referrer {
  std::string code, name, category, parent;  // parent: the referrer's own referrer
};

// The member (CustType 1) code names, if any.
bool ReadReferrer(const std::string& code, Referrer& r) {
  CDbQuery q = Db().ExecQuery(
      "select ParentCode,CustCode,CustName,VipTypeName from T_Customer where CustCode=? "
      "And CustType=1",
      {code});
  // Only members are read, so a non-member referrer ends the chain in AddReferralRebate.
  if (q.eof()) return false;
  r = {code, q.getStringField(2), q.getStringField(3), CUtil::Trim(q.getStringField(0))};
  return true;
}

// The first rebate item of the level that covers the referrer (nullptr: none); listed
// tells whether any item names the level.
const Json::Value* RebateItem(const Json::Value& items, int level, const Referrer& r,
                              bool& listed) {
  // An empty jibie counts as level 1. listed turns true as soon as any item names the level, even
  // one that does not cover the referrer, and the first covering item wins.
  listed = false;
  for (const Json::Value& it : items) {
    if (!it.isObject()) continue;
    const std::string jibie = Text(it, "jibie");
    if ((jibie.empty() ? 1 : CUtil::ToInt(jibie)) != level) continue;
    listed = true;
    const std::string wantType = Text(it, "customerType");
    const std::string wantCard = Text(it, "vipcardName");
    if ((wantType.empty() || wantType == r.category) &&
        (wantCard.empty() || HoldsCardNamed(r.code, wantCard)))
      return &it;
  }
  return nullptr;
}

// Books the referrer's rebate of the bill (a type-6 row and its total) and texts them after
// the commit. Nothing for a rebate below half a point.
void BookRebate(const Referrer& r, const std::string& buyer, const std::string& billCode,
                double money, double percent, bool cardConsumption) {
  // The points are the money rounded by RoundMoney times the percent. A sale of 1200 at fanli 10
  // gives 120, and a card consumption of 300 at chongzhifl 5 gives 15.
  const double points = RoundMoney(money * percent / 100.0);
  if (IsZeroMoney(points)) return;
  ScoreRow row;
  row.vipCardNo = r.code;
  row.companyCode = r.code;
  row.companyName = r.name;
  row.scoreBillCode = billCode;
  row.scoreType = kScoreRebate;
  row.amount = money;
  row.score = points;
  row.remark = buyer + (cardConsumption ? "充值卡消费" : "消费") + Fmt("%.02lf", money) +
               "元，返利系数[" + Fmt("%.0lf", percent) + "%],积分返利" + Fmt("%.02lf", points) +
               "！";
  const std::string key = InsertScoreRow(row);
  // Throwing makes AddReferralRebate log the failure and return false.
  if (key.empty()) throw std::runtime_error("rebate row not inserted");
  Db().ExecDML("Update T_Customer set CurScore=CurScore+? where CustCode=? And CustType=1;",
               {Money(points), r.code});
  QueueScoreFiles(key);
  QueueSms(r.code, "亲爱的【" + r.name + "】你有新返利【" + Fmt("%.0lf", points) +
                                 "】【" + Signature() + "】");
}

}  // namespace

bool AddReferralRebate(const std::string& custCode, const std::string& billCode, double money,
                       const std::string& cardNo, bool cardConsumption) {
  (void)cardNo;
  try {
    const Json::Value set = Setting("fanliInfo", false);
    // fanliInfo may be an object holding items or the array itself; no items means nothing to do,
    // which returns true.
    const Json::Value& items = set.isObject() ? set["items"] : set;
    if (!items.isArray() || items.empty()) return true;
    std::string buyer, next;
    {
      CDbQuery q = Db().ExecQuery(
          "select ParentCode,CustCode,CustName,VipTypeName from T_Customer where CustCode=?",
          {custCode});
      // The buyer is read without a CustType filter; an unknown buyer books nothing and returns
      // true.
      if (q.eof()) return true;
      next = CUtil::Trim(q.getStringField(0));
      buyer = q.getStringField(2);
    }
    // At most two levels are walked, stopping on an empty parent or a parent equal to the buyer.
    // In the test, 乙 gets 10% of 甲's sale and 丙 gets 2%.
    for (int level = 1; level <= 2 && !next.empty() && next != custCode; ++level) {
      Referrer r;
      if (!ReadReferrer(next, r)) break;
      bool listed = false;
      if (const Json::Value* item = RebateItem(items, level, r, listed)) {
        const double percent =
            CUtil::ToDouble(Text(*item, cardConsumption ? "chongzhifl" : "fanli"));
        BookRebate(r, buyer, billCode, money, percent, cardConsumption);
      } else if (listed || level == 1) {
        CVekDataCommon::AddLog(Db(), "会员返利", "AddReferralRebate", "会员返利",
                               "【" + billCode + "】客户【" + r.name + "】不满足条件，不能返利!",
                               "", 0);
      }
      next = r.parent;
    }
    return true;
  } catch (const std::exception& e) {
    LogError("AddReferralRebate", e);
    return false;
  }
}

}  // namespace CCustomerBLL
