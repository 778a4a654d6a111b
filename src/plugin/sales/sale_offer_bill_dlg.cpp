/*
 * Edits one offer bill, a quotation or an inquiry by mode, kept in offer_ as the single copy the
 * window works from. GatherHeader copies the header widgets into offer_.bill and ShowHeader copies
 * them back; lines change through the line panel, grid cell edits or the row menu, and ShowLines
 * redraws the grid and totals from offer_.bill.lines. User edits set dirty_, except while loading_
 * is raised during ShowHeader. Saving goes through SaveSaleOffer and then reloads the bill by its
 * SaleID. Converting needs a saved, unchanged bill and is refused for an inquiry; sending also
 * needs a saved, unchanged bill.
 */
#include "sales/sale_offer_bill_dlg.h"

#include <QCursor>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/db_read.h"
#include "data/vocabulary.h"
#include "docs/bill_documents.h"
#include "docs/doc_delivery.h"
#include "docs/vek_print.h"
#include "frame/cust_base_dlg.h"
#include "frame/func_table.h"
#include "platform/message.h"
#include "sales/order_lines.h"
#include "sales/order_windows.h"
#include "sales/sale_bill_dlg.h"
#include "sales/sale_editor_actions.h"
#include "sales/vek_bill_edit_dlg.h"
#include "vekcommon/sel_data.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/menu_mgr.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

VEK_REGISTER_FUNC_WINDOW(CSaleOfferBill);

using namespace CCustomerBLL;

namespace {

// Money is shown with two decimals; quantities use the configured count precision.
std::string MoneyStr(double v) { return CUtil::GetFormatString(v, 2); }
std::string Count(double v) { return CUtil::GetFormatString(v, CUtil::GetCountDecimalDot()); }
// The id TrackPopupMenu returns for the single item of the grid's row menu.
constexpr int kLineDelete = 9611;

// The pick list of the counterpart: customers, or in mode 2 suppliers ("CustCode|CustName|Tel").
std::vector<std::string> Counterparts(int mode) {
  std::vector<std::string> rows;
  // Quotations use the shared customer list, which command 105 clears through ClearCustList.
  // Inquiries read suppliers (CustType=2), skipping deleted and disabled ones, in the same
  // "code|name|tel" form.
  if (mode != kOfferInquiry) {
    CVekGetSelData::GetCustList(Db().Db(), rows);
    return rows;
  }
  try {
    CDbQuery q = Db().ExecQuery(
        "select CustCode,CustName,Tel from T_Customer where CustType=2 And ifnull(IsDelete,0)<>1 "
        "And ifnull(IsDisable,0)<>1 order by ID",
        {});
    for (; !q.eof(); q.nextRow())
      rows.push_back(q.getStringField(0) + "|" + q.getStringField(1) + "|" + q.getStringField(2));
  } catch (const std::exception&) {
    rows.clear();  // logged by the adapter; a name can still be typed
  }
  return rows;
}

}  // namespace

// Any mode other than kOfferInquiry is kept as a quotation, so 0 or 3 opens a quotation.
CSaleOfferBill::CSaleOfferBill(int mode)
    : CPluginDlg(2075, OfferKindText(mode)), mode_(mode == kOfferInquiry ? kOfferInquiry : kOfferQuotation) {}

CSaleOfferBill::~CSaleOfferBill() = default;

