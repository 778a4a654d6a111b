/*
 * Checks a till payment and checks out a ticket, and also serves the receiving dialog, the member
 * card dialog and the recall of the last ticket. PosCheckout runs all of its work inside one
 * RunUserAction call, in this order: CheckTicket, PosCustomer, CheckPosReceive, BankCardAccount
 * for a bank card, CheckCard, CheckLines, then SaveCheckout. Any check stops the checkout by
 * throwing through Refuse. SaveCheckout writes the bill first, because the later steps need its id
 * and code. Those steps are the serial number rows, points, the mobile order, change kept on the
 * card, the suspended row, the hook, the log and the text message. The last bill code is stored
 * only through AfterCommit.
 */
#include "sales/pos_checkout.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <set>
#include <stdexcept>

#include "data/db_read.h"
#include "data/settings.h"
#include "data/stock_ledger.h"
#include "data/user_action.h"
#include "data/vocabulary.h"
#include "ledger/customer_amounts.h"
#include "member/card_action_run.h"
#include "member/card_actions.h"
#include "member/card_ledger.h"
#include "member/card_password.h"
#include "member/member_points.h"
#include "member/online_card.h"
#include "sales/sale_bill.h"
#include "sales/sale_editor_internal.h"
#include "sync/notices.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

constexpr const char* kOp = "CCustomerBLL::PosCheckout";
constexpr const char* kSaveFailedText = "单据保存失败，请联系客服。";
constexpr const char* kNoCard = "请先读会员卡！";
constexpr const char* kSerialSoldText = "销售单";
constexpr const char* kSerialReturnedText = "销售退货";
// The largest amount ParsePosAmount accepts; anything above it gets the out-of-range tip.
constexpr double kMaxPosAmount = 1e9;

// Formats up to two doubles into a 256-byte buffer; snprintf cuts longer output. Patterns that use
// one value leave b unused.
std::string Fmt(const char* pattern, double a, double b = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, pattern, a, b);
  return buf;
}

// Throwing lets a check deep inside the action end the whole checkout, with the text as the user's
// message.
void Refuse(const std::string& text) { throw UserRefusal(text); }

// Zero rows are summed too, and rounding happens once on the total rather than per row.
double AccountsSum(const PosPayment& p) {
  double sum = 0;
  for (const PosAccountPay& a : p.accounts) sum += a.amount;
  return RoundMoney(sum);
}

// What the fields allow but the payment cannot stand (after checks 1 to 5).
std::string CheckAccounts(const PosPayment& p, double change) {
  // Holds the trimmed names seen so far. A failed insert means the same account appears twice,
  // which gets the same refusal as an amount without an account.
  std::set<std::string> named;
  int used = 0;
  for (const PosAccountPay& a : p.accounts) {
    // A row without an amount is an unused dialog row, whatever its name.
    if (IsZeroMoney(a.amount)) continue;
    const std::string name = CUtil::Trim(a.account);
    if (name.empty() || !named.insert(name).second) return "请选择收款账户！";
    ++used;
  }
  // Counts only rows with an amount, so blank rows beyond three are allowed.
  if (used > kPosMaxAccounts) return "收款账户最多三个！";
  // The accounts may take only what the card does not pay. With due 100 and card 30, cashPart is
  // 70: accounts totalling 70.00 pass, but 70.01 is more than half a cent over and is refused.
  const double cashPart = RoundMoney(p.due - p.cardAmount);
  if (AccountsSum(p) > cashPart + kHalfCent)
    return Fmt("账户收款金额[%.02lf]大于应收现金[%.02lf]！", AccountsSum(p), cashPart);
  // Uses the same test as CheckCard for whether a card is involved: it pays something or keeps
  // change.
  if ((p.cardAmount > kHalfCent || (p.keepChange && change > kHalfCent)) && p.cardID.empty())
    return kNoCard;
  // An empty text means the payment may go on.
  return "";
}

// ---- The checks of a checkout, in order (each throws the refusal) ----

void CheckTicket(const PosCheckoutInput& in, PosPayment& pay) {
  // A missing rights callback counts as no right, and this also guards the later hasRight calls in
  // CheckLines.
  if (!in.hasRight || !in.hasRight(kRightPosCheckout)) Refuse("您没有权限，请联系管理员！");
  // The dialog's due is replaced by the ticket's own total, so every later check and the saved
  // bill use the ticket's figure.
  pay.due = PosTicketTotals(in.ticket).due;
  if (IsZeroMoney(pay.due)) Refuse("单据金额为零，不能结账！");
}

