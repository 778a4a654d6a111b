// CVekPrint: the printing engine of every window. One call per document; each fills its
// print table, picks the template, renders it with Qt and sends it to a printer, a PDF
// file or the preview. Windows only choose the target and show the message.
//
// Templates (format: docs/print_template.h) are files of the home folder:
//     <home>/PrintTemplate/<print kind>/<template name>.html
// The default template of a kind is the shop setting "DEFTRPT_<kind>"
// (CDBAdapter::GetDefaultReport), else the kind's shipped default below. The member card
// kinds also look in the shared folder PrintTemplate/会员卡/. Names are reduced with
// SafeTemplateName before they become paths. New shops get the shipped templates with
// InstallDefaultTemplates (docs/template_install.h).
//
// Paper: a template whose name holds "小票", "58", "76" or "80" is a ticket and prints as
// one continuous page of the ticket width (58, 76 or 80 mm; 80 for a bare "小票"), as do all
// kitchen tickets; a template may declare a fixed page (labels, waybills); anything else
// prints on A4.
//
// Printers (target Printer("")): the key named like the template in section PRINTER of
// VekClient.ini (e.g. "触屏销售小票58=POS58"), else for a ticket the key TICKETPRINTER,
// else the system's default printer.
//
// What is printed is what the print table holds: the sale bill, the till ticket and the
// kitchen tickets go through B_SALEBILL, labels through R_BARCODE, waybills through
// R_EXPRESSBILL (each refilled with CPrintDBAdapter::FillPrintData and read back). Amounts
// print with two decimals, prices and quantities with the configured decimals
// (CUtil::GetPriceDecimalDot / GetCountDecimalDot).
//
// Every call returns false with msg (a text for the user) on refusal or failure, and logs
// failures as "CVekPrint::<call>:Error +<what>". Refusals: "您选择的默认打印模板[%s]不存在，
// 请重新选择打印模板！" for a missing template, "数据错误，无法打印！" when there is nothing
// to print. User-interface thread only (Qt printing and the preview dialog); the preview runs
// through the interaction object as the dialog "打印预览".
#pragma once

#include <string>
#include <vector>

namespace CVekPrint {

// Print kinds: the template folders and the keys of the default templates.
inline constexpr char kKindSaleBill[] = "销售单";     // sale bill editor
inline constexpr char kKindSaleTicket[] = "销售小票";  // the till's ticket
inline constexpr char kKindKitchen[] = "厨房小票";     // kitchen tickets of the till
inline constexpr char kKindProdLabel[] = "货品条码";
inline constexpr char kKindExpress[] = "快递单";
inline constexpr char kKindCardFolder[] = "会员卡";  // shared folder of the card kinds
// Card operation tickets: "会员卡开卡", "会员卡消费", "会员卡充值", "会员卡充值2",
// "会员卡退卡", "会员卡挂失", "会员卡解挂", "会员卡停用", "会员卡启用".
bool IsCardKind(const std::string& kind);

// The shipped default template of a kind ("" for an unknown kind).
std::string ShippedDefaultTemplate(const std::string& kind);

struct PrintTarget {
  enum class Kind { kPrinter, kPdf, kPreview };
  Kind kind = Kind::kPrinter;
  std::string where;  // the PDF file, or the printer ("" = the configured one)

  static PrintTarget Printer(const std::string& name = "") { return {Kind::kPrinter, name}; }
  static PrintTarget Pdf(const std::string& path) { return {Kind::kPdf, path}; }
  static PrintTarget Preview() { return {Kind::kPreview, ""}; }
};

// ---- Templates ----
// Folder of a kind's templates (not created).
std::string TemplateFolder(const std::string& kind);
// Names of the templates a kind can use (without ".html"), sorted.
std::vector<std::string> ListTemplates(const std::string& kind);
// The kind's default template name (setting, else shipped default).
std::string DefaultTemplate(const std::string& kind);
bool SetDefaultTemplate(const std::string& kind, const std::string& templateName);
// The file of the template; false with the refusal text when it does not exist.
bool FindTemplate(const std::string& kind, const std::string& templateName, std::string& path,
                  std::string& msg);

// The run-time value _SalePrintN after a save: "" or "0" prints nothing (returns ""), a
// number prints with the kind's default template, any other text names the template.
std::string AutoPrintTemplate(const std::string& kind);

// ---- Documents. templateName "" takes the kind's default. ----
// A saved sale bill (T_Sale by BillCode) with its lines and customer, with the template of
// kind (the editor's kKindSaleBill or the till's kKindSaleTicket). A bill that carries an
// eyeglass fitting (optical edition) also gives the templates its prescription: PJSetting,
// one line per prescription row (CCustomerBLL::GetPJSettingByCode), and GlassesPrescription,
// the same under the caption "配镜处方：".
bool PrintSaleBill(const std::string& billCode, const PrintTarget& target, std::string& msg,
                   const std::string& kind = kKindSaleBill, const std::string& templateName = "");
// The till after a checkout: the ticket with templateName (AutoPrintTemplate of the till's
// kind when ""; nothing when that is "" too) on the configured printers, then, when the
// client setting SYSCONFIG USEKITCHENPRINTER is "1", the kitchen tickets. A missing
// template refuses before anything prints.
bool PrintCheckout(const std::string& billCode, std::string& msg,
                   const std::string& templateName = "");
// For each template of "SELECT distinct PrintTmplName FROM T_ProdTypeRemotePrintSet", the
// bill's lines whose product type is set to it (kind kKindKitchen). A template without
// lines on the bill prints nothing. true when all that had lines printed. (A PDF target is
// written once per kitchen, so the file keeps the last one.)
bool PrintKitchenTickets(const std::string& billCode, const PrintTarget& target,
                         std::string& msg);

// Product labels: one label per copy, in the order given.
struct LabelRequest {
  std::string prodId, prodItemId;  // prodItemId "" for a product without items
  int copies = 1;
};
inline constexpr int kMaxLabels = 5000;  // labels of one print
bool PrintProdLabels(const std::vector<LabelRequest>& items, const PrintTarget& target,
                     std::string& msg, const std::string& templateName = "");
// Labels of a saved bill's lines: one per whole unit of each line's quantity (at least one).
// "请先保存单据后，再进行条码打印！" for a bill not saved.
bool PrintBillProdLabels(const std::string& billCode, const PrintTarget& target,
                         std::string& msg, const std::string& templateName = "");

// The express waybill of a saved sale bill: receiver = the bill's customer (send address of
// the bill, else the customer's address), sender = the shop's current online account.
// "请先保存单据后，再进行打印快递单！" for a bill not saved.
bool PrintExpressBill(const std::string& billCode, const PrintTarget& target, std::string& msg,
                      const std::string& templateName = "");
// One waybill per customer (customer list), in the order given.
bool PrintCustomerExpressBills(const std::vector<std::string>& custCodes,
                               const PrintTarget& target, std::string& msg,
                               const std::string& templateName = "");

// The ticket of one member card operation (T_VipCardOptList by OptID) with the template of
// the card kind ("会员卡消费", ...). The operation's figures, the card's balance after it,
// the member and the operator.
bool PrintCardTicket(const std::string& kind, const std::string& optId,
                     const PrintTarget& target, std::string& msg,
                     const std::string& templateName = "");

// An HTML document as it is (statements, quotations) on A4; relative images resolve
// against its folder.
bool PrintHtmlDocument(const std::string& path, const PrintTarget& target, std::string& msg);

}  // namespace CVekPrint
