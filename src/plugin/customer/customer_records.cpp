/*
 * Maintains customer rows in T_Customer and the tables that copy a customer's name or code. The
 * field-list SaveCustomer fills a CustomerRecord and hands it to the record SaveCustomer. That
 * overload refuses a name another customer holds and derives a CustomerSaveRow. With an existing
 * code it runs UpdateCustomerRow, RenameEverywhere and RefreshCustomerCards in that order;
 * otherwise it runs InsertCustomer. DeleteCustomer clears the customer's rows across the related
 * tables, and change files for sync are queued through VekSync::Owe. Public methods catch
 * exceptions, log them through LogError and report failure as a return value (0, -1, false, an
 * empty optional) rather than throwing.
 */
#include "customer/customer_records.h"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/db_read.h"
#include "data/settings.h"
#include "data/vocabulary.h"
#include "ledger/receipt_delete.h"
#include "member/service_card_delete.h"
#include "member/vip_card_issue.h"
#include "sync/change_files.h"
#include "sync/outbox.h"
#include "sync/mob_files.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace {

// CustType of customer rows; several queries below write the same value as a literal 1.
constexpr int kCustomer = 1;
// The two sale types SetCustSaleType accepts; SaveCustomer sets kWholesale for card holders when
// the client setting asks for it.
constexpr int kWholesale = 2;
constexpr int kRetail = 1;
// A birthday equal to this text is written to a new contact as an empty birthday.
const char kNoBirthday[] = "1900-01-01";

// Tables that copy the customer's name as CompanyName beside its CompanyCode, renamed in
// this order on every update (T_Sale and T_SaleList only when a bill still has another
// name, after T_Communicate).
const char* const kRenameBefore[] = {"T_Contact", "T_Communicate"};
// Table names here are pasted into SQL text by RenameEverywhere, so only fixed names belong in
// these lists.
const char* const kRenameAfter[] = {"T_CustomerPriceSet", "T_VipMemberScore", "T_Receipts",
                                    "T_ReceiptsMain",     "T_SaleOrderMain",  "T_SaleOrderItem",
                                    "T_SaleOfferMain",    "T_SaleOfferItem"};

// True when the query yields at least one row; errors from ExecQuery propagate to the caller.
bool HasRow(const std::string& sql, const DbParams& params) {
  return !Db().ExecQuery(sql, params).eof();
}

// Every log line is prefixed with the class name and the operation, e.g.
// "CCustomerBLL::SaveCustomer:Error +" followed by the exception text.
void LogError(const char* op, const std::exception& e) {
  CSuperLog::WriteLog(std::string("CCustomerBLL::") + op + ":Error +" + e.what(), 1, true);
}

// Telephone and mobile as one text: "tel,mobile", or the one present.
std::string PhoneText(const std::string& tel, const std::string& mobile) {
  // Example: tel "123", mobile "456" gives "123,456"; tel "", mobile "456" gives "456"; both empty
  // gives "".
  std::string phone = tel;
  if (!mobile.empty()) {
    if (!tel.empty()) phone += ",";
    phone += mobile;
  }
  return CUtil::Trim(phone);
}

// Wraps text for a contains-match; an empty text gives "%%", which matches every non-null value.
std::string Like(const std::string& text) { return "%" + text + "%"; }

// Runs a query for the read-only public methods, turning any exception into a log line and an
// empty optional so callers only test the result.
std::optional<CDbQuery> Query(const char* op, const std::string& sql, const DbParams& params) {
  try {
    return Db().ExecQuery(sql, params);
  } catch (const std::exception& e) {
    LogError(op, e);
    return std::nullopt;
  }
}

// The customer's own card: a stored-value card numbered with the customer code.
void IssueOwnCard(const std::string& levelName, const std::string& custCode,
                  const std::string& phone) {
  // The card number and the customer code are the same text, which is how RefreshCustomerCards
  // later finds this card by CardNo. A false return becomes an exception, so the caller's save
  // reports -1.
  if (!CVekDataCommon::SaveVipCardWhenSaveCustomer(levelName, custCode, custCode, phone,
                                                   CVekDataCommon::kStoredValueCard, "", ""))
    throw std::runtime_error("the customer's card was not issued");
}

// Deletes each receipt of the list once, through any line it still has: deleting one
// receipt can take lines of another with it (a deposit's record of its use).
void DeleteReceipts(const std::vector<std::string>& recCodes) {
  // Lines are looked up afresh for each code because an earlier deletion may already have removed
  // this receipt. For codes {"R1","R2"}, deleting R1 may remove R2's lines too, so R2's lookup
  // finds no line and is skipped.
  for (const std::string& recCode : recCodes) {
    const int64_t lineID = ReadInt("select ID from T_Receipts where RecCode=? limit 1", {recCode});
    // A lineID of 0 means no line is left for this code, which counts as already deleted rather
    // than as a failure.
    if (lineID != 0 && !CCustomerBLL::DeleteReceipt(lineID))
      throw std::runtime_error("receipt " + recCode + " was not deleted");
  }
}

