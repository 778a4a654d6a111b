/*
 * Turns saved shop data into printed documents. Each document call resolves a template name (the
 * one given, else the shop's default, else the shipped default) to a file with FindTemplate. It
 * then runs a query on the shop connection whose columns are already formatted by the vek_fmt SQL
 * function, and hands that query to CPrintDBAdapter::FillPrintData. PrintFromTable reads the print
 * table back, fills the template with a header row plus the rows, and renders the result to the
 * target. EnsureFormatFunction must run before any query that calls vek_fmt, so each data call
 * does it first inside its try block. Card tickets and plain HTML documents skip the print table
 * and fill or render directly.
 */
#include "docs/vek_print.h"

#include <json/json.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/db_adapter.h"
#include "data/print_db_adapter.h"
#include "data/settings.h"
#include "data/vocabulary.h"
#include "docs/glasses_print.h"
#include "docs/print_render.h"
#include "docs/print_template.h"
#include "docs/template_install.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"

namespace fs = std::filesystem;

namespace CVekPrint {

namespace {

// The single "%s" in this text is replaced by the template name through Subst.
const char kMissingTemplate[] = "您选择的默认打印模板[%s]不存在，请重新选择打印模板！";
const char kNoData[] = "数据错误，无法打印！";
// kBillReport, kLabelReport and kExpressReport name the report FillPrintData fills; each call
// pairs its report with its print table (B_SALEBILL, R_BARCODE, R_EXPRESSBILL).
const char kBillReport[] = "销售单";  // T_RptList report of B_SALEBILL
const char kLabelReport[] = "货品条码";
const char kExpressReport[] = "快递单";
// Joined to the home folder (CUtil::GetCurrentPath) and the kind by TemplateFolder.
const char kTemplateRoot[] = "PrintTemplate";

// IsCardKind matches these texts exactly; each kind listed here also searches the shared card
// folder for templates.
const char* const kCardKinds[] = {"会员卡开卡",  "会员卡消费", "会员卡充值",
                                  "会员卡充值2", "会员卡退卡", "会员卡挂失",
                                  "会员卡解挂",  "会员卡停用", "会员卡启用"};

// Shop data is queried through Db; the print tables are read through PrintDb's own connection.
CDBAdapter& Db() { return *CDBAdapter::GetInstance(); }
CPrintDBAdapter& PrintDb() { return *CPrintDBAdapter::GetInstance(); }

// Only the first "%s" is replaced, and a pattern without one comes back unchanged; Subst("[%s]",
// "A4") gives "[A4]".
std::string Subst(const std::string& pattern, const std::string& value) {
  std::string out = pattern;
  const size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, value);
  return out;
}

// Every failure log line reads "CVekPrint::<call>:Error +<what>", so the call name identifies
// which print failed.
void LogError(const char* call, const std::string& what) {
  CSuperLog::WriteLog(std::string("CVekPrint::") + call + ":Error +" + what, 1, true);
}

// vek_fmt(value, decimals): the number as the suite prints it (CUtil::GetFormatString), ""
// for NULL. Print data is formatted in the query so the print table holds the printed text.
void FormatNumber(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // NULL becomes empty text rather than a formatted zero, so a line without a customer or product
  // leaves its cell blank.
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
    return;
  }
  const std::string s =
      CUtil::GetFormatString(sqlite3_value_double(argv[0]), sqlite3_value_int(argv[1]), 0);
  // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because s is destroyed when the
  // function returns.
  sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Registers vek_fmt on the shop connection once (a connection opened later gets it again).
void EnsureFormatFunction() {
  sqlite3* h = Db().Db().getHandle();
  sqlite3_stmt* probe = nullptr;
  // SQLite resolves function names at prepare time, so this probe fails exactly when vek_fmt is
  // unknown on this handle; registration happens only then.
  const int rc = sqlite3_prepare_v2(h, "SELECT vek_fmt(0,0)", -1, &probe, nullptr);
  sqlite3_finalize(probe);
  if (rc == SQLITE_OK) return;
  // Registered for exactly two arguments, so a query calling vek_fmt with any other count still
  // fails to prepare.
  sqlite3_create_function(h, "vek_fmt", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                          &FormatNumber, nullptr, nullptr);
}

// Print-wide values every template may use.
PrintRow HeaderExtras(const std::string& kind) {
  PrintRow h;
  h["PrintKind"] = kind;
  h["PrintTime"] = CUtil::GetCurDateTimeString(1);
  // The title comes from the in-memory value, then the client INI, then the current online
  // account's company name; it may stay empty if all three are empty.
  std::string title = CUtil::GetMemoryValue("CUSTOMERTITLE");
  if (title.empty()) title = CUtil::GetVekClientINIVal2("SYSCONFIG", "CUSTOMERTITLE", "");
  // A query failure here is swallowed so the print still goes out with an empty address and
  // telephone.
  try {
    CDbQuery q = Db().ExecQuery(
        "select CompanyName,Address,Tel from T_CloudUser where IsCurrent=1 order by ID limit 1");
    if (!q.eof()) {
      if (title.empty()) title = q.getStringField("CompanyName");
      h["ShopAddr"] = q.getStringField("Address");
      h["ShopTel"] = q.getStringField("Tel");
    }
  } catch (const std::exception&) {
    // already logged; the shop's address and telephone stay empty
  }
  h["ShopTitle"] = title;
  return h;
}

// The rows of a print table as FillPrintData left them. table is a code constant.
std::vector<PrintRow> ReadPrintTable(const std::string& table) {
  std::vector<PrintRow> rows;
  // Ordering by rowid returns rows in insertion order, which follows the order of the source
  // query.
  CDbQuery q = PrintDb().Connection().ExecQuery("SELECT * FROM " + table + " ORDER BY rowid");
  for (; !q.eof(); q.nextRow()) {
    PrintRow r;
    // Every column becomes text keyed by its column name, and NULL reads as "".
    for (int i = 0; i < q.numFields(); ++i) r[q.fieldName(i)] = q.getStringField(i, "");
    rows.push_back(std::move(r));
  }
  return rows;
}

// The whole file; false when it cannot be read or is empty (nothing would print).
bool ReadFile(const std::string& path, std::string& text) {
  // Binary mode keeps the template's bytes unchanged, with no newline translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return !text.empty();
}

// The user sees the template name in msg, while the log gets the full path that failed.
bool ReadTemplate(const char* call, const std::string& path, const std::string& name,
                  std::string& text, std::string& msg) {
  if (ReadFile(path, text)) return true;
  msg = Subst(kMissingTemplate, name);
  LogError(call, "cannot read " + path);
  return false;
}

// Fills the print table of the report from data, reads it back and prints it with the
// template. data must be on its first row (callers check eof for "nothing to print").
bool PrintFromTable(const char* call, const std::string& report, const std::string& table,
                    CDbQuery& data, const std::string& kind, const std::string& templatePath,
                    const std::string& templateName, bool ticket, const PrintTarget& target,
                    std::string& msg, const PrintRow& extras = {}) {
  // FillPrintData receives data positioned on its first row; a refusal there is logged, unlike an
  // empty table afterwards.
  if (!PrintDb().FillPrintData(report, data)) {
    msg = kNoData;
    LogError(call, report + " print data not filled");
    return false;
  }
  std::vector<PrintRow> rows = ReadPrintTable(table);
  if (rows.empty()) {
    msg = kNoData;
    return false;
  }
  std::string tmpl;
  if (!ReadTemplate(call, templatePath, templateName, tmpl, msg)) return false;
  // Build order sets precedence: HeaderExtras first, then extras override it, then RowCount, then
  // first-row columns only where the key is still free (emplace never overwrites). So a row column
  // named PrintKind cannot replace the header's PrintKind.
  PrintRow header = HeaderExtras(kind);
  for (const auto& [k, v] : extras) header[k] = v;
  header["RowCount"] = std::to_string(rows.size());
  for (const auto& [k, v] : rows.front()) header.emplace(k, v);
  const FilledTemplate filled = FillTemplate(tmpl, header, rows);
  // A ticket whose name gives no width (a kitchen's) prints at 80 mm.
  const int width = !ticket                           ? 0
                    : TicketWidthMm(templateName) > 0 ? TicketWidthMm(templateName)
                                                      : 80;
  // Width is 0 for a non-ticket; a ticket whose name yields no width gets 80. The empty last field
  // is the folder relative paths resolve against, which only PrintHtmlDocument sets.
  const RenderJob job{filled.html, filled.barcodes, templateName, width, ""};
  if (!RenderDocument(job, target, msg)) {
    LogError(call, msg);
    return false;
  }
  return true;
}

// Lines of a sale bill in B_SALEBILL's columns: header, customer and line values as printed.
// extraCondition is a code constant ("" or a condition with "?" bound after the bill code).
std::string SaleBillSelect(const std::string& extraCondition) {
  // Parameters: ?1 count decimals, ?2 price decimals, ?3 bill code. max(SaleID) picks the newest
  // sale with that bill code. The inner join drops a sale without lines, the left joins keep lines
  // without a customer or product, and contacts come from the lowest-ID T_Contact row.
  return "SELECT s.BillCode AS BillCode,s.BillDate AS BillDate,s.ClientBillCode AS ClientBillCode,"
         "s.CreateDate AS CreateDate,s.LastUpdateDate AS LastUpdateDate,"
         "vek_fmt(s.BillAmount,2) AS BillAmount,vek_fmt(s.DiscountAmount,2) AS DiscountAmount,"
         "vek_fmt(s.DiscountRate*100,0) AS DiscountRate,vek_fmt(s.GetAmount,2) AS GetAmount,"
         "vek_fmt(s.OweAmount,2) AS OweAmount,vek_fmt(s.RecBillGetAmount,2) AS RecBillGetAmount,"
         "CASE WHEN s.OweAmount>0 THEN '1' ELSE '0' END AS OweFlag,s.PaymentType AS PaymentType,"
         "s.LogisticsName AS LogisticsName,s.SendAddr AS SendAddr,s.Remark AS Remark,"
         "s.UserName AS MakeUserName,s.EmpName AS UserName,s.CompanyName AS CompanyName,"
         "c.Addr AS CompanyAddr,c.Tel AS CompanyTel,c.Email AS CompanyMobile,c.QQ AS CompanyQQ,"
         "CASE c.Sex WHEN 0 THEN '男' WHEN 1 THEN '女' ELSE '' END AS CompanySex,"
         "c.PersonNo AS CompanyPersonNo,c.VipTypeName AS CompanyVIPType,c.VipCard AS VipCard,"
         "vek_fmt(c.CurAmount+c.InitAmount,2) AS CompanyOweAmount,"
         "vek_fmt(c.BalanceAmount+c.InitBalAmount,2) AS CompanyBalAmount,"
         "vek_fmt(c.CurScore,0) AS CurScore,"
         "(SELECT ct.ContactName FROM T_Contact ct WHERE ct.CompanyCode=s.CompanyCode "
         " ORDER BY ct.ID LIMIT 1) AS ContactName,"
         "(SELECT ct.ContactPhone FROM T_Contact ct WHERE ct.CompanyCode=s.CompanyCode "
         " ORDER BY ct.ID LIMIT 1) AS ContactTel,"
         "l.SaleContent AS SaleContent,l.SaleProperty AS SaleProperty,l.ProdSNO AS ProdSNO,"
         "l.Remark AS ItemRemark,vek_fmt(l.SaleCount,?1) AS SaleCount,"
         "vek_fmt(l.SaleShowCount,?1) AS SaleShowCount,vek_fmt(l.SalePrice,?2) AS SalePrice,"
         "vek_fmt(l.SaleShowPrice,?2) AS SaleShowPrice,"
         "vek_fmt(l.SaleDiscountPrice,?2) AS SaleDiscountPrice,"
         "vek_fmt(l.SaleDiscountRate*100,2) AS SaleDiscountRate,"
         "vek_fmt(l.SaleAmount,2) AS SaleAmount,"
         "CASE WHEN i.ProdItemCode<>'' THEN i.ProdItemCode ELSE p.ProdCode END AS ProdCode,"
         "CASE WHEN i.ERPCode<>'' THEN i.ERPCode ELSE p.ERPCode END AS ERPCode,"
         "p.ProdSup AS ProdSup,vek_fmt(p.PackNum,0) AS PackNum,"
         "(SELECT u.UnitName FROM T_Unit u WHERE u.UnitID=l.SaleUnitCode LIMIT 1) AS UnitName,"
         "(SELECT u.UnitName FROM T_Unit u WHERE u.UnitID=l.SaleShowUnitCode LIMIT 1) "
         " AS ShowUnitName,"
         "(SELECT t.ProdTypeName FROM T_ProdType t WHERE t.ProdTypeID=p.TypeID LIMIT 1) "
         " AS ProdTypeName,"
         "(SELECT b.BaseName FROM T_BaseData b WHERE b.BaseType=13 AND b.ID=p.ProdStyleID "
         " LIMIT 1) AS ProdStyleName,"
         "(SELECT su.CustName FROM T_Customer su WHERE su.CustCode=p.SUPID LIMIT 1) AS SUPName "
         "FROM T_Sale s JOIN T_SaleList l ON l.SaleID=s.SaleID "
         "LEFT JOIN T_Customer c ON c.CustCode=s.CompanyCode "
         "LEFT JOIN T_Prod p ON p.ProdID=l.SaleCode "
         "LEFT JOIN T_ProdItem i ON i.ProdID=l.SaleCode AND i.ProdItemID=l.SaleItemID "
         "WHERE s.SaleID=(SELECT max(SaleID) FROM T_Sale WHERE BillCode=?3) " +
         extraCondition + " ORDER BY l.ID";
}

// Lines of the bill whose product type is set to kitchen template ?4.
const char kKitchenCondition[] =
    "AND (SELECT t.ProdTypeName FROM T_ProdType t WHERE t.ProdTypeID=p.TypeID LIMIT 1) IN "
    "(SELECT r.ProdTypeName FROM T_ProdTypeRemotePrintSet r WHERE r.PrintTmplName=?4)";

// Returns the parameters in ?1, ?2 order; callers append the bill code as ?3 and, for kitchens,
// the template name as ?4.
DbParams Decimals() { return {CUtil::GetCountDecimalDot(), CUtil::GetPriceDecimalDot()}; }

// The prescription of the fitting a sale bill carries (optical edition): PJSetting holds its
// lines, GlassesPrescription the same under a caption; both "" for a bill without one.
PrintRow GlassesFields(const std::string& billCode) {
  PrintRow f;
  // An empty lines value leaves both fields "", so templates can test GlassesPrescription to hide
  // the prescription block.
  const std::string lines =
      CCustomerBLL::GetPJSettingByCode(CCustomerBLL::GetSaleGlassesCode(billCode));
  f["PJSetting"] = lines;
  f["GlassesPrescription"] = lines.empty() ? "" : "配镜处方：\n" + lines;
  return f;
}

bool BillExists(const std::string& billCode) {
  // An empty code short-circuits to false without running a query.
  return !billCode.empty() &&
         Db().ExecForScalarInt("select count(1) from T_Sale where BillCode=?", {billCode}) > 0;
}

// Bit 256 or 512 set in cardType selects 0 decimals; for example, type 256 formats 3 as a whole
// number, while type 1 formats it with 2 decimals.
std::string CardAmount(double v, int cardType) {
  // Count and period cards move whole uses and days.
  return CUtil::GetFormatString(v, (cardType & (256 | 512)) ? 0 : 2);
}

}  // namespace

