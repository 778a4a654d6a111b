#include "sync/outbox.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "data/db_read.h"
#include "sync/change_files.h"
#include "sync/mob_files.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace VekSync {

namespace {

using Args = std::vector<std::string>;

// How many change-file versions a writer's call takes: none (mobile files), one, or one per
// prescription row of a fitting.
enum class Versions { kNone, kOne, kPerGlassRow };

struct Writer {
  std::function<bool(const Args&)> write;
  Versions versions;
  // For a writer that describes a record: a count of the record by the first arguments. A
  // record gone by the time its transaction commits (a bill deleted after a receipt of it
  // was) has no file to write, and no version is reserved for it.
  const char* exists = nullptr;
};

const std::string& Arg(const Args& a, size_t i) {
  static const std::string empty;
  return i < a.size() ? a[i] : empty;
}
int IntArg(const Args& a, size_t i) { return static_cast<int>(CUtil::ToInt(Arg(a, i))); }

// Every writer a save may owe, by the name it has always had.
const std::map<std::string, Writer>& Writers() {
  using namespace CVekDataCommon;
  auto one = [](bool (*f)(const std::string&)) {
    return [f](const Args& a) { return f(Arg(a, 0)); };
  };
  auto two = [](bool (*f)(const std::string&, const std::string&)) {
    return [f](const Args& a) { return f(Arg(a, 0), Arg(a, 1)); };
  };
  auto mob = [](bool (*f)(const std::string&, int)) {
    return [f](const Args& a) { return f(Arg(a, 0), IntArg(a, 1)); };
  };
  static const std::map<std::string, Writer> writers = {
      {"MakeUpdateTableFieldFile",
       {[](const Args& a) {
          return MakeUpdateTableFieldFile(Arg(a, 0), Arg(a, 1), Arg(a, 2), Arg(a, 3), Arg(a, 4),
                                          IntArg(a, 5));
        },
        Versions::kOne}},
      {"MakeVipCardFile",
       {one(MakeVipCardFile), Versions::kOne, "select count(1) from T_VipCard where CardID=?"}},
      {"MakeVipCardUpdateFile",
       {one(MakeVipCardUpdateFile), Versions::kOne,
        "select count(1) from T_VipCard where CardNo=?"}},
      {"MakeVipOptLstFile",
       {one(MakeVipOptLstFile), Versions::kOne,
        "select count(1) from T_VipCardOptList where OptID=?"}},
      {"MakeScoreFile",
       {one(MakeScoreFile), Versions::kOne,
        "select count(1) from T_VipMemberScore where FileKey=?"}},
      {"MakeCustFile",
       {one(MakeCustFile), Versions::kOne, "select count(1) from T_Customer where CustCode=?"}},
      {"MakeDelCustFile", {one(MakeDelCustFile), Versions::kOne}},
      {"MakeCustTypeFile",
       {one(MakeCustTypeFile), Versions::kOne,
        "select count(1) from T_VipLevelSet where LevelName=?"}},
      {"MakeBaseData",
       {two(MakeBaseData), Versions::kOne,
        "select count(1) from T_BaseData where BaseName=? And BaseType=?"}},
      {"MakeDelBaseData", {two(MakeDelBaseData), Versions::kOne}},
      {"MakeCustContactFile",
       {two(MakeCustContactFile), Versions::kOne,
        "select count(1) from T_Contact where CompanyCode=? And ContactName=?"}},
      {"MakeCustCommFile",
       {one(MakeCustCommFile), Versions::kOne,
        "select count(1) from T_Communicate where FileKey=?"}},
      {"MakeCustGlass",
       {one(MakeCustGlass), Versions::kPerGlassRow,
        "select count(1) from T_GlassesHistory where FileKey=?"}},
      {"MakeDelCustGlass", {one(MakeDelCustGlass), Versions::kOne}},
      {"MakeSaleFile",
       {[](const Args& a) { return MakeSaleFile(Arg(a, 0), Arg(a, 1) == "1"); }, Versions::kOne,
        "select count(1) from T_Sale where BillCode=?"}},
      {"MakeDelSaleFile", {one(MakeDelSaleFile), Versions::kOne}},
      {"MakeSaleOrderFile",
       {one(MakeSaleOrderFile), Versions::kOne,
        "select count(1) from T_SaleOrderMain where BillCode=?"}},
      {"MakeDelSaleOrderFile", {one(MakeDelSaleOrderFile), Versions::kOne}},
      {"MakeSaleOrderCloseFile", {one(MakeSaleOrderCloseFile), Versions::kOne}},
      {"MakeSaleOfferFile",
       {one(MakeSaleOfferFile), Versions::kOne,
        "select count(1) from T_SaleOfferMain where BillCode=?"}},
      {"MakeDelSaleOfferFile", {one(MakeDelSaleOfferFile), Versions::kOne}},
      {"MakeBizStatusFile",
       {[](const Args& a) { return MakeBizStatusFile(Arg(a, 0), Arg(a, 1), IntArg(a, 2)); },
        Versions::kOne}},
      {"MakeRecFile",
       {one(MakeRecFile), Versions::kOne, "select count(1) from T_ReceiptsMain where RecCode=?"}},
      {"MakeDelRecFile", {one(MakeDelRecFile), Versions::kOne}},
      {"MakeMonthBalFile",
       {[](const Args& a) { return MakeMonthBalFile(IntArg(a, 0), Arg(a, 1), IntArg(a, 2)); },
        Versions::kOne}},
      {"MakeProdFile",
       {two(MakeProdFile), Versions::kOne, "select count(1) from T_Prod where ProdID=?"}},
      {"MakeProdIMEIFile",
       {one(MakeProdIMEIFile), Versions::kOne, "select count(1) from T_ProdIMEI where FileKey=?"}},
      {"MakePriceGroup",
       {[](const Args& a) { return MakePriceGroup(Arg(a, 0), Arg(a, 1), Arg(a, 2)); },
        Versions::kOne,
        "select count(1) from T_ProdPriceGroupRel where PriceGroupName=? And ProdID=? And "
        "ProdItemID=?"}},
      {"MakeRepairBillFile",
       {one(MakeRepairBillFile), Versions::kOne,
        "select count(1) from T_ProdRepBill where FileKey=?"}},
      {"MakeDelRepairBillFile", {one(MakeDelRepairBillFile), Versions::kOne}},
      {"MakeCustCard",
       {one(MakeCustCard), Versions::kOne, "select count(1) from T_CustSerCard where CSCID=?"}},
      {"MakeCustCardDel", {one(MakeCustCardDel), Versions::kOne}},
      {"MakeSerItemFile",
       {one(MakeSerItemFile), Versions::kOne, "select count(1) from T_Services where ServiceID=?"}},
      {"MakeDelSerItemFile", {one(MakeDelSerItemFile), Versions::kOne}},
      {"MakeSerRecordFile",
       {one(MakeSerRecordFile), Versions::kOne,
        "select count(1) from T_CSRecords where CSRecordID=?"}},
      {"MakeDelSerRecordFile", {one(MakeDelSerRecordFile), Versions::kOne}},
      {"MakeSysSettingDataFile",
       {[](const Args& a) { return MakeSysSettingDataFile(IntArg(a, 0), Arg(a, 1), Arg(a, 2)); },
        Versions::kOne}},
      {"MakeMobCustFile", {mob(MakeMobCustFile), Versions::kNone}},
      {"MakeMobCustComm", {mob(MakeMobCustComm), Versions::kNone}},
      {"MakeMobVipScore", {mob(MakeMobVipScore), Versions::kNone}},
      {"MakeMobContact", {mob(MakeMobContact), Versions::kNone}},
      {"MakeMobCustGlass", {mob(MakeMobCustGlass), Versions::kNone}},
      {"MakeMobProdFile",
       {[](const Args& a) { return MakeMobProdFile(Arg(a, 0), Arg(a, 1), IntArg(a, 2)); },
        Versions::kNone}},
      {"MakeMobSaleFile", {mob(MakeMobSaleFile), Versions::kNone}},
      {"MakeMobPurFile", {mob(MakeMobPurFile), Versions::kNone}},
      {"MakeMobRecFile", {mob(MakeMobRecFile), Versions::kNone}},
  };
  return writers;
}

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS S_Outbox (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
    "Writer TEXT NOT NULL DEFAULT '', Args TEXT NOT NULL DEFAULT '[]', "
    "FirstVersion INTEGER NOT NULL DEFAULT 0, Versions INTEGER NOT NULL DEFAULT 0, "
    "Stamp TEXT NOT NULL DEFAULT '', CreateDate TEXT NOT NULL DEFAULT '')";

bool BranchMachine() { return CUtil::GetMemoryValue("_ISCLIENT") == "1"; }
const char* CounterKey() { return BranchMachine() ? "CLTJSONVER" : "JSONVER"; }

// Takes n versions from the counter, in the open transaction; returns the first.
long long TakeVersions(int n) {
  const char* key = CounterKey();
  // The client file may be ahead: versions drawn before the counter lived in the table.
  const long long inFile = CUtil::ToInt(CUtil::GetVekClientINIVal("SYSCONFIG", key, "0"));
  const long long inTable =
      ReadInt("SELECT SetVal FROM S_SysSetting WHERE SetType=? ", {std::string(key)}, -1);
  const long long last = std::max(inFile, inTable < 0 ? 0 : inTable);
  const std::string next = std::to_string(last + n);
  if (inTable < 0)
    Db().ExecDML("INSERT INTO S_SysSetting (SetType,SetVal) VALUES (?,?)",
                 {std::string(key), next});
  else
    Db().ExecDML("UPDATE S_SysSetting SET SetVal=? WHERE SetType=? ", {next, std::string(key)});
  return last + 1;
}

// The change-file versions the writer's call will take, as the data stands now; -1 when it
// describes a record that is gone (it writes nothing).
int VersionsFor(const Writer& w, const Args& args) {
  if (w.versions == Versions::kNone || CUtil::GetMemoryValue("ISMYSQLSERVER") != "1") return 0;
  int records = 1;
  if (w.exists) {
    DbParams key;
    const std::string sql = w.exists;
    for (size_t i = 0, n = std::count(sql.begin(), sql.end(), '?'); i < n; ++i)
      key.push_back(Arg(args, i));
    records = static_cast<int>(ReadInt(sql, key));
    if (records == 0) return -1;
  }
  return w.versions == Versions::kOne ? 1 : records;
}

struct Row {
  int64_t id = 0;
  std::string writer;
  Args args;
  long long firstVersion = 0;
  int versions = 0;
  std::string stamp;
};

// The rows one transaction owes.
struct Batch {
  std::vector<Row> rows;
};

// Gives the rows their versions, in order, from one draw on the counter; a row of a record
// that is gone is removed (it would write nothing).
void ReserveVersions(std::vector<Row>& rows) {
  int total = 0;
  std::vector<Row> kept;
  for (Row& row : rows) {
    row.versions = VersionsFor(Writers().at(row.writer), row.args);
    if (row.versions < 0) {
      Db().ExecDML("DELETE FROM S_Outbox WHERE ID=?", {row.id});
      continue;
    }
    total += row.versions;
    kept.push_back(std::move(row));
  }
  rows = std::move(kept);
  if (total == 0) return;
  long long next = TakeVersions(total);
  for (Row& row : rows) {
    if (row.versions == 0) continue;
    row.firstVersion = next;
    next += row.versions;
    Db().ExecDML("UPDATE S_Outbox SET FirstVersion=?,Versions=? WHERE ID=?",
                 {row.firstVersion, row.versions, row.id});
  }
}

// What the running writer may use and what it did.
struct Running {
  const Row* row = nullptr;
  int versionsTaken = 0;
  std::vector<std::string> written;
  bool failed = false;
};
Running* g_running = nullptr;

struct State {
  const CDBAdapter* db = nullptr;  // the connection the ids below belong to
  std::string dbPath;
  std::set<int64_t> waiting;      // committed, not written (a write failed)
  std::set<int64_t> unsynced;     // written, not yet durable
  std::set<std::string> folders;  // holding files written since the last sync
  std::weak_ptr<Batch> batch;     // owed by the open transaction
};
// The state of the shop database that is open; another database starts afresh.
State& S() {
  static State s;
  CDBAdapter& db = Db();
  if (s.db != &db || s.dbPath != db.m_strDBPath) s = State{&db, db.m_strDBPath};
  return s;
}

// A file is written under a temporary name and renamed when complete; a run killed in
// between leaves the temporary file, which is never a file to upload.
void RemoveHalfWrittenFiles() {
  for (const char* folder : {"CSDataUp", "MobData"}) {
    std::error_code ec;
    for (const auto& e :
         std::filesystem::directory_iterator(CUtil::GetCurrentPath() + "/" + folder, ec)) {
      if (e.path().filename().string().find(".json.tmp") != std::string::npos)
        std::filesystem::remove(e.path(), ec);
    }
  }
}

// The table of a shop made before the outbox existed (new shops get it from the schema).
void EnsureTable() { Db().ExecDML(kCreateTable); }

std::vector<Row> ReadRows(const std::string& where, const DbParams& params) {
  std::vector<Row> rows;
  CDbQuery q = Db().ExecQuery(
      "select ID,Writer,Args,FirstVersion,Versions,Stamp from S_Outbox " + where + " order by ID",
      params);
  for (; !q.eof(); q.nextRow()) {
    Row r{q.getInt64Field("ID"),           q.getStringField(1), {},
          q.getInt64Field("FirstVersion"), q.getIntField(4),    q.getStringField(5)};
    r.args = outbox_detail::ArgsOf(q.getStringField(2));
    rows.push_back(std::move(r));
  }
  return rows;
}

// Runs the row's writer; false when its file could not be written (the row waits).
bool WriteRow(const Row& row) {
  const auto it = Writers().find(row.writer);
  if (it == Writers().end()) {
    CSuperLog::WriteLog("VekSync::Outbox:Error +unknown writer " + row.writer, 1, true);
    return true;  // nothing will ever write it
  }
  Running run;
  run.row = &row;
  g_running = &run;
  bool ok = false;
  try {
    ok = it->second.write(row.args);
  } catch (const std::exception& e) {
    CSuperLog::WriteLog("VekSync::Outbox:Error +" + row.writer + " " + e.what(), 1, true);
  }
  g_running = nullptr;
  if (!ok && run.failed) return false;
  // A writer that found its record gone wrote what it writes for a missing record.
  for (const std::string& path : run.written)
    S().folders.insert(path.substr(0, path.find_last_of('/')));
  return true;
}

// Writes the rows; returns those still waiting.
int WriteRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    if (WriteRow(row)) {
      S().waiting.erase(row.id);
      S().unsynced.insert(row.id);
    } else {
      S().waiting.insert(row.id);
    }
  }
  return static_cast<int>(S().waiting.size());
}

