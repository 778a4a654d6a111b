#include "customer/customer_files.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "customer/base_data.h"
#include "customer/customer_records.h"
#include "data/db_read.h"
#include "data/user_action.h"
#include "frame/sheet_export.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace {

// The records of the file without its byte-order mark and title row; false when the file
// cannot be read.
bool ReadCsvFile(const std::string& path, CsvRecords& records) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream buffer;
  buffer << in.rdbuf();
  records = CustomerCsvRecords(buffer.str());
  return true;
}

// Positions of the file's columns (those of CustExportColumns).
enum CsvColumn {
  kName = 0,
  kType,
  kCard,
  kContact,
  kTel,
  kMobile,
  kFax,
  kQQ,
  kAddr,
  kPost,
  kRemark,
  kInit,
  kInitScore,
  kOwed,
  kPrepaid,
  kScore,
  kSales
};

// What a row is checked against, read once per import. Throws when a read fails.
struct ImportChoices {
  std::vector<std::string> levels;           // category names, the default first
  std::map<std::string, std::string> users;  // salesperson name to ID
};
ImportChoices ReadImportChoices() {
  ImportChoices c;
  auto levels = GetCustLevels();
  auto users = GetSalespersons();
  if (!levels || !users) throw std::runtime_error("the categories or salespersons were not read");
  for (; !levels->eof(); levels->nextRow()) c.levels.push_back(levels->getStringField("LevelName"));
  for (; !users->eof(); users->nextRow())
    c.users.emplace(users->getStringField("UserName"), users->getStringField("ID"));
  return c;
}

// The customer of one row; false with the reason when the row is refused.
bool RowToRecord(std::vector<std::string> cells, const ImportChoices& choices, CustomerRecord& r,
                 std::string& why) {
  cells.resize(std::max(cells.size(), CustExportColumns().size()));
  if (cells[kName].empty()) {
    why = "客户名称为空";
    return false;
  }
  const std::string level =
      cells[kType].empty() && !choices.levels.empty() ? choices.levels.front() : cells[kType];
  if (std::find(choices.levels.begin(), choices.levels.end(), level) == choices.levels.end()) {
    why = "客户类别[" + level + "]不存在";
    return false;
  }
  std::string userID = "0";
  if (!cells[kSales].empty()) {
    auto it = choices.users.find(cells[kSales]);
    if (it == choices.users.end()) {
      why = "业务员[" + cells[kSales] + "]不存在";
      return false;
    }
    userID = it->second;
  }
  r = CustomerRecord();
  r.name = cells[kName];
  r.addr = cells[kAddr];
  r.tel = cells[kTel];
  r.tel.erase(std::remove(r.tel.begin(), r.tel.end(), '-'), r.tel.end());
  r.fax = cells[kFax];
  r.postCode = cells[kPost];
  r.vipCard = cells[kCard];
  r.typeName = level;
  r.initAmount = CUtil::RoundAs(CUtil::ToDouble(cells[kInit]), 2);
  r.remark = cells[kRemark];
  r.photoFlag = 1;
  r.birthday = "1980-01-01";
  r.qq = cells[kQQ];
  r.mobile = cells[kMobile];
  r.userID = CUtil::ToInt(userID);
  return true;
}

// Saves one checked customer with its change files. False with why when it is refused
// (written nothing); throws when a statement failed.
bool ImportOne(const CustomerRecord& r, std::string& why) {
  const int sharing = CountCustByPhone(r.tel, r.mobile, "");
  if (sharing < 0) throw std::runtime_error("the telephone count failed");
  if (sharing > 0) {
    why = "客户电话或手机已存在！";
    return false;
  }
  std::string code;
  const int saved = SaveCustomer(code, why, r);
  // A taken name writes nothing and is refused; a failure ends the import.
  if (saved < 0) throw std::runtime_error(why);
  if (saved == 0) return false;
  QueueCustChangeFiles(code);
  return true;
}

}  // namespace

bool ExportCustomersXlsx(const std::string& path,
                         const std::vector<std::map<std::string, std::string>>& rows,
                         const std::function<void(int)>& progress) {
  using namespace CVekDataCommon;
  const auto& columns = CustExportColumns();
  SheetLayout layout{path, "客户资料", false, {}, {}, {}};
  for (const auto& column : columns) {
    layout.headers.push_back(column.title);
    layout.decimals.push_back(column.format == 8 ? 2 : -1);
    layout.widths.push_back(column.format == 8 ? 12 : 16);
  }
  size_t next = 0;
  const SheetOutcome outcome = WriteSheet(
      layout,
      [&](std::vector<SheetCell>& cells) {
        if (next >= rows.size()) return false;
        for (const auto& column : columns) {
          auto it = rows[next].find(column.field);
          cells.emplace_back(it == rows[next].end() ? std::string() : it->second);
        }
        ++next;
        return true;
      },
      nullptr,
      [&](int done) {
        if (progress) progress(done);
      });
  return outcome == SheetOutcome::kWritten;
}

bool ImportCustomers(const std::string& path, CustImportResult& result, std::string& msg,
                     const std::function<void(int, int)>& progress) {
  result = CustImportResult();
  CsvRecords records;
  if (!ReadCsvFile(path, records)) {
    msg = "无法读取文件！";
    return false;
  }
  const bool ok = RunUserAction("CCustomerBLL::ImportCustomers", "导入客户失败！", msg, [&] {
    const ImportChoices choices = ReadImportChoices();
    int done = 0;
    for (const auto& [line, text] : records) {
      if (progress) progress(++done, static_cast<int>(records.size()));
      if (CUtil::Trim(text).empty()) continue;
      CustomerRecord r;
      std::string why;
      if (RowToRecord(SplitCsvLine(text), choices, r, why) && ImportOne(r, why)) {
        ++result.saved;
      } else {
        result.refused.emplace_back(line, why);
      }
    }
    return true;
  });
  if (!ok) result = CustImportResult();
  return ok;
}

}  // namespace CCustomerBLL
