/*
 * Builds and runs the member card issue and operation lists: one shared filter becomes a where
 * clause with positional parameters, each list adds its own conditions, then either reads a page
 * (limit/offset) or sums money columns over the whole filter. Query and Totals catch and log
 * failures, so a failed page comes back as nullopt and failed totals as zeros. Each statement's
 * parameter list must follow its placeholders from left to right: select-part parameters (the
 * status or operation-name CASE, or the kind masks) first, then the where parameters, then limit
 * and offset. Smaller helpers read filter choices, package items and product pick lists, and
 * format the texts of one history row.
 */
#include "member/card_lists.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <utility>

#include "data/db_read.h"
#include "data/vocabulary.h"
#include "member/card_ledger.h"
#include "member/card_moves.h"
#include "member/vip_card_issue.h"
#include "vekcommon/util.h"

namespace CVekDataCommon {

namespace {

// The filter's conditions. dateCol: the column the range applies to; alias: the card table's.
SqlPart Where(const CardListFilter& f, const std::string& dateCol, const std::string& cardAlias,
              const std::string& rowAlias) {
  // Every clause first drops rows whose CardNo equals CustCode and applies the inclusive date
  // range. dateTo passes through DayRangeEnd so that the whole of that day counts, as the filter's
  // field comment states. These two dates are always the first where parameters.
  SqlPart w{" where " + rowAlias + ".CardNo<>" + rowAlias + ".CustCode and " + dateCol +
                " between ? and ? ",
            {f.dateFrom, DayRangeEnd(f.dateTo)}};
  if (!f.cardName.empty()) {
    w.text += " and " + cardAlias + ".CardName=? ";
    w.params.push_back(f.cardName);
  }
  // Search is a contains-match on card number, member name or the card's InitPassWord (listed as
  // Tel). The same pattern fills all three placeholders, e.g. search "138" binds "%138%" three
  // times.
  if (!f.search.empty()) {
    const std::string like = "%" + f.search + "%";
    w.text += " and (" + rowAlias + ".CardNo like ? or " + rowAlias + ".CustName like ? or " +
              cardAlias + ".InitPassWord like ?) ";
    w.params.insert(w.params.end(), {like, like, like});
  }
  if (!f.shop.empty()) {
    w.text += " and " + rowAlias + ".ShopName=? ";
    w.params.push_back(f.shop);
  }
  if (!f.userName.empty()) {
    w.text += " and " + rowAlias + ".UserName=? ";
    w.params.push_back(f.userName);
  }
  return w;
}

// Any std::exception is logged under the op name and becomes nullopt, so callers must check the
// result before reading rows.
std::optional<CDbQuery> Query(const char* op, const std::string& sql, const DbParams& p) {
  try {
    return Db().ExecQuery(sql, p);
  } catch (const std::exception& e) {
    LogOpError(std::string("CVekDataCommon::") + op, e);
    return std::nullopt;
  }
}

// Reads the single aggregate row: column N for the count, then columns 1 to 3 for the three sums,
// each rounded by RoundMoney. On an empty result or an exception the zeroed totals come back, so a
// failure looks the same as an empty filter.
CardListTotals Totals(const char* op, const std::string& sql, const DbParams& p) {
  CardListTotals t;
  try {
    CDbQuery q = Db().ExecQuery(sql, p);
    if (!q.eof()) {
      t.rows = q.getInt64Field("N");
      t.paid = RoundMoney(q.getFloatField(1));
      t.bonus = RoundMoney(q.getFloatField(2));
      t.consumed = RoundMoney(q.getFloatField(3));
    }
  } catch (const std::exception& e) {
    LogOpError(std::string("CVekDataCommon::") + op, e);
  }
  return t;
}


// Appends b after a; used to put select-part parameters ahead of the where parameters, in the
// order their placeholders appear.
DbParams Join(const DbParams& a, const DbParams& b) {
  DbParams out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// Keeps the first column of each row and skips empty texts. If the read fails partway, the rows
// already read are returned and the failure is logged under CardListChoices.
std::vector<std::string> Texts(const std::string& sql) {
  std::vector<std::string> out;
  try {
    for (CDbQuery q = Db().ExecQuery(sql); !q.eof(); q.nextRow())
      if (!q.getStringField(0).empty()) out.push_back(q.getStringField(0));
  } catch (const std::exception& e) {
    LogOpError("CVekDataCommon::CardListChoices", e);
  }
  return out;
}

// Two decimals after the prefix, e.g. prefix "x" and 9.5 give "x9.50".
std::string Fmt2(const char* prefix, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%.02lf", prefix, v);
  return buf;
}

}  // namespace

// Placeholder order: the CardStatusCase parameters in the select list, then the filter's, then the
// excluded status, then limit and offset. CardStatusCase is called twice with the same arguments,
// once for its text and once for its parameters.
std::optional<CDbQuery> GetCardIssuePage(const CardListFilter& f, int offset, int limit) {
  SqlPart w = Where(f, "A.CreateDate", "A", "A");
  w.text += " and A.Status<>? ";
  w.params.push_back(kCardExpired);
  // Limit is pushed before offset because the SQL ends with "limit ? offset ?", which is the
  // reverse of this function's argument order.
  w.params.insert(w.params.end(), {limit, offset});
  return Query("GetCardIssuePage",
               "select A.CardID,A.CardNo,A.CustCode,A.CustName,A.InitPassWord AS Tel,A.CardName,"
               "A.CardType,A.ShopName,A.CreateDate,A.StartDate,A.EndDate,A.AddAmount,A.FreeAmount,"
               "A.UsedAmount,A.LeaveAmount,A.Status,A.UserName," +
                   CardStatusCase("A.Status", "未激活").text + " AS CardStatus from T_VipCard A" + w.text +
                   " order by A.CreateDate desc,A.ID desc limit ? offset ?",
               Join(CardStatusCase("A.Status", "未激活").params, w.params));
}

CardListTotals GetCardIssueTotals(const CardListFilter& f) {
  SqlPart w = Where(f, "A.CreateDate", "A", "A");
  w.text += " and A.Status<>? ";
  w.params.push_back(kCardExpired);
  // The three masks belong to the three CASE expressions in the select list, so they must precede
  // the where parameters. Rows whose CardType shares no bit with kMoneyCardKinds still count in N
  // but add nothing to the sums.
  DbParams p{kMoneyCardKinds, kMoneyCardKinds, kMoneyCardKinds};
  p.insert(p.end(), w.params.begin(), w.params.end());
  return Totals("GetCardIssueTotals",
                "select count(1) AS N,"
                "sum(CASE WHEN (A.CardType&?)>0 THEN A.AddAmount ELSE 0 END),"
                "sum(CASE WHEN (A.CardType&?)>0 THEN A.FreeAmount ELSE 0 END),"
                "sum(CASE WHEN (A.CardType&?)>0 THEN A.UsedAmount ELSE 0 END) from T_VipCard A" +
                    w.text,
                p);
}

std::optional<CDbQuery> GetCardOptPage(const CardListFilter& f, int offset, int limit) {
  // Card name and InitPassWord are matched on the joined card D. Date, number, member name, shop
  // and operator are matched on the operation row A.
  SqlPart w = Where(f, "A.OptDate", "D", "A");
  w.text += " and A.IsDelete=0 ";
  // The default -1 keeps every operation type; any value of 0 or above restricts the list to that
  // one type.
  if (f.optType >= 0) {
    w.text += " and A.OptType=? ";
    w.params.push_back(f.optType);
  }
  w.params.insert(w.params.end(), {limit, offset});
  // ProdName comes from a correlated subquery with limit 1 wrapped in ifnull. An operation without
  // a product therefore shows an empty name and is still listed.
  return Query("GetCardOptPage",
               "select A.OptID,A.CardID,A.CardNo,A.CustName,A.CardType,A.OptType,A.OptDate,"
               "A.ShopName,A.AddAmount,A.FreeAmount,A.GetAmount,A.IsTongji,A.Discount,A.StartDate,"
               "A.EndDate,A.UserName,A.Remark," +
                   OptNameCase("A.OptType").text +
                   " AS OptName,D.CardName AS CardName,D.InitPassWord AS Tel,"
                   "ifnull((select P.ProdName from T_Prod P where P.ProdID=A.ProdID limit 1),'') AS "
                   "ProdName from T_VipCardOptList A inner join T_VipCard D on D.CardID=A.CardID" +
                   w.text + " order by A.OptDate desc,A.ID desc limit ? offset ?",
               Join(OptNameCase("A.OptType").params, w.params));
}

CardListTotals GetCardOptTotals(const CardListFilter& f) {
  SqlPart w = Where(f, "A.OptDate", "D", "A");
  w.text += " and A.IsDelete=0 ";
  if (f.optType >= 0) {
    w.text += " and A.OptType=? ";
    w.params.push_back(f.optType);
  }
  // Seven parameters in placeholder order. Collected money sums the GetAmount of issue and
  // recharge rows. The bonus sums the same types on money-kind cards. Consumed sums consume rows
  // on money-kind cards. Each sum takes only rows with IsTongji=1.
  DbParams p{kVipOptIssue,  kVipOptRecharge, kMoneyCardKinds, kVipOptIssue,
             kVipOptRecharge, kMoneyCardKinds, kVipOptConsume};
  p.insert(p.end(), w.params.begin(), w.params.end());
  return Totals("GetCardOptTotals",
                "select count(1) AS N,"
                "sum(CASE WHEN A.OptType in(?,?) and A.IsTongji=1 THEN A.GetAmount ELSE 0 END),"
                "sum(CASE WHEN (A.CardType&?)>0 and A.OptType in(?,?) and A.IsTongji=1 THEN "
                "A.FreeAmount ELSE 0 END),"
                "sum(CASE WHEN (A.CardType&?)>0 and A.OptType=? and A.IsTongji=1 THEN A.AddAmount "
                "ELSE 0 END) from T_VipCardOptList A inner join T_VipCard D on D.CardID=A.CardID" +
                    w.text,
                p);
}

// Uses the same CardNo<>CustCode rule as the lists, so the offered names are ones the lists can
// show.
std::vector<std::string> CardListNames() {
  return Texts("select distinct CardName from T_VipCard where CardNo<>CustCode order by CardName");
}
std::vector<std::string> CardListShops() {
  return Texts("select distinct ShopName from T_VipCard where CardNo<>CustCode order by ShopName");
}
// Operators come from the live users in ID order, not from the cards.
std::vector<std::string> CardListOperators() {
  return Texts("select UserName from T_User where IsDelete=0 order by ID");
}

// Left joins keep an item whose product or product item is missing; its name is then empty. The
// SKU is appended after a space only when it is non-empty.
std::optional<CDbQuery> GetCardItems(const std::string& cardID) {
  return Query("GetCardItems",
               "select b.*,ifnull(p.ProdName,'')||CASE WHEN ifnull(i.SKUVal,'')<>'' THEN ' '||"
               "i.SKUVal ELSE '' END AS ProdName from T_VipCardItem b left join T_Prod p on "
               "p.ProdID=b.ProdID left join T_ProdItem i on i.ProdItemID=b.ProdItemID and "
               "b.ProdItemID<>'' where b.CardID=? order by b.ID",
               {cardID});
}

// Two scalar reads instead of a join. An empty prodID reads nothing, and an empty prodItemID reads
// only the name. Exceptions from ExecForScalarStr are not caught here.
std::string CardProductName(const std::string& prodID, const std::string& prodItemID) {
  if (prodID.empty()) return "";
  const std::string name =
      Db().ExecForScalarStr("select ProdName from T_Prod where ProdID=? limit 1", {prodID});
  const std::string sku =
      prodItemID.empty()
          ? ""
          : Db().ExecForScalarStr("select SKUVal from T_ProdItem where ProdItemID=? limit 1",
                                  {prodItemID});
  return sku.empty() ? name : name + " " + sku;
}

std::vector<std::string> CardPackageProducts() {
  std::vector<std::string> out;
  try {
    // Keeps active products whose TypeFlag carries no card-kind bit (a missing flag counts as 0),
    // capped at 5000 rows.
    CDbQuery q = Db().ExecQuery(
        "select ProdID,ProdName,ifnull(SKUVal,''),ProdItemID from V_PRODLISTEX where "
        "(ifnull(TypeFlag,0)&?)=0 and Status='1' order by ProdName limit 5000",
        {kAllCardKinds});
    for (; !q.eof(); q.nextRow()) {
      const std::string sku = q.getStringField(2);
      // The SKU joins the name with a space only when present, so every row has exactly three
      // fields, e.g. "P1|Tea L|I7" or "P2|Cup|".
      out.push_back(q.getStringField(0) + "|" + q.getStringField(1) +
                    (sku.empty() ? "" : " " + sku) + "|" + q.getStringField(3));
    }
  } catch (const std::exception& e) {
    LogOpError("CVekDataCommon::CardPackageProducts", e);
  }
  return out;
}

std::vector<std::string> CardProducts() {
  std::vector<std::string> out;
  try {
    // The opposite TypeFlag test keeps only card products, with no row cap, and writes four fields
    // per row.
    CDbQuery q = Db().ExecQuery(
        "select ProdID,ProdName,ProdItemID,TypeFlag from V_PRODLISTEX where (ifnull(TypeFlag,0)&?)"
        "<>0 and Status='1' order by ProdName",
        {kAllCardKinds});
    for (; !q.eof(); q.nextRow())
      out.push_back(q.getStringField(0) + "|" + q.getStringField(1) + "|" +
                    q.getStringField(2) + "|" + q.getStringField(3));
  } catch (const std::exception& e) {
    LogOpError("CVekDataCommon::CardProducts", e);
  }
  return out;
}

CardHistoryTexts CardHistoryCells(int cardType, int optType, double add, double free,
                                  double getAmount, int isTongji, double discount,
                                  const std::string& start, const std::string& end) {
  // Money cards show two decimals; count and period cards show the value truncated to a whole
  // number.
  const bool money = card_moves::KindOf(cardType) == card_moves::Kind::kMoney;
  auto amount = [&](const char* prefix, double v) {
    return money ? Fmt2(prefix, v) : prefix + std::to_string(static_cast<long long>(v));
  };
  CardHistoryTexts t;
  // Issue, recharge and deposit show the added amount, plus the bonus when it is non-zero. Consume
  // shows the bare amount and return shows it with its prefix. A disable shows add as whole days.
  // Every other type leaves amount empty.
  switch (optType) {
    case kVipOptIssue:
    case kVipOptRecharge:
    case kVipOptDeposit:
      t.amount = amount("充:", add);
      if (!IsZeroMoney(free)) t.bonus = amount("赠:", free);
      break;
    case kVipOptConsume: t.amount = amount("", add); break;
    case kVipOptReturn: t.amount = amount("退:", add); break;
    case kVipOptDisable: t.amount = std::to_string(static_cast<long long>(add)) + "天"; break;
    default: break;
  }
  // The period is written when either date is set; a missing date stays empty after its prefix.
  if (!start.empty() || !end.empty()) t.period = "起:" + start + " 止:" + end;
  // Money changes hands with an issue, a recharge, a consumption, a return or a deposit.
  const bool moneyOpt = optType <= kVipOptReturn || optType == kVipOptDeposit;
  // A row with IsTongji 0 shows the fixed text whatever its type. Otherwise money operations show
  // MoneyText followed by the unit, and other operations show nothing.
  t.money = isTongji == 0 ? "免单" : moneyOpt ? MoneyText(getAmount) + "元" : "";
  t.discount = Fmt2("折:", discount);
  return t;
}

// ---- Export ----

}  // namespace CVekDataCommon
