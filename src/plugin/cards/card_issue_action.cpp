/*
 * Checks and performs the issue of a member card. CheckCardIssue first checks the member fields.
 * PlanMember then decides whether the window's member is created, updated or switched, and may
 * return a question instead; the caller answers it in answers and calls again. CheckCardPart
 * follows with the card number, password, money and confirmation checks. IssueMemberCard repeats
 * the whole check inside card_action::RunCardAction, then saves the member, the card, an optional
 * sale bill, the operation record, the package items, the money booking, the points and the sync
 * files. Each step signals refusal or failure by throwing.
 */
#include "cards/card_issue_action.h"

#include <QImage>
#include <QString>
#include <cmath>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "customer/customer_records.h"
#include "data/db_read.h"
#include "data/settings.h"
#include "member/card_action_run.h"
#include "member/card_ledger.h"
#include "member/card_moves.h"
#include "member/card_password.h"
#include "member/member_points.h"
#include "member/online_card.h"
#include "member/vip_card_issue.h"
#include "sales/sale_bill.h"
#include "sync/change_files.h"
#include "sync/mob_files.h"
#include "sync/notices.h"
#include "sync/outbox.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace CVekDataCommon {

using card_action::Failure;
using card_action::Refusal;

namespace {

constexpr int kBirthdayWarning = 3;  // T_Warning.FrmType of the birthday greeting
constexpr int kYearly = 2;           // AddWarning mode: every year on the date
// Upper bound for every amount in CheckCardPart; with isfinite it also rejects NaN and infinities.
constexpr double kMaxAmount = 1e9;
// Category given to a new member when the window leaves it empty; updates keep the stored one.
const char kNewMemberCategory[] = "普通客户";

// A question counts as yes only when it is present and true, so an unanswered one reads as no.
bool Yes(const std::map<int, bool>& answers, int question) {
  auto it = answers.find(question);
  return it != answers.end() && it->second;
}
// Separates "not asked yet" from "answered no", which Yes cannot do.
bool Answered(const std::map<int, bool>& answers, int question) {
  return answers.count(question) != 0;
}

// What happens to the member the window holds.
enum class MemberPlan { kNew, kUpdate, kSwitch };

// Reads of the issue throw when they fail (the action then fails), so that no check passes
// and no name goes missing on a read that could not be made.
std::string CodeOfName(const std::string& name) {
  // Callers treat an empty result as meaning that no member holds this name.
  return ReadText("select CustCode from T_Customer where CustName=? And CustType=1", {name});
}

// Members other than self whose telephone and mobile text holds the telephone or the mobile
// (CountCustByPhone's rule; an empty number is not searched for).
int64_t MembersWithPhone(const std::string& tel, const std::string& mobile,
                         const std::string& self) {
  int64_t n = 0;
  // Each non-empty number is matched as a substring of Tel||Email, so one member matching both
  // numbers counts twice; callers only test whether the sum is above zero.
  for (const std::string& number : {tel, mobile}) {
    if (CUtil::Trim(number).empty()) continue;
    n += ReadInt(
        "select count(*) from T_Customer where Tel||Email like ? And CustType=1 And CustCode<>?",
        {"%" + CUtil::Trim(number) + "%", self});
  }
  return n;
}

// The plan for the member, or the question that decides it (question != 0).
MemberPlan PlanMember(const CardIssueMember& m, const std::map<int, bool>& answers,
                      CardIssueCheck& ask) {
  // A member not loaded from the database is always new, and no question is asked.
  if (m.loadedCode.empty()) return MemberPlan::kNew;
  // A changed name is handled before a changed telephone, so when both change only the name
  // question is asked.
  if (m.name != m.loadedName) {
    const std::string other = CodeOfName(m.name);
    const int q = other.empty() ? kAskNewMemberName : kAskSwitchMember;
    if (!Answered(answers, q)) {
      ask = {CardIssueCheck::kChoose, q,
             other.empty()
                 ? "该会员原姓名为[" + m.loadedName + "],现姓名已改为[" + m.name +
                       "]，您是否要新增会员？\r\n\r\n[新增]请点“是”，[修改]请点“否”"
                 : "该会员原姓名为[" + m.loadedName + "],现姓名已改为已存在会员[" + m.name +
                       "]，您是否要更换会员？\r\n\r\n[更换]请点“是”，[修改]请点“否”"};
      // While the question is open this plan is only a placeholder: the caller sees ask set and
      // returns it instead.
      return MemberPlan::kUpdate;
    }
    if (!Yes(answers, q)) return MemberPlan::kUpdate;
    // A yes on a free name gives kNew and a yes on a taken name gives kSwitch; a no keeps kUpdate,
    // which renames the loaded member.
    return other.empty() ? MemberPlan::kNew : MemberPlan::kSwitch;
  }
  if (m.tel != m.loadedTel) {
    if (!Answered(answers, kAskNewMemberTel)) {
      ask = {CardIssueCheck::kChoose, kAskNewMemberTel,
             "该会员原电话为[" + m.loadedTel + "],现电话已改为[" + m.tel +
                 "]，您是否要新增会员？\r\n\r\n[新增]请点“是”，[修改]请点“否”"};
      return MemberPlan::kUpdate;
    }
    return Yes(answers, kAskNewMemberTel) ? MemberPlan::kNew : MemberPlan::kUpdate;
  }
  return MemberPlan::kUpdate;
}

// "" or the duplicate refusal of the plan.
std::string MemberDuplicate(const CardIssueMember& m, MemberPlan plan) {
  // Switching adopts an existing member as it is, so its own name and phone are not duplicates.
  if (plan == MemberPlan::kSwitch) return "";
  // For an update the member's own code is excluded. For example, updating member A with an
  // unchanged name finds A's code, which equals self, so the name is not refused.
  const std::string self = plan == MemberPlan::kUpdate ? m.loadedCode : "";
  const std::string other = CodeOfName(m.name);
  if (!other.empty() && other != self) return "会员名称已存在！";
  if (MembersWithPhone(m.tel, m.mobile, self) > 0) return "会员电话已存在！";
  return "";
}

// A number counts as known when it was imported as a product serial or belongs to an expired card.
bool NumberKnown(const std::string& cardNo) {
  return ReadInt("select count(1) from T_ProdIMEI where IMEINO=?", {cardNo}) > 0 ||
         ReadInt("select count(1) from T_VipCard where CardNo=? and Status=?",
                 {cardNo, kCardExpired}) > 0;
}

bool Period(int cardType) { return card_moves::KindOf(cardType) == card_moves::Kind::kPeriod; }

// The kind of the card issued: the card product's kind bits, else the kind chosen.
int CardTypeOf(const CardIssueInput& in) {
  // With a product, only the kAllCardKinds bits of its TypeFlag count, so other flag bits are
  // dropped.
  if (in.prodID.empty()) return in.cardType;
  return static_cast<int>(
             ReadInt("select TypeFlag from V_PRODLISTEX where ProdID=? and ProdItemID=?",
                     {in.prodID, in.prodItemID})) &
         kAllCardKinds;
}

// The checks after the member's: card, password, money, package, discount, dates, amounts.
CardIssueCheck CheckCardPart(const CardIssueInput& in, const std::map<int, bool>& answers) {
  auto refuse = [](const std::string& t) { return CardIssueCheck{CardIssueCheck::kRefuse, 0, t}; };
  const std::string cardNo = NormalizeCardInput(in.cardNo);
  if (cardNo.empty()) return refuse("请先读卡！");
  // Only a card that is not expired blocks the number; an expired card's number may be issued
  // again.
  if (ReadInt("select count(1) from T_VipCard where CardNo=? and Status<>?",
              {cardNo, kCardExpired}) > 0)
    return refuse("该卡号已使用，不能重复开卡！");
  // Online, an unknown number is asked of the service when the card is issued.
  if (CUtil::GetVekClientINIVal("SYSCONFIG", "IMPORTCARDNO", "1") == "1" && !IsOnlineCardMode() &&
      !NumberKnown(cardNo))
    return refuse("卡号不存在，请联系管理员导入卡信息！");
  // The password and its repeat must match only while VIPCARDPSW is 1, which is the default.
  if (CUtil::GetVekClientINIVal("SYSCONFIG", "VIPCARDPSW", "1") == "1" &&
      in.password != in.password2)
    return refuse("验证码不正确！");
  for (double v : {in.amount, in.bonus, in.price, in.collected, in.discount})
    if (!std::isfinite(v) || v < 0 || v > kMaxAmount) return refuse("金额不正确，请重新输入！");
  // Example: a price of 100 with 80 collected leaves 20 owed. That is refused unless a card
  // product is sold and NEWCARDOWEMONEY is 1.
  const double owed = RoundMoney(in.price - in.collected);
  if (owed >= kHalfCent &&
      (in.prodID.empty() || CUtil::GetVekClientINIVal("SYSCONFIG", "NEWCARDOWEMONEY", "0") != "1"))
    return refuse("开卡不允许有欠款！");
  const int cardType = CardTypeOf(in);
  if ((cardType & kPackageCard) && in.items.empty()) return refuse("请选择套餐！");
  for (const CardIssueItem& item : in.items)
    if (!std::isfinite(item.add) || !std::isfinite(item.free) || item.add < 0 || item.free < 0)
      return refuse("添加套餐不能为负数！");
  // A kConfirm result stops the check here; the later checks run only on the next call, once this
  // question is answered yes.
  if (IsZeroMoney(in.discount) && !Yes(answers, kAskZeroDiscount))
    return {CardIssueCheck::kConfirm, kAskZeroDiscount, "折扣率为零,是否要继续保存？"};
  if (!in.startDate.empty() && !in.endDate.empty() && in.startDate > in.endDate)
    return refuse("开始日期不能大于结束日期！");
  // The zero check counts the card amount plus each item's add. For example, amount 0 with items
  // adding 5 and 3 gives 8, so nothing is asked. Period cards skip this check.
  double amount = in.amount;
  for (const CardIssueItem& item : in.items) amount += item.add;
  if (!Period(cardType) && amount <= 0 && !Yes(answers, kAskZeroAmount))
    return {CardIssueCheck::kConfirm, kAskZeroAmount, "开卡次数(或金额)小于等于零，确认要继续？"};
  if (IsZeroMoney(in.collected) && !Yes(answers, kAskZeroCollected))
    return {CardIssueCheck::kConfirm, kAskZeroCollected, "本次收款为零，确认要继续？"};
  // A default-built check means the checks passed, the same state that PlanMember leaves ask in
  // when it asks nothing.
  return {};
}

// ---- The member ----

// The customer record of an existing member, as SaveCustomer reads it (positions of
// customer_records.h), so that an update keeps what the issue window does not show.
std::vector<std::string> RecordOf(const std::string& code) {
  // Positions 0 through kCustUserID take the columns in the order of cols, and the last position
  // holds the member's code.
  std::vector<std::string> f(CCustomerBLL::kCustFieldCount);
  const Json::Value rows = ReadRows(
      "select CustName,Addr,Tel,Fax,PostCode,VipCard,VipTypeName,InitAmount,Remark,Discount,"
      "CustPhotoID,CustPhotoName,PersonNo,Sex,BirthDay,QQ,Email,UserID from T_Customer where "
      "CustCode=? and CustType=1",
      {code});
  // A member that no longer exists fails the issue instead of a blank record being saved.
  if (rows.empty()) throw Failure("保存会员信息失败！", "no member " + code);
  const char* cols[] = {"CustName",    "Addr",          "Tel",        "Fax",    "PostCode",
                        "VipCard",     "VipTypeName",   "InitAmount", "Remark", "Discount",
                        "CustPhotoID", "CustPhotoName", "PersonNo",   "Sex",    "BirthDay",
                        "QQ",          "Email",         "UserID"};
  for (int i = 0; i <= CCustomerBLL::kCustUserID; ++i) f[i] = rows[0][cols[i]].asString();
  f.back() = code;
  return f;
}

// Creates, updates or switches to the member; returns its code.
std::string SaveMember(const CardIssueInput& in, MemberPlan plan, const std::string& cardNo) {
  const CardIssueMember& m = in.member;
  // A switch saves nothing on the member; the card goes to the existing member of that name.
  if (plan == MemberPlan::kSwitch) return CodeOfName(m.name);
  std::vector<std::string> f;
  // An update starts from the stored record so that fields the window lacks survive. A new record
  // gets defaults instead.
  if (plan == MemberPlan::kUpdate) {
    f = RecordOf(m.loadedCode);
    if (!m.category.empty()) f[CCustomerBLL::kCustTypeName] = m.category;
  } else {
    f.assign(CCustomerBLL::kCustFieldCount, "");
    f[CCustomerBLL::kCustTypeName] = m.category.empty() ? kNewMemberCategory : m.category;
    f[CCustomerBLL::kCustDiscount] = "100.0";
    f[CCustomerBLL::kCustInitAmount] = "0";
    // This date means "no birthday", and no greeting is scheduled for it below.
    f[CCustomerBLL::kCustBirthDay] = "1900-01-01";
    f[CCustomerBLL::kCustUserID] = "0";
  }
  f[CCustomerBLL::kCustName] = m.name;
  f[CCustomerBLL::kCustTel] = m.tel;
  f[CCustomerBLL::kCustMobile] = m.mobile;
  f[CCustomerBLL::kCustVipCard] = cardNo;
  f[CCustomerBLL::kCustSex] = std::to_string(m.sex);
  if (!m.idNo.empty()) f[CCustomerBLL::kCustPersonNo] = m.idNo;
  if (!m.birthday.empty()) f[CCustomerBLL::kCustBirthDay] = m.birthday;
  if (!m.photoFile.empty()) {
    f[CCustomerBLL::kCustPhotoFlag] = "1";
    f[CCustomerBLL::kCustPhotoName] = "1";  // becomes the member's code
  }
  std::string code, msg;
  if (CCustomerBLL::SaveCustomer(code, msg, f) != 1 || code.empty())
    throw Failure("保存会员信息失败！", "SaveCustomer: " + msg);
  // The old telephone is logged only when an update changed it.
  if (plan == MemberPlan::kUpdate && m.tel != m.loadedTel)
    AddLog(Db(), "会员开卡", "修改会员电话", "修改", "修改会员电话前电话" + m.loadedTel, "", 0);
  // A referrer equal to the member itself is skipped rather than linked.
  if (!m.referrerCode.empty() && m.referrerCode != code &&
      !CCustomerBLL::SetCustParent(m.name, m.referrerCode, ""))
    throw Failure("开卡保存推荐人失败！", "referrer " + m.referrerCode);
  // The birthday greeting: one yearly task per member.
  DeleteWarning(Db(), kBirthdayWarning, code);
  // DeleteWarning has already removed any earlier greeting. A new one is added only for a full
  // ten-character date that is not the placeholder.
  const std::string birthday = f[CCustomerBLL::kCustBirthDay].substr(0, 10);
  if (birthday.size() == 10 && birthday != "1900-01-01")
    AddWarning(Db(), kYearly, kBirthdayWarning, code, code, "客户生日，发短信问候", birthday);
  CCustomerBLL::QueueCustChangeFiles(code);
  const std::string photo = m.photoFile;
  // The lambda captures code and photo by value and runs only after the commit. It saves the image
  // as JPG under the code in both folders, and a failure is only logged.
  if (!photo.empty())
    Db().AfterCommit([code, photo] {
      const QImage image(QString::fromUtf8(photo.c_str()));
      for (const char* folder : {"userPicFolder", "userPicFolderUp"}) {
        const std::string dir = CUtil::GetCurrentPath() + "/" + folder;
        CUtil::DirIsExist(dir, true);
        const std::string file = dir + "/" + CUtil::SafeFileName(code) + ".jpg";
        if (image.isNull() || !image.save(QString::fromUtf8(file.c_str()), "JPG"))
          CSuperLog::WriteLog("member photo not stored: " + file, 1, true);
      }
    });
  return code;
}

// ---- The card ----

// The name and kind a card product stands for.
void ReadProduct(const CardIssueInput& in, std::string& name, int& typeFlag) {
  // The window's values are the defaults. A card product overrides them, and an unknown product
  // refuses the issue.
  name = in.cardName;
  typeFlag = in.cardType;
  if (in.prodID.empty()) return;
  std::string prodName;
  if (!ReadRowIf("select ProdName,TypeFlag from V_PRODLISTEX where ProdID=? and ProdItemID=?",
                 {in.prodID, in.prodItemID}, {&prodName, &typeFlag}))
    throw Refusal("请选择卡类型！");
  name = prodName;
}

// The card product sold on a sale bill that takes the money. Returns the bill's code.
std::string SellCard(const CardIssueInput& in, const std::string& custName,
                     const std::string& cardID, const std::string& cardNo,
                     const std::string& prodName, int typeFlag, const std::string& start,
                     const std::string& end) {
  CCustomerBLL::SaleBillSaveInput sale;
  sale.header.companyName = custName;
  // The bill and its single line all carry the rounded price for a count of one; the amount taken
  // is the rounded collected money.
  sale.header.billAmount = sale.header.discountAmount = RoundMoney(in.price);
  sale.header.getAmount = RoundMoney(in.collected);
  sale.header.remark = "会员开卡";
  CCustomerBLL::SaleBillLine line;
  line.saleCode = in.prodID;
  line.saleItemId = in.prodItemID;
  line.saleContent = prodName;
  line.saleCount = line.saleShowCount = 1;
  line.salePrice = line.saleShowPrice = line.saleDiscountPrice = line.saleAmount =
      RoundMoney(in.price);
  line.prodSnoFlag = typeFlag;
  line.remark = "(卡:" + cardNo + "充:" + MoneyText(in.amount) + "送:" + MoneyText(in.bonus) +
                "起:" + start + "止:" + end + ")";
  sale.lines.push_back(line);
  Json::Value ext(Json::objectValue);
  ext["BillListExID"] = cardID;
  ext["AddAmount"] = in.amount;
  ext["FreeAmount"] = in.bonus;
  ext["StartDate"] = start;
  ext["EndDate"] = end;
  sale.lineExtends.push_back(ext);
  // A payment line is added only when money was collected, under the resolved account's name.
  if (!IsZeroMoney(in.collected)) {
    int64_t accId = 0;
    std::string accName;
    card_action::ResolveAccount(in.account, accId, accName);
    sale.payments.push_back({accName, RoundMoney(in.collected)});
  }
  int64_t saleId = 0;
  std::string billCode, msg;
  if (!CCustomerBLL::SaveSaleBill(sale, saleId, billCode, msg)) throw Failure(msg, "sale: " + msg);
  return billCode;
}

// The welcome text, queued in the issue's transaction when the shop sends trade messages.
void QueueWelcome(const std::string& custCode, const std::string& name) {
  // Nothing is queued unless TRADESMS is 1, and it is off by default.
  if (CUtil::GetVekClientINIVal("SYSCONFIG", "TRADESMS", "0") != "1") return;
  VekSync::QueueMemberNotice({custCode, "", WelcomeMessage(name), VekSync::kNoticeTrade, ""});
}

}  // namespace

