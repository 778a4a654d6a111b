/*
 * Shows and edits the package items of one member card: a list of the card's items fetched by its
 * ID, and an edit row below it where a product and two amounts are entered. The list, items_ and
 * selected_ stay in step. Reload rebuilds the list and the vector together and resets the
 * selection. SelectRow puts the edit row into new-item mode (-1) or change mode for one row. Save
 * and DeleteRow act on that state, then call Reload and fire onChanged so the owner can refresh
 * the card's figures. SetCard must come before Save, which reads card_.
 */
#include "cards/vip_card_detail_dlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "cards/card_wnd.h"
#include "frame/cust_base_dlg.h"
#include "member/card_actions.h"
#include "member/card_ledger.h"
#include "member/card_lists.h"
#include "vekcommon/util.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

using namespace CVekDataCommon;
using CustWnd::Get;

namespace {
// Column of the "删除" link. The header has eleven columns, and index 10 is "操作".
constexpr int kOptCol = 10;
}

CVipCardDetailDlg::CVipCardDetailDlg(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  list_ = new CVekListCtrl(this);
  CustWnd::AddColumns(list_, {{"行号", 40},
                              {"卡号", 90},
                              {"套餐项目", 140},
                              {"充值", 70},
                              {"赠送", 70},
                              {"使用", 70},
                              {"剩余", 70},
                              {"店铺", 80},
                              {"备注", 100},
                              {"操作员", 70},
                              {"操作", 50}});
  // A plain click picks a row to change. A click on the link cell deletes that row after its right
  // check and confirmation.
  list_->onClick = [this](int row, int) { SelectRow(row); };
  list_->onLinkClick = [this](int row, int) { DeleteRow(row); };
  layout->addWidget(list_, 1);
  auto* edit = new QHBoxLayout;
  mode_ = new CVekStatic(this);
  products_ = new CVekSelectWnd(this);
  add_ = CardWnd::NewAmountEdit(this);
  free_ = CardWnd::NewAmountEdit(this);
  auto* fresh = new QPushButton(QString::fromUtf8("新项目"), this);
  auto* save = new QPushButton(QString::fromUtf8("保存项目"), this);
  edit->addWidget(mode_);
  edit->addWidget(products_, 2);
  edit->addWidget(new CVekStatic(this));
  auto label = [&](const char* t) {
    auto* l = new CVekStatic(this);
    l->SetWindowTextW(t);
    edit->addWidget(l);
  };
  label("增加");
  edit->addWidget(add_);
  label("赠送");
  edit->addWidget(free_);
  edit->addWidget(fresh);
  edit->addWidget(save);
  layout->addLayout(edit);
  connect(fresh, &QPushButton::clicked, this, [this] { SelectRow(-1); });
  connect(save, &QPushButton::clicked, this, [this] { Save(); });
  // Starts in new-item mode. items_ is still empty here, so any row would fall back to -1 anyway.
  SelectRow(-1);
}

void CVipCardDetailDlg::SetCard(const MemberCard& card) {
  card_ = card;
  // The product list is filled once, for the first card shown, and is kept for later cards.
  if (products_->GetCount() == 0) products_->SetListData(CardPackageProducts());
  Reload();
}

void CVipCardDetailDlg::Reload() {
  list_->DeleteAllItems();
  items_.clear();
  // A card that has not been read gives an empty list and an empty items_.
  if (!card_.Read()) return;
  int n = 0;
  for (const CustWnd::Row& r : CustWnd::Rows(GetCardItems(card_.cardID))) {
    const int row = list_->InsertItem(n, std::to_string(n + 1));
    const std::string name = Get(r, "ProdName");
    const std::string cells[] = {Get(r, "CardNo"),
                                 name,
                                 CustWnd::Money2(Get(r, "AddAmount")),
                                 CustWnd::Money2(Get(r, "FreeAmount")),
                                 CustWnd::Money2(Get(r, "UsedAmount")),
                                 CustWnd::Money2(Get(r, "LeaveAmount")),
                                 Get(r, "ShopName"),
                                 Get(r, "Remark"),
                                 Get(r, "UserName")};
    // Cells 1 to 9 take the nine values in column order. Column 0 holds the 1-based row number
    // from InsertItem, and column 10 holds the link.
    for (int c = 0; c < 9; ++c) list_->SetItemText(row, c + 1, cells[c]);
    list_->SetLinkItemText(row, kOptCol, "删除");
    // items_ is indexed by list row, so it must be filled in the same order as the inserted rows
    // for SelectRow and DeleteRow to find the right item.
    items_.emplace_back(Get(r, "CardItemID"), name);
    ++n;
  }
  SelectRow(-1);
}

