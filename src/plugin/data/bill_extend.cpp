/*
 * Reads and writes a bill's extension values. T_BillExtendSet describes the fields of each bill
 * type, grouped by PageType. T_BillExtend holds one value row per BillID, and T_BillListExtend one
 * row per bill line. Reading builds JSON arrays of field elements with default values, then
 * overlays the bill's row and its fee receipts. Saving checks a document made of the Text, Date,
 * Fee and User arrays, turns its elements into column names and parameters, and replaces the
 * bill's row.
 */
#include "data/bill_extend.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "data/db_read.h"
#include "data/vocabulary.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace CVekDataCommon {

namespace {

// Set used when a bill type has no field rows of its own.
constexpr const char* kDefaultSet = "默认设置";
constexpr const char* kGroups[] = {"Text", "Date", "Fee", "User"};
// Members of a field element; all of them are text when present.
constexpr const char* kElementMembers[] = {"FieldKey", "DataType", "Caption",    "DecimalDot",
                                           "IsFee",    "Value",    "AccoutName", "IsShow"};
// Columns of T_BillExtend that are not value columns a document may fill.
constexpr const char* kFixedColumns[] = {"ID", "BillID", "CreateDate", "LastUpdateDate"};

// ASCII-only lowering, used to compare column names without regard to case.
std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// True when key names a value column of T_BillExtend (so it may stand in SQL text).
bool IsValueColumn(const std::string& key) {
  if (key.empty()) return false;
  for (char c : key)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  for (const char* fixed : kFixedColumns)
    if (Lower(key) == Lower(fixed)) return false;
  return Db().HasColumn("T_BillExtend", key);
}

// A missing or non-text member gives def.
std::string Member(const Json::Value& element, const char* name, const std::string& def = "") {
  const Json::Value& v = element[name];
  return v.isString() ? v.asString() : def;
}

// Pages 2 and 4 show as date and user whatever the stored DataType. The default value follows the
// stored DataType number: 2 gives "0.00", 4 gives "0", 3 the current time, others "".
Json::Value FieldElement(CDbQuery& row) {
  const int page = row.getIntField("PageType");
  const std::string dataType = row.getStringField("DataType");
  Json::Value e(Json::objectValue);
  e["FieldKey"] = row.getStringField("FieldKey");
  e["DataType"] = page == 2 ? "日期" : page == 4 ? "用户" : dataType;
  e["Caption"] = row.getStringField("Caption");
  e["DecimalDot"] = row.getStringField("DecimalDot");
  e["IsFee"] = row.getStringField("IsFee");
  switch (CUtil::ToInt(dataType)) {
    case 2:
      e["Value"] = "0.00";
      break;
    case 4:
      e["Value"] = "0";
      break;
    case 3:
      e["Value"] = CUtil::GetCurDateTimeString(0);
      break;
    default:
      e["Value"] = "";
      break;
  }
  e["AccoutName"] = "";
  e["IsShow"] = row.getStringField("IsShow");
  return e;
}

// Takes the query by value and walks it to its end.
void AppendRows(CDbQuery q, Json::Value& fields) {
  for (; !q.eof(); q.nextRow()) fields.append(FieldElement(q));
}

// Currency elements are plain text, not fees, and hidden (IsShow "0").
Json::Value CurrencyElement(const char* key, const char* dataType, const char* caption,
                            const std::string& value) {
  Json::Value e(Json::objectValue);
  e["FieldKey"] = key;
  e["DataType"] = dataType;
  e["Caption"] = caption;
  e["DecimalDot"] = "";
  e["IsFee"] = "0";
  e["Value"] = value;
  e["AccoutName"] = "";
  e["IsShow"] = "0";
  return e;
}

// Checks the shape of a document; "" when it may be saved, else the reason.
std::string CheckDocument(const Json::Value& doc) {
  if (!doc.isObject()) return "扩展字段数据不是JSON对象！";
  bool anyGroup = false;
  for (const char* g : kGroups) {
    if (!doc.isMember(g)) continue;
    if (!doc[g].isArray()) return std::string("扩展字段[") + g + "]不是数组！";
    anyGroup = true;
  }
  if (!anyGroup) return "扩展字段数据缺少Text、Date、Fee、User数组！";
  return "";
}

// The group's elements with the bill's values; throws like ExecQuery.
Json::Value ExtendFields(const std::string& billId, const std::string& billType, int pageType) {
  Json::Value fields(Json::arrayValue);
  // pageType 0 reads every group of the type.
  if (pageType == 0)
    AppendRows(Db().ExecQuery("select * from T_BillExtendSet where BillType =?;", {billType}),
               fields);
  else
    AppendRows(Db().ExecQuery("select * from T_BillExtendSet where BillType =? And PageType = ?;",
                              {billType, pageType}),
               fields);
  if (fields.empty()) {
    // A kind without rows of its own shows the shown rows of the default set (all groups
    // for pageType 0).
    if (pageType == 0)
      AppendRows(Db().ExecQuery("select * from T_BillExtendSet where BillType =? AND IsShow=1;",
                                {kDefaultSet}),
                 fields);
    else
      AppendRows(Db().ExecQuery("select * from T_BillExtendSet where BillType =? AND IsShow=1 "
                                "AND PageType = ?;",
                                {kDefaultSet, pageType}),
                 fields);
  }
  // Values are overlaid only when fields exist and a bill is named; otherwise the defaults stand.
  if (!fields.empty() && !billId.empty()) {
    CDbQuery row = Db().ExecQuery("select * from T_BillExtend where BillID = ? limit 1;", {billId});
    if (!row.eof())
      for (Json::Value& e : fields) {
        // A FieldKey with no matching column keeps its default value.
        const int col = row.fieldIndex(e["FieldKey"].asString());
        if (col >= 0) e["Value"] = row.getStringField(col);
      }
    row.finalize();
    // Fee receipt lines of the bill, joined on BillCode, so each row carries both tables' columns.
    CDbQuery fees = Db().ExecQuery(
        "select * from T_BillExtend a inner join T_Receipts b on a.BillID=b.BillCode where "
        "a.BillID = ? And b.BillType=?;",
        {billId, kRecLineFee});
    for (; !fees.eof(); fees.nextRow()) {
      const std::string project = fees.getStringField("ProjectName");
      // A receipt fills the first element whose Caption equals its ProjectName, value and account;
      // receipts with no matching caption are ignored.
      for (Json::Value& e : fields) {
        if (e["Caption"].asString() != project) continue;
        const int col = fees.fieldIndex(e["FieldKey"].asString());
        if (col >= 0) e["Value"] = fees.getStringField(col);
        e["AccoutName"] = fees.getStringField("AccountName");
        break;
      }
    }
  }
  return fields;
}

}  // namespace

