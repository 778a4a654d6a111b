/*
 * Renders a filled template with a QTextDocument onto a printer, a PDF file or the print preview.
 * RenderDocument keeps a fixed order: SetUpTarget picks and checks the output; a 96-dpi layout
 * device, the default font, the base URL and the barcode images are set before setHtml;
 * DropTrailingPageBreak runs; and only then does SetUpPage size the paper, because a ticket's
 * length comes from the laid-out document. The preview paints through the dialog, while the other
 * targets print once and a PDF is checked afterwards. BarcodeImage encodes labels with libzint in
 * the symbology that ChooseBarcode picks.
 */
#include "docs/print_render.h"

#include <zint.h>

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextDocument>
#include <QUrl>

#include <cctype>
#include <cstring>

#include "vekcommon/super_log.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"

namespace CVekPrint {

namespace {

// Layout happens at 96 dots per inch, the unit of "px" in templates; printing scales it to
// the printer's resolution.
constexpr double kLayoutDpi = 96.0;
constexpr double kMmPerInch = 25.4;
constexpr double kTicketMarginMm = 2.0;
constexpr double kFixedMarginMm = 1.5;
constexpr double kA4MarginMm = 10.0;

// Example: an 80 mm ticket minus two 2 mm margins is 76 mm, which is 76 / 25.4 * 96 ≈ 287.2 px.
double MmToPx(double mm) { return mm / kMmPerInch * kLayoutDpi; }
double PxToMm(double px) { return px * kMmPerInch / kLayoutDpi; }

// Only the first "%s" is replaced; a pattern without one comes back unchanged.
std::string Subst(const std::string& pattern, const std::string& value) {
  std::string out = pattern;
  const size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, value);
  return out;
}

void Fail(const std::string& what) {
  // Every rendering failure is logged under one prefix; the caller still receives msg.
  CSuperLog::WriteLog("CVekPrint::RenderDocument:Error +" + what, 1, true);
}

// The printer of a template: PRINTER/<template>, else PRINTER/TICKETPRINTER for a ticket,
// else the system's default. "" when there is none.
std::string ConfiguredPrinter(const RenderJob& job) {
  std::string name;
  // The template's own entry wins; the ticket printer is consulted only for ticket jobs
  // (ticketWidthMm above 0).
  if (!job.templateName.empty()) name = CUtil::GetVekClientINIVal("PRINTER", job.templateName, "");
  if (name.empty() && job.ticketWidthMm > 0)
    name = CUtil::GetVekClientINIVal("PRINTER", "TICKETPRINTER", "");
  if (name.empty()) name = FromQ(QPrinterInfo::defaultPrinterName());
  return name;
}

bool SetUpTarget(QPrinter& printer, const RenderJob& job, const PrintTarget& target,
                 std::string& msg) {
  if (target.kind == PrintTarget::Kind::kPdf) {
    // The folder holding the file must exist and be writable; an empty path fails here as well,
    // before any layout work.
    const QFileInfo dir(QFileInfo(ToQ(target.where)).absolutePath());
    if (target.where.empty() || !dir.isDir() || !dir.isWritable()) {
      msg = Subst("无法写入文件[%s]，请检查保存位置！", target.where);
      return false;
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(ToQ(target.where));
    return true;
  }
  if (target.kind == PrintTarget::Kind::kPrinter) {
    const std::string name = target.where.empty() ? ConfiguredPrinter(job) : target.where;
    if (name.empty()) {
      msg = "没有可用的打印机，请检查打印机设置！";
      return false;
    }
    // A configured name that the system no longer lists is rejected with a message that names it.
    if (!QPrinterInfo::availablePrinterNames().contains(ToQ(name))) {
      msg = Subst("打印机[%s]不存在，请检查打印机设置！", name);
      return false;
    }
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(ToQ(name));
    if (!printer.isValid()) {
      msg = Subst("打印机[%s]不存在，请检查打印机设置！", name);
      return false;
    }
  }
  // The preview target needs no set-up here.
  return true;
}

// A section that ends with a page break (one label or waybill per page) would leave an
// empty last page: the break after the last content is dropped.
void DropTrailingPageBreak(QTextDocument& doc) {
  // The generic lambda serves both block and frame formats; only the AlwaysAfter bit is cleared,
  // so a break before a section stays.
  auto withoutAfter = [](auto format) {
    format.setPageBreakPolicy(format.pageBreakPolicy() & ~QTextFormat::PageBreak_AlwaysAfter);
    return format;
  };
  // Walks backwards from the last block, clearing break-after on each one, until a block with text
  // is reached or a block inside a table is reached, whose outermost frame below the root then
  // loses its break-after.
  for (QTextBlock b = doc.lastBlock(); b.isValid(); b = b.previous()) {
    QTextCursor(b).setBlockFormat(withoutAfter(b.blockFormat()));
    if (QTextFrame* frame = QTextCursor(b).currentFrame(); frame && frame != doc.rootFrame()) {
      while (frame->parentFrame() && frame->parentFrame() != doc.rootFrame())
        frame = frame->parentFrame();
      frame->setFrameFormat(withoutAfter(frame->frameFormat()));
      break;  // the last table
    }
    if (!b.text().trimmed().isEmpty()) break;  // the last text or image
  }
}

// Page of the printer and matching page of the document (in layout pixels).
void SetUpPage(QPrinter& printer, QTextDocument& doc, const RenderJob& job) {
  if (job.ticketWidthMm > 0) {
    // One continuous page: as long as the laid-out ticket.
    const double widthPx = MmToPx(job.ticketWidthMm - 2 * kTicketMarginMm);
    doc.setTextWidth(widthPx);
    // Read after setTextWidth, so it reflects the wrapped layout; a layout 500 px high gets 501
    // px, about 132.56 mm, plus 4 mm of margins gives 136.56 mm of paper.
    const double heightPx = doc.size().height() + 1;
    const QSizeF paper(job.ticketWidthMm, PxToMm(heightPx) + 2 * kTicketMarginMm);
    // ExactMatch keeps the custom size instead of snapping to a nearby standard one.
    printer.setPageSize(QPageSize(paper, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(kTicketMarginMm, kTicketMarginMm, kTicketMarginMm,
                                     kTicketMarginMm),
                           QPageLayout::Millimeter);
    // The document page is the whole ticket, so it prints as one page.
    doc.setPageSize(QSizeF(widthPx, heightPx));
    return;
  }
  double w = 0, h = 0;
  double margin = kA4MarginMm;
  // A declared paper prints with 1.5 mm margins; anything else is A4 with 10 mm margins.
  if (TemplatePaperMm(job.html, w, h)) {
    margin = kFixedMarginMm;
    printer.setPageSize(QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(),
                                  QPageSize::ExactMatch));
  } else {
    printer.setPageSize(QPageSize(QPageSize::A4));
  }
  printer.setPageOrientation(QPageLayout::Portrait);
  printer.setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
  // Example: A4 at 10 mm margins leaves 190 x 277 mm, about 718.1 x 1046.9 layout pixels.
  const QRectF printable = printer.pageLayout().paintRect(QPageLayout::Millimeter);
  doc.setPageSize(QSizeF(MmToPx(printable.width()), MmToPx(printable.height())));
}

}  // namespace

bool RenderDocument(const RenderJob& job, const PrintTarget& target, std::string& msg) {
  // The printer works at its own resolution, and printing scales the 96-dpi layout to it.
  QPrinter printer(QPrinter::HighResolution);
  if (!SetUpTarget(printer, job, target, msg)) {
    Fail(msg);
    return false;
  }

  // The layout device must outlive the document's use of it.
  QImage layoutDevice(1, 1, QImage::Format_RGB32);
  // 96 / 25.4 * 1000 ≈ 3779.5, rounded to 3780 dots per metre.
  layoutDevice.setDotsPerMeterX(qRound(kLayoutDpi / kMmPerInch * 1000));
  layoutDevice.setDotsPerMeterY(qRound(kLayoutDpi / kMmPerInch * 1000));
  QTextDocument doc;
  doc.documentLayout()->setPaintDevice(&layoutDevice);
  // Latin text and digits in a TrueType face, Chinese from the CJK face.
  QFont font;
  font.setFamilies({"DejaVu Sans", "Noto Sans CJK SC", "Noto Sans CJK"});
  // Tickets use 9 pt and a 1 px document margin; other documents use 10 pt and 4 px.
  font.setPointSizeF(job.ticketWidthMm > 0 ? 9 : 10);
  doc.setDefaultFont(font);
  doc.setDocumentMargin(job.ticketWidthMm > 0 ? 1 : 4);
  // The trailing slash makes relative image names resolve inside baseDir rather than beside it.
  if (!job.baseDir.empty()) doc.setBaseUrl(QUrl::fromLocalFile(ToQ(job.baseDir + "/")));
  // Registered under the "vekbarcode:N" URLs that FillTemplate wrote; an image that fails to
  // encode leaves its <img> without a resource.
  for (const TemplateBarcode& b : job.barcodes) {
    QImage image;
    std::string err;
    if (BarcodeImage(b.code, image, err)) {
      doc.addResource(QTextDocument::ImageResource, QUrl(ToQ(b.url)), QVariant(image));
    } else {
      Fail("barcode [" + b.code + "] " + err);
    }
  }
  doc.setHtml(ToQ(job.html));
  DropTrailingPageBreak(doc);
  SetUpPage(printer, doc, job);

  if (target.kind == PrintTarget::Kind::kPreview) {
    // The dialog asks for painting on each refresh; doc is captured by reference, and it outlives
    // the dialog, which runs modally inside this scope. The call returns true whether or not the
    // user printed.
    QPrintPreviewDialog preview(&printer);
    preview.setWindowTitle(ToQ("打印预览"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
                     [&doc](QPrinter* p) { doc.print(p); });
    RunModalDialog(preview, "打印预览");
    return true;
  }

  doc.print(&printer);
  // A PDF that is missing or empty after printing is reported as not writable.
  if (target.kind == PrintTarget::Kind::kPdf) {
    const QFileInfo out(ToQ(target.where));
    if (!out.exists() || out.size() == 0) {
      msg = Subst("无法写入文件[%s]，请检查保存位置！", target.where);
      Fail(msg);
      return false;
    }
  }
  return true;
}

BarcodeKind ChooseBarcode(const std::string& code) {
  // Weights alternate 1 and 3 over the first twelve digits; for "6901234567892" the sum is 128,
  // (10 - 8) % 10 = 2, which matches the last digit, so the result is EAN-13.
  if (code.size() != 13) return BarcodeKind::kCode128;
  int sum = 0;
  for (size_t i = 0; i < 13; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(code[i]))) return BarcodeKind::kCode128;
    if (i < 12) sum += (code[i] - '0') * (i % 2 ? 3 : 1);
  }
  // The outer % 10 turns a sum ending in 0 into check digit 0 rather than 10.
  return (10 - sum % 10) % 10 == code[12] - '0' ? BarcodeKind::kEan13 : BarcodeKind::kCode128;
}

