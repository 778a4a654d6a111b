/*
 * Implements the points tab of the customer editor and the redeem pop-up it opens. Reload fills
 * the points list, the current total and the card choice. Apply books a redemption or a gift by
 * hand on the chosen card, and RedeemPopup books a redemption from the customer's own card through
 * CCustVipScorePOP; both reload the tab after a booking. Redemptions must pass
 * CheckScoreCardPassword first, while gifts skip that check. Points are rounded to whole numbers,
 * and their sign comes from the action, never from the typed value.
 */
#include "customer/cust_vip_score_dlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <functional>

#include "customer/cust_set_parent_dlg.h"
#include "customer/customer_entries.h"
#include "customer/customer_records.h"
#include "data/db_read.h"
#include "member/card_password.h"
#include "member/member_points.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

using CustWnd::Get;
using CustWnd::Row;

namespace {

// Formats with zero decimals; used for the total and for the confirmation text.
std::string Points0(double v) { return CUtil::GetFormatString(v, 0); }

}  // namespace

bool CheckScoreCardPassword(const std::string& cardNo, QWidget* owner) {
  // Whether the card has a password; the stored cipher text itself is never read here.
  const int hasPassword = Db().ExecForScalarInt(
      "select count(*) from T_VipCard where CardNo=? and ifnull(PassWord,'')<>''", {cardNo});
  if (hasPassword == 0) return true;
  std::string typed;
  // The second argument hides the typed text. Cancelling returns false with no message shown.
  if (!VekUI().InputText("请输入会员卡密码", true, typed, owner)) return false;
  // The plain typed text is handed to CheckVipCardPassword, which does the comparison.
  if (CCustomerBLL::CheckVipCardPassword(cardNo, typed)) return true;
  CustWnd::Say("积分兑换密码不正确！", owner, VEK_ICON_WARNING);
  return false;
}

// ---- CCustVipScore ----

CCustVipScore::CCustVipScore(QWidget* parent) : CCustTabPage(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  action_ = new CVekSelectWnd(this);
  // Apply treats "5" as a gift and any other value as a redemption.
  action_->SetListData({"1|积分兑换", "5|积分赠送"});
  action_->SetSelItemByVal("1");
  card_ = new CVekSelectWnd(this);
  card_->setMinimumWidth(140);
  points_ = new CVekNumberEdit(this);
  points_->SetPositiveNumber(true);
  points_->SetDecimals(0);
  points_->SetTipText("积分");
  remark_ = new CVekEdit(this);
  remark_->SetTipText("备注");
  for (QWidget* w : std::initializer_list<QWidget*>{action_, card_, points_, remark_})
    bar->addWidget(w);
  auto add = [&](const char* caption, std::function<void()> click) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    connect(b, &QPushButton::clicked, this, [click] { click(); });
    bar->addWidget(b);
  };
  add("确定", [this] { Apply(); });
  add("快速兑换", [this] { RedeemPopup(); });
  add("设置推荐人", [this] { SetReferrer(); });
  bar->addStretch(1);
  total_ = new CVekStatic(this);
  bar->addWidget(total_);
  layout->addLayout(bar);
  list_ = new CVekListCtrl(this);
  CustWnd::AddColumns(list_, {{"行号", 50},
                              {"卡号", 120},
                              {"日期", 140},
                              {"类型", 80},
                              {"单据号", 140},
                              {"金额", 80},
                              {"积分", 70},
                              {"备注", 220},
                              {"详细", 60}});
  layout->addWidget(list_, 1);
}

void CCustVipScore::Reload() {
  list_->DeleteAllItems();
  total_->SetWindowTextW("");
  // The list, the total and the card choice are cleared first, so a tab without a customer has no
  // card to book on.
  card_->SetListData({});
  if (CustCode().empty()) return;
  // Rows come from GetScoreList by customer name, in the order it returns them; column 0 numbers
  // them from 1.
  const std::vector<Row> rows = CustWnd::Rows(CCustomerBLL::GetScoreList(CustName(), ""));
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const int row = list_->InsertItem(static_cast<int>(i), std::to_string(i + 1));
    list_->SetItemText(row, 1, Get(r, "CardText"));
    list_->SetItemText(row, 2, Get(r, "CreateDate"));
    list_->SetItemText(row, 3, Get(r, "TypeName"));
    list_->SetItemText(row, 4, Get(r, "ScoreBillCode"));
    list_->SetItemText(row, 5, Get(r, "AmountText"));
    list_->SetItemText(row, 6, Get(r, "ScoreText"));
    list_->SetItemText(row, 7, Get(r, "Remark"));
    list_->SetItemText(row, 8, "详细");
  }
  // The total is InitScore plus CurScore; for example, 5 and 20 show "当前积分：25".
  const double current = Db().ExecForScalarDouble(
      "select InitScore+CurScore from T_Customer where CustCode=?", {CustCode()});
  total_->SetWindowTextW("当前积分：" + Points0(current));

  // The customer code itself is the default card and always comes first. The query leaves out any
  // card whose number equals the code, so that card is not listed twice, and a failed query leaves
  // only the default.
  std::vector<std::string> cards{CustCode() + "|默认卡"};
  try {
    CDbQuery q = Db().ExecQuery(
        "select CardNo,CardName from T_VipCard where CustCode=? and CardNo<>? order by CardNo",
        {CustCode(), CustCode()});
    for (; !q.eof(); q.nextRow())
      cards.push_back(q.getStringField(0) + "|" + q.getStringField(0) + " " + q.getStringField(1));
  } catch (const std::exception&) {
    // logged by the adapter; the default card stays
  }
  card_->SetListData(cards);
  // The default card is selected again after every reload, including the reload that follows a
  // booking.
  card_->SetSelItemByVal(CustCode());
}

