/*
 * Builds the price, sales, repair and service pages of the customer editor's tabs. Each page lays
 * out its widgets in its constructor and fills them in Reload, which clears the page first and
 * stops there when no customer code is set; CustCode and CustName come from the CCustTabPage base.
 * The price, sales and repair pages read through Read, which turns a failed query into no rows,
 * while the service page gets its cards from CCustomerBLL. The repair and service buttons open
 * other function windows through OpenFuncForCustomer, and only the service page reloads after such
 * a window closes.
 */
#include "customer/cust_tabs_dlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "customer/customer_service.h"
#include "data/db_read.h"
#include "frame/func_table.h"
#include "frame/plugin_dlg.h"
#include "member/service_cards.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

using CustWnd::Get;
using CustWnd::Row;

namespace {

// Runs a parameterised query and turns the result into rows. Any std::exception from the query or
// the conversion gives an empty vector, so every Reload treats a database error the same as having
// no records.
std::vector<Row> Read(const std::string& sql, const DbParams& params) {
  try {
    return CustWnd::Rows(Db().ExecQuery(sql, params));
  } catch (const std::exception&) {
    return {};  // logged by the adapter
  }
}

}  // namespace

// ---- CCustPricePage ----

CCustPricePage::CCustPricePage(QWidget* parent) : CCustTabPage(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  // The lambda captures row by reference, so each caption lands in the same horizontal row just
  // before the control added after it.
  auto label = [&](const char* text) {
    auto* l = new CVekStatic(this);
    l->SetWindowTextW(text);
    row->addWidget(l);
  };
  label("价格类型");
  saleType_ = new CVekSelectWnd(this);
  // Items are "value|text" pairs; Reload selects by the value and Save reads the value back.
  saleType_->SetListData({"1|零售价", "2|批发价"});
  row->addWidget(saleType_);
  label("取价方式");
  priceSet_ = new CVekSelectWnd(this);
  priceSet_->SetListData({"1|货品价格", "2|最近售价", "3|价格组价格", "4|最近报价"});
  row->addWidget(priceSet_);
  label("折扣率");
  rate_ = new CVekNumberEdit(this);
  rate_->SetPositiveNumber(true);
  rate_->SetDecimals(2);
  row->addWidget(rate_);
  auto* save = new QPushButton(QString::fromUtf8("保存价格策略"), this);
  connect(save, &QPushButton::clicked, this, [this] { Save(); });
  row->addWidget(save);
  row->addStretch(1);
  layout->addLayout(row);
  layout->addStretch(1);
}

void CCustPricePage::Reload() {
  // The defaults are set before the early returns, so a page with no customer, or a customer with
  // no saved strategy, shows retail price, product price and a rate of 1.00.
  saleType_->SetSelItemByVal("1");
  priceSet_->SetSelItemByVal("1");
  rate_->SetDouble(1, 2);
  if (CustCode().empty()) return;
  // Only one row with CompanyType 1 is read for this code; its three columns replace the defaults.
  std::vector<Row> rows = Read(
      "select CompanySaleType,PriceSet,DiscountRate from T_CustomerPriceSet where CompanyCode=? "
      "And CompanyType=1 limit 1",
      {CustCode()});
  if (rows.empty()) return;
  saleType_->SetSelItemByVal(Get(rows[0], "CompanySaleType"));
  priceSet_->SetSelItemByVal(Get(rows[0], "PriceSet"));
  rate_->SetDouble(CUtil::ToDouble(Get(rows[0], "DiscountRate")), 2);
}

