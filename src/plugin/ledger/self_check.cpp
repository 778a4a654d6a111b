/*
 * Recomputes stored running figures from the rows they sum up, reports each record whose stored
 * value disagrees, and can rewrite one such value. Each figure is one entry of kFigures, made of a
 * comparison query, a query that lists the ledger rows behind one record, and an update that
 * writes a recomputed value back. CheckLedgers runs every comparison inside one read transaction
 * and only reads. LedgerCheckText turns its report into text. RepairLedgerFigure finds an entry by
 * its id, runs that entry's comparison again for one key, and writes the result with the entry's
 * update.
 */
#include "ledger/self_check.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <cmath>

#include "data/db_read.h"
#include "data/settings.h"
#include "data/suite_secret.h"
#include "data/user_action.h"
#include "data/vocabulary.h"
#include "sync/outbox.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// One stored figure and its ledger. sql gives, per record, Key, Record, Stored and Recomputed
// (?1 is today's date where a rule needs it); a record differs when the two are further apart
// than tolerance (texts: when they are not equal). rows gives the ledger rows behind one record
// (?1 its key) as one text. set writes a recomputed value (?1) into one record (?2).
struct Figure {
  // Stable name of the figure: RepairLedgerFigure finds the entry by it, and ids starting with
  // card. or period. are skipped while cards live on the server.
  const char* id;
  // This and the next label are copied unchanged into every difference the figure produces.
  const char* ledger;
  const char* figure;
  // Column 0 is the key passed to rows and set, column 1 the text a person finds the record by,
  // column 2 the stored value and column 3 the recomputed one.
  const char* sql;
  // Each rows query reads at most 21 row IDs, so RowsBehind can tell that more than 20 exist.
  const char* rows;
  // Gets ?1, the recomputed value as Compare read it, and ?2, the record's key.
  const char* set;
  double tolerance;  // 0: compared as text
  // Used only to format numeric values for display, never for comparing them.
  int decimals;
  // Null for the sale bill, stock and order figures, so repairing them owes no change file.
  const char* writer = nullptr;  // change file of the record (one argument: the key)
};

// Below half a cent, so two amounts that are rounded to cents count as different only when they
// are at least 0.01 apart.
constexpr double kMoney = 0.004;
// Tolerance for counts and quantities, which the queries round to at most eight decimals.
constexpr double kQuantity = 1e-6;

// The sums of a count or money card's live, counted operations, as the card ledger takes them
// (member/card_ledger.cpp, GetVipCardSumInfo): a scheduled deposit counts from its start date,
// a finance card's deposits and bonuses only within their period; a returned card holds 0. The
// customer's default card (number = customer code) carries points, not money.
#define VEK_CARD_SUMS                                                                          \
  "with s as (select c.CardID as K,c.CardNo as R,c.Status as St,c.AddAmount as SA,"            \
  "c.FreeAmount as SF,c.UsedAmount as SU,c.LeaveAmount as SL,round(ifnull(sum(case when "      \
  "o.OptType=8 and o.StartDate<=?1 and ((c.CardType&16384)=0 or ?1<=o.EndDate) then "          \
  "o.AddAmount when o.OptType in (0,2) then o.AddAmount else 0 end),0),2) as A,"               \
  "round(ifnull(sum(case when o.OptType in (0,2) and o.StartDate<=?1 and ((c.CardType&16384)=0 " \
  "or ?1<=o.EndDate) then o.FreeAmount else 0 end),0),2) as F,round(ifnull(sum(case when "     \
  "o.OptType=1 then o.AddAmount+o.FreeAmount else 0 end),0),2) as U from T_VipCard c left "    \
  "join T_VipCardOptList o on o.CardID=c.CardID and o.IsDelete=0 and o.IsTongji=1 where "      \
  "(c.CardType&25856)<>0 and c.CardNo<>c.CustCode group by c.ID) "
// Lists a card's operation IDs by CardID (?1). Unlike the sums, it also lists operations that are
// not counted, as long as they are not deleted.
#define VEK_CARD_ROWS                                                                          \
  "select 'T_VipCardOptList '||ifnull(group_concat(ID),'') from (select ID from "              \
  "T_VipCardOptList where CardID=?1 and IsDelete=0 order by ID limit 21)"

