/*
 * Issues a box-set or course service card through a form dialog. The constructor builds each
 * field, fills the customer, product, account and adviser lists, and sets default dates and
 * selections. Picking a product copies its price into both price fields. On accept, Issue gathers
 * the fields into one ServiceCardIssue, checks the three amounts and calls IssueServiceCard,
 * pointing a refusal at the field it names. Run resets issued_ and reports whether Issue
 * succeeded. The two registry entries let other windows open either mode by name.
 */
#include "services/cust_new_card.h"

#include <cmath>

#include "frame/modal_dialogs.h"
#include "member/service_cards.h"
#include "vekcommon/sel_data.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

using namespace CCustomerBLL;

namespace {

// Runs during static initialisation. Because of &&, the box-set entry is registered only when the
// course entry's registration returns true.
const bool registered =
    RegisterModalDialog("CCustNewCard",
                        [](QWidget* owner, const std::string& custName) {
                          CCustNewCard dlg(owner, custName, kCourseCard);
                          return dlg.Run();
                        }) &&
    RegisterModalDialog("CCustNewCardBox", [](QWidget* owner, const std::string& custName) {
      CCustNewCard dlg(owner, custName, kBoxSetCard);
      return dlg.Run();
    });

CVekNumberEdit* AmountEdit(QWidget* parent) {
  auto* edit = new CVekNumberEdit(parent);
  // Amount fields take positive numbers with two decimals.
  edit->SetPositiveNumber(true);
  edit->SetDecimals(2);
  return edit;
}

// The amount in the field; false with a tip naming the value for anything else.
bool ReadAmount(CVekNumberEdit* edit, const std::string& label, double& value) {
  const QString text = edit->text().trimmed();
  bool ok = true;
  // Empty text reads as 0. Anything else must parse and lie between 0 and 1e9 inclusive. For
  // example, "12.5" gives 12.5 and true, while "-3" or "abc" gives false with the tip.
  value = text.isEmpty() ? 0 : text.toDouble(&ok);
  if (ok && std::isfinite(value) && value >= 0 && value <= 1e9) return true;
  CustWnd::Tip(label + "[" + FromQ(text) + "]不正确，请输入0到1000000000之间的数字！", edit);
  edit->setFocus();
  return false;
}

}  // namespace

CCustNewCard::CCustNewCard(QWidget* owner, const std::string& custName, int cardType)
    : CFormDialog(owner, cardType == kBoxSetCard ? "套盒开卡" : "疗程开卡"),
      cardType_(cardType == kBoxSetCard ? kBoxSetCard : kCourseCard) {
  (void)registered;
  const bool box = cardType_ == kBoxSetCard;
  customer_ = new CVekSelectWnd(this);
  std::vector<std::string> custs;
  CVekGetSelData::GetCustList(CDBAdapter::GetInstance()->Db(), custs, {" And CustType=?", {"1"}});
  customer_->SetListData(custs);
  // A given name is selected by its value at index 1. An empty name leaves the choice open.
  if (!custName.empty()) customer_->SetSelItemByVal(custName, 1);
  AddRow("客户名称", customer_);
  product_ = new CVekSelectWnd(this);
  product_->SetListData(box ? BoxSetProducts() : CourseCards());
  product_->onSelChange = [this](int) { ProductChosen(); };
  AddRow(box ? "套盒" : "疗程卡", product_);
  content_ = new CVekEdit(this);
  AddRow(box ? "套盒内容" : "疗程内容", content_);
  times_ = new CVekEdit(this);
  times_->SetTipText("整数");
  AddRow("服务次数", times_);
  price_ = AmountEdit(this);
  AddRow("原价", price_);
  discount_ = AmountEdit(this);
  AddRow("优惠价", discount_);
  paid_ = AmountEdit(this);
  AddRow("开卡收款", paid_);
  account_ = new CVekSelectWnd(this);
  // Builds an empty entry plus "name|name" for each account with Status 0 and IsPOS 0 or null. The
  // first real account is preselected when there is one, otherwise the empty entry.
  std::vector<std::string> accounts{"|"};
  std::vector<std::string> rows;
  CVekGetSelData::GetAccountList(CDBAdapter::GetInstance()->Db(), rows,
                                 {" And Status=? And ifnull(IsPOS,0)=0", {"0"}});
  for (const std::string& r : rows) {
    const std::string name = r.substr(r.find('|') + 1);
    accounts.push_back(name + "|" + name);
  }
  account_->SetListData(accounts);
  account_->SetCurSel(accounts.size() > 1 ? 1 : 0);
  AddRow("付款方式", account_);
  start_ = new CVekDateTime(this);
  start_->SetTimeText(CUtil::GetCurDateTimeString(0));
  AddRow("开卡日期", start_);
  end_ = new CVekDateTime(this);
  // The end date defaults to 365 days after now.
  end_->SetTimeText(CUtil::COleDateTime2CString(CUtil::AddDays(CUtil::Now(), 365)));
  AddRow("到期日期", end_);
  payEnd_ = new CVekEdit(this);
  payEnd_->SetTipText("yyyy-MM-dd（欠款付清日期）");
  AddRow("付清日期", payEnd_);
  adviser_ = new CVekSelectWnd(this);
  std::vector<std::string> users{"|"};
  for (const std::string& u : Advisers()) users.push_back(u);
  adviser_->SetListData(users);
  // The adviser defaults to the name stored under "_CURUSERNAME". The leading empty entry allows
  // no adviser.
  adviser_->SetSelItemByVal(CUtil::GetMemoryValue("_CURUSERNAME"), 1);
  AddRow("顾问", adviser_);
  remark_ = new CVekEdit(this);
  AddRow("备注", remark_);
  times_->onEnter = [this] { price_->setFocus(); };
  onAccept = [this] { return Issue(); };
}

