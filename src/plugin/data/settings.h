// Shop settings, identifiers, the operation log, warnings, the mobile queue and the online
// account: the small stores every area reads and writes on the shop database.
//
// Each runs on the connection it is given, inside whatever transaction the caller has open,
// and never commits. Writes throw SQLite::Exception like ExecDML (already logged) unless said
// otherwise. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "data/db_adapter.h"

namespace CVekDataCommon {

// ---- Shop settings (S_SysSetting, cached in section "S_SysSetting" of VekClient.ini) ----
// 1 when written, 0 when the write failed (logged; cache untouched).
int SetSysSetting(CDBAdapter& db, const std::string& key, const std::string& value,
                  const std::string& unused = "");
// The cached value unless it is empty or forceDatabase is non-zero; else the stored
// value (refreshing the cache), else def.
std::string GetSysSetting(CDBAdapter& db, const std::string& key, const std::string& def = "",
                          int forceDatabase = 0);
// Default print report of a function: setting "DEFTRPT_" + reportKey.
int SetDefaultReport(CDBAdapter& db, const std::string& reportKey, const std::string& reportName);
std::string GetDefaultReport(CDBAdapter& db, const std::string& reportKey, int forceDatabase = 0);

// ---- Identifiers, log, warnings, mobile queue ----
// Highest identifier assigned in the table (sqlite_sequence, else Max(ID)); 0 for an
// empty name or a table the schema does not have.
int64_t GetMaxID(CDBAdapter& db, const std::string& table);
// One T_Log row. userId <= 0 takes the operator from the run-time values and names the
// user "_CURUSERNAME@local IP".
void AddLog(CDBAdapter& db, const std::string& modelName, const std::string& funcName,
            const std::string& operateType, const std::string& remark, const std::string& userName,
            int userId);
// A T_Warning row dated by mode (0: baseDate + 1 day, 1: baseDate, 2: yearly on
// baseDate's month and day, the next one still ahead). Returns the new row's ID; 0 when
// baseDate is not a date (nothing is written).
int64_t AddWarning(CDBAdapter& db, int mode, int frmType, const std::string& custId,
                   const std::string& frmCode, const std::string& content,
                   const std::string& baseDate);
void DeleteWarning(CDBAdapter& db, int frmType, const std::string& frmCode);
// Queues a change for the mobile shop unless disabled, on a branch machine, or already
// queued and unsent. Throws like ExecQuery when the look-up of the queue fails.
void AddMobSyncRow(CDBAdapter& db, const std::string& dataType, const std::string& billCode,
                   int isDel);
// The current online account (T_CloudUser, IsCurrent=1) with its password decrypted
// (stored as cipher text, see suite_secret.h); false when there is none.
bool GetCloudUser(CDBAdapter& db, std::string& userName, std::string& password);

}  // namespace CVekDataCommon