// A customer's receipts on bills and deposits, and the documents that may owe.
#define VEK_CUSTOMER_ROWS                                                                      \
  "select 'T_Sale '||ifnull((select group_concat(BillCode) from (select BillCode from T_Sale " \
  "where CompanyCode=?1 order by SaleID limit 21)),'')||'; T_ReceiptsMain '||ifnull((select "  \
  "group_concat(RecCode) from (select RecCode from T_ReceiptsMain where CompanyCode=?1 order " \
  "by ID limit 21)),'')"

// Table order is the order of checking and of progress. Each query rounds its recomputed value in
// SQL to the scale the tolerance expects, so floating-point noise in the sums does not show up as
// a difference.
const Figure kFigures[] = {
    {"card.add", "会员卡", "充值", VEK_CARD_SUMS "select K,R,SA,A from s", VEK_CARD_ROWS,
     "update T_VipCard set AddAmount=?1 where CardID=?2", kMoney, 2, "MakeVipCardFile"},
    {"card.free", "会员卡", "赠送", VEK_CARD_SUMS "select K,R,SF,F from s", VEK_CARD_ROWS,
     "update T_VipCard set FreeAmount=?1 where CardID=?2", kMoney, 2, "MakeVipCardFile"},
    {"card.used", "会员卡", "已用", VEK_CARD_SUMS "select K,R,SU,U from s", VEK_CARD_ROWS,
     "update T_VipCard set UsedAmount=?1 where CardID=?2", kMoney, 2, "MakeVipCardFile"},
    {"card.leave", "会员卡", "余额",
     VEK_CARD_SUMS "select K,R,SL,case when St=2 then 0 else round(A+F-U,2) end from s",
     VEK_CARD_ROWS, "update T_VipCard set LeaveAmount=?1 where CardID=?2", kMoney, 2,
     "MakeVipCardFile"},
    // Period cards count each use, free or not.
    {"period.used", "期限卡", "已用次数",
     "select c.CardID,c.CardNo,c.UsedAmount,ifnull((select sum(cast(o.AddAmount as integer)) "
     "from T_VipCardOptList o where o.CardID=c.CardID and o.OptType=1 and o.IsDelete=0),0) from "
     "T_VipCard c where (c.CardType&512)<>0 and (c.CardType&25856)=0",
     VEK_CARD_ROWS, "update T_VipCard set UsedAmount=?1 where CardID=?2", kQuantity, 0,
     "MakeVipCardFile"},
    // A period card lasts to the end of its latest issue or renewal, unless it was stopped
    // (stopping and starting again move the end by the days it stood still) or returned.
    {"period.end", "期限卡", "到期日",
     "select c.CardID,c.CardNo,substr(c.EndDate,1,10),substr(m.E,1,10) from T_VipCard c join "
     "(select CardID,max(EndDate) as E from T_VipCardOptList where OptType in (0,2) and "
     "IsDelete=0 group by CardID) m on m.CardID=c.CardID where (c.CardType&512)<>0 and "
     "(c.CardType&25856)=0 and c.Status<>2 and not exists (select 1 from T_VipCardOptList o "
     "where o.CardID=c.CardID and o.OptType in (6,7) and o.IsDelete=0)",
     VEK_CARD_ROWS, "update T_VipCard set EndDate=?1 where CardID=?2", 0, 0, "MakeVipCardFile"},

    // Points: the opening points are rows of type 2, the current ones every other kind.
    {"points.current", "积分", "当前积分",
     "with p as (select CompanyCode as K,sum(Score) as S from T_VipMemberScore where "
     "ScoreType in (1,3,4,5,6,7) group by CompanyCode) select c.CustCode,c.CustName,"
     "c.CurScore,round(ifnull(p.S,0),2) from T_Customer c left join p on p.K=c.CustCode where "
     "c.CustType=1",
     "select 'T_VipMemberScore '||ifnull(group_concat(ID),'') from (select ID from "
     "T_VipMemberScore where CompanyCode=?1 and ScoreType<>2 order by ID limit 21)",
     "update T_Customer set CurScore=?1 where CustCode=?2 and CustType=1", kMoney, 2,
     "MakeCustFile"},
    {"points.opening", "积分", "期初积分",
     "with p as (select CompanyCode as K,sum(Score) as S from T_VipMemberScore where "
     "ScoreType=2 group by CompanyCode) select c.CustCode,c.CustName,c.InitScore,"
     "round(ifnull(p.S,0),2) from T_Customer c left join p on p.K=c.CustCode where c.CustType=1",
     "select 'T_VipMemberScore '||ifnull(group_concat(ID),'') from (select ID from "
     "T_VipMemberScore where CompanyCode=?1 and ScoreType=2 order by ID limit 21)",
     "update T_Customer set InitScore=?1 where CustCode=?2 and CustType=1", kMoney, 2,
     "MakeCustFile"},

    // Owed: sale bills (the opening owed amount is one, booked by the system) less what the
    // receipts paid on them (money, balance, member cards), plus the price of service cards and care records (free ones cost
    // nothing) less what their receipts paid. The stored figure is CurAmount + InitAmount; a
    // repair rewrites CurAmount.
    {"customer.owed", "客户", "欠款(含期初)",
     "with b as (select CompanyCode as K,sum(DiscountAmount*Copies) as A from T_Sale where "
     "BillType<>-1 group by CompanyCode),r as (select m.CompanyCode as K,sum(a.RecAmount) as A "
     "from T_Receipts a join T_ReceiptsMain m on a.MainBillID=m.ID where m.BillType<>17 and "
     "a.BillType in (1,3,19,20) group by m.CompanyCode),sc as (select c.CustID as K,"
     "sum(c.DiscountPrice-ifnull((select sum(RecAmount) from T_Receipts a where "
     "a.BillCode=c.BillCode and a.BillType in (11,12)),0)) as A from T_CustSerCard c group by "
     "c.CustID),sr as (select c.CustID as K,sum(c.DiscountPrice-ifnull((select sum(RecAmount) "
     "from T_Receipts a where a.BillCode=c.BillCode and a.BillType in (9,10)),0)) as A from "
     "T_CSRecords c where c.IsFree<>1 group by c.CustID) select c.CustCode,c.CustName,round(c.CurAmount+"
     "c.InitAmount,2),round(ifnull(b.A,0)-ifnull(r.A,0)+ifnull(sc.A,0)+ifnull(sr.A,0),2) from "
     "T_Customer c left join b on b.K=c.CustCode left join r on r.K=c.CustCode left join sc on "
     "sc.K=c.CustCode left join sr on sr.K=c.CustCode where c.CustType=1",
     VEK_CUSTOMER_ROWS,
     "update T_Customer set CurAmount=?1-InitAmount where CustCode=?2 and CustType=1", kMoney, 2,
     "MakeCustFile"},
    // Prepaid: deposits (the opening prepaid amount is one) less the balance drawn from them.
    {"customer.prepaid", "客户", "预存款(含期初)",
     "with d as (select m.CompanyCode as K,sum(a.BalanceAmount) as A from T_Receipts a join "
     "T_ReceiptsMain m on a.MainBillID=m.ID where m.BillType=17 group by m.CompanyCode) select "
     "c.CustCode,c.CustName,round(c.BalanceAmount+c.InitBalAmount,2),round(ifnull(d.A,0),2) "
     "from T_Customer c left join d on d.K=c.CustCode where c.CustType=1",
     VEK_CUSTOMER_ROWS,
     "update T_Customer set BalanceAmount=?1-InitBalAmount where CustCode=?2 and CustType=1",
     kMoney, 2, "MakeCustFile"},

    // Sale bills against the receipt lines that name them (member cards' stored value pays as
    // a line of its own, received with the bill).
    {"sale.get", "销售单", "已收",
     "with r as (select a.BillCode as K,sum(a.RecAmount) as A from T_Receipts a join "
     "T_ReceiptsMain m on a.MainBillID=m.ID where m.BillType<>17 and (a.BillType in (1,20) or "
     "a.BillType=19 and a.AmountType=1) group by a.BillCode) select s.BillCode,s.BillCode,"
     "round(s.GetAmount,2),round(ifnull(r.A,0),2) from T_Sale s left join r on r.K=s.BillCode "
     "where s.BillType<>-1",
     "select 'T_Receipts '||ifnull(group_concat(ID),'') from (select ID from T_Receipts where "
     "BillCode=?1 order by ID limit 21)",
     "update T_Sale set GetAmount=?1 where BillCode=?2", kMoney, 2},
    {"sale.later", "销售单", "后收",
     "with r as (select a.BillCode as K,sum(a.RecAmount) as A from T_Receipts a join "
     "T_ReceiptsMain m on a.MainBillID=m.ID where m.BillType<>17 and (a.BillType=3 or "
     "a.BillType=19 and a.AmountType=2) group by a.BillCode) select s.BillCode,s.BillCode,"
     "round(s.RecBillGetAmount,2),round(ifnull(r.A,0),2) from T_Sale s left join r on "
     "r.K=s.BillCode where s.BillType<>-1",
     "select 'T_Receipts '||ifnull(group_concat(ID),'') from (select ID from T_Receipts where "
     "BillCode=?1 order by ID limit 21)",
     "update T_Sale set RecBillGetAmount=?1 where BillCode=?2", kMoney, 2},
    {"sale.balance", "销售单", "余额支付",
     "with r as (select a.BillCode as K,sum(a.RecAmount) as A from T_Receipts a join "
     "T_ReceiptsMain m on a.MainBillID=m.ID where m.BillType<>17 and a.BillType=19 and "
     "a.AmountType=1 group by a.BillCode) select s.BillCode,s.BillCode,round(s.BalAmount,2),"
     "round(ifnull(r.A,0),2) from T_Sale s left join r on r.K=s.BillCode where s.BillType<>-1",
     "select 'T_Receipts '||ifnull(group_concat(ID),'') from (select ID from T_Receipts where "
     "BillCode=?1 order by ID limit 21)",
     "update T_Sale set BalAmount=?1 where BillCode=?2", kMoney, 2},
    {"sale.owe", "销售单", "欠款",
     "with r as (select a.BillCode as K,sum(a.RecAmount) as A from T_Receipts a join "
     "T_ReceiptsMain m on a.MainBillID=m.ID where m.BillType<>17 and a.BillType in (1,3,19,20) "
     "group by a.BillCode) select s.BillCode,s.BillCode,round(s.OweAmount,2),"
     "round(s.DiscountAmount*s.Copies-ifnull(r.A,0),2) from T_Sale s left join r on "
     "r.K=s.BillCode where s.BillType<>-1",
     "select 'T_Receipts '||ifnull(group_concat(ID),'') from (select ID from T_Receipts where "
     "BillCode=?1 order by ID limit 21)",
     "update T_Sale set OweAmount=?1 where BillCode=?2", kMoney, 2},

    // Stock: the sum of the ledger's movements, per item and per product.
    {"stock.item", "库存", "规格库存",
     "with s as (select ProdID,ProdItemID,sum(Count) as N from T_ProdStock group by ProdID,"
     "ProdItemID) select i.ID,i.ProdID||'/'||i.ProdItemID||' '||i.ProdItemName,i.CurStock,"
     "round(ifnull(s.N,0),6) from T_ProdItem i left join s on s.ProdID=i.ProdID and "
     "s.ProdItemID=i.ProdItemID",
     "select 'T_ProdStock '||ifnull(group_concat(ID),'') from (select s.ID from T_ProdStock s "
     "join T_ProdItem i on i.ProdID=s.ProdID and i.ProdItemID=s.ProdItemID where i.ID=?1 order "
     "by s.ID limit 21)",
     "update T_ProdItem set CurStock=?1 where ID=?2", kQuantity, 4},
    {"stock.product", "库存", "商品库存",
     "with s as (select ProdID,sum(Count) as N from T_ProdStock group by ProdID) select p.ID,"
     "p.ProdCode||' '||p.ProdName,p.CurStock,round(ifnull(s.N,0),6) from T_Prod p left join s "
     "on s.ProdID=p.ProdID",
     "select 'T_ProdStock '||ifnull(group_concat(ID),'') from (select s.ID from T_ProdStock s "
     "join T_Prod p on p.ProdID=s.ProdID where p.ID=?1 order by s.ID limit 21)",
     "update T_Prod set CurStock=?1 where ID=?2", kQuantity, 4},
    // A batch has issued what the draws on it took.
    {"stock.batch", "批次", "已出库",
     "with d as (select InFileKey as K,sum(SendCount) as N from T_ProdStockPc group by "
     "InFileKey) select s.ID,s.BillCode||' '||s.ProdID||'/'||s.ProdItemID,s.SendCount,"
     "round(ifnull(d.N,0),6) from T_ProdStock s left join d on d.K=s.FileKey where "
     "s.FileKey<>'' and (s.SendCount<>0 or d.N is not null)",
     "select 'T_ProdStockPc '||ifnull(group_concat(p.ID),'') from (select p.ID from "
     "T_ProdStockPc p join T_ProdStock s on s.FileKey=p.InFileKey where s.ID=?1 order by p.ID "
     "limit 21) p",
     "update T_ProdStock set SendCount=?1 where ID=?2", kQuantity, 4},

    // Service cards: a use is a care record; money from the receipts on the card's bill.
    {"sercard.used", "服务卡", "已用次数",
     "with r as (select CSCID as K,count(*) as N from T_CSRecords group by CSCID) select "
     "c.CSCID,c.BillCode,c.UsedTime,ifnull(r.N,0) from T_CustSerCard c left join r on "
     "r.K=c.CSCID",
     "select 'T_CSRecords '||ifnull(group_concat(ID),'') from (select ID from T_CSRecords where "
     "CSCID=?1 order by ID limit 21)",
     "update T_CustSerCard set UsedTime=?1 where CSCID=?2", kQuantity, 0, "MakeCustCard"},
    {"sercard.get", "服务卡", "开卡收款",
     "with r as (select BillCode as K,sum(RecAmount) as A from T_Receipts where BillType=11 "
     "group by BillCode) select c.CSCID,c.BillCode,round(c.GetAmount,2),round(ifnull(r.A,0),2) "
     "from T_CustSerCard c left join r on r.K=c.BillCode",
     "select 'T_Receipts '||ifnull(group_concat(ID),'') from (select a.ID from T_Receipts a "
     "join T_CustSerCard c on c.BillCode=a.BillCode where c.CSCID=?1 order by a.ID limit 21)",
     "update T_CustSerCard set GetAmount=?1 where CSCID=?2", kMoney, 2, "MakeCustCard"},
    {"sercard.later", "服务卡", "后收",
     "with r as (select BillCode as K,sum(RecAmount) as A from T_Receipts where BillType=12 "
     "group by BillCode) select c.CSCID,c.BillCode,round(c.LastPayAmount,2),"
     "round(ifnull(r.A,0),2) from T_CustSerCard c left join r on r.K=c.BillCode",
     "select 'T_Receipts '||ifnull(group_concat(ID),'') from (select a.ID from T_Receipts a "
     "join T_CustSerCard c on c.BillCode=a.BillCode where c.CSCID=?1 order by a.ID limit 21)",
     "update T_CustSerCard set LastPayAmount=?1 where CSCID=?2", kMoney, 2, "MakeCustCard"},
    {"sercard.owe", "服务卡", "欠款",
     "with r as (select BillCode as K,sum(RecAmount) as A from T_Receipts where BillType in "
     "(11,12) group by BillCode) select c.CSCID,c.BillCode,round(c.OweAmount,2),"
     "round(c.DiscountPrice-ifnull(r.A,0),2) from T_CustSerCard c left join r on r.K=c.BillCode",
     "select 'T_Receipts '||ifnull(group_concat(ID),'') from (select a.ID from T_Receipts a "
     "join T_CustSerCard c on c.BillCode=a.BillCode where c.CSCID=?1 order by a.ID limit 21)",
     "update T_CustSerCard set OweAmount=?1 where CSCID=?2", kMoney, 2, "MakeCustCard"},
    // Care records: a free one owes nothing.
    {"record.owe", "护理记录", "欠款",
     "with r as (select BillCode as K,sum(RecAmount) as A from T_Receipts where BillType in "
     "(9,10) group by BillCode) select c.CSRecordID,c.BillCode,round(c.OweAmount,2),case when "
     "c.IsFree=1 then 0 else round(c.DiscountPrice-ifnull(r.A,0),2) end from T_CSRecords c "
     "left join r on r.K=c.BillCode",
     "select 'T_Receipts '||ifnull(group_concat(ID),'') from (select a.ID from T_Receipts a "
     "join T_CSRecords c on c.BillCode=a.BillCode where c.CSRecordID=?1 order by a.ID limit "
     "21)",
     "update T_CSRecords set OweAmount=?1 where CSRecordID=?2", kMoney, 2, "MakeSerRecordFile"},

    // Sale orders: a line has delivered what the sale lines carrying its row number sold, in
    // its own unit; the order what its lines delivered, by the same sum.
    {"order.line", "销售订单", "已发货(明细)",
     "with d as (select RowID as K,sum(SaleCount) as N from T_SaleList where RowID<>'' group "
     "by RowID) select i.ID,i.BillCode||' '||i.ProdName,i.RecCount,round(ifnull(d.N,0)/(case "
     "when i.Coefficient=0 then 1 else i.Coefficient end),8) from T_SaleOrderItem i left join "
     "d on d.K=i.RowID and i.RowID<>''",
     "select 'T_SaleList '||ifnull(group_concat(l.ID),'') from (select l.ID from T_SaleList l "
     "join T_SaleOrderItem i on i.RowID=l.RowID and i.RowID<>'' where i.ID=?1 order by l.ID "
     "limit 21) l",
     "update T_SaleOrderItem set RecCount=?1 where ID=?2", kQuantity, 4},
    {"order.total", "销售订单", "已发货",
     "with d as (select RowID as K,sum(SaleCount) as N from T_SaleList where RowID<>'' group "
     "by RowID),i as (select i.OrderID as K,sum(round(ifnull(d.N,0)/(case when "
     "i.Coefficient=0 then 1 else i.Coefficient end),8)) as N from T_SaleOrderItem i left join "
     "d on d.K=i.RowID and i.RowID<>'' group by i.OrderID) select o.OrderID,o.BillCode,"
     "o.RecCount,round(ifnull(i.N,0),8) from T_SaleOrderMain o left join i on i.K=o.OrderID",
     "select 'T_SaleOrderItem '||ifnull(group_concat(ID),'') from (select ID from "
     "T_SaleOrderItem where OrderID=?1 order by ID limit 21)",
     "update T_SaleOrderMain set RecCount=?1 where OrderID=?2", kQuantity, 4},
};

