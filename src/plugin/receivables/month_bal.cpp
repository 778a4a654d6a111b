/*
 * Computes sales-settlement figures with SQL aggregates, and records, lists, removes and prints
 * settlements. LockSales checks the end moment against the latest settlement and reads the figures
 * through ReadTotals, ReadMoney and ReadUserSales. It then writes one amount row per user, a total
 * row and finally the T_MonthBalance header, all under one BalID, and owes a change file.
 * UnlockSales deletes a settlement and every later sales settlement by ID. SavePettyCash writes
 * the petty cash setting, which PettyCash reads back into each new settlement. SettlementHtml
 * renders the rows the read functions rebuild.
 */
#include "receivables/month_bal.h"

#include <algorithm>
#include <map>

#include "data/db_read.h"
#include "data/settings.h"
#include "data/user_action.h"
#include "data/vocabulary.h"
#include "docs/print_template.h"
#include "sync/outbox.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

constexpr const char* kChangeAmountKey = "ChangeAmount";
// Written as both UserName and Remark of the total row; ReadSettlementAmounts picks out the total
// row by its Remark.
constexpr const char* kTotalRowName = "合计";

// Receipt lines that count as money received: paid with a sale bill (1), received against one
// (3), type 5, service records paid and received (9, 10) and deposits (17, less what went
// into the prepaid balance).
constexpr const char* kReceivedLines = " r.BillType in (1,3,5,9,10,17) ";
// A deposit line with RecAmount 500 and BalanceAmount 450 counts as 50 received.
constexpr const char* kReceivedAmount =
    " case when r.BillType=17 then r.RecAmount-r.BalanceAmount else r.RecAmount end ";
// Receipt lines of the period (?1 end, ?2 previous end), by the RecDate index.
constexpr const char* kReceiptPeriod =
    " r.RecDate>?2 And r.RecDate<=?1 And r.CreateDate>?2 And r.CreateDate<=?1 ";
// Sale bills of the period, by the BillDate index: not the opening bills, not the
// consignment bills that book no money.
constexpr const char* kSalePeriod =
    " s.BillDate>?2 And s.BillDate<=?1 And s.CreateDate>?2 And s.CreateDate<=?1 And "
    "s.IsSystem=0 And s.BillType<>-1 ";
// What a bill sold: its amount times its copies.
constexpr const char* kSaleAmount = " s.DiscountAmount*s.Copies ";

// Runs one query of five subselects, bound ?1 = balDate and ?2 = lastBalDate, read in the same
// order into the five fields. totalSale runs up to balDate with no start. The period's owe is each
// bill's sold amount less its GetAmount. totalOwe sums OweAmount over every non-consignment bill
// with no date bound.
void ReadTotals(SettlementFigures& f) {
  const std::string sql =
      std::string("select ") +
      "(select ifnull(sum(" + kSaleAmount + "),0) from T_Sale s where s.BillDate<=?1 And "
      "s.CreateDate<=?1 And s.IsSystem=0 And s.BillType<>-1),"
      "(select ifnull(sum(" + kSaleAmount + "),0) from T_Sale s where " + kSalePeriod + "),"
      "(select ifnull(sum(" + kSaleAmount + "-s.GetAmount),0) from T_Sale s where " +
      kSalePeriod + "),"
      "(select ifnull(sum(s.OweAmount),0) from T_Sale s where s.BillType<>-1),"
      "(select ifnull(sum(" + kReceivedAmount + "),0) from T_Receipts r where " + kReceivedLines +
      "And " + kReceiptPeriod + ")";
  ReadRow(sql, {f.balDate, f.lastBalDate}, "no settlement totals",
          {&f.totalSale, &f.sale, &f.owe, &f.totalOwe, &f.received});
  // Each figure is rounded to money after the SQL sum.
  for (double* v : {&f.totalSale, &f.sale, &f.owe, &f.totalOwe, &f.received}) *v = RoundMoney(*v);
}

