// What the touch-screen till shows to be tapped: product categories (T_ProdType), product
// tiles (name, list price, picture) and the remarks a line can take.
//
// Pictures: BILLSETTING TOUCHPOSPIC "0" shows none; otherwise a product whose Img names a
// picture shows it. Img is taken as a file name in <home>/userPicFolder/ (any folder part is
// dropped and the name reduced to safe characters, so no product can point elsewhere); a
// missing file shows no picture. Remarks: the lines of SYSCONFIG TOUCHPOSREMARK (written
// joined with "\r\n"); its bare defaults "0" and "1" hold no remark.
//
// Reads never throw: a failed read is logged and gives an empty list. User-interface thread
// only.
#pragma once

#include <string>
#include <vector>

namespace CCustomerBLL {

struct TouchCategory {
  std::string typeId, name;
};
// Categories that hold an active product that can be sold here (no member-card product), by
// their order (SortID) and name.
std::vector<TouchCategory> TouchCategories();

struct TouchTile {
  std::string prodId, prodItemId;
  std::string name;     // "<name> <variant>"
  double price = 0;     // the list price (the customer's price applies once it is tapped)
  std::string picture;  // a readable file, "" none
};
inline constexpr int kTouchMaxTiles = 500;
// Active products of a category ("" every category), by code, at most max.
std::vector<TouchTile> TouchTiles(const std::string& typeId, int max = kTouchMaxTiles);

// The picture file of a product's Img value under the rule above ("" none).
std::string TouchPicture(const std::string& img);

std::vector<std::string> TouchRemarks();
// Keeps the remarks (empty ones dropped) as TOUCHPOSREMARK.
void SetTouchRemarks(const std::vector<std::string>& remarks);

}  // namespace CCustomerBLL
