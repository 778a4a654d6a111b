/*
 * Turns saved records into JSON change files in the CSDataUp directory, one file per change, for
 * the upload agent to apply on the server. Each Make writer reads its rows through ReadOrderedRow
 * or ReadOrderedRows and assembles an OrderedJson Data member. It then hands that member to
 * VekSync::WriteChangeFile, which wraps it with client and key members, takes a numbered path from
 * NextChangeFilePath and writes the file. The RecordKind and BillKind tables let WriteRecord and
 * WriteBill serve many kinds through one path, and WriteDeletion and WriteGiven cover removals and
 * caller-built data; the remaining writers build Data by hand. Every Make writer does nothing and
 * returns true unless ISMYSQLSERVER is "1". The outbox state supplies reserved versions, decides
 * whether each file is flushed and hears of every write and failure, and a registered notifier
 * runs after each written file.
 */
#include "sync/change_files.h"

#include <cctype>
#include <stdexcept>

#include "data/bill_extend.h"
#include "data/settings.h"
#include "sync/outbox.h"
#include "sync/sync_common.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

using namespace vek_sync;

namespace {

// Holds the callback set by SetChangeFileNotifier. As a function-local static it is built on first
// use, so it exists before any write reaches it. It stays empty until a notifier is set, and while
// empty WriteChangeFile skips the call.
std::function<void()>& Notifier() {
  static std::function<void()> notifier;
  return notifier;
}

// Gate for every Make writer here: unless the memory value ISMYSQLSERVER is exactly "1", they
// write nothing and return true, so callers still see success.
bool ServerFilesOn() { return CUtil::GetMemoryValue("ISMYSQLSERVER") == "1"; }

// Write-failure texts, as the upload agent's operators know them.
constexpr const char* kWriteC = "WRITE C DATA ERROE";     // customers and cards
// None of these texts holds %s, so WriteChangeFile logs them unchanged; only WriteDeletion's
// failure text has the path put into it.
constexpr const char* kWriteSale = "WRITE C DATA ERROR";  // sale bills
constexpr const char* kWrite = "WRITE DATA ERROE";        // everything else

// Not-found texts.
constexpr const char* kNoBill = "找不到单据！";
constexpr const char* kNoScore = "找不到积分数据！";
constexpr const char* kNoCustType = "找不到客户类别！";
constexpr const char* kNoSerRecord = "找不到服务项目记录！";
constexpr const char* kNoSerItem = "找不到服务项目单位！";
constexpr const char* kNoData = "找不到数据！";
constexpr const char* kNoBaseData = "基础资料！";
constexpr const char* kNoRepair = "T_ProdRepBill FileKey NOT EXISTS！";

// A data type whose Data is one row read back by its key.
struct RecordKind {
  // Name passed to Guarded and LogFor, so the log shows which writer failed.
  const char* writer;
  // Becomes the document's DataType member.
  const char* dataType;
  // Goes into the file name after MACHNO; it can differ from dataType, as ACUSTTYPE does for
  // CUSTTYPE.
  const char* orderName;
  // Its ? marks are bound in order from the key given to WriteRecord, and the row read back
  // becomes Data.
  const char* sql;
  // Logged when the query finds no row; the writer then returns false and writes no file.
  const char* notFound;
  // Passed to WriteChangeFile as its failure text.
  const char* writeFailed;
};

constexpr RecordKind kVipCard{"MakeVipCardFile", "WEBVIPCARDINFO",
                              "WEBVIPCARDINFO",  "select * from T_VipCard where CardID=?;",
                              kNoData,           kWriteC};
constexpr RecordKind kVipCardUpdate{"MakeVipCardUpdateFile",
                                    "WEBVIPCARDUPDATE",
                                    "WEBVIPCARDUPDATE",
                                    "select * from T_VipCard where CardNo=?;",
                                    kNoData,
                                    kWriteC};
constexpr RecordKind kVipOpt{"MakeVipOptLstFile",
                             "WEBVIPCARDOPTLIST",
                             "WEBVIPCARDOPTLIST",
                             "select * from T_VipCardOptList where OptID=?;",
                             kNoData,
                             kWriteC};
constexpr RecordKind kScore{"MakeScoreFile", "MEMSCORE",
                            "MEMSCORE",      "SELECT * FROM T_VipMemberScore WHERE FileKey=? ",
                            kNoScore,        kWriteC};
constexpr RecordKind kCustType{"MakeCustTypeFile", "CUSTTYPE",
                               "ACUSTTYPE",        "SELECT * FROM T_VipLevelSet WHERE LevelName=? ",
                               kNoCustType,        kWriteC};
constexpr RecordKind kBaseData{
    "MakeBaseData", "BASEDATA",
    "BASEDATA",     "SELECT * FROM T_BaseData WHERE BaseName=? And BaseType=? ",
    kNoBaseData,    kWriteC};
// Two key values, companyCode then contactName, in the order of the ? marks; MakeCustContactFile
// also joins them with | as the DataKey.
constexpr RecordKind kContact{"MakeCustContactFile",
                              "CUSTCONTACT",
                              "CUSTCONTACT",
                              "select * from T_Contact where CompanyCode=? And ContactName=?;",
                              kNoData,
                              kWriteC};
constexpr RecordKind kComm{"MakeCustCommFile",
                           "CUSTCOMM",
                           "CUSTCOMM",
                           "select * from T_Communicate where FileKey=?;",
                           kNoData,
                           kWriteC};
constexpr RecordKind kImei{"MakeProdIMEIFile",
                           "PRODIMEI",
                           "PRODIMEI",
                           "select * from T_ProdIMEI WHERE FileKey=? ",
                           kNoData,
                           kWrite};
constexpr RecordKind kRepair{"MakeRepairBillFile",
                             "REPAIRBILL",
                             "REPAIRBILL",
                             "SELECT * FROM T_ProdRepBill WHERE FileKey=? ",
                             kNoRepair,
                             kWrite};
// A card or care record carries the account of the receipt that paid it.
constexpr RecordKind kSerCard{
    "MakeCustCard",
    "SERCARD",
    "ASERCARD",
    "SELECT a.*,ifnull((select r.AccountName from T_Receipts r where a.BillCode<>'' And "
    "r.BillCode=a.BillCode order by r.ID limit 1),'') as AccountName "
    "FROM T_CustSerCard a WHERE a.CSCID=? ",
    kNoSerRecord,
    kWrite};
constexpr RecordKind kSerItem{"MakeSerItemFile", "SERITEM",
                              "ASERITEM",        "SELECT * FROM T_Services WHERE ServiceID=? ",
                              kNoSerItem,        kWrite};
// As with kSerCard, the row gains AccountName from the lowest-ID receipt with the same BillCode,
// or '' when BillCode is empty or no receipt matches.
constexpr RecordKind kSerRecord{
    "MakeSerRecordFile",
    "SERRECORD",
    "SERRECORD",
    "SELECT a.*,ifnull((select r.AccountName from T_Receipts r where a.BillCode<>'' And "
    "r.BillCode=a.BillCode order by r.ID limit 1),'') as AccountName "
    "FROM T_CSRecords a WHERE a.CSRecordID=? ",
    kNoSerRecord,
    kWrite};
// Three key values in the order of the ? marks: group name, then ProdID, then ProdItemID.
constexpr RecordKind kPriceGroup{
    "MakePriceGroup",
    "PRICEGROUP",
    "PRICEGROUP",
    "select * from T_ProdPriceGroupRel where PriceGroupName=? And ProdID=? And ProdItemID=?",
    kNoData,
    kWrite};

// Reads the row and writes it as Data. An empty dataKey draws a fresh key.
bool WriteRecord(const RecordKind& kind, const DbParams& key, const std::string& dataKey) {
  return Guarded(kind.writer, [&] {
    if (!ServerFilesOn()) return true;
    OrderedJson data;
    // A missing row ends the write before WriteChangeFile, so no version number is taken from the
    // counter.
    if (!ReadOrderedRow(kind.sql, key, data)) {
      LogFor(kind.writer, kind.notFound);
      return false;
    }
    return VekSync::WriteChangeFile(kind.dataType, kind.orderName, "U", dataKey, data,
                                    kind.writeFailed);
  });
}

// A deletion: Data holds only the key members given.
bool WriteDeletion(const char* writer, const char* dataType, const char* orderName,
                   const OrderedJson& data, const std::string& dataKey = "") {
  // No row is read, because the record may already be gone. AUD "D" marks the removal, and the
  // failure text, e.g. "MakeDelCustFile ERROR  %s", gets the path in place of %s.
  return Guarded(writer, [&] {
    if (!ServerFilesOn()) return true;
    return VekSync::WriteChangeFile(dataType, orderName, "D", dataKey, data,
                                    std::string(writer) + " ERROR  %s");
  });
}

// Data given by the caller (no row to read back).
bool WriteGiven(const char* writer, const char* dataType, const OrderedJson& data,
                const std::string& dataKey) {
  // orderName is dataType here, so the file name repeats it, e.g.
  // ..._BizStatus_BizStatus_<version>.json.
  return Guarded(writer, [&] {
    if (!ServerFilesOn()) return true;
    return VekSync::WriteChangeFile(dataType, dataType, "U", dataKey, data, kWrite);
  });
}

// The members every bill document shares: extension fields and the bill's receipts.
// billType names the kind of bill in the extension-field settings ("销售单", ...): the
// file carries the bill's whole extension document (Text, Date and Fee, with currency).
void AddBillExtras(OrderedJson& data, const std::string& billCode, const char* billType) {
  Json::Value doc;
  // An extension document that cannot be read throws, so the bill gets no file at all rather than
  // one without BillExtend.
  if (!CVekDataCommon::GetBillExtendDoc(billType, billCode, doc))
    throw std::runtime_error("GetBillExtendDoc " + billCode);
  data.Raw("BillExtend", CJsonHelper::JsonValue2CString(doc));
  // Extension lines come in BillItemID order and receipts in ID order, so the same bill yields the
  // same arrays each time.
  data.Array("BillListExtend",
             ReadOrderedRows("select * from T_BillListExtend where BillID=? order by BillItemID;",
                             {billCode}));
  data.Array("RecData",
             ReadOrderedRows("select AccountName,RecAmount,AccountID,BalanceAmount from T_Receipts "
                             "where BillCode=? order by ID;",
                             {billCode}));
}

// A bill: Data holds BillData (the header row) and BillList (its lines), then what the
// kind adds.
struct BillKind {
  // Name passed to Guarded and LogFor.
  const char* writer;
  const char* dataType;
  // Used in the file name; kRecBill's ZRECBILL differs from its data type.
  const char* orderName;
  // Header query; its single key is the bill code, and the row becomes BillData.
  const char* mainSql;
  // Line query with the same single key; all its rows become the BillList array.
  const char* linesSql;
  const char* writeFailed;
};

// Each sale line gains ShowUnitName, the name of the unit matching SaleShowUnitCode, or '' when
// none matches.
constexpr BillKind kSaleBill{
    "MakeSaleFile",
    "SALEBILL",
    "SALEBILL",
    "SELECT * FROM T_Sale WHERE BillCode=? ",
    "select a.*,ifnull((select u.UnitName from T_Unit u where u.UnitID=a.SaleShowUnitCode "
    "limit 1),'') as ShowUnitName from T_SaleList a where a.SaleBillCode=? order by a.ID;",
    kWriteSale};
constexpr BillKind kSaleOrder{"MakeSaleOrderFile",
                              "SALEORDER",
                              "SALEORDER",
                              "SELECT * FROM T_SaleOrderMain WHERE BillCode=? ",
                              "select * from T_SaleOrderItem where BillCode=? order by ID;",
                              kWrite};
constexpr BillKind kSaleOffer{"MakeSaleOfferFile",
                              "SALEOFFER",
                              "SALEOFFER",
                              "SELECT * FROM T_SaleOfferMain WHERE BillCode=? ",
                              "select * from T_SaleOfferItem where BillCode=? order by ID;",
                              kWrite};
// Keyed by RecCode rather than BillCode, both for the header and for the receipts that form
// BillList.
constexpr BillKind kRecBill{"MakeRecFile",
                            "RECBILL",
                            "ZRECBILL",
                            "SELECT * FROM T_ReceiptsMain WHERE RecCode=? ",
                            "select * from T_Receipts where RecCode=? order by ID;",
                            kWrite};

template <class Extras>
bool WriteBill(const BillKind& kind, const std::string& code, Extras&& extras) {
  // extras runs after BillData and BillList are in place, so the members it adds follow them in
  // the file; DataKey is always a fresh key.
  return Guarded(kind.writer, [&] {
    if (!ServerFilesOn()) return true;
    OrderedJson bill;
    // A missing header ends the write with kNoBill even when lines exist.
    if (!ReadOrderedRow(kind.mainSql, {code}, bill)) {
      LogFor(kind.writer, kNoBill);
      return false;
    }
    OrderedJson data;
    data.Object("BillData", bill).Array("BillList", ReadOrderedRows(kind.linesSql, {code}));
    extras(data);
    return VekSync::WriteChangeFile(kind.dataType, kind.orderName, "U", "", data, kind.writeFailed);
  });
}

// The field names the server accepts besides the table's own columns.
// (Table names compare without regard to case, as the schema's do.)
bool IsFieldAlias(const std::string& table, const std::string& field) {
  std::string lower = table;
  // Converting through unsigned char keeps tolower in its defined range; "T_VIPCARD" and
  // "t_VipCard" both match, while field compares exactly, so "nstatus" does not.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "t_vipcard" && field == "nStatus";
}

}  // namespace