// Collects the first column of every row as text, in query order.
std::vector<std::string> ReadTexts(const std::string& sql, const DbParams& params) {
  std::vector<std::string> out;
  CDbQuery q = Db().ExecQuery(sql, params);
  for (; !q.eof(); q.nextRow()) out.push_back(q.getStringField(0));
  return out;
}

}  // namespace

namespace {

// What a save derives from the record before it writes.
struct CustomerSaveRow {
  // The customer code: the caller's code, or a new millisecond-time code when the record has none.
  std::string code;
  // First letters of the name, as made by CUtil::GetFirstLetter; list queries sort by it.
  std::string searchCode;
  std::string phone;      // PhoneText of telephone and mobile
  std::string levelID;    // of the category, "" when none
  std::string photoName;  // the code when the customer has a photo
  // One timestamp per save, used as UpdateDate and, on insert, as CreateDate too.
  std::string now;
};

// Writes the columns an update changes; the opening amount, type, parent, creation marks and
// branch marks stay.
void UpdateCustomerRow(const CCustomerBLL::CustomerRecord& r, const CustomerSaveRow& d) {
  // The mobile number is stored in the Email column. PhoneClashWhere therefore matches against
  // Tel||Email.
  Db().ExecDML(
      "Update T_Customer set CustName=?,SearchCode=?,Addr=?,Tel=?,Email=?,Fax=?,PostCode=?,"
      "VipCard=?,VipTypeName=?,VipTypeID=?,Remark=?,Discount=?,CustPhotoID=?,"
      "CustPhotoName=?,PersonNo=?,Sex=?,BirthDay=?,QQ=?,UpdateDate=?,UserID=? "
      "Where CustCode=?",
      {r.name,   d.searchCode,      r.addr,      r.tel,       r.mobile,
       r.fax,    r.postCode,        r.vipCard,   r.typeName,  d.levelID,
       r.remark, Money(r.discount), r.photoFlag, d.photoName, r.personNo,
       r.sex,    r.birthday,        r.qq,        d.now,       static_cast<long long>(r.userID),
       d.code});
}

// Every table that copies the customer's name takes the new one (the optical history aside).
// Names of tables come from the lists above only.
void RenameEverywhere(const std::string& name, const std::string& code) {
  // Each table keys the copied name by CompanyCode, so rows of other companies with the same name
  // are untouched.
  auto rename = [&](const char* table) {
    Db().ExecDML(std::string("Update ") + table + " set CompanyName=? where CompanyCode=?",
                 {name, code});
  };
  for (const char* table : kRenameBefore) rename(table);
  // The bill tables are renamed only when some bill of this code still carries a different name.
  // When every bill already has the name, both updates are skipped.
  if (ReadInt("select count(1) from T_Sale where CompanyCode=? And CompanyName<>?", {code, name}) >
      0) {
    rename("T_Sale");
    rename("T_SaleList");
  }
  for (const char* table : kRenameAfter) rename(table);
}

// The customer's cards follow its name, telephone and category; its own card is issued first
// when it has none.
void RefreshCustomerCards(const CCustomerBLL::CustomerRecord& r, const CustomerSaveRow& d) {
  CDBAdapter& db = Db();
  // The own card is issued here only for a customer without a card numbered with its code, and
  // only when change files are written. That mirrors the condition InsertCustomer uses.
  if (ReadInt("select count(1) from T_VipCard where CardNo=?", {d.code}) == 0 &&
      VekSync::WritesChangeFiles())
    IssueOwnCard(r.typeName, d.code, d.phone);
  // InitPassWord carries the number member notices go to.
  db.ExecDML("Update T_VipCard set CustName=?,InitPassWord=?,UpdateDate='' where CustCode=?",
             {r.name, r.tel, d.code});
  // The card operation log keeps the customer's name beside each entry, so it is renamed too.
  db.ExecDML("Update T_VipCardOptList set CustName=?,UpdateDate='' where CustCode=?",
             {r.name, d.code});
  // The card's status follows the status configured for the customer's category name.
  const int64_t status =
      ReadInt("select Status from T_VipLevelSet where LevelName=?;", {r.typeName});
  db.ExecDML("Update T_VipCard set CardName=?,Status=? where CardNo=?",
             {r.typeName, status, d.code});
}

// A new customer: its row, its default contact (when there is a phone or QQ) and its own card.
void InsertCustomer(const CCustomerBLL::CustomerRecord& r, const CustomerSaveRow& d) {
  CDBAdapter& db = Db();
  // An empty "_ISCLIENT" value is read as "0", so IsClient is written as a number in every case.
  const std::string isClient = CUtil::GetMemoryValue("_ISCLIENT");
  const int isClientFlag = static_cast<int>(CUtil::ToInt(isClient.empty() ? "0" : isClient));
  const int custType = r.photoFlag == 0 ? kCustomer : r.photoFlag;
  db.ExecDML(
      "Insert into T_Customer(CustType,CustCode,CustName, SearchCode,Addr,Tel,Email, Fax,"
      "PostCode,VipCard,VipTypeID,VipTypeName,InitAmount, Remark,Discount,CustPhotoID,"
      "CustPhotoName, PersonNo,Sex,BirthDay,QQ, CreateDate,UpdateDate,IsClient,ClientNo,"
      "UserID)values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {custType,
       d.code,
       r.name,
       d.searchCode,
       r.addr,
       r.tel,
       r.mobile,
       r.fax,
       r.postCode,
       r.vipCard,
       d.levelID,
       r.typeName,
       Money(r.initAmount),
       r.remark,
       Money(r.discount),
       r.photoFlag,
       d.photoName,
       r.personNo,
       r.sex,
       r.birthday,
       r.qq,
       d.now,
       d.now,
       isClientFlag,
       CUtil::GetMemoryValue("MACHNO"),
       static_cast<long long>(r.userID)});
  // A contact row is written only when there is something to reach the customer by: a phone text
  // or a QQ.
  if (!d.phone.empty() || !r.qq.empty()) {
    db.ExecDML(
        "Insert into T_Contact(ContactName,SearchCode,CompanyCode,CompanyName,ContactPhone,"
        "ContactBirth,ContactQQ)values(?,?,?,?,?,?,?)",
        {r.name, d.searchCode, d.code, r.name, d.phone, r.birthday == kNoBirthday ? "" : r.birthday,
         r.qq});
  }
  // The own card is issued only when change files are written.
  if (VekSync::WritesChangeFiles()) IssueOwnCard(r.typeName, d.code, d.phone);
}

}  // namespace