// Read from the run-time values. Any value other than "1" means the card figures are checked
// locally.
bool CardsOnServer() { return CUtil::GetMemoryValue("_NETCARD") == "1"; }
// rfind with start position 0 can match only at the beginning, so this is a prefix test on the id.
bool IsCardFigure(const Figure& f) { return std::string(f.id).rfind("card.", 0) == 0 ||
                                            std::string(f.id).rfind("period.", 0) == 0; }

std::string Shown(const SQLite::Column& c, const Figure& f) {
  // A NULL shows as an empty string rather than as 0.
  if (c.isNull()) return "";
  // Text figures, such as an end date, are shown exactly as stored; numeric ones are formatted to
  // the entry's decimals.
  if (f.tolerance == 0) return c.getString();
  return CUtil::GetFormatString(c.getDouble(), f.decimals);
}

bool Differs(const SQLite::Column& stored, const SQLite::Column& recomputed, const Figure& f) {
  // Text figures must match exactly. Numeric ones differ when they are further apart than the
  // tolerance: with kMoney, 100.00 against 100.01 gives 0.01 > 0.004 and counts as a difference.
  if (f.tolerance == 0) return stored.getString() != recomputed.getString();
  return std::fabs(stored.getDouble() - recomputed.getDouble()) > f.tolerance;
}

