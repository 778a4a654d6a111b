/*
 * Keeps the T_BaseData rows of general entries, sizes (type 14), communication types (type 15) and
 * touch-screen remarks (type 12), and the customer categories in T_VipLevelSet. Writers catch
 * database errors, log them through LogError under an operation name, and report failure by a
 * false result, a msg text or an empty optional. Saves of general entries, sizes, communication
 * types and categories, and deletes of sizes and communication types, owe a change-file entry
 * through VekSync::Owe when WritesChangeFiles is true. GetDefaultLevelName and CountLevelUsers
 * call Db without a catch, so their errors reach the caller.
 */
#include "customer/base_data.h"

#include <exception>

#include "data/db_adapter.h"
#include "data/db_read.h"
#include "sync/change_files.h"
#include "sync/outbox.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace {

using namespace vek_cust_detail;

// A whole number written as decimal text (an optional sign, then digits only).
bool IsWholeNumber(const std::string& text) {
  // A lone sign leaves i at the size and is refused, as is "". "+12" and "-7" pass.
  size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (i >= text.size()) return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Sizes and communication types share one shape: a unique name within the type.
struct NamedType {
  int baseType;
  const char* typeText;
  // saveOp names the save in the log, and duplicateMsg is what the save returns in msg for a taken
  // name.
  const char* saveOp;
  const char* duplicateMsg;
  // countOthersSql leaves out the row being edited by ID, and countAllSql serves a new entry. Both
  // match the name exactly within the type.
  const char* countOthersSql;
  const char* countAllSql;
  const char* deleteSql;
};

// The type number appears in baseType, in typeText and in each SQL text, so a new number must be
// written in all of them.
constexpr NamedType kSize{
    14,
    "14",
    "SaveSize",
    "尺码名称已存在！",
    "select count(1) from T_BaseData where BaseType=14 AND ID != ? AND BaseName = ?;",
    "select count(1) from T_BaseData where BaseType=14 AND BaseName = ?;",
    "Delete from T_BaseData where BaseType=14 AND BaseName=?;"};

constexpr NamedType kCommType{
    15,
    "15",
    "SaveCommType",
    "沟通类型已存在！",
    "select count(1) from T_BaseData where BaseType=15 AND ID != ? AND BaseName = ?;",
    "select count(1) from T_BaseData where BaseType=15 AND BaseName = ?;",
    "Delete from T_BaseData where BaseType=15 AND BaseName=?;"};

// True when another entry of the type already has the name (the entry being edited,
// given by id, does not count).
bool NameTaken(const NamedType& t, const std::string& id, const std::string& name) {
  // With an id, an entry that keeps its own name is not a duplicate of itself.
  if (!id.empty()) return ReadInt(t.countOthersSql, {CUtil::ToInt(id), name}) > 0;
  return ReadInt(t.countAllSql, {name}) > 0;
}

bool DeleteNamed(const NamedType& t, const char* op, const std::string& name) {
  try {
    // This removes the rows outright, every row of the type with that name, whereas DeleteBase
    // only marks IsDelete.
    Db().ExecDML(t.deleteSql, {name});
    if (VekSync::WritesChangeFiles()) {
      const std::string type = t.typeText;
      // The change file names the deleted entry by name and type text.
      VekSync::Owe("MakeDelBaseData", {name, type});
    }
    return true;
  } catch (const std::exception& e) {
    LogError(op, e);
    return false;
  }
}

}  // namespace

namespace vek_cust_detail {

std::optional<CDbQuery> Query(const char* op, const std::string& sql, const DbParams& params) {
  try {
    // Turning the exception into nullopt lets callers tell a failed query from an empty result.
    return Db().ExecQuery(sql, params);
  } catch (const std::exception& e) {
    LogError(op, e);
    return std::nullopt;
  }
}

void LogError(const char* op, const std::exception& e) {
  CSuperLog::WriteLog(std::string("CCustomerBLL::") + op + ":Error +" + e.what(), 1, true);
}

}  // namespace vek_cust_detail

