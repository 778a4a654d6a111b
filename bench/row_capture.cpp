/*
 * Records, per table, which rows a SQLite connection inserted, updated or deleted, then compares
 * two such records and the rows themselves. A RowCapture installs an update hook on its connection
 * while it lives; OnChange folds each change into lowercase-keyed sets of rowids and a write
 * count. CompareCaptures prints both sides' counts for every table either touched, diffs the rowid
 * sets, then reads each row both sides wrote from both connections and compares column text,
 * ignoring values that both look clock-made. Tables named in oursOnly are listed but not compared,
 * and the number of differences is returned.
 */
#include "row_capture.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>

// Setting the hook replaces any update hook already on this connection; capture starts here.
RowCapture::RowCapture(sqlite3* db) : db_(db) { sqlite3_update_hook(db_, &OnChange, this); }

// Clears the hook, so the connection must still be open when the capture is destroyed.
RowCapture::~RowCapture() { sqlite3_update_hook(db_, nullptr, nullptr); }

// The name is lowercased so "T_Sale" and "t_sale" land in one entry.
void RowCapture::OnChange(void* self, int op, const char*, const char* table, sqlite3_int64 rowid) {
  std::string name(table);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  Rows& r = static_cast<RowCapture*>(self)->tables_[name];
  // writes counts every change, including those that cancel out below.
  ++r.writes;
  switch (op) {
    case SQLITE_INSERT:
      r.inserted.insert(rowid);
      break;
    case SQLITE_UPDATE:
      // A row inserted during the capture and then updated stays counted only as inserted.
      if (!r.inserted.count(rowid)) r.updated.insert(rowid);
      break;
    case SQLITE_DELETE:
      // A row written and removed again within the capture leaves nothing behind.
      if (r.inserted.erase(rowid) == 0) r.deleted.insert(rowid);
      // An update before a delete is dropped, since the row is gone.
      r.updated.erase(rowid);
      break;
  }
}

namespace {

// Times and keys drawn from the clock ("2025-01-02 10:11:12", "20250102101112345-V1").
bool ClockMade(const std::string& v) {
  // Compiled once; matches anywhere in the value: a date, a space or T, hours and minutes,
  // optional seconds.
  static const std::regex dateTime(R"(\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}(:\d{2})?)");
  if (std::regex_search(v, dateTime)) return true;
  // Otherwise any run of twelve or more digits counts, clock-made or not.
  int run = 0;
  for (char c : v) {
    run = std::isdigit(static_cast<unsigned char>(c)) ? run + 1 : 0;
    if (run >= 12) return true;
  }
  return false;
}

using RowValues = std::vector<std::pair<std::string, std::string>>;  // column, value as text

// Fills out with column names and text values; false when the statement cannot be prepared or no
// row has that rowid.
bool ReadRow(sqlite3* db, const std::string& table, int64_t rowid, RowValues& out) {
  out.clear();
  sqlite3_stmt* st = nullptr;
  // _rowid_, not rowid: T_SaleList has a column of its own named RowID.
  const std::string sql = "SELECT * FROM \"" + table + "\" WHERE _rowid_=?";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
  sqlite3_bind_int64(st, 1, rowid);
  const bool found = sqlite3_step(st) == SQLITE_ROW;
  if (found) {
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      const unsigned char* t = sqlite3_column_text(st, i);
      out.emplace_back(sqlite3_column_name(st, i),
                       sqlite3_column_type(st, i) == SQLITE_NULL
                           ? "NULL"
                           : std::string(reinterpret_cast<const char*>(t)));
    }
  }
  sqlite3_finalize(st);
  return found;
}

// "-" for a table a side never touched, else such as "3/1/0 (5)": three inserted, one updated,
// none deleted, five writes.
std::string Counts(const RowCapture::Rows* r) {
  if (!r) return "-";
  char buf[96];
  std::snprintf(buf, sizeof buf, "%zu/%zu/%zu (%d)", r->inserted.size(), r->updated.size(),
                r->deleted.size(), r->writes);
  return buf;
}