bool CCustPricePage::Save() {
  // Refuses without a loaded customer or without right 010105; both checks anchor their message at
  // the sale type control.
  if (!NeedCustomer(saleType_) || !CustWnd::CheckRight("010105", saleType_)) return false;
  // An empty selection falls back to value "1" for both choices, which matches the Reload
  // defaults.
  const std::string saleType =
      saleType_->GetSelValByIndex(0).empty() ? "1" : saleType_->GetSelValByIndex(0);
  const std::string priceSet =
      priceSet_->GetSelValByIndex(0).empty() ? "1" : priceSet_->GetSelValByIndex(0);
  CCustomerBLL::CustPriceStrategy in;
  in.custCode = CustCode();
  in.custName = CustName();
  in.saleType = static_cast<int>(CUtil::ToInt(saleType));
  in.priceSet = static_cast<int>(CUtil::ToInt(priceSet));
  in.discountRate = rate_->GetDouble();
  std::string msg;
  const bool ok = CCustomerBLL::SaveCustPriceStrategy(in, msg);
  // The message from SaveCustPriceStrategy is shown whether it succeeded or not. It points at the
  // sale type control when the rate is positive and at the rate edit otherwise; for example, a
  // rate of 0 puts the tip on the rate.
  CustWnd::Tip(msg, in.discountRate > 0 ? static_cast<QWidget*>(saleType_) : rate_);
  return ok;
}

// ---- CCustSalesPage ----

CCustSalesPage::CCustSalesPage(QWidget* parent) : CCustTabPage(parent) {
  auto* layout = new QVBoxLayout(this);
  list_ = new CVekListCtrl(this);
  CustWnd::AddColumns(list_, {{"单据号", 150},
                              {"日期", 140},
                              {"金额", 80},
                              {"已收款", 80},
                              {"欠款", 80},
                              {"业务员", 80},
                              {"备注", 200}});
  layout->addWidget(list_, 1);
  sum_ = new CVekStatic(this);
  layout->addWidget(sum_);
}

void CCustSalesPage::Reload() {
  // The list and the total are cleared first, so a page without a customer code keeps nothing from
  // the customer shown before.
  list_->DeleteAllItems();
  sum_->SetWindowTextW("");
  if (CustCode().empty()) return;
  // Amount is the discounted price times copies, and Received adds bill receipts to direct ones.
  // Bills of type -1 and system bills are left out, and the newest come first.
  const std::vector<Row> rows = Read(
      "select BillCode,BillDate,DiscountAmount*Copies as Amount,"
      "GetAmount+RecBillGetAmount as Received,OweAmount,UserName,Remark from T_Sale "
      "where CompanyCode=? and BillType<>-1 and IsSystem=0 order by BillDate desc,SaleID desc",
      {CustCode()});
  double total = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const int row = list_->InsertItem(static_cast<int>(i), Get(r, "BillCode"));
    list_->SetItemText(row, 1, Get(r, "BillDate"));
    list_->SetItemText(row, 2, CustWnd::Money2(Get(r, "Amount")));
    list_->SetItemText(row, 3, CustWnd::Money2(Get(r, "Received")));
    list_->SetItemText(row, 4, CustWnd::Money2(Get(r, "OweAmount")));
    list_->SetItemText(row, 5, Get(r, "UserName"));
    list_->SetItemText(row, 6, Get(r, "Remark"));
    // The total adds up the raw Amount values, not the formatted text. For example, bills of 100
    // and 50.5 give "共2张，合计：" followed by Money2 of 150.5.
    total += CUtil::ToDouble(Get(r, "Amount"));
  }
  // An empty result shows "销售记录（无）" instead of a zero total.
  sum_->SetWindowTextW(rows.empty() ? "销售记录（无）"
                                    : "共" + std::to_string(rows.size()) + "张，合计：" +
                                          CustWnd::Money2(total));
}

std::string CCustSalesPage::SumText() const { return sum_->GetWindowTextW(); }

// ---- CCustRepairPage ----

CCustRepairPage::CCustRepairPage(QWidget* parent) : CCustTabPage(parent) {
  auto* layout = new QVBoxLayout(this);
  list_ = new CVekListCtrl(this);
  CustWnd::AddColumns(list_, {{"单据号", 140},
                              {"日期", 100},
                              {"串号", 140},
                              {"金额", 80},
                              {"返修单号", 140},
                              {"返修日期", 100},
                              {"备注", 200}});
  layout->addWidget(list_, 1);
  auto* open = new QPushButton(QString::fromUtf8("返修记录"), this);
  // The history window opens only when a customer is loaded. This page is not reloaded after the
  // window closes.
  connect(open, &QPushButton::clicked, this, [this] {
    if (NeedCustomer(list_)) OpenFuncForCustomer("FFXGL", CustName(), this);
  });
  auto* row = new QHBoxLayout;
  row->addWidget(open);
  row->addStretch(1);
  layout->addLayout(row);
}

