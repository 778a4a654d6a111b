// Rendering of a filled template with Qt's rich text onto a QPrinter (a printer, a PDF file
// or the preview), and the barcode images of labels (libzint). Used by vek_print.cpp only.
// User-interface thread only.
#pragma once

#include <QImage>

#include <string>
#include <vector>

#include "docs/print_template.h"
#include "docs/vek_print.h"

namespace CVekPrint {

struct RenderJob {
  std::string html;
  std::vector<TemplateBarcode> barcodes;
  std::string templateName;  // the printer look-up key
  int ticketWidthMm = 0;     // above 0: one continuous page of this width
  std::string baseDir;       // folder that relative images resolve against ("" = none)
};

// Renders the job to the target. false with msg when the printer is unknown, the PDF file
// cannot be written or nothing could be painted. A barcode that cannot be encoded is left
// out of the page and logged; the rest prints.
bool RenderDocument(const RenderJob& job, const PrintTarget& target, std::string& msg);

enum class BarcodeKind { kEan13, kCode128 };
// EAN-13 for 13 digits whose last is the check digit, else Code 128.
BarcodeKind ChooseBarcode(const std::string& code);
// The barcode as a black-on-white image without text, 2 pixels per module; false with err
// when the code cannot be encoded (Code 128 takes Latin-1 characters only).
bool BarcodeImage(const std::string& code, QImage& image, std::string& err);

}  // namespace CVekPrint