// Picks the active POS account with the lowest AccID. With none there is no account for bank-card
// cash, so the checkout is refused.
std::string BankCardAccount() {
  std::string name;
  if (!ReadRowIf("select AccName from T_Account where IsPOS=1 and Status=0 order by AccID limit 1",
                 {}, {&name}))
    Refuse(CVekDataCommon::kNoCardPayAccount);
  return name;
}

// The member card that pays or keeps the change, read again inside the transaction.
CVekDataCommon::MemberCard CheckCard(const PosPayment& pay, double change) {
  // An empty card is returned when no card is involved; SaveCheckout then uses it only if
  // cardAmount or keepChange needs it.
  CVekDataCommon::MemberCard card;
  const bool used = pay.cardAmount > kHalfCent || (pay.keepChange && change > kHalfCent);
  if (!used) return card;
  // The card is read again by id rather than trusting the dialog's copy, so its status and balance
  // are current.
  if (!CVekDataCommon::ReadMemberCardByID(pay.cardID, card)) Refuse(kNoCard);
  if (const std::string why = PosCardRefusal(card); !why.empty()) Refuse(why);
  // The password is checked again here because the dialog's check happened outside this action.
  if (card.hasPassword && !CheckVipCardPassword(card.cardNo, pay.cardPassword))
    Refuse(CVekDataCommon::kWrongCardPassword);
  std::string why;
  // The balance check applies only when the card pays; keeping change only needs a usable card.
  if (pay.cardAmount > kHalfCent && !CVekDataCommon::VipCardValidate(card.cardID, pay.cardAmount, why))
    Refuse(why);
  return card;
}

void CheckLines(const PosCheckoutInput& in, const std::string& cust, const PosPayment& pay,
                double change) {
  const double paid = RoundMoney(PosReceived(pay) - change + pay.cardAmount);
  if (pay.due - paid > kHalfCent && cust == kDefaultCustName) Refuse("单据有欠款，必须输入客户！");
  const std::vector<SaleDraftLine>& lines = in.ticket.lines;
  for (const SaleDraftLine& l : lines)
    if (l.line.saleShowCount < 0 && !in.hasRight(kRightReturn))
      Refuse("您没有退货权限，请联系管理员！");
  if (lines.empty()) Refuse("请录入一个货品！");
  // The stock check runs unless the in-memory _NegativeStock value is "1".
  if (CUtil::GetMemoryValue("_NegativeStock") != "1") {
    // Remaining stock is read once per product and item key, then reduced line by line, so two
    // lines of one product share it. With stock 5 and lines of 3 and 3, room goes 2 then -1; the
    // second line is refused and shows 2, which is room plus that line's count. Return lines with
    // a negative count add back.
    std::map<std::string, double> room;
    for (size_t i = 0; i < lines.size(); ++i) {
      const SaleBillLine& b = lines[i].line;
      // Lines marked keepsNoStock are never stock-checked.
      if (lines[i].keepsNoStock) continue;
      const std::string key = b.saleCode + "|" + b.saleItemId;
      if (!room.count(key)) room[key] = CVekDataCommon::GetCurStock(Db(), b.saleCode, b.saleItemId);
      room[key] -= b.saleCount;
      if (room[key] < -1e-7)
        Refuse("第【" + std::to_string(i + 1) + "】行货品[" + b.saleContent + "]库存不足，当前库存：" +
               CUtil::GetFormatString(room[key] + b.saleCount, CUtil::GetCountDecimalDot()));
    }
  }
  // With the shop setting LowPrice "1", each sold line's price per base unit is compared with the
  // lowest sale price. A box at 12 with coefficient 6 compares 2. An item id selects T_ProdItem,
  // otherwise T_Prod is used. Lines with a count at or below zero are skipped.
  if (CVekDataCommon::GetSysSetting(Db(), "LowPrice", "0") == "1") {
    for (size_t i = 0; i < lines.size(); ++i) {
      const SaleBillLine& b = lines[i].line;
      if (b.saleCount <= 0) continue;
      const double price = CUtil::RoundAs(b.saleDiscountPrice / b.coefficient, 8);
      const bool allowed =
          b.saleItemId.empty()
              ? ReadInt("select count(1) from T_Prod where ProdID=? And LowSalePrice<=?",
                        {b.saleCode, price}) > 0
              : ReadInt("select count(1) from T_ProdItem where ProdItemID=? And LowSalePrice<=?",
                        {b.saleItemId, price}) > 0;
      if (!allowed) Refuse("第【" + std::to_string(i + 1) + "】行货品价格低于最低售价！");
    }
  }
  // Only serials on sold lines are checked, against sales that may have happened since they were
  // scanned.
  for (const SaleDraftLine& l : lines)
    if (l.line.saleShowCount > 0)
      for (const std::string& s : SerialsOf(l.line.prodSno))
        if (SerialSold(s)) Refuse("该串号已经销售，不能重复销售！");
}