std::string CCustVipScore::TotalText() const { return total_->GetWindowTextW(); }

bool CCustVipScore::Apply() {
  if (!NeedCustomer(list_)) return false;
  const int type =
      action_->GetSelValByIndex(0) == "5" ? CCustomerBLL::kScoreGiven : CCustomerBLL::kScoreRedeem;
  const std::string name = CCustomerBLL::ScoreTypeName(type);
  // The typed value is rounded to whole points and made positive. Anything below 0.5 after
  // rounding, such as 0.4, is refused as zero before any confirmation.
  const double points = std::fabs(CUtil::RoundAs(points_->GetDouble(), 0));
  if (points < 0.5) {
    CustWnd::Tip(name + "操作积分不能为零！", points_);
    return false;
  }
  if (!CustWnd::Ask("您确定要" + name + "[" + Points0(points) + "]积分吗？", this)) return false;
  // An empty card choice falls back to the customer code.
  const std::string card =
      card_->GetSelValByIndex(0).empty() ? CustCode() : card_->GetSelValByIndex(0);
  // Only a redemption asks for the card password; it is checked after the confirmation.
  if (type == CCustomerBLL::kScoreRedeem && !CheckScoreCardPassword(card, this)) return false;
  const std::string remark = CUtil::Trim(remark_->GetWindowTextW());
  std::string msg;
  // Redemptions are booked as negative points and gifts as positive ones. An empty remark takes
  // the action's name.
  if (!CCustomerBLL::BookScoreByHand(CustName(), type,
                                     type == CCustomerBLL::kScoreRedeem ? -points : points, card,
                                     remark.empty() ? name : remark, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_ERROR);
    return false;
  }
  CustWnd::Say(name + "成功！", this);
  // The inputs are cleared only after a successful booking, so a failed one keeps them for another
  // try.
  points_->SetWindowTextW("");
  remark_->SetWindowTextW("");
  Reload();
  return true;
}

bool CCustVipScore::RedeemPopup() {
  if (!NeedCustomer(list_)) return false;
  // The pop-up gets only the customer name and looks up the card itself.
  CCustVipScorePOP dlg(this, CustName());
  const bool booked = dlg.Run();
  if (booked) Reload();
  return booked;
}

bool CCustVipScore::SetReferrer() {
  if (!NeedCustomer(list_)) return false;
  // The child codes are empty, so the choice is made for this one customer by name.
  CCustVipScoreSetParent dlg(this, CustName(), {});
  return dlg.Run();
}

// ---- CCustVipScorePOP ----

CCustVipScorePOP::CCustVipScorePOP(QWidget* owner, const std::string& custName)
    : CFormDialog(owner, "积分兑换"), custName_(custName) {
  auto* name = new CVekStatic(this);
  name->SetWindowTextW(custName);
  AddRow("客户", name);
  points_ = new CVekNumberEdit(this);
  points_->SetPositiveNumber(true);
  points_->SetDecimals(0);
  AddRow("兑换积分", points_);
  remark_ = new CVekEdit(this);
  AddRow("备注", remark_);
  // Book is the form's accept action, so accepting the form books the redemption.
  onAccept = [this] { return Book(); };
}

bool CCustVipScorePOP::Book() {
  // A second accept after a booking returns true without booking again.
  if (booked_) return true;
  const double points = std::fabs(CUtil::RoundAs(points_->GetDouble(), 0));
  if (points < 0.5) {
    CustWnd::Tip("兑换积分不能为零！", points_);
    return false;
  }
  if (!CustWnd::Ask("您确定要兑换积分吗？", this)) return false;
  // The card is the customer's own code, looked up by name, so the pop-up only redeems from that
  // card.
  const std::string card = CCustomerBLL::GetCustCode(custName_);
  if (!CheckScoreCardPassword(card, this)) return false;
  const std::string remark = CUtil::Trim(remark_->GetWindowTextW());
  std::string msg;
  if (!CCustomerBLL::BookScoreByHand(custName_, CCustomerBLL::kScoreRedeem, -points, card,
                                     remark.empty() ? "积分兑换" : remark, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_ERROR);
    return false;
  }
  booked_ = true;
  CustWnd::Say("积分兑换成功！", this);
  return true;
}

bool CCustVipScorePOP::Run() {
  // The flag is reset before each run, so the result reflects only a booking made during this run.
  booked_ = false;
  CFormDialog::Run("CCustVipScorePOP");
  return booked_;
}
