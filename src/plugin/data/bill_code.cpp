// Bill numbering: one counter row of T_BillCode per prefix (in its final form) and period.
#include "data/bill_code.h"

#include <cctype>
#include <cstdio>

#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace CVekDataCommon {

namespace {

// How a bill type's codes are checked for use: the column of the table that holds saved
// codes, and whether branch machines also check the table's ClientBillCode.
struct BillTypeInfo {
  const char* prefix;
  const char* table;   // nullptr: no check
  const char* column;  // BillCode, RecCode or RepBillCode
  bool branchCheck;
};

const BillTypeInfo kBillTypes[] = {
    {"XSD", "T_Sale", "BillCode", true},             // 0
    {"QCXSD", "T_Sale", "BillCode", true},           // 1
    {"JHD", "T_Purchase", "BillCode", true},         // 2
    {"QCJHD", "T_Purchase", "BillCode", true},       // 3
    {"SKD", "T_ReceiptsMain", "RecCode", true},      // 4
    {"QCSKD", "T_ReceiptsMain", "RecCode", true},    // 5
    {"FKD", "T_ReceiptsMain", "RecCode", true},      // 6
    {"QCFKD", "T_ReceiptsMain", "RecCode", true},    // 7
    {"SDTZ", "T_ReceiptsMain", "RecCode", true},     // 8
    {"JFTZ", nullptr, nullptr, false},               // 9
    {"PJLS", nullptr, nullptr, false},               // 10
    {"FWKK", nullptr, nullptr, false},               // 11
    {"FWJL", "T_ReceiptsMain", "RecCode", true},     // 12
    {"FWSK", "T_ReceiptsMain", "RecCode", true},     // 13
    {"DBD", nullptr, nullptr, false},                // 14
    {"CGDD", "T_PurOrderMain", "BillCode", true},    // 15
    {"XSDD", "T_SaleOrderMain", "BillCode", true},   // 16
    {"FXD", "T_ProdRepBill", "RepBillCode", false},  // 17
    {"BJD", "T_SaleOfferMain", "BillCode", true},    // 18
    {"XJD", "T_SaleOfferMain", "BillCode", true},    // 19
    {"XSJS", "T_Sale", "BillCode", true},            // 20
    {"JHJS", "T_Purchase", "BillCode", true},        // 21
};
const BillTypeInfo kOtherType = {"OTD", nullptr, nullptr, false};

const BillTypeInfo& TypeInfo(int billType) {
  if (billType >= 0 && billType < static_cast<int>(std::size(kBillTypes)))
    return kBillTypes[billType];
  return kOtherType;
}

// The first n characters (code points) of a UTF-8 text.
std::string FirstChars(const std::string& text, size_t n) {
  size_t i = 0;
  for (size_t count = 0; i < text.size() && count < n; ++count) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return text.substr(0, i);
}

// Safety net against a counter that can never reach a free code (a broken table).
constexpr int kMaxDraws = 100000;

std::string BillCodePrefix(int billType, int forceBranch, std::string* suffix) {
  std::string prefix = TypeInfo(billType).prefix;
  const bool branch = CUtil::GetMemoryValue("_ISCLIENT") == "1" || forceBranch != 0;
  if (branch) prefix = "L" + prefix;
  if (suffix) {
    suffix->clear();
    if (branch || billType == 14) {
      const std::string machNo = CUtil::GetMemoryValue("MACHNO");
      if (CUtil::CharCount(machNo) > 3)
        *suffix = "-" + FirstChars(machNo, 3);
      else
        *suffix = "-" + CUtil::GetVekClientINIVal("SYSCONFIG", "LASTLOGINUSERNO", "");
    }
  }
  return prefix;
}

std::string BillCodePeriod(const std::string& billDate) {
  std::string rule = CUtil::Trim(CUtil::GetVekClientINIVal("SYSCONFIG", "BILLCODERULE", "D"));
  if (rule.empty()) rule = "D";
  for (auto& c : rule) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string digits;
  for (char c : billDate)
    if (c != '-') digits += c;
  const size_t len = rule == "M" ? 6 : rule == "Y" ? 4 : 8;
  return digits.size() < len ? digits : digits.substr(0, len);
}

}  // namespace