// ---- The save ----

std::string PaymentTypeText(const PosPayment& p) {
  // Joins the parts with "+" in a fixed order: cash or bank card, then the accounts, then the
  // member card. Cash plus 微信 plus a card gives "现金+微信+会员卡".
  std::string out;
  auto add = [&out](const std::string& s) { out += (out.empty() ? "" : "+") + s; };
  if (p.cash > kHalfCent) add(p.bankCard ? "刷卡" : "现金");
  for (const PosAccountPay& a : p.accounts)
    if (!IsZeroMoney(a.amount)) add(CUtil::Trim(a.account));
  if (p.cardAmount > kHalfCent) add("会员卡");
  return out;
}

SaleBillSaveInput SaveInputOf(const PosCheckoutInput& in, const std::string& cust,
                              const PosPayment& pay, const CVekDataCommon::MemberCard& card,
                              const std::string& bankAccount) {
  // A till bill carries no extension fields of its own: only the warehouse and the figures
  // the editor shows (CompleteExtendDoc).
  SaleDraft p;
  p.billDate = CUtil::GetCurDateTimeString(0);
  p.extend = Json::Value(Json::objectValue);
  p.custName = cust;
  p.cardNo = in.ticket.cardNo;
  p.lines = in.ticket.lines;
  p.received = pay.due;  // everything is paid: the change goes back, the card pays its part
  p.paymentType = PaymentTypeText(pay);
  p.remark = in.billRemark;
  // Only account rows and bank-card cash become payment rows. Bank-card cash goes on the bound
  // account; plain cash gets no row.
  for (const PosAccountPay& a : pay.accounts)
    if (!IsZeroMoney(a.amount)) p.payments.push_back({CUtil::Trim(a.account), RoundMoney(a.amount)});
  if (pay.bankCard && pay.cash > kHalfCent) p.payments.push_back({bankAccount, RoundMoney(pay.cash)});
  // CompleteExtendDoc must fill the draft before BuildSaveInput turns it into the save input.
  CompleteExtendDoc(p);
  SaleBillSaveInput save = BuildSaveInput(p);
  // A card payment is added as one entry under cardData "Cards", with the amount, the bill amount
  // and the discount as a percent (rate 0.9 gives "90.00").
  if (pay.cardAmount > kHalfCent) {
    Json::Value use(Json::objectValue);
    use["Line"] = "0";
    use["CardID"] = card.cardID;
    use["Amount"] = MoneyText(pay.cardAmount);
    use["BillAmount"] = MoneyText(pay.due);
    use["Discount"] = CUtil::GetFormatString(card.discountRate * 100, 2);
    use["Pays"] = "1";
    save.cardData["Cards"].append(use);
  }
  return save;
}

// Writes one T_ProdIMEI row per serial number on each line. The bill type follows the sign of the
// line's shown count, and BillDate takes the date part of the current time.
void RecordSerials(const PosTicket& t, const std::string& custName, const std::string& billCode,
                   const std::string& fileKey) {
  // The customer code is looked up once for all rows.
  const std::string custCode = CustCodeOf(custName);
  const std::string now = CUtil::GetCurDateTimeString(1);
  for (const SaleDraftLine& l : t.lines)
    for (const std::string& sno : SerialsOf(l.line.prodSno))
      Db().ExecDML(
          "Insert into T_ProdIMEI(ProdID,ProdItemID,BillType,BillCode,BillDate,CustID,FileKey,"
          "IMEINO,IMEICount,CreateDate,UpdateDate) values(?,?,?,?,?,?,?,?,1,?,?)",
          {l.line.saleCode, l.line.saleItemId,
           l.line.saleShowCount < 0 ? kSerialReturnedText : kSerialSoldText, billCode,
           now.substr(0, 10), custCode, fileKey, sno, now, now});
}