std::string IdList(const std::set<int64_t>& ids) {
  std::string out = "[";
  for (int64_t id : ids) out += (out.size() > 1 ? "," : "") + std::to_string(id);
  return out + "]";
}

}  // namespace

void Owe(const std::string& writer, const std::vector<std::string>& args) {
  if (Writers().find(writer) == Writers().end())
    throw std::invalid_argument("unknown change-file writer " + writer);
  CDBAdapter& db = Db();
  Row row{0, writer, args, 0, 0, CUtil::GetMiliSecondTime()};
  db.ExecDML("INSERT INTO S_Outbox(Writer,Args,Stamp,CreateDate) VALUES(?,?,?,?)",
             {writer, outbox_detail::ArgsText(args), row.stamp, CUtil::GetCurDateTimeString(1)});
  row.id = db.LastInsertRowId();
  if (!db.InTransaction()) {
    std::vector<Row> rows{std::move(row)};
    ReserveVersions(rows);
    WriteRows(rows);
    return;
  }
  // The rows of one transaction are given their versions right before it commits and written
  // right after; a rollback drops the batch with its actions.
  std::shared_ptr<Batch> batch = S().batch.lock();
  if (!batch) {
    batch = std::make_shared<Batch>();
    S().batch = batch;
    db.BeforeCommit([batch] { ReserveVersions(batch->rows); });
    db.AfterCommit([batch] { WriteRows(batch->rows); });
  }
  batch->rows.push_back(std::move(row));
}

