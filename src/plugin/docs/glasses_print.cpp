/*
 * Reads what a printed sale bill shows of an eyeglass fitting: the prescription rows of a fitting
 * from T_GlassesHistory, each a JSON object read by member names that the client setting can
 * rename, and the fitting code from the bill's extension row.
 */
#include "docs/glasses_print.h"

#include <json/json.h>

#include <exception>
#include <vector>

#include "data/db_adapter.h"
#include "data/db_read.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// A missing member or a non-string value gives "", so a value stored as a JSON number prints
// empty.
std::string Member(const Json::Value& doc, const std::string& name) {
  const Json::Value& m = doc[name];
  return m.isString() ? m.asString() : std::string();
}

}  // namespace

std::string GetPJSettingByCode(const std::string& billCode) {
  if (billCode.empty()) return "";
  std::vector<std::string> names;
  CUtil::splitString(CUtil::GetVekClientINIVal("BILLSETTING", "PJSETTING_PRINT", kGlassPrintNames), '|',
                     names);
  std::vector<std::string> defaults;
  CUtil::splitString(kGlassPrintNames, '|', defaults);
  // Takes the setting's i-th name when it is present and not blank, else the default; the default
  // list has ten names, so the indices used below stay in range.
  auto name = [&](size_t i) {
    return i < names.size() && !CUtil::Trim(names[i]).empty() ? CUtil::Trim(names[i])
                                                               : defaults[i];
  };
  std::string text;
  try {
    CDbQuery q = Db().ExecQuery(
        "select GlassesInfo from T_GlassesHistory where BillCode=? And GlassesInfoType=? "
        "order by GlassesDate desc, CreateDate desc, ID asc",
        {billCode, kGlassPrescriptionSection});
    for (; !q.eof(); q.nextRow()) {
      Json::Value doc;
      // Unparsable or non-object rows are skipped and add no separator.
      if (!CJsonHelper::ParseJsonData(q.getStringField(0), doc) || !doc.isObject()) continue;
      auto v = [&](size_t i) { return Member(doc, name(i)); };
      if (!text.empty()) text += "\n";
      // Indices 1, 2, 3, 5 and 6 are sphere, cylinder, axis, ADD and PD in the default order, e.g.
      // "-2.00(球)/-0.50(柱)*90(轴位) ADD:1.00 PD:62".
      text += v(1) + "(球)/" + v(2) + "(柱)*" + v(3) + "(轴位) ADD:" + v(5) + " PD:" + v(6);
    }
  } catch (const std::exception& e) {
    // Lines already built are dropped; a failed read gives "".
    LogOpError("CCustomerBLL::GetPJSettingByCode", e);
    return "";
  }
  return text;
}

std::string GetSaleGlassesCode(const std::string& saleBillCode) {
  return Db().ExecForScalarStr("select Text18 from T_BillExtend where BillID=? limit 1",
                               {saleBillCode});
}

}  // namespace CCustomerBLL