// Groups by user name and AccountID, so f.money arrives by user, then account. The user is "" when
// no main receipt row matches. The account name falls back to the receipt's own AccountName when
// T_Account has no row.
void ReadMoney(SettlementFigures& f) {
  CDbQuery q = Db().ExecQuery(
      std::string("select ifnull(m.UserName,''),r.AccountID,ifnull(a.AccName,r.AccountName),"
                  "sum(") +
          kReceivedAmount +
          ") from T_Receipts r left join T_ReceiptsMain m on m.ID=r.MainBillID "
          "left join T_Account a on a.AccID=r.AccountID where " +
          kReceivedLines + "And " + kReceiptPeriod +
          " group by 1,2 order by 1,2",
      {f.balDate, f.lastBalDate});
  for (; !q.eof(); q.nextRow()) {
    SettlementMoney m{q.getStringField(0), q.getInt64Field("AccountID"), q.getStringField(2),
                      RoundMoney(q.getFloatField(3))};
    // A group that nets to zero is left out of both f.money and the cash split.
    if (IsZeroMoney(m.amount)) continue;
    (m.accountId == kCashAccountId ? f.cash : f.nonCash) += m.amount;
    f.money.push_back(std::move(m));
  }
  // Rounded again because the float additions above can leave stray fractions.
  f.cash = RoundMoney(f.cash);
  f.nonCash = RoundMoney(f.nonCash);
}

// Per bill UserName: the period's sold amount and what of it was not got, matching the period
// totals of ReadTotals.
void ReadUserSales(SettlementFigures& f) {
  CDbQuery q = Db().ExecQuery(std::string("select s.UserName,sum(") + kSaleAmount + "),sum(" +
                                  kSaleAmount + "-s.GetAmount) from T_Sale s where " +
                                  kSalePeriod + " group by 1 order by 1",
                              {f.balDate, f.lastBalDate});
  for (; !q.eof(); q.nextRow())
    f.sales.push_back({q.getStringField(0), RoundMoney(q.getFloatField(1)),
                       RoundMoney(q.getFloatField(2))});
}

// The millisecond time text becomes the BalID shared by the header and its amount rows.
std::string NewBalId() { return CUtil::GetMiliSecondTime(); }

// The per-user rows and the total row of a new settlement.
void InsertAmountRows(const SettlementFigures& f, const std::string& balId,
                      const std::string& now) {
  // Keyed by user name, so rows are inserted in name order. A user with money but no sales keeps
  // sale and owe at 0, and a user with sales but no money keeps cash at 0.
  std::map<std::string, SettlementAmountRow> users;
  for (const SettlementUserSales& s : f.sales) {
    SettlementAmountRow& u = users[s.userName];
    u.sale = s.sale;
    u.owe = s.owe;
  }
  std::map<std::string, std::vector<SettlementMoney>> moneyOf;
  for (const SettlementMoney& m : f.money) {
    SettlementAmountRow& u = users[m.userName];
    (m.accountId == kCashAccountId ? u.cash : u.nonCash) += m.amount;
    // got is every amount the user received, cash or not.
    u.got += m.amount;
    moneyOf[m.userName].push_back(m);
  }
  const std::string sql =
      "insert into T_MonthBalanceAmount(BalID,BalDate,TotalSaleAmt,SaleAmt,Amount1,Amount2,"
      "UserName,ItemRemark,TotalOweAmt,OweAmt,GetAmt,Remark,CreateDate) "
      "values(?,?,?,?,?,?,?,?,?,?,?,?,?)";
  // User rows carry 0 for the two cumulative totals and an empty Remark; only the total row fills
  // them.
  for (const auto& [name, u] : users) {
    // For a user without money lines, moneyOf[name] yields an empty list, so the ItemRemark is "".
    Db().ExecDML(sql, {balId, f.balDate, Money(0), Money(u.sale), Money(u.cash),
                       Money(u.nonCash), name, AccountAmountsText(moneyOf[name]), Money(0),
                       Money(u.owe), Money(u.got), "", now});
  }
  // The total row takes the period figures and the per-account text over all users.
  Db().ExecDML(sql, {balId, f.balDate, Money(f.totalSale), Money(f.sale), Money(f.cash),
                     Money(f.nonCash), kTotalRowName, AccountAmountsText(f.ByAccount()),
                     Money(f.totalOwe), Money(f.owe), Money(f.received), kTotalRowName, now});
}