namespace CCustomerBLL {

// ---- General entries ----

std::optional<CDbQuery> GetAllBase(int baseType) {
  try {
    // Only rows not marked deleted are returned, oldest ID first.
    return Db().ExecQuery(
        "select * from T_BaseData where BaseType=?  And IsDelete=0 order by ID ASC;", {baseType});
  } catch (const std::exception& e) {
    CSuperLog::WriteLog("CppSQLite3Query  CCustomerBLL::GetAllBase(int nBaseType) ERROR", 1, true);
    LogError("GetAllBase", e);
    return std::nullopt;
  }
}

bool UpdateBase(const Json::Value& item) {
  try {
    const std::string name = CJsonHelper::AsText(item, "BaseName");
    const std::string searchCode = CJsonHelper::AsText(item, "SearchCode");
    const std::string typeText = CUtil::Trim(CJsonHelper::AsText(item, "BaseType"));
    const std::string typeName = CJsonHelper::AsText(item, "BaseTypeName");
    // A type that is not a whole number fails the save and returns false before any query runs.
    if (!IsWholeNumber(typeText)) throw std::invalid_argument("BaseType is not a number");
    const long long baseType = CUtil::ToInt(typeText);

    // The row is matched by name and type. An existing row gets only its SearchCode updated, and
    // BaseTypeName is written only when a row is inserted.
    if (ReadInt("select count(1) from T_BaseData where BaseName=? And BaseType=? ",
                {name, baseType}) > 0) {
      Db().ExecDML("update T_BaseData set SearchCode=? where BaseName=? AND BaseType=? ",
                   {searchCode, name, baseType});
    } else {
      Db().ExecDML(
          "insert into T_BaseData(BaseName,SearchCode,BaseType,BaseTypeName) values (?,?,?,?);",
          {name, searchCode, baseType, typeName});
    }
    if (VekSync::WritesChangeFiles()) {
      // The type is written from the parsed number, so "+14" goes out as "14".
      const std::string type = std::to_string(baseType);
      VekSync::Owe("MakeBaseData", {name, type});
    }
    return true;
  } catch (const std::exception& e) {
    CSuperLog::WriteLog("CCustomerBLL::UpdateBase(Json::Value jItem) ERROR", 1, true);
    LogError("UpdateBase", e);
    return false;
  }
}

bool DeleteBase(const std::string& id) {
  try {
    // This is a soft delete with no change file; GetAllBase hides such rows.
    Db().ExecDML("update T_BaseData set IsDelete=1 where ID=?", {id});
    return true;
  } catch (const std::exception& e) {
    LogError("DeleteBase", e);
    return false;
  }
}

// ---- Sizes ----

std::optional<CDbQuery> GetSizeList(const std::string& searchCode) {
  // An empty search code lists every size.
  if (!searchCode.empty())
    return Query("GetSizeList", "select * from T_BaseData where BaseType=14 AND SearchCode=? ",
                 {searchCode});
  return Query("GetSizeList", "select * from T_BaseData where BaseType=14 ", {});
}

bool SaveSize(const std::string& id, const std::string& name, const std::string& searchCode,
              std::string& msg) {
  try {
    // The duplicate check runs before any write, so a taken name leaves the table unchanged.
    if (NameTaken(kSize, id, name)) {
      msg = kSize.duplicateMsg;
      return false;
    }
    if (!id.empty()) {
      // BaseType=14 in the WHERE means an ID of another type updates nothing, yet the save still
      // returns true.
      Db().ExecDML("Update T_BaseData Set BaseName=?,SearchCode=? where ID=? And BaseType=14;",
                   {name, searchCode, CUtil::ToInt(id)});
    } else {
      Db().ExecDML(
          "INSERT INTO T_BaseData(BaseName,SearchCode,BaseType,BaseTypeName) VALUES "
          "(?,?,14,'尺码');",
          {name, searchCode});
    }
    // The change file carries the name as saved, which is the new name after a rename.
    if (VekSync::WritesChangeFiles())
      VekSync::Owe("MakeBaseData", {name, kSize.typeText});
    return true;
  } catch (const std::exception& e) {
    LogError(kSize.saveOp, e);
    msg = "保存失败！";
    return false;
  }
}

bool DeleteSize(const std::string& name) { return DeleteNamed(kSize, "DeleteSize", name); }

// ---- Communication types ----

std::optional<CDbQuery> GetCommTypeList() {
  // Unlike the size list, this list is ordered by ID.
  return Query("GetCommTypeList", "select * from T_BaseData where BaseType=15 order by ID ", {});
}

bool SaveCommType(const std::string& id, const std::string& name, std::string& msg) {
  try {
    if (NameTaken(kCommType, id, name)) {
      msg = kCommType.duplicateMsg;
      return false;
    }
    if (!id.empty()) {
      Db().ExecDML("Update T_BaseData Set BaseName=? where ID=? And BaseType=15;",
                   {name, CUtil::ToInt(id)});
    } else {
      Db().ExecDML(
          "INSERT INTO T_BaseData(BaseName,BaseType,BaseTypeName) VALUES (?,15,'沟通类型');",
          {name});
    }
    if (VekSync::WritesChangeFiles())
      VekSync::Owe("MakeBaseData", {name, kCommType.typeText});
    return true;
  } catch (const std::exception& e) {
    LogError(kCommType.saveOp, e);
    msg = "保存失败！";
    return false;
  }
}

bool DeleteCommType(const std::string& name) {
  return DeleteNamed(kCommType, "DeleteCommType", name);
}

// ---- Touch-screen remark items ----

std::optional<CDbQuery> GetTouchRemarkList() {
  return Query("GetTouchRemarkList", "select * from T_BaseData where BaseType=12 ", {});
}

bool SaveTouchRemark(int id, const std::string& typeName, const std::string& name,
                     const std::string& searchCode) {
  try {
    // An id of 0 or less inserts a new row; a positive id updates that row.
    if (id > 0) {
      Db().ExecDML(
          "Update T_BaseData Set BaseTypeName=?,BaseName=?,SearchCode=? where BaseType=12 AND "
          "ID=? ",
          {typeName, name, searchCode, id});
    } else {
      Db().ExecDML(
          "Insert into T_BaseData(BaseTypeName,BaseName,SearchCode,BaseType) "
          "values(?,?,?,12);",
          {typeName, name, searchCode});
    }
    // The touch screen shows its remark items under one category name.
    Db().ExecDML("Update T_BaseData Set BaseTypeName=? where BaseType=12 ", {typeName});
    return true;
  } catch (const std::exception& e) {
    LogError("SaveTouchRemark", e);
    return false;
  }
}

bool DeleteTouchRemark(int id) {
  try {
    Db().ExecDML("Delete from T_BaseData where BaseType=12 AND ID=? ", {id});
    return true;
  } catch (const std::exception& e) {
    LogError("DeleteTouchRemark", e);
    return false;
  }
}

// ---- Customer categories ----

std::optional<CDbQuery> GetCustLevels() {
  return Query("GetCustLevels", "select * from T_VipLevelSet where LevelType=1;", {});
}

std::string GetDefaultLevelName() {
  // limit 1 has no order by, so the database decides which type-1 category comes first. Errors are
  // thrown here rather than logged.
  return Db().ExecForScalarStr("select LevelName from T_VipLevelSet where LevelType=1 limit 1;");
}

bool SaveCustLevel(const std::string& id, const std::string& name, const std::string& discount,
                   const std::string& status, const std::string& levelType) {
  try {
    // The search code is derived from the name, so a rename refreshes it.
    const std::string searchCode = CUtil::GetFirstLetter(name);
    const long long type = CUtil::ToInt(levelType);
    long long levelId = CUtil::ToInt(id);
    // A name that exists in the type names that category: saving under it updates it.
    const int64_t existing = ReadInt(
        "select ID from T_VipLevelSet where LevelName=? And LevelType=? limit 1;", {name, type});
    // A name already held by another category in the type redirects the save to that row. Editing
    // ID 3 to the name of ID 5 updates row 5 and leaves row 3 unchanged, and a new category with a
    // taken name updates the old row instead of inserting.
    if (existing > 0 && existing != levelId) levelId = existing;

    if (levelId > 0) {
      Db().ExecDML(
          "Update T_VipLevelSet Set LevelName=?,SearchCode=?,Discount=?,Status=? where ID=?",
          {name, searchCode, Money(CUtil::ToDouble(discount)), CUtil::ToInt(status), levelId});
      // Customers keep the category by ID and show it by name.
      Db().ExecDML("Update T_Customer Set VipTypeName=? where VipTypeID=? ",
                   {name, std::to_string(levelId)});
    } else {
      Db().ExecDML(
          "insert into T_VipLevelSet(LevelName,SearchCode,Discount,Status,LevelType) "
          "values(?,?,?,?,?);",
          {name, searchCode, Money(CUtil::ToDouble(discount)), CUtil::ToInt(status), type});
    }
    if (VekSync::WritesChangeFiles())
      VekSync::Owe("MakeCustTypeFile", {name});
    return true;
  } catch (const std::exception& e) {
    LogError("SaveCustLevel", e);
    return false;
  }
}

bool SetLevelCardStatus(const std::string& status, const std::string& levelName) {
  try {
    // Only cards whose CardNo equals their CustCode, and whose customer has this category name,
    // are changed.
    Db().ExecDML(
        "Update T_VipCard set Status=? where (CardNo=CustCode) AND T_VipCard.CustCode=(select "
        "CustCode from T_Customer where T_Customer.CustCode = T_VipCard.CustCode And "
        "T_Customer.VipTypeName=?); ",
        {CUtil::ToInt(status), levelName});
    return true;
  } catch (const std::exception& e) {
    CSuperLog::WriteLog("CCustomerBLL::UpdateVipCartStatus error", 1, true);
    LogError("SetLevelCardStatus", e);
    return false;
  }
}

int CountLevelUsers(const std::string& levelName) {
  // Only type-1 customers are counted, matched by category name.
  return Db().ExecForScalarInt(
      "select count(*) from T_Customer where CustType=1 and VipTypeName=?; ", {levelName});
}

bool DeleteCustLevel(const std::string& id, std::string& msg) {
  try {
    const std::string name =
        ReadText("select LevelName from T_VipLevelSet where ID=?;", {CUtil::ToInt(id)});
    // An unknown ID gives an empty name and skips the usage check, so the delete runs and removes
    // nothing.
    if (!name.empty() &&
        ReadInt("select count(*) from T_Customer where CustType=1 and VipTypeName=?; ", {name}) >
            0) {
      msg = "客户类别已使用，不能删除！";
      return false;
    }
    // The ID text goes through ToInt again for the delete.
    Db().ExecDML("Delete from T_VipLevelSet where ID=?;", {CUtil::ToInt(id)});
    return true;
  } catch (const std::exception& e) {
    LogError("DeleteCustLevel", e);
    msg = "删除失败！";
    return false;
  }
}

}  // namespace CCustomerBLL