// The change kept on the member card: a recharge of that much, the cash booked as card money.
void KeepChangeOnCard(const CVekDataCommon::MemberCard& card, double change,
                      const std::string& billCode) {
  // The millisecond-time id ties the recharge, the card-money booking and the earnings to one
  // operation.
  const std::string optID = CUtil::GetMiliSecondTime();
  Json::Value extra(Json::objectValue);
  extra["AddAmount"] = CUtil::GetFormatString(change, 8);
  extra["FreeAmount"] = "0";
  extra["StartDate"] = CUtil::GetCurDateTimeString(0);
  // The recharge keeps the card's own end date, taking its date part only.
  extra["EndDate"] = card.endDate.substr(0, 10);
  extra["Remark"] = "收银找零存卡[" + billCode + "]";
  std::string why;
  // A failed recharge throws, which stops the whole checkout; the user sees the reason, or a
  // generic text when none was given.
  if (!CVekDataCommon::SaveVipCardOpt(optID, card.custCode, card.cardID, kVipOptRecharge,
                                      CUtil::GetCurDateTimeString(1), change,
                                      card.discountRate * 100, change, 1, extra, false, true, &why))
    throw UserFailure(why.empty() ? "找零存卡失败！" : why, "change onto card: " + why);
  CVekDataCommon::card_action::BookCardMoney(card.custCode, card.custName, optID, change, "",
                                             "会员卡[" + card.cardNo + "]找零存卡");
  CVekDataCommon::card_action::EarnFromCardMoney(card.custCode, card.custName, optID, change,
                                                 card.cardNo);
}

// Everything written after the checks, inside the transaction.
void SaveCheckout(const PosCheckoutInput& in, const std::string& cust, const PosPayment& pay,
                  double change, const CVekDataCommon::MemberCard& card,
                  const std::string& bankAccount, PosCheckoutResult& r) {
  // The bill is saved first, because its id and code feed the FileKey read, the serial rows, the
  // points, the card remark and the hook.
  const SaleBillSaveInput save = SaveInputOf(in, cust, pay, card, bankAccount);
  std::string msg;
  if (!SaveSaleBill(save, r.saleId, r.billCode, msg))
    throw UserFailure(std::string(kSaveFailedText) + (msg.empty() ? "" : "\r\n" + msg), msg);
  // FileKey is read back from the saved sale so the serial rows can carry it.
  const std::string fileKey = ReadText("select FileKey from T_Sale where SaleID=?", {r.saleId});
  RecordSerials(in.ticket, cust, r.billCode, fileKey);
  // The payment's card number wins, and the ticket's is the fallback.
  const std::string cardNo = !pay.cardNo.empty() ? pay.cardNo : in.ticket.cardNo;
  // Points for the money paid now; what the card paid earned its points when it was charged.
  if (!AddBillScore(cust, r.billCode, kScoreSale, RoundMoney(pay.due - pay.cardAmount), cardNo))
    throw std::runtime_error("points of " + r.billCode);
  // Marks the mobile order as status 1. A database error becomes a user failure with its own
  // message, which stops the checkout.
  if (!in.ticket.mobOrderCode.empty()) {
    try {
      Db().ExecDML("UPDATE T_MobOrder SET Status=? WHERE BillCode=?", {1, in.ticket.mobOrderCode});
    } catch (const std::exception& e) {
      throw UserFailure("更新手机销售单状态失败！", e.what());
    }
  }
  // Change is kept on the card after the bill is saved, because the recharge remark names the bill
  // code.
  if (pay.keepChange && change > kHalfCent) KeepChangeOnCard(card, change, r.billCode);
  // Deletes the suspended ticket's row in the same transaction, so a failed checkout keeps it.
  if (!in.ticket.code.empty())
    Db().ExecDML("DELETE FROM T_TempPosBill WHERE BillCode=?;", {in.ticket.code});
  // The caller's hook runs after every other write, once the bill code is known.
  if (in.alsoInSave) in.alsoInSave(r.billCode);
  CVekDataCommon::AddLog(Db(), "收银台", "客户", "新增",
                         "单据号：" + r.billCode + Fmt("，单据金额%.02lf/", pay.due) + cust, "", 0);
  // The message is queued only when SALESMS is "1". It counts as a member consumption when the
  // card paid part of the bill.
  if (CUtil::GetVekClientINIVal("BILLSETTING", "SALESMS", "0") == "1")
    QueuePosSaleSms(cust, r.billCode, pay.due, pay.cardAmount > kHalfCent);
  // The last bill code is written only when the transaction commits, so a failed checkout never
  // becomes the ticket to recall.
  Db().AfterCommit(
      [code = r.billCode] { CUtil::SetVekClientINIVal("SYSCONFIG", "POSLASTBILL", code); });
}

}  // namespace