// Refuses a moment that is not a date and time, one already settled, and one before the
// latest settlement (its period would overlap the settled ones).
std::string CheckLockMoment(const std::string& balDate, const std::string& last) {
  // 19 characters matches the "yyyy-MM-dd HH:mm:ss" form the request uses.
  if (balDate.size() != 19 || !CUtil::CString2COleDateTime(balDate, 1)) return "锁定时间不正确！";
  if (ReadInt("Select count(1) from T_MonthBalance where BalDate=? And BillType=?",
              {balDate, kSaleSettlement}) > 0)
    return "该期间已锁定！";
  // The fixed-width texts compare in time order. A moment equal to the latest end is already
  // refused as settled.
  if (!last.empty() && balDate < last) return "锁定时间不能早于上次锁定时间（" + last + "）！";
  return "";
}

// Column names follow LockSales's insert: ChangeAmount holds the petty cash, and Amount1, Amount2
// and Amount3 hold cash, non-cash and the cash counted.
SettlementRow RowOf(CDbQuery& q) {
  SettlementRow r;
  r.id = q.getInt64Field("ID");
  r.balId = q.getStringField("BalID");
  r.lastBalDate = q.getStringField("LastBalDate");
  r.balDate = q.getStringField("BalDate");
  r.userName = q.getStringField("UserName");
  r.remark = q.getStringField("Remark");
  r.createDate = q.getStringField("CreateDate");
  r.sale = q.getFloatField("SaleAmount");
  r.owe = q.getFloatField("OweAmount");
  r.totalSale = q.getFloatField("TotalSaleAmount");
  r.totalOwe = q.getFloatField("TotalOweAmount");
  r.pettyCash = q.getFloatField("ChangeAmount");
  r.cash = q.getFloatField("Amount1");
  r.nonCash = q.getFloatField("Amount2");
  r.cashCounted = q.getFloatField("Amount3");
  return r;
}

// Ends with a space so that callers can append their WHERE clause directly.
constexpr const char* kSettlementColumns =
    "select ID,BalID,LastBalDate,BalDate,UserName,Remark,CreateDate,SaleAmount,OweAmount,"
    "TotalSaleAmount,TotalOweAmount,ChangeAmount,Amount1,Amount2,Amount3 from T_MonthBalance ";

}  // namespace

// ---- The lock ----

std::string LastSaleSettlementEnd() {
  // Takes the row with the highest ID, the most recently added sales settlement.
  return ReadText("SELECT BalDate FROM T_MonthBalance WHERE BillType=? order by ID desc  Limit 1; ",
                  {kSaleSettlement});
}

bool IsDateSettled(const std::string& billDate, const std::string& settlementEnd) {
  // An empty end means nothing is settled, and an empty bill date is never settled. A date-only
  // bill date on the end's day counts as settled, because the shorter text sorts before the end's
  // date and time.
  return !settlementEnd.empty() && !billDate.empty() && billDate <= settlementEnd;
}

bool IsSaleDateSettled(const std::string& billDate) {
  return IsDateSettled(billDate, LastSaleSettlementEnd());
}

// ---- Figures ----

std::vector<SettlementMoney> SettlementFigures::ByAccount() const {
  // The map keys on accountId, so output comes in account-id order. Each name comes from that
  // account's last line, and the sum is rounded after each addition.
  std::map<int64_t, SettlementMoney> byId;
  for (const SettlementMoney& m : money) {
    SettlementMoney& a = byId[m.accountId];
    a.accountId = m.accountId;
    a.accountName = m.accountName;
    a.amount = RoundMoney(a.amount + m.amount);
  }
  std::vector<SettlementMoney> out;
  for (auto& [id, a] : byId) out.push_back(a);
  return out;
}

