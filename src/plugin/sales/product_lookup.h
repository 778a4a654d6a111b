// Finding the product a shop assistant types or scans, shared by the sale bill editor and
// the till. A typed text is normalised first (full-width letters and digits become ASCII,
// every space goes), then looked up in this order, the first step with a hit deciding:
//
//  1. a text of 13 or more characters is read as a scale barcode by SYSCONFIG DZCCODE
//     (CUtil::DecodeScaleBarcode): when its product code finds a product (steps 2-4), the
//     weight is the quantity; otherwise the whole text goes on as an ordinary code;
//  2. the code of a product item (T_ProdItem.ProdItemCode) or of a product (T_Prod.ProdCode,
//     all its active items), exactly as typed (indexed);
//  3. the same without regard to case, and the ERP codes of items and products;
//  4. a serial number (T_ProdIMEI.IMEINO): its product item, and whether it was sold;
//  5. the remarks, as the till has always widened its search ("...X", "...X,...",
//     "...X，...", "...X ...").
// Only active products (Status 1) are found; oneClass limits to products with TypeFlag bit
// 4. Reads throw SQLite::Exception (logged by the adapter); callers catch at their edge.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CCustomerBLL {

// What a sale line needs to know of a product item (prodItemId "" for a product without
// items). Prices are the item's (the product's when it has no items).
struct ProdFacts {
  std::string prodId, prodItemId;
  std::string prodCode, itemCode, erpCode, prodName, skuVal, searchCode;
  std::string unitId, unitName, typeId, typeName, styleName, remark;
  int64_t typeFlag = 0;
  bool isImei = false;  // sold by serial number
  double salePrice = 0, wholeSalePrice = 0, inPrice = 0, costPrice = 0, lowSalePrice = 0;
  double curStock = 0;

  // A member-card product (TypeFlag bits 256, 512, 1024, 8192, 16384): keeps no stock and
  // is sold with a card number.
  bool IsCard() const;
  // Keeps no stock: card products and services (TypeFlag bit 16).
  bool KeepsNoStock() const;
  // "<name> <variant>" (规格) as lines show it.
  std::string DisplayName() const;
};

// Card bits of TypeFlag.
inline constexpr int64_t kProdCardBits = 256 | 512 | 1024 | 8192 | 16384;
inline constexpr int64_t kProdServiceBit = 16;

// Full-width forms to ASCII (Unicode NFKC) and every kind of space removed.
std::string NormalizeScanCode(const std::string& text);

struct ProdLookup {
  std::string code;             // the normalised text
  std::vector<ProdFacts> hits;  // several: the user chooses
  bool scale = false;           // found through a scale barcode
  double scaleQuantity = 0;     // its weight, three decimals
  std::string serial;           // found through this serial number
  bool serialSold = false;      // the serial number is on a sale bill already
};

ProdLookup FindProductsByCode(const std::string& typed, bool oneClass = false);

// Products whose name, search code or code contains the text (for typing a name), at most
// max of them, by code.
std::vector<ProdFacts> SearchProducts(const std::string& text, int max = 50);

// The facts of one product item; false when it does not exist.
bool GetProdFacts(const std::string& prodId, const std::string& prodItemId, ProdFacts& out);

// The units a product is sold in: the base unit (coefficient 1) first, then its further
// units (T_MultiUnit) by ExRate. Ids are T_Unit.UnitID.
struct ProdUnit {
  std::string unitId, unitName;
  double coefficient = 1;
  double salePrice = 0, wholeSalePrice = 0;  // of the further unit; 0: base price x rate
};
std::vector<ProdUnit> GetProdUnits(const ProdFacts& prod);

// True when the serial number is on a sale bill other than billCode.
bool SerialSold(const std::string& serial, const std::string& billCode = "");

}  // namespace CCustomerBLL
