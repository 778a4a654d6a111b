// The printing engine end to end: print data filled from a shop's rows, templates from the
// home folder, PDF read back with poppler's tools (pdftotext, pdfinfo, pdfimages).
#include "docs/vek_print.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "docs/template_install.h"
#include "testing/test_home.h"
#include "vekcommon/util.h"
#include "vekcontrol/scripted_interaction.h"

namespace fs = std::filesystem;

namespace CVekPrint {
namespace {

// One QApplication for the whole test process, made on the first call and never deleted. argc and
// argv are static because QApplication keeps references to them for its lifetime. SetUp calls this
// before anything else, since Qt widgets and printing need an application object first.
QApplication& App() {
  static int argc = 1;
  static char name[] = "docs_print_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Runs a shell command and returns all it wrote to standard output, or an empty string when popen
// fails. Standard error is not captured, so the callers send it to /dev/null.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The text of a PDF. The CJK font maps a few ideographs to their radical code points in the
// PDF (小 comes back as ⼩); compatibility normalisation folds them back.
std::string PdfText(const std::string& pdf) {
  // -layout keeps a printed line's columns on one text line, so a label and its value such as
  // "ADD: PD:62" can be matched as one substring. The final "-" sends the text to standard output,
  // where Shell collects it.
  return QString::fromUtf8(Shell("pdftotext -layout '" + pdf + "' - 2>/dev/null"))
      .normalized(QString::NormalizationForm_KC)
      .toStdString();
}

// Width and height of the first page in points.
std::pair<double, double> PdfPageSize(const std::string& pdf) {
  // Both values stay 0 when pdfinfo prints no "Page size:" line, for example for a missing file,
  // and 0 fails every size check below.
  std::istringstream info(Shell("pdfinfo '" + pdf + "' 2>/dev/null"));
  std::string line;
  double w = 0, h = 0;
  while (std::getline(info, line)) {
    // rfind with position 0 is a prefix test. The space in the sscanf format skips the padding
    // pdfinfo puts after the colon.
    if (line.rfind("Page size:", 0) == 0) sscanf(line.c_str(), "Page size: %lf x %lf", &w, &h);
  }
  return {w, h};
}

// Returns 0 when pdfinfo gives no "Pages:" line.
int PdfPages(const std::string& pdf) {
  std::istringstream info(Shell("pdfinfo '" + pdf + "' 2>/dev/null"));
  std::string line;
  int pages = 0;
  while (std::getline(info, line)) {
    // substr(6) drops "Pages:", and atoi skips the spaces before the number.
    if (line.rfind("Pages:", 0) == 0) pages = std::atoi(line.substr(6).c_str());
  }
  return pages;
}

// pdfimages -list prints two header lines, then one line per image. The count starts at -2, so a
// PDF with no images gives 0. When the tool prints nothing at all, the result is -2.
int PdfImages(const std::string& pdf) {
  std::istringstream list(Shell("pdfimages -list '" + pdf + "' 2>/dev/null"));
  std::string line;
  int count = -2;  // two header lines
  while (std::getline(list, line)) ++count;
  return count;
}

// 72 points per inch over 25.4 mm per inch, about 2.835. A 58 mm ticket is about 164.4 pt wide, an
// 80 mm ticket about 226.8 pt, and a 40 × 30 mm label about 113.4 × 85.0 pt.
constexpr double kPointsPerMm = 72 / 25.4;

class VekPrintTest : public VekTestHome {
 protected:
  void SetUp() override {
    App();
    VekTestHome::SetUp();
    // command -v prints a path for each tool it finds, so this fails only when none of the three
    // is installed.
    ASSERT_NE("", Shell("command -v pdftotext pdfinfo pdfimages")) << "poppler-utils missing";
    std::string msg;
    ASSERT_TRUE(InstallDefaultTemplates(home_, msg)) << msg;
    // The expectations below follow from these settings: a price of 12.5 shows as 12.500, and a
    // count of 2 shows as 2.0.
    SetClientIni("SYSCONFIG", "PRICEDECIMAL", "3");
    SetClientIni("SYSCONFIG", "COUNTDECIMAL", "1");
    pdf_ = home_ + "/out.pdf";

    // The name holds &, < and >, so the tests can check that it comes out of the PDF as literal
    // text and not as HTML italics.
    db_->ExecDML("insert into T_Customer(CustCode,CustName,Tel,Email,Addr,CustType) "
                 "values('C1','张三&<i>李</i>','0571-1','13800000001','杭州市西湖区',1)");
    db_->ExecDML("insert into T_ProdType(ProdTypeID,ProdTypeName) values('T1','热菜'),('T2','饮料')");
    db_->ExecDML("insert into T_Unit(UnitID,UnitName) values('U1','瓶')");
    // The two products have different types. The kitchen test relies on P1 being 热菜 and P2 being
    // 饮料, and the label test prints both codes.
    db_->ExecDML(
        "insert into T_Prod(ProdID,ProdCode,ProdName,TypeID,UnitID,SalePrice,Status) values"
        "('P1','6901234567892','宫保鸡丁','T1','U1',12.5,1),"
        "('P2','CODE-2','矿泉水','T2','U1',2,1)");
    AddBill("XSD20240305001", "C1", "张三&<i>李</i>");
  }

  // Inserts one sale header with two lines. The line amounts are 25 and 12.5, which make the 37.5
  // total, with 30 paid and 7.5 owing. Every call uses the same figures and differs only in bill
  // code and customer.
  void AddBill(const std::string& code, const std::string& custCode,
               const std::string& custName) {
    db_->ExecDML(
        "insert into T_Sale(BillCode,BillDate,BillType,CompanyCode,CompanyName,BillAmount,"
        "DiscountAmount,DiscountRate,GetAmount,OweAmount,Copies,UserName,EmpName,Remark,"
        "SendAddr,CreateDate,IsSystem) values(?,'2024-03-05',1,?,?,37.5,37.5,1,30,7.5,1,"
        "'admin','小王','尽快送达','文一路8号','2024-03-05 10:15:00',0)",
        {code, custCode, custName});
    // The header's row id ties the lines to it, so it must be read right after the header insert
    // and before any other insert.
    const int64_t id = db_->LastInsertRowId();
    // The second line's count of 6.26 prints as 6.3 with COUNTDECIMAL 1. It also gives 7 labels
    // when the bill's labels are printed.
    db_->ExecDML(
        "insert into T_SaleList(SaleID,SaleBillCode,SaleCode,SaleItemID,SaleContent,"
        "SaleShowUnitCode,SaleCount,SaleShowCount,SalePrice,SaleShowPrice,SaleDiscountPrice,"
        "SaleDiscountRate,SaleAmount) values"
        "(?,?,'P1','','宫保鸡丁','U1',2,2,12.5,12.5,12.5,1,25),"
        "(?,?,'P2','','矿泉水','U1',6.26,6.26,2,2,2,1,12.5)",
        {id, code, id, code});
  }

  // Every test writes to this one file, so each print overwrites the previous PDF.
  std::string pdf_;
};

TEST_F(VekPrintTest, SaleBillPrintsWhatThePrintTableHolds) {
  std::string msg;
  ASSERT_TRUE(PrintSaleBill("XSD20240305001", PrintTarget::Pdf(pdf_), msg)) << msg;
  const std::string text = PdfText(pdf_);
  // "6.3" is 6.26 at one count decimal and "12.500" is the price at three decimals. 25.00, 37.50
  // and 7.50 are amounts at two decimals.
  for (const char* s : {"XSD20240305001", "张三&<i>李</i>", "宫保鸡丁", "矿泉水", "6.3",
                        "12.500", "25.00", "37.50", "7.50", "文一路8号"})
    EXPECT_NE(std::string::npos, text.find(s)) << s << "\n" << text;
  // A4 is about 595.3 pt wide; the cast truncates it to 595.
  EXPECT_EQ(595, static_cast<int>(PdfPageSize(pdf_).first));  // A4

  // printDb_ holds the print table the engine filled. Its values are already formatted text, so
  // the checks compare strings.
  CDbQuery q = printDb_->Connection().ExecQuery(
      "select SaleShowCount,SaleShowPrice,SaleAmount,CompanyName,IndexNo from B_SALEBILL "
      "order by IndexNo");
  ASSERT_FALSE(q.eof());
  EXPECT_EQ("2.0", q.getStringField(0));
  EXPECT_EQ("12.500", q.getStringField(1));
  EXPECT_EQ("25.00", q.getStringField(2));
  EXPECT_EQ("张三&<i>李</i>", q.getStringField(3));
  q.nextRow();
  // The second line has IndexNo 2, so lines are numbered from 1 in bill order.
  EXPECT_EQ("2", q.getStringField(4));
}

TEST_F(VekPrintTest, RefusesAMissingTemplateOrBill) {
  std::string msg;
  ASSERT_TRUE(SetDefaultTemplate(kKindSaleBill, "我的销售单"));
  EXPECT_FALSE(PrintSaleBill("XSD20240305001", PrintTarget::Pdf(pdf_), msg));
  EXPECT_EQ("您选择的默认打印模板[我的销售单]不存在，请重新选择打印模板！", msg);
  // A relative name that climbs with ../ gets the same not-exists refusal as an unknown name.
  EXPECT_FALSE(PrintCheckout("XSD20240305001", msg, "../销售单/销售单A4"));
  EXPECT_EQ("您选择的默认打印模板[../销售单/销售单A4]不存在，请重新选择打印模板！", msg);
  // Neither refusal leaves a PDF behind.
  EXPECT_FALSE(fs::exists(pdf_));

  // An unknown bill code is refused as a data error. An empty code for the express bill, or an
  // unknown code for the bill's labels, gets the "save first" texts below.
  EXPECT_FALSE(PrintSaleBill("XSD-NONE", PrintTarget::Pdf(pdf_), msg, kKindSaleTicket));
  EXPECT_EQ("数据错误，无法打印！", msg);
  EXPECT_FALSE(PrintExpressBill("", PrintTarget::Pdf(pdf_), msg));
  EXPECT_EQ("请先保存单据后，再进行打印快递单！", msg);
  EXPECT_FALSE(PrintBillProdLabels("XSD-NONE", PrintTarget::Pdf(pdf_), msg));
  EXPECT_EQ("请先保存单据后，再进行条码打印！", msg);
  EXPECT_FALSE(PrintSaleBill("XSD20240305001", PrintTarget::Printer("没有这台打印机"), msg,
                             kKindSaleTicket));
  EXPECT_EQ("打印机[没有这台打印机]不存在，请检查打印机设置！", msg);
}

// A ticket page is as wide as the template's width in mm. It stays one page and is taller than 100
// pt, so all the lines run down a single page.
TEST_F(VekPrintTest, TicketTemplatesPrintOneContinuousPageOfTheirWidth) {
  struct { const char* tmpl; double widthMm; } cases[] = {{"销售小票58", 58},
                                                          {"销售小票80", 80}};
  for (auto& c : cases) {
    std::string msg;
    ASSERT_TRUE(PrintSaleBill("XSD20240305001", PrintTarget::Pdf(pdf_), msg, kKindSaleTicket,
                              c.tmpl))
        << msg;
    const auto [w, h] = PdfPageSize(pdf_);
    // The 1 pt tolerance absorbs rounding from mm to points.
    EXPECT_NEAR(c.widthMm * kPointsPerMm, w, 1) << c.tmpl;
    EXPECT_GT(h, 100) << c.tmpl;
    EXPECT_EQ(1, PdfPages(pdf_)) << c.tmpl;
    EXPECT_NE(std::string::npos, PdfText(pdf_).find("宫保鸡丁")) << c.tmpl;
  }
}

// GlassesInfo rows of type 3 are read as prescriptions and the type 4 row is not printed as one.
// The second prescription has no 柱镜 or 轴向, so those print empty, as in "+1.00(球)/(柱)*(轴位)".
TEST_F(VekPrintTest, SaleBillOfAFittingPrintsItsPrescriptionLines) {
  db_->ExecDML(
      "insert into T_GlassesHistory(FileKey,BillCode,CompanyCode,GlassesDate,GlassesInfoType,"
      "GlassesInfo) values"
      "('F1','PJLS1','C1','2024-03-01',3,'{\"名称\":\"配镜处方\",\"球镜\":\"-1.25\","
      "\"柱镜\":\"-0.50\",\"轴向\":\"90\",\"ADD\":\"\",\"配镜瞳距\":\"62\"}'),"
      "('F1','PJLS1','C1','2024-03-01',3,'{\"名称\":\"配镜处方2\",\"球镜\":\"+1.00\","
      "\"ADD\":\"+1.50\",\"配镜瞳距\":\"60\"}'),"
      "('F1','PJLS1','C1','2024-03-01',4,'{\"名称\":\"镜架镜片\",\"种类\":\"框架\"}')");
  // Text18 links bill 001 to fitting PJLS1. Bill 002 below has no link and so prints no
  // prescription.
  db_->ExecDML("insert into T_BillExtend(BillID,Text18) values('XSD20240305001','PJLS1')");
  AddBill("XSD20240305002", "C1", "张三&<i>李</i>");  // no fitting
  for (const auto& [kind, tmpl] : {std::pair{kKindSaleBill, "销售单A4"},
                                   std::pair{kKindSaleTicket, "销售小票80"}}) {
    std::string msg;
    ASSERT_TRUE(PrintSaleBill("XSD20240305001", PrintTarget::Pdf(pdf_), msg, kind, tmpl)) << msg;
    const std::string text = PdfText(pdf_);
    for (const char* s : {"配镜处方:", "-1.25(球)/-0.50(柱)*90(轴位) ADD: PD:62",
                          "+1.00(球)/(柱)*(轴位) ADD:+1.50 PD:60"})
      EXPECT_NE(std::string::npos, text.find(s)) << tmpl << ": " << s << "\n" << text;
    ASSERT_TRUE(PrintSaleBill("XSD20240305002", PrintTarget::Pdf(pdf_), msg, kind, tmpl)) << msg;
    EXPECT_EQ(std::string::npos, PdfText(pdf_).find("配镜处方")) << tmpl;
  }
}

TEST_F(VekPrintTest, LabelsCarryABarcodeImageEach) {
  std::string msg;
  // P1 gives 2 labels and P2 gives 1. The unknown GONE gives none, so there are 3 pages, 3 barcode
  // images and 3 R_BARCODE rows.
  ASSERT_TRUE(PrintProdLabels({{"P1", "", 2}, {"P2", "", 1}, {"GONE", "", 3}},
                              PrintTarget::Pdf(pdf_), msg))
      << msg;
  EXPECT_EQ(3, PdfPages(pdf_));
  EXPECT_EQ(3, PdfImages(pdf_));
  const auto [w, h] = PdfPageSize(pdf_);
  EXPECT_NEAR(40 * kPointsPerMm, w, 1);
  EXPECT_NEAR(30 * kPointsPerMm, h, 1);
  const std::string text = PdfText(pdf_);
  // 12.500 is P1's SalePrice at three decimals, and CODE-2 is P2's code printed as text.
  EXPECT_NE(std::string::npos, text.find("12.500")) << text;
  EXPECT_NE(std::string::npos, text.find("CODE-2")) << text;
  EXPECT_EQ(3, printDb_->Connection().ExecForScalarInt("select count(*) from R_BARCODE"));

  // From a saved bill: one label per whole unit (2 and 7).
  ASSERT_TRUE(PrintBillProdLabels("XSD20240305001", PrintTarget::Pdf(pdf_), msg)) << msg;
  // The counts 2 and 6.26 give 2 + 7 = 9 labels.
  EXPECT_EQ(9, PdfPages(pdf_));
}

TEST_F(VekPrintTest, KitchenTicketsTakeTheLinesOfTheirProductTypes) {
  // Only 热菜 has a kitchen template. So P1 (type T1) is printed and 矿泉水 (type 饮料) is left out.
  db_->ExecDML("insert into T_ProdTypeRemotePrintSet(ProdTypeName,PrintTmplName) "
               "values('热菜','厨房小票80')");
  std::string msg;
  ASSERT_TRUE(PrintKitchenTickets("XSD20240305001", PrintTarget::Pdf(pdf_), msg)) << msg;
  const std::string text = PdfText(pdf_);
  EXPECT_NE(std::string::npos, text.find("宫保鸡丁")) << text;
  EXPECT_EQ(std::string::npos, text.find("矿泉水")) << text;
  EXPECT_NEAR(80 * kPointsPerMm, PdfPageSize(pdf_).first, 1);
}

TEST_F(VekPrintTest, ExpressBillAndCardTicket) {
  std::string msg;
  ASSERT_TRUE(PrintExpressBill("XSD20240305001", PrintTarget::Pdf(pdf_), msg)) << msg;
  std::string text = PdfText(pdf_);
  // "8.3" is the total count 2 + 6.26 = 8.26 at one decimal. The product names are joined with 、.
  for (const char* s : {"文一路8号", "13800000001", "宫保鸡丁、矿泉水", "8.3"})
    EXPECT_NE(std::string::npos, text.find(s)) << s << "\n" << text;
  EXPECT_EQ(1, PdfImages(pdf_));  // the bill code as a barcode
  EXPECT_EQ(1, PdfPages(pdf_));
  // The duplicate C1 still gives its own page. NONE gives none, so there are 2 pages.
  ASSERT_TRUE(PrintCustomerExpressBills({"C1", "NONE", "C1"}, PrintTarget::Pdf(pdf_), msg)) << msg;
  EXPECT_EQ(2, PdfPages(pdf_));
  EXPECT_NE(std::string::npos, PdfText(pdf_).find("杭州市西湖区"));

  // The card's balance of 250 and the operation's 200 added plus 50 free are the 250.00, 200.00
  // and 50.00 the ticket must show.
  db_->ExecDML("insert into T_VipCard(CardID,CardNo,CardName,CardType,CustCode,CustName,"
               "LeaveAmount,EndDate,Status) values('K1','8800001','储值卡',1024,'C1','张三',"
               "250,'2099-12-31',1)");
  db_->ExecDML("insert into T_VipCardOptList(OptID,CardID,CardNo,CardType,CustCode,CustName,"
               "OptType,OptDate,AddAmount,FreeAmount,GetAmount,Discount,UserName,IsDelete) "
               "values('O1','K1','8800001',1024,'C1','张三',2,'2024-03-05 10:15:00',200,50,"
               "200,1,'admin',0)");
  ASSERT_TRUE(PrintCardTicket("会员卡充值", "O1", PrintTarget::Pdf(pdf_), msg)) << msg;
  text = PdfText(pdf_);
  for (const char* s : {"会员卡充值", "8800001", "充值", "200.00", "50.00", "250.00"})
    EXPECT_NE(std::string::npos, text.find(s)) << s << "\n" << text;
  EXPECT_NEAR(58 * kPointsPerMm, PdfPageSize(pdf_).first, 1);
  // An unknown operation id is refused with the same data-error text as an unknown bill.
  EXPECT_FALSE(PrintCardTicket("会员卡充值", "NONE", PrintTarget::Pdf(pdf_), msg));
  EXPECT_EQ("数据错误，无法打印！", msg);
}

TEST_F(VekPrintTest, HtmlDocumentAndPreview) {
  const std::string doc = home_ + "/ImportTemplate/bill/对账单_1.html";
  fs::create_directories(fs::path(doc).parent_path());
  // The HTML file is printed as it stands, with no print data filled in.
  std::ofstream(doc) << "<html><body><h1>对账单</h1><p>欠款合计 560.50</p></body></html>";
  std::string msg;
  ASSERT_TRUE(PrintHtmlDocument(doc, PrintTarget::Pdf(pdf_), msg)) << msg;
  EXPECT_NE(std::string::npos, PdfText(pdf_).find("560.50"));

  CScriptedInteraction ui;
  bool sawPreview = false;
  // The callback gets the next dialog that is run. Returning 0 closes it without user input, and
  // the cast tells whether it was a print preview.
  ui.OnNextDialog([&](QDialog& d) {
    sawPreview = dynamic_cast<QPrintPreviewDialog*>(&d) != nullptr;
    return 0;
  });
  ASSERT_TRUE(PrintSaleBill("XSD20240305001", PrintTarget::Preview(), msg)) << msg;
  EXPECT_TRUE(sawPreview);
  // Exactly one dialog was shown, recorded with the text 打印预览.
  EXPECT_EQ(std::vector<std::string>{"打印预览"}, ui.Texts("dialog"));
}

TEST_F(VekPrintTest, InstallKeepsTheShopsOwnTemplates) {
  const std::string mine = home_ + "/PrintTemplate/销售单/销售单A4.html";
  // The shop's own A4 template is overwritten and the ticket folder removed. Reinstalling must
  // restore the folder but leave the edited file byte for byte.
  std::ofstream(mine, std::ios::trunc) << "<p>本店自己的 {{BillCode}}</p>";
  fs::remove_all(home_ + "/PrintTemplate/销售小票");
  std::string msg;
  ASSERT_TRUE(InstallDefaultTemplates(home_, msg)) << msg;
  std::ifstream in(mine);
  EXPECT_EQ("<p>本店自己的 {{BillCode}}</p>", std::string(std::istreambuf_iterator<char>(in), {}));
  EXPECT_TRUE(fs::exists(home_ + "/PrintTemplate/销售小票/销售小票58.html"));
  // Template names are listed without the .html extension.
  EXPECT_EQ((std::vector<std::string>{"销售小票58", "销售小票80"}), ListTemplates(kKindSaleTicket));
}

TEST_F(VekPrintTest, SalePrintNChoosesTheTemplateAfterASave) {
  // An empty value or "0" means no template. "1" and "2" both choose 销售小票58, and a template name
  // is used as given.
  struct { const char* value; const char* tmpl; } cases[] = {
      {"", ""}, {"0", ""}, {"1", "销售小票58"}, {"2", "销售小票58"}, {"销售小票80", "销售小票80"}};
  for (auto& c : cases) {
    SetRuntime("_SalePrintN", c.value);
    EXPECT_EQ(c.tmpl, AutoPrintTemplate(kKindSaleTicket)) << c.value;
  }
  std::string msg;
  SetRuntime("_SalePrintN", "0");
  // With "0", the checkout succeeds without printing anything.
  EXPECT_TRUE(PrintCheckout("XSD20240305001", msg));  // nothing asked, nothing printed
}

}  // namespace
}  // namespace CVekPrint
