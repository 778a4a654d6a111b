#include "touchpos/touch_catalog.h"

#include <exception>
#include <filesystem>

#include "data/db_read.h"
#include "sales/product_lookup.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {
// Products the till can sell from a tile: active, not a member card.
const char kSellable[] = "v.Status='1' and (v.TypeFlag & ?)=0 ";
}  // namespace

// Only active categories holding at least one sellable product are listed, sorted by their sort
// number and then by name.
std::vector<TouchCategory> TouchCategories() {
  std::vector<TouchCategory> out;
  try {
    CDbQuery q = Db().ExecQuery(
        std::string("select t.ProdTypeID,t.ProdTypeName from T_ProdType t where t.Status=1 and "
                    "exists (select 1 from V_PRODLISTEX v where v.TypeID=t.ProdTypeID and ") +
            kSellable + ") order by t.SortID,t.ProdTypeName",
        {kProdCardBits});
    for (; !q.eof(); q.nextRow()) out.push_back({q.getStringField(0), q.getStringField(1)});
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::TouchCategories", e);
    // A failure midway returns an empty list, not a partial one.
    out.clear();
  }
  return out;
}

std::vector<TouchTile> TouchTiles(const std::string& typeId, int max) {
  std::vector<TouchTile> out;
  // Pictures are on by default; only the value "0" turns them off.
  const bool pictures = CUtil::GetVekClientINIVal("BILLSETTING", "TOUCHPOSPIC", "1") != "0";
  try {
    const bool all = typeId.empty();
    // The parameters must follow the placeholders in order: card bits, then the type when
    // filtering, then the limit.
    DbParams params{kProdCardBits};
    if (!all) params.push_back(typeId);
    params.push_back(max);
    CDbQuery q = Db().ExecQuery(
        std::string("select v.ProdID,v.ProdItemID,v.ProdName,v.SKUVal,v.SalePrice,v.Img "
                    "from V_PRODLISTEX v where ") +
            kSellable + (all ? "" : "and v.TypeID=? ") +
            "order by v.ProdCode,v.ProdItemCode limit ?",
        params);
    for (; !q.eof(); q.nextRow()) {
      TouchTile t;
      t.prodId = q.getStringField(0);
      t.prodItemId = q.getStringField(1);
      const std::string sku = q.getStringField(3);
      // A product "Tea" with SKU "L" shows as "Tea L"; without a SKU, the name alone.
      t.name = q.getStringField(2) + (sku.empty() ? "" : " " + sku);
      t.price = q.getFloatField(4);
      if (pictures) t.picture = TouchPicture(q.getStringField(5));
      out.push_back(std::move(t));
    }
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::TouchTiles", e);
    out.clear();
  }
  return out;
}

std::string TouchPicture(const std::string& img) {
  const std::string trimmed = CUtil::Trim(img);
  if (trimmed.empty()) return "";
  // Only the file name is kept: filename() drops the directories, and the backslash step handles a
  // Windows path, so "C:\pics\a.jpg" gives "a.jpg", which is looked up directly in userPicFolder.
  std::string name = std::filesystem::path(trimmed).filename().string();
  const size_t slash = name.find_last_of('\\');  // a Windows path kept in the data
  if (slash != std::string::npos) name = name.substr(slash + 1);
  name = CUtil::SafeFileName(name);
  if (name.empty() || name == "." || name == "..") return "";
  const std::string path = CUtil::GetCurrentPath() + "/userPicFolder/" + name;
  std::error_code ec;
  // A picture whose file is missing gives "", as does any filesystem error.
  return std::filesystem::is_regular_file(path, ec) ? path : "";
}

std::vector<std::string> TouchRemarks() {
  const std::string value = CUtil::GetVekClientINIVal("SYSCONFIG", "TOUCHPOSREMARK", "1");
  std::vector<std::string> out;
  // "0" and the default "1" both mean that no remark list is set.
  if (value == "0" || value == "1") return out;
  size_t start = 0;
  // The <= lets the text after the last newline be read as well; blank lines are skipped.
  while (start <= value.size()) {
    size_t end = value.find('\n', start);
    if (end == std::string::npos) end = value.size();
    const std::string line = CUtil::Trim(value.substr(start, end - start));
    if (!line.empty()) out.push_back(line);
    start = end + 1;
  }
  return out;
}

void SetTouchRemarks(const std::vector<std::string>& remarks) {
  std::string joined;
  for (const std::string& r : remarks) {
    const std::string line = CUtil::Trim(r);
    if (line.empty()) continue;
    // Blank remarks are dropped; an all-blank list stores an empty value, which TouchRemarks reads
    // back as no remarks.
    joined += (joined.empty() ? "" : "\r\n") + line;
  }
  CUtil::SetVekClientINIVal("SYSCONFIG", "TOUCHPOSREMARK", joined);
}

}  // namespace CCustomerBLL