void CVipCardDetailDlg::SelectRow(int row) {
  // Any index outside items_ falls back to new-item mode, for example -1, or 5 with three items.
  selected_ = row >= 0 && row < static_cast<int>(items_.size()) ? row : -1;
  // The product choice only applies to a new item; a chosen row keeps its own product.
  products_->setEnabled(selected_ < 0);
  mode_->SetWindowTextW(selected_ < 0 ? "新增项目：" : "修改：" + items_[selected_].second);
}

std::string CVipCardDetailDlg::ModeText() const { return mode_->GetWindowTextW(); }

bool CVipCardDetailDlg::Save() {
  // The card's use checks run before the right check, so a card that may not be edited is refused
  // without asking for anything.
  const std::string refusal = CardUseRefusal(CardUse::kEdit, card_.cardNo, card_);
  if (!refusal.empty()) {
    CustWnd::Tip(refusal, this);
    return false;
  }
  CardItemInput in{.cardID = card_.cardID};
  if (selected_ >= 0) {
    in.cardItemID = items_[selected_].first;
    in.prodName = items_[selected_].second;
  } else {
    // Columns 0, 2 and 1 of the chosen product give its product ID, item ID and name.
    in.prodID = products_->GetSelValByIndex(0);
    in.prodItemID = products_->GetSelValByIndex(2);
    in.prodName = products_->GetSelValByIndex(1);
  }
  // With a row chosen, the item ID is set. Otherwise an empty product ID means no product was
  // chosen.
  if (in.cardItemID.empty() && in.prodID.empty()) {
    CustWnd::Tip("请选择要修改的项目或者选择新项目！", products_);
    return false;
  }
  // Changing an existing item needs right 012009; adding a new one needs 012008.
  if (!CustWnd::CheckRight(selected_ >= 0 ? "012009" : "012008", this)) return false;
  // A failed amount read stops the save before any question is asked.
  if (!CardWnd::ReadAmount(add_, "增加", in.add) || !CardWnd::ReadAmount(free_, "赠送", in.free))
    return false;
  // Only a new item is checked for a duplicate. The same product and item already on the card
  // would be merged by the save, so the user is asked first.
  if (selected_ < 0 && CardHasItem(card_.cardID, in.prodID, in.prodItemID) &&
      !CardWnd::Confirm("已经存在相同的套餐项目,系统将自动合并，是否继续？", this))
    return false;
  if (!CardWnd::Confirm(CardItemQuestion(card_, in), this)) return false;
  CardActionResult r;
  const bool ok = SaveMemberCardItem(in, r);
  CardWnd::ShowResult(ok, r, this);
  if (!ok) return false;
  // The edits are cleared only on success, so a refused or failed save keeps what was typed.
  add_->clear();
  free_->clear();
  Reload();
  if (onChanged) onChanged();
  return true;
}

bool CVipCardDetailDlg::DeleteRow(int row) {
  // The row is checked against items_, since only rows built by Reload carry an item ID.
  if (row < 0 || row >= static_cast<int>(items_.size())) return false;
  if (!CustWnd::CheckRight("012010", this)) return false;
  if (!CustWnd::AskDestructive("确定要删除套餐项目[" + items_[row].second + "]吗？", this))
    return false;
  CardActionResult r;
  const bool ok = DeleteMemberCardItem(items_[row].first, r);
  CardWnd::ShowResult(ok, r, this);
  if (!ok) return false;
  // Reload also resets the selection, because the deleted row's index may now point at another
  // item.
  Reload();
  if (onChanged) onChanged();
  return true;
}