int Resume() {
  RemoveHalfWrittenFiles();
  try {
    EnsureTable();
    S().waiting.clear();
    S().unsynced.clear();
    std::vector<Row> rows = ReadRows("", {});
    for (const Row& r : rows) S().waiting.insert(r.id);
    return WriteRows(rows);
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string("VekSync::Resume:Error +") + e.what(), 1, true);
    return Waiting();
  }
}

int Retry() {
  if (S().waiting.empty()) return 0;
  try {
    return WriteRows(
        ReadRows("where ID in (select value from json_each(?))", {IdList(S().waiting)}));
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string("VekSync::Retry:Error +") + e.what(), 1, true);
    return Waiting();
  }
}

int Sync() {
  CDBAdapter& db = Db();
  if (S().unsynced.empty() || db.InTransaction()) return 0;
  // One sync per file system makes every file written there durable.
  for (const std::string& folder : S().folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) {
      if (fd >= 0) ::close(fd);
      CSuperLog::WriteLog("VekSync::Sync:Error +cannot sync " + folder, 1, true);
      return 0;
    }
    ::close(fd);
  }
  const std::set<int64_t> done = S().unsynced;
  try {
    DbTransaction tx(db);
    db.ExecDML("DELETE FROM S_Outbox WHERE ID in (select value from json_each(?))", {IdList(done)});
    tx.Commit();
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string("VekSync::Sync:Error +") + e.what(), 1, true);
    return 0;
  }
  for (int64_t id : done) S().unsynced.erase(id);
  S().folders.clear();
  const char* key = CounterKey();
  const std::string counter =
      ReadText("SELECT SetVal FROM S_SysSetting WHERE SetType=? ", {std::string(key)});
  if (!counter.empty() && counter != CUtil::GetVekClientINIVal("SYSCONFIG", key, ""))
    CUtil::SetVekClientINIVal("SYSCONFIG", key, counter);
  return static_cast<int>(done.size());
}

