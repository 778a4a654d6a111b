/*
 * Builds the SQL for the offer list from an OfferListFilter and runs it for three readers: a page
 * of rows, the totals, and an .xlsx export. All three share Where, From, Columns and Order, so
 * they agree on which rows match. Where fills the parameter list in the same order as its
 * placeholders. RowOf reads columns by position, so it depends on the column order in Columns. The
 * export opens the database by path instead of using Db().
 */
#include "sales/sale_offer_list.h"

#include <exception>
#include <filesystem>
#include <stdexcept>

#include "data/db_read.h"
#include "data/vocabulary.h"
#include "frame/sheet_export.h"
#include "sales/sale_offer_actions.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// Escapes %, _ and backslash with a backslash to match the escape clause, then wraps the text in
// %, so "50%" becomes "%50\%%" and matches only a literal percent sign.
std::string Like(const std::string& text) {
  std::string out = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "%";
}

// The leading space lets it be appended straight after a placeholder.
constexpr const char* kEsc = " escape '\\'";

// The parameters are ordered as mode, from date, end of the to date, then two customer values,
// then nine or four text values, then one value per user. Bills whose customer code has no
// T_Customer row are still listed; only disabled customers are left out.
std::string Where(const OfferListFilter& f, DbParams& v) {
  std::string w =
      "A.BillType=? and A.BillDate>=? and A.BillDate<=? and not exists (select 1 from T_Customer "
      "c where c.CustCode=A.CompanyCode and c.IsDisable=1)";
  // A to date of "2024-03-05" becomes "2024-03-05 23:59:59", so bills from any time that day are
  // included. The cut from date sorts at or before any time on its day.
  v = {f.mode, f.fromDate.substr(0, 10), f.toDate.substr(0, 10) + " 23:59:59"};
  if (const std::string c = CUtil::Trim(f.customer); !c.empty()) {
    w += std::string(" AND (A.CompanyName LIKE ?") + kEsc + " OR A.CompanyCode LIKE ?" + kEsc + ")";
    v.emplace_back(Like(c));
    v.emplace_back(Like(c));
  }
  if (const std::string t = CUtil::Trim(f.text); !t.empty()) {
    const std::string like = Like(t);
    // Lines mode can test B's columns because From joins the items. Bill mode has no B, so it
    // checks the items' search code in an exists subquery.
    if (f.lines) {
      w += " and (A.BillCode like ? escape '\\' or A.ClientBillCode like ? escape '\\' or "
           "B.Remark like ? escape '\\' or A.Remark like ? escape '\\' or B.ProdSearchCode like ? "
           "escape '\\' or B.ProdName like ? escape '\\' or B.ProdProperty like ? escape '\\' or "
           "A.UserName like ? escape '\\' or exists (select 1 from T_Prod p where "
           "p.ProdID=B.ProdID and p.ProdCode like ? escape '\\'))";
      // Nine placeholders, one for each like test in the clause above.
      for (int i = 0; i < 9; ++i) v.emplace_back(like);
    } else {
      w += " and (A.BillCode like ? escape '\\' or A.ClientBillCode like ? escape '\\' or "
           "A.Remark like ? escape '\\' or exists (select 1 from T_SaleOfferItem B where "
           "B.SaleID=A.SaleID and B.ProdSearchCode like ? escape '\\'))";
      for (int i = 0; i < 4; ++i) v.emplace_back(like);
    }
  }
  if (!f.users.empty()) {
    std::string marks;
    // One placeholder per user, so {3, 8} gives "IN(?,?)".
    for (int64_t u : f.users) {
      marks += marks.empty() ? "?" : ",?";
      v.emplace_back(static_cast<long long>(u));
    }
    w += " And A.UserID IN(" + marks + ") ";
  }
  return w;
}

// Both forms end with "where ", so the text from Where is appended directly.
std::string From(const OfferListFilter& f) {
  return f.lines ? " from T_SaleOfferMain A join T_SaleOfferItem B on B.SaleID=A.SaleID where "
                 : " from T_SaleOfferMain A where ";
}

// Positions 0 to 8 are bill fields and 9 to 15 are line fields; RowOf reads them at exactly these
// positions.
std::string Columns(const OfferListFilter& f) {
  std::string c =
      "select A.SaleID,A.BillCode,A.BillDate,A.CompanyName,A.UserName,A.Remark,A.SendAddr,"
      "A.BillAmount,A.DiscountAmount";
  if (f.lines)
    c += ",B.ProdName,B.ProdProperty,ifnull((select u.UnitName from T_Unit u where "
         "u.UnitID=B.ProdShowUnitCode),B.ProdShowUnitCode),B.ProdShowCount,B.ProdShowPrice,"
         "B.ProdAmount,B.Remark";
  return c;
}

// SaleID breaks ties within a date and B.ID orders lines within a bill. This gives a fixed order
// for limit/offset paging and keeps each bill's lines next to each other.
std::string Order(const OfferListFilter& f) {
  return f.lines ? " order by A.BillDate desc,A.SaleID desc,B.ID"
                 : " order by A.BillDate desc,A.SaleID desc";
}