namespace VekSync {

// True unless the memory value _CLIENT_UPDATE is "1"; the writers in this file do not consult it.
bool WritesChangeFiles() { return CUtil::GetMemoryValue("_CLIENT_UPDATE") != "1"; }

void SetChangeFileNotifier(std::function<void()> notifier) { Notifier() = std::move(notifier); }

// The version comes from the first branch that applies: a number the outbox reserved; otherwise,
// when _ISCLIENT is not "1", the database JSONVER plus one (e.g. "41" gives 42); on a client, 0
// for APRODTYPE and APRODUNIT; otherwise CLTJSONVER from the client INI plus one. Returns "" when
// DirIsExist fails or a counter cannot be stored.
std::string NextChangeFilePath(const std::string& orderName, const std::string& dataType) {
  const std::string dir = CUtil::GetCurrentPath() + "/CSDataUp";
  if (!CUtil::DirIsExist(dir, true)) return "";
  std::string version;
  if (outbox_detail::TakeReservedVersion(version)) {
    // Reserved with the data it describes, in the saving transaction.
  } else if (CUtil::GetMemoryValue("_ISCLIENT") != "1") {
    CDBAdapter& db = Db();
    version =
        std::to_string(CUtil::ToInt(CVekDataCommon::GetSysSetting(db, "JSONVER", "0", 1)) + 1);
    // A counter that did not move would give the next file this one's name.
    if (!CVekDataCommon::SetSysSetting(db, "JSONVER", version, "")) return "";
    // The stored setting is the counter that counts; the INI copy follows it and does not decide
    // the result.
    CUtil::SetVekClientINIVal("SYSCONFIG", "JSONVER", version);
  } else if (orderName == "APRODTYPE" || orderName == "APRODUNIT") {
    // These two kinds leave the client counter unchanged.
    version = "0";
  } else {
    version =
        std::to_string(CUtil::ToInt(CUtil::GetVekClientINIVal("SYSCONFIG", "CLTJSONVER", "0")) + 1);
    if (!CUtil::SetVekClientINIVal("SYSCONFIG", "CLTJSONVER", version)) return "";
  }
  // Example: MACHNO "M1", ZRECBILL, RECBILL and version 42 give
  // CSDataUp/M1_ZRECBILL_RECBILL_42.json, when SafeFileName leaves each part as it is.
  return dir + "/" + CUtil::SafeFileName(CUtil::GetMemoryValue("MACHNO")) + "_" +
         CUtil::SafeFileName(orderName) + "_" + CUtil::SafeFileName(dataType) + "_" + version +
         ".json";
}

bool WriteChangeFile(const std::string& dataType, const std::string& orderName,
                     const std::string& aud, const std::string& dataKey, const OrderedJson& data,
                     const std::string& failText) {
  OrderedJson doc;
  // Members appear in the file in this order; DataKey falls back to a fresh _DATAKEY_ key when the
  // caller passes none.
  doc.Text("CLTDBVER", CUtil::GetMemoryValue("CLTDBVER"))
      .Text("DataType", dataType)
      .Text("ClientNo", CUtil::GetMemoryValue("MACHNO"))
      .Text("AUD", aud)
      .Text("DataKey", dataKey.empty() ? CUtil::GetDataKey("_DATAKEY_") : dataKey)
      .Object("Data", data);
  // The path, and with it a version, is taken only once the document is complete.
  const std::string path = NextChangeFilePath(orderName, dataType);
  // Under the outbox the file is made durable later, with many others at once.
  if (path.empty() || !CUtil::WriteUTF8DataToFile(path, doc.Str(), !outbox_detail::Running())) {
    std::string text = failText;
    // Only the first %s is replaced, and the path put in its place is empty when
    // NextChangeFilePath failed.
    if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, path);
    Log(text);
    outbox_detail::NoteWriteFailed();
    return false;
  }
  // The outbox records every written path, and the notifier, if one is set, runs before this
  // returns.
  outbox_detail::NoteWritten(path);
  if (Notifier()) Notifier()();
  return true;
}

}  // namespace VekSync

