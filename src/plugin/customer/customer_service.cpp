/*
 * Runs the customer windows' actions: saving a customer with an optional card issue, deleting
 * ticked customers, writing a salesperson or region over several customers, setting referrers and
 * storing a price strategy. Each public call does its cheap checks first, then runs its body
 * through RunUserAction with a failure text. The body returns false to refuse or throws to fail,
 * and leaves its refusal text in the shared msg. The body queues change files through
 * QueueCustChangeFiles or VekSync::Owe. On success several calls replace msg with a success text
 * or a report.
 */
#include "customer/customer_service.h"

#include <json/json.h>

#include <stdexcept>

#include "data/user_action.h"
#include "data/db_read.h"
#include "data/settings.h"
#include "data/table_field.h"
#include "member/card_ledger.h"
#include "member/vip_card_issue.h"
#include "sync/change_files.h"
#include "sync/outbox.h"
#include "sync/mob_files.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// Issues the card number of the record to the customer as a stored-value card, with its
// issuing operation (which moves no money). False with msg when another customer has the
// number or the issue failed; nothing to do when the customer has that card already.
bool IssueEditorCard(const CustomerRecord& r, const std::string& custCode,
                     CustomerSaveResult& out) {
  // Trimming makes a number of spaces count as no card, and no card means there is nothing to
  // issue, which is success.
  const std::string cardNo = CUtil::Trim(r.vipCard);
  if (cardNo.empty()) return true;
  // An empty owner is treated as "no card has this number"; any other owner is either this
  // customer or a clash.
  const std::string owner =
      ReadText("select CustCode from T_VipCard where CardNo=? limit 1", {cardNo});
  // This is what makes a second save of the same record issue nothing: the card already belongs to
  // custCode.
  if (owner == custCode) return true;  // issued before
  // The refusal goes into out.msg; SaveCustomerWithCard copies it into the msg that RunUserAction
  // reports.
  if (!owner.empty()) {
    out.msg = "该卡号已使用，不能重复开卡！";
    out.field = CustomerSaveResult::kCard;
    return false;
  }
  // cardID is filled by SaveVipCard and then names the card in the issuing operation and in the
  // queued card file.
  std::string cardID;
  // The card name travels with the issuing operation; the card itself is saved with an empty JSON
  // object.
  Json::Value extra(Json::objectValue);
  extra["CardName"] = r.typeName;
  // Either the card or its operation failing refuses the whole save, so the caller never keeps a
  // card without its issuing operation.
  if (!CVekDataCommon::SaveVipCard(
          cardNo, cardID, custCode, r.typeName, CVekDataCommon::kStoredValueCard, r.tel, "",
          Json::Value(Json::objectValue), CUtil::GetMemoryValue("_CURUSERNAME")) ||
      !CVekDataCommon::SaveVipCardOpt(CUtil::GetMiliSecondTime(), custCode, cardID,
                                      CVekDataCommon::kVipOptIssue, CUtil::GetCurDateTimeString(1),
                                      0, 1, 0, 1, extra, true)) {
    out.msg = "会员开卡失败！";
    out.field = CustomerSaveResult::kCard;
    return false;
  }
  // The card file is owed only when WritesChangeFiles holds, keyed by the new card's ID.
  if (VekSync::WritesChangeFiles())
    VekSync::Owe("MakeVipCardFile", {cardID});
  return true;
}

// For example, 2 deleted and 1 skipped gives "共删除了2个客户。" followed by the sales notice for 1. When
// skipped is 0 the text ends with "！" instead.
std::string DeletedReport(int deleted, int skipped) {
  const std::string text = "共删除了" + std::to_string(deleted) + "个客户";
  if (skipped == 0) return text + "！";
  return text + "。" + std::to_string(skipped) + "个客户已发生销售业务，请先删除该客户销售单。";
}

}  // namespace

bool SaveCustomerWithCard(const CustomerRecord& record, CustomerSaveResult& out) {
  // The result is reset first so that fields from an earlier call on the same object, such as a
  // clash or a code, cannot survive into this one.
  out = CustomerSaveResult();
  std::string msg;
  const bool ok = RunUserAction("CCustomerBLL::SaveCustomerWithCard", "保存客户失败！", msg, [&] {
    // record.code is passed so the customer's own numbers are not a clash. A negative count means
    // the lookup failed, and throwing turns that into the action's failure text.
    const int sharing = CountCustByPhone(record.tel, record.mobile, record.code);
    if (sharing < 0) throw std::runtime_error("the telephone count failed");
    if (sharing > 0) {
      msg = "客户电话或手机已存在！";
      out.field = CustomerSaveResult::kPhone;
      // The return of the lookup is not checked; it only fills clashCode and clashName for the
      // window.
      FindCustByPhone(record.tel, record.mobile, record.code, out.clashCode, out.clashName);
      return false;
    }
    // Anything but 1 from SaveCustomer is a refusal whose text SaveCustomer leaves in msg. On
    // success out.custCode holds the code, which the card issue needs.
    if (SaveCustomer(out.custCode, msg, record) != 1) return false;
    // The setting is read from the client INI with "0" as its default, so the card is issued only
    // on an explicit "1".
    if (CUtil::GetVekClientINIVal("SYSCONFIG", "CUSTSAVEVIP", "0") == "1" &&
        !IssueEditorCard(record, out.custCode, out)) {
      msg = out.msg;
      return false;
    }
    // The customer's files are queued only after the card step, so a refused card queues none of
    // them.
    QueueCustChangeFiles(out.custCode);
    return true;
  });
  out.msg = msg;
  // The code is cleared on any refusal or failure, so a caller never sees the code of a save that
  // did not happen.
  if (!ok) out.custCode.clear();
  return ok;
}

