// A large demo shop over the shop schema, for benchmarks and load trials: customers,
// products with items and attributes, a stock ledger, member cards with operations,
// sale bills with lines and receipts, sale orders with lines and quotations. Keys are regular ("C0000042", "P000042-1",
// "V0000042", "XSJS20230101001"...) so benchmarks can pick existing records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct ShopSizes {
  int customers = 100000;
  int products = 20000;
  int itemsPerProduct = 2;
  int64_t ledgerRows = 1000000;
  int cards = 50000;
  int opsPerCard = 4;
  int sales = 200000;
  int linesPerSale = 3;
  int orders = 50000;  // sale orders, one in ten closed
  int linesPerOrder = 3;
  int offers = 10000;  // quotations, each quoting the products of an order to its customer
  int linesPerOffer = 3;

  // Every count multiplied by f (at least 1 of each).
  ShopSizes Scaled(double f) const;
};

// Creates the shop databases in homeDir (which must not hold a shop yet) and fills them in
// one transaction through CDBAdapter with prepared inserts. progress, when given, receives
// a line per table. False with msg on failure.
bool GenerateShop(const std::string& homeDir, const ShopSizes& sizes, std::string& msg,
                  const std::function<void(const std::string&)>& progress = {});

// Key texts of the generated records (i counts from 0).
std::string GenCustCode(int i);
std::string GenProdID(int i);
std::string GenProdItemID(int product, int item);
std::string GenCardNo(int i);
std::string GenCardID(int i);
std::string GenSaleCode(int i);
std::string GenSaleDate(int i);  // "yyyy-MM-dd"
std::string GenOrderCode(int i);
// The customer (index for GenCustCode) an order goes to; quotation j quotes the products of
// order 5 * j to the same customer.
int GenOrderCustomer(int order, int customers);