// Returns 1 and sets custCode on success, 0 with msg set when the name is taken, and -1 with msg
// set on any exception.
int CCustomerBLL::SaveCustomer(std::string& custCode, std::string& msg, const CustomerRecord& r) {
  try {
    CustomerSaveRow d;
    // An empty code marks a new customer; its code is then the current millisecond time text.
    d.code = r.code.empty() ? CUtil::GetMiliSecondTime() : r.code;
    {
      CDbQuery q = Db().ExecQuery("select CustCode from T_Customer where CustName=? And CustType=?",
                                  {r.name, kCustomer});
      // A new customer is refused on any same-named customer row. An existing one is refused only
      // when the first same-named row has another code, compared after trimming.
      if (!q.eof() && (r.code.empty() || CUtil::Trim(q.getStringField(0)) != r.code)) {
        msg = "客户名称：" + r.name + " 已存在！";
        return 0;
      }
    }
    // The row counts as there whatever its name: a second row under one code would split
    // the customer in two.
    const bool exists =
        HasRow("select CustName from T_Customer where CustCode=? And CustType=1", {d.code});
    // Derivation happens after the name check, so a refused save performs no further reads.
    d.searchCode = CUtil::GetFirstLetter(r.name);
    d.phone = PhoneText(r.tel, r.mobile);
    d.photoName = r.hasPhoto ? d.code : std::string();
    d.levelID =
        ReadText("select ID from T_VipLevelSet where LevelType=1 and LevelName = ?", {r.typeName});
    d.now = CUtil::GetCurDateTimeString(1);

    // The update path needs both a caller-given code and a customer row under it. A given code
    // with no row is inserted under that code instead.
    if (!r.code.empty() && exists) {
      UpdateCustomerRow(r, d);
      RenameEverywhere(r.name, d.code);
      RefreshCustomerCards(r, d);
      // The glasses history is renamed only when the in-memory version value equals "OKT".
      if (CUtil::GetMemoryValue("_VEKSOFTVER") == "OKT") {
        Db().ExecDML("Update T_GlassesHistory set CompanyName=? where CompanyCode=?",
                     {r.name, d.code});
      }
    } else {
      InsertCustomer(r, d);
    }
    // The wholesale price type is set for card holders only when the client INI switch
    // OPENCARDAUTOWHOLESALE is "1". A failure throws, so the save reports -1.
    if (!r.vipCard.empty() &&
        CUtil::GetVekClientINIVal("SYSCONFIG", "OPENCARDAUTOWHOLESALE", "0") == "1" &&
        !SetCustSaleType(kWholesale, r.name)) {
      throw std::runtime_error("the wholesale price type was not set");
    }
    // custCode is written only on success; on 0 or -1 the caller's value stays as it was.
    custCode = d.code;
    return 1;
  } catch (const std::exception& e) {
    LogError("SaveCustomer", e);
    msg = std::string("保存客户失败！错误信息") + e.what();
    return -1;
  }
}

