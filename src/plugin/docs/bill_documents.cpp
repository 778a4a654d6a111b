/*
 * Builds the customer documents a shop sends out, a statement of open sale bills and a quotation,
 * as HTML files filled from templates. Each Make function reads its template through
 * ReadDocTemplate, builds table rows from one query, fills the template's 【…】 marks with
 * FillDocTemplate and writes the file into DocumentFolder. It then fills the BillDocument with the
 * path, totals, a cover text and the recipient from GetDocRecipient. Database text goes through
 * HtmlEscape before it reaches the mark-up, and exceptions are logged and turned into a fixed
 * failure text.
 */
#include "docs/bill_documents.h"

#include <QString>
#include <QStringDecoder>
#include <QUrl>

#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/db_read.h"
#include "data/vocabulary.h"
#include "docs/template_install.h"
#include "ledger/customer_amounts.h"
#include "vekcommon/util.h"

namespace CCustomerBLL {

namespace fs = std::filesystem;

namespace {

constexpr const char* kQQMailDomain = "@qq.com";

std::string Money(double v) { return vek::MoneyText(v); }
// Counts and prices use the decimal places the client is configured for, while money always uses
// two.
std::string Count(double v) { return CUtil::GetFormatString(v, CUtil::GetCountDecimalDot()); }
std::string Price(double v) { return CUtil::GetFormatString(v, CUtil::GetPriceDecimalDot()); }
// Escapes the text but not cls, which the calls here pass only as the literal "num".
std::string Cell(const std::string& text, const char* cls = nullptr) {
  return std::string(cls ? "<td class=\"" + std::string(cls) + "\">" : "<td>") + HtmlEscape(text) +
         "</td>";
}

// The company block of the current online account, escaped.
void CompanyBlock(std::vector<std::pair<std::string, std::string>>& values) {
  // The result of ReadRowIf is not checked, and the three strings start empty.
  std::string name, addr, tel;
  ReadRowIf("select CompanyName,Address,Tel from t_CloudUser where IsCurrent=1 order by ID limit 1",
            {}, {&name, &addr, &tel});
  values.emplace_back("【strCompanyName】", HtmlEscape(name));
  values.emplace_back("【strCompanyAddr】", HtmlEscape(addr));
  values.emplace_back("【strCompanyTel】", HtmlEscape(tel));
}

std::string ProdTypeText() {
  const std::string edition = CUtil::GetMemoryValue("_VEKSOFTVER");
  // An edition of "PLM" gives no suffix; any other edition, say "X", gives "_X".
  return edition == "PLM" ? std::string() : "_" + edition;
}

// Writes the filled document beside its template: "<kind>_<stamp>.html".
bool WriteDocument(const std::string& kind, const std::string& stamp, const std::string& html,
                   std::string& path, std::string& msg) {
  // The stamp goes through SafeFileName before it becomes part of the file name, while the kind is
  // used as given.
  path = DocumentFolder() + "/" + kind + "_" + CUtil::SafeFileName(stamp) + ".html";
  if (!CUtil::WriteUTF8DataToFile(path, html)) {
    msg = "文件[" + path + "]无法写入！";
    path.clear();
    return false;
  }
  return true;
}

// The statement's rows: one result set, in the order the document shows them.
constexpr const char* kStatementSql =
    "with s as (select SaleID,BillCode,BillDate,DiscountAmount*Copies as Amt,OweAmount,Copies,"
    "DiscountRate,IsSystem from T_Sale where CompanyCode=? and BillType != -1 and OweAmount<>0) "
    "select Grp,BillKey,Kind,Seq,Code,Content,BillDate,Amount,OweAmount,Cnt,Unit,Price,Prop from ("
    // the opening row: the opening-balance bills summed
    "select 0 as Grp,'' as BillKey,0 as Kind,0 as Seq,'XSD' as Code,'期初' as Content,'' as "
    "BillDate,sum(Amt) as Amount,sum(OweAmount) as OweAmount,'' as Cnt,'' as Unit,0 as Price,"
    "'' as Prop,count(1) as N from s where IsSystem=1) where N>0 "
    "union all "
    // receipts against the opening-balance bills
    "select 0,r.RecDate,2,r.ID,'SKD','收款 '||r.RecCode,r.RecDate,r.RecAmount,0,'','',0,'' from s "
    "join T_Receipts r on r.BillCode=s.BillCode and r.BillType in (?,?,?) where s.IsSystem=1 and "
    "r.RecAmount<>0 "
    "union all "
    // each open sale bill
    "select 1,s.BillDate||s.BillCode,0,s.SaleID,'XSD','销售 '||s.BillCode,s.BillDate,s.Amt,"
    "s.OweAmount,'','',0,'' from s where s.IsSystem=0 "
    "union all "
    // its lines
    "select 1,s.BillDate||s.BillCode,1,l.ID,l.SaleCode,l.SaleContent,'',l.SaleAmount*s.Copies,0,"
    "l.SaleShowCount*s.Copies,ifnull((select u.UnitName from T_Unit u where "
    "u.UnitID=l.SaleShowUnitCode),''),l.SaleDiscountPrice*s.DiscountRate,l.SaleProperty from s "
    "join T_SaleList l on l.SaleID=s.SaleID where s.IsSystem=0 "
    "union all "
    // and its receipts
    "select 1,s.BillDate||s.BillCode,2,r.ID,'SKD','收款 '||r.RecCode,r.RecDate,r.RecAmount,0,'','',0,"
    "'' from s join T_Receipts r on r.BillCode=s.BillCode and r.BillType in (?,?,?) where "
    "s.IsSystem=0 and r.RecAmount<>0 "
    "order by 1,2,3,4";

// The mark-up of one statement row by the first rule that applies; the owed total counts
// every "XSD" row.
std::string StatementRow(CDbQuery& q, double& owed) {
  const std::string code = q.getStringField(4);
  const std::string content = q.getStringField(5);
  // Keeps the first ten characters of the date column. A line row selects '' as its date, and it
  // stays empty for the line test below.
  const std::string date = q.getStringField(6).substr(0, 10);
  const double amount = q.getFloatField(7), owe = q.getFloatField(8);
  // Rows other than the opening row and the bill rows select 0 as OweAmount, so the total is the
  // opening owed plus each open bill's owed amount. An opening 100 and one bill owing 50.5 give
  // 150.5.
  if (code == "XSD") owed += owe;
  if (code == "XSD" && content == "期初")
    return "<tr class=\"opening\">" + Cell("") + Cell("") + Cell(content) + Cell("", "num") +
           Cell(Money(owe), "num") + "</tr>\n";
  if (code == "XSD" && content.find("销售") != std::string::npos)
    return "<tr class=\"bill\">" + Cell(date) + Cell(content) + Cell("") +
           Cell(Money(amount), "num") + Cell(Money(owe), "num") + "</tr>\n";
  // A line row is recognised by its empty date and a non-empty count, since bill, opening and
  // receipt rows select '' as the count.
  if (date.empty() && !q.fieldIsNull(9) && !q.getStringField(9).empty()) {
    std::string what = q.getStringField(5);
    if (!q.getStringField(12).empty()) what += " " + q.getStringField(12);
    // Reads as name, property, two spaces, count with unit, "*" and the discounted price. A count
    // of 2, unit "个" and price 3.5 give "2个*3.50" with two price decimals configured.
    return "<tr class=\"line\">" + Cell("") + Cell("") +
           Cell(what + "  " + Count(q.getFloatField(9)) + q.getStringField(10) + "*" +
                Price(q.getFloatField(11))) +
           Cell("", "num") + Cell("", "num") + "</tr>\n";
  }
  if (code == "SKD")
    return "<tr class=\"receipt\">" + Cell(date) + Cell(content) + Cell("") +
           Cell(Money(amount), "num") + Cell("", "num") + "</tr>\n";
  return "";
}

// A product picture of the shop's picture folder, as an image of the row ("" when none).
std::string PictureCell(const std::string& picture) {
  if (picture.empty()) return "";
  // Only the file name of the stored picture is used, so "a/b/p.jpg" is looked for as p.jpg in
  // userPicFolder under the current path.
  const fs::path file = fs::path(CUtil::GetCurrentPath()) / "userPicFolder" /
                        fs::path(picture).filename();
  std::error_code ec;
  if (fs::path(picture).filename().empty() || !fs::is_regular_file(file, ec)) return "";
  return "<br/><img src=\"" + HtmlEscape(QUrl::fromLocalFile(QString::fromStdString(file.string())).toString().toStdString()) + "\" height=\"48\"/>";
}

}  // namespace

std::string DocumentFolder() { return CUtil::GetCurrentPath() + "/ImportTemplate/bill"; }

// Works byte by byte. The UTF-8 bytes of non-ASCII text are all 0x80 or above and pass unchanged,
// so only the five ASCII characters change: "a<b" becomes "a&lt;b".
std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Marks are applied in the order of values, and each pass replaces every occurrence from left to
// right. With 【x】 = "1", "A【x】B【x】" becomes "A1B1". Text inserted by one value is searched again
// by the marks after it.
std::string FillDocTemplate(const std::string& tmpl,
                            const std::vector<std::pair<std::string, std::string>>& values) {
  std::string out = tmpl;
  for (const auto& [mark, value] : values) {
    // An empty mark would be found at the same position again and again, so the loop below would
    // never end.
    if (mark.empty()) continue;
    std::string next;
    next.reserve(out.size());
    size_t from = 0;
    // The search resumes after the mark just replaced, so a value that contains its own mark is
    // not replaced again.
    for (size_t at; (at = out.find(mark, from)) != std::string::npos; from = at + mark.size())
      next.append(out, from, at - from).append(value);
    next.append(out, from, std::string::npos);
    out = std::move(next);
  }
  return out;
}

bool ReadDocTemplate(const std::string& fileName, std::string& text, std::string& msg) {
  const std::string folder = DocumentFolder();
  std::error_code ec;
  // A shop made before the documents' templates were shipped gets them on first use.
  if (!fs::exists(folder, ec)) {
    std::string why;
    if (!CVekPrint::InstallDefaultTemplates(CUtil::GetCurrentPath(), why))
      LogOpError("CCustomerBLL::ReadDocTemplate", why);
  }
  const std::string path = folder + "/" + fileName;
  std::ifstream in(path, std::ios::binary);
  if (!fs::is_regular_file(path, ec) || !in) {
    msg = "模板文件[" + path + "]不存在！";
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  // The decoded text itself is not used; decoding only tells whether the bytes are valid UTF-8.
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString decoded = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  if (utf8.hasError()) {
    msg = "模板文件[" + path + "]不是UTF-8编码，请另存为UTF-8格式！";
    text.clear();
    return false;
  }
  // Removed only after validation. rfind from position 0 tests just the start of the text.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // the byte-order mark
  return true;
}

std::string StatementCover(const std::string& custName, double owed, const std::string& message) {
  // The amount has two decimals and lines end with "\r\n", so an owed 12.3 reads "…当前欠款为：12.30元".
  // The message is added only when it is more than blank.
  std::string text = custName + "，您在我司的当前欠款为：" + Money(owed) + "元\r\n";
  if (!CUtil::Trim(message).empty()) text += message + "\r\n";
  return text;
}

std::string QuotationCover(const std::string& custName, const std::string& message) {
  std::string text = custName + "，附件是报价单，请您审阅：\r\n";
  if (!CUtil::Trim(message).empty()) text += message + "\r\n";
  return text;
}

bool GetDocRecipient(const std::string& name, int custType, DocRecipient& to) {
  to = DocRecipient();
  std::string code, mail;
  try {
    if (!ReadRowIf("Select CustCode,Tel,Email,QQ from T_Customer where CustType=? And CustName=? ;",
                   {custType, name}, {&code, &to.tel, &mail, &to.qq}))
      return false;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::GetDocRecipient", e);
    return false;
  }
  if (mail.find('@') != std::string::npos) {
    to.email = mail;
  } else {
    to.mobile = mail;
    const std::string qq = CUtil::Trim(to.qq);
    if (!qq.empty() && qq.find_first_not_of("0123456789") == std::string::npos)
      to.email = qq + kQQMailDomain;
  }
  return true;
}

bool MakeStatementDocument(const std::string& custName, const std::string& message,
                           BillDocument& doc, std::string& msg) {
  // The other fields of doc are set only after the file was written, so on a false result
  // everything but kind stays empty.
  doc = BillDocument();
  try {
    const std::string custCode = CustCodeByName(custName);
    if (custCode.empty()) {
      msg = "客户[" + custName + "]不存在！";
      return false;
    }
    std::string tmpl;
    if (!ReadDocTemplate(kStatementTemplate, tmpl, msg)) return false;
    std::string rows;
    double owed = 0;
    int count = 0;
    // Binds the customer code, then the three receipt types twice: once for receipts against
    // opening bills and once for receipts against open bills. The order puts the opening group
    // first, with the summed row's '' key sorting before its receipts' dates. Each bill then
    // follows by date and code, with its header, lines and receipts in that order. The opening row
    // is wrapped with a count so that it disappears when the customer has no opening bills.
    CDbQuery q = Db().ExecQuery(
        kStatementSql, {custCode, vek::kRecLineSalePay, vek::kRecLineSaleRec, vek::kRecLineBalance,
                        vek::kRecLineSalePay, vek::kRecLineSaleRec, vek::kRecLineBalance});
    for (; !q.eof(); q.nextRow()) {
      const std::string row = StatementRow(q, owed);
      count += !row.empty();
      rows += row;
    }
    owed = vek::RoundMoney(owed);
    // The same millisecond stamp fills 【strTime】 and names the file.
    const std::string stamp = CUtil::GetMiliSecondTime();
    std::vector<std::pair<std::string, std::string>> values = {
        {"【strTime】", stamp},
        {"【strCustName】", HtmlEscape(custName)},
        {"【strRows】", rows},
        {"【strOweAmount】", Money(owed)},
        {"【strProdType】", HtmlEscape(ProdTypeText())}};
    CompanyBlock(values);
    doc.kind = "对账单";
    if (!WriteDocument(doc.kind, stamp, FillDocTemplate(tmpl, values), doc.path, msg)) return false;
    doc.custName = custName;
    doc.amount = owed;
    doc.rows = count;
    doc.cover = StatementCover(custName, owed, message);
    doc.title = "vire";
    // The result is ignored. With no customer of type 1 by that name the recipient stays empty,
    // and the document is still returned.
    GetDocRecipient(custName, 1, doc.to);
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::MakeStatementDocument", e);
    msg = "生成对账单失败！";
  }
  return false;
}

bool MakeQuotationDocument(int64_t saleId, const std::string& message, BillDocument& doc,
                           std::string& msg) {
  doc = BillDocument();
  try {
    std::string code, cust;
    // The offer's BillType, or 1 when it is not read, is passed on as the customer type for the
    // recipient lookup.
    int64_t mode = 1;
    if (!ReadRowIf("select BillCode,CompanyName,BillType from T_SaleOfferMain where SaleID=?",
                   {saleId}, {&code, &cust, &mode})) {
      msg = "请先保存报价单！";
      return false;
    }
    std::string tmpl;
    if (!ReadDocTemplate(kQuotationTemplate, tmpl, msg)) return false;
    std::string rows;
    double total = 0;
    int n = 0;
    CDbQuery q = Db().ExecQuery(
        "select a.ProdName,a.ProdProperty,a.ProdShowCount,ifnull((select u.UnitName from T_Unit u "
        "where u.UnitID=a.ProdShowUnitCode),a.ProdShowUnitCode),a.ProdShowPrice,a.ProdAmount,"
        "a.Remark,a.ProdPicture from T_SaleOfferItem a where a.SaleID=? order by a.ID",
        {saleId});
    for (; !q.eof(); q.nextRow()) {
      // The unit is the unit's name, or the stored unit code itself when T_Unit has no such unit.
      // It follows both the count and the price.
      const std::string unit = q.getStringField(3);
      std::string name = q.getStringField(0);
      if (!q.getStringField(1).empty()) name += " " + q.getStringField(1);
      const double amount = q.getFloatField(5);
      total += amount;
      rows += "<tr>" + Cell(std::to_string(++n)) + "<td>" + HtmlEscape(name) +
              PictureCell(q.getStringField(7)) + "</td>" +
              Cell(Count(q.getFloatField(2)) + unit, "num") +
              Cell(Price(q.getFloatField(4)) + "元/" + unit, "num") + Cell(Money(amount), "num") +
              Cell(q.getStringField(6)) + "</tr>\n";
    }
    total = vek::RoundMoney(total);
    const std::string stamp = CUtil::GetMiliSecondTime();
    std::vector<std::pair<std::string, std::string>> values = {
        {"【strTime】", stamp},
        {"【strCustName】", HtmlEscape(cust)},
        {"【strRows】", rows},
        {"【strTotalAmount】", Money(total)},
        {"【strProdType】", HtmlEscape(ProdTypeText())}};
    CompanyBlock(values);
    doc.kind = "报价单";
    if (!WriteDocument(doc.kind, stamp, FillDocTemplate(tmpl, values), doc.path, msg)) return false;
    doc.custName = cust;
    doc.billCode = code;
    doc.amount = total;
    doc.rows = n;
    doc.cover = QuotationCover(cust, message);
    doc.title = "deza";
    GetDocRecipient(cust, static_cast<int>(mode), doc.to);
    return true;
  } catch (const std::exception& e) {
    LogOpError("CCustomerBLL::MakeQuotationDocument", e);
    msg = "生成报价单失败！";
  }
  return false;
}

}  // namespace CCustomerBLL