bool IdCardNumberValid(const std::string& idNo) {
  // Checks only that the first n characters are decimal digits; the size is checked before each
  // call.
  const auto digits = [&](size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (idNo[i] < '0' || idNo[i] > '9') return false;
    return true;
  };
  // A 15-character number only has to be all digits. An 18-character number needs 17 digits plus a
  // check character.
  if (idNo.size() == 15) return digits(15);
  if (idNo.size() != 18 || !digits(17)) return false;
  static const int kWeights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  static const char kCheck[] = "10X98765432";
  // The weighted sum of the first 17 digits, taken modulo 11, picks the expected last character
  // from kCheck; a lowercase x is accepted as X.
  int sum = 0;
  for (int i = 0; i < 17; ++i) sum += (idNo[i] - '0') * kWeights[i];
  const char last = idNo[17] == 'x' ? 'X' : idNo[17];
  return kCheck[sum % 11] == last;
}

std::string WelcomeMessage(const std::string& memberName) {
  // The shop name comes from the in-memory title, else from MOBDATASHOPNAME; when both are empty
  // the brackets are left out.
  std::string shop = CUtil::GetMemoryValue("CUSTOMERTITLE");
  if (shop.empty()) shop = CUtil::GetVekClientINIVal("SYSCONFIG", "MOBDATASHOPNAME", "");
  return "尊敬的" + memberName + "，" +
         CUtil::GetVekClientINIVal("SYSCONFIG", "CUSTNEWVIPSMS", "恭喜您成为本店会员") +
         (shop.empty() ? "" : "【" + shop + "】") +
         CUtil::GetVekClientINIVal("SYSCONFIG", "SMSSIGN", "");
}

