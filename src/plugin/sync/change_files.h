// Server change files: after a save has committed, the saver calls one of these writers to
// describe the committed state of one record (or its deletion) in a JSON file that the
// synchronisation agent uploads. The file goes to CSDataUp/ under the client folder, named
// "<MACHNO>_<order name>_<data type>_<version>.json" (every part reduced to safe file-name
// characters), and holds the envelope CLTDBVER, DataType, ClientNo, AUD, DataKey, Data in
// this order; every value in Data is a string.
//
// Common to every writer:
//  - run-time value ISMYSQLSERVER not "1": nothing is written and the result is true;
//  - the record is read back from the shop database; a missing record is logged and gives
//    false; so does a failed write (nothing is rolled back: the data is already committed);
//  - each file written is announced once through the change-file notifier below.
// Writers run on the user-interface thread, outside any transaction of the caller's.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sync/ordered_json.h"

namespace VekSync {

// The notice the host's main window expects for every new change file: message 0x13A9
// with wParam 1 and lParam 0x3F5. The frame connects the notifier to a PostMessage of it;
// until then (and in tests that install none) files are written without a notice.
inline constexpr unsigned kChangeFileMsg = 0x13A9;
inline constexpr unsigned kChangeFileWParam = 1;
inline constexpr unsigned kChangeFileLParam = 0x3F5;
void SetChangeFileNotifier(std::function<void()> notifier);
// The same message with this wParam and the number of owed files that could not be written
// yet (sync/outbox.h) as lParam, whenever that number changes.
inline constexpr unsigned kOutboxWaitingWParam = 2;

// Change files describe local edits: while a synchronisation update is being applied
// (run-time value _CLIENT_UPDATE "1") the savers write none.
bool WritesChangeFiles();

// The path of the next change file of this order name and data type, and the version
// counter advanced for it: on a server machine (_ISCLIENT not "1") the database setting
// JSONVER, mirrored into SYSCONFIG/JSONVER of the client file; on a client machine
// SYSCONFIG/CLTJSONVER of the client file, which stays put (version "0") for the order
// names APRODTYPE and APRODUNIT. Empty when the folder cannot be made or the counter
// cannot be stored (so no two files share a version).
std::string NextChangeFilePath(const std::string& orderName, const std::string& dataType);

// Wraps Data in the envelope, writes the next change file and announces it. An empty
// dataKey takes a fresh CUtil::GetDataKey("_DATAKEY_"). failText is logged when no file
// could be written; a "%s" in it is replaced by the file's path. Also serves writers of
// data types that live in other areas (product types, units and the like).
bool WriteChangeFile(const std::string& dataType, const std::string& orderName,
                     const std::string& aud, const std::string& dataKey, const OrderedJson& data,
                     const std::string& failText);

}  // namespace VekSync