SettlementFigures ReadSettlementFigures(const std::string& lastBalDate,
                                        const std::string& balDate) {
  SettlementFigures f;
  // The first settlement starts at the epoch, and the stored LastBalDate gets that value too.
  f.lastBalDate = lastBalDate.empty() ? kSettlementEpoch : lastBalDate;
  f.balDate = balDate;
  f.lastBillCode = ReadText(
      "select BillCode from T_Sale where CreateDate <=? order by SaleID desc limit 1", {balDate});
  ReadTotals(f);
  ReadMoney(f);
  ReadUserSales(f);
  return f;
}

std::string AccountAmountsText(const std::vector<SettlementMoney>& amounts) {
  std::string text;
  // Every entry, the last included, is followed by a space.
  for (const SettlementMoney& m : amounts) text += m.accountName + ":" + MoneyText(m.amount) + " ";
  return text;
}

// ---- User actions ----

bool LockSales(const SaleLockRequest& in, SaleLockResult& out) {
  // Reset so that a refusal or failure returns no stale BalID.
  out = SaleLockResult();
  const bool ok = RunUserAction("CCustomerBLL::LockSales", "设置锁定失败！", out.msg, [&] {
    // The maximum end serves both for the check and as the start of the new period.
    const std::string last = ReadText(
        "Select Max(BalDate) as BalDate from T_MonthBalance where BillType=?", {kSaleSettlement});
    // A refusal is thrown before anything is written, and becomes the action's message.
    if (const std::string refusal = CheckLockMoment(in.balDate, last); !refusal.empty())
      throw UserRefusal(refusal);
    const std::string userName = CUtil::GetMemoryValue("_CURUSERNAME");
    const int64_t userId = ReadInt("Select ID from T_User where UserName=?", {userName});
    const SettlementFigures f = ReadSettlementFigures(last, in.balDate);
    const std::string now = CUtil::GetCurDateTimeString(1);
    const std::string remark =
        "最后单号:" + f.lastBillCode + " " + AccountAmountsText(f.ByAccount());
    // The amount rows go in before the header, both under this BalID.
    out.balId = NewBalId();
    InsertAmountRows(f, out.balId, now);
    Db().ExecDML(
        "insert into T_MonthBalance(BalID,BillType,LastBalDate,BalDate,Remark,UserID,UserName,"
        "SaleAmount,OweAmount,TotalSaleAmount,TotalOweAmount,ChangeAmount,Amount1,Amount2,"
        "Amount3,CreateDate) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {out.balId, kSaleSettlement, f.lastBalDate, f.balDate, remark, userId, userName,
         Money(f.sale), Money(f.owe), Money(f.totalSale), Money(f.totalOwe), Money(PettyCash()),
         Money(f.cash), Money(f.nonCash), Money(in.cashCounted), now});
    // The first argument is "0" here and "1" for each settlement UnlockSales removes.
    VekSync::Owe("MakeMonthBalFile", {"0", f.balDate, std::to_string(kSaleSettlement)});
    CVekDataCommon::AddLog(Db(), "客户", "销售列表", "锁定", "锁定至" + f.balDate, "", 0);
    return true;
  });
  if (ok) out.msg = "设置锁定成功！";
  if (!ok) out.balId.clear();
  return ok;
}

bool IsLatestSaleSettlement(int64_t id) {
  // True when no sales settlement has a larger ID.
  return ReadInt("select count(1) from T_MonthBalance where BillType=? And ID>?",
                 {kSaleSettlement, id}) == 0;
}

