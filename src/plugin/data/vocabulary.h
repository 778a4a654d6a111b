// The shop's vocabulary: the numbers and texts the stored rows use for kinds of bills,
// receipt lines, card kinds, card states and card operations, and the one rule by which
// money is rounded. Every area names these constants instead of writing the numbers again.
#pragma once

#include <cmath>
#include <string>

#include "vekcommon/util.h"

namespace vek {

// ---- Bill numbering kinds (T_BillCode; the prefix each kind's codes start with) ----
enum BillCodeKind {
  kCodeSale = 0,              // "XSD"   sale bill
  kCodeOpeningSale = 1,       // "QCXSD" opening owed amount, booked as a sale bill
  kCodePurchase = 2,          // "JHD"
  kCodeOpeningPurchase = 3,   // "QCJHD"
  kCodeReceipt = 4,           // "SKD"   receipt
  kCodeOpeningDeposit = 5,    // "QCSKD" opening prepaid amount, booked as a deposit
  kCodePayment = 6,           // "FKD"
  kCodeOpeningPayment = 7,    // "QCFKD"
  kCodeBalanceAdjust = 8,     // "SDTZ"
  kCodePointsAdjust = 9,      // "JFTZ"
  kCodeGlasses = 10,          // "PJLS"
  kCodeServiceCard = 11,      // "FWKK"
  kCodeServiceRecord = 12,    // "FWJL"
  kCodeServiceReceipt = 13,   // "FWSK"
  kCodeTransfer = 14,         // "DBD"
  kCodePurchaseOrder = 15,    // "CGDD"
  kCodeSaleOrder = 16,        // "XSDD"
  kCodeRepair = 17,           // "FXD"
  kCodeQuotation = 18,        // "BJD"
  kCodeInquiry = 19,          // "XJD"
  kCodeSaleNoMoney = 20,      // "XSJS"  sale bill that books no money (consignment)
  kCodePurchaseNoMoney = 21,  // "JHJS"
};

// T_Sale.BillType of a sale bill that books no money (no receipt, no owed amount).
inline constexpr int kSaleBillNoMoney = -1;

// ---- Receipt lines (T_Receipts.BillType) and headers (T_ReceiptsMain.BillType) ----
enum ReceiptLineType {
  kRecLineSalePay = 1,  // paid with a sale bill
  kRecLinePurchasePay = 2,
  kRecLineSaleRec = 3,  // received later against a sale bill
  kRecLinePurchaseRec = 4,
  kRecLineFee = 6,         // fee of a bill's extension fields
  kRecLineRecordPay = 9,   // service record paid on the spot
  kRecLineRecordRec = 10,  // received later against a service record
  kRecLineCardPay = 11,    // service card paid at issue
  kRecLineCardRec = 12,    // received later against a service card
  kRecLineDeposit = 17,    // deposit (prepaid balance; an order's when BillCode names one)
  kRecLineBalance = 19,    // prepaid balance used
  kRecLineVipCard = 20,    // member card operation paid with a sale
  // Member card money no sale bill carries (a recharge, a return's refund, an issue without a
  // card product); header and line. Outside the types a customer's statement reads: the header
  // names the member by name only, so deleting the receipt with its card operation gives the
  // member nothing back (the card money never was owed).
  kRecLineCardMoney = 21,
};
enum ReceiptHeaderType {
  kRecMainBills = 3,     // receipt of owed documents
  kRecMainFee = 6,       // bill fees
  kRecMainDeposit = 17,  // deposit
};
// T_Receipts.AmountType: 1 money received, 2 prepaid balance used.
inline constexpr int kAmountMoney = 1;
inline constexpr int kAmountBalance = 2;
// Income items (T_Project) the receipts name.
inline constexpr int kProjectSales = 1;
inline constexpr int kProjectDeposit = 3;
inline constexpr const char* kProjectSalesName = "销售收入";
inline constexpr const char* kProjectDepositName = "收订金/欠款";
// The cash account every shop has.
inline constexpr int kCashAccountId = 1;

// ---- Member cards ----
// Kinds: bits of T_VipCard.CardType.
enum VipCardKind {
  kCountCard = 256,
  kPeriodCard = 512,
  kStoredValueCard = 1024,
  kPackageCard = 8192,
  kFinanceCard = 16384,
};
// Products whose TypeFlag has one of these bits are cards or services: they keep no stock.
inline constexpr int kNoStockTypeFlags =
    kCountCard | kPeriodCard | kStoredValueCard | kPackageCard | kFinanceCard;

// States: T_VipCard.Status.
enum VipCardStatus {
  kCardExpired = 0,   // "过期"; the default card before it is a points card
  kCardNormal = 1,    // "正常"
  kCardReturned = 2,  // "退卡"
  kCardLost = 3,      // "挂失"
  kCardDisabled = 4,  // "停用"
  kCardInactive = 5,  // stored-value deposit not yet activated
};

// Operations: T_VipCardOptList.OptType.
enum VipOptType {
  kVipOptIssue = 0,     // "开卡"
  kVipOptConsume = 1,   // "消费"
  kVipOptRecharge = 2,  // "充值"
  kVipOptReturn = 3,    // "退卡"
  kVipOptLoss = 4,      // "挂失"
  kVipOptFound = 5,     // "解挂"
  kVipOptDisable = 6,   // "停用"
  kVipOptEnable = 7,    // "启用"
  kVipOptDeposit = 8,   // "储值"
};
// "开卡", "消费", ... "储值"; "操作" for any other number.
inline std::string VipOptName(int optType) {
  static const char* const kNames[] = {"开卡", "消费", "充值", "退卡", "挂失",
                                       "解挂", "停用", "启用", "储值"};
  return optType >= kVipOptIssue && optType <= kVipOptDeposit ? kNames[optType] : "操作";
}

// ---- Money ----
// Amounts are kept to the cent, rounded as "%.02lf" prints them. Below half a cent an
// amount counts as zero.
inline constexpr double kHalfCent = 0.005;
inline double RoundMoney(double v) { return CUtil::RoundAs(v, 2); }
inline bool IsZeroMoney(double v) { return std::fabs(v) < kHalfCent; }
// "%.02lf" of an amount.
inline std::string MoneyText(double v) { return CUtil::GetFormatString(v, 2); }

}  // namespace vek

// The business operations speak the vocabulary unqualified.
namespace CCustomerBLL {
using namespace vek;
}
namespace CVekDataCommon {
using namespace vek;
}