// "" when any read throws.
std::string GetBillExtend(const std::string& billId, const std::string& billType, int pageType) {
  try {
    return CJsonHelper::JsonValue2CString(ExtendFields(billId, billType, pageType));
  } catch (const std::exception& e) {
    LogOpError("CVekDataCommon::GetBillExtend", e);
    return "";
  }
}

bool GetExtendOtherInfo(const std::string& billId, std::string& curId, std::string& curName,
                        std::string& exRate) {
  // The base currency is set first, so a bill without a row, or with an empty CurID, reports it.
  curId = kBaseCurID;
  curName = kBaseCurName;
  exRate = kBaseExRate;
  try {
    CDbQuery q = Db().ExecQuery(
        "select CurID,CurName,ExRate from T_BillExtend where BillID = ? limit 1;", {billId});
    if (!q.eof() && !q.getStringField("CurID").empty()) {
      curId = q.getStringField("CurID");
      curName = q.getStringField("CurName");
      exRate = q.getStringField("ExRate");
    }
    return true;
  } catch (const std::exception& e) {
    LogOpError("CVekDataCommon::GetExtendOtherInfo", e);
    return false;
  }
}

bool GetBillExtendDoc(const std::string& billType, const std::string& billId, Json::Value& doc) {
  doc = Json::Value(Json::objectValue);
  // Only the first three groups are loaded; the User group is not part of this document.
  const std::pair<int, const char*> groups[] = {{1, "Text"}, {2, "Date"}, {3, "Fee"}};
  // The groups as values: every member is text, so printing and parsing them again would
  // give the same document.
  try {
    for (const auto& [page, name] : groups) doc[name] = ExtendFields(billId, billType, page);
  } catch (const std::exception& e) {
    LogOpError("CVekDataCommon::GetBillExtend", e);
    return false;
  }
  // For the listed kinds, the currency values are appended to Text as three hidden elements.
  if (std::string("销售单 进货单 销售订单 采购订单").find(billType) != std::string::npos) {
    std::string curId, curName, exRate;
    if (!GetExtendOtherInfo(billId, curId, curName, exRate)) return false;
    doc["Text"].append(CurrencyElement("CurID", "文本", "ID", curId));
    doc["Text"].append(CurrencyElement("CurName", "文本", "币别", curName));
    doc["Text"].append(CurrencyElement("ExRate", "小数", "汇率", exRate));
  }
  return true;
}