// Builds the short "table id,id,…" text that a report shows beside a difference.
std::string RowsBehind(SQLite::Database& db, const Figure& f, const std::string& key) {
  SQLite::Statement q(db, f.rows);
  q.bind(1, key);
  // Empty when the rows query yields no row at all.
  if (!q.executeStep()) return "";
  std::string text = q.getColumn(0).getString();
  // 21 rows read: more than the 20 shown.
  size_t commas = 0, cut = std::string::npos;
  // One pass over the text: cut marks the 20th comma, which ends the 20th ID. With 21 IDs there
  // are 20 commas, so the 21st ID is replaced by ",…". With 20 IDs there are only 19 commas, and
  // the text stays whole.
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == ',' && ++commas == 20) cut = i;
  if (cut != std::string::npos) text = text.substr(0, cut) + ",…";
  return text;
}

void BindToday(SQLite::Statement& q) {
  // Only the card sum queries use ?1, so the parameter count keeps the bind off every other
  // statement. A ?1 used several times is a single parameter, so one bind covers all its uses.
  if (q.getBindParameterCount() > 0) q.bind(1, CUtil::GetCurDateTimeString(0));
}

// A record that differs, with the value its ledger gives as read.
struct Found {
  // The difference as it will be reported; its rows text is still empty here and is filled by the
  // caller.
  LedgerDifference d;
  // The recomputed value with its type, text or number, as the query returned it. A repair writes
  // this value, not the formatted display string.
  DbValue value;
};

