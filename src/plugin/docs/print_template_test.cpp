/*
 * Unit tests for template filling, escaping, template names, ticket widths, paper declarations and
 * barcode choice, plus one real libzint encode.
 */
#include "docs/print_template.h"

#include <gtest/gtest.h>

#include "docs/print_render.h"

namespace CVekPrint {
namespace {

TEST(PrintTemplate, FillsHeaderAndRepeatsTheLineSection) {
  const std::string tmpl =
      "<h1>{{BillCode}}</h1><table><!--lines--><tr><td>{{IndexNo}}</td><td>{{saleContent}}"
      "</td><td>{{BillCode}}</td></tr><!--/lines--></table><p>{{RowCount}} {{Missing}}</p>";
  // The template's "saleContent" finds the rows' "SaleContent"; {{BillCode}} inside the section
  // falls back to the header, and {{Missing}} gives "".
  PrintRow header{{"BillCode", "XSD001"}, {"RowCount", "2"}};
  std::vector<PrintRow> lines{{{"IndexNo", "1"}, {"SaleContent", "水"}},
                              {{"IndexNo", "2"}, {"SaleContent", "茶"}}};
  EXPECT_EQ(
      "<h1>XSD001</h1><table><tr><td>1</td><td>水</td><td>XSD001</td></tr>"
      "<tr><td>2</td><td>茶</td><td>XSD001</td></tr></table><p>2 </p>",
      FillTemplate(tmpl, header, lines).html);
}

TEST(PrintTemplate, ValuesAreEscapedAndNeverReadAsTemplate) {
  // Sneaky holds a placeholder and the end marker, and must come out as escaped literal text.
  PrintRow header{{"Name", "<b>A&B</b> 'x' \"y\""}, {"Remark", "一\r\n二\n三"},
                  {"Sneaky", "{{Name}}<!--/lines-->"}};
  const FilledTemplate f =
      FillTemplate("<p title=\"{{Name}}\">{{Remark}}|{{Sneaky}}|{{ not one }}|{{a-b}}</p>",
                   header, {});
  EXPECT_EQ(
      "<p title=\"&lt;b&gt;A&amp;B&lt;/b&gt; &#39;x&#39; &quot;y&quot;\">一<br>二<br>三|"
      "{{Name}}&lt;!--/lines--&gt;|{{ not one }}|{{a-b}}</p>",
      f.html);
}

TEST(PrintTemplate, BarcodePlaceholdersBecomeImages) {
  PrintRow row{{"ProdCode", "6901234567892"}, {"Empty", ""}};
  const FilledTemplate f = FillTemplate(
      "{{barcode:ProdCode}}|{{barcode:ProdCode:120x30}}|{{barcode:Empty}}|{{barcode:ProdCode:0x9}}",
      row, {});
  ASSERT_EQ(2u, f.barcodes.size());
  EXPECT_EQ("<img src=\"vekbarcode:0\" width=\"180\" height=\"48\">|"
            "<img src=\"vekbarcode:1\" width=\"120\" height=\"30\">||{{barcode:ProdCode:0x9}}",
            f.html);
  EXPECT_EQ("6901234567892", f.barcodes[1].code);
}

TEST(PrintTemplate, NamesStayInsideTheirFolder) {
  struct { const char* in; const char* out; } cases[] = {
      {"销售单A4", "销售单A4"},          {"../../VekDB", "VekDB"},
      {"..", ""},                        {"a/b\\c:d*e?f\"g<h>i|j", "abcdefghij"},
      {" .hidden. ", "hidden"},          {"tab\there", "tabhere"}};
  for (auto& c : cases) EXPECT_EQ(c.out, SafeTemplateName(c.in)) << c.in;
}

TEST(PrintTemplate, TicketWidthFollowsTheName) {
  struct { const char* name; int width; } cases[] = {
      {"销售小票58", 58}, {"触屏销售小票80", 80}, {"票据76", 76},
      {"前台小票", 80},   {"销售单A4", 0},        {"货品条码40x30", 0}};
  for (auto& c : cases) EXPECT_EQ(c.width, TicketWidthMm(c.name)) << c.name;
}

TEST(PrintTemplate, PaperDeclaration) {
  double w = 0, h = 0;
  EXPECT_TRUE(TemplatePaperMm("<meta name=\"vek-paper\" content=\"40x30\">", w, h));
  EXPECT_EQ(40, w);
  EXPECT_EQ(30, h);
  // "big" fails ReadSize, so no paper is declared.
  EXPECT_FALSE(TemplatePaperMm("<meta name=\"vek-paper\" content=\"big\">", w, h));
  EXPECT_FALSE(TemplatePaperMm("<p>A4</p>", w, h));
}

TEST(PrintBarcode, Ean13OnlyWithAValidCheckDigit) {
  EXPECT_EQ(BarcodeKind::kEan13, ChooseBarcode("6901234567892"));
  // The weighted sum 128 calls for check digit 2, not 0.
  EXPECT_EQ(BarcodeKind::kCode128, ChooseBarcode("6901234567890"));  // wrong check digit
  EXPECT_EQ(BarcodeKind::kCode128, ChooseBarcode("690123456789"));
  EXPECT_EQ(BarcodeKind::kCode128, ChooseBarcode("P0001"));
  QImage image;
  std::string err;
  // With the wrong check digit the code still encodes as Code 128.
  EXPECT_TRUE(BarcodeImage("6901234567890", image, err)) << err;
  EXPECT_GT(image.width(), 100);
  // Code 128 cannot encode Chinese characters, so no image is made.
  EXPECT_FALSE(BarcodeImage("条码", image, err));  // Code 128 has no Chinese
}

}  // namespace
}  // namespace CVekPrint