namespace CVekDataCommon {

// ---- Field change of any table (UPDATETABLEFIELD) ----
// Data: Field, FieldVal, Table, Key, KeyVal, UseIn ("1" or "0"). The table and key column
// must exist in the schema; the field must be a column of the table or a field alias the
// server knows ("nStatus" of T_VipCard for its Status).
bool MakeUpdateTableFieldFile(const std::string& table, const std::string& field,
                              const std::string& fieldVal, const std::string& keyField,
                              const std::string& keyVal, int useIn);

// ---- Member cards and points ----
bool MakeVipCardFile(const std::string& cardID);        // WEBVIPCARDINFO, by CardID
bool MakeVipCardUpdateFile(const std::string& cardNo);  // WEBVIPCARDUPDATE, by CardNo
// WEBVIPCARDEXTEND: Data {CardNo, CardExtend: {name: value...}}; values are sent as text.
bool MakeVipCardExtendFile(const std::string& cardNo,
                           const std::vector<std::pair<std::string, std::string>>& extend);
bool MakeVipOptLstFile(const std::string& optID);  // WEBVIPCARDOPTLIST, by OptID
bool MakeScoreFile(const std::string& fileKey);    // MEMSCORE

// ---- Customers, categories, base data, contacts, communication, fittings ----
// CUST: the customer's columns with CustPriceSet, CustData and ContactData (arrays).
bool MakeCustFile(const std::string& custCode);
bool MakeDelCustFile(const std::string& custCode);    // CUST "D", Data {CustCode}
bool MakeCustTypeFile(const std::string& levelName);  // CUSTTYPE, key = the name
bool MakeBaseData(const std::string& baseName, const std::string& baseType);  // "name|type"
bool MakeDelBaseData(const std::string& baseName, const std::string& baseType);
bool MakeCustContactFile(const std::string& companyCode, const std::string& contactName);
bool MakeCustCommFile(const std::string& fileKey);  // CUSTCOMM
// GLASS: a fitting has one row per prescription section; each row becomes its own file.
bool MakeCustGlass(const std::string& fileKey);
// GLASS "D": a deleted fitting, Data holding only its FileKey.
bool MakeDelCustGlass(const std::string& fileKey);

// ---- Sales documents ----
// SALEBILL: BillData (T_Sale), BillList (lines with ShowUnitName), BillExtend,
// BillListExtend, RecData, SaleTable, IsNew ("1" for a first save).
bool MakeSaleFile(const std::string& billCode, bool isNew);
bool MakeDelSaleFile(const std::string& billCode);        // SALE "D"
bool MakeSaleOrderFile(const std::string& billCode);      // SALEORDER
bool MakeDelSaleOrderFile(const std::string& billCode);   // SALEORDER "D"
bool MakeSaleOrderCloseFile(const std::string& fileKey);  // SALEORDERCLOSED
bool MakeSaleOfferFile(const std::string& billCode);      // SALEOFFER
bool MakeDelSaleOfferFile(const std::string& billCode);   // SALEOFFER "D"
// BizStatus: Data {BillCode, BizStatus, IsSale}, key "code|status|isSale".
bool MakeBizStatusFile(const std::string& billCode, const std::string& bizStatus, int isSale);

// ---- Receipts and settlements ----
bool MakeRecFile(const std::string& recCode);      // RECBILL (order name ZRECBILL)
bool MakeDelRecFile(const std::string& billCode);  // REC "D"
// MONTHBAL: Data {OperateType, BalDate, BillType, MonthBal (the T_MonthBalance row, empty
// once unlocked), BalAmt (its T_MonthBalanceAmount rows)}; AUD is operate type and data
// type ("0MONTHBAL"); key "type|date|billType". Operate type 0 locks, 1 unlocks.
bool MakeMonthBalFile(int operateType, const std::string& balDate, int billType);

// ---- Products ----
// PROD (order name BPROD): ProdData, ProdItemData, BOMList (parts with ProdName and
// NumCount), MultiUnitPrice; key "prodID|prodItemID".
bool MakeProdFile(const std::string& prodID, const std::string& prodItemID);
bool MakeProdIMEIFile(const std::string& fileKey);  // PRODIMEI
bool MakePriceGroup(const std::string& groupName, const std::string& prodID,
                    const std::string& prodItemID);  // PRICEGROUP, three-part key

// ---- Services and repairs ----
bool MakeRepairBillFile(const std::string& fileKey);     // REPAIRBILL
bool MakeDelRepairBillFile(const std::string& fileKey);  // REPAIRBILL "D"
bool MakeCustCard(const std::string& cscid);             // SERCARD (+ receipt AccountName)
bool MakeCustCardDel(const std::string& id);             // SERCARD "D", Data {ID}
bool MakeSerItemFile(const std::string& serviceID);      // SERITEM
bool MakeDelSerItemFile(const std::string& id);          // SERITEM "D", Data {ID}
bool MakeSerRecordFile(const std::string& csRecordID);   // SERRECORD (+ AccountName)
bool MakeDelSerRecordFile(const std::string& id);        // SERRECORD "D", Data {ID}

// ---- Settings ----
// SYSSET: Data {SetRoot, SetType, SetVal}, key "root|type|value".
bool MakeSysSettingDataFile(int setRoot, const std::string& setType, const std::string& setVal);

}  // namespace CVekDataCommon