// This is a template so it works with the query cursor and with the export's StatementRow. In
// lines mode the line remark at position 15 replaces the bill remark.
template <class Row>
OfferListRow RowOf(Row& q, bool lines) {
  OfferListRow r;
  r.saleId = q.getInt64Field("SaleID");
  r.billCode = q.getStringField(1);
  r.billDate = q.getStringField(2);
  r.custName = q.getStringField(3);
  r.userName = q.getStringField(4);
  r.remark = q.getStringField(5);
  r.sendAddr = q.getStringField(6);
  r.billAmount = q.getFloatField(7);
  r.discountAmount = q.getFloatField(8);
  if (lines) {
    r.prodName = q.getStringField(9);
    r.property = q.getStringField(10);
    r.unitName = q.getStringField(11);
    r.count = q.getFloatField(12);
    r.price = q.getFloatField(13);
    r.amount = q.getFloatField(14);
    r.remark = q.getStringField(15);
  }
  return r;
}

}  // namespace

bool QueryOfferList(const OfferListFilter& f, int offset, int limit,
                    std::vector<OfferListRow>& rows, std::string& msg) {
  rows.clear();
  try {
    DbParams p;
    const std::string where = Where(f, p);
    // Limit and offset come last because their placeholders follow everything Where adds.
    p.emplace_back(limit);
    p.emplace_back(offset);
    CDbQuery q = Db().ExecQuery(Columns(f) + From(f) + where + Order(f) + " limit ? offset ?", p);
    for (; !q.eof(); q.nextRow()) rows.push_back(RowOf(q, f.lines));
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::QueryOfferList", e);
    msg = "查询" + OfferKindText(f.mode) + "失败！";
  }
  rows.clear();
  return false;
}

bool QueryOfferListTotals(const OfferListFilter& f, int64_t& count, double& amount,
                          std::string& msg) {
  count = 0;
  amount = 0;
  try {
    DbParams p;
    const std::string where = Where(f, p);
    // Lines mode counts lines and sums their amounts; bill mode counts bills and sums the
    // discounted amounts. ifnull turns an empty match into 0.
    CDbQuery q = Db().ExecQuery(std::string("select count(1),ifnull(sum(") +
                                    (f.lines ? "B.ProdAmount" : "A.DiscountAmount") + "),0)" +
                                    From(f) + where,
                                p);
    if (!q.eof()) {
      count = q.getInt64Field("count(1)");
      // RoundMoney rounds the sum to money precision, so for example one matching bill gives 3.6.
      amount = RoundMoney(q.getFloatField(1));
    }
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::QueryOfferListTotals", e);
    msg = "统计" + OfferKindText(f.mode) + "失败！";
  }
  return false;
}

bool ExportOfferListXlsx(const std::string& dbPath, const OfferListFilter& f,
                         const std::string& path, const std::function<void(int, int)>& progress,
                         const std::atomic<bool>& cancel, std::string& msg) {
  using namespace CVekDataCommon;
  DbParams values;
  const std::string where = Where(f, values);
  // Bill sheets get seven headers and seven widths; lines mode replaces both with eleven. The cell
  // order must follow whichever set of headers is used.
  SheetLayout layout{
      path,  OfferKindText(f.mode),
      false, {"单号", "日期", OfferCounterpartText(f.mode), "操作员", "备注", "金额", "折后金额"},
      {},    {18, 11, 18, 11, 11, 18, 11}};
  if (f.lines) {
    layout.headers = {"单号",   "日期", OfferCounterpartText(f.mode),
                      "操作员", "备注", "货品",
                      "规格",   "单位", "数量",
                      "单价",   "金额"};
    layout.widths = {18, 11, 18, 11, 11, 18, 11, 11, 11, 11, 11};
  }
  int done = 0;
  // Both a count query and the row query are passed, built from the same From and Where text and
  // the same values list.
  if (!ExportQueryRows(
          dbPath, "select count(1)" + From(f) + where, Columns(f) + From(f) + where + Order(f),
          values, layout,
          [&f](StatementRow& row, std::vector<SheetCell>& cells) {
            const OfferListRow r = RowOf(row, f.lines);
            // In the sheet, the operator and remark come right after the customer, which differs
            // from the on-screen column order.
            cells = {r.billCode, r.billDate, r.custName, r.userName, r.remark};
            if (f.lines)
              cells.insert(cells.end(),
                           {r.prodName, r.property, r.unitName, r.count, r.price, r.amount});
            else
              cells.insert(cells.end(), {r.billAmount, r.discountAmount});
          },
          progress, cancel, "CCustomerBLL::ExportOfferListXlsx", done, msg))
    return false;
  msg = "共导出" + std::to_string(done) + "行！";
  return true;
}

}  // namespace CCustomerBLL