// The records of one figure that differ from its ledger (all, or the one with key).
std::vector<Found> Compare(SQLite::Database& db, const Figure& f,
                           const std::string* key = nullptr) {
  // The full query runs even when a key is given, and the filtering happens here, so a one-record
  // repair applies exactly the same rules as the full check.
  std::vector<Found> out;
  SQLite::Statement q(db, f.sql);
  BindToday(q);
  while (q.executeStep()) {
    const std::string k = q.getColumn(0).getString();
    // With a key, every row except that record is skipped.
    if (key && k != *key) continue;
    if (!Differs(q.getColumn(2), q.getColumn(3), f)) continue;
    // Column 3 is kept twice over: once formatted for the report and once typed for a later
    // repair.
    const SQLite::Column ledger = q.getColumn(3);
    out.push_back({{.figureId = f.id,
                    .ledger = f.ledger,
                    .figure = f.figure,
                    .key = k,
                    .record = q.getColumn(1).getString(),
                    .stored = Shown(q.getColumn(2), f),
                    .recomputed = Shown(ledger, f),
                    .rows = ""},
                   f.tolerance == 0 ? DbValue(ledger.getString()) : DbValue(ledger.getDouble())});
  }
  // Empty when every record matches, or when the given key is not among the rows the query
  // returns.
  return out;
}

