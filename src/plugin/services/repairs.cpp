/*
 * Reads and writes repairs of serial-numbered units. Serial numbers pass through NormalizeSerial
 * before every query and insert, and the repair state travels inside the remark through
 * RepairRemark and SplitRepairRemark. Reads catch exceptions, log them and return false or
 * nullopt. SaveRepair and DeleteRepair run their work inside RunUserAction, where a UserRefusal
 * carries the message for the user. A save checks its input, draws or checks the reference, copies
 * the unit's latest sale, replaces the row by file key, and then advances the numbering when it
 * drew a code.
 */
#include "services/repairs.h"

#include <QString>

#include <algorithm>
#include <exception>

#include "data/bill_code.h"
#include "data/db_read.h"
#include "data/user_action.h"
#include "data/vocabulary.h"
#include "sync/change_files.h"
#include "sync/outbox.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

constexpr double kMaxAmount = 1e9;
const char kStateOpen[] = "【";
const char kStateClose[] = "】";
const char kSold[] = "销售单";

}  // namespace

const std::vector<std::string>& RepairStates() {
  static const std::vector<std::string> states{"维修中", "已修好", "已取回"};
  return states;
}

std::string NormalizeSerial(const std::string& text) {
  QString s = QString::fromUtf8(text.c_str(), static_cast<int>(text.size()));
  s.remove(QChar(' ')).remove(QChar('\t')).remove(QChar(0x3000));
  return s.toUpper().toStdString();
}

std::string RepairRemark(const std::string& state, const std::string& remark) {
  return state.empty() ? remark : kStateOpen + state + kStateClose + remark;
}

void SplitRepairRemark(const std::string& stored, std::string& state, std::string& remark) {
  state.clear();
  remark = stored;
  // Only a remark starting with the opening bracket can hold a state; otherwise the whole text is
  // the remark.
  if (stored.rfind(kStateOpen, 0) != 0) return;
  const size_t close = stored.find(kStateClose);
  if (close == std::string::npos) return;
  const std::string s = stored.substr(std::string(kStateOpen).size(),
                                      close - std::string(kStateOpen).size());
  const auto& all = RepairStates();
  // The text between the brackets must be a known state. For example, "【已修好】换屏" splits into "已修好"
  // and "换屏", while "【其他】换屏" stays one remark with no state.
  if (std::find(all.begin(), all.end(), s) == all.end()) return;
  state = s;
  remark = stored.substr(close + std::string(kStateClose).size());
}

bool GetSerialSale(const std::string& serial, SerialSale& sale) {
  sale = {};
  try {
    // Matches the exact serial, unlike the history's LIKE. When a unit was sold more than once, it
    // takes the newest sale by date, then by row ID.
    return ReadRowIf(
        "select a.BillDate,a.BillCode,a.CustID,ifnull(b.CustName,'') from T_ProdIMEI a left join "
        "T_Customer b on b.CustCode=a.CustID where a.IMEINO=? And a.BillType=? order by "
        "a.BillDate desc,a.ID desc limit 1",
        {serial, kSold}, {&sale.billDate, &sale.billCode, &sale.custCode, &sale.custName});
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetSerialSale", e);
    return false;
  }
}

std::optional<CDbQuery> GetRepairHistory(const std::string& serial, const std::string& dateFrom,
                                         const std::string& dateTo, const std::string& custCode) {
  try {
    const std::string like = "%" + NormalizeSerial(serial) + "%";
    // The end day gets its last second, so rows dated with a time on that day still fall within
    // BETWEEN.
    const std::string to = dateTo + " 23:59:59";
    std::string saleCust, repairCust;
    // Parameters are pushed in placeholder order. For custCode "C2" they run like, 销售单, from, to,
    // C2, like, from, to, C2, with the customer value added once per half of the union.
    DbParams values{like, kSold, dateFrom, to};
    if (!custCode.empty()) {
      saleCust = " and a.CustID=?";
      values.push_back(custCode);
    }
    values.insert(values.end(), {like, dateFrom, to});
    if (!custCode.empty()) {
      repairCust = " and a.CustID=?";
      values.push_back(custCode);
    }
    // Both halves give the same columns, with RowID breaking ties on equal dates. Sales get an
    // empty FileKey, which the list uses to tell them from repairs.
    return Db().ExecQuery(
        "select * from (select '销售' as BizType,a.BillDate as BizDate,a.BillCode as BizCode,"
        "a.IMEINO as IMEINO,'' as Remark,'' as FileKey,ifnull(b.CustName,'') as CustName,a.ID as "
        "RowID from T_ProdIMEI a left join T_Customer b on b.CustCode=a.CustID where a.IMEINO "
        "like ? and a.BillType=? and a.BillDate between ? and ?" +
            saleCust +
            " union all select '维修',a.RepBillDate,a.RepBillCode,a.IMEINO,a.Remark,a.FileKey,"
            "ifnull(b.CustName,''),a.ID from T_ProdRepBill a left join T_Customer b on "
            "b.CustCode=a.CustID where a.IMEINO like ? and a.RepBillDate between ? and ?" +
            repairCust + ") order by BizDate desc,RowID desc",
        values);
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetRepairHistory", e);
    return std::nullopt;
  }
}