// Comparison is exact, so a kind with extra spaces is not a card kind.
bool IsCardKind(const std::string& kind) {
  return std::find(std::begin(kCardKinds), std::end(kCardKinds), kind) != std::end(kCardKinds);
}

// Returns template names without ".html"; all card kinds share one shipped ticket template.
std::string ShippedDefaultTemplate(const std::string& kind) {
  if (kind == kKindSaleBill) return "销售单A4";
  if (kind == kKindSaleTicket) return "销售小票58";
  if (kind == kKindKitchen) return "厨房小票80";
  if (kind == kKindProdLabel) return "货品条码40x30";
  if (kind == kKindExpress) return "快递单";
  if (IsCardKind(kind)) return "会员卡小票58";
  return "";
}

// The kind passes through SafeTemplateName before it becomes part of the path.
std::string TemplateFolder(const std::string& kind) {
  return CUtil::GetCurrentPath() + "/" + kTemplateRoot + "/" + SafeTemplateName(kind);
}

std::vector<std::string> ListTemplates(const std::string& kind) {
  std::vector<std::string> names;
  // Card kinds list their own folder and the shared card folder.
  std::vector<std::string> folders{TemplateFolder(kind)};
  if (IsCardKind(kind)) folders.push_back(TemplateFolder(kKindCardFolder));
  for (const std::string& folder : folders) {
    std::error_code ec;
    // An unreadable or missing folder ends its iteration silently and contributes no names.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file(ec) && it->path().extension() == ".html")
        names.push_back(it->path().stem().string());
    }
  }
  // Sorting then unique removes a name found in both folders; the order is bytewise over the
  // names.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::string DefaultTemplate(const std::string& kind) {
  // With no shop setting, an unknown kind yields "".
  const std::string chosen = CVekDataCommon::GetDefaultReport(Db(), kind);
  return chosen.empty() ? ShippedDefaultTemplate(kind) : chosen;
}