bool UnlockSales(int64_t id, std::string& msg) {
  const bool ok = RunUserAction("CCustomerBLL::UnlockSales", "解除锁定失败！", msg, [&] {
    std::string balDate;
    // An ID that is missing, or that belongs to another kind of settlement, is refused before
    // anything is deleted.
    if (!ReadRowIf("SELECT BalDate from T_MonthBalance where ID=? And BillType=?",
                   {id, kSaleSettlement}, {&balDate}))
      throw UserRefusal("该锁定记录不存在！");
    // This settlement and every later one of the sales: only those (other kinds of
    // settlement keep theirs), each with its own amount rows.
    std::vector<std::pair<std::string, std::string>> removed;  // BalID, BalDate
    {
      // The BalIDs and ends are collected first, because the amount rows are keyed by BalID and
      // the headers are deleted at 460.
      CDbQuery q = Db().ExecQuery(
          "select BalID,BalDate from T_MonthBalance where ID>=? And BillType=? order by ID",
          {id, kSaleSettlement});
      for (; !q.eof(); q.nextRow()) removed.emplace_back(q.getStringField(0), q.getStringField(1));
    }
    for (const auto& [balId, date] : removed)
      Db().ExecDML("Delete from T_MonthBalanceAmount where BalID=?", {balId});
    // The BillType condition leaves other kinds of settlement with higher IDs in place.
    Db().ExecDML("Delete from T_MonthBalance where ID>=? And BillType=?", {id, kSaleSettlement});
    // One unlock change file per removed settlement, each with its own end.
    for (const auto& [balId, date] : removed)
      VekSync::Owe("MakeMonthBalFile", {"1", date, std::to_string(kSaleSettlement)});
    // The log names only the end of the chosen settlement, not of the later ones removed with it.
    CVekDataCommon::AddLog(Db(), "客户", "销售列表", "解锁", "解锁" + balDate, "", 0);
    return true;
  });
  if (ok) msg = "解除锁定成功！";
  return ok;
}

bool SavePettyCash(double amount, std::string& msg) {
  // Rounded before the sign check and before being stored as text.
  const double value = RoundMoney(amount);
  if (value < 0) {
    msg = "零钱不能为负数！";
    return false;
  }
  const std::string text = MoneyText(value);
  const bool ok = RunUserAction("CCustomerBLL::SavePettyCash", "付零钱失败！", msg, [&] {
    // Written here rather than through the settings store, whose existence check swallows a
    // failed read (and would then add a second row).
    if (ReadInt("select count(1) from S_SysSetting where SetType=?", {kChangeAmountKey}) > 0)
      Db().ExecDML("update S_SysSetting set SetVal=? where SetType=?", {text, kChangeAmountKey});
    else
      Db().ExecDML("insert into S_SysSetting(SetType,SetVal) values(?,?)", {kChangeAmountKey, text});
    // The settings cache follows once the value is committed.
    Db().AfterCommit([text] { CUtil::SetVekClientINIVal("S_SysSetting", kChangeAmountKey, text); });
    return true;
  });
  if (ok) msg = "付零钱成功！";
  return ok;
}

double PettyCash() {
  // Read from the table, not the settings cache: a settlement must not record a stale or
  // unread amount.
  return CUtil::ToDouble(
      ReadText("select SetVal from S_SysSetting where SetType=?", {kChangeAmountKey}, "0"));
}

// ---- Reads ----

double SettlementRow::CashDifference() const { return RoundMoney(cashCounted - pettyCash - cash); }

std::vector<SettlementRow> ListSaleSettlements() {
  std::vector<SettlementRow> rows;
  // Latest first by ID; other kinds of settlement are excluded.
  CDbQuery q = Db().ExecQuery(
      std::string(kSettlementColumns) + "WHERE BillType=? order by ID desc", {kSaleSettlement});
  for (; !q.eof(); q.nextRow()) rows.push_back(RowOf(q));
  return rows;
}

bool ReadSaleSettlement(const std::string& balId, SettlementRow& out) {
  CDbQuery q = Db().ExecQuery(std::string(kSettlementColumns) + "WHERE BalID=? And BillType=?",
                              {balId, kSaleSettlement});
  // No matching row gives false; when rows match, only the first is read.
  if (q.eof()) return false;
  out = RowOf(q);
  return true;
}