bool BarcodeImage(const std::string& code, QImage& image, std::string& err) {
  if (code.empty()) {
    err = "empty code";
    return false;
  }
  zint_symbol* symbol = ZBarcode_Create();
  if (!symbol) {
    err = "out of memory";
    return false;
  }
  symbol->symbology =
      ChooseBarcode(code) == BarcodeKind::kEan13 ? BARCODE_EANX : BARCODE_CODE128;
  // The input bytes are taken as UTF-8.
  symbol->input_mode = UNICODE_MODE;
  symbol->show_hrt = 0;
  symbol->height = 40;
  symbol->output_options |= BARCODE_QUIET_ZONES;
  const int rc = ZBarcode_Encode_and_Buffer(
      symbol, reinterpret_cast<const unsigned char*>(code.data()), static_cast<int>(code.size()),
      0);
  // Codes below ZINT_ERROR are warnings and still count as success when a bitmap was produced.
  bool ok = rc < ZINT_ERROR && symbol->bitmap && symbol->bitmap_width > 0;
  if (ok) {
    // The bitmap holds 3 bytes per pixel, so each row is copied separately into QImage scan lines,
    // which may be padded.
    QImage out(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_RGB888);
    const size_t rowBytes = static_cast<size_t>(symbol->bitmap_width) * 3;
    for (int y = 0; y < symbol->bitmap_height; ++y)
      std::memcpy(out.scanLine(y), symbol->bitmap + rowBytes * y, rowBytes);
    image = out;
  } else {
    // errtxt is copied before ZBarcode_Delete frees the symbol.
    err = symbol->errtxt;
  }
  ZBarcode_Delete(symbol);
  return ok;
}

}  // namespace CVekPrint