// Works on copies and writes them back only on success, so a refused group leaves the columns of
// earlier groups as they were. Elements without a FieldKey are skipped. Duplicates are checked,
// without regard to case, against every column gathered so far, across groups. For example, a
// second element that is not an object gives "扩展字段第2项不是对象！".
bool DealJsonToSql(const Json::Value& group, std::vector<std::string>& columns, DbParams& values,
                   std::string& msg) {
  // A group absent from the document reads as null and adds nothing.
  if (group.isNull()) return true;
  if (!group.isArray()) {
    msg = "扩展字段数据不是数组！";
    return false;
  }
  std::vector<std::string> cols = columns;
  DbParams vals = values;
  for (Json::ArrayIndex i = 0; i < group.size(); ++i) {
    const Json::Value& e = group[i];
    const std::string pos = "第" + std::to_string(i + 1) + "项";
    if (!e.isObject()) {
      msg = "扩展字段" + pos + "不是对象！";
      return false;
    }
    for (const char* m : kElementMembers)
      if (e.isMember(m) && !e[m].isString()) {
        msg = "扩展字段" + pos + "的" + m + "不是文本！";
        return false;
      }
    const std::string key = Member(e, "FieldKey");
    if (key.empty()) continue;
    if (!IsValueColumn(key)) {
      msg = "扩展字段[" + key + "]不存在！";
      return false;
    }
    if (std::any_of(cols.begin(), cols.end(),
                    [&](const std::string& c) { return Lower(c) == Lower(key); })) {
      msg = "扩展字段[" + key + "]重复！";
      return false;
    }
    cols.push_back(key);
    const std::string value = Member(e, "Value");
    // Decimal values are bound as numbers through LineNum; every other type is bound as text.
    if (Member(e, "DataType", "文本") == "小数")
      vals.push_back(LineNum(CUtil::ToDouble(value)));
    else
      vals.push_back(value);
  }
  columns = std::move(cols);
  values = std::move(vals);
  return true;
}

// Rejects an empty id. Checks the whole document before anything is deleted, so a refusal writes
// nothing.
bool SaveBillExtendRow(const std::string& billId, const Json::Value& doc, std::string& msg) {
  constexpr const char* kOp = "CVekDataCommon::SaveBillExtend";
  msg.clear();
  if (billId.empty()) {
    msg = "单据号为空，不能保存扩展字段！";
    LogOpError(kOp, msg);
    return false;
  }
  std::vector<std::string> columns;
  // The first two parameters match the fixed BillID and CreateDate placeholders of the insert
  // below.
  DbParams values{billId, CUtil::GetCurDateTimeString(1)};
  msg = CheckDocument(doc);
  if (msg.empty())
    for (const char* g : kGroups)
      if (!DealJsonToSql(doc[g], columns, values, msg)) break;
  if (!msg.empty()) {
    LogOpError(kOp, msg);
    return false;
  }
  // Delete then insert replaces the row. A document with no keyed elements still leaves a row
  // holding only BillID and CreateDate.
  Db().ExecDML("Delete from T_BillExtend where BillID=?", {billId});
  std::string sql = "Insert into T_BillExtend(BillID,CreateDate";
  for (const std::string& c : columns) sql += "," + c;
  sql += ") values (?,?";
  for (size_t i = 0; i < columns.size(); ++i) sql += ",?";
  sql += ")";
  // An insert failure is logged, then rethrown to the caller after the delete has already run.
  try {
    Db().ExecDML(sql, values);
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string(kOp) + ":Save Failed! " + e.what(), 1, true);
    throw;
  }
  return true;
}