// Maps a positional field list onto a CustomerRecord using the kCust* indexes. A list shorter than
// kCustFieldCount is refused with -1 before any field is read.
int CCustomerBLL::SaveCustomer(std::string& custCode, std::string& msg,
                               const std::vector<std::string>& f) {
  if (f.size() < kCustFieldCount) {
    LogError("SaveCustomer", std::invalid_argument("the customer record is short"));
    msg = "保存客户失败！错误信息the customer record is short";
    return -1;
  }
  CustomerRecord r;
  // The code comes from the last field, whatever the list's length.
  r.code = f.back();
  r.name = f[kCustName];
  r.addr = f[kCustAddr];
  r.tel = f[kCustTel];
  r.fax = f[kCustFax];
  r.postCode = f[kCustPostCode];
  r.vipCard = f[kCustVipCard];
  r.typeName = f[kCustTypeName];
  r.initAmount = CUtil::ToDouble(f[kCustInitAmount]);
  r.remark = f[kCustRemark];
  r.discount = CUtil::ToDouble(f[kCustDiscount]);
  r.photoFlag = static_cast<int>(CUtil::ToInt(f[kCustPhotoFlag]));
  // Only the presence of a photo name matters; SaveCustomer names the photo after the code.
  r.hasPhoto = !f[kCustPhotoName].empty();
  r.personNo = f[kCustPersonNo];
  r.sex = static_cast<int>(CUtil::ToInt(f[kCustSex]));
  r.birthday = f[kCustBirthDay];
  r.qq = f[kCustQQ];
  r.mobile = f[kCustMobile];
  r.userID = CUtil::ToInt(f[kCustUserID]);
  return SaveCustomer(custCode, msg, r);
}

// Queues the desktop change file only when change files are written, and the mobile one only when
// this machine is not a client.
void CCustomerBLL::QueueCustChangeFiles(const std::string& custCode) {
  if (VekSync::WritesChangeFiles())
    VekSync::Owe("MakeCustFile", {custCode});
  if (CUtil::GetMemoryValue("_ISCLIENT") != "1")
    VekSync::Owe("MakeMobCustFile", {custCode});
}

// Returns 0 when the name is free or already belongs to custCode. Otherwise it returns -1, sets
// msg to a prompt and replaces name with a free variant. Example: "Li" taken and "Li1" taken gives
// "Li2".
int CCustomerBLL::MakeUniqueCustName(const std::string& custCode, std::string& name,
                                     std::string& msg) {
  try {
    CDbQuery q = Db().ExecQuery("select CustCode from T_Customer where CustName=? And CustType=?",
                                {name, kCustomer});
    if (q.eof()) return 0;
    // Only the first row with the name is compared with custCode.
    if (!custCode.empty() && CUtil::Trim(q.getStringField(0)) == custCode) return 0;
    // The query is finalized before the loop so its statement is released before further reads.
    q.finalize();
    // The proposal must be free among suppliers too.
    std::string candidate;
    // Candidates are checked against every CustType; the loop ends at the first number whose name
    // has no row at all.
    for (int i = 1;; ++i) {
      candidate = name + std::to_string(i);
      if (ReadInt("select count(1) from T_Customer where CustName = ? ", {candidate}) == 0) break;
    }
    msg = "客户名称【" + name + "】已存在！系统将新增一个客户【" + candidate + "】，是否新增？";
    name = candidate;
    return -1;
  } catch (const std::exception& e) {
    LogError("MakeUniqueCustName", e);
    return 0;  // SaveCustomer's own check still refuses a taken name
  }
}

