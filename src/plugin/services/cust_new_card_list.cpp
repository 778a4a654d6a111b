/*
 * Lists issued service cards over a date range, with customer, product, owing and valid-only
 * filters. The list is paged, with sums in the list footer and a bold total label beside the
 * export bar. Search copies the filter into shown_, and the page callback and the export title
 * both read that copy rather than the live fields. The two check boxes save their state to the
 * client INI section on each click and restore it when the window opens. Card actions search again
 * only when something changed. Host commands 105 and 117 reload the customer or product choices.
 */
#include "services/cust_new_card_list.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "data/vocabulary.h"
#include "frame/func_table.h"
#include "receivables/receivable_actions.h"
#include "services/cust_new_card.h"
#include "services/cust_new_card_detail.h"
#include "vekcommon/sel_data.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

VEK_REGISTER_FUNC_WINDOW(CCustNewCardList);

using namespace CCustomerBLL;
using CustWnd::Get;
using CustWnd::Money2;

namespace {
// The client INI section that holds the two check box states.
const char kIniSection[] = "CUSTNEWCARDLIST";
}

// The int argument is ignored. Widgets are built in OnInitDialog, and OnCommand and SetCustomer
// check for that.
CCustNewCardList::CCustNewCardList(int) : CPluginDlg(2051, "服务卡开卡记录") {}

bool CCustNewCardList::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  auto* filters = new QHBoxLayout;
  from_ = new CVekDateTime(this);
  to_ = new CVekDateTime(this);
  const std::string today = CUtil::GetCurDateTimeString(0);
  // Starts the range on day one of the current month from the first eight characters of the date
  // text.
  from_->SetTimeText(today.substr(0, 8) + "01");
  to_->SetTimeText(today);
  customer_ = new CVekSelectWnd(this);
  LoadCustomers();
  customer_->SetWindowTextW(pendingCustomer_);
  product_ = new CVekSelectWnd(this);
  LoadProducts();
  owing_ = new CVekCheckBox(this);
  owing_->setText(QString::fromUtf8("只看欠款"));
  // A stored "1" restores the check, and each click writes "1" or "0" back. The preference
  // therefore outlives the window.
  owing_->SetCheck(CUtil::GetVekClientINIVal(kIniSection, "CHECKOWE", "0") == "1");
  owing_->onClick = [](int checked) {
    CUtil::SetVekClientINIVal(kIniSection, "CHECKOWE", checked ? "1" : "0");
  };
  valid_ = new CVekCheckBox(this);
  valid_->setText(QString::fromUtf8("只看有效"));
  valid_->SetCheck(CUtil::GetVekClientINIVal(kIniSection, "CHECKLIMIT", "0") == "1");
  valid_->onClick = [](int checked) {
    CUtil::SetVekClientINIVal(kIniSection, "CHECKLIMIT", checked ? "1" : "0");
  };
  for (QWidget* w :
       std::initializer_list<QWidget*>{from_, to_, customer_, product_, owing_, valid_})
    filters->addWidget(w);
  filters->addStretch(1);
  layout->addLayout(filters);

  auto* bar = new QHBoxLayout;
  auto button = [&](const char* caption, QKeySequence key, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    connect(b, &QPushButton::clicked, this, [click] { click(); });
    bar->addWidget(b);
    if (!key.isEmpty()) {
      auto* s = new QShortcut(key, this);
      connect(s, &QShortcut::activated, this, [click] { click(); });
    }
  };
  button("查询(F5)", QKeySequence(Qt::Key_F5), [this] { Search(); });
  button("套盒开卡(F2)", QKeySequence(Qt::Key_F2), [this] { IssueCard(kBoxSetCard); });
  button("疗程开卡(F3)", QKeySequence(Qt::Key_F3), [this] { IssueCard(kCourseCard); });
  button("护理明细(F4)", QKeySequence(Qt::Key_F4), [this] { ShowDetail(); });
  button("收款(F6)", QKeySequence(Qt::Key_F6), [this] { CollectSelected(); });
  button("删除(Del)", QKeySequence(Qt::Key_Delete), [this] { DeleteSelected(); });
  button("导出", {}, [this] { Export(); });
  bar->addStretch(1);
  layout->addLayout(bar);

  list_ = new CVekListCtrl(this);
  // Search writes its sums to column 1 (customer), 8 (优惠价) and 11 (欠款).
  CustWnd::AddColumns(list_, {{"行号", 40},     {"客户名称", 80}, {"类型", 50},
                              {"疗程名称", 110}, {"疗程内容", 120}, {"开卡日期", 90},
                              {"到期日期", 90},  {"原价", 70},     {"优惠价", 70},
                              {"开卡收款", 70},  {"后续收款", 70},  {"欠款", 70},
                              {"总次数", 50},    {"已使用次数", 70}, {"顾问", 70}});
  list_->SetSumShow(true);
  list_->onDblClick = [this](int, int) { ShowDetail(); };
  layout->addWidget(list_, 1);
  pages_ = std::make_unique<ServiceWnd::CPagedList>(
      list_,
      [this](int offset, int limit) { return GetCustSerCardList(shown_, offset, limit); },
      [](const CustWnd::Row& r) -> std::vector<std::string> {
        // Returns fourteen cells for the columns after 行号. SerCardType "0" shows "套盒" and any
        // other value "疗程卡".
        return {Get(r, "CustName"),       Get(r, "SerCardType") == "0" ? "套盒" : "疗程卡",
                Get(r, "ProdName"),       Get(r, "ServiceContent"),
                Get(r, "StartDate"),      Get(r, "EndDate"),
                Money2(Get(r, "SalePrice")), Money2(Get(r, "DiscountPrice")),
                Money2(Get(r, "GetAmount")), Money2(Get(r, "LastPayAmount")),
                Money2(Get(r, "OweAmount")), Get(r, "TotalTime"),
                Get(r, "UsedTime"),       Get(r, "UserName")};
      });
  auto* foot = new QHBoxLayout;
  footer_ = new CVekStatic(this);
  footer_->setStyleSheet("QLabel{font-weight:bold;color:#1a3d6d;}");
  export_ = new CExportBar(this);
  foot->addWidget(footer_);
  foot->addWidget(export_, 1);
  layout->addLayout(foot);
  // Hooked only after pages_ and footer_ exist, because Search uses both.
  customer_->onSelChange = [this](int) { Search(); };
  Search();
  return true;
}