void DeleteBillExtendRows(const std::string& billId) {
  if (billId.empty()) return;  // an empty key would match unrelated rows
  Db().ExecDML("Delete from  T_BillListExtend where BillID=?;", {billId});
  Db().ExecDML("Delete from  T_BillExtend where BillID=?;", {billId});
}

bool DeleteBillListEx(const std::string& billId) {
  // An empty id is taken as nothing to delete.
  if (billId.empty()) return true;
  try {
    Db().ExecDML("delete from T_BillListExtend where BillID=?", {billId});
    return true;
  } catch (const std::exception& e) {
    LogOpError("CVekDataCommon::DeleteBillListEx", e);
    return false;
  }
}

// The line must be a flat object; a nested member refuses the whole line.
bool SaveBillListEx(const std::string& billId, int64_t billItemId, const Json::Value& line) {
  constexpr const char* kOp = "CVekDataCommon::SaveBillListEx";
  if (!line.isObject()) {
    LogOpError(kOp, std::string("line is not an object"));
    return false;
  }
  for (const std::string& name : line.getMemberNames())
    if (line[name].isObject() || line[name].isArray()) {
      LogOpError(kOp, "member " + name + " is not a text or number");
      return false;
    }
  try {
    const std::string now = CUtil::GetCurDateTimeString(1);
    auto text = [&](const char* name, const std::string& def = "") {
      return line.isMember(name) ? CJsonHelper::AsText(line, name) : def;
    };
    auto number = [&](const char* name) { return LineNum(CUtil::ToDouble(text(name))); };
    const std::string key = text("BillListExID");
    const std::string unitName = text("SecUnitName");
    // The unit is looked up by name first; the given SecUnitID is used only when no unit has that
    // name.
    std::string unitId = ReadText("select UnitID from T_Unit where UnitName=?;", {unitName});
    if (unitId.empty()) unitId = text("SecUnitID");
    // A missing BillListExID gets a millisecond time as its key. The parameters follow the 30
    // columns below: 3 keys, 8 SKU values, 8 sale values, 2 unit values, 5 numbers, 2 dates and 2
    // timestamps.
    DbParams v{key.empty() ? CUtil::GetMiliSecondTime() : key, billId, billItemId};
    for (int i = 0; i < 8; ++i) v.push_back(text(("SKUVal" + std::to_string(i)).c_str()));
    for (int i = 0; i < 8; ++i) v.push_back(text(("SaleVal" + std::to_string(i)).c_str()));
    v.push_back(unitId);
    v.push_back(unitName);
    for (const char* n : {"SecCount", "SecPrice", "AddAmount", "FreeAmount", "LeaveAmount"})
      v.push_back(number(n));
    for (const char* n : {"StartDate", "EndDate"}) {
      const std::string d = text(n);
      // A missing or empty date becomes the current time.
      v.push_back(d.empty() ? now : d);
    }
    v.push_back(now);
    v.push_back(now);
    Db().ExecDML(
        "Insert into T_BillListExtend(BillListExID,BillID,BillItemID,SKUVal0,SKUVal1,SKUVal2,"
        "SKUVal3,SKUVal4,SKUVal5,SKUVal6,SKUVal7,SaleVal0,SaleVal1,SaleVal2,SaleVal3,SaleVal4,"
        "SaleVal5,SaleVal6,SaleVal7,SecUnitID,SecUnitName,SecCount,SecPrice,AddAmount,"
        "FreeAmount,LeaveAmount,StartDate,EndDate,CreateDate,LastUpdateDate)"
        "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        v);
    return true;
  } catch (const std::exception& e) {
    LogOpError(kOp, e);
    return false;
  }
}

}  // namespace CVekDataCommon
