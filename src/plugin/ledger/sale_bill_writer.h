// Row writers of a sale bill: the header (T_Sale) and its lines (T_SaleList). They write
// exactly the row they are given, nothing more (no stock, receipts, balances or change
// files); the sale save pipeline and the opening-balance booking build on them.
//
// Both run inside the caller's transaction and throw SQLite::Exception (already logged by
// the adapter) when the insert fails; the calling business operation catches it, fails and
// rolls back. The insert statements are prepared once and rebound for every row.
#pragma once

#include <cstdint>
#include <string>

namespace CCustomerBLL {

struct SaleBillHeader {
  std::string billCode;
  int billType = 0;  // -1: a bill that books no money
  std::string billDate;
  std::string companyCode, companyName;
  double billAmount = 0, discountAmount = 0, discountRate = 1;
  double getAmount = 0, recBillGetAmount = 0, balAmount = 0;
  std::string userName;  // its T_User ID is looked up (0 when unknown)
  std::string remark, sendAddr;
  int copies = 1;
  int64_t empId = 0;
  std::string empName, paymentType, logisticsName;
  std::string clientBillCode;
  std::string fileKey;
};

struct SaleBillLine {
  std::string saleCode, saleItemId;  // product and product item
  std::string saleSearchCode, saleContent, saleProperty;
  std::string saleUnitCode, saleShowUnitCode;  // unit ids (T_Unit.UnitID)
  double coefficient = 1, saleCount = 0, saleShowCount = 0;
  double salePrice = 0, saleShowPrice = 0, saleAmount = 0;
  double saleDiscountPrice = 0, saleDiscountRate = 1;
  std::string saleDate, remark, salePicture;
  int copies = 1;
  double saleCost = 0, bonus = 0;
  int64_t prodSnoFlag = 0;  // the product's TypeFlag
  std::string prodSno, rowId;
  double deductCount = 0;
};

// The owed amount a header is inserted with: DiscountAmount x Copies - GetAmount -
// RecBillGetAmount, each amount taken as it is stored (to the cent).
double SaleBillOweAmount(const SaleBillHeader& h);

// Inserts the header: amounts "%.02lf" (DiscountRate "%.06lf"), IsClient/ClientNo from the run-time
// values _ISCLIENT and MACHNO, CreateDate and LastUpdateDate now. Returns the new SaleID.
int64_t InsertSaleBillHeader(const SaleBillHeader& h);

// Inserts one line of the bill (quantities and prices "%.08lf"); CompanyCode/CompanyName
// and SaleBillCode come from the header. Returns the line's ID.
int64_t InsertSaleBillLine(int64_t saleId, const SaleBillHeader& h, const SaleBillLine& line);

}  // namespace CCustomerBLL
