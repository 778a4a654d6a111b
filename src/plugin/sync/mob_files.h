// Mobile change files: documents for the mobile shop view.
//
// Each MakeMob… writer takes the record key (isDel 1 for a record that was deleted) and:
//  - when the run-time value ISMYSQLSERVER is not "1" and _MOBDATASTATUS is "1", queues the
//    change in S_DataSyncMob (DataType = the writer's name, BillCode = the key; no second
//    row while one is unsent, see CDBAdapter::AddMobSyncRow) and returns true;
//  - otherwise writes MobData/<prefix>_<key>_<time>.json under the client folder:
//    {"datatype": kind name, "DBVer": SYSCONFIG/DBVer, "contents": {...}}, where contents
//    begin with OperateType ("U" for a record read back, "D" for a deletion that carries only
//    the key). A record that is not found gives no file and false.
// File names are reduced to safe characters, so no key can write outside MobData/.
#pragma once

#include <string>

#include "sync/ordered_json.h"

namespace CVekDataCommon {

// "销售" (1), "进货" (2), "货品" (3), "客户" (4), "资金" (5), "库存异动" (6), "属性" (8),
// "类别" (9), "配镜" (10), "客户联系人" (11), "客户沟通" (12), "客户积分" (13),
// "员工资料" (14), "UNKNOWN" for any other number.
std::string MobDataTypeName(int dataType);

// Writes one mobile file named by key. Empty contents log "MakeMobJsonData contents IS NULL"
// and give false; the outcome is logged as "MakeMobJsonData OK " or "MakeMobJsonData ERR "
// with the path.
bool MakeMobJsonData(int dataType, const std::string& key, const OrderedJson& contents);

bool MakeMobCustFile(const std::string& custCode, int isDel = 0);  // 4, "CUST_"
bool MakeMobCustComm(const std::string& fileKey, int isDel = 0);   // 12, "CUST_"
bool MakeMobVipScore(const std::string& fileKey, int isDel = 0);   // 13, "CUST_"
bool MakeMobContact(const std::string& contactID, int isDel = 0);  // 11, by T_Contact.ID
bool MakeMobCustGlass(const std::string& fileKey, int isDel = 0);  // 10, all rows of a fitting
// 3, "PROD_<prodID><prodItemID>_"; queued under the key "prodID|prodItemID".
bool MakeMobProdFile(const std::string& prodID, const std::string& prodItemID, int isDel = 0);
// 1, the bill with its lines, then one product file per product of the lines
// ("PROD_SALEBILL_"). The result is the bill file's.
bool MakeMobSaleFile(const std::string& billCode, int isDel = 0);
bool MakeMobPurFile(const std::string& billCode, int isDel = 0);  // 2, likewise "PROD_PURBILL_"
bool MakeMobRecFile(const std::string& recCode, int isDel = 0);   // 5, receipt and its lines

// The card operations not yet uploaded (empty UpdateDate), at most SYSCONFIG/VIPCARDOPTCOUNT
// (default 1000) of them, as {"contents": {"<CardNo>-<OptID>": row...}, "userName":
// APPACCOUNT, "ClientNo": MACHNO}. Returns the number of operations, -1 on a failure
// (logged; document left empty).
int MakeVipOptBatchData(std::string& document);

}  // namespace CVekDataCommon