bool CSaleOfferBill::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  toolbar_ = new CVekToolBar(this);
  const bool quote = mode_ == kOfferQuotation;
  toolbar_->AddItem(kCmdNew, "新单据 F2");
  toolbar_->AddItem(kCmdSave, "保存 F8");
  toolbar_->AddItem(0, "");
  toolbar_->AddItem(kCmdConvert, quote ? "转为销售单" : "转为进货单",
                    "", quote ? "报价单转为销售单" : "询价单转为进货单");
  toolbar_->AddItem(kCmdSend, "发送", "",
                    quote ? "通过短信和邮件发送报价单给客户" : "通过短信和邮件发送报价单给供应商");
  toolbar_->AddItem(0, "");
  toolbar_->AddItem(kCmdList, quote ? "报价单列表" : "询价单列表");
  toolbar_->onCommand = [this](int id) { OnToolCommand(id); };
  layout->addWidget(toolbar_);
  auto* form = new QGridLayout;
  BuildHeader(form);
  layout->addLayout(form);
  panel_ = new CVekBillEditDLg(this);
  // The panel reads the bill through this getter, which gathers the header first so the panel sees
  // the current customer and discount rate.
  panel_->bill = [this]() -> const SaleDraft& {
    GatherHeader();
    return offer_.bill;
  };
  // CommitLine replaces the line at an index inside the range and appends otherwise.
  panel_->onCommit = [this](const SaleDraftLine& l, int index) { return CommitLine(l, index); };
  panel_->onStep = [this](int index) { return ShowLineInPanel(index); };
  layout->addWidget(panel_);
  BuildGrid();
  layout->addWidget(BILLEDIT_GetWindow(grid_), 1);
  totals_ = new CVekStatic(this);
  totals_->setStyleSheet("QLabel{font-weight:bold;}");
  layout->addWidget(totals_);
  // F2, F4, F5 and F8 are caught by Qt shortcuts scoped to this window and its children. Each is
  // replayed as a WM_KEYDOWN of VK_F1+fn-1 through PreTranslateMessage; for example fn=5 gives
  // VK_F1+4.
  for (int fn : {2, 4, 5, 8}) {
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1 + fn - 1), this);
    key->setContext(Qt::WidgetWithChildrenShortcut);
    connect(key, &QShortcut::activated, this, [this, fn] {
      MSG msg;
      msg.message = WM_KEYDOWN;
      msg.wParam = static_cast<WPARAM>(VK_F1 + fn - 1);
      PreTranslateMessage(&msg);
    });
  }
  resize(1100, 640);
  // The pick lists are filled before ShowHeader, so that SetSelItemByVal can find the
  // counterpart's name.
  LoadPickLists();
  offer_ = NewSaleOffer(mode_);
  ShowHeader();
  ShowLines();
  // VK_F1+1 is F2, +3 is F4, +4 is F5 and +7 is F8, matching the replayed keys above.
  BindKey(VK_F1 + 1, [this] { OnToolCommand(kCmdNew); });
  BindKey(VK_F1 + 3, [this] { customer_->Combo()->setFocus(); });
  BindKey(VK_F1 + 4, [this] { panel_->Commit(); });
  BindKey(VK_F1 + 7, [this] { OnToolCommand(kCmdSave); });
  return true;
}

void CSaleOfferBill::BuildHeader(QGridLayout* form) {
  auto label = [this](const std::string& text) { return new QLabel(ToQ(text), this); };
  code_ = new CVekStatic(this);
  customer_ = new CVekSelectWnd(this);
  date_ = new CVekDateTime(this);
  rate_ = new CVekEdit(this);
  remark_ = new CVekEdit(this);
  sendAddr_ = new CVekEdit(this);
  form->addWidget(label("单号"), 0, 0);
  form->addWidget(code_, 0, 1);
  form->addWidget(label("日期"), 0, 2);
  form->addWidget(date_, 0, 3);
  form->addWidget(label(OfferCounterpartText(mode_) + " F4"), 0, 4);
  form->addWidget(customer_, 0, 5);
  form->addWidget(label("折扣率%"), 1, 0);
  form->addWidget(rate_, 1, 1);
  form->addWidget(label("送货地址"), 1, 2);
  form->addWidget(sendAddr_, 1, 3);
  form->addWidget(label("备注"), 1, 4);
  form->addWidget(remark_, 1, 5);
  for (int c : {1, 3, 5}) form->setColumnStretch(c, 1);
  // MarkDirty ignores these signals while loading_ is set.
  customer_->onSelChange = [this](int) { MarkDirty(); };
  date_->onChange = [this] { MarkDirty(); };
  for (CVekEdit* e : {rate_, remark_, sendAddr_}) {
    connect(e, &QLineEdit::textEdited, this, [this](const QString&) { MarkDirty(); });
    // After an edit the header is parsed again and the lines redrawn, so the discounted total
    // follows the rate. If the rate cannot be parsed, the tip is shown and the previous rate
    // stays.
    connect(e, &QLineEdit::editingFinished, this, [this] {
      if (loading_) return;
      GatherHeader();
      ShowLines();
    });
  }
  // Enter moves focus from the rate to the address, then the remark, then the panel's code edit.
  rate_->onEnter = [this] { sendAddr_->setFocus(); };
  sendAddr_->onEnter = [this] { remark_->setFocus(); };
  remark_->onEnter = [this] { panel_->CodeEdit()->setFocus(); };
}