int DeleteCustomers(const std::vector<CustomerKey>& customers, DeleteCustomersResult& result,
                    std::string& msg) {
  result = DeleteCustomersResult();
  // This check runs before the transaction, so ticking the default customer refuses the whole list
  // with nothing deleted.
  for (const CustomerKey& c : customers) {
    if (c.name != kDefaultCustomerName) continue;
    msg = std::string("“") + kDefaultCustomerName +
          "”是系统默认客户，单据和收银都以它为默认客户，不能删除！请取消勾选后再删除。";
    return -1;
  }
  const bool ok = RunUserAction("CCustomerBLL::DeleteCustomers", "删除客户失败！", msg, [&] {
    CDBAdapter& db = Db();
    std::vector<std::string> logs;
    for (const CustomerKey& c : customers) {
      // Sales are counted by customer name, not by code. A negative count is a failed query and
      // aborts everything.
      const int lines = CountCustSaleLines(c.name);
      if (lines < 0) throw std::runtime_error("the sale lines of " + c.code + " were not counted");
      // A customer with sale lines is left in place and only counted.
      if (lines > 0) {
        ++result.skipped;
        continue;
      }
      // Log lines are collected here and written after the loop, so each one belongs to a customer
      // that was actually deleted, in the given order.
      logs.push_back("删除客户[" + c.name + "]！");
      if (!DeleteCustomer(c.name, c.code)) return false;
      const std::string code = c.code;
      // The mobile deletion file is owed with the code and the flag "1".
      VekSync::Owe("MakeMobCustFile", {code, "1"});
      result.deleted.push_back(c.code);
    }
    for (const std::string& line : logs)
      CVekDataCommon::AddLog(db, "客户列表", "客户", "删除", line, "", 0);
    return true;
  });
  if (!ok) {
    // On failure the result is emptied, so codes gathered before the failing step are not reported
    // as deleted.
    result = DeleteCustomersResult();
    return -1;
  }
  const int deleted = static_cast<int>(result.deleted.size());
  msg = DeletedReport(deleted, result.skipped);
  return deleted;
}

bool SetCustomersColumn(CustomerColumn column, const std::string& value,
                        const std::vector<std::string>& codes, std::string& msg) {
  // The column picks the label, the existence check and the table column that is written.
  const bool salesperson = column == CustomerColumn::kSalesperson;
  const char* what = salesperson ? "修改客户跟踪业务员" : "修改客户地域";
  // An empty selection is refused before any transaction is opened.
  if (codes.empty()) {
    msg = "请先勾选客户！";
    return false;
  }
  const bool ok =
      RunUserAction("CCustomerBLL::SetCustomersColumn", std::string(what) + "失败！", msg, [&] {
        // A salesperson value is looked up as a user ID after ToInt; a region value is looked up
        // as a base-data name of type 8.
        const int64_t known =
            salesperson
                ? ReadInt("select count(*) from T_User where IsUser=1 and IsDelete=0 and ID=?",
                          {CUtil::ToInt(value)})
                : ReadInt("select count(*) from T_BaseData where BaseType=8 and BaseName=?",
                          {value});
        // An empty value is refused even if the count is nonzero.
        if (value.empty() || known == 0) {
          msg = salesperson ? "请选择业务员！" : "请选择地域！";
          return false;
        }
        // Each customer is updated on its own; the first failing update makes the whole action
        // fail.
        for (const std::string& code : codes) {
          if (!CVekDataCommon::UpdateTableFieldStr("T_Customer", salesperson ? "UserID" : "Area",
                                                   value, "CustCode", code))
            return false;
          QueueCustChangeFiles(code);
        }
        return true;
      });
  if (ok) msg = std::string(what) + "成功！";
  return ok;
}

bool SetCustomersReferrer(const std::string& childName, const std::string& parentCode,
                          const std::vector<std::string>& childCodes, std::string& msg) {
  // Joins the codes with commas, for example {"K2","K3"} gives "K2,K3"; an empty list gives an
  // empty string.
  std::string codes;
  for (const std::string& code : childCodes) codes += (codes.empty() ? "" : ",") + code;
  const bool ok = RunUserAction("CCustomerBLL::SetCustomersReferrer", "保存失败，请稍后重试！", msg,
                                [&] { return SetCustParent(childName, parentCode, codes); });
  if (ok) msg = "保存成功！";
  return ok;
}

bool SaveCustPriceStrategy(const CustPriceStrategy& in, std::string& msg) {
  // A zero or negative rate is refused before any transaction, so nothing is written.
  if (in.discountRate <= 0) {
    msg = "折扣率必须大于零！";
    return false;
  }
  const bool ok = RunUserAction("CCustomerBLL::SaveCustPriceStrategy", "保存失败！", msg, [&] {
    // An empty code or a price set outside 1 to 4 refuses without setting a message of its own.
    if (in.custCode.empty() || in.priceSet < 1 || in.priceSet > 4) return false;
    // The sale type creates the customer's row when there is none.
    if (!SetCustSaleType(in.saleType, in.custName) ||
        !CVekDataCommon::UpdateTableFieldStr("T_CustomerPriceSet", "PriceSet",
                                             std::to_string(in.priceSet), "CompanyCode",
                                             in.custCode) ||
        !CVekDataCommon::UpdateTableFieldStr("T_CustomerPriceSet", "DiscountRate",
                                             CUtil::GetFormatString(in.discountRate, 2),
                                             "CompanyCode", in.custCode))
      return false;
    // The change files are queued only after both fields are written.
    QueueCustChangeFiles(in.custCode);
    return true;
  });
  if (ok) msg = "保存成功！";
  return ok;
}

}  // namespace CCustomerBLL