void CCustNewCardList::LoadCustomers() {
  std::vector<std::string> rows{"|"};
  std::vector<std::string> custs;
  // The customer list is cleared and read again on every call, including the reload for command
  // 105. The leading "|" entry stands for no customer.
  CVekGetSelData::ClearCustList();
  CVekGetSelData::GetCustList(CDBAdapter::GetInstance()->Db(), custs, {" And CustType=?", {"1"}});
  rows.insert(rows.end(), custs.begin(), custs.end());
  customer_->SetListData(rows);
}

void CCustNewCardList::LoadProducts() {
  // The first entry has an empty value for all products. Then box sets and course cards follow,
  // each using field 1 of its split row as value and display. The selection resets to all.
  std::vector<std::string> rows{"|全部套盒和疗程卡"};
  for (const std::string& r : BoxSetProducts()) {
    std::vector<std::string> f;
    CUtil::splitString(r, '|', f);
    rows.push_back(f[1] + "|" + f[1]);
  }
  for (const std::string& r : CourseCards()) {
    std::vector<std::string> f;
    CUtil::splitString(r, '|', f);
    rows.push_back(f[1] + "|" + f[1]);
  }
  product_->SetListData(rows);
  product_->SetCurSel(0);
}

SerCardListFilter CCustNewCardList::Filter() const {
  SerCardListFilter f;
  f.dateFrom = from_->GetTimeText();
  f.dateTo = to_->GetTimeText();
  // The customer text is trimmed, so stray spaces don't narrow the filter.
  f.custName = CUtil::Trim(customer_->GetWindowTextW());
  f.prodName = product_->GetSelValByIndex(0);
  f.owingOnly = owing_->GetCheck() == 1;
  f.validOnly = valid_->GetCheck() == 1;
  return f;
}