void CSaleOfferBill::BuildGrid() {
  grid_ = BILLEDIT_CreateBillEidt(this, 3001);
  BILLEDIT_SetListArr(grid_, OrderLineColumns(false));
  // A changed cell edits its line; double-clicking a row opens that line in the panel.
  BILLEDIT_SetCallback(grid_, [this](int event, int row, int col) {
    if (event == BILLEDIT_CELLCHANGED) OnCellChanged(row, col);
    if (event == BILLEDIT_DBLCLICK && row >= 0) ShowLineInPanel(row);
  });
  // The row menu and action-column clicks are attached only when the grid window has a
  // QTableWidget child.
  if (auto* table = BILLEDIT_GetWindow(grid_)->findChild<QTableWidget*>()) {
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, [this, table](const QPoint& at) {
      // rowAt gives -1 below the last row; DeleteLine ignores that.
      const int row = table->rowAt(at.y());
      const int id = CMenuMgr::GetInstance()->TrackPopupMenu(
          {{kLineDelete, "删除当前行"}}, table->viewport()->mapToGlobal(at), this);
      if (id == kLineDelete) DeleteLine(row);
    });
    connect(table, &QTableWidget::cellClicked, this, [this](int row, int col) {
      if (col == CSaleBillDlg::kColAction) ShowLineInPanel(row);
    });
  }
}

void CSaleOfferBill::LoadPickLists() { customer_->SetListData(Counterparts(mode_)); }

bool CSaleOfferBill::GatherHeader() {
  SaleDraft& b = offer_.bill;
  // Only the counterpart name is trimmed; the remark and address are kept as typed.
  b.custName = CUtil::Trim(customer_->GetWindowTextW());
  b.billDate = date_->GetTimeText();
  b.remark = remark_->GetWindowTextW();
  b.sendAddr = sendAddr_->GetWindowTextW();
  std::string text = rate_->GetWindowTextW();
  // A trailing percent sign is dropped, so "95%" parses as 95.
  if (!text.empty() && text.back() == '%') text.pop_back();
  double rate = 0;
  std::string tip;
  // On a bad rate the other header fields are already copied, but discountRate keeps its old
  // value.
  if (!ParseCellNumber(text, "折扣率", rate, tip)) {
    CustWnd::Tip(tip, rate_);
    return false;
  }
  // An empty rate means 100, that is no discount: "" gives 100 and "90" gives 90.
  b.discountRate = text.empty() ? 100 : rate;
  return true;
}

