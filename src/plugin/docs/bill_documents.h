// The documents the shop sends its customers: the account statement of a customer's open
// debts (对账单) and the quotation sheet of a quotation (报价单), both HTML files filled from
// templates of the home folder, with the covering text that goes with them.
//
// Templates, UTF-8: <home>/ImportTemplate/bill/tmpl.html (statement) and tmpl_quote.html
// (quotation). Placeholders are texts in full-width brackets, replaced literally wherever they
// occur; one the module does not know stays as it is:
//   【strTime】        a millisecond time stamp (the document's number)
//   【strCompanyName】 【strCompanyAddr】 【strCompanyTel】  the current online account
//                      (T_CloudUser IsCurrent=1); empty without one
//   【strCustName】    the customer (or supplier)
//   【strRows】        the rows' mark-up
//   【strOweAmount】   statement: total owed, two decimals
//   【strTotalAmount】 quotation: sum of the lines' amounts, two decimals
//   【strProdType】    "" in the edition "PLM", else "_" and the edition (_VEKSOFTVER)
// Every value placed into the document is HTML-escaped (a customer named "<script>" shows as
// that text). A shop whose home folder has no ImportTemplate/bill folder yet gets the shipped
// templates first (docs/template_install.h); a template that is missing or not UTF-8 is
// refused with a message naming the file, and nothing is written.
//
// Output: <home>/ImportTemplate/bill/对账单_<stamp>.html or 报价单_<stamp>.html, written
// UTF-8 through a temporary file and renamed, so a reader never sees half a document.
// Relative images in a template resolve against that folder when it is printed.
//
// User-interface thread only (the shop's connection). Never throws.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace CCustomerBLL {

inline constexpr const char* kStatementTemplate = "tmpl.html";
inline constexpr const char* kQuotationTemplate = "tmpl_quote.html";

// Who a document goes to: telephone, mobile (the customer's Email column holds it), e-mail
// address (the Email column when it is one, else the instant-messaging number at its mail
// domain, "<QQ>@qq.com"), and the instant-messaging number.
struct DocRecipient {
  std::string tel, mobile, email, qq;
};

struct BillDocument {
  std::string path;      // the HTML file written
  std::string kind;      // "对账单" / "报价单"
  std::string custName;
  std::string billCode;  // the quotation's code ("" for a statement)
  double amount = 0;     // statement: owed; quotation: the lines' total
  int rows = 0;          // rows of mark-up
  std::string cover;     // the covering text
  std::string title;     // "vire" (statement) / "deza" (quotation)
  DocRecipient to;
};

// <home>/ImportTemplate/bill
std::string DocumentFolder();

// Text escaped for HTML content and attribute values (& < > " ').
std::string HtmlEscape(const std::string& text);
// Replaces every occurrence of each placeholder by its value (values are placed as given:
// escape them first). Pure.
std::string FillDocTemplate(const std::string& tmpl,
                            const std::vector<std::pair<std::string, std::string>>& values);
// Reads the template of that file name from DocumentFolder(); false with msg
// ("模板文件[<path>]不存在！" / "模板文件[<path>]不是UTF-8编码，请另存为UTF-8格式！").
bool ReadDocTemplate(const std::string& fileName, std::string& text, std::string& msg);

// "%s，您在我司的当前欠款为：%s元\r\n" and, with a message, the message and "\r\n".
std::string StatementCover(const std::string& custName, double owed, const std::string& message);
// "%s，附件是报价单，请您审阅：\r\n" and, with a message, the message and "\r\n".
std::string QuotationCover(const std::string& custName, const std::string& message);

// The customer's (custType 1) or supplier's (2) addresses; false when there is no such one.
bool GetDocRecipient(const std::string& name, int custType, DocRecipient& to);

// The statement of the customer's open debts: the opening row, the open sale bills each with
// its lines and receipts, and the total owed. False with msg when the customer is unknown
// ("客户[%s]不存在！"), the template is refused, or a statement or the file failed.
bool MakeStatementDocument(const std::string& custName, const std::string& message,
                           BillDocument& doc, std::string& msg);

// The quotation sheet of a saved offer bill (by SaleID): one row per line. False with msg
// ("请先保存报价单！" for an unknown bill) as above.
bool MakeQuotationDocument(int64_t saleId, const std::string& message, BillDocument& doc,
                           std::string& msg);

}  // namespace CCustomerBLL