void CCustNewCardList::Search() {
  shown_ = Filter();
  // Totals come from the same snapshot the pager reloads. For example, 5 cards show "5张". The
  // footer label repeats the amount and owed sums.
  const SerCardListTotals t = GetCustSerCardTotals(shown_);
  pages_->Reload();
  for (int c = 0; c < list_->GetColumnCount(); ++c) list_->SetSumText(c, "");
  list_->SetSumText(0, "合计");
  list_->SetSumText(1, std::to_string(t.rows) + "张");
  list_->SetSumText(8, Money2(t.amount));
  list_->SetSumText(11, Money2(t.owed));
  footer_->SetWindowTextW("总金额：" + Money2(t.amount) + "    欠款：" + Money2(t.owed));
}

bool CCustNewCardList::LoadMore() { return pages_->LoadMore(); }

int CCustNewCardList::OnCommand(int nCmd, const VekCmdArg& p2, const VekCmdArg&, const VekCmdArg&,
                                const VekCmdArg&) {
  // Commands that arrive before the list exists are ignored.
  if (!list_) return 0;
  if (nCmd == 101) {
    SetCustomer(p2.Text());
  } else if (nCmd == 105) {
    // The typed customer survives the reload, and the list is searched again. Command 117 reloads
    // the products without searching, which resets the product choice to all.
    const std::string typed = customer_->GetWindowTextW();
    LoadCustomers();
    customer_->SetWindowTextW(typed);
    Search();
  } else if (nCmd == 117) {
    LoadProducts();
  }
  return 0;
}

void CCustNewCardList::SetCustomer(const std::string& custName) {
  pendingCustomer_ = custName;
  if (!customer_) return;
  // A name not found by its index-1 value is still placed in the field as text, so the search
  // filters on it.
  if (!customer_->SetSelItemByVal(custName, 1)) customer_->SetWindowTextW(custName);
  Search();
}

const CustWnd::Row* CCustNewCardList::Selected(const char* what) {
  const CustWnd::Row* r = pages_->Selected();
  if (!r) CustWnd::Tip(std::string("请选择要") + what + "的开卡记录！", list_);
  return r;
}

bool CCustNewCardList::IssueCard(int cardType) {
  // The new card dialog starts with the trimmed customer text, which may be empty.
  CCustNewCard dlg(this, CUtil::Trim(customer_->GetWindowTextW()), cardType);
  if (!dlg.Run()) return false;
  Search();
  return true;
}

bool CCustNewCardList::ShowDetail() {
  const CustWnd::Row* r = pages_->Selected();
  // Uses the selected row's customer and card. With no row selected, it uses the typed customer
  // and passes no card, so the detail dialog picks one.
  const std::string cust = r ? Get(*r, "CustName") : CUtil::Trim(customer_->GetWindowTextW());
  if (cust.empty()) {
    CustWnd::Tip("请选择客户！", list_);
    return false;
  }
  CCustNewCardDetail dlg(this, cust, r ? Get(*r, "CSCID") : "");
  dlg.Run();
  // The list is searched again only if the detail dialog reports a change.
  if (dlg.Changed()) Search();
  return true;
}

