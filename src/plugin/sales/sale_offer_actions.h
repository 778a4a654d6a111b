// Offer bills (T_SaleOfferMain, T_SaleOfferItem) in two modes: 1 a quotation to a customer
// ("报价单", turned into a sale bill), 2 an inquiry to a supplier ("询价单", turned into a
// purchase bill by the purchase side, which this module does not have). The offer window
// and its list make these calls; each one a window makes owns its transaction
// (RunUserAction) and owes the offer's change file through the outbox.
//
// The latest shown price quoted to a customer for a product in a unit is what the sale orders
// refresh their prices from (sales/order_actions.h); without a quotation the unit's sale
// price counts.
//
// User-interface thread only. Never throws.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "sales/sale_draft.h"

namespace CCustomerBLL {

enum OfferMode { kOfferQuotation = 1, kOfferInquiry = 2 };

inline constexpr const char* kNoPurchaseSide =
    "本系统没有进货模块，询价单不能转为进货单！请在进货管理中按询价单录入进货单。";

struct SaleOffer {
  int64_t saleId = 0;  // 0: a new bill
  int mode = kOfferQuotation;
  std::string billCode, fileKey;
  // Customer (supplier in mode 2), date, discount rate (percent), remark, delivery address
  // and lines; payment fields unused.
  SaleDraft bill;
};

// "报价单" / "询价单", "客户" / "供应商".
std::string OfferKindText(int mode);
std::string OfferCounterpartText(int mode);

SaleOffer NewSaleOffer(int mode);
// False with msg ("单据不存在！") for an unknown bill.
bool LoadSaleOffer(int64_t saleId, SaleOffer& offer, std::string& msg);

struct OfferSaveResult {
  int64_t saleId = 0;
  std::string billCode;
  std::string msg;  // "报价单保存成功！" / "询价单保存成功！" or why not
  enum Field { kNone, kCustomer, kLines } field = kNone;
};
// Saves the bill (a new one gets a code of bill type 18, or 19 in mode 2; a saved one keeps
// its code, its branch codes and its FileKey and has every line replaced). The counterpart is
// found by name and created when missing. Refusals: "请输入客户名称！" / "请输入供应商名称！",
// "报价单没有货品明细，不能保存！" (询价单 in mode 2); failures: "删除原单据失败！",
// "保存客户资料失败!", "保存销售主单数据失败!", "保存报价明细失败!", "保存报价单单失败!".
bool SaveSaleOffer(const SaleOffer& offer, OfferSaveResult& out);

// Deletes the bills, each in its own transaction, with their extension rows; owes the
// deletion change file. done counts the bills deleted; refused holds "单号：原因".
struct OfferDeleteOutcome {
  int done = 0;
  std::vector<std::string> refused;
};
OfferDeleteOutcome DeleteSaleOffers(const std::vector<int64_t>& saleIds);

// The sale bill a quotation turns into ("报价单转为销售单"): the customer, the discount rate
// and the lines at the quoted prices, not saved. False with msg for an unknown bill, and for
// an inquiry (kNoPurchaseSide).
bool OfferToSaleDraft(int64_t saleId, SaleDraft& d, std::string& msg);

// ---- Prices quoted ----

// The latest shown price quoted to the customer (by code) for the product item in the unit
// shown; false when it was never quoted. Throws like db_read.h.
bool LatestOfferPrice(const std::string& custCode, const std::string& prodId,
                      const std::string& prodItemId, const std::string& showUnitCode,
                      double& price);
// The sale price of the product item in a unit: the base unit's SalePrice, for a further unit
// its own price (T_MultiUnit), else the base price times the coefficient. Throws like
// db_read.h.
double UnitSalePrice(const std::string& prodId, const std::string& prodItemId,
                     const std::string& unitCode, double coefficient);

// The quoted price, else the sale price, remembered for the life of the object (one batch).
class OfferPriceCache {
 public:
  double Price(const std::string& custCode, const std::string& prodId,
               const std::string& prodItemId, const std::string& unitCode, double coefficient);

 private:
  std::map<std::tuple<std::string, std::string, std::string, std::string>, double> quoted_;
  std::map<std::tuple<std::string, std::string, std::string>, double> sale_;
};

}  // namespace CCustomerBLL