// Returns true when every step succeeds and false on the first exception. An empty custCode
// returns true with nothing deleted.
bool CCustomerBLL::DeleteCustomer(const std::string& custName, const std::string& custCode) {
  if (custCode.empty()) return true;
  try {
    CDBAdapter& db = Db();
    // The delete change file is queued before any row is removed. Its condition is wider than
    // QueueCustChangeFiles: either not a client, or change files are written.
    if (CUtil::GetMemoryValue("_ISCLIENT") != "1" || VekSync::WritesChangeFiles())
      VekSync::Owe("MakeDelCustFile", {custCode});

    std::string name = custName;
    // Without a name, the row is found and deleted by code, and the name is read first for the
    // name-keyed deletions below. With a name, every customer row of that name goes.
    if (name.empty()) {
      name = ReadText("select CustName from T_Customer where CustCode = ?", {custCode});
      db.ExecDML("Delete from T_Customer where CustCode=?", {custCode});
    } else {
      db.ExecDML("Delete from T_Customer where CustType=1 And CustName=?", {name});
    }

    // The log and the contacts go by code: a supplier may have the customer's name.
    db.ExecDML("Delete from T_Communicate where CompanyCode=?", {custCode});
    // IDs are gathered first and the query closed before deleting, so the deletions do not run
    // while rows of the same table are being read.
    std::vector<int64_t> contacts;
    {
      CDbQuery q = db.ExecQuery("select ID from T_Contact where CompanyCode=?", {custCode});
      for (; !q.eof(); q.nextRow()) contacts.push_back(q.getInt64Field("ID"));
    }
    for (int64_t id : contacts) {
      db.ExecDML("delete from T_Contact where ID=?;", {id});
      // Group memberships are removed per contact ID, so they follow only the contacts this
      // customer had.
      db.ExecDML("delete from T_ContactGroup where ContactID=?;", {id});
    }
    // A name-keyed statement with no name would hit every row without one.
    if (!name.empty()) {
      db.ExecDML("Delete from T_CustomerPriceSet where CompanyName=? And CompanyType = 1;", {name});
    }
    // Service cards go through DeleteCustCardItem one by one; a false result throws, so the method
    // returns false.
    for (const std::string& cscid :
         ReadTexts("select CSCID from T_CustSerCard Where CustID=?; ", {custCode})) {
      if (!DeleteCustCardItem(cscid))
        throw std::runtime_error("service card " + cscid + " was not deleted");
    }
    db.ExecDML("Delete from T_CustData where CustID =?;", {custCode});
    if (!name.empty()) db.ExecDML("Delete from T_VipMemberScore where CompanyName=?", {name});
    db.ExecDML("delete from T_Sale where CompanyCode=?", {custCode});
    db.ExecDML("delete from T_SaleList where CompanyCode=?", {custCode});
    // Package items would otherwise show up on a later card of the same number.
    db.ExecDML(
        "Delete from T_VipCardItem where CardID in(select CardID from T_VipCard where "
        "CustCode=?);",
        {custCode});
    // Cards are deleted after their items: the item deletion finds its CardIDs through these card
    // rows.
    db.ExecDML("Delete from T_VipCard where CustCode =?;", {custCode});
    db.ExecDML("Delete from T_VipCardOptList where CustCode =?;", {custCode});

    // Receipts come last, one pass per distinct non-empty RecCode.
    DeleteReceipts(ReadTexts(
        "select RecCode from T_Receipts where CompanyCode=? And RecCode<>'' group by RecCode",
        {custCode}));
    return true;
  } catch (const std::exception& e) {
    LogError("DeleteCustomer", e);
    return false;
  }
}

// Returns the number of non-system sale lines under this customer name, or -1 on error.
int CCustomerBLL::CountCustSaleLines(const std::string& custName) {
  try {
    // Member-card products (count, period, stored-value, package, finance) do not block.
    return static_cast<int>(ReadInt(
        "Select count(*) from T_SaleList a left join T_Customer b on a.CompanyCode=b.CustCode "
        "where a.IsSystem=0 And b.CustType=1 And a.CompanyName=? AND (a.ProdSNOFlag&?)=0 AND "
        "(a.ProdSNOFlag&?)=0 AND (a.ProdSNOFlag&?)=0 AND (a.ProdSNOFlag&?)=0 AND "
        "(a.ProdSNOFlag&?)=0",
        {custName, kStoredValueCard, kPackageCard, kCountCard, kPeriodCard, kFinanceCard}));
  } catch (const std::exception& e) {
    LogError("CountCustSaleLines", e);
    return -1;
  }
}

// Sets ParentCode either for the customer named childName or for each code in childCodes; the name
// takes precedence. Returns false when both are empty, when the list holds no code, or on error.
bool CCustomerBLL::SetCustParent(const std::string& childName, const std::string& parentCode,
                                 const std::string& childCodes) {
  if (childName.empty() && childCodes.empty()) return false;
  try {
    CDBAdapter& db = Db();
    std::vector<std::string> codes;
    // By name, the code is read back after the update so its change files can be queued; an
    // unknown name queues nothing yet returns true.
    if (!childName.empty()) {
      db.ExecDML("update T_Customer set ParentCode = ? where CustType=1 and CustName = ?; ",
                 {parentCode, childName});
      const std::string code =
          ReadText("select CustCode from T_Customer where CustName=? And CustType=1", {childName});
      if (!code.empty()) codes.push_back(code);
    } else {
      std::string list;
      // Quotes are stripped before splitting. Example: "'A1', \"B2\",," gives A1 and B2, and the
      // empty pieces are skipped.
      for (char c : childCodes)
        if (c != '\'' && c != '"') list += c;
      std::vector<std::string> pieces;
      CUtil::splitString(list, ',', pieces);
      for (const std::string& piece : pieces) {
        const std::string code = CUtil::Trim(piece);
        if (code.empty()) continue;
        db.ExecDML("update T_Customer set ParentCode = ? where CustType=1 and CustCode = ?; ",
                   {parentCode, code});
        codes.push_back(code);
      }
      if (codes.empty()) return false;
    }
    // Change files are queued only after every update has run, one per changed code.
    for (const std::string& code : codes) QueueCustChangeFiles(code);
    return true;
  } catch (const std::exception& e) {
    LogError("SetCustParent", e);
    return false;
  }
}

