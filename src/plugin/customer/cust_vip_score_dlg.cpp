#include "customer/cust_vip_score_dlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "customer/cust_set_parent_dlg.h"
#include "customer/customer_records.h"
#include "vekcommon/util.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"

using CustWnd::Get;
using CustWnd::Row;

std::string CCustVipScore::ScoreTypeName(int scoreType) {
  switch (scoreType) {
    case 1:
      return "积分兑换";
    case 2:
      return "期初调整";
    case 5:
      return "积分赠送";
    case 6:
      return "积分返利";
    case 7:
      return "充值增加";
    default:
      return "消费增加";
  }
}

CCustVipScore::CCustVipScore(QWidget* parent) : CCustTabPage(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  redeem_ = new QPushButton(QString::fromUtf8("积分兑换"), this);
  give_ = new QPushButton(QString::fromUtf8("积分赠送"), this);
  for (QPushButton* b : {redeem_, give_}) {
    b->setEnabled(false);
    b->setToolTip(QString::fromUtf8("积分功能正在建设中"));
    bar->addWidget(b);
  }
  auto* parentBtn = new QPushButton(QString::fromUtf8("设置推荐人"), this);
  connect(parentBtn, &QPushButton::clicked, this, [this] { SetReferrer(); });
  bar->addWidget(parentBtn);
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
  if (CustCode().empty()) return;
  std::vector<Row> rows;
  double current = 0;
  try {
    CDBAdapter& db = *CDBAdapter::GetInstance();
    rows = CustWnd::Rows(db.ExecQuery(
        "select * from T_VipMemberScore where CompanyCode=? Order by CreateDate desc,ID desc",
        {CustCode()}));
    current = db.ExecForScalarDouble("select InitScore+CurScore from T_Customer where CustCode=?",
                                     {CustCode()});
  } catch (const std::exception&) {
    // logged by the adapter
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const int row = list_->InsertItem(static_cast<int>(i), std::to_string(i + 1));
    const std::string card = Get(r, "VipCardNo");
    list_->SetItemText(row, 1, card == CustCode() ? "默认卡" : card);
    list_->SetItemText(row, 2, Get(r, "CreateDate"));
    list_->SetItemText(row, 3, ScoreTypeName(static_cast<int>(CUtil::ToInt(Get(r, "ScoreType")))));
    list_->SetItemText(row, 4, Get(r, "ScoreBillCode"));
    list_->SetItemText(row, 5, CUtil::GetFormatString(CUtil::ToDouble(Get(r, "Amount")), 2));
    list_->SetItemText(row, 6, CUtil::GetFormatString(CUtil::ToDouble(Get(r, "Score")), 0));
    list_->SetItemText(row, 7, Get(r, "Remark"));
    list_->SetItemText(row, 8, "详细");
  }
  total_->SetWindowTextW("当前积分：" + CUtil::GetFormatString(current, 0));
}

std::string CCustVipScore::TotalText() const { return total_->GetWindowTextW(); }

bool CCustVipScore::SetReferrer() {
  if (!NeedCustomer(list_)) return false;
  CCustVipScoreSetParent dlg(this, CustName(), {});
  return dlg.Run();
}
