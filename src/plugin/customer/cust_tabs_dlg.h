// The smaller pages of the customer editor's tabs:
//  - CCustPricePage: the price strategy (sale type, price set, discount rate of
//    T_CustomerPriceSet), saved with right 010105 in one transaction;
//  - CCustSalesPage: the customer's sale bills, read-only;
//  - CCustRepairPage: the customer's repair records, read-only, with the repair history
//    window for the customer;
//  - CCustServicePage: the customer's open service cards, and the service card, care record
//    and call-back windows for the customer.
// The optical edition's prescription tab is CCustExGlasses (customer/cust_ex_glasses.h).
#pragma once

#include <string>
#include <vector>

#include "frame/cust_base_dlg.h"

class CVekListCtrl;
class CVekNumberEdit;
class CVekSelectWnd;
class CVekStatic;

class CCustPricePage : public CustWnd::CCustTabPage {
 public:
  explicit CCustPricePage(QWidget* parent);
  void Reload() override;
  bool Save();

  // "1|零售价", "2|批发价".
  CVekSelectWnd* SaleType() const { return saleType_; }
  // "1|货品价格", "2|最近售价", "3|价格组价格", "4|最近报价".
  CVekSelectWnd* PriceSet() const { return priceSet_; }
  CVekNumberEdit* DiscountRate() const { return rate_; }

 private:
  CVekSelectWnd* saleType_ = nullptr;
  CVekSelectWnd* priceSet_ = nullptr;
  CVekNumberEdit* rate_ = nullptr;
};

class CCustSalesPage : public CustWnd::CCustTabPage {
 public:
  explicit CCustSalesPage(QWidget* parent);
  void Reload() override;
  CVekListCtrl* List() const { return list_; }
  std::string SumText() const;

 private:
  CVekListCtrl* list_ = nullptr;
  CVekStatic* sum_ = nullptr;
};

class CCustRepairPage : public CustWnd::CCustTabPage {
 public:
  explicit CCustRepairPage(QWidget* parent);
  void Reload() override;
  CVekListCtrl* List() const { return list_; }

 private:
  CVekListCtrl* list_ = nullptr;
};

class CCustServicePage : public CustWnd::CCustTabPage {
 public:
  explicit CCustServicePage(QWidget* parent);
  void Reload() override;
  CVekListCtrl* List() const { return list_; }

 private:
  CVekListCtrl* list_ = nullptr;
};

// Opens the function window of that code (modally, through the frame's registry) with the
// customer filled in; false when nothing is open to show it.
bool OpenFuncForCustomer(const std::string& funcCode, const std::string& custName, QWidget* owner);