bool GetRepairRow(const std::string& fileKey, Json::Value& row) {
  try {
    const Json::Value rows = ReadRows(
        "SELECT A.*,B.CustName AS CustName FROM T_ProdRepBill AS A LEFT JOIN T_Customer AS B ON "
        "A.CustID=B.CustCode WHERE A.FileKey=?",
        {fileKey});
    if (rows.empty()) return false;
    row = rows[0];
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetRepairRow", e);
    return false;
  }
}

std::string ProposeRepairCode(const std::string& day) {
  return CVekDataCommon::GetNewBillCode(Db(), vek::kCodeRepair, day);
}

bool SaveRepair(const RepairInput& in, RepairResult& out) {
  out = {};
  return RunUserAction("CCustomerBLL::SaveRepair", "保存失败！", out.msg, [&] {
    using F = RepairResult::Field;
    // Sets the field first, then throws, so the caller knows which input was refused along with
    // the text.
    auto refuse = [&](F field, const std::string& text) {
      out.field = field;
      throw UserRefusal(text);
    };
    const std::string serial = NormalizeSerial(in.serial);
    if (serial.empty()) refuse(F::kSerial, "请输入串号！");
    const std::string day = CUtil::Trim(in.repBillDate);
    if (day.size() != 10 || !CUtil::CString2COleDateTime(day))
      refuse(F::kDate, "日期[" + day + "]不正确！");
    // Written as a negation so a NaN amount is refused as well.
    if (!(in.amount >= 0 && in.amount <= kMaxAmount))
      refuse(F::kAmount, "金额不正确，请输入0到1000000000之间的数字！");
    const auto& states = RepairStates();
    if (!in.state.empty() && std::find(states.begin(), states.end(), in.state) == states.end())
      refuse(F::kState, "维修状态[" + in.state + "]不正确！");
    // A new repair gets a time-based key; an existing key is kept so the save replaces that row.
    out.fileKey = in.fileKey.empty() ? CUtil::GetMiliSecondTime() : in.fileKey;
    out.repBillCode = CUtil::Trim(in.repBillCode);
    const bool drawn = out.repBillCode.empty();
    if (drawn) {
      out.repBillCode = ProposeRepairCode(day);
      if (out.repBillCode.empty()) return false;
    } else if (ReadInt("select count(*) from T_ProdRepBill where RepBillCode=? and FileKey<>?",
                       {out.repBillCode, out.fileKey}) > 0) {
      refuse(F::kNone, "返修单号[" + out.repBillCode + "]已存在！");
    }
    SerialSale sale;
    // A unit never sold leaves sale empty, and its customer and sale columns are stored empty.
    ReadRowIf(
        "select a.BillDate,a.BillCode,a.CustID from T_ProdIMEI a where a.IMEINO=? And "
        "a.BillType=? order by a.BillDate desc,a.ID desc limit 1",
        {serial, kSold}, {&sale.billDate, &sale.billCode, &sale.custCode});
    const std::string now = CUtil::GetCurDateTimeString(1);
    // The old row's creation time survives the delete and insert; a new row takes now.
    std::string created = ReadText("select CreateDate from T_ProdRepBill where FileKey=?",
                                   {out.fileKey}, now);
    Db().ExecDML("DELETE FROM T_ProdRepBill WHERE FileKey=?", {out.fileKey});
    Db().ExecDML(
        "insert into T_ProdRepBill(FileKey,IMEINO,RepBillCode,RepBillDate,CustID,BillCode,"
        "BillDate,Amount,Remark,CreateDate,UpdateDate) values(?,?,?,?,?,?,?,?,?,?,?)",
        {out.fileKey, serial, out.repBillCode, day, sale.custCode, sale.billCode, sale.billDate,
         Money(in.amount), RepairRemark(in.state, CUtil::Trim(in.remark)), created, now});
    // Advancing the numbering after the insert means a refused save never uses up a reference.
    if (drawn) CVekDataCommon::IncreaseBillCode(Db(), vek::kCodeRepair, day);
    if (VekSync::WritesChangeFiles()) VekSync::Owe("MakeRepairBillFile", {out.fileKey});
    out.msg = "保存成功！";
    return true;
  });
}

bool DeleteRepair(const std::string& fileKey, std::string& msg) {
  const bool ok = RunUserAction("CCustomerBLL::DeleteRepair", "删除失败！", msg, [&] {
    // A change file is owed only when a row was removed, so deleting a repair already gone
    // succeeds without one.
    if (Db().ExecDML("DELETE FROM T_ProdRepBill WHERE FileKey=?", {fileKey}) > 0 &&
        VekSync::WritesChangeFiles())
      VekSync::Owe("MakeDelRepairBillFile", {fileKey});
    return true;
  });
  // The success text replaces whatever the action left in msg.
  if (ok) msg = "删除成功！";
  return ok;
}

}  // namespace CCustomerBLL