// A linear search over kFigures; returns null when no entry has this id.
const Figure* FindFigure(const std::string& id) {
  for (const Figure& f : kFigures)
    if (id == f.id) return &f;
  return nullptr;
}

}  // namespace

LedgerCheckReport CheckLedgers(SQLite::Database& db, const std::function<void(int, int)>& progress,
                               const std::atomic<bool>* cancel) {
  LedgerCheckReport report;
  // Read once per run, so every figure in the run is judged against the same setting.
  const bool cardsOnServer = CardsOnServer();
  const int total = static_cast<int>(std::size(kFigures));
  // This transaction is never committed. It only holds all the figures' reads to one moment, and
  // the SQLiteCpp Transaction destructor rolls it back on return or when an exception leaves.
  SQLite::Transaction snapshot(db, SQLite::TransactionBehavior::DEFERRED);
  int done = 0;
  for (const Figure& f : kFigures) {
    // Checked only between figures; a figure that has already started runs to its end.
    if (cancel && *cancel) break;
    if (!(cardsOnServer && IsCardFigure(f))) {
      for (Found& x : Compare(db, f)) {
        // One rows query per difference, run after the comparison statement has finished and been
        // released.
        x.d.rows = RowsBehind(db, f, x.d.key);
        report.differences.push_back(std::move(x.d));
      }
      // Counts only the figures that were actually compared, so skipped card figures are not part
      // of figuresChecked.
      ++report.figuresChecked;
    }
    // done also counts skipped figures, so progress still reaches total when the cards are on the
    // server. After a cancel it stops short of total.
    if (progress) progress(++done, total);
  }
  if (cardsOnServer) report.notes.push_back("会员卡保存在服务器上（联网会员卡），未检查会员卡余额。");
  // Checked on every run, whether or not it was cancelled, because it does not depend on the
  // figures.
  report.builtInCardKey = SuiteKeyIsBuiltIn();
  if (report.builtInCardKey)
    report.notes.push_back(
        "会员卡密码仍使用内置的默认密钥，请在客户端配置 SYSCONFIG 的 AESKEY 和 AESIV 中设置本连锁自己的密钥。");
  return report;
}

