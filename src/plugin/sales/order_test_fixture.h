// What the order and offer tests share: the sale shop of SaleEditorFixture with a row reader,
// the clock put back for fault sweeps and the change files of a kind.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sales/sale_editor_fixture.h"
#include "vekcommon/util.h"

class OrderFixture : public SaleEditorFixture {
 protected:
  // The columns of the first row joined with "|".
  std::string Row(const std::string& sql, const DbParams& params = {}) {
    CDbQuery q = db_->ExecQuery(sql, params);
    if (q.eof()) return "<none>";
    std::string out;
    for (int i = 0; i < q.numFields(); ++i) out += (i ? "|" : "") + q.getStringField(i);
    return out;
  }
  // Keys drawn from the clock repeat from run to run of a sweep.
  static void Reset() { VekClock::SetFixed("2024-03-05 10:15:00"); }
  // Names of the change files whose name holds part.
  std::vector<std::string> FilesLike(const std::string& part) const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(home_ + "/CSDataUp", ec))
      if (e.path().filename().string().find(part) != std::string::npos)
        out.push_back(e.path().filename().string());
    return out;
  }
};
