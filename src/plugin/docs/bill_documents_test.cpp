// The statement and the quotation sheet written from the shipped templates, their escaping,
// refusals, the PDF read back with poppler's pdftotext, and the mail handed to the user's
// mail program.
#include "docs/bill_documents.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "docs/doc_delivery.h"
#include "docs/template_install.h"
#include "testing/records_test.h"
#include "vekcommon/util.h"

namespace fs = std::filesystem;
using namespace CCustomerBLL;

namespace {

// Creates the one QApplication on the first call and returns that same object on every later call;
// argc and argv are static because Qt keeps referring to them for the application's whole life,
// and the object is never deleted.
QApplication& App() {
  static int argc = 1;
  static char name[] = "docs_documents_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Reads the file's bytes unchanged; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs pdftotext on the file, keeping the page layout and writing to standard output, and collects
// everything it prints; when the process cannot be started the result is empty. NFKC normalisation
// folds compatibility forms in the extracted text into the plain characters the tests search for.
std::string PdfText(const std::string& pdf) {
  std::string out;
  if (FILE* p = popen(("pdftotext -layout '" + pdf + "' - 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return QString::fromUtf8(out).normalized(QString::NormalizationForm_KC).toStdString();
}

// Counts overlapping matches, because each search resumes one byte after the last hit: "aa" in
// "aaa" counts 2.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class DocumentTest : public RecordsTest {
 protected:
  // The QApplication must exist before the records fixture and the template install run. The seed
  // data is one unit U1 named 瓶, a current online account whose name holds an ampersand for the
  // escaping checks, and customer C1 张三, whose Email column holds a mobile number and who has a QQ
  // number.
  void SetUp() override {
    App();
    RecordsTest::SetUp();
    std::string msg;
    ASSERT_TRUE(CVekPrint::InstallDefaultTemplates(home_, msg)) << msg;
    Exec("insert into T_Unit(UnitID,UnitName) values('U1','瓶')");
    Exec("insert into T_CloudUser(CompanyName,Address,Tel,IsCurrent) values(?,?,?,1)",
         {"好运 & 来商行", "中山路8号", "0571-8888"});
    AddCustomer("C1", "张三");
    Exec("update T_Customer set Email='13800000000',QQ='123456' where CustCode='C1'");
  }
  void TearDown() override {
    // Clears the launchers so that a test's lambdas, which capture its locals, are not called
    // after the test ends.
    SetDocLaunchers(nullptr, nullptr);
    RecordsTest::TearDown();
  }
  // A sale bill of the customer with one line; returns its SaleID.
  int64_t Bill(const std::string& code, const std::string& custCode, double amount, double got,
               int copies = 1, int isSystem = 0) {
    // OweAmount is amount × copies − got; for example 30, 10 and 2 copies give 50.
    Exec("insert into T_Sale(BillCode,CompanyCode,CompanyName,DiscountAmount,DiscountRate,Copies,"
         "GetAmount,OweAmount,BillDate,IsSystem) values(?,?,'',?,1,?,?,?,'2024-03-01',?)",
         {code, custCode, amount, copies, got, amount * copies - got, isSystem});
    const int64_t id = db_->LastInsertRowId();
    // One line of count 10 priced amount / 10, so a bill of 30 shows a price of 3.00.
    Exec("insert into T_SaleList(SaleID,SaleBillCode,SaleCode,SaleContent,SaleProperty,"
         "SaleShowCount,SaleShowUnitCode,SaleDiscountPrice,SaleAmount) values(?,?,'P1','矿泉水',"
         "'500ml',10,'U1',?,?)",
         {id, code, amount / 10, amount});
    return id;
  }
};

// An opening-balance bill (IsSystem 1) is the only open debt here. It must give exactly one
// opening row labelled 期初, and the 80 owed becomes the total.
TEST_F(DocumentTest, OpeningBalanceOnlyGivesOneOpeningRow) {
  Bill("QCXSD001", "C1", 80, 0, 1, 1);
  BillDocument doc;
  std::string msg;
  ASSERT_TRUE(MakeStatementDocument("张三", "", doc, msg)) << msg;
  EXPECT_DOUBLE_EQ(80, doc.amount);
  EXPECT_EQ(1, doc.rows);
  const std::string html = ReadAll(doc.path);
  EXPECT_EQ(1, Count(html, "<tr class=\"opening\">"));
  EXPECT_NE(std::string::npos, html.find("<td>期初</td>"));
  EXPECT_NE(std::string::npos, html.find("欠款合计：80.00 元"));
  EXPECT_EQ("张三，您在我司的当前欠款为：80.00元\r\n", doc.cover);
  EXPECT_EQ("vire", doc.title);
  EXPECT_EQ(DocumentFolder(), fs::path(doc.path).parent_path().string());
  // rfind with position 0 only matches at the start, so this checks that the file name begins with
  // 对账单_.
  EXPECT_EQ(0u, fs::path(doc.path).filename().string().rfind("对账单_", 0));
}

TEST_F(DocumentTest, StatementShowsEachOpenBillWithItsLinesAndReceipts) {
  // XSD001 owes 50 after creation and 45 after the receipt of 5 below. XSD002 owes 0, so it must
  // not appear on the statement.
  Bill("XSD001", "C1", 30, 10, 2);  // two copies: 60 due, 50 owed
  Bill("XSD002", "C1", 20, 20);     // paid: not on the statement
  const int64_t rec = AddReceiptMain("SKD009", 3, "C1", 5);
  AddReceiptLine(rec, "SKD009", 3, "XSD001", 5, "C1");
  // Updates the bill directly, as posting the receipt would have.
  Exec("update T_Sale set OweAmount=OweAmount-5,RecBillGetAmount=5 where BillCode='XSD001'");
  BillDocument doc;
  std::string msg;
  ASSERT_TRUE(MakeStatementDocument("张三", "请尽快付款", doc, msg)) << msg;
  EXPECT_DOUBLE_EQ(45, doc.amount);
  const std::string html = ReadAll(doc.path);
  EXPECT_EQ(std::string::npos, html.find("XSD002"));
  // The bill's amount doubled, its line's count doubled, then its receipt.
  const size_t bill = html.find("<td>销售 XSD001</td><td></td><td class=\"num\">60.00</td>"
                                "<td class=\"num\">45.00</td>");
  // The line's count is doubled by the copies (10 × 2 = 20.00) and its price stays 30 / 10 = 3.00,
  // with the unit name taken from T_Unit.
  const size_t line = html.find("矿泉水 500ml  20.00瓶*3.00");
  const size_t receipt = html.find("<td>收款 SKD009</td>");
  ASSERT_NE(std::string::npos, bill) << html;
  ASSERT_NE(std::string::npos, line) << html;
  ASSERT_NE(std::string::npos, receipt) << html;
  // Order matters: the bill row comes first, then its line, then its receipt.
  EXPECT_LT(bill, line);
  EXPECT_LT(line, receipt);
  EXPECT_EQ("张三，您在我司的当前欠款为：45.00元\r\n请尽快付款\r\n", doc.cover);
  // The recipient: the mobile from the Email column, mail at the QQ number's domain.
  EXPECT_EQ("13800000000", doc.to.mobile);
  // The Email column holds a mobile number rather than an address, so the mail address falls back
  // to the QQ number at qq.com.
  EXPECT_EQ("123456@qq.com", doc.to.email);
}

// Escaping covers the customer name, the line's content and the company name from T_CloudUser.
TEST_F(DocumentTest, EveryValueIsEscaped) {
  AddCustomer("C9", "<script>alert(1)</script>");
  Bill("XSD003", "C9", 10, 0);
  Exec("update T_SaleList set SaleContent='<b>粗体</b>' where SaleBillCode='XSD003'");
  BillDocument doc;
  std::string msg;
  ASSERT_TRUE(MakeStatementDocument("<script>alert(1)</script>", "", doc, msg)) << msg;
  const std::string html = ReadAll(doc.path);
  EXPECT_EQ(std::string::npos, html.find("<script>"));
  EXPECT_EQ(std::string::npos, html.find("<b>粗体"));
  EXPECT_NE(std::string::npos, html.find("&lt;script&gt;alert(1)&lt;/script&gt;"));
  EXPECT_NE(std::string::npos, html.find("好运 &amp; 来商行"));
  // Covers all five escaped characters; the apostrophe becomes &#39;.
  EXPECT_EQ("&lt;a href=&quot;x&quot;&gt;&#39;&amp;", HtmlEscape("<a href=\"x\">'&"));
}

TEST_F(DocumentTest, PlaceholdersAreReplacedEverywhereAndUnknownOnesStay) {
  // Every occurrence of a known placeholder is replaced, and the unknown 【strNothing】 is kept
  // literally.
  EXPECT_EQ("A张三B张三C【strNothing】",
            FillDocTemplate("A【strCustName】B【strCustName】C【strNothing】",
                            {{"【strCustName】", "张三"}}));
  // In a template of the shop's own, too.
  std::ofstream(DocumentFolder() + "/tmpl.html")
      << "<p>【strCustName】/【strCustName】/【strMine】/【strProdType】</p>";
  // With the edition QAZ, 【strProdType】 becomes "_QAZ".
  SetRuntime("_VEKSOFTVER", "QAZ");
  Bill("XSD001", "C1", 10, 0);
  BillDocument doc;
  std::string msg;
  ASSERT_TRUE(MakeStatementDocument("张三", "", doc, msg)) << msg;
  // The whole file is compared, so the output must be exactly the filled template with nothing
  // added around it.
  EXPECT_EQ("<p>张三/张三/【strMine】/_QAZ</p>", ReadAll(doc.path));
}

TEST_F(DocumentTest, AMissingOrForeignTemplateIsRefusedAndNothingWritten) {
  Bill("XSD001", "C1", 10, 0);
  const std::string tmpl = DocumentFolder() + "/tmpl.html";
  struct {
    const char* content;  // nullptr: no file
    std::string msg;
  } cases[] = {
      {nullptr, "模板文件[" + tmpl + "]不存在！"},
      {"<p>\xB6\xD4\xD5\xCB\xB5\xA5</p>", "模板文件[" + tmpl + "]不是UTF-8编码，请另存为UTF-8格式！"},
  };
  for (const auto& c : cases) {
    // Removing the file first gives the no-file case and resets the folder before the non-UTF-8
    // case writes its bytes.
    fs::remove(tmpl);
    if (c.content) std::ofstream(tmpl, std::ios::binary) << c.content;
    // The folder listing taken before the call must equal the one taken after, proving that a
    // refused template leaves no file behind.
    const auto before = Files("ImportTemplate/bill");
    BillDocument doc;
    std::string msg;
    EXPECT_FALSE(MakeStatementDocument("张三", "", doc, msg));
    EXPECT_EQ(c.msg, msg);
    EXPECT_EQ(before, Files("ImportTemplate/bill"));
  }
  BillDocument doc;
  std::string msg;
  EXPECT_FALSE(MakeStatementDocument("无此人", "", doc, msg));
  EXPECT_EQ("客户[无此人]不存在！", msg);
  // SaleID 42 has no offer bill.
  EXPECT_FALSE(MakeQuotationDocument(42, "", doc, msg));
  EXPECT_EQ("请先保存报价单！", msg);
}

TEST_F(DocumentTest, AShopWithoutTheFolderGetsTheShippedTemplates) {
  // Without the folder, making a statement installs the shipped templates again, the quotation
  // template included.
  fs::remove_all(DocumentFolder());
  Bill("XSD001", "C1", 10, 0);
  BillDocument doc;
  std::string msg;
  ASSERT_TRUE(MakeStatementDocument("张三", "", doc, msg)) << msg;
  EXPECT_TRUE(fs::exists(DocumentFolder() + "/tmpl_quote.html"));
}

TEST_F(DocumentTest, QuotationSheetAsHtmlAndPdfWithChineseText) {
  Exec("insert into T_SaleOfferMain(SaleID,BillCode,BillType,CompanyCode,CompanyName) values(7,"
       "'BJD001',1,'C1','张三')");
  // The two items are 18 and 16, so the total is 34. The second item has no property, and its unit
  // code 公斤 is not a T_Unit row.
  Exec("insert into T_SaleOfferItem(SaleID,ProdName,ProdProperty,ProdShowCount,ProdShowUnitCode,"
       "ProdShowPrice,ProdAmount,Remark) values(7,'矿泉水','500ml',12,'U1',1.5,18,'整箱'),"
       "(7,'苹果','',2,'公斤',8,16,'')");
  BillDocument doc;
  std::string msg;
  ASSERT_TRUE(MakeQuotationDocument(7, "", doc, msg)) << msg;
  EXPECT_DOUBLE_EQ(34, doc.amount);
  EXPECT_EQ(2, doc.rows);
  EXPECT_EQ("deza", doc.title);
  EXPECT_EQ("张三，附件是报价单，请您审阅：\r\n", doc.cover);
  const std::string html = ReadAll(doc.path);
  EXPECT_NE(std::string::npos,
            html.find("<tr><td>1</td><td>矿泉水 500ml</td><td class=\"num\">12.00瓶</td>"
                      "<td class=\"num\">1.50元/瓶</td><td class=\"num\">18.00</td><td>整箱</td></tr>"))
      << html;
  // An empty property leaves just the name, with no trailing space.
  EXPECT_NE(std::string::npos, html.find("<td>2</td><td>苹果</td>"));
  EXPECT_NE(std::string::npos, html.find("合计金额：34.00 元"));

  std::string pdf;
  // The PDF is written beside the HTML, and its path is returned in pdf.
  ASSERT_TRUE(WriteDocumentPdf(doc, pdf, msg)) << msg;
  const std::string text = PdfText(pdf);
  EXPECT_NE(std::string::npos, text.find("报价单")) << text;
  EXPECT_NE(std::string::npos, text.find("矿泉水")) << text;
  // The company name escaped as &amp; in the HTML reads back from the PDF as a plain &.
  EXPECT_NE(std::string::npos, text.find("好运 & 来商行")) << text;
  EXPECT_NE(std::string::npos, text.find("34.00")) << text;
}

TEST_F(DocumentTest, MailGoesToTheUsersMailProgramWithThePdf) {
  Bill("XSD001", "C1", 10, 0);
  BillDocument doc;
  std::string msg;
  ASSERT_TRUE(MakeStatementDocument("张三", "", doc, msg)) << msg;
  std::string program;
  std::vector<std::string> args;
  std::string url;
  bool programWorks = true;
  // The first launcher stands in for running a program with arguments and reports programWorks;
  // the second stands in for opening a URL.
  SetDocLaunchers(
      [&](const std::string& p, const std::vector<std::string>& a) {
        program = p;
        args = a;
        return programWorks;
      },
      [&](const std::string& u) {
        url = u;
        return true;
      });
  ASSERT_TRUE(MailDocument(doc, "zs@example.com", msg)) << msg;
  EXPECT_EQ("已打开邮件程序，请确认后发送！", msg);
  EXPECT_EQ("xdg-email", program);
  // The attached PDF is the document's path with its extension changed to .pdf.
  const std::string pdf = fs::path(doc.path).replace_extension(".pdf").string();
  const std::vector<std::string> want = {"--utf8", "--subject", "好运 & 来商行对账单", "--body",
                                         doc.cover, "--attach", pdf, "zs@example.com"};
  EXPECT_EQ(want, args);
  EXPECT_TRUE(fs::exists(pdf));
  // The program worked, so no mailto link was opened.
  EXPECT_TRUE(url.empty());
  // Without xdg-email: a mailto: link, the file named in its body.
  programWorks = false;
  // With the program failing, the mail falls back to a mailto link and still succeeds. The @ of
  // the address is percent-encoded as %40.
  ASSERT_TRUE(MailDocument(doc, "-x@evil", msg)) << msg;
  EXPECT_EQ(0u, url.rfind("mailto:-x%40evil?subject=", 0)) << url;
  EXPECT_NE(std::string::npos, url.find("&body="));
  // args holds the arguments of the second call, which tried the program without the address
  // because it begins with "-".
  EXPECT_EQ(std::vector<std::string>({"--utf8", "--subject", "好运 & 来商行对账单", "--body",
                                      doc.cover, "--attach", pdf}),
            args);  // an address like an option is not passed to the program
}

}  // namespace
