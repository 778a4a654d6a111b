/*
 * Fills print templates by scanning text for {{...}} placeholders and appending literal text,
 * escaped values and barcode <img> tags to one FilledTemplate. FillTemplate splits the template at
 * the line markers into a head, a repeated body and a tail, and gives each piece to FillPiece, so
 * barcode numbers run on across pieces. Values are appended after escaping and never scanned
 * again. Helpers beside it clean template names, derive ticket widths from names and read a
 * declared paper size.
 */
#include "docs/print_template.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>

namespace CVekPrint {

bool CaseLess::operator()(const std::string& a, const std::string& b) const {
  // Letter case is ignored, so "saleContent" finds a column stored as "SaleContent".
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

namespace {

const char kLinesBegin[] = "<!--lines-->";
const char kLinesEnd[] = "<!--/lines-->";
const int kDefaultBarcodeWidth = 180;
const int kDefaultBarcodeHeight = 48;

bool IsFieldName(const std::string& s) {
  // 1 to 64 ASCII letters, digits or underscores; a space or hyphen means the text is not a
  // placeholder.
  if (s.empty() || s.size() > 64) return false;
  for (unsigned char c : s) {
    if (!std::isalnum(c) && c != '_') return false;
  }
  return true;
}

// "WxH" with both between 1 and 4000.
bool ReadSize(const std::string& s, int& w, int& h) {
  const size_t x = s.find_first_of("xX");
  if (x == std::string::npos || x == 0 || x + 1 >= s.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i != x && !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  // Each side is limited to 4 digits so atoi cannot overflow, and "0x9" is then rejected by w > 0.
  if (x > 4 || s.size() - x - 1 > 4) return false;
  w = std::atoi(s.substr(0, x).c_str());
  h = std::atoi(s.substr(x + 1).c_str());
  return w > 0 && h > 0 && w <= 4000 && h <= 4000;
}

const std::string* Lookup(const std::string& field, const PrintRow* line, const PrintRow& header) {
  if (line) {
    // Inside the line section the line row is searched before the header.
    auto it = line->find(field);
    if (it != line->end()) return &it->second;
  }
  auto it = header.find(field);
  return it == header.end() ? nullptr : &it->second;
}

// Replaces the placeholders of one piece of template text.
void FillPiece(const std::string& text, const PrintRow* line, const PrintRow& header,
               FilledTemplate& out) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t open = text.find("{{", pos);
    // An unclosed "{{" or a missing "}}" leaves the rest to be copied as it stands after the loop.
    if (open == std::string::npos) break;
    const size_t close = text.find("}}", open + 2);
    if (close == std::string::npos) break;
    out.html.append(text, pos, open - pos);
    const std::string inner = text.substr(open + 2, close - open - 2);
    pos = close + 2;

    if (IsFieldName(inner)) {
      const std::string* v = Lookup(inner, line, header);
      if (v) out.html += EscapeHtml(*v);
      continue;
    }
    // rfind with position 0 tests for the prefix only.
    if (inner.rfind("barcode:", 0) == 0) {
      std::string field = inner.substr(8), size;
      const size_t colon = field.find(':');
      if (colon != std::string::npos) {
        size = field.substr(colon + 1);
        field.resize(colon);
      }
      TemplateBarcode b;
      b.widthPx = kDefaultBarcodeWidth;
      b.heightPx = kDefaultBarcodeHeight;
      // A bad field name or size falls through and keeps the placeholder text.
      if (IsFieldName(field) && (size.empty() || ReadSize(size, b.widthPx, b.heightPx))) {
        const std::string* v = Lookup(field, line, header);
        // A missing or empty value consumes the placeholder and outputs nothing, and adds no
        // barcode.
        if (v && !v->empty()) {
          // The index is the count so far, so the first barcode is "vekbarcode:0" and the second
          // "vekbarcode:1", even across line rows.
          b.url = "vekbarcode:" + std::to_string(out.barcodes.size());
          b.code = *v;
          out.html += "<img src=\"" + b.url + "\" width=\"" + std::to_string(b.widthPx) +
                      "\" height=\"" + std::to_string(b.heightPx) + "\">";
          out.barcodes.push_back(std::move(b));
        }
        continue;
      }
    }
    out.html.append(text, open, pos - open);  // not a placeholder: kept as written
  }
  out.html.append(text, pos, std::string::npos);
}

}  // namespace

FilledTemplate FillTemplate(const std::string& tmpl, const PrintRow& header,
                            const std::vector<PrintRow>& lines) {
  FilledTemplate out;
  const size_t begin = tmpl.find(kLinesBegin);
  // The end marker is searched for only after the begin marker; if either is missing, the whole
  // template is filled from the header, markers included as text.
  const size_t end = begin == std::string::npos ? std::string::npos : tmpl.find(kLinesEnd, begin);
  if (end == std::string::npos) {
    FillPiece(tmpl, nullptr, header, out);
    return out;
  }
  // sizeof - 1 skips the marker without its terminating NUL.
  const size_t bodyFrom = begin + sizeof(kLinesBegin) - 1;
  const std::string body = tmpl.substr(bodyFrom, end - bodyFrom);
  FillPiece(tmpl.substr(0, begin), nullptr, header, out);
  // With no line rows the section is dropped entirely.
  for (const PrintRow& row : lines) FillPiece(body, &row, header, out);
  FillPiece(tmpl.substr(end + sizeof(kLinesEnd) - 1), nullptr, header, out);
  return out;
}

std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\r':
        // CR LF yields a single <br>, and a lone CR yields one too.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += "<br>";
        break;
      case '\n': out += "<br>"; break;
      default: out += c;
    }
  }
  return out;
}

std::string SafeTemplateName(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) continue;
    if (std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
      continue;
    out += static_cast<char>(c);
  }
  // Leading dots and spaces are removed after the separators, so "../../VekDB" becomes "....VekDB"
  // and then "VekDB".
  const size_t first = out.find_first_not_of(". ");
  out = first == std::string::npos ? "" : out.substr(first);
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  return out;
}

int TicketWidthMm(const std::string& templateName) {
  // Checked in this order, and the first match wins; "货品条码40x30" holds none of them and no "小票",
  // so it gives 0.
  for (const char* w : {"58", "76", "80"}) {
    if (templateName.find(w) != std::string::npos) return std::atoi(w);
  }
  return templateName.find("小票") != std::string::npos ? 80 : 0;
}

bool TemplatePaperMm(const std::string& html, double& widthMm, double& heightMm) {
  // Only the first declaration counts, and its content must sit inside the same tag.
  const size_t meta = html.find("name=\"vek-paper\"");
  if (meta == std::string::npos) return false;
  const size_t tagEnd = html.find('>', meta);
  const size_t content = html.find("content=\"", meta);
  if (content == std::string::npos || content > tagEnd) return false;
  const size_t from = content + 9;
  const size_t to = html.find('"', from);
  if (to == std::string::npos) return false;
  int w = 0, h = 0;
  // Sizes above 2000 mm are refused here, even though ReadSize accepts up to 4000.
  if (!ReadSize(html.substr(from, to - from), w, h) || w > 2000 || h > 2000) return false;
  widthMm = w;
  heightMm = h;
  return true;
}

}  // namespace CVekPrint
