/*
 * Builds the JSON change files for the mobile shop view, or queues each change instead of writing
 * it. Every public writer first asks Queued whether the change goes to S_DataSyncMob. If not, it
 * reads the record and assembles contents with OrderedJson, OperateType first, then hands them
 * with a FileKey name to WriteMobDoc. WriteMobDoc wraps them in the datatype and DBVer envelope
 * and writes under MobData. During an outbox run, FileKey reuses the row's stamp and WriteMobDoc
 * reports each written path or failure back to the outbox. MakeVipOptBatchData instead returns one
 * batch document of pending card operations as a string.
 */
#include "sync/mob_files.h"

#include <set>
#include <utility>
#include <vector>

#include "data/settings.h"
#include "sync/outbox.h"
#include "sync/sync_common.h"
#include "vekcommon/util.h"

using namespace vek_sync;

namespace {

// The numbers passed as dataType; MobDataTypeName maps each to the name stored in a file's
// datatype member.
enum MobKind {
  kMobSale = 1,
  kMobPur = 2,
  kMobProd = 3,
  kMobCust = 4,
  kMobRec = 5,
  kMobGlass = 10,
  kMobContact = 11,
  kMobComm = 12,
  kMobScore = 13,
};

// True when the change went to the queue instead of a file (the agent builds the file
// later from the queue row).
bool Queued(const char* writer, const std::string& key, int isDel) {
  // The queue is used only when ISMYSQLSERVER is anything but exactly "1" and _MOBDATASTATUS is
  // exactly "1"; an empty gate therefore queues like "0", and an empty service value never queues.
  if (CUtil::GetMemoryValue("ISMYSQLSERVER") == "1" ||
      CUtil::GetMemoryValue("_MOBDATASTATUS") != "1")
    return false;
  // isDel is reduced to 0 or 1 before it is stored, so any nonzero value records a deletion.
  CVekDataCommon::AddMobSyncRow(Db(), writer, key, isDel ? 1 : 0);
  return true;
}

// Inside an outbox run the name ends in the row's stored stamp, so writing the same row again
// reuses the same file name; otherwise it ends in the current millisecond time. Example: prefix
// "CUST_", key "K1" and stamp S give "CUST_K1_S".
std::string FileKey(const std::string& prefix, const std::string& key) {
  std::string stamp;
  if (!VekSync::outbox_detail::FileStamp(stamp)) stamp = CUtil::GetMiliSecondTime();
  return prefix + key + "_" + stamp;
}

// The mobile folder and the database version its files carry, looked up once for the files
// one call writes (a bill and its products) instead of once per file.
struct MobFolder {
  // looked records that the lookup was made and ok its outcome; a failed lookup is not retried by
  // the same MobFolder, so every later file of that call fails too.
  bool looked = false, ok = false;
  std::string dir, dbVer;
  bool Ready() {
    if (!looked) {
      looked = true;
      dir = CUtil::GetCurrentPath() + "/MobData";
      ok = CUtil::DirIsExist(dir, true);
      // DBVer is read only when the folder is there, since nothing is written otherwise.
      if (ok) dbVer = CUtil::GetVekClientINIVal("SYSCONFIG", "DBVer", "");
    }
    return ok;
  }
};

bool WriteMobDoc(MobFolder& folder, int dataType, const std::string& key,
                 const OrderedJson& contents) {
  // Empty contents mean the record was not found; this returns false without NoteWriteFailed, so
  // an outbox row for a missing record counts as done rather than waiting for a retry.
  if (contents.empty()) {
    Log("MakeMobJsonData contents IS NULL");
    return false;
  }
  // A missing folder counts as a write failure, which leaves a running outbox row waiting for a
  // retry.
  if (!folder.Ready()) {
    Log("Open MobDB Err,Cann't Create MobData Dir");
    VekSync::outbox_detail::NoteWriteFailed();
    return false;
  }
  OrderedJson doc;
  doc.Text("datatype", CVekDataCommon::MobDataTypeName(dataType))
      .Text("DBVer", folder.dbVer)
      .Object("contents", contents);
  // The key passes through SafeFileName before it joins the path, which keeps a key with path
  // parts inside MobData, as the folder test checks.
  const std::string path = folder.dir + "/" + CUtil::SafeFileName(key) + ".json";
  // WriteUTF8DataToFile gets true as its last argument only when no outbox row is running.
  const bool ok = CUtil::WriteUTF8DataToFile(path, doc.Str(), !VekSync::outbox_detail::Running());
  Log(std::string(ok ? "MakeMobJsonData OK " : "MakeMobJsonData ERR ") + path);
  // Reporting the path lets the outbox sync that folder before it deletes the row.
  if (ok)
    VekSync::outbox_detail::NoteWritten(path);
  else
    VekSync::outbox_detail::NoteWriteFailed();
  return ok;
}

// Contents of one record read back: OperateType "U" and the row's columns; for a deletion
// OperateType "D" and the key; empty when the record is missing.
OrderedJson RecordContents(const char* sql, const char* keyName, const std::string& key,
                           int isDel) {
  OrderedJson contents;
  // A deletion reads nothing: its contents are OperateType and the one key member named by
  // keyName.
  if (isDel) return contents.Text("OperateType", "D").Text(keyName, key);
  OrderedJson row;
  // Merging the row after OperateType keeps OperateType the first member; when no row is found the
  // contents stay empty and WriteMobDoc writes no file.
  if (ReadOrderedRow(sql, {key}, row)) contents.Text("OperateType", "U").Merge(row);
  return contents;
}

bool WriteRecordFile(const char* writer, int kind, const char* prefix, const char* sql,
                     const char* keyName, const std::string& key, int isDel) {
  return Guarded(writer, [&] {
    // The queue check comes first, so a queued change neither reads the record nor touches the
    // folder.
    if (Queued(writer, key, isDel)) return true;
    return CVekDataCommon::MakeMobJsonData(kind, FileKey(prefix, key),
                                           RecordContents(sql, keyName, key, isDel));
  });
}

OrderedJson ProdContents(const std::string& prodID, const std::string& prodItemID, int isDel) {
  OrderedJson contents;
  if (isDel)
    return contents.Text("OperateType", "D").Text("ProdID", prodID).Text("ProdItemID", prodItemID);
  OrderedJson prod;
  // Without a T_Prod row the contents stay empty and no file follows; a missing T_ProdItem row
  // does not stop the file, since ProdItemData comes from RowOrEmpty once the product exists.
  if (!ReadOrderedRow("select * from T_Prod where ProdID=?;", {prodID}, prod)) return contents;
  contents.Text("OperateType", "U").Object("ProdData", prod);
  contents.Object("ProdItemData",
                  RowOrEmpty("select * from T_ProdItem where ProdID=? And ProdItemID=?;",
                             {prodID, prodItemID}));
  return contents;
}

// A bill with its lines, then a product file for each product its lines name.
struct BillKind {
  const char* writer;
  int kind;
  const char* prefix;
  const char* prodPrefix;
  const char* mainSql;
  const char* linesSql;
  // Columns of a line row that name its product and item; sale lines use SaleCode and SaleItemID,
  // purchase lines ProdCode and ProdItemID.
  const char* prodColumn;
  const char* itemColumn;
};

constexpr BillKind kSaleBill{"MakeMobSaleFile",
                             kMobSale,
                             "SALE_",
                             "PROD_SALEBILL_",
                             "SELECT * FROM T_Sale WHERE BillCode=? ",
                             "select * from T_SaleList where SaleBillCode=? order by ID;",
                             "SaleCode",
                             "SaleItemID"};
constexpr BillKind kPurBill{"MakeMobPurFile",
                            kMobPur,
                            "PUR_",
                            "PROD_PURBILL_",
                            "SELECT * FROM T_Purchase WHERE BillCode=? ",
                            "select * from T_PurchaseList where PurBillCode=? order by ID;",
                            "ProdCode",
                            "ProdItemID"};

// The bill file and its product files share one MobFolder, so the folder check and the DBVer read
// happen once per call.
bool WriteBillFile(const BillKind& bk, const std::string& billCode, int isDel) {
  return Guarded(bk.writer, [&] {
    if (Queued(bk.writer, billCode, isDel)) return true;
    OrderedJson contents;
    std::vector<std::pair<std::string, std::string>> products;
    if (isDel) {
      contents.Text("OperateType", "D").Text("BillCode", billCode);
    } else {
      OrderedJson bill;
      if (ReadOrderedRow(bk.mainSql, {billCode}, bill)) {
        std::vector<OrderedJson> lines;
        // seen removes duplicate (product, item) pairs while products keeps first-seen order; a
        // line with an empty product column adds no product. Example: lines (P1,I1), (P1,I2),
        // (P1,I1) give a BillList of 3 and products P1I1 then P1I2.
        std::set<std::pair<std::string, std::string>> seen;
        CDbQuery q = Db().ExecQuery(bk.linesSql, {billCode});
        for (; !q.eof(); q.nextRow()) {
          lines.push_back(OrderedJson::FromRow(q));
          std::pair<std::string, std::string> prod{q.getStringField(bk.prodColumn),
                                                   q.getStringField(bk.itemColumn)};
          if (!prod.first.empty() && seen.insert(prod).second) products.push_back(prod);
        }
        // A bill with no lines still gets a file, with BillList printed as [].
        contents.Text("OperateType", "U").Object("BillData", bill).Array("BillList", lines);
      }
    }
    MobFolder folder;
    // A deletion or a missing bill leaves products empty, so only this write happens; a missing
    // bill returns false through the empty-contents path.
    const bool ok = WriteMobDoc(folder, bk.kind, FileKey(bk.prefix, billCode), contents);
    // The products' own files follow the bill's; a product deleted since is only logged.
    for (const auto& [prodID, itemID] : products)
      WriteMobDoc(folder, kMobProd, FileKey(bk.prodPrefix, prodID + itemID),
                  ProdContents(prodID, itemID, 0));
    // The product writes do not affect the result, and they are attempted even when the bill write
    // failed.
    return ok;
  });
}

}  // namespace

