/*
 * Runs the table plan of the touch POS. Each T_SaleTable row holds a table's status, guest,
 * operator and the code of its running ticket. That ticket is a T_TempPosBill row whose BillItem
 * JSON lists the ordered lines, each marked with its round. Every change runs its work through Run
 * and refuses by throwing UserRefusal. Writes that another till could race carry a condition on
 * what was read (status, ticket code or exact BillItem text), so a lost race touches no row and is
 * refused. A table goes from free to reserved or open, then to settling, and back to free when a
 * checkout saves.
 */
#include "touchpos/sale_tables.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "data/db_read.h"
#include "data/user_action.h"
#include "data/vocabulary.h"
#include "sales/pos_suspend.h"
#include "sales/product_lookup.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

constexpr const char* kRoundKey = "_TableRound";  // the round a line was ordered in
constexpr const char* kTicketChanged = "桌台单据已被其他收银台修改，请重新打开桌台！";

void Refuse(const std::string& text) { throw UserRefusal(text); }

std::string Quoted(const std::string& no) { return "桌号【" + no + "】"; }

struct ActingUser {
  int64_t id = 0;
  std::string name;
};
// The acting user comes from VekClient.ini; an unset LASTLOGINUSERID reads as "0", which gives id
// 0.
ActingUser Actor() {
  return {CUtil::ToInt(CUtil::GetVekClientINIVal("SYSCONFIG", "LASTLOGINUSERID", "0")),
          CUtil::GetVekClientINIVal("SYSCONFIG", "LASTLOGINUSER", "")};
}

// The column order must match the indexes TableOf reads. The last column is the running ticket's
// Amount, or '' when the table has no code or no ticket; the BillCode<>'' test stops an empty code
// from matching a ticket whose code is also empty. The trailing space lets callers append their
// where clause.
const char kTableColumns[] =
    "select t.TableNo,t.TableType,t.Seats,t.TableStatus,t.CustomerName,t.CustomerTel,"
    "t.BillCode,t.Remark,t.UserID,t.UserName,"
    "ifnull((select b.Amount from T_TempPosBill b where b.BillCode=t.BillCode and t.BillCode<>'' "
    "limit 1),'') from T_SaleTable t ";

SaleTable TableOf(CDbQuery& q) {
  SaleTable t;
  t.tableNo = q.getStringField(0);
  t.tableType = q.getStringField(1);
  t.seats = q.getStringField(2);
  t.status = q.getStringField(3);
  t.customerName = q.getStringField(4);
  t.customerTel = q.getStringField(5);
  t.billCode = q.getStringField(6);
  t.remark = q.getStringField(7);
  t.userId = q.getIntField(8);
  t.userName = q.getStringField(9);
  t.amount = CUtil::ToDouble(q.getStringField(10));
  return t;
}

// The table, read inside the action; refuses when there is none.
SaleTable MustRead(const std::string& tableNo) {
  // The number is upper-cased and compared with UPPER(TableNo), so typing a1 finds a table stored
  // as A1. The returned table carries the stored spelling, which later statements match exactly.
  const std::string no = NormalizeTableNo(tableNo);
  if (no.empty()) Refuse(kOrderWithoutTable);
  CDbQuery q = Db().ExecQuery(std::string(kTableColumns) + "where UPPER(t.TableNo)=?; ", {no});
  if (q.eof()) Refuse(Quoted(no) + "不存在！");
  return TableOf(q);
}

// A ticket exists only when BillCode starts with kPosTablePrefix and a T_TempPosBill row with that
// code is present; any other BillCode counts as none.
bool HasTicket(const SaleTable& t) {
  return t.billCode.rfind(kPosTablePrefix, 0) == 0 &&
         ReadInt("select count(1) from T_TempPosBill where BillCode=?", {t.billCode}) > 0;
}

// The running ticket's lines as stored (raw JSON, so that the round marks stay).
struct StoredTicket {
  // text keeps the stored BillItem verbatim, because WriteTicket and the deletes match on it to
  // tell whether another till changed the ticket.
  std::string code, text, custName;
  Json::Value items;
};
StoredTicket ReadTicket(const SaleTable& t) {
  StoredTicket s;
  s.code = t.billCode;
  // When several rows share the code, the first one by ID is used; a missing code or a missing row
  // is refused.
  if (t.billCode.empty() ||
      !ReadRowIf("select BillItem,CustName from T_TempPosBill where BillCode=? order by ID limit 1",
                 {t.billCode}, {&s.text, &s.custName}))
    Refuse(Quoted(t.tableNo) + "没有单据！");
  // An empty BillItem is an empty ticket. Text that does not parse as a JSON array raises a
  // UserFailure rather than a refusal, and the ticket code goes into its detail.
  if (s.text.empty()) s.items = Json::Value(Json::arrayValue);
  else if (!CJsonHelper::ParseJsonData(s.text, s.items) || !s.items.isArray())
    throw UserFailure(kPosLoadFailed, "BillItem of " + s.code + " unreadable");
  return s;
}