void CCustRepairPage::Reload() {
  list_->DeleteAllItems();
  if (CustCode().empty()) return;
  // Repair bills are matched on CustID against the customer code and listed newest first by date,
  // then by ID.
  const std::vector<Row> rows = Read(
      "select BillCode,BillDate,IMEINO,Amount,RepBillCode,RepBillDate,Remark from T_ProdRepBill "
      "where CustID=? order by BillDate desc,ID desc",
      {CustCode()});
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const int row = list_->InsertItem(static_cast<int>(i), Get(r, "BillCode"));
    list_->SetItemText(row, 1, Get(r, "BillDate"));
    list_->SetItemText(row, 2, Get(r, "IMEINO"));
    list_->SetItemText(row, 3, CustWnd::Money2(Get(r, "Amount")));
    list_->SetItemText(row, 4, Get(r, "RepBillCode"));
    list_->SetItemText(row, 5, Get(r, "RepBillDate"));
    list_->SetItemText(row, 6, Get(r, "Remark"));
  }
}

// ---- CCustServicePage ----

bool OpenFuncForCustomer(const std::string& funcCode, const std::string& custName,
                         QWidget* owner) {
  // An unknown function code returns false without building any window.
  const FuncRow* row = FindFuncRow(funcCode, false);
  if (!row) return false;
  // The window is built from the registry row's class name, resource, mode and title. The
  // unique_ptr destroys it once DoModal returns, and the function code and customer name are set
  // before it runs.
  std::unique_ptr<CPluginDlg> dlg(
      MakeFuncWindow(row->className, row->resourceId, row->mode, row->title));
  dlg->m_strFuncCode = funcCode;
  dlg->SetCustomer(custName);
  dlg->DoModal(owner);
  return true;
}

CCustServicePage::CCustServicePage(QWidget* parent) : CCustTabPage(parent) {
  auto* layout = new QVBoxLayout(this);
  list_ = new CVekListCtrl(this);
  CustWnd::AddColumns(list_, {{"服务卡", 140},
                              {"开卡日期", 100},
                              {"到期日期", 100},
                              {"总次数", 60},
                              {"已使用", 60},
                              {"欠款", 80}});
  layout->addWidget(list_, 1);
  auto* row = new QHBoxLayout;
  // Each pair gives one button. The code is copied into a std::string captured by value, so the
  // lambda keeps its own copy after the loop's temporary list is gone.
  for (const auto& [caption, code] : std::initializer_list<std::pair<const char*, const char*>>{
           {"服务卡开卡记录", "FKKJL"}, {"护理记录", "FFWJL"}, {"回访记录", "FHFJL"}}) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    const std::string func = code;
    connect(b, &QPushButton::clicked, this, [this, func] {
      if (!NeedCustomer(list_)) return;
      OpenFuncForCustomer(func, CustName(), this);
      // Reload runs after the modal window closes, so cards added or changed there show at once.
      // It also runs when the code was unknown and nothing opened.
      Reload();
    });
    row->addWidget(b);
  }
  row->addStretch(1);
  layout->addLayout(row);
}

void CCustServicePage::Reload() {
  list_->DeleteAllItems();
  if (CustCode().empty()) return;
  // Cards come as a JSON array. Each field is read with asString, so a missing field shows as
  // empty text.
  const Json::Value cards = CCustomerBLL::GetCustCardItemsList(CustCode());
  for (Json::ArrayIndex i = 0; i < cards.size(); ++i) {
    const Json::Value& c = cards[i];
    const int r = list_->InsertItem(static_cast<int>(i), c["ProdName"].asString());
    list_->SetItemText(r, 1, c["StartDate"].asString());
    list_->SetItemText(r, 2, c["EndDate"].asString());
    list_->SetItemText(r, 3, c["TotalTime"].asString());
    list_->SetItemText(r, 4, c["UsedTime"].asString());
    list_->SetItemText(r, 5, CustWnd::Money2(c["OweAmount"].asString()));
  }
}