// ---- The receiving dialog ----

double PosReceived(const PosPayment& p) { return RoundMoney(p.cash + AccountsSum(p)); }

// C, B, D and V are rounded before comparing. With D 100, B 30 and C 70 the checks pass with
// change 0. With D 100, B 30 and C 80 check 1 refuses, because a card payment gives no change.
// With D 100, B 0 and C 120 the change is 20.
PosReceiveCheck CheckPosReceive(const PosPayment& p) {
  PosReceiveCheck c;
  const double C = PosReceived(p), B = RoundMoney(p.cardAmount), D = RoundMoney(p.due);
  const double V = RoundMoney(p.cardBalance);
  if (B > 0 && !IsZeroMoney(D - (C + B))) {
    c.refusal = "收款金额不等于折后金额！";
  } else if (B <= 0 && C + B < D - kHalfCent) {
    c.refusal = "收款金额小于折后金额！";
  } else if (B > V + kHalfCent) {
    c.refusal = "扣余额大于卡余额！";
  } else if (p.bankCard && std::fabs(D - (C + B)) >= 1e-6) {
    c.refusal = "刷卡收款金额必须等于单据金额！";
  }
  // The account checks run only once the amounts pass, because they need the change.
  if (!c.refusal.empty()) return c;
  c.change = RoundMoney(C + B - D);
  c.refusal = CheckAccounts(p, c.change);
  return c;
}

std::string PosChangeText(const PosPayment& p, double change) {
  return (p.keepChange ? "存卡：" : "找零：") + MoneyText(change);
}

// The text is normalized first, and an empty result reads as 0. strtod must consume the whole
// text, and the character scan also rejects hex, exponents, inf and nan, so only plain decimals
// pass: "1e3" and "0x10" are refused. The accepted value is rounded to money.
bool ParsePosAmount(const std::string& text, const std::string& what, double& value,
                    std::string& tip) {
  const std::string t = NormalizeScanCode(text);
  if (t.empty()) {
    value = 0;
    return true;
  }
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (!end || *end != '\0' || !std::isfinite(v) || t.find_first_of("xXpPnNeE") != std::string::npos) {
    tip = what + "[" + text + "]不是有效的金额！";
    return false;
  }
  if (v < 0) {
    tip = what + "[" + text + "]不能为负数！";
    return false;
  }
  if (v > kMaxPosAmount) {
    tip = what + "[" + text + "]超出允许范围！";
    return false;
  }
  value = RoundMoney(v);
  return true;
}

// ---- The member card ----

std::string PosCardRefusal(const CVekDataCommon::MemberCard& card) {
  // The card's type must carry the stored-value bit or the package bit. A status outside the five
  // listed gets no refusal.
  if ((card.cardType & (kStoredValueCard | kPackageCard)) == 0)
    return "会员卡不是储值卡，不能在收银台使用！";
  switch (card.status) {
    case kCardExpired: return "还没有开卡，不能使用！";
    case kCardReturned: return "已经退卡，不能使用！";
    case kCardLost: return "会员卡已挂失，不能使用！";
    case kCardDisabled: return "会员卡已停用，不能使用！";
    case kCardInactive: return "会员卡还没有激活，不能使用！";
    default: return "";
  }
}

bool ReadPosCard(const std::string& typed, const std::string& password,
                 CVekDataCommon::MemberCard& card, std::string& msg) {
  using CVekDataCommon::CardReadResult;
  msg.clear();
  // An input that normalizes to empty clears the card, so no earlier card stays in it.
  if (CVekDataCommon::NormalizeCardInput(typed).empty()) {
    card = {};
    msg = "会员卡号不能为空！";
    return false;
  }
  const CardReadResult read = CVekDataCommon::ReadMemberCard(typed, card, msg);
  // An online read failure is logged; its message from the read is what the caller shows.
  if (read == CardReadResult::kOnlineFailed) {
    LogOpError("CSalePosBillVipCard", msg);
    return false;
  }
  // Only kOk and kBlank go on to the kind, status and password checks.
  if (read != CardReadResult::kOk && read != CardReadResult::kBlank) return false;
  msg = PosCardRefusal(card);
  if (!msg.empty()) return false;
  if (card.hasPassword && !CheckVipCardPassword(card.cardNo, password)) {
    msg = CVekDataCommon::kWrongCardPassword;
    return false;
  }
  return true;
}

// ---- Checkout ----