namespace CVekDataCommon {

bool MakeUpdateTableFieldFile(const std::string& table, const std::string& field,
                              const std::string& fieldVal, const std::string& keyField,
                              const std::string& keyVal, int useIn) {
  return Guarded("MakeUpdateTableFieldFile", [&] {
    if (!ServerFilesOn()) return true;
    CDBAdapter& db = Db();
    // The agent applies the change to these names on the server: only real ones leave here.
    if (!db.HasTable(table) || !db.HasColumn(table, keyField) ||
        !(db.HasColumn(table, field) || IsFieldAlias(table, field))) {
      LogFor("MakeUpdateTableFieldFile",
             "Error +unknown table or column " + table + "." + field + "/" + keyField);
      return false;
    }
    OrderedJson data;
    // UseIn becomes "1" for any nonzero useIn, e.g. 2 or -1.
    data.Text("Field", field)
        .Text("FieldVal", fieldVal)
        .Text("Table", table)
        .Text("Key", keyField)
        .Text("KeyVal", keyVal)
        .Text("UseIn", useIn ? "1" : "0");
    return VekSync::WriteChangeFile("UPDATETABLEFIELD", "UPDATETABLEFIELD", "U", "", data, kWrite);
  });
}

bool MakeVipCardFile(const std::string& cardID) { return WriteRecord(kVipCard, {cardID}, ""); }

bool MakeVipCardUpdateFile(const std::string& cardNo) {
  return WriteRecord(kVipCardUpdate, {cardNo}, "");
}

bool MakeVipCardExtendFile(const std::string& cardNo,
                           const std::vector<std::pair<std::string, std::string>>& extend) {
  return Guarded("MakeVipCardExtendFile", [&] {
    if (!ServerFilesOn()) return true;
    OrderedJson values;
    // No card row is read. CardExtend gets one text member per pair, in vector order.
    for (const auto& [name, value] : extend) values.Text(name, value);
    OrderedJson data;
    data.Text("CardNo", cardNo).Object("CardExtend", values);
    return VekSync::WriteChangeFile("WEBVIPCARDEXTEND", "WEBVIPCARDEXTEND", "U", "", data, kWriteC);
  });
}

bool MakeVipOptLstFile(const std::string& optID) { return WriteRecord(kVipOpt, {optID}, ""); }

bool MakeScoreFile(const std::string& fileKey) { return WriteRecord(kScore, {fileKey}, ""); }

bool MakeCustFile(const std::string& custCode) {
  return Guarded("MakeCustFile", [&] {
    if (!ServerFilesOn()) return true;
    OrderedJson data;
    // The customer row is Data itself, with price settings, custom data and contacts appended as
    // arrays after its columns; only a missing customer row fails the write.
    if (!ReadOrderedRow("SELECT * FROM T_Customer  WHERE  CustCode =?", {custCode}, data)) {
      LogFor("MakeCustFile", kNoData);
      return false;
    }
    data.Array("CustPriceSet",
               ReadOrderedRows("select * from T_CustomerPriceSet where CompanyCode=? order by ID;",
                               {custCode}));
    data.Array("CustData", ReadOrderedRows("select * from T_CustData where CustID=?;", {custCode}));
    data.Array(
        "ContactData",
        ReadOrderedRows("select * from T_Contact where CompanyCode=? order by ID;", {custCode}));
    return VekSync::WriteChangeFile("CUST", "CUST", "U", "", data, kWriteC);
  });
}

bool MakeDelCustFile(const std::string& custCode) {
  // The deletion uses type CUST, as MakeCustFile does, with a fresh DataKey.
  return WriteDeletion("MakeDelCustFile", "CUST", "CUST", OrderedJson().Text("CustCode", custCode));
}

bool MakeCustTypeFile(const std::string& levelName) {
  return WriteRecord(kCustType, {levelName}, levelName);
}

bool MakeBaseData(const std::string& baseName, const std::string& baseType) {
  // baseType is bound as a number in the query but kept as text in the DataKey: ("Unit", "3")
  // queries BaseType 3 and keys "Unit|3".
  return WriteRecord(kBaseData, {baseName, CUtil::ToInt(baseType)}, baseName + "|" + baseType);
}

bool MakeDelBaseData(const std::string& baseName, const std::string& baseType) {
  // Uses the same name|type DataKey as MakeBaseData, so an update and its deletion share a key;
  // orderName here is ABASEDATA, while the update's is BASEDATA.
  return WriteDeletion("MakeDelBaseData", "BASEDATA", "ABASEDATA",
                       OrderedJson().Text("BaseName", baseName).Text("BaseType", baseType),
                       baseName + "|" + baseType);
}

bool MakeCustContactFile(const std::string& companyCode, const std::string& contactName) {
  return WriteRecord(kContact, {companyCode, contactName}, companyCode + "|" + contactName);
}

bool MakeCustCommFile(const std::string& fileKey) { return WriteRecord(kComm, {fileKey}, ""); }

bool MakeCustGlass(const std::string& fileKey) {
  return Guarded("MakeCustGlass", [&] {
    if (!ServerFilesOn()) return true;
    std::vector<OrderedJson> rows =
        ReadOrderedRows("select * from T_GlassesHistory where FileKey=?;", {fileKey});
    // Each matching row becomes its own file; only finding no rows at all counts as not found.
    if (rows.empty()) {
      LogFor("MakeCustGlass", kNoData);
      return false;
    }
    bool ok = true;
    for (const OrderedJson& row : rows)
      ok = VekSync::WriteChangeFile("GLASS", "GLASS", "U", "", row, kWriteC) && ok;
    return ok;
  });
}

bool MakeDelCustGlass(const std::string& fileKey) {
  return WriteDeletion("MakeDelCustGlass", "GLASS", "GLASS", OrderedJson().Text("FileKey", fileKey));
}

bool MakeSaleFile(const std::string& billCode, bool isNew) {
  return WriteBill(kSaleBill, billCode, [&](OrderedJson& data) {
    // Members after BillList come in this order: BillExtend, BillListExtend, RecData, SaleTable,
    // IsNew ("1" or "0").
    AddBillExtras(data, billCode, "销售单");
    data.Object("SaleTable",
                RowOrEmpty("select * from T_SaleTable where BillCode=? limit 1;", {billCode}));
    data.Text("IsNew", isNew ? "1" : "0");
  });
}

bool MakeDelSaleFile(const std::string& billCode) {
  // The deletion uses type SALE, not the update's SALEBILL.
  return WriteDeletion("MakeDelSaleFile", "SALE", "SALE", OrderedJson().Text("BillCode", billCode));
}

bool MakeSaleOrderFile(const std::string& billCode) {
  return WriteBill(kSaleOrder, billCode,
                   [&](OrderedJson& data) { AddBillExtras(data, billCode, "销售订单"); });
}

bool MakeDelSaleOrderFile(const std::string& billCode) {
  return WriteDeletion("MakeDelSaleOrderFile", "SALEORDER", "SALEORDER",
                       OrderedJson().Text("BillCode", billCode));
}

bool MakeSaleOrderCloseFile(const std::string& fileKey) {
  // Only the FileKey goes out, with a fresh DataKey; no row is checked.
  return WriteGiven("MakeSaleOrderCloseFile", "SALEORDERCLOSED",
                    OrderedJson().Text("FileKey", fileKey), "");
}

bool MakeSaleOfferFile(const std::string& billCode) {
  return WriteBill(kSaleOffer, billCode, [](OrderedJson&) {});
}

bool MakeDelSaleOfferFile(const std::string& billCode) {
  return WriteDeletion("MakeDelSaleOfferFile", "SALEOFFER", "SALEOFFER",
                       OrderedJson().Text("BillCode", billCode));
}

bool MakeBizStatusFile(const std::string& billCode, const std::string& bizStatus, int isSale) {
  // isSale goes out as decimal text, and the DataKey joins all three values, e.g. "S001|2|1".
  const std::string sale = std::to_string(isSale);
  return WriteGiven(
      "MakeBizStatusFile", "BizStatus",
      OrderedJson().Text("BillCode", billCode).Text("BizStatus", bizStatus).Text("IsSale", sale),
      billCode + "|" + bizStatus + "|" + sale);
}

bool MakeRecFile(const std::string& recCode) {
  // No extension fields or receipts are added beyond the header and the receipt lines.
  return WriteBill(kRecBill, recCode, [](OrderedJson&) {});
}

bool MakeDelRecFile(const std::string& billCode) {
  return WriteDeletion("MakeDelRecFile", "REC", "REC", OrderedJson().Text("BillCode", billCode));
}

bool MakeMonthBalFile(int operateType, const std::string& balDate, int billType) {
  return Guarded("MakeMonthBalFile", [&] {
    if (!ServerFilesOn()) return true;
    const std::string op = std::to_string(operateType);
    const std::string type = std::to_string(billType);
    OrderedJson balance;
    const bool found =
        ReadOrderedRow("SELECT * FROM T_MonthBalance WHERE BalDate=? And BillType=? ",
                       {balDate, billType}, balance);
    // An unlock describes a settlement that is gone; a lock must find its row.
    if (!found && operateType == 0) {
      LogFor("MakeMonthBalFile", kNoData);
      return false;
    }
    OrderedJson data;
    data.Text("OperateType", op).Text("BalDate", balDate).Text("BillType", type);
    // On an unlock with no row, MonthBalance carries the untouched object.
    data.Object("MonthBalance", balance);
    // Amounts are read for the whole BalDate, whatever the bill type.
    data.Array("BalAmt",
               ReadOrderedRows("SELECT * FROM T_MonthBalanceAmount WHERE BalDate=? ", {balDate}));
    // AUD carries the operation number rather than U or D; e.g. operateType 1 gives "1MONTHBAL".
    return VekSync::WriteChangeFile("MONTHBAL", "MONTHBAL", op + "MONTHBAL", "", data, kWrite);
  });
}

bool MakeProdFile(const std::string& prodID, const std::string& prodItemID) {
  return Guarded("MakeProdFile", [&] {
    if (!ServerFilesOn()) return true;
    OrderedJson prod;
    // Only the product row is required; a missing item row, BOM or unit prices still produce a
    // file.
    if (!ReadOrderedRow("select * from T_Prod where ProdID=?;", {prodID}, prod)) {
      LogFor("MakeProdFile", kNoData);
      return false;
    }
    OrderedJson data;
    data.Object("ProdData", prod);
    data.Object("ProdItemData",
                RowOrEmpty("select * from T_ProdItem where ProdID=? And ProdItemID=?;",
                           {prodID, prodItemID}));
    data.Array("BOMList",
               ReadOrderedRows("select a.RelProdID,a.RelProdItemID,ifnull((select p.ProdName from "
                               "T_Prod p where p.ProdID=a.RelProdID limit 1),'') as ProdName,"
                               "a.NumCount from T_ProdBOM a where a.MainProdID=? And "
                               "a.MainProdItemID=?;",
                               {prodID, prodItemID}));
    data.Array("MultiUnitPrice",
               ReadOrderedRows("select * from T_MultiUnit where ProdID=?;", {prodID}));
    // DataKey is prodID|prodItemID, and the file name uses BPROD.
    return VekSync::WriteChangeFile("PROD", "BPROD", "U", prodID + "|" + prodItemID, data, kWrite);
  });
}

bool MakeProdIMEIFile(const std::string& fileKey) { return WriteRecord(kImei, {fileKey}, ""); }

bool MakePriceGroup(const std::string& groupName, const std::string& prodID,
                    const std::string& prodItemID) {
  return WriteRecord(kPriceGroup, {groupName, prodID, prodItemID},
                     groupName + "|" + prodID + "|" + prodItemID);
}

bool MakeRepairBillFile(const std::string& fileKey) { return WriteRecord(kRepair, {fileKey}, ""); }

bool MakeDelRepairBillFile(const std::string& fileKey) {
  return WriteDeletion("MakeDelRepairBillFile", "REPAIRBILL", "REPAIRBILL",
                       OrderedJson().Text("FileKey", fileKey));
}

bool MakeCustCard(const std::string& cscid) { return WriteRecord(kSerCard, {cscid}, ""); }

bool MakeCustCardDel(const std::string& id) {
  // Deletes by ID under ASERCARD, the same order name that MakeCustCard's files use.
  return WriteDeletion("MakeCustCardDel", "SERCARD", "ASERCARD", OrderedJson().Text("ID", id));
}

bool MakeSerItemFile(const std::string& serviceID) {
  return WriteRecord(kSerItem, {serviceID}, "");
}

bool MakeDelSerItemFile(const std::string& id) {
  // Like the other deletions, Data holds only ID and DataKey is fresh.
  return WriteDeletion("MakeDelSerItemFile", "SERITEM", "ASERITEM", OrderedJson().Text("ID", id));
}

bool MakeSerRecordFile(const std::string& csRecordID) {
  return WriteRecord(kSerRecord, {csRecordID}, "");
}

bool MakeDelSerRecordFile(const std::string& id) {
  return WriteDeletion("MakeDelSerRecordFile", "SERRECORD", "SERRECORD",
                       OrderedJson().Text("ID", id));
}

bool MakeSysSettingDataFile(int setRoot, const std::string& setType, const std::string& setVal) {
  const std::string root = std::to_string(setRoot);
  // The DataKey joins root, type and value, e.g. 3, "Tax" and "1" give "3|Tax|1".
  return WriteGiven(
      "MakeSysSettingDataFile", "SYSSET",
      OrderedJson().Text("SetRoot", root).Text("SetType", setType).Text("SetVal", setVal),
      root + "|" + setType + "|" + setVal);
}

}  // namespace CVekDataCommon