// One tab-separated line per difference (ledger, record, figure, stored, recomputed, rows), then
// one summary line, then the notes.
std::string LedgerCheckText(const LedgerCheckReport& report) {
  std::string out;
  for (const LedgerDifference& d : report.differences)
    out += d.ledger + "\t" + d.record + "\t" + d.figure + "\t存储 " + d.stored + "\t账目 " +
           d.recomputed + "\t" + d.rows + "\n";
  // The all-clear line names figuresChecked, which leaves out any skipped figures.
  out += report.differences.empty()
             ? "账目自检：" + std::to_string(report.figuresChecked) + " 项数字都与账目一致。\n"
             : "账目自检：发现 " + std::to_string(report.differences.size()) + " 处不一致。\n";
  for (const std::string& n : report.notes) out += n + "\n";
  return out;
}

bool RepairLedgerFigure(const LedgerDifference& d, std::string& msg) {
  msg.clear();
  // Only figureId and key in d steer the repair; record and figure are used in the refusal text.
  const Figure* f = FindFigure(d.figureId);
  if (!f) {
    msg = "未知的账目项目！";
    return false;
  }
  // Refusals and exceptions thrown in the body leave through RunUserAction, which is given the
  // failure text to use.
  return RunUserAction("CCustomerBLL::RepairLedgerFigure", "修复失败！", msg, [&] {
    CDBAdapter& db = Db();
    // The current operator's IsAdmin must be exactly 1; any other value is refused before the
    // figure is read.
    if (ReadInt("select IsAdmin from T_User where ID=?",
                {CUtil::GetMemoryValue("_CURUSERID")}) != 1)
      throw UserRefusal("只有管理员可以按账目修复！");
    // Recomputed now, for this key only, so the value written is the ledger's current value and
    // not the one captured in the report.
    const std::vector<Found> now = Compare(db.Db(), *f, &d.key);
    // Empty means the record already matches its ledger or no longer appears in the figure's
    // query.
    if (now.empty())
      throw UserRefusal("[" + d.record + "]的" + d.figure + "已与账目一致，无需修复。");
    const LedgerDifference& found = now.front().d;
    // Writes the typed value. For the customer figures the update subtracts the opening column:
    // recomputed 300 with InitAmount 100 stores CurAmount 200, so the stored sum becomes 300.
    // Anything other than exactly one changed row is treated as a failure.
    if (db.ExecDML(f->set, {now.front().value, d.key}) != 1)
      throw std::runtime_error("no record " + d.key + " for " + f->id);
    // The log entry quotes the values found during this repair, which can differ from the ones in
    // d.
    CVekDataCommon::AddLog(db, "账目自检", f->ledger, "修复",
                           "修复" + std::string(f->ledger) + "[" + found.record + "]的" + f->figure +
                               "：原存储 " + found.stored + "，按账目改为 " + found.recomputed,
                           "", 0);
    // Only entries with a writer owe a change file, and it is keyed by the record's key.
    if (f->writer) VekSync::Owe(f->writer, {d.key});
    // The message reports the recomputed value that was just written.
    msg = "已按账目修复[" + found.record + "]的" + f->figure + "：" + found.recomputed;
    return true;
  });
}

}  // namespace CCustomerBLL