std::vector<SettlementAmountRow> ReadSettlementAmounts(const std::string& balId) {
  std::vector<SettlementAmountRow> rows;
  // The inner join drops amount rows whose header no longer exists.
  CDbQuery q = Db().ExecQuery(
      "SELECT t.UserName,t.ItemRemark,t.Remark,t.TotalSaleAmt,t.SaleAmt,t.OweAmt,t.TotalOweAmt,"
      "t.GetAmt,t.Amount1,t.Amount2 FROM T_MonthBalanceAmount t inner join T_MonthBalance m on "
      "t.BalID=m.BalID where t.BalID=? order by t.ID",
      {balId});
  for (; !q.eof(); q.nextRow()) {
    SettlementAmountRow r;
    r.userName = q.getStringField(0);
    r.itemRemark = q.getStringField(1);
    r.remark = q.getStringField(2);
    r.totalSale = q.getFloatField(3);
    r.sale = q.getFloatField(4);
    r.owe = q.getFloatField(5);
    r.totalOwe = q.getFloatField(6);
    r.got = q.getFloatField(7);
    r.cash = q.getFloatField(8);
    r.nonCash = q.getFloatField(9);
    r.isTotal = r.remark == kTotalRowName;
    rows.push_back(std::move(r));
  }
  // Stable, so user rows keep their insertion order and the total row moves to the end.
  std::stable_partition(rows.begin(), rows.end(), [](const auto& r) { return !r.isTotal; });
  return rows;
}

std::vector<double> ReadHourlySales(const std::string& lastBalDate, const std::string& balDate) {
  std::vector<double> hours(24, 0.0);
  // Characters 12 and 13 of "yyyy-MM-dd HH:mm:ss" are the hour. The binding order gives ?1 =
  // balDate and ?2 = the start, with the epoch when it is empty.
  CDbQuery q = Db().ExecQuery(std::string("select cast(substr(s.CreateDate,12,2) as integer),sum(") +
                                  kSaleAmount + ") from T_Sale s where " + kSalePeriod +
                                  " group by 1",
                              {balDate, lastBalDate.empty() ? kSettlementEpoch : lastBalDate});
  for (; !q.eof(); q.nextRow()) {
    const int h = q.getIntField(0);
    // An hour outside 0–23 is dropped, so exactly 24 values always come back.
    if (h >= 0 && h < 24) hours[h] = RoundMoney(q.getFloatField(1));
  }
  return hours;
}

std::string SettlementHtml(const SettlementRow& s, const std::vector<SettlementAmountRow>& rows,
                           const std::vector<SettlementMoney>& accounts) {
  using CVekPrint::EscapeHtml;
  // Text cells are escaped; number cells come from MoneyText.
  auto cell = [](const std::string& t) { return "<td>" + EscapeHtml(t) + "</td>"; };
  auto num = [](double v) { return "<td align=\"right\">" + MoneyText(v) + "</td>"; };
  std::string html =
      "<html><head><meta charset=\"utf-8\"></head><body style=\"font-size:10pt\">"
      "<h2 align=\"center\">销售结算单</h2><p>结算时间：" +
      EscapeHtml(s.lastBalDate) + " 至 " + EscapeHtml(s.balDate) + "<br>结算人：" +
      EscapeHtml(s.userName) + "<br>" + EscapeHtml(s.remark) + "</p>";
  html += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr><th>收银员</th>"
          "<th>本期销售</th><th>本期欠款</th><th>收款</th><th>现金</th><th>非现金</th>"
          "<th>收款明细</th></tr>";
  for (const SettlementAmountRow& r : rows)
    html += "<tr>" + cell(r.userName) + num(r.sale) + num(r.owe) + num(r.got) + num(r.cash) +
            num(r.nonCash) + cell(r.itemRemark) + "</tr>";
  html += "</table><h3>按账户</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
          "<tr><th>账户</th><th>金额</th></tr>";
  for (const SettlementMoney& a : accounts)
    html += "<tr>" + cell(a.accountName) + num(a.amount) + "</tr>";
  // The footer uses the settlement header's own columns, with the cash difference computed as in
  // CashDifference.
  html += "</table><p>累计销售：" + MoneyText(s.totalSale) + "　累计欠款：" +
          MoneyText(s.totalOwe) + "<br>零钱：" + MoneyText(s.pettyCash) + "　现金收款：" +
          MoneyText(s.cash) + "　非现金收款：" + MoneyText(s.nonCash) + "<br>点钞现金：" +
          MoneyText(s.cashCounted) + "　现金差额：" + MoneyText(s.CashDifference()) +
          "</p></body></html>";
  return html;
}

}  // namespace CCustomerBLL