// The round after the latest one the ticket's lines carry. A mark beyond any real number of
// rounds (a damaged ticket) counts as none, so the next round never overflows.
int NextRound(const Json::Value& items) {
  constexpr long long kMaxRound = 1000000;
  long long latest = 0;
  for (const Json::Value& e : items) {
    // Example: marks "1", "3" and "2000000" give latest 3, so the next round is 4.
    const long long n = CUtil::ToInt(CJsonHelper::AsText(e, kRoundKey));
    if (n > latest && n < kMaxRound) latest = n;
  }
  return static_cast<int>(latest) + 1;
}

double ItemsAmount(const Json::Value& items) {
  double sum = 0;
  for (const Json::Value& e : items) sum += CUtil::ToDouble(CJsonHelper::AsText(e, "_SaleAmount"));
  return RoundMoney(sum);
}

// Rewrites the ticket only when nobody changed it since it was read.
void WriteTicket(const StoredTicket& s, const Json::Value& items, const std::string& custName) {
  // The condition on the old BillItem text makes the write conditional: if another till rewrote
  // the ticket after ReadTicket, no row matches and the change is refused. Amount is recomputed
  // from all the lines, and UserName becomes the acting user.
  const int changed = Db().ExecDML(
      "update T_TempPosBill set BillItem=?,Amount=?,CustName=?,UserName=? where BillCode=? and "
      "BillItem=?",
      {CJsonHelper::JsonValue2CString(items), MoneyText(ItemsAmount(items)), custName,
       Actor().name, s.code, s.text});
  if (changed != 1) Refuse(kTicketChanged);
}

std::string ActionVerb(const std::string& action) {
  if (action == kTableReserved) return "预订";
  if (action == kTableOpen) return "开台";
  if (action == kTableSettling) return "结账";
  if (action == kTableCancelSettle) return "取消结账";
  return "清台";
}

bool Run(const char* op, const char* failText, std::string& msg, const std::function<void()>& work) {
  // Adapts void work to RunUserAction: work that returns normally counts as success, so failure
  // reaches the caller only as an exception.
  return RunUserAction(op, failText, msg, [&] {
    work();
    return true;
  });
}

}  // namespace