std::string GetNewBillCode(CDBAdapter& db, int billType, const std::string& billDate,
                           int forceBranch) {
  try {
    const BillTypeInfo& info = TypeInfo(billType);
    std::string suffix;
    const std::string prefix = BillCodePrefix(billType, forceBranch, &suffix);
    const std::string period = BillCodePeriod(billDate);
    const bool isClient = CUtil::GetMemoryValue("_ISCLIENT") == "1";

    for (int draw = 0; draw < kMaxDraws; ++draw) {
      int number = 1;
      std::string front;
      {
        CDbQuery q = db.ExecQuery(
            " SELECT * FROM T_BillCode WHERE BillType=? AND YearMonth=?  ORDER BY LastNO DESC "
            "LIMIT 1;",
            {prefix, period});
        const bool found = !q.eof();
        if (found) {
          number = q.getIntField("LastNO", 1);
          front = q.getStringField("PreCode");
        }
        q.finalize();
        if (!found) {
          front = db.ExecForScalarStr("SELECT PreCode FROM T_BillCode WHERE BillType=? LIMIT 1;",
                                      {prefix});
          if (front.empty()) front = prefix;
          db.ExecDML(
              "INSERT INTO T_BillCode(BillType,PreCode,YearMonth,LastNO) VALUES (?, ?, ?, ?) ; ",
              {prefix, front, period, 1});
        }
      }
      if (front.empty()) front = prefix;

      char digits[32];
      std::snprintf(digits, sizeof digits,
                    number < 1000    ? "%03d"
                    : number < 10000 ? "%04d"
                                     : "%05d",
                    number);
      const std::string code = front + period + digits + suffix;

      // A code already saved (for example by another window that drew the same proposal)
      // advances the counter and draws again; the regenerated code keeps the caller's form.
      if (info.table) {
        const std::string table = info.table;
        // A failed check must not hand out a code that may be in use: these reads throw.
        auto count = [&db](const std::string& sql, const std::string& value) {
          CDbQuery q = db.ExecQuery(sql, {value});
          return q.eof() ? 0 : q.getIntField(0);
        };
        if (count("select count(1) from " + table + " where " + info.column + " = ?;", code) > 0) {
          IncreaseBillCode(db, billType, billDate, forceBranch);
          continue;
        }
        if (isClient && info.branchCheck &&
            count("select count(1) from " + table + " where ClientBillCode = ?;", code) > 0) {
          IncreaseBillCode(db, billType, billDate, forceBranch);
          continue;
        }
      }
      return code;
    }
    CSuperLog::WriteLog("CDBAdapter::GetNewBillCode:Error +no free code", 1, true);
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string("CDBAdapter::GetNewBillCode:Error +") + e.what(), 1, true);
  }
  return "";
}

void IncreaseBillCode(CDBAdapter& db, int billType, const std::string& billDate, int forceBranch) {
  db.ExecDML("UPDATE T_BillCode SET LastNO=LastNO+1 WHERE BillType=? AND YearMonth=?;",
             {BillCodePrefix(billType, forceBranch, nullptr), BillCodePeriod(billDate)});
}

std::string GetUniqueBillCode(CDBAdapter& db, const std::string& code, int billType,
                              const std::string& billDate) {
  if (code.empty()) return "";
  const char* table = "T_Sale";
  switch (billType) {
    case 2:
    case 21:
      table = "T_Purchase";
      break;
    case 14:
      table = "T_ReqStore";
      break;
    case 15:
      table = "T_PurOrderMain";
      break;
    case 16:
      table = "T_SaleOrderMain";
      break;
    case 18:
    case 19:
      table = "T_SaleOfferMain";
      break;
    default:
      break;
  }
  const std::string sql = std::string("select count(1) from ") + table + " where BillCode=? ";
  std::string current = code;
  try {
    for (int draw = 0; draw < kMaxDraws; ++draw) {
      if (db.ExecForScalarInt(sql, {current}) == 0) return current;
      // A drawn code that is still taken here (the type's own check looks at another table,
      // or none) must move the counter, or the same code would come back for ever.
      if (draw > 0) IncreaseBillCode(db, billType, billDate, 0);
      current = GetNewBillCode(db, billType, billDate, 0);
      if (current.empty()) return "";
    }
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string("CDBAdapter::GetUniqueBillCode:Error +") + e.what(), 1, true);
  }
  return "";
}

}  // namespace CVekDataCommon