// Accepts only kRetail or kWholesale and a non-empty name. It throws internally, and so returns
// false, when no customer has the name.
bool CCustomerBLL::SetCustSaleType(int saleType, const std::string& custName) {
  if ((saleType != kRetail && saleType != kWholesale) || custName.empty()) return false;
  try {
    CDBAdapter& db = Db();
    const std::string code = ReadText(
        "select CustCode from T_Customer where CustName=? And CustType=?", {custName, kCustomer});
    if (code.empty()) throw std::runtime_error("no customer " + custName);
    const int64_t id = ReadInt(
        "select ID from T_CustomerPriceSet where CompanyCode= ? And CompanyType=1;", {code});
    // Updates the existing price row of the customer, or inserts one with PriceSet 1 and
    // DiscountRate 1.
    if (id != 0) {
      db.ExecDML("Update T_CustomerPriceSet set CompanySaleType=? where ID=?; ", {saleType, id});
    } else {
      db.ExecDML(
          "Insert into T_CustomerPriceSet(CompanyType,CompanyCode,CompanyName,CompanySaleType,"
          "PriceSet,DiscountRate) values(1,?,?,?,?,1);",
          {code, custName, saleType, 1});
    }
    return true;
  } catch (const std::exception& e) {
    LogError("SetCustSaleType", e);
    return false;
  }
}

namespace {

// The where clause of the customers other than custCode whose telephone+mobile text holds
// the telephone or the mobile; "" when both are empty (an empty number would match every
// customer, "%%").
std::string PhoneClashWhere(const std::string& tel, const std::string& mobile,
                            const std::string& custCode, DbParams& params) {
  // params is appended to, so the caller passes a vector whose existing entries belong to
  // placeholders before this clause.
  std::string terms;
  // Example: tel "123", mobile "" gives " where (Tel||Email like ?) And CustType=1" with params
  // {"%123%"}; with both numbers the two terms are joined by OR.
  for (const std::string* number : {&tel, &mobile}) {
    if (number->empty()) continue;
    if (!terms.empty()) terms += " OR ";
    terms += "Tel||Email like ?";
    params.push_back(Like(*number));
  }
  if (terms.empty()) return "";
  std::string where = " where (" + terms + ") And CustType=1";
  // Excludes the customer being edited, so its own numbers do not count as a clash.
  if (!custCode.empty()) {
    where += " AND CustCode <>? ";
    params.push_back(custCode);
  }
  return where;
}

}  // namespace

// Counts other customers sharing either number. Returns 0 when both numbers are empty and -1 on
// error.
int CCustomerBLL::CountCustByPhone(const std::string& tel, const std::string& mobile,
                                   const std::string& custCode) {
  DbParams params;
  const std::string where = PhoneClashWhere(tel, mobile, custCode, params);
  if (where.empty()) return 0;
  try {
    return static_cast<int>(ReadInt("select count(*) from T_Customer" + where, params));
  } catch (const std::exception& e) {
    LogError("CountCustByPhone", e);
    return -1;
  }
}

// Reports the other customer with the lowest ID that shares a number. The output strings are set
// only when one is found.
bool CCustomerBLL::FindCustByPhone(const std::string& tel, const std::string& mobile,
                                   const std::string& custCode, std::string& foundCode,
                                   std::string& foundName) {
  DbParams params;
  const std::string where = PhoneClashWhere(tel, mobile, custCode, params);
  if (where.empty()) return false;
  try {
    CDbQuery q =
        Db().ExecQuery("select CustCode,CustName from T_Customer" + where + " order by ID limit 1",
                       params);
    if (q.eof()) return false;
    foundCode = q.getStringField(0);
    foundName = q.getStringField(1);
    return true;
  } catch (const std::exception& e) {
    LogError("FindCustByPhone", e);
    return false;
  }
}

// The visible list always starts with 0 and the user. A group leader or department manager also
// gets every member of the same group who holds neither position; any other position gets just
// those two.
std::vector<int64_t> CCustomerBLL::GetVisibleUserIDs(int64_t userID) {
  std::vector<int64_t> ids{0, userID};
  try {
    std::string position, group;
    {
      CDbQuery q = Db().ExecQuery(
          "Select PositionName,GroupName from T_BonusPositionRule where UserID=?;", {userID});
      // A user without a position rule sees only 0 and themself.
      if (q.eof()) return ids;
      position = q.getStringField(0);
      group = q.getStringField(1);
    }
    const char kLeader[] = "组长";
    const char kManager[] = "部门经理";
    if (position != kLeader && position != kManager) return ids;
    CDbQuery q = Db().ExecQuery(
        "Select UserID from T_BonusPositionRule where GroupName=? and PositionName <> ? and "
        "PositionName <> ?;",
        {group, kLeader, kManager});
    for (; !q.eof(); q.nextRow()) ids.push_back(q.getInt64Field("UserID"));
  } catch (const std::exception& e) {
    // On error the IDs gathered so far are returned.
    LogError("GetVisibleUserIDs", e);
  }
  return ids;
}

