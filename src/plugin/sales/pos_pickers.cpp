/*
 * Three modal pickers for the till, each a CustWnd::CFormDialog holding a list from NewList and
 * run under a fixed name; each returns false when cancelled. Product shows the candidate products
 * and copies the chosen one out. Serials joins typed serial numbers with ticked stock serials into
 * one comma-separated string. SuspendedTicket lists the suspended tickets, can delete one or clear
 * them all, and returns the chosen code. Its lambdas capture the local dialog, list and rows by
 * reference and are tied to the dialog, which lives only inside the function.
 */
#include "sales/pos_pickers.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>

#include "frame/cust_base_dlg.h"
#include "sales/sale_draft.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"

using namespace CCustomerBLL;

namespace PosPick {

namespace {

// Shared setup: columns are (title, width) pairs passed to CustWnd::AddColumns, and a minimum size
// keeps every picker's list readable.
CVekListCtrl* NewList(QWidget* parent, const std::vector<std::pair<std::string, int>>& columns) {
  auto* list = new CVekListCtrl(parent);
  CustWnd::AddColumns(list, columns);
  list->setMinimumSize(560, 260);
  return list;
}

}  // namespace

bool Product(QWidget* owner, const std::vector<ProdFacts>& hits, ProdFacts& out) {
  CustWnd::CFormDialog dlg(owner, "选择货品");
  CVekListCtrl* list = NewList(&dlg, {{"编码", 120}, {"货品", 180}, {"规格", 90}, {"售价", 70}, {"库存", 70}});
  for (size_t i = 0; i < hits.size(); ++i) {
    const ProdFacts& p = hits[i];
    // The first column shows the item code and falls back to the product code when the item code
    // is empty.
    const int row = list->InsertItem(static_cast<int>(i), p.itemCode.empty() ? p.prodCode : p.itemCode);
    list->SetItemText(row, 1, p.prodName);
    list->SetItemText(row, 2, p.skuVal);
    // Price and stock use the decimal counts CUtil reports for prices and counts, not a fixed
    // precision.
    list->SetItemText(row, 3, CUtil::GetFormatString(p.salePrice, CUtil::GetPriceDecimalDot()));
    list->SetItemText(row, 4, CUtil::GetFormatString(p.curStock, CUtil::GetCountDecimalDot()));
  }
  // The first hit is preselected, so Enter alone takes the top match.
  list->SelectRow(0);
  dlg.AddRow("", list);
  // A double click goes through accept and so through the same onAccept check as Enter.
  list->onDblClick = [&dlg](int, int) { dlg.accept(); };
  dlg.onAccept = [list] {
    if (list->GetSelectedRow() >= 0) return true;
    CustWnd::Tip("请选择货品！", list);
    return false;
  };
  if (!dlg.Run("CSalePosProdPickDlg")) return false;
  const int row = list->GetSelectedRow();
  // The row is checked against hits before indexing, because the list's selection is not tied to
  // the vector.
  if (row < 0 || row >= static_cast<int>(hits.size())) return false;
  out = hits[row];
  return true;
}

bool Serials(QWidget* owner, const ProdFacts& prod, std::string& serials) {
  CustWnd::CFormDialog dlg(owner, "选择串号 - " + prod.DisplayName());
  auto* typed = new CVekEdit(&dlg);
  typed->SetTipText("扫描或输入串号，多个用逗号分开");
  CVekListCtrl* list = NewList(&dlg, {{"串号", 260}});
  list->SetCheckboxStyle(true);
  // The serials in stock are read once, when the picker opens.
  const std::vector<std::string> stock = AvailableSerials(prod.prodId, prod.prodItemId);
  for (size_t i = 0; i < stock.size(); ++i) list->InsertItem(static_cast<int>(i), stock[i]);
  dlg.AddRow("串号", typed);
  dlg.AddRow("库存串号", list);
  // Enter in the typed field accepts at once, so a scan followed by Enter finishes. Ticked rows
  // are still collected below.
  typed->onEnter = [&dlg] { dlg.accept(); };
  typed->setFocus();
  if (!dlg.Run("CSalePosSerialDlg")) return false;
  // Typed serials come first, in the order SerialsOf returns them, followed by the ticked rows in
  // list order.
  std::vector<std::string> chosen = SerialsOf(typed->GetWindowTextW());
  for (int row = 0; row < list->GetItemCount(); ++row)
    if (list->GetCheckbox(row)) chosen.push_back(list->GetItemText(row, 0));
  serials.clear();
  // The parts are joined with commas, e.g. {"A1","B2"} gives "A1,B2". An empty choice gives "" and
  // still returns true, leaving the refusal to the caller.
  for (const std::string& s : chosen) serials += (serials.empty() ? "" : ",") + s;
  return true;
}

bool SuspendedTicket(QWidget* owner, std::string& code) {
  CustWnd::CFormDialog dlg(owner, "取单 - 挂起的单据");
  CVekListCtrl* list =
      NewList(&dlg, {{"挂单号", 190}, {"客户", 110}, {"时间", 150}, {"金额", 80}, {"收银员", 80}});
  std::vector<PosSuspended> rows;
  // Clears and refills the list from the database. On a failed read the tip shows and the list
  // stays empty. The last row is selected, which is the newest because the rows come ordered by
  // ID.
  auto reload = [&] {
    std::string msg;
    list->DeleteAllItems();
    if (!ListSuspendedPosTickets(rows, msg)) CustWnd::Tip(msg, list);
    for (size_t i = 0; i < rows.size(); ++i) {
      const int row = list->InsertItem(static_cast<int>(i), rows[i].code);
      list->SetItemText(row, 1, rows[i].custName);
      list->SetItemText(row, 2, rows[i].billDate);
      list->SetItemText(row, 3, rows[i].amount);
      list->SetItemText(row, 4, rows[i].userName);
    }
    if (!rows.empty()) list->SelectRow(static_cast<int>(rows.size()) - 1);
  };
  reload();
  // When nothing is suspended, the tip goes to the owner and the dialog is never shown.
  if (rows.empty()) {
    CustWnd::Tip("没有挂起的单据！", owner);
    return false;
  }
  auto* buttons = new QWidget(&dlg);
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  auto* del = new QPushButton(QString::fromUtf8("删除 Del"), buttons);
  auto* clear = new QPushButton(QString::fromUtf8("清空"), buttons);
  for (QPushButton* b : {del, clear}) {
    b->setAutoDefault(false);
    row->addWidget(b);
  }
  row->addStretch(1);
  dlg.AddRow("", list);
  dlg.AddRow("", buttons);
  // Shared by the Del button and the Delete key. An out-of-range selection does nothing, and only
  // a reply of 1 to the question (default No) deletes. The returned message, success or failure,
  // is tipped and the list is reloaded.
  auto deleteChosen = [&] {
    const int r = list->GetSelectedRow();
    if (r < 0 || r >= static_cast<int>(rows.size())) return;
    if (ShowMessageBox("确定要删除挂起单[" + rows[r].code + "]吗？", VEK_ICON_QUESTION,
                       VEK_BTN_YESNO_DEFNO, &dlg) != 1)
      return;
    std::string msg;
    DeleteSuspendedPosTicket(rows[r].code, msg);
    CustWnd::Tip(msg, list);
    reload();
  };
  QObject::connect(del, &QPushButton::clicked, &dlg, deleteChosen);
  auto* delKey = new QShortcut(QKeySequence(Qt::Key_Delete), &dlg);
  QObject::connect(delKey, &QShortcut::activated, &dlg, deleteChosen);
  // Clearing asks the same kind of question. ClearSuspendedPosTickets keeps table tickets, so they
  // stay out of the reloaded list.
  QObject::connect(clear, &QPushButton::clicked, &dlg, [&] {
    if (ShowMessageBox("确定要清空全部挂起单吗？", VEK_ICON_QUESTION, VEK_BTN_YESNO_DEFNO, &dlg) != 1)
      return;
    std::string msg;
    ClearSuspendedPosTickets(msg);
    CustWnd::Tip(msg, list);
    reload();
  });
  list->onDblClick = [&dlg](int, int) { dlg.accept(); };
  // Refuses with a tip while no row is selected, keeping the dialog open.
  dlg.onAccept = [&] {
    if (list->GetSelectedRow() >= 0) return true;
    CustWnd::Tip("请选择要取回的单据！", list);
    return false;
  };
  if (!dlg.Run("CSalePosTempBillDlg")) return false;
  const int r = list->GetSelectedRow();
  // The range check guards against the selection no longer matching rows after deletes and
  // reloads.
  if (r < 0 || r >= static_cast<int>(rows.size())) return false;
  code = rows[r].code;
  return true;
}

}  // namespace PosPick
