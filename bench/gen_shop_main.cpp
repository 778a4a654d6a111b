// vek_gen_shop: writes a large demo shop into a new home folder.
//   vek_gen_shop DIR [--scale F] [--customers N] [--products N] [--items-per-product N]
//                    [--ledger N] [--cards N] [--ops-per-card N] [--sales N]
//                    [--lines-per-sale N] [--orders N] [--offers N]
// The defaults are the full size: 100,000 customers, 20,000 products with 2 items each,
// 1,000,000 ledger rows, 50,000 cards with 4 operations each, 200,000 sale bills with 3
// lines and a receipt each (9 in 10), 50,000 sale orders with 3 lines each and 10,000
// quotations with 3 lines each.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shop_generator.h"
#include "vekcommon/util.h"

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s DIR [--scale F] [--customers N] [--products N] ...\n",
                 argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  ShopSizes sizes;
  double scale = 1.0;
  for (int i = 2; i + 1 < argc; i += 2) {
    const char* opt = argv[i];
    const long long v = std::atoll(argv[i + 1]);
    if (!std::strcmp(opt, "--scale")) scale = std::atof(argv[i + 1]);
    else if (!std::strcmp(opt, "--customers")) sizes.customers = static_cast<int>(v);
    else if (!std::strcmp(opt, "--products")) sizes.products = static_cast<int>(v);
    else if (!std::strcmp(opt, "--items-per-product")) sizes.itemsPerProduct = static_cast<int>(v);
    else if (!std::strcmp(opt, "--ledger")) sizes.ledgerRows = v;
    else if (!std::strcmp(opt, "--cards")) sizes.cards = static_cast<int>(v);
    else if (!std::strcmp(opt, "--ops-per-card")) sizes.opsPerCard = static_cast<int>(v);
    else if (!std::strcmp(opt, "--sales")) sizes.sales = static_cast<int>(v);
    else if (!std::strcmp(opt, "--lines-per-sale")) sizes.linesPerSale = static_cast<int>(v);
    else if (!std::strcmp(opt, "--orders")) sizes.orders = static_cast<int>(v);
    else if (!std::strcmp(opt, "--offers")) sizes.offers = static_cast<int>(v);
    else {
      std::fprintf(stderr, "unknown option %s\n", opt);
      return 2;
    }
  }
  if (scale != 1.0) sizes = sizes.Scaled(scale);
  if (sizes.customers < 1 || sizes.products < 1 || sizes.itemsPerProduct < 1) {
    std::fprintf(stderr, "customers, products and items per product must be at least 1\n");
    return 2;
  }

  CUtil::SetCurrentPath(dir);  // the log goes beside the shop
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::string msg;
  bool ok = GenerateShop(dir, sizes, msg, [&](const std::string& line) {
    std::printf("%7.1fs  %s\n", elapsed(), line.c_str());
    std::fflush(stdout);
  });
  if (!ok) {
    std::fprintf(stderr, "%s\n", msg.c_str());
    return 1;
  }
  std::printf("%7.1fs  done: %s/VekDB.db\n", elapsed(), dir.c_str());
  return 0;
}