// filter is pasted after the fixed conditions, so it must start with a connective such as "And".
// Its placeholders must match filterParams, because the user IDs are bound after them.
std::optional<CDbQuery> CCustomerBLL::GetCustList(const std::string& filter,
                                                  const DbParams& filterParams, bool limit) {
  std::string where = filter;
  DbParams params = filterParams;
  try {
    // With ONLYSHOWMYCUST on, rows are limited to owners visible to the last logged-in user. The
    // visible list always holds at least two IDs, so the IN list is never empty.
    if (CVekDataCommon::GetSysSetting(Db(), "ONLYSHOWMYCUST", "0") == "1") {
      const int64_t user =
          CUtil::ToInt(CUtil::GetVekClientINIVal("SYSCONFIG", "LASTLOGINUSERID", "0"));
      const std::vector<int64_t> ids = GetVisibleUserIDs(user);
      std::string marks;
      for (int64_t id : ids) {
        marks += marks.empty() ? "?" : ",?";
        params.emplace_back(static_cast<long long>(id));
      }
      if (!marks.empty()) where += " And UserID IN(" + marks + ") ";
    }
  } catch (const std::exception& e) {
    LogError("GetCustList", e);
    return std::nullopt;
  }
  const std::string order = CUtil::GetVekClientINIVal("SYSCONFIG", "CUSTORDER", "0");
  // CUSTORDER "1" sorts by latest update and "2" by amount owed, largest first. Any other value
  // sorts by SearchCode.
  const char* orderBy = order == "1"   ? " Order by UpdateDate desc,SearchCode asc"
                        : order == "2" ? " Order by TotalCurAmount desc,SearchCode asc"
                                       : " Order by SearchCode asc";
  // With limit set, at most 1000 rows are returned.
  return Query("GetCustList",
               "Select a.*,ifnull(b.UserName,'') as UserName,CurAmount+InitAmount AS "
               "TotalCurAmount,BalanceAmount+InitBalAmount AS TotalBalanceAmount from T_Customer "
               "a left join T_User b on a.UserID=b.ID where CustType=1 And a.IsDelete <> 1 And "
               "a.IsDisable <> 1 " +
                   where + " " + orderBy + " " + (limit ? " limit 1000 " : ""),
               params);
}

// Only customers with CurAmount+InitAmount above zero are returned. An empty text matches all of
// them by name.
std::optional<CDbQuery> CCustomerBLL::SearchOwingCustomers(const std::string& text) {
  const std::string like = Like(text);
  return Query("SearchOwingCustomers",
               "Select c.*,c.CurAmount+c.InitAmount AS OweAmount from T_Customer c where "
               "c.CustType=1 And c.IsDelete <> 1 And c.IsDisable <> 1 and "
               "(c.CurAmount+c.InitAmount > 0.0) and (c.CustName like ? OR c.Tel like ? OR "
               "c.QQ like ? ) Order by c.SearchCode;",
               {like, like, like});
}

// filter follows "CustType=1 " directly, so it needs its own leading "And".
std::optional<CDbQuery> CCustomerBLL::GetCustRows(const std::string& filter,
                                                  const DbParams& filterParams) {
  return Query("GetCustRows", "Select * from T_Customer where CustType=1 " + filter + ";",
               filterParams);
}

std::optional<CDbQuery> CCustomerBLL::GetCustRow(const std::string& custName) {
  return Query("GetCustRow", "Select * from T_Customer where CustType=1 And CustName=?",
               {custName});
}

std::optional<CDbQuery> CCustomerBLL::GetSalespersons() {
  return Query("GetSalespersons",
               "select * from T_User where IsUser=1 and IsDelete=0 order by ID; ", {});
}

// These scalar lookups let database exceptions reach the caller, unlike the methods above.
std::string CCustomerBLL::GetCustCode(const std::string& custName, int custType) {
  return Db().ExecForScalarStr("select CustCode from T_Customer where CustName=? And CustType=?",
                               {custName, custType});
}

// With a telephone, both name and Tel must match; without one, the name alone decides.
std::string CCustomerBLL::GetCustCodeByNameTel(const std::string& custName,
                                               const std::string& tel) {
  if (custName.empty()) return "";
  if (!tel.empty()) {
    return Db().ExecForScalarStr(
        "Select CustCode from T_Customer where CustType=1 AND CustName=? AND Tel=?; ",
        {custName, tel});
  }
  return Db().ExecForScalarStr("Select CustCode from T_Customer where CustType=1 AND CustName=? ; ",
                               {custName});
}

std::string CCustomerBLL::GetCustName(const std::string& custCode) {
  return Db().ExecForScalarStr("select CustName from T_Customer where CustCode = ?", {custCode});
}

