// Scale barcodes as a scanner types them, under any layout of the configuration (SYSCONFIG
// DZCCODE). Input: the layout, a line break, the scanned text.
#include <cmath>
#include <string>

#include "fuzz_home.h"
#include "vekcommon/util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::Text(data, size);
  const size_t nl = text.find('\n');
  const std::string layout = nl == std::string::npos ? "" : text.substr(0, nl);
  const std::string code = nl == std::string::npos ? text : text.substr(nl + 1);
  std::string prodCode;
  double quantity = -1;
  if (CUtil::DecodeScaleBarcode(code, layout, prodCode, quantity)) {
    fuzz::Check(std::isfinite(quantity) && quantity >= 0, "a weight is a finite amount");
    fuzz::Check(code.find(prodCode) != std::string::npos, "the product code is part of the scan");
  }
  const double w = CUtil::GetScaleDouble(code);
  fuzz::Check(std::isfinite(w) && w >= 0, "weight digits give a finite amount");
  return 0;
}
