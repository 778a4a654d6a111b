/*
 * Decides where a round's kitchen tickets go and prints them: KitchenTarget chooses between a PDF
 * file and the kitchens' printers from the client settings, and PrintKitchenRound writes the round
 * as a temporary sale bill and asks the print engine for that bill's kitchen tickets. Exceptions
 * are logged and turned into a false result with a message.
 */
#include "touchpos/table_kitchen.h"

#include <exception>
#include <filesystem>

#include "data/db_read.h"
#include "ledger/sale_bill_writer.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

bool KitchenPrintingOn() {
  return CUtil::GetVekClientINIVal("SYSCONFIG", "USEKITCHENPRINTER", "0") == "1";
}

CVekPrint::PrintTarget KitchenTarget(const KitchenRound& r, std::string& pdfFile) {
  pdfFile.clear();
  const std::string dir = CUtil::Trim(CUtil::GetVekClientINIVal("SYSCONFIG", "KITCHENPDFDIR", ""));
  if (dir.empty()) return CVekPrint::PrintTarget::Printer();
  std::string stamp = CUtil::GetCurDateTimeString(1);
  // Spaces and colons become dashes, so a time such as 12:30:05 becomes 12-30-05, usable in a file
  // name.
  for (char& c : stamp)
    if (c == ' ' || c == ':') c = '-';
  pdfFile = dir + "/" +
            CUtil::SafeFileName(r.tableNo + "-" + std::to_string(r.round) + "-" + stamp) + ".pdf";
  return CVekPrint::PrintTarget::Pdf(pdfFile);
}

bool PrintKitchenRound(const KitchenRound& r, const CVekPrint::PrintTarget& target,
                       std::string& msg) {
  // An empty round prints nothing and counts as success.
  if (r.lines.empty()) return true;
  try {
    if (target.kind == CVekPrint::PrintTarget::Kind::kPdf) {
      std::error_code ec;
      // The error_code form does not throw; if the folder cannot be created, the failure surfaces
      // in the print step.
      std::filesystem::create_directories(std::filesystem::path(target.where).parent_path(), ec);
    }
    // Never committed: the round is a bill only for as long as the print reads it.
    DbTransaction printOnly(Db());
    SaleBillHeader h;
    // The print engine finds the tickets by this bill code.
    h.billCode = r.tableNo + "-" + std::to_string(r.round);
    h.billDate = CUtil::GetCurDateTimeString(1);
    h.companyName = "桌号" + r.tableNo;
    h.remark = "桌号：" + r.tableNo + " 第" + std::to_string(r.round) + "次下单";
    h.userName = CUtil::GetVekClientINIVal("SYSCONFIG", "LASTLOGINUSER", "");
    const int64_t saleId = InsertSaleBillHeader(h);
    for (const SaleDraftLine& l : r.lines) InsertSaleBillLine(saleId, h, l.line);
    return CVekPrint::PrintKitchenTickets(h.billCode, target, msg);
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::PrintKitchenRound", e);
    msg = "厨房单打印失败！";
  }
  return false;
}

}  // namespace CCustomerBLL