std::string NormalizeTableNo(const std::string& typed) {
  std::string no = NormalizeScanCode(typed);
  // Upper-cases byte by byte. The unsigned char cast keeps toupper defined for UTF-8 bytes, which
  // it leaves unchanged in the C locale.
  std::transform(no.begin(), no.end(), no.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return no;
}

// ---- Reading ----

bool ListSaleTables(const std::string& tableType, std::vector<SaleTable>& rows, std::string& msg) {
  rows.clear();
  try {
    const bool all = CUtil::Trim(tableType).empty();
    // A blank type lists every table. Within a type, tables are ordered by the length of the
    // number and then by its text, so 2 comes before 10.
    CDbQuery q = Db().ExecQuery(std::string(kTableColumns) + "where 1=1 " +
                                    (all ? "" : "and t.TableType=? ") +
                                    "order by t.TableType,length(t.TableNo),t.TableNo;",
                                all ? DbParams{} : DbParams{CUtil::Trim(tableType)});
    for (; !q.eof(); q.nextRow()) rows.push_back(TableOf(q));
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::ListSaleTables", e);
  }
  // Cleared again so that a failure partway through the read never returns part of the list.
  rows.clear();
  msg = "读取桌台失败！";
  return false;
}

std::vector<std::string> SaleTableTypes() {
  return ReadPickRows("CCustomerBLL::SaleTableTypes",
                      "select TableType from T_SaleTable group by TableType order by TableType");
}

bool ReadSaleTable(const std::string& tableNo, SaleTable& table, std::string& msg) {
  try {
    table = MustRead(tableNo);
    return true;
  } catch (const UserRefusal& e) {
    // A refusal's own text reaches the user; any other error is logged and replaced by a generic
    // message.
    msg = e.what();
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::ReadSaleTable", e);
    msg = "读取桌台失败！";
  }
  return false;
}

int CountSaleTables() { return Db().ExecForScalarInt("select count(*) from T_SaleTable; "); }

int CountSaleTable(const std::string& tableNo) {
  return Db().ExecForScalarInt("select count(*) from T_SaleTable where UPPER(TableNo)=?; ",
                               {NormalizeTableNo(tableNo)});
}

// ---- The plan ----

bool AddSaleTable(const NewSaleTable& t, std::string& msg) {
  const std::string no = NormalizeTableNo(t.tableNo);
  const std::string type = CUtil::Trim(t.tableType).empty() ? kDefaultTableType : CUtil::Trim(t.tableType);
  const std::string seats = NormalizeScanCode(t.seats);
  if (no.empty()) {
    msg = "请输入桌号！";
    return false;
  }
  // Seats may be left blank; otherwise they must be one to three digits. 12 passes, while 1000 and
  // 12a are refused.
  if (!seats.empty() && (seats.size() > 3 || !std::all_of(seats.begin(), seats.end(),
                                                      [](unsigned char c) { return std::isdigit(c) != 0; }))) {
    msg = "座位数[" + t.seats + "]不是有效的数字！";
    return false;
  }
  return Run("CCustomerBLL::AddSaleTable", "添加桌台失败！", msg, [&] {
    // Checked inside the same action as the insert, against the upper-cased number, so this call
    // never adds a1 beside an existing A1.
    if (ReadInt("select count(*) from T_SaleTable where UPPER(TableNo)=?; ", {no}) > 0)
      Refuse(Quoted(no) + "已存在！");
    Db().ExecDML("insert into T_SaleTable(TableNo,TableType,Seats) values(?,?,?) ", {no, type, seats});
  });
}

bool DeleteSaleTable(const std::string& tableNo, std::string& msg) {
  return Run("CCustomerBLL::DeleteSaleTable", "删除桌台失败！", msg, [&] {
    const SaleTable t = MustRead(tableNo);
    // A live ticket blocks deletion even when the status says the table is free.
    if (t.status == kTableOpen || t.status == kTableSettling || HasTicket(t))
      Refuse(Quoted(t.tableNo) + "已开台，请先结账或清台再删除！");
    Db().ExecDML("delete from T_SaleTable where UPPER(TableNo)=?; ", {t.tableNo});
  });
}

// ---- State changes ----

void ChangeSaleTableState(const TableStateChange& c) {
  const std::string no = NormalizeTableNo(c.tableNo);
  const ActingUser user = Actor();
  int changed = 0;
  if (c.action == kTableFree) {
    // Freeing has no status condition, so it fails only for an unknown table. BillCode takes the
    // given code, and Remark changes only when a remark is given; the CASE keeps the old remark
    // for ''.
    changed = Db().ExecDML(
        "update T_SaleTable set TableStatus=?,CustomerName='',CustomerTel='',UserID=0,UserName='',"
        "BillCode=?,Remark=CASE WHEN ?<>'' THEN ? ELSE Remark END where UPPER(TableNo)=?",
        {kTableFree, c.billCode, c.remark, c.remark, no});
  } else if (c.action == kTableReserved || c.action == kTableOpen) {
    // Reserving or opening is allowed only from free or reserved. A reservation stores an empty
    // BillCode; an opening stores the new ticket's code.
    changed = Db().ExecDML(
        "update T_SaleTable set TableStatus=?,CustomerName=?,CustomerTel=?,BillCode=?,Remark=?,"
        "UserID=?,UserName=? where UPPER(TableNo)=? and TableStatus in (?,?)",
        {c.action, c.guestName, c.guestTel, c.action == kTableOpen ? c.billCode : std::string(),
         c.remark, user.id, user.name, no, kTableFree, kTableReserved});
  } else if (c.action == kTableSettling || c.action == kTableCancelSettle) {
    // Settling is allowed only from open, and cancelling only from settling, which puts the table
    // back to open; the guest and the ticket stay.
    const bool settle = c.action == kTableSettling;
    changed = Db().ExecDML(
        "update T_SaleTable set TableStatus=?,UserID=?,UserName=? where UPPER(TableNo)=? and "
        "TableStatus=?",
        {settle ? kTableSettling : kTableOpen, user.id, user.name, no,
         settle ? kTableOpen : kTableSettling});
  } else {
    Refuse("桌台操作[" + c.action + "]不正确！");
  }
  if (changed > 0) return;
  // When no row changed, the table is read again to tell an unknown table from one in the wrong
  // state. The refusal names the state the table is in now.
  const SaleTable now = MustRead(no);  // refuses an unknown table
  Refuse(Quoted(now.tableNo) + "现在是[" + now.status + "]，不能" + ActionVerb(c.action) + "！");
}

bool SetSaleTableState(const TableStateChange& c, std::string& msg) {
  return Run("CCustomerBLL::SetSaleTableState", "桌台状态修改失败！", msg,
             [&] { ChangeSaleTableState(c); });
}

std::vector<std::string> FreeSaleTablesOfBill(const std::string& billCode) {
  std::vector<std::string> freed;
  // An empty code frees nothing, so tables without a ticket code are never swept up together.
  if (billCode.empty()) return freed;
  {
    // Read before the update, so the returned names are the tables that held this code. Unlike the
    // other frees, this keeps BillCode and Remark, and no Run wraps it, so it runs as part of
    // whatever the caller runs.
    CDbQuery q = Db().ExecQuery("select TableNo from T_SaleTable where BillCode=?; ", {billCode});
    for (; !q.eof(); q.nextRow()) freed.push_back(q.getStringField(0));
  }
  Db().ExecDML(
      "update T_SaleTable set TableStatus=?,CustomerName='',CustomerTel='',UserID=0,UserName='' "
      " where BillCode=?; ",
      {kTableFree, billCode});
  return freed;
}

// ---- What the table plan does ----

bool ReserveSaleTable(const TableReservation& r, std::string& msg) {
  if (CUtil::Trim(r.guestName).empty()) {
    msg = "请输入预订人！";
    return false;
  }
  return Run("CCustomerBLL::ReserveSaleTable", "预订失败！", msg, [&] {
    ChangeSaleTableState({.tableNo = r.tableNo, .action = kTableReserved,
                          .guestName = CUtil::Trim(r.guestName), .guestTel = CUtil::Trim(r.guestTel),
                          .remark = CUtil::Trim(r.remark)});
  });
}

bool OpenSaleTable(const TableOpening& o, std::string& ticketCode, std::string& msg) {
  // Guests must number 1 to 999. The count leads the remark, so 4 guests with remark 窗边 store "4人
  // 窗边".
  if (o.guests < 1 || o.guests > 999) {
    msg = "人数[" + std::to_string(o.guests) + "]不正确！";
    return false;
  }
  std::string code;
  const bool ok = Run("CCustomerBLL::OpenSaleTable", "开台失败！", msg, [&] {
    const SaleTable t = MustRead(o.tableNo);
    // When no guest name is given, a reserved table keeps the reservation's name and telephone.
    const bool keepGuest = CUtil::Trim(o.guestName).empty() && t.status == kTableReserved;
    const std::string remark =
        std::to_string(o.guests) + "人" + (CUtil::Trim(o.remark).empty() ? "" : " " + CUtil::Trim(o.remark));
    // The ticket code is the prefix plus the millisecond time. The table is claimed before the
    // ticket row is written, so a refused state change leaves no ticket behind.
    code = kPosTablePrefix + CUtil::GetMiliSecondTime();
    ChangeSaleTableState({.tableNo = t.tableNo, .action = kTableOpen,
                          .guestName = keepGuest ? t.customerName : CUtil::Trim(o.guestName),
                          .guestTel = keepGuest ? t.customerTel : CUtil::Trim(o.guestTel),
                          .billCode = code, .remark = remark});
    Db().ExecDML(
        "INSERT INTO T_TempPosBill(BillCode,CustName,BillDate,Amount,BillItem,UserName)"
        "VALUES(?,?,?,?,?,?);",
        {code, "", CUtil::GetCurDateTimeString(1), MoneyText(0), "[]", Actor().name});
  });
  if (ok) ticketCode = code;
  return ok;
}

bool LoadSaleTableTicket(const std::string& tableNo, PosTicket& ticket, std::string& msg) {
  SaleTable t;
  if (!ReadSaleTable(tableNo, t, msg)) return false;
  if (t.status != kTableOpen && t.status != kTableSettling) {
    msg = Quoted(t.tableNo) + "还没有开台，请先开台！";
    return false;
  }
  return LoadSuspendedPosTicket(t.billCode, ticket, msg);
}

bool OrderOnSaleTable(const std::string& tableNo, const PosTicket& round, int& roundNo,
                      std::string& msg) {
  if (NormalizeTableNo(tableNo).empty()) {
    msg = kOrderWithoutTable;
    return false;
  }
  int number = 0;
  const bool ok = Run("CCustomerBLL::OrderOnSaleTable", "下单失败！", msg, [&] {
    const SaleTable t = MustRead(tableNo);
    // Settling is checked first and gets its own message, so no till can order on a table that is
    // being paid.
    if (t.status == kTableSettling) Refuse(kOrderWhileSettling);
    if (t.status != kTableOpen) Refuse(Quoted(t.tableNo) + "还没有开台，请先开台！");
    if (round.lines.empty()) Refuse("请录入一个货品！");
    const StoredTicket s = ReadTicket(t);
    Json::Value items = s.items;
    number = NextRound(items);
    // Every line of this round gets the same mark: with rounds 1 and 2 stored, the new lines carry
    // "3". The stored customer name stays unless the round names a customer.
    for (Json::Value e : PosLinesToBillItem(round.lines)) {
      e[kRoundKey] = std::to_string(number);
      items.append(e);
    }
    WriteTicket(s, items, round.custName.empty() ? s.custName : PosCustomer(round));
  });
  if (ok) roundNo = number;
  return ok;
}

bool MoveSaleTable(const std::string& from, const std::string& to, std::string& msg) {
  return Run("CCustomerBLL::MoveSaleTable", "转台失败！", msg, [&] {
    const SaleTable src = MustRead(from);
    const SaleTable dst = MustRead(to);
    if (src.tableNo == dst.tableNo) Refuse("不能转到同一桌号！");
    if (src.status == kTableSettling) Refuse(Quoted(src.tableNo) + "在结账中，不能转台！");
    // Only an open or reserved table can move, and only onto a free one.
    if (src.status != kTableOpen && src.status != kTableReserved)
      Refuse(Quoted(src.tableNo) + "没有开台，不能转台！");
    if (ReadInt("select count(*) from T_SaleTable where TableNo=? and TableStatus=?; ",
                {dst.tableNo, kTableFree}) == 0)
      Refuse(Quoted(dst.tableNo) + "不是空闲的，不能转台！");
    // The source is freed before the destination takes its status, guest, ticket code and remark.
    // The ticket row itself is not touched; its code now belongs to the destination.
    Db().ExecDML(
        "update T_SaleTable set TableStatus=?,CustomerName='',CustomerTel='',BillCode='',Remark='',"
        "UserID=0,UserName='' where TableNo=?; ",
        {kTableFree, src.tableNo});
    const ActingUser user = Actor();
    // The free status is checked again here, so if another till took the destination after the
    // check above, moved is 0 and the move is refused.
    const int moved = Db().ExecDML(
        "update T_SaleTable set TableStatus=?,CustomerName=?,CustomerTel=?,BillCode=?,Remark=?,"
        "UserID=?,UserName=? where TableNo=? and TableStatus=?",
        {src.status, src.customerName, src.customerTel, src.billCode, src.remark, user.id, user.name,
         dst.tableNo, kTableFree});
    if (moved != 1) Refuse(Quoted(dst.tableNo) + "不是空闲的，不能转台！");
  });
}

bool MergeSaleTables(const std::string& from, const std::string& into, std::string& msg) {
  return Run("CCustomerBLL::MergeSaleTables", "并台失败！", msg, [&] {
    const SaleTable src = MustRead(from);
    const SaleTable dst = MustRead(into);
    if (src.tableNo == dst.tableNo) Refuse("不能把桌台拼到自己！");
    for (const SaleTable* t : {&src, &dst}) {
      if (t->status == kTableSettling) Refuse(Quoted(t->tableNo) + "在结账中，不能并台！");
      if (t->status != kTableOpen) Refuse(Quoted(t->tableNo) + "没有开台，不能并台！");
    }
    const StoredTicket s = ReadTicket(src);
    const StoredTicket d = ReadTicket(dst);
    Json::Value items = d.items;
    const std::string note = " 原" + src.tableNo + "拼到" + dst.tableNo;
    // Each source line is appended to the destination ticket with a note added to its _SaleRemark,
    // for example " 原A1拼到A2".
    for (Json::Value e : s.items) {
      e["_SaleRemark"] = CJsonHelper::AsText(e, "_SaleRemark") + note;
      items.append(e);
    }
    // The destination keeps its customer unless it has none or has the default one.
    WriteTicket(d, items, d.custName.empty() || d.custName == kDefaultCustName ? s.custName : d.custName);
    // The source ticket is deleted only if its BillItem is still what was read; after that, the
    // source table is freed only if it is still open.
    if (Db().ExecDML("DELETE FROM T_TempPosBill WHERE BillCode=? and BillItem=?;", {s.code, s.text}) != 1)
      Refuse(kTicketChanged);
    Db().ExecDML(
        "update T_SaleTable set TableStatus=?,CustomerName='',CustomerTel='',BillCode='',Remark='',"
        "UserID=0,UserName='' where TableNo=? and TableStatus=?",
        {kTableFree, src.tableNo, kTableOpen});
  });
}

bool FreeSaleTable(const std::string& tableNo, std::string& msg) {
  return Run("CCustomerBLL::FreeSaleTable", "清台失败！", msg, [&] {
    const SaleTable t = MustRead(tableNo);
    if (HasTicket(t)) {
      const StoredTicket s = ReadTicket(t);
      // A ticket with lines must be settled first; an empty ticket is deleted if it has not
      // changed.
      if (!s.items.empty()) Refuse(Quoted(t.tableNo) + "还有未结账的单据，请先结账！");
      Db().ExecDML("DELETE FROM T_TempPosBill WHERE BillCode=? and BillItem=?;", {s.code, s.text});
    }
    // Only from the state read: a till that changed it meanwhile wins.
    const int changed = Db().ExecDML(
        "update T_SaleTable set TableStatus=?,CustomerName='',CustomerTel='',BillCode='',"
        "Remark='',UserID=0,UserName='' where TableNo=? and TableStatus=? and BillCode=?",
        {kTableFree, t.tableNo, t.status, t.billCode});
    if (changed != 1) Refuse(kTicketChanged);
  });
}

// ---- Settling ----

bool BeginSaleTableSettle(const std::string& tableNo, PosTicket& ticket, std::string& msg) {
  PosTicket loaded;
  if (!LoadSaleTableTicket(tableNo, loaded, msg)) return false;
  if (loaded.lines.empty()) {
    msg = "请录入一个货品！";
    return false;
  }
  // Marking the table settling stops further orders. The ticket is then loaded again, so the
  // caller also gets any lines ordered between the first load and this step.
  if (!SetSaleTableState({.tableNo = tableNo, .action = kTableSettling}, msg)) return false;
  // The ticket as it is now that nobody can order on it any more.
  if (!LoadSaleTableTicket(tableNo, ticket, msg)) return false;
  return true;
}

bool CancelSaleTableSettle(const std::string& tableNo, std::string& msg) {
  return SetSaleTableState({.tableNo = tableNo, .action = kTableCancelSettle}, msg);
}

bool SettleSaleTable(const TableSettlement& s, PosCheckoutResult& r) {
  r = {};
  SaleTable t;
  if (!ReadSaleTable(s.tableNo, t, r.msg)) return false;
  // The table must already be settling, which is how BeginSaleTableSettle leaves it; the sale's
  // remark is the table number.
  if (t.status != kTableSettling) {
    r.msg = Quoted(t.tableNo) + "不在结账中，请重新结账！";
    return false;
  }
  PosCheckoutInput in{.pay = s.pay, .hasRight = s.hasRight, .billRemark = t.tableNo};
  if (!LoadSuspendedPosTicket(t.billCode, in.ticket, r.msg)) return false;
  const std::string ticketCode = t.billCode;
  // Passed to PosCheckout as alsoInSave, with the saved sale's code. It frees the table and writes
  // that code into BillCode, but only while the table still holds this ticket and is settling;
  // exactly one row must change.
  in.alsoInSave = [&](const std::string& saleCode) {
    // The table as read above, still being settled on this ticket, or nothing is saved.
    const int freed = Db().ExecDML(
        "update T_SaleTable set TableStatus=?,CustomerName='',CustomerTel='',UserID=0,UserName='',"
        "BillCode=? where BillCode=? and TableStatus=?",
        {kTableFree, saleCode, ticketCode, kTableSettling});
    if (freed != 1) Refuse(Quoted(t.tableNo) + "不在结账中，请重新结账！");
  };
  return PosCheckout(in, r);
}

}  // namespace CCustomerBLL