int Unsynced() { return static_cast<int>(S().unsynced.size()); }
int Waiting() { return static_cast<int>(S().waiting.size()); }

namespace outbox_detail {

bool TakeReservedVersion(std::string& version) {
  if (!g_running || g_running->versionsTaken >= g_running->row->versions) return false;
  version = std::to_string(g_running->row->firstVersion + g_running->versionsTaken++);
  return true;
}

bool FileStamp(std::string& stamp) {
  if (!g_running || g_running->row->stamp.empty()) return false;
  stamp = g_running->row->stamp;
  return true;
}

void NoteWritten(const std::string& path) {
  if (g_running) g_running->written.push_back(path);
}
void NoteWriteFailed() {
  if (g_running) g_running->failed = true;
}
bool Running() { return g_running != nullptr; }

std::string ArgsText(const std::vector<std::string>& args) {
  Json::Value list(Json::arrayValue);
  for (const std::string& a : args) list.append(a);
  return CJsonHelper::JsonValue2CString(list);
}

std::vector<std::string> ArgsOf(const std::string& stored) {
  std::vector<std::string> args;
  Json::Value list;
  if (!CJsonHelper::ParseJsonData(stored, list) || !list.isArray()) return args;
  // asString refuses arrays and objects; a damaged row must not stop the others.
  for (const Json::Value& a : list)
    args.push_back(a.isArray() || a.isObject() ? CJsonHelper::JsonValue2CString(a) : a.asString());
  return args;
}

}  // namespace outbox_detail

}  // namespace VekSync
