// The extension document of a bill (its user-defined fields and fees) as a window or a bill
// file hands it to the save: any text. Inside a transaction that is rolled back, the save
// either refuses or stores it, and a stored document reads back as one the save takes again.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/bill_extend.h"
#include "data/db_adapter.h"
#include "data/shop_db.h"
#include "fuzz_home.h"
#include "ledger/bill_fees.h"
#include "vekcommon/json_helper.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string msg;
  if (!CreateShopDatabases(fuzz::Home(), msg)) {
    std::fprintf(stderr, "cannot make the shop: %s\n", msg.c_str());
    std::abort();
  }
  CDBAdapter::GetInstance()->Open(fuzz::Home() + "/VekDB.db");
  std::atexit([] { CDBAdapter::ReleaseInstance(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CDBAdapter& db = *CDBAdapter::GetInstance();
  DbTransaction tx(db);  // never committed: every input starts from the same shop
  std::string msg;
  const std::string bill = "XSD20240305001";
  if (!CVekDataCommon::SaveBillExtend(bill, "默认客户", fuzz::Text(data, size), msg)) {
    fuzz::Check(!msg.empty(), "a refusal says why");
    return 0;
  }
  Json::Value doc;
  fuzz::Check(CVekDataCommon::GetBillExtendDoc("销售单", bill, doc), "a saved document reads back");
  fuzz::Check(CVekDataCommon::SaveBillExtend(bill, "默认客户", doc, msg),
              "a document read back saves again");
  return 0;
}