void CSaleOfferBill::ShowHeader() {
  // Setting the widgets below would otherwise mark the bill dirty through their change handlers.
  loading_ = true;
  const SaleDraft& b = offer_.bill;
  code_->SetWindowTextW(offer_.billCode.empty() ? "（保存时生成）" : offer_.billCode);
  // A name missing from the pick list, for example one typed earlier, is shown as plain text.
  if (!customer_->SetSelItemByVal(b.custName, 1)) customer_->SetWindowTextW(b.custName);
  date_->SetTimeText(b.billDate);
  rate_->SetWindowTextW(CUtil::GetFormatString(b.discountRate, 2));
  remark_->SetWindowTextW(b.remark);
  sendAddr_->SetWindowTextW(b.sendAddr);
  setWindowTitle(ToQ(OfferKindText(mode_)));
  loading_ = false;
}

void CSaleOfferBill::ShowLines() {
  std::vector<std::vector<std::string>> rows;
  const auto& lines = offer_.bill.lines;
  for (size_t i = 0; i < lines.size(); ++i)
    rows.push_back(CSaleBillDlg::LineCells(lines[i], static_cast<int>(i)));
  BILLEDIT_SetAllVal(grid_, rows);
  // Quantity sums the shown counts. The discounted total is the amount times rate/100, rounded:
  // 250.00 at 90 gives 225.00.
  double quantity = 0;
  for (const SaleDraftLine& l : lines) quantity += l.line.saleShowCount;
  const double amount = LinesAmount(lines);
  totals_->SetWindowTextW("合计数量：" + Count(quantity) + "    金额：" + MoneyStr(amount) +
                          "    折后金额：" +
                          MoneyStr(vek::RoundMoney(amount * offer_.bill.discountRate / 100)));
}

std::string CSaleOfferBill::BillCodeText() const { return code_->GetWindowTextW(); }
std::string CSaleOfferBill::TotalsText() const { return totals_->GetWindowTextW(); }

void CSaleOfferBill::MarkDirty() {
  if (!loading_) dirty_ = true;
}

bool CSaleOfferBill::CommitLine(const SaleDraftLine& line, int index) {
  auto& lines = offer_.bill.lines;
  // An index of -1 appends. With 3 lines the new line lands at index 3 and row 3 becomes current.
  if (index >= 0 && index < static_cast<int>(lines.size()))
    lines[index] = line;
  else
    lines.push_back(line);
  ShowLines();
  BILLEDIT_SetCurRow(grid_, index >= 0 ? index : static_cast<int>(lines.size()) - 1);
  MarkDirty();
  return true;
}

bool CSaleOfferBill::ShowLineInPanel(int index) {
  // Out-of-range indexes return false, which also tells the panel that a step went past either
  // end.
  if (index < 0 || index >= static_cast<int>(offer_.bill.lines.size())) return false;
  panel_->EditLine(offer_.bill.lines[index], index);
  BILLEDIT_SetCurRow(grid_, index);
  return true;
}

void CSaleOfferBill::OnCellChanged(int row, int col) {
  auto& lines = offer_.bill.lines;
  if (row < 0 || row >= static_cast<int>(lines.size())) return;
  std::string tip;
  // A refused value shows its tip, and the redraw restores the cell from the unchanged line.
  if (!CSaleBillDlg::EditLineCell(lines[row], col, BILLEDIT_GetCtrlVal(grid_, row, col), tip)) {
    CustWnd::Tip(tip, BILLEDIT_GetWindow(grid_));
    ShowLines();
    return;
  }
  // The grid and totals are rebuilt for every column except the remark.
  if (col != CSaleBillDlg::kColRemark) ShowLines();
  MarkDirty();
}

void CSaleOfferBill::DeleteLine(int row) {
  auto& lines = offer_.bill.lines;
  if (row < 0 || row >= static_cast<int>(lines.size())) return;
  // Only a Yes answer (1) deletes the line.
  if (ShowMessageBox("您确认要删除该行数据吗？", VEK_ICON_QUESTION, VEK_BTN_YESNO_DEFNO, this) != 1)
    return;
  lines.erase(lines.begin() + row);
  ShowLines();
  MarkDirty();
}

// ---- Bills ----