CardIssueCheck CheckCardIssue(const CardIssueInput& in, const std::map<int, bool>& answers) {
  try {
    const CardIssueMember& m = in.member;
    auto refuse = [](const std::string& t) {
      return CardIssueCheck{CardIssueCheck::kRefuse, 0, t};
    };
    // The name and telephone are required. The ID number is optional but must be valid when given;
    // none of these checks reads the database.
    if (CUtil::Trim(m.name).empty()) return refuse("请输入会员名称！");
    if (!m.idNo.empty() && !IdCardNumberValid(m.idNo))
      return refuse("身份证信息不正确，请重新输入！");
    if (CUtil::Trim(m.tel).empty()) return refuse("请输入会员电话！");
    CardIssueCheck ask;
    const MemberPlan plan = PlanMember(m, answers, ask);
    if (ask.kind != CardIssueCheck::kOk) return ask;
    if (const std::string dup = MemberDuplicate(m, plan); !dup.empty()) return refuse(dup);
    return CheckCardPart(in, answers);
  } catch (const std::exception& e) {
    LogOpError("CVekDataCommon::CheckCardIssue", e);
    return {CardIssueCheck::kRefuse, 0, "会员开卡失败！"};
  }
}

bool IssueMemberCard(const CardIssueInput& in, const std::map<int, bool>& answers,
                     CardIssueResult& r) {
  // r is reset first so that nothing from an earlier call is left in it.
  r = CardIssueResult();
  std::string cardID, custCode, billCode;
  const bool ok =
      card_action::RunCardAction("CVekDataCommon::IssueMemberCard", "会员开卡失败！", r, [&] {
        // The check runs again inside the action with the same answers, and any open question or
        // refusal becomes a Refusal with its text.
        const CardIssueCheck check = CheckCardIssue(in, answers);
        if (check.kind != CardIssueCheck::kOk) throw Refusal(check.text);
        CardIssueCheck unused;
        // Every answer is present here, so PlanMember asks nothing and its ask output is ignored.
        const MemberPlan plan = PlanMember(in.member, answers, unused);
        const std::string cardNo = NormalizeCardInput(in.cardNo);
        // Online with IMPORTCARDNO on, the number is registered with the service before anything
        // is saved; the service's reason becomes the refusal.
        if (IsOnlineCardMode() &&
            CUtil::GetVekClientINIVal("SYSCONFIG", "IMPORTCARDNO", "1") == "1") {
          std::string why;
          if (ImportOnlineCardNo(cardNo, why) != OnlineCardResult::kOk) throw Refusal(why);
        }
        custCode = SaveMember(in, plan, cardNo);
        // The name is read back because a switch uses the stored member, and that name goes on the
        // bill, the money booking and the notice.
        const std::string custName =
            ReadText("select CustName from T_Customer where CustCode=?", {custCode});
        if (custName.empty()) throw std::runtime_error("member " + custCode + " has no name");
        std::string cardName;
        int typeFlag = 0;
        ReadProduct(in, cardName, typeFlag);
        // The same kind rule as CardTypeOf, applied to the flags ReadProduct has just read.
        const int cardType = in.prodID.empty() ? in.cardType : (typeFlag & kAllCardKinds);
        const bool package = (cardType & kPackageCard) != 0;
        const std::string today = CUtil::GetCurDateTimeString(0);
        const std::string start = in.startDate.empty() ? today : in.startDate;
        const std::string end = in.endDate.empty() ? "2100-12-30" : in.endDate;

        const std::string cipher = EncryptCardPassword(in.password);
        // A non-empty password must encrypt to something; an empty password may store an empty
        // cipher.
        if (!in.password.empty() && cipher.empty()) throw std::runtime_error("password cipher");
        Json::Value extra(Json::objectValue);
        // Package cards store zero amount and bonus on the card, because their counts are saved
        // per item below.
        extra["AddAmount"] = CUtil::GetFormatString(package ? 0 : in.amount, 8);
        extra["FreeAmount"] = CUtil::GetFormatString(package ? 0 : in.bonus, 8);
        extra["StartDate"] = start;
        extra["EndDate"] = end;
        // The discount is entered as a percent and stored as a rate, so 95 becomes 0.95.
        extra["DiscountRate"] = CUtil::GetFormatString(in.discount / 100, 8);
        extra["Remark"] = in.remark;
        extra["SNOFlag"] = in.prodID.empty() ? "0" : "1";
        const std::string tel = in.member.tel;
        if (!SaveVipCard(cardNo, cardID, custCode, cardName, cardType, tel, cipher, extra,
                         CUtil::GetMemoryValue("_CURUSERNAME")))
          throw std::runtime_error("SaveVipCard");
        // A sale bill is made only for a card product; otherwise billCode stays empty in the
        // operation record.
        if (!in.prodID.empty())
          billCode = SellCard(in, custName, cardID, cardNo, cardName, typeFlag, start, end);

        // This millisecond time is the operation id shared by the operation record, the money
        // booking and the points.
        r.optID = CUtil::GetMiliSecondTime();
        Json::Value opt(Json::objectValue);
        opt["AddAmount"] = extra["AddAmount"];
        opt["FreeAmount"] = extra["FreeAmount"];
        opt["StartDate"] = start;
        opt["EndDate"] = end;
        opt["Remark"] = in.remark;
        opt["BillCode"] = billCode;
        std::string msg;
        if (!SaveVipCardOpt(r.optID, custCode, cardID, kVipOptIssue, CUtil::GetCurDateTimeString(1),
                            in.price, in.discount, in.collected, 1, opt, false, true, &msg))
          throw Refusal(msg.empty() ? "会员开卡失败！" : msg);
        for (const CardIssueItem& item : in.items) {
          if (!SaveVipCardItem(cardID, item.prodID, item.prodItemID, item.add, item.free,
                               kVipOptRecharge, CUtil::GetMiliSecondTime(), &msg))
            throw Refusal(msg.empty() ? "会员开卡失败！" : msg);
        }
        // Without a product the collected money is booked here, because the sale bill already
        // carries the payment otherwise. A Refusal passes through as it is, and any other error
        // becomes a Failure.
        if (in.prodID.empty()) {
          try {
            card_action::BookCardMoney(custCode, custName, r.optID, in.collected, in.account,
                                       "会员卡[" + cardNo + "]开卡");
          } catch (const Refusal&) {
            throw;
          } catch (const std::exception& e) {
            throw Failure("保存会员卡其他收支记录失败！", e.what());
          }
        }
        // The points step returns text that is appended to the success message.
        const std::string upgrade =
            card_action::EarnFromCardMoney(custCode, custName, r.optID, in.collected, cardNo);
        card_moves::QueueCardFile(cardID);
        QueueWelcome(custCode, custName);
        r.printKind = "会员卡开卡";
        r.msg = "会员开卡成功！" + upgrade;
      });
  // The ids are copied only on success, so a failed issue reports no card, member or bill.
  if (ok) {
    r.cardID = cardID;
    r.custCode = custCode;
    r.billCode = billCode;
  }
  return ok;
}

}  // namespace CVekDataCommon