namespace CVekDataCommon {

std::string MobDataTypeName(int dataType) {
  switch (dataType) {
    case 1:
      return "销售";
    case 2:
      return "进货";
    case 3:
      return "货品";
    case 4:
      return "客户";
    case 5:
      return "资金";
    case 6:
      return "库存异动";
    case 8:
      return "属性";
    case 9:
      return "类别";
    case 10:
      return "配镜";
    case 11:
      return "客户联系人";
    case 12:
      return "客户沟通";
    case 13:
      return "客户积分";
    case 14:
      return "员工资料";
    default:
      return "UNKNOWN";
  }
}

bool MakeMobJsonData(int dataType, const std::string& key, const OrderedJson& contents) {
  // Each direct call builds a fresh MobFolder, so it checks the folder and reads DBVer again.
  MobFolder folder;
  return WriteMobDoc(folder, dataType, key, contents);
}

bool MakeMobCustFile(const std::string& custCode, int isDel) {
  return WriteRecordFile("MakeMobCustFile", kMobCust, "CUST_",
                         "SELECT * FROM T_Customer WHERE CustCode=? ", "CustCode", custCode, isDel);
}

bool MakeMobCustComm(const std::string& fileKey, int isDel) {
  // Communications share the customer prefix "CUST_"; their files are told apart by key and by the
  // datatype in the envelope.
  return WriteRecordFile("MakeMobCustComm", kMobComm, "CUST_",
                         "select * from T_Communicate where FileKey=?;", "FileKey", fileKey, isDel);
}

bool MakeMobVipScore(const std::string& fileKey, int isDel) {
  return WriteRecordFile("MakeMobVipScore", kMobScore, "CUST_",
                         "SELECT * FROM T_VipMemberScore WHERE FileKey=? ", "FileKey", fileKey,
                         isDel);
}

bool MakeMobContact(const std::string& contactID, int isDel) {
  // The key member is "ID", the generated id of the T_Contact row.
  return WriteRecordFile("MakeMobContact", kMobContact, "CUSTCONTACT_",
                         "select * from T_Contact where ID=?;", "ID", contactID, isDel);
}

bool MakeMobCustGlass(const std::string& fileKey, int isDel) {
  return Guarded("MakeMobCustGlass", [&] {
    if (Queued("MakeMobCustGlass", fileKey, isDel)) return true;
    OrderedJson contents;
    if (isDel) {
      contents.Text("OperateType", "D").Text("FileKey", fileKey);
    } else {
      // Every prescription row of the fitting goes into GlassData; no rows leaves the contents
      // empty and writes no file.
      std::vector<OrderedJson> rows =
          ReadOrderedRows("select * from T_GlassesHistory where FileKey=?;", {fileKey});
      if (!rows.empty())
        contents.Text("OperateType", "U").Text("FileKey", fileKey).Array("GlassData", rows);
    }
    return MakeMobJsonData(kMobGlass, FileKey("CUSTGLASS_", fileKey), contents);
  });
}

bool MakeMobProdFile(const std::string& prodID, const std::string& prodItemID, int isDel) {
  return Guarded("MakeMobProdFile", [&] {
    // The queue key joins the ids with "|" while the file name joins them with nothing: P1 and I1
    // are queued as "P1|I1" and written as "PROD_P1I1_<stamp>".
    if (Queued("MakeMobProdFile", prodID + "|" + prodItemID, isDel)) return true;
    return MakeMobJsonData(kMobProd, FileKey("PROD_", prodID + prodItemID),
                           ProdContents(prodID, prodItemID, isDel));
  });
}

bool MakeMobSaleFile(const std::string& billCode, int isDel) {
  // Sale and purchase differ only in their BillKind tables.
  return WriteBillFile(kSaleBill, billCode, isDel);
}

bool MakeMobPurFile(const std::string& billCode, int isDel) {
  return WriteBillFile(kPurBill, billCode, isDel);
}

bool MakeMobRecFile(const std::string& recCode, int isDel) {
  return Guarded("MakeMobRecFile", [&] {
    if (Queued("MakeMobRecFile", recCode, isDel)) return true;
    OrderedJson contents;
    OrderedJson main;
    if (isDel) {
      contents.Text("OperateType", "D").Text("RecCode", recCode);
    } else if (ReadOrderedRow("SELECT * FROM T_ReceiptsMain WHERE RecCode=? ", {recCode}, main)) {
      contents.Text("OperateType", "U").Object("BillData", main);
      contents.Array(
          "BillList",
          ReadOrderedRows("select * from T_Receipts where RecCode=? order by ID;", {recCode}));
    }
    return MakeMobJsonData(kMobRec, FileKey("REC_", recCode), contents);
  });
}

int MakeVipOptBatchData(std::string& document) {
  document.clear();
  try {
    // The INI value is parsed by CUtil::ToInt into a 64-bit limit that is bound as the query's
    // LIMIT parameter.
    long long limit =
        CUtil::ToInt(CUtil::GetVekClientINIVal("SYSCONFIG", "VIPCARDOPTCOUNT", "1000"));
    // SQLite reads a negative limit as "no limit"; a batch is always bounded.
    if (limit <= 0) limit = 1000;
    OrderedJson contents;
    int count = 0;
    // Rows with a NULL, empty or all-zero UpdateDate are taken, and rows whose CardNo equals
    // CustCode are left out.
    CDbQuery q = Db().ExecQuery(
        "select * from T_VipCardOptList where (IFNULL(UpdateDate,'')='' OR "
        "(UpdateDate='0000-00-00 00:00:00')) And CustCode<>CardNo limit ?;",
        {limit});
    // count advances once per row read, so it equals the number of rows returned, at most limit.
    for (; !q.eof(); q.nextRow(), ++count)
      contents.Object(q.getStringField("CardNo") + "-" + q.getStringField("OptID"),
                      OrderedJson::FromRow(q));
    OrderedJson doc;
    doc.Object("contents", contents)
        .Text("userName", CUtil::GetMemoryValue("APPACCOUNT"))
        .Text("ClientNo", CUtil::GetMemoryValue("MACHNO"));
    // document is assigned only after the whole batch is built, so after an exception it stays
    // cleared and -1 is returned.
    document = doc.Str();
    return count;
  } catch (const std::exception& e) {
    LogFor("MakeVipOptBatchData", std::string("Error +") + e.what());
    return -1;
  }
}

}  // namespace CVekDataCommon