bool CSaleOfferBill::NewOffer() {
  // The user is asked only when the bill is dirty and has lines, so a dirty bill without lines is
  // dropped silently. Declining discards the edits; a failed save keeps the current bill.
  if (dirty_ && !offer_.bill.lines.empty() && CustWnd::Ask("单据未保存，是否先保存？", this) &&
      !SaveOffer())
    return false;
  offer_ = NewSaleOffer(mode_);
  dirty_ = false;
  ShowHeader();
  ShowLines();
  panel_->NewLine();
  return true;
}

bool CSaleOfferBill::LoadOffer(int64_t saleId) {
  SaleOffer o;
  std::string msg;
  if (!LoadSaleOffer(saleId, o, msg)) {
    CustWnd::Tip(msg, toolbar_);
    return false;
  }
  // A bill of the other mode is refused with a tip naming its kind, and the shown bill stays.
  if (o.mode != mode_) {
    CustWnd::Tip("该单据是" + OfferKindText(o.mode) + "，请在" + OfferKindText(o.mode) + "中打开！",
                 toolbar_);
    return false;
  }
  offer_ = std::move(o);
  dirty_ = false;
  ShowHeader();
  ShowLines();
  panel_->NewLine();
  return true;
}

bool CSaleOfferBill::SaveOffer() {
  if (!GatherHeader()) return false;
  OfferSaveResult r;
  if (!SaveSaleOffer(offer_, r)) {
    // Failures tied to the customer or the lines point a tip at that control; others show a
    // warning box.
    QWidget* at = r.field == OfferSaveResult::kCustomer ? static_cast<QWidget*>(customer_)
                  : r.field == OfferSaveResult::kLines  ? panel_->CodeEdit()
                                                        : nullptr;
    if (at)
      CustWnd::Tip(r.msg, at);
    else
      CustWnd::Say(r.msg, this, VEK_ICON_WARNING);
    return false;
  }
  CustWnd::Tip(r.msg, toolbar_);
  dirty_ = false;
  // Reloading shows the saved code and SaleID. Host command 105 then carries this mode's list
  // code.
  LoadOffer(r.saleId);
  HostCommand(105, mode_ == kOfferInquiry ? "FKHBJLB02" : "FKHBJLB01");
  return true;
}

