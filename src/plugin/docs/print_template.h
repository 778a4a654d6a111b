// Print templates: the shop's own HTML documents with placeholders, filled from the rows of
// a print table. Pure text work (no Qt, no database), so every rule here is testable alone.
//
// Template format (UTF-8 HTML that Qt's rich text understands: tables, CSS in style
// attributes and one <style> block, <img>, page-break-before/after):
//  - {{Field}}            the value of the column Field (names compare without regard to
//                         case), HTML-escaped, line breaks as <br>. An unknown field is "".
//  - {{barcode:Field}}    the value of Field as a barcode image (EAN-13 for 13 digits with a
//  - {{barcode:Field:WxH}} valid check digit, else Code 128), W x H pixels at 96 per inch
//                         (default 180x48). An empty value gives nothing.
//  - <!--lines--> ... <!--/lines-->  the one repeated section: filled once per line row.
//                         Inside it a field is looked up in the line row first, then in the
//                         header. Without the markers the template has no line section.
//  - <meta name="vek-paper" content="WxH">  a fixed page of W x H millimetres (labels,
//                         waybills); without it a page is A4 portrait. A ticket template
//                         (see TicketWidthMm) ignores it.
// Outside the line section a field comes from the header: the print-wide values (PrintKind,
// PrintTime, ShopTitle, RowCount) and the columns of the first row.
// A value is inserted once and never read again as template text, so data cannot add
// placeholders, mark-up or line sections.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace CVekPrint {

struct CaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
// One record of print data: column name -> the text printed.
using PrintRow = std::map<std::string, std::string, CaseLess>;

// A barcode the filled HTML refers to as <img src="url">.
struct TemplateBarcode {
  std::string url;   // "vekbarcode:N"
  std::string code;  // the text to encode
  int widthPx = 180, heightPx = 48;
};

struct FilledTemplate {
  std::string html;
  std::vector<TemplateBarcode> barcodes;
};

FilledTemplate FillTemplate(const std::string& tmpl, const PrintRow& header,
                            const std::vector<PrintRow>& lines);

// & < > " ' as entities; CR LF, CR or LF as <br>.
std::string EscapeHtml(const std::string& text);

// A template or folder name reduced to characters that stay inside their folder: path
// separators, the characters Windows forbids in names, control characters and leading dots
// and spaces are dropped (Chinese names are kept). "" when nothing is left.
std::string SafeTemplateName(const std::string& name);

// Paper width of a ticket template in millimetres, 0 when the name is not a ticket's: a
// name holding "58", "76" or "80" prints at that width, one holding "小票" and none of them
// at 80 mm.
int TicketWidthMm(const std::string& templateName);

// The fixed page a template declares with <meta name="vek-paper" content="WxH">; false when
// it declares none (or an unreadable one).
bool TemplatePaperMm(const std::string& html, double& widthMm, double& heightMm);

}  // namespace CVekPrint
