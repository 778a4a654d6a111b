// Shop settings, identifiers, the operation log, warnings and the mobile queue.
#include "data/settings.h"

#include <cstdio>

#include "data/db_read.h"
#include "data/suite_secret.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace CVekDataCommon {

namespace {

const char kSettingSection[] = "S_SysSetting";

// The configuration file keeps one trimmed line per key, so a value with line breaks or
// outer spaces cannot be cached faithfully; it is cached as "" and, since an empty cached
// value is never served, always read from the table.
std::string CacheForm(const std::string& value) {
  if (value.find_first_of("\r\n") != std::string::npos) return "";
  if (CUtil::Trim(value) != value) return "";
  return value;
}

}  // namespace

int SetSysSetting(CDBAdapter& db, const std::string& key, const std::string& value,
                  const std::string& /*unused*/) {
  try {
    int count = db.ExecForScalarInt("SELECT COUNT(*)  FROM  S_SysSetting  WHERE SetType=? ", {key});
    if (count > 0) {
      db.ExecDML("UPDATE S_SysSetting SET SetVal=? WHERE SetType=? ", {value, key});
    } else {
      db.ExecDML("INSERT INTO  S_SysSetting (SetType,SetVal) VALUES (? ,? )", {key, value});
    }
  } catch (const SQLite::Exception&) {
    return 0;  // logged by ExecDML; the cache keeps matching the table
  }
  if (!CUtil::SetVekClientINIVal(kSettingSection, key, CacheForm(value)))
    CSuperLog::WriteLog("CDBAdapter::SetSysSetting:Error +cache not written: " + key, 1, true);
  return 1;
}

std::string GetSysSetting(CDBAdapter& db, const std::string& key, const std::string& def,
                          int forceDatabase) {
  std::string cached = CUtil::GetVekClientINIVal(kSettingSection, key, "");
  if (!cached.empty() && forceDatabase == 0) return cached;

  std::string value = def;
  CDbQuery q = db.ExecQuery("SELECT SetVal FROM S_SysSetting WHERE SetType=? ", {key});
  if (!q.eof()) {
    value = q.getStringField(0, "");
    CUtil::SetVekClientINIVal(kSettingSection, key, CacheForm(value));
  }
  return value;
}

int SetDefaultReport(CDBAdapter& db, const std::string& reportKey, const std::string& reportName) {
  return SetSysSetting(db, "DEFTRPT_" + reportKey, reportName);
}

std::string GetDefaultReport(CDBAdapter& db, const std::string& reportKey, int forceDatabase) {
  return GetSysSetting(db, "DEFTRPT_" + reportKey, "", forceDatabase);
}

int64_t GetMaxID(CDBAdapter& db, const std::string& table) {
  if (table.empty()) return 0;
  // The name goes into the statement text, so it must be a table of the schema.
  const std::string name = db.SchemaTableName(table);
  if (name.empty()) {
    CSuperLog::WriteLog("CDBAdapter::GetMaxID:Error +no table " + table, 1, true);
    return 0;
  }
  if (db.HasTable("sqlite_sequence") &&
      db.ExecForScalarInt("select count(1) from sqlite_sequence where name=?; ", {name}) > 0)
    return db.ExecForScalarInt64("select Max(seq) from sqlite_sequence where name=?; ", {name});
  return db.ExecForScalarInt64("select Max(ID) from " + name + " ");
}

void AddLog(CDBAdapter& db, const std::string& modelName, const std::string& funcName,
            const std::string& operateType, const std::string& remark, const std::string& userName,
            int userId) {
  const std::string now = CUtil::GetCurDateTimeString(1);
  std::string user = userName;
  if (userId <= 0) {
    const std::string id = CUtil::GetMemoryValue("_CURUSERID");
    if (!id.empty()) userId = static_cast<int>(CUtil::ToInt(id));
    user = CUtil::GetMemoryValue("_CURUSERNAME") + "@" + CUtil::GetLocalIP();
  }
  db.ExecDML(
      "INSERT INTO T_Log(ModelName,FuncName,OperateType, OperateDate,OperateRemark,UserID,"
      "UserName, IsDeleted,CreateDate) VALUES  (?,?,?, ?,?,?,?, ?,?);",
      {modelName, funcName, operateType, now, remark, userId, user, 0, now});
  if (CUtil::GetMemoryValue("_ISCLIENT") == "1") {
    CSuperLog::WriteLog("分机操作日志: " + modelName + " " + funcName + " " + operateType + " " +
                            now + " " + remark + " " + user,
                        1, true);
  }
}