bool CSaleOfferBill::Convert() {
  if (mode_ == kOfferInquiry) {
    CustWnd::Say(kNoPurchaseSide, this, VEK_ICON_NOTICE);
    return false;
  }
  // Conversion reads the saved bill by saleId, not the window, so an unsaved or changed bill must
  // be saved first. Declining, or a failed save, stops here.
  if (offer_.saleId == 0 || dirty_) {
    if (!CustWnd::Ask("单据未保存，是否先保存？", this) || !SaveOffer()) return false;
  }
  SaleDraft d = NewSaleDraft();
  std::string msg;
  if (!OfferToSaleDraft(offer_.saleId, d, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
    return false;
  }
  return OpenSaleEditorWith(this, d);
}

bool CSaleOfferBill::Send(int choice) {
  if (offer_.saleId == 0 || dirty_) {
    CustWnd::Say("请先保存报价单！", this, VEK_ICON_WARNING);
    return false;
  }
  std::string message;
  // For e-mail the note is asked for first; cancelling stops before any document is made.
  if (choice == kSendMail && !VekUI().InputText("附言（可以不填）：", false, message, this)) return false;
  BillDocument doc;
  std::string msg;
  if (!MakeQuotationDocument(offer_.saleId, message, doc, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
    return false;
  }
  // The path is kept even when the step below fails.
  lastDocument_ = doc.path;
  bool ok = false;
  switch (choice) {
    case kSendPreview:
      ok = CVekPrint::PrintHtmlDocument(doc.path, CVekPrint::PrintTarget::Preview(), msg);
      break;
    case kSendPrint:
      ok = CVekPrint::PrintHtmlDocument(doc.path, CVekPrint::PrintTarget::Printer(), msg);
      if (ok) msg = "已发送到打印机！";
      break;
    case kSendPdf:
    case kSendSaveAs: {
      const bool pdf = choice == kSendPdf;
      const std::string path = PickSaveFile(
          this, pdf ? "OfferPdfFileDlg" : "OfferSaveFileDlg", pdf ? "PDF (*.pdf)" : "HTML (*.html)",
          OfferKindText(mode_) + "_" + CUtil::SafeFileName(offer_.billCode) + (pdf ? ".pdf" : ".html"),
          pdf ? ".pdf" : ".html");
      // Cancelling the file dialog returns false without a message.
      if (path.empty()) return false;
      ok = SaveDocumentAs(doc, path, msg);
      break;
    }
    case kSendMail: {
      // The recipient's e-mail is used when known; the user is asked only when it is empty.
      std::string address = doc.to.email;
      if (address.empty() &&
          !VekUI().InputText("请输入" + OfferCounterpartText(mode_) + "的邮箱地址：", false, address, this))
        return false;
      ok = MailDocument(doc, address, msg);
      break;
    }
    default:
      return false;
  }
  // Success shows as a two-second tip and failure as a warning; an empty msg shows nothing.
  if (!msg.empty()) {
    if (ok)
      CustWnd::Tip(msg, toolbar_, 2000);
    else
      CustWnd::Say(msg, this, VEK_ICON_WARNING);
  }
  return ok;
}

// ---- Commands ----

int CSaleOfferBill::OnCommand(int nCmd, const VekCmdArg& p2, const VekCmdArg&, const VekCmdArg&,
                              const VekCmdArg&) {
  // grid_ is null until OnInitDialog has run, so earlier commands are ignored.
  if (!grid_) return 0;
  if (nCmd == 101) {
    // Only digits and dots count as a number. A value of 1 or more is truncated to a SaleID, so
    // "12.7" opens 12; "0", "" or "abc" start a new bill.
    const std::string text = CUtil::Trim(p2.IsValue() ? std::to_string(p2.Value()) : p2.Text());
    const bool number = !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos;
    if (dirty_ && CustWnd::Ask("单据未保存，是否先保存？", this) && !SaveOffer()) return 0;
    if (number && CUtil::ToDouble(text) >= 1)
      LoadOffer(static_cast<int64_t>(CUtil::ToDouble(text)));
    else
      NewOffer();
  } else if (nCmd == 105) {
    // The cached list is cleared so LoadPickLists reads it again, and the typed name is put back
    // afterwards. The bill is reloaded only when it is saved and unchanged, so edits are not lost.
    CVekGetSelData::ClearCustList();
    const std::string typed = customer_->GetWindowTextW();
    LoadPickLists();
    customer_->SetWindowTextW(typed);
    if (offer_.saleId > 0 && !dirty_) LoadOffer(offer_.saleId);
  }
  return 0;
}

void CSaleOfferBill::OnToolCommand(int id) {
  switch (id) {
    case kCmdNew:
      NewOffer();
      break;
    case kCmdSave:
      SaveOffer();
      break;
    case kCmdConvert:
      Convert();
      break;
    case kCmdSend: {
      // TrackPopupMenu returns 0 when the menu is dismissed, and then nothing is sent.
      const int choice = CMenuMgr::GetInstance()->TrackPopupMenu(
          {{kSendPreview, "打印预览"},
           {kSendPrint, "打印"},
           {kSendPdf, "保存为PDF文件"},
           {kSendSaveAs, "另存为网页文件"},
           {kSendMail, "发送邮件"}},
          QCursor::pos(), this);
      if (choice) Send(choice);
      break;
    }
    case kCmdList:
      // The list window is opened through host command 100 with this mode's list code.
      HostCommand(100, mode_ == kOfferInquiry ? "FKHBJLB02" : "FKHBJLB01");
      break;
    default:
      break;
  }
}