bool PosCheckout(const PosCheckoutInput& in, PosCheckoutResult& r) {
  // r is reset first. The results are filled into out inside the action and copied to r only on
  // success, so a failure leaves r holding only msg.
  r = {};
  PosCheckoutResult out;
  const bool ok = RunUserAction(kOp, kSaveFailedText, r.msg, [&] {
    // A copy is used because CheckTicket overwrites due with the ticket's total.
    PosPayment pay = in.pay;
    CheckTicket(in, pay);
    const std::string cust = PosCustomer(in.ticket);
    const PosReceiveCheck receive = CheckPosReceive(pay);
    if (!receive.refusal.empty()) Refuse(receive.refusal);
    // The bank account is looked up only for a bank card, and before the card checks.
    const std::string bankAccount = pay.bankCard ? BankCardAccount() : "";
    const CVekDataCommon::MemberCard card = CheckCard(pay, receive.change);
    CheckLines(in, cust, pay, receive.change);
    out.change = receive.change;
    SaveCheckout(in, cust, pay, receive.change, card, bankAccount, out);
    return true;
  });
  if (!ok) return false;
  r.saleId = out.saleId;
  r.billCode = out.billCode;
  r.change = out.change;
  return true;
}

std::string PosSaleSmsText(const std::string& custName, const std::string& when, double amount,
                           bool memberConsumption) {
  return "尊敬的" + custName + "您好，您已于" + when + "，" +
         (memberConsumption ? "消费" : "购物") + MoneyText(amount) + "元。" +
         VekSync::NoticeSignature();
}

bool QueuePosSaleSms(const std::string& custName, const std::string& billCode, double amount,
                     bool memberConsumption) {
  // The time is cut to the minute, the first 16 characters of the date-time text.
  const std::string code = CustCodeByName(custName);
  const std::string when = CUtil::GetCurDateTimeString(1).substr(0, 16);
  return VekSync::QueueMemberNotice(
      {code, "", PosSaleSmsText(custName, when, amount, memberConsumption), VekSync::kNoticeTrade,
       billCode});
}

// ---- The last ticket ----

std::string LastPosBillCode() {
  // The stored code counts only while that bill still exists. A query error is logged and treated
  // as no last bill.
  const std::string code = CUtil::Trim(CUtil::GetVekClientINIVal("SYSCONFIG", "POSLASTBILL", ""));
  if (code.empty()) return "";
  try {
    if (ReadInt("select count(1) from T_Sale where BillCode=?", {code}) > 0) return code;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::LastPosBillCode", e);
  }
  return "";
}

bool PosRecallEnabled() {
  return CUtil::GetVekClientINIVal("SYSCONFIG", "POSRECALL", "0") == "1";
}

bool RecallLastPosTicket(PosTicket& t, std::string& msg) {
  const std::string code = LastPosBillCode();
  if (code.empty()) {
    msg = "没有上一单！";
    return false;
  }
  SaleDraft d;
  // A query error reads as id 0, which gives the same "no last ticket" answer as a missing bill.
  const int64_t saleId = [&]() -> int64_t {
    try {
      return ReadInt("select SaleID from T_Sale where BillCode=?", {code});
    } catch (const std::exception&) {
      return 0;
    }
  }();
  if (saleId == 0 || !LoadSaleDraft(saleId, d, msg)) {
    msg = "没有上一单！";
    return false;
  }
  PosTicket recalled;
  // The default customer is shown as a blank customer.
  recalled.custName = d.custName == kDefaultCustName ? "" : d.custName;
  size_t serialLines = 0;
  // Lines with serial numbers are dropped and counted for the message. The rest lose rowId,
  // deductCount and extend, so they save as new lines.
  for (SaleDraftLine& l : d.lines) {
    if (l.isImei) {  // a serial number sold once is not sold again: scan the next one
      ++serialLines;
      continue;
    }
    l.line.rowId.clear();
    l.line.deductCount = 0;
    l.extend = Json::Value();
    recalled.lines.push_back(l);
  }
  PosMember m;
  std::string why;
  // The member's card number is filled when the customer is found; a failed lookup just leaves it
  // empty.
  if (!recalled.custName.empty() && FindPosMember(recalled.custName, m, why)) recalled.cardNo = m.cardNo;
  // t is replaced only on success, and a failure leaves the caller's ticket untouched.
  t = std::move(recalled);
  msg = "已调出上一单[" + code + "]";
  if (serialLines > 0) msg += "，有串号的货品请重新扫描";
  return true;
}

}  // namespace CCustomerBLL