bool SetDefaultTemplate(const std::string& kind, const std::string& templateName) {
  // Success is only the adapter's return value 1; any other value counts as a failure.
  return CVekDataCommon::SetDefaultReport(Db(), kind, templateName) == 1;
}

namespace {

// The kind's folder is searched first, so its template wins over a same-named one in the shared
// card folder. Both the name and the kind must stay non-empty after SafeTemplateName.
bool LookUpTemplate(const std::string& kind, const std::string& name, std::string& path) {
  const std::string safe = SafeTemplateName(name);
  if (safe.empty() || SafeTemplateName(kind).empty()) return false;
  std::vector<std::string> folders{TemplateFolder(kind)};
  if (IsCardKind(kind)) folders.push_back(TemplateFolder(kKindCardFolder));
  for (const std::string& folder : folders) {
    std::error_code ec;
    const std::string candidate = folder + "/" + safe + ".html";
    if (fs::is_regular_file(candidate, ec)) {
      path = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

bool FindTemplate(const std::string& kind, const std::string& templateName, std::string& path,
                  std::string& msg) {
  // An empty name takes the kind's default template.
  const std::string name = templateName.empty() ? DefaultTemplate(kind) : templateName;
  if (LookUpTemplate(kind, name, path)) return true;
  // A shop made before its templates were shipped gets the shipped ones on first use.
  std::string why;
  // Only the shipped default triggers installation; a user-chosen missing name is refused at once.
  // The lookup is retried even after an install error, since other files may still have been
  // installed.
  if (name == ShippedDefaultTemplate(kind)) {
    if (!InstallDefaultTemplates(CUtil::GetCurrentPath(), why)) LogError("FindTemplate", why);
    if (LookUpTemplate(kind, name, path)) return true;
  }
  msg = Subst(kMissingTemplate, name);
  return false;
}

std::string AutoPrintTemplate(const std::string& kind) {
  // Examples: " 0 " trims to "0" and gives ""; "2" gives the default template; any other text is
  // returned as the template name, including "-1".
  const std::string v = CUtil::Trim(CUtil::GetMemoryValue("_SalePrintN"));
  if (v.empty() || v == "0") return "";
  if (v.find_first_not_of("0123456789") == std::string::npos) return DefaultTemplate(kind);
  return v;
}

bool PrintSaleBill(const std::string& billCode, const PrintTarget& target, std::string& msg,
                   const std::string& kind, const std::string& templateName) {
  std::string path;
  const std::string name = templateName.empty() ? DefaultTemplate(kind) : templateName;
  // The template is resolved before the query, so a missing template refuses without touching
  // data.
  if (!FindTemplate(kind, name, path, msg)) return false;
  try {
    // This must precede the query because SaleBillSelect calls vek_fmt.
    EnsureFormatFunction();
    DbParams params = Decimals();
    params.push_back(billCode);
    CDbQuery data = Db().ExecQuery(SaleBillSelect(""), params);
    // eof occurs for an unknown bill or a bill without lines.
    if (data.eof()) {
      msg = kNoData;
      return false;
    }
    // The bill prints as a ticket when its name gives a width; GlassesFields overrides header keys
    // of the same name.
    return PrintFromTable("PrintSaleBill", kBillReport, "B_SALEBILL", data, kind, path, name,
                          TicketWidthMm(name) > 0, target, msg, GlassesFields(billCode));
  } catch (const std::exception& e) {
    LogError("PrintSaleBill", e.what());
    msg = kNoData;
    return false;
  }
}

bool PrintCheckout(const std::string& billCode, std::string& msg, const std::string& templateName) {
  const std::string name = templateName.empty() ? AutoPrintTemplate(kKindSaleTicket) : templateName;
  // Returning true signals that printing nothing is the intended result.
  if (name.empty()) return true;  // the till prints nothing after a checkout
  std::string path;
  // Checked here so a missing ticket template refuses before anything prints, including the
  // kitchen tickets.
  if (!FindTemplate(kKindSaleTicket, name, path, msg)) return false;
  if (!PrintSaleBill(billCode, PrintTarget::Printer(), msg, kKindSaleTicket, name)) return false;
  // Kitchen tickets print only after the till ticket succeeded and only when the INI value is
  // exactly "1".
  if (CUtil::GetVekClientINIVal("SYSCONFIG", "USEKITCHENPRINTER", "0") != "1") return true;
  return PrintKitchenTickets(billCode, PrintTarget::Printer(), msg);
}

bool PrintKitchenTickets(const std::string& billCode, const PrintTarget& target, std::string& msg) {
  bool allPrinted = true;
  try {
    EnsureFormatFunction();
    std::vector<std::string> names;
    {
      // Names are collected, and this query closed with its scope, before any kitchen prints.
      CDbQuery q = Db().ExecQuery("SELECT distinct PrintTmplName FROM T_ProdTypeRemotePrintSet");
      for (; !q.eof(); q.nextRow()) {
        const std::string n = q.getStringField(0, "");
        if (!n.empty()) names.push_back(n);
      }
    }
    for (const std::string& name : names) {
      DbParams params = Decimals();
      params.push_back(billCode);
      params.push_back(name);
      // ?4 is bound to the kitchen's template name, which kKitchenCondition uses to keep only its
      // product types' lines.
      CDbQuery data = Db().ExecQuery(SaleBillSelect(kKitchenCondition), params);
      if (data.eof()) continue;  // none of this kitchen's product types on the bill
      std::string path, why;
      const bool ok = FindTemplate(kKindKitchen, name, path, why) &&
                      PrintFromTable("PrintKitchenTickets", kBillReport, "B_SALEBILL", data,
                                     kKindKitchen, path, name, true, target, why);
      // msg keeps the first failing kitchen's message; later kitchens are still printed.
      if (!ok && allPrinted) msg = why;
      allPrinted = allPrinted && ok;
    }
  } catch (const std::exception& e) {
    LogError("PrintKitchenTickets", e.what());
    msg = kNoData;
    return false;
  }
  return allPrinted;
}

bool PrintProdLabels(const std::vector<LabelRequest>& items, const PrintTarget& target,
                     std::string& msg, const std::string& templateName) {
  std::string path;
  const std::string name = templateName.empty() ? DefaultTemplate(kKindProdLabel) : templateName;
  if (!FindTemplate(kKindProdLabel, name, path, msg)) return false;
  // One [prodId, prodItemId] pair per copy; items {A,"",2} and {B,X,1} give
  // [["A",""],["A",""],["B","X"]].
  Json::Value picks(Json::arrayValue);
  for (const LabelRequest& r : items) {
    // A copy count of 0 or less adds no labels.
    for (int i = 0; i < r.copies; ++i) {
      // The check comes before appending, so exactly kMaxLabels labels pass and one more refuses
      // the whole print.
      if (static_cast<int>(picks.size()) >= kMaxLabels) {
        msg = "一次最多打印" + std::to_string(kMaxLabels) + "张条码！";
        return false;
      }
      Json::Value p(Json::arrayValue);
      p.append(r.prodId);
      p.append(r.prodItemId);
      picks.append(p);
    }
  }
  try {
    EnsureFormatFunction();
    // json_each's key gives each pick its position, so the order and duplicate copies survive;
    // pairs with no product in V_PRODLISTEX drop out. ?1 is price decimals, ?2 the JSON.
    CDbQuery data = Db().ExecQuery(
        "WITH pick(ord,pid,iid) AS (SELECT key,json_extract(value,'$[0]'),"
        "json_extract(value,'$[1]') FROM json_each(?2)) "
        "SELECT CASE WHEN v.ProdItemCode<>'' THEN v.ProdItemCode ELSE v.ProdCode END AS ProdCode,"
        "v.ProdName AS ProdName,v.ERPCode AS ERPCode,vek_fmt(v.SalePrice,?1) AS SalePrice,"
        "vek_fmt(v.WholeSalePrice,?1) AS WholeSalePrice,vek_fmt(v.InPrice,?1) AS InPrice,"
        "v.UnitName AS UnitName,v.ProdTypeName AS ProdTypeName,v.ProdStyleName AS ProdStyleName,"
        "v.SUPName AS SUPName,v.SKUVal AS SKUVal,v.Remark AS Remark,v.SKUVal0 AS PROP_1,"
        "v.SKUVal1 AS PROP_2,v.SKUVal2 AS PROP_3,v.SKUVal3 AS PROP_4,v.SKUVal4 AS PROP_5,"
        "v.SKUVal5 AS PROP_6,v.SKUVal6 AS PROP_7,v.SKUVal7 AS PROP_8 "
        "FROM pick JOIN V_PRODLISTEX v ON v.ProdID=pick.pid AND v.ProdItemID=pick.iid "
        "ORDER BY pick.ord",
        {CUtil::GetPriceDecimalDot(), Json::FastWriter().write(picks)});
    // eof also occurs for an empty item list or when no pair matches a product.
    if (data.eof()) {
      msg = kNoData;
      return false;
    }
    return PrintFromTable("PrintProdLabels", kLabelReport, "R_BARCODE", data, kKindProdLabel, path,
                          name, TicketWidthMm(name) > 0, target, msg);
  } catch (const std::exception& e) {
    LogError("PrintProdLabels", e.what());
    msg = kNoData;
    return false;
  }
}

bool PrintBillProdLabels(const std::string& billCode, const PrintTarget& target, std::string& msg,
                         const std::string& templateName) {
  if (!BillExists(billCode)) {
    msg = "请先保存单据后，再进行条码打印！";
    return false;
  }
  std::vector<LabelRequest> items;
  try {
    CDbQuery q = Db().ExecQuery(
        "SELECT SaleCode,SaleItemID,SaleCount FROM T_SaleList "
        "WHERE SaleID=(SELECT max(SaleID) FROM T_Sale WHERE BillCode=?) ORDER BY ID",
        {billCode});
    for (; !q.eof(); q.nextRow()) {
      // Copies are ceil(|count| − 1e-9). For example, 2.0 gives 2, 2.3 gives 3, 0 gives 0 (raised
      // to 1 below) and −3 gives 3; the epsilon keeps float noise just above a whole number from
      // adding a label.
      const double units = std::ceil(std::fabs(q.getFloatField("SaleCount")) - 1e-9);
      // A count beyond the limit becomes kMaxLabels+1 so PrintProdLabels refuses instead of
      // truncating, and the large double is never cast to int.
      const int copies = units > kMaxLabels ? kMaxLabels + 1 : std::max(1, static_cast<int>(units));
      items.push_back({q.getStringField("SaleCode"), q.getStringField("SaleItemID"), copies});
    }
  } catch (const std::exception& e) {
    LogError("PrintBillProdLabels", e.what());
    msg = kNoData;
    return false;
  }
  // A bill without lines passes an empty list, which ends in the no-data message.
  return PrintProdLabels(items, target, msg, templateName);
}

namespace {

// Waybill columns (R_EXPRESSBILL); ?1 count decimals, ?2 the shop's title for a shop
// without an online account; the FROM part follows.
const char kExpressSelect[] =
    "SELECT c.CustName AS RecCompName,"
    "ifnull((SELECT ct.ContactName FROM T_Contact ct WHERE ct.CompanyCode=c.CustCode "
    " AND ct.ContactName<>'' ORDER BY ct.ID LIMIT 1),c.CustName) AS RecName,"
    "CASE WHEN c.Email<>'' THEN c.Email ELSE c.Tel END AS RecTel,c.Area AS RecCity,"
    "ifnull(nullif(u.CompanyName,''),?2) AS SenderCompName,ifnull(u.Contactor,'') AS SenderName,"
    "ifnull(u.Tel,'') AS SenderTel,ifnull(u.Address,'') AS SenderAddr,'' AS SKUVal,";

// ON 1=1 with at most one row attaches the current account to every row. Without an account, u's
// columns are NULL, so the ifnull defaults apply and SenderCompName falls back to ?2.
const char kCloudUserJoin[] =
    "LEFT JOIN (SELECT * FROM T_CloudUser WHERE IsCurrent=1 ORDER BY ID LIMIT 1) u ON 1=1 ";

// Shared by both waybill calls: resolve the template, run the given query, then print through
// R_EXPRESSBILL.
bool PrintExpress(const char* call, const std::string& sql, const DbParams& params,
                  const PrintTarget& target, std::string& msg, const std::string& templateName) {
  std::string path;
  const std::string name = templateName.empty() ? DefaultTemplate(kKindExpress) : templateName;
  if (!FindTemplate(kKindExpress, name, path, msg)) return false;
  try {
    EnsureFormatFunction();
    CDbQuery data = Db().ExecQuery(sql, params);
    if (data.eof()) {
      msg = kNoData;
      return false;
    }
    return PrintFromTable(call, kExpressReport, "R_EXPRESSBILL", data, kKindExpress, path, name,
                          TicketWidthMm(name) > 0, target, msg);
  } catch (const std::exception& e) {
    LogError(call, e.what());
    msg = kNoData;
    return false;
  }
}

// Runs all of HeaderExtras, including its account query, to get the same title the templates see.
std::string ShopTitle() { return HeaderExtras("")["ShopTitle"]; }

}  // namespace

bool PrintExpressBill(const std::string& billCode, const PrintTarget& target, std::string& msg,
                      const std::string& templateName) {
  if (!BillExists(billCode)) {
    msg = "请先保存单据后，再进行打印快递单！";
    return false;
  }
  // ?3 is the bill code. ProdName joins the line contents in line order, ProdCount sums the shown
  // counts with count decimals, and Copies and Remark come from the sale.
  const std::string sql =
      std::string(kExpressSelect) +
      "CASE WHEN s.SendAddr<>'' THEN s.SendAddr ELSE c.Addr END AS RecAddr,"
      "(SELECT group_concat(SaleContent,'、') FROM (SELECT SaleContent FROM T_SaleList "
      " WHERE SaleID=s.SaleID ORDER BY ID)) AS ProdName,"
      "vek_fmt((SELECT sum(SaleShowCount) FROM T_SaleList WHERE SaleID=s.SaleID),?1) "
      " AS ProdCount,s.Copies AS Copies,s.Remark AS Remark,s.BillCode AS TagData "
      "FROM T_Sale s LEFT JOIN T_Customer c ON c.CustCode=s.CompanyCode " +
      kCloudUserJoin + "WHERE s.SaleID=(SELECT max(SaleID) FROM T_Sale WHERE BillCode=?3)";
  // Parameter order must match ?1 count decimals, ?2 fallback title, ?3 bill code.
  return PrintExpress("PrintExpressBill", sql, {CUtil::GetCountDecimalDot(), ShopTitle(), billCode},
                      target, msg, templateName);
}

bool PrintCustomerExpressBills(const std::vector<std::string>& custCodes, const PrintTarget& target,
                               std::string& msg, const std::string& templateName) {
  // The inner join drops unknown codes, a duplicated code prints twice, and ORDER BY pick.key
  // keeps the given order.
  Json::Value codes(Json::arrayValue);
  for (const std::string& c : custCodes) codes.append(c);
  const std::string sql =
      std::string(kExpressSelect) +
      "c.Addr AS RecAddr,'' AS ProdName,'' AS ProdCount,'1' AS Copies,c.Remark AS Remark,"
      "c.CustCode AS TagData "
      "FROM json_each(?3) pick JOIN T_Customer c ON c.CustCode=pick.value " +
      kCloudUserJoin + "ORDER BY pick.key";
  return PrintExpress("PrintCustomerExpressBills", sql,
                      {CUtil::GetCountDecimalDot(), ShopTitle(), Json::FastWriter().write(codes)},
                      target, msg, templateName);
}

bool PrintCardTicket(const std::string& kind, const std::string& optId, const PrintTarget& target,
                     std::string& msg, const std::string& templateName) {
  std::string path;
  const std::string name = templateName.empty() ? DefaultTemplate(kind) : templateName;
  if (!FindTemplate(kind, name, path, msg)) return false;
  // The card fields are added onto HeaderExtras, so a card field with a header key's name
  // overwrites it.
  PrintRow row = HeaderExtras(kind);
  try {
    // This takes the newest non-deleted row with the OptID.
    CDbQuery q = Db().ExecQuery(
        "SELECT o.*,v.CardName AS CardName,v.LeaveAmount AS LeaveAmount,"
        "v.UsedAmount AS UsedAmount,v.EndDate AS CardEndDate,"
        "(SELECT p.ProdName FROM T_Prod p WHERE p.ProdID=o.ProdID LIMIT 1) AS ProdName "
        "FROM T_VipCardOptList o LEFT JOIN T_VipCard v ON v.CardID=o.CardID "
        "WHERE o.OptID=? AND o.IsDelete=0 ORDER BY o.ID DESC LIMIT 1",
        {optId});
    // An empty optId still runs the query but is refused here.
    if (optId.empty() || q.eof()) {
      msg = kNoData;
      return false;
    }
    const int cardType = q.getIntField("CardType");
    for (const char* f :
         {"OptID", "CardNo", "CardName", "CustCode", "CustName", "OptDate", "StartDate", "EndDate",
          "CardEndDate", "Remark", "ShopName", "UserName", "ProdName"})
      row[f] = q.getStringField(f);
    for (const char* f : {"AddAmount", "FreeAmount", "LeaveAmount", "UsedAmount"})
      row[f] = CardAmount(q.getFloatField(f), cardType);
    for (const char* f : {"GetAmount", "BillAmount"})
      row[f] = CUtil::GetFormatString(q.getFloatField(f), 2);
    // The rate is stored as a fraction and scaled by 100; 0.85 prints as 85 with 2 decimals and
    // the extra argument 1.
    row["Discount"] = CUtil::GetFormatString(q.getFloatField("Discount") * 100, 2, 1);
    row["OptName"] = CVekDataCommon::VipOptName(q.getIntField("OptType"));
  } catch (const std::exception& e) {
    LogError("PrintCardTicket", e.what());
    msg = kNoData;
    return false;
  }
  std::string tmpl;
  if (!ReadTemplate("PrintCardTicket", path, name, tmpl, msg)) return false;
  // The one row serves both as the header and as the only row.
  const FilledTemplate filled = FillTemplate(tmpl, row, {row});
  // The width comes from the name alone; 0 leaves paper to the template's declared page or A4.
  const int ticket = TicketWidthMm(name);
  if (!RenderDocument({filled.html, filled.barcodes, name, ticket, ""}, target, msg)) {
    LogError("PrintCardTicket", msg);
    return false;
  }
  return true;
}

bool PrintHtmlDocument(const std::string& path, const PrintTarget& target, std::string& msg) {
  std::error_code ec;
  // Existence is checked separately so the user gets a different text than for an unreadable or
  // empty file.
  if (!fs::is_regular_file(path, ec)) {
    msg = Subst("文件[%s]不存在！", path);
    return false;
  }
  std::string html;
  if (!ReadFile(path, html)) {
    msg = Subst("文件[%s]无法读取！", path);
    return false;
  }
  const std::string dir = fs::path(path).parent_path().string();
  // No barcodes, no template name and width 0; dir lets relative images resolve against the
  // document's own folder.
  if (!RenderDocument({html, {}, "", 0, dir}, target, msg)) {
    LogError("PrintHtmlDocument", msg);
    return false;
  }
  return true;
}

}  // namespace CVekPrint