void CCustNewCard::ProductChosen() {
  // The price is at index 3 for box-set products and at index 2 for course cards.
  const double price = CUtil::ToDouble(product_->GetSelValByIndex(cardType_ == kBoxSetCard ? 3 : 2));
  price_->SetDouble(price);
  discount_->SetDouble(price);
  // The content is filled from the product name only when it is blank, so typed content is kept.
  if (CUtil::Trim(content_->GetWindowTextW()).empty())
    content_->SetWindowTextW(product_->GetSelValByIndex(1));
}

bool CCustNewCard::Issue() {
  // After a successful issue, a repeated accept returns true without issuing a second card.
  if (issued_) return true;
  ServiceCardIssue in;
  in.serCardType = cardType_;
  // The customer and product names fall back to the typed text when no list item is chosen.
  in.custName = customer_->GetSelValByIndex(1).empty() ? customer_->GetWindowTextW()
                                                        : customer_->GetSelValByIndex(1);
  in.prodID = product_->GetSelValByIndex(0);
  in.prodName = in.prodID.empty() ? product_->GetWindowTextW() : product_->GetSelValByIndex(1);
  if (cardType_ == kBoxSetCard) in.prodItemID = product_->GetSelValByIndex(2);
  in.serviceContent = content_->GetWindowTextW();
  in.times = times_->GetWindowTextW();
  in.account = account_->GetSelValByIndex(0);
  in.adviser = adviser_->GetSelValByIndex(1);
  in.startDate = start_->GetTimeText();
  in.endDate = end_->GetTimeText();
  in.payEndDate = payEnd_->GetWindowTextW();
  in.remark = remark_->GetWindowTextW();
  // The || chain stops at the first bad amount, so only that field gets a tip and focus.
  if (!ReadAmount(price_, "原价", in.salePrice) || !ReadAmount(discount_, "优惠价", in.discountPrice) ||
      !ReadAmount(paid_, "开卡收款", in.getAmount))
    return false;
  ServiceCardResult out;
  if (!IssueServiceCard(in, out)) {
    using R = ServiceCardResult;
    // Maps each refusal field to the widget that gets the message. The amount field is paid_ and
    // the date field is end_.
    CustWnd::ShowRefusal(out.msg, out.field,
                         {{R::kCustomer, customer_},
                          {R::kProduct, product_},
                          {R::kAccount, account_},
                          {R::kTimes, times_},
                          {R::kAdviser, adviser_},
                          {R::kAmount, paid_},
                          {R::kDate, end_}},
                         this);
    return false;
  }
  cscid_ = out.cscid;
  issued_ = true;
  CustWnd::Tip(out.msg, customer_);
  return true;
}

bool CCustNewCard::Run() {
  // Reset so that a reused dialog reports only this run's outcome.
  issued_ = false;
  CFormDialog::Run("CCustNewCard");
  return issued_;
}