bool CCustNewCardList::CollectSelected() {
  const CustWnd::Row* r = Selected("收款");
  if (!r) return false;
  const double owed = CUtil::ToDouble(Get(*r, "OweAmount"));
  // Any owed amount below 0.005 counts as zero. For example, 0.004 is refused, while 0.01 opens
  // the form.
  if (owed < 0.005) {
    CustWnd::Tip("当前单据客户欠款为零，不能收款！", list_);
    return false;
  }
  const std::string cscid = Get(*r, "CSCID"), cust = Get(*r, "CustName");
  CustWnd::CFormDialog form(this, "服务卡收款");
  auto* amount = new CVekNumberEdit(&form);
  amount->SetPositiveNumber(true);
  amount->SetDecimals(2);
  amount->SetDouble(owed);
  form.AddRow("收款金额", amount);
  auto* account = new CVekSelectWnd(&form);
  std::vector<std::string> rows, names;
  CVekGetSelData::GetAccountList(CDBAdapter::GetInstance()->Db(), rows,
                                 {" And Status=? And ifnull(IsPOS,0)=0", {"0"}});
  // Only accounts with Status 0 that are not POS are listed. There is no blank entry, and the
  // first account is chosen, or none when the list is empty.
  for (const std::string& a : rows) {
    const std::string name = a.substr(a.find('|') + 1);
    names.push_back(name + "|" + name);
  }
  account->SetListData(names);
  account->SetCurSel(names.empty() ? -1 : 0);
  form.AddRow("收款账户", account);
  bool paid = false;
  form.onAccept = [&] {
    OwedBillsPayment pay;
    pay.custName = cust;
    // A single bill: this card's id with the record-line kind kRecLineCardRec as text.
    pay.bills.push_back({cscid, std::to_string(vek::kRecLineCardRec)});
    pay.amount = amount->GetDouble();
    pay.account = account->GetSelValByIndex(0);
    pay.date = CUtil::GetCurDateTimeString(0);
    OwedBillsResult out;
    if (!CollectOwedBills(pay, out)) {
      CustWnd::Tip(out.msg, amount);
      return false;
    }
    paid = true;
    CustWnd::Tip("收款成功！", list_);
    return true;
  };
  form.Run("CollectDebtDlg");
  if (paid) Search();
  return paid;
}

bool CCustNewCardList::DeleteSelected() {
  const CustWnd::Row* r = Selected("删除");
  if (!r) return false;
  // The right is checked before the confirmation, so a user without it is never asked.
  if (!CustWnd::CheckRight("010122", list_)) return false;
  const std::string cscid = Get(*r, "CSCID");
  // Any answer other than 1 cancels the delete.
  if (ShowMessageBox("确认删除开卡记录？", VEK_ICON_WARNING, VEK_BTN_YESNO_DEFNO, this) != 1)
    return false;
  std::string msg;
  if (!DeleteServiceCard(cscid, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_ERROR);
    return false;
  }
  CustWnd::Tip(msg, list_);
  Search();
  return true;
}

std::string CCustNewCardList::ExportTitle() const {
  // Uses the searched customer, not the live field. With none, it uses the INI shop name or "本店",
  // giving "<who>从<from>到<to>的开卡记录".
  const std::string who =
      shown_.custName.empty()
          ? CUtil::GetVekClientINIVal("SYSCONFIG", "MOBDATASHOPNAME", "本店")
          : shown_.custName;
  return who + "从" + shown_.dateFrom + "到" + shown_.dateTo + "的开卡记录";
}

bool CCustNewCardList::Export() {
  // The field, header and format lists match one to one, thirteen entries each. The format is 2
  // for the five money columns and both counts, and -1 elsewhere.
  return ServiceWnd::ExportList(
      this, export_, *pages_, ExportTitle(),
      "CustName,ProdName,ServiceContent,StartDate,EndDate,SalePrice,DiscountPrice,GetAmount,"
      "LastPayAmount,OweAmount,TotalTime,UsedTime,UserName",
      "客户名称,疗程名称,疗程内容,开卡日期,到期日期,原价,优惠价,开卡收款,后续收款,欠款,总次数,"
      "已使用次数,顾问",
      "-1,-1,-1,-1,-1,2,2,2,2,2,2,2,-1");
}