int64_t AddWarning(CDBAdapter& db, int mode, int frmType, const std::string& custId,
                   const std::string& frmCode, const std::string& content,
                   const std::string& baseDate) {
  auto base = CUtil::CString2COleDateTime(baseDate, 0);
  if (!base) {
    CSuperLog::WriteLog("CDBAdapter::AddWarning:Error +not a date: " + baseDate, 1, true);
    return 0;
  }
  std::chrono::sys_days baseDay = std::chrono::floor<std::chrono::days>(*base);
  VekDateTime when = baseDay;
  if (mode == 0) {
    when = CUtil::AddDays(baseDay, 1);
  } else if (mode == 2) {
    // Yearly: the base date's month and day in the current year; when that day has
    // passed, 365 days later. 29 February falls on the 28th in other years.
    const std::chrono::year_month_day b{baseDay};
    const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(CUtil::Now())};
    std::chrono::year_month_day ymd{today.year(), b.month(), b.day()};
    if (!ymd.ok())
      ymd = std::chrono::year_month_day_last{today.year(), b.month() / std::chrono::last};
    when = std::chrono::sys_days{ymd};
    if (ymd.month() < today.month() || (ymd.month() == today.month() && ymd.day() < today.day()))
      when = CUtil::AddDays(when, 365);
  }
  const std::string frmTypeText = std::to_string(frmType);  // stored as it was written: quoted
  db.ExecDML(
      "INSERT INTO T_Warning(FrmType,CustID,FrmCode,WarningContent,WarningDate,CreateDate)"
      "VALUES (?,?,?,?,?,?)",
      {frmTypeText, custId, frmCode, content, CUtil::COleDateTime2CString(when, 0),
       CUtil::GetCurDateTimeString(1)});
  return GetMaxID(db, "T_Warning");
}

void DeleteWarning(CDBAdapter& db, int frmType, const std::string& frmCode) {
  db.ExecDML("DELETE FROM T_Warning WHERE FrmType=? AND FrmCode=?;",
             {std::to_string(frmType), frmCode});
}

void AddMobSyncRow(CDBAdapter& db, const std::string& dataType, const std::string& billCode,
                   int isDel) {
  if (CUtil::GetMemoryValue("_MOBDATASTATUS") != "1") return;
  if (CUtil::GetMemoryValue("_ISCLIENT") == "1") return;
  if (dataType.empty() || billCode.empty()) return;
  // A failed look-up fails the caller: read as "not queued", it would queue the change twice.
  if (ReadInt(db, "select count(1) from S_DataSyncMob where DataType=? AND BillCode=? AND Flag=0; ",
              {dataType, billCode}) > 0)
    return;
  db.ExecDML("Insert into S_DataSyncMob(DataType,BillCode,bIsDel,CreateDate) values(?,?,?,?); ",
             {dataType, billCode, isDel, CUtil::GetCurDateTimeString(1)});
}

bool GetCloudUser(CDBAdapter& db, std::string& userName, std::string& password) {
  userName.clear();
  password.clear();
  CDbQuery q = db.ExecQuery("select UserName,Password from T_CloudUser where IsCurrent=1 ");
  if (q.eof()) return false;
  userName = q.getStringField(0);
  // Stored as cipher text; a value that does not decrypt is never handed on as a password.
  const std::string stored = q.getStringField(1);
  password = DecryptSecret(stored);
  if (password.empty() && !stored.empty())
    CSuperLog::WriteLog("CDBAdapter::GetCloudUser:Error +password does not decrypt", 1, true);
  return true;
}

}  // namespace CVekDataCommon