std::string IdText(const std::set<int64_t>& ids) {
  std::string out;
  for (int64_t id : ids) {
    // Stops once the text passes 60 characters and marks the rest with ",...".
    if (out.size() > 60) return out + ",...";
    out += (out.empty() ? "" : ",") + std::to_string(id);
  }
  return out;
}

}  // namespace

int CompareCaptures(const RowCapture& ours, const RowCapture& raw, const OursOnlyTables& oursOnly) {
  std::set<std::string> tables;
  for (const auto& [t, r] : ours.Tables()) tables.insert(t);
  for (const auto& [t, r] : raw.Tables()) tables.insert(t);
  std::printf("%-24s %22s %22s   rows inserted/updated/deleted (row writes)\n", "table", "ours",
              "raw");
  std::vector<std::string> diffs;
  for (const std::string& t : tables) {
    auto o = ours.Tables().find(t), r = raw.Tables().find(t);
    const RowCapture::Rows* ro = o == ours.Tables().end() ? nullptr : &o->second;
    const RowCapture::Rows* rr = r == raw.Tables().end() ? nullptr : &r->second;
    auto only = oursOnly.find(t);
    std::printf("%-24s %22s %22s%s\n", t.c_str(), Counts(ro).c_str(), Counts(rr).c_str(),
                only == oursOnly.end() ? "" : ("   ours only: " + only->second).c_str());
    // Ours-only tables are printed with their note but never compared.
    if (only != oursOnly.end()) continue;
    // A side that never wrote the table compares as empty sets, so every row the other side wrote
    // shows as a difference.
    static const RowCapture::Rows none;
    const RowCapture::Rows& a = ro ? *ro : none;
    const RowCapture::Rows& b = rr ? *rr : none;
    const struct {
      const char* what;
      const std::set<int64_t>&x, &y;
    } sets[] = {{"inserted", a.inserted, b.inserted},
                {"updated", a.updated, b.updated},
                {"deleted", a.deleted, b.deleted}};
    for (const auto& s : sets) {
      std::set<int64_t> onlyOurs, onlyRaw;
      std::set_difference(s.x.begin(), s.x.end(), s.y.begin(), s.y.end(),
                          std::inserter(onlyOurs, onlyOurs.end()));
      std::set_difference(s.y.begin(), s.y.end(), s.x.begin(), s.x.end(),
                          std::inserter(onlyRaw, onlyRaw.end()));
      if (!onlyOurs.empty())
        diffs.push_back(t + ": rows " + s.what + " by ours only: " + IdText(onlyOurs));
      if (!onlyRaw.empty())
        diffs.push_back(t + ": rows " + s.what + " by raw only: " + IdText(onlyRaw));
    }
    // Rows compared by value: ours' inserted or updated rows that raw also inserted or updated
    // under the same rowid.
    std::set<int64_t> rows = a.inserted;
    rows.insert(a.updated.begin(), a.updated.end());
    for (int64_t id : rows) {
      if (!b.inserted.count(id) && !b.updated.count(id)) continue;
      RowValues va, vb;
      const bool fa = ReadRow(ours.Db(), t, id, va), fb = ReadRow(raw.Db(), t, id, vb);
      if (!fa || !fb || va.size() != vb.size()) {
        diffs.push_back(t + " row " + std::to_string(id) + ": not readable on both sides");
        continue;
      }
      // Columns are paired by position from SELECT *, so both databases need the same column
      // order.
      for (size_t i = 0; i < va.size(); ++i) {
        if (va[i].second == vb[i].second) continue;
        // A mismatch is skipped only when both values look clock-made.
        if (ClockMade(va[i].second) && ClockMade(vb[i].second)) continue;
        diffs.push_back(t + " row " + std::to_string(id) + " " + va[i].first + ": ours \"" +
                        va[i].second + "\", raw \"" + vb[i].second + "\"");
      }
    }
  }
  // At most 60 differences are printed; the return value is the full count.
  const size_t shown = std::min<size_t>(diffs.size(), 60);
  for (size_t i = 0; i < shown; ++i) std::printf("  differs: %s\n", diffs[i].c_str());
  if (diffs.size() > shown) std::printf("  ... and %zu more\n", diffs.size() - shown);
  std::printf("%zu differences\n", diffs.size());
  return static_cast<int>(diffs.size());
}