// Name lookup limited to customer rows; CustType is fixed at 1.
int64_t CCustomerBLL::GetCustID(const std::string& custName) {
  return Db().ExecForScalarInt64("select ID from T_Customer where CustName=? And CustType=1 ",
                                 {custName});
}

std::string CCustomerBLL::GetCustCodeByID(int64_t id) {
  return Db().ExecForScalarStr("select CustCode from T_Customer where ID=?",
                               {static_cast<long long>(id)});
}

std::string CCustomerBLL::GetCustParentCode(const std::string& custName) {
  return Db().ExecForScalarStr("select ParentCode from T_Customer where CustName=? And CustType=1 ",
                               {custName});
}

std::string CCustomerBLL::GetCustLevelID(const std::string& levelName) {
  return Db().ExecForScalarStr("select ID from T_VipLevelSet where LevelType=1 and LevelName = ?",
                               {levelName});
}

std::string CCustomerBLL::GetCustSalesperson(const std::string& custName) {
  return Db().ExecForScalarStr(
      "Select ifnull(b.UserName,'') as UserName from T_Customer a left join T_User b on "
      "a.UserID=b.ID where CustType=1 And a.IsDelete <> 1 And a.IsDisable <> 1 And "
      "a.CustName=? Order by a.SearchCode asc;",
      {custName});
}

// Owed amount is the current plus the opening amount, as in GetCustList's TotalCurAmount.
double CCustomerBLL::GetCustTotalOwe(const std::string& custCode) {
  return Db().ExecForScalarDouble(
      "Select CurAmount+InitAmount AS TotalCurAmount from T_Customer where CustCode = ? ;",
      {custCode});
}

void CCustomerBLL::GetCustDates(const std::string& custCode, std::string& lastSaleDate,
                                std::string& updateDate) {
  // The most recent bill date of the customer, found by sorting BillDate descending.
  lastSaleDate = Db().ExecForScalarStr(
      "Select BillDate from T_Sale where CompanyCode = ? order by BillDate desc limit 1;",
      {custCode});
  updateDate = Db().ExecForScalarStr(
      "Select UpdateDate from T_Customer where CustCode = ? limit 1;", {custCode});
}

// Both sums start at zero and stay zero when the query fails or yields no row. Each line counts
// its quantity and amount times Copies.
void CCustomerBLL::GetCustSaleSums(const std::string& custName, double& countSum,
                                   double& amountSum) {
  countSum = 0;
  amountSum = 0;
  auto q = Query("GetCustSaleSums",
                 " select sum(ifnull(SaleShowCount*Copies,0)) as ProdCountSum,"
                 "sum(ifnull(SaleAmount*Copies,0)) as ProdAmountSum from T_SaleList where "
                 "CompanyName = ? And Issystem = 0;",
                 {custName});
  if (!q || q->eof()) return;
  countSum = q->getFloatField(0);
  amountSum = q->getFloatField(1);
}

// An empty userName selects the user with ID 1. An unknown name throws before anything is written,
// so the previous login state stays.
void CCustomerBLL::SetCurrentUser(const std::string& userName) {
  try {
    CDBAdapter& db = Db();
    CDbQuery q =
        userName.empty()
            ? db.ExecQuery("select ID,IsAdmin,UserName,EmployeeNo from T_User where ID = 1;")
            : db.ExecQuery("Select ID,IsAdmin,UserName,EmployeeNo from T_User where UserName=?",
                           {userName});
    if (q.eof()) throw std::runtime_error("no user " + userName);
    const std::string id = q.getStringField(0);
    const std::string isAdmin = std::to_string(q.getIntField(1));
    const std::string name = q.getStringField(2);
    const std::string employeeNo = q.getStringField(3);
    // The query is finalized before the setting is written through the same adapter.
    q.finalize();
    // The login marker: who logged in and when.
    const std::string login = id + "|" + name + "|" + CUtil::GetCurDateTimeString(1);
    // The marker is stored in the database, in shared memory and the INI file so the next start
    // can read who logged in last.
    CVekDataCommon::SetSysSetting(db, "CurLogin", login);
    CUtil::CreateMemoryMapping("_CURLOGIN", login);
    CUtil::CreateMemoryMapping("_ISADMIN", isAdmin);
    CUtil::CreateMemoryMapping("_CURUSERNAME", name);
    CUtil::CreateMemoryMapping("_CURUSERID", id);
    CUtil::SetVekClientINIVal("SYSCONFIG", "LASTLOGINUSER", name);
    CUtil::SetVekClientINIVal("SYSCONFIG", "LASTLOGINUSERNO", employeeNo);
    CUtil::SetVekClientINIVal("SYSCONFIG", "LASTLOGINUSERID", id);
  } catch (const std::exception& e) {
    LogError("SetCurrentUser", e);
  }
}
