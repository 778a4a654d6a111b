/*
 * The keyboard till window: OnInitDialog builds the code and member fields, the ticket grid, the
 * large due and change labels and a bottom toolbar. Enter in either field, toolbar clicks and
 * F-keys all end in methods that change the in-memory ticket_ through one business call and then
 * redraw with ShowTicket and ShowMember, which rebuild the grid and labels from ticket_ alone.
 * rules_ holds the member discount rules passed to every call that prices lines; it is read at
 * start and again on host command 117. lastBill_ keeps the last checked-out bill for F11. devices_
 * drives the pole display and drawer, and its notices appear as short tips without stopping the
 * sale.
 */
#include "sales/sale_pos_bill.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

#include "data/vocabulary.h"
#include "frame/cust_base_dlg.h"
#include "frame/func_table.h"
#include "platform/message.h"
#include "sales/pos_checkout.h"
#include "sales/pos_item_modify_dlg.h"
#include "sales/pos_pickers.h"
#include "sales/pos_receive_dlg.h"
#include "sales/pos_suspend.h"
#include "sales/sale_editor_actions.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"

VEK_REGISTER_FUNC_WINDOW(CSalePosBill);

using namespace CCustomerBLL;

namespace {

// Money is always shown with two decimals, whatever the count and price settings.
std::string MoneyStr(double v) { return CUtil::GetFormatString(v, 2); }
// At least the configured decimals, more when the value has them (a weighed quantity).
std::string Exact(double v, int decimals) {
  // The value is first formatted with the configured decimals and parsed back; that text is kept
  // only when it equals the value to within 1e-9.
  const std::string shown = CUtil::GetFormatString(v, decimals);
  if (std::fabs(CUtil::ToDouble(shown) - v) < 1e-9) return shown;
  // Otherwise up to eight decimals are shown. A weighed 1.234 with two count decimals reads back
  // as 1.23, off by 0.004, so it takes this form; the till test expects "1.234" here while whole
  // counts show "2.00".
  return CUtil::GetFormatString(v, 8, 1);
}
std::string Count(double v) { return Exact(v, CUtil::GetCountDecimalDot()); }
std::string Price(double v) { return Exact(v, CUtil::GetPriceDecimalDot()); }

// The file a PDF goes to, chosen through the interaction object (tests script it).
std::string PickPdf(QWidget* owner, const std::string& suggested) {
  // Built as a non-native QFileDialog and run through RunModalDialog under the name
  // "PosPdfFileDlg", so a scripted interaction can pick the file.
  QFileDialog dlg(owner);
  dlg.setWindowTitle(QString::fromUtf8("保存文件"));
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setNameFilter("PDF (*.pdf)");
  dlg.setDirectory(ToQ(CUtil::GetCurrentPath()));
  dlg.selectFile(ToQ(suggested));
  // A cancelled dialog, or one with no selected file, gives an empty path; Reprint is called only
  // for a non-empty path.
  if (RunModalDialog(dlg, "PosPdfFileDlg") != QDialog::Accepted) return "";
  const QStringList files = dlg.selectedFiles();
  return files.isEmpty() ? std::string() : FromQ(files.front());
}

}  // namespace

// The int mode argument is ignored; every till is built the same way.
CSalePosBill::CSalePosBill(int) : CPluginDlg(2040, "收银台") {}

bool CSalePosBill::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  // Row 0 holds the code and member fields; row 1 puts the ticket summary under the code field and
  // the member summary under the member field. The 3:2 column stretch gives the code field the
  // wider share.
  auto* top = new QGridLayout;
  auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
  code_ = new CVekEdit(this);
  code_->SetTipText("扫描条码或输入编码后回车（数量*编码）；空回车结账");
  code_->setStyleSheet("QLineEdit{font-size:22px;padding:4px;}");
  member_ = new CVekEdit(this);
  member_->SetTipText("会员卡号/手机号/客户名称，回车");
  memberInfo_ = new CVekStatic(this);
  ticketInfo_ = new CVekStatic(this);
  top->addWidget(label("条码/编码"), 0, 0);
  top->addWidget(code_, 0, 1);
  top->addWidget(label("会员 F3"), 0, 2);
  top->addWidget(member_, 0, 3);
  top->addWidget(memberInfo_, 1, 3);
  top->addWidget(ticketInfo_, 1, 1);
  top->setColumnStretch(1, 3);
  top->setColumnStretch(3, 2);
  layout->addLayout(top);

  auto* middle = new QHBoxLayout;
  grid_ = new CVekListCtrlNew(this);
  CustWnd::AddColumns(grid_, {{"序号", 44}, {"编码", 120}, {"品名", 220}, {"单位", 50}, {"数量", 70},
                              {"单价", 80}, {"折扣", 60}, {"金额", 90}, {"备注/串号", 160}});
  grid_->SetRowHeight(30);
  grid_->SetSumShow(true);
  // The grid never takes focus, so scanner input keeps landing in the code field; Up and Down move
  // its selection through PreTranslateMessage instead.
  grid_->Table()->setFocusPolicy(Qt::NoFocus);
  middle->addWidget(grid_, 1);
  auto* side = new QVBoxLayout;
  due_ = new CVekStatic(this);
  due_->setStyleSheet("QLabel{font-size:40px;font-weight:bold;color:#1a5fb4;}");
  change_ = new CVekStatic(this);
  change_->setStyleSheet("QLabel{font-size:26px;font-weight:bold;color:#c01c28;}");
  status_ = new CVekStatic(this);
  status_->setWordWrap(true);
  side->addWidget(label("应收"));
  side->addWidget(due_);
  side->addSpacing(16);
  side->addWidget(change_);
  side->addWidget(status_);
  side->addStretch(1);
  middle->addLayout(side);
  layout->addLayout(middle, 1);

  toolbar_ = new CVekToolBar(this);
  BuildToolBar();
  layout->addWidget(toolbar_);

  // Both fields act only on Enter: the code field adds a line or checks out, the member field
  // looks up a member.
  code_->onEnter = [this] { EnterCode(code_->GetWindowTextW()); };
  member_->onEnter = [this] { EnterMember(member_->GetWindowTextW()); };
  // The keys also work where no host forwards them: each goes the one way the host's
  // messages go.
  for (int key : {VK_F1 + 1, VK_F1 + 2, VK_F1 + 3, VK_F1 + 4, VK_F1 + 5, VK_F1 + 6, VK_F1 + 7,
                  VK_F1 + 8, VK_F1 + 9, VK_F1 + 10, VK_F12}) {
    // The Qt key is found by its offset from F1, which gives F2 to F11 and F12 because VK_F12 is
    // VK_F1 + 11.
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1 + (key - VK_F1)), this);
    // Fires whenever focus is in the till or one of its child widgets.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, key] {
      MSG msg;
      msg.message = WM_KEYDOWN;
      msg.wParam = static_cast<WPARAM>(key);
      // Each shortcut becomes a synthetic WM_KEYDOWN and goes through PreTranslateMessage, so keys
      // behave the same whether or not a host forwards them.
      PreTranslateMessage(&msg);
    });
  }
  rules_ = ReadMemberDiscountRules();
  // Loaded from storage at start, so F11 can reprint a bill saved before this window opened.
  lastBill_ = LastPosBillCode();
  resize(1100, 680);
  // With the empty ticket this shows "新单", a zero due and the default customer.
  ShowTicket();
  ShowMember();
  code_->setFocus();
  return true;
}

void CSalePosBill::BuildToolBar() {
  toolbar_->AddItem(kCmdNew, "新单 F2");
  toolbar_->AddItem(kCmdMember, "会员 F3");
  toolbar_->AddItem(kCmdQuantity, "改数量 F4");
  toolbar_->AddItem(kCmdPrice, "改价格 F5");
  toolbar_->AddItem(kCmdDelete, "删行 F6");
  toolbar_->AddItem(0, "");
  toolbar_->AddItem(kCmdSuspend, "挂单 F7");
  toolbar_->AddItem(kCmdRecall, "取单 F8");
  toolbar_->AddItem(kCmdCheckout, "结账 F9");
  toolbar_->AddItem(0, "");
  toolbar_->AddItem(kCmdLastTicket, "上一单 F10", "", "调出上一单再卖一次");
  toolbar_->AddItem(kCmdReprint, "重打 F11", "", "重打上一单小票");
  toolbar_->AddItem(kCmdDrawer, "钱箱 F12");
  toolbar_->AddItem(kCmdMobile, "手机订单", "", "读取在手机版上记的销售单");
  // The F10 button is hidden unless recall is enabled; OnToolCommand checks the same setting, so
  // the F10 key does nothing either.
  toolbar_->SetItemVisible(kCmdLastTicket, PosRecallEnabled());
  // Only the button is hidden when no drawer port is set; F12 still reaches OpenDrawer.
  toolbar_->SetItemVisible(kCmdDrawer, !CPosDevices::DrawerPort().empty());
  toolbar_->onCommand = [this](int id) { OnToolCommand(id); };
}

int CSalePosBill::OnCommand(int nCmd, const VekCmdArg&, const VekCmdArg&, const VekCmdArg&,
                            const VekCmdArg&) {
  // The grid_ check skips the reload when the window has not been built yet. Every command returns
  // 0.
  if (nCmd == 117 && grid_) rules_ = ReadMemberDiscountRules();
  return 0;
}

BOOL CSalePosBill::PreTranslateMessage(MSG* msg) {
  // Only key-downs are handled, and only once OnInitDialog has created the grid.
  if (!msg || msg->message != WM_KEYDOWN || !grid_) return 0;
  // A dialog of the till (receiving, member card, pickers) takes its own keys.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) return 0;
  const int key = static_cast<int>(msg->wParam);
  // VK_F1 + n is the key F(n+1), so F2 opens a new ticket and F12 the drawer. A matched key is
  // consumed even when its command refuses.
  static const std::pair<int, int> kKeys[] = {
      {VK_F1 + 1, kCmdNew},      {VK_F1 + 2, kCmdMember},     {VK_F1 + 3, kCmdQuantity},
      {VK_F1 + 4, kCmdPrice},    {VK_F1 + 5, kCmdDelete},     {VK_F1 + 6, kCmdSuspend},
      {VK_F1 + 7, kCmdRecall},   {VK_F1 + 8, kCmdCheckout},   {VK_F1 + 9, kCmdLastTicket},
      {VK_F1 + 10, kCmdReprint}, {VK_F12, kCmdDrawer}};
  for (const auto& [vk, cmd] : kKeys) {
    if (key != vk) continue;
    OnToolCommand(cmd);
    return 1;
  }
  // The Up, Down, Delete and Escape keys act only in the code field, or for a message with a null
  // window handle.
  const bool inCode = QApplication::focusWidget() == code_ || !msg->hwnd;
  if (inCode && (key == VK_UP || key == VK_DOWN) && !ticket_.lines.empty()) {
    SelectLine(std::max(0, CurrentLine() + (key == VK_UP ? -1 : 1)));
    return 1;
  }
  // Delete removes the chosen line only when the field is empty, so it still edits text being
  // typed.
  if (inCode && key == VK_DELETE && code_->text().isEmpty()) {
    DeleteLine();
    return 1;
  }
  if (inCode && key == VK_ESCAPE) {
    code_->clear();
    return 1;
  }
  return 0;
}

// Toolbar clicks and F-keys both land here.
void CSalePosBill::OnToolCommand(int id) {
  switch (id) {
    case kCmdNew: NewTicket(); break;
    case kCmdMember:
      member_->setFocus();
      member_->selectAll();
      break;
    case kCmdQuantity: ModifyLine(PosChange::kQuantity); break;
    case kCmdPrice: ModifyLine(PosChange::kPrice); break;
    case kCmdDelete: DeleteLine(); break;
    case kCmdSuspend: Suspend(); break;
    case kCmdRecall: Recall(); break;
    case kCmdCheckout: Checkout(); break;
    case kCmdLastTicket:
      // Checked again because the F10 key reaches here even though its button is hidden.
      if (PosRecallEnabled()) RecallLast();
      break;
    case kCmdReprint: {
      if (lastBill_.empty()) {
        CustWnd::Tip("没有上一单！", toolbar_);
        break;
      }
      // The menu opens at the toolbar's top-left corner; a dismissed menu matches none of the
      // three choices and nothing is printed.
      const int choice = VekUI().PopupMenu(
          {{kPrintPrinter, "打印到小票机"}, {kPrintPreview, "预览"}, {kPrintPdf, "保存为PDF"}},
          toolbar_->mapToGlobal(QPoint(0, 0)), this);
      if (choice == kPrintPrinter) Reprint(CVekPrint::PrintTarget::Printer());
      if (choice == kPrintPreview) Reprint(CVekPrint::PrintTarget::Preview());
      if (choice == kPrintPdf) {
        // The suggested file name is the last bill code made safe for a file name, plus ".pdf".
        const std::string path = PickPdf(this, CUtil::SafeFileName(lastBill_) + ".pdf");
        if (!path.empty()) Reprint(CVekPrint::PrintTarget::Pdf(path));
      }
      break;
    }
    case kCmdDrawer:
      // A failed drawer opening only shows the device notice; the sale is not affected.
      if (!devices_.OpenDrawer()) ShowDeviceNotice();
      break;
    case kCmdMobile: LoadMobileOrder(); break;
    default: break;
  }
  // Focus goes back to the code field after every command except F3, which leaves it in the member
  // field for typing.
  if (id != kCmdMember) code_->setFocus();
}

// ---- The ticket on screen ----

int CSalePosBill::CurrentLine() const {
  // With no valid selection the last line counts as current, so F4, F5 and F6 act on the latest
  // scan; -1 means the ticket is empty.
  const int row = grid_->GetSelectedRow();
  if (row >= 0 && row < static_cast<int>(ticket_.lines.size())) return row;
  return ticket_.lines.empty() ? -1 : static_cast<int>(ticket_.lines.size()) - 1;
}

void CSalePosBill::SelectLine(int index) {
  if (ticket_.lines.empty()) return;
  // Only the upper end is clamped; callers pass indexes of 0 or more.
  grid_->SelectRow(std::min(index, static_cast<int>(ticket_.lines.size()) - 1));
  code_->setFocus();
}

void CSalePosBill::ShowTicket() {
  // The grid is rebuilt from ticket_ on every call; the selected row is kept so a redraw does not
  // move the cashier's place.
  const int keep = grid_->GetSelectedRow();
  grid_->DeleteAllItems();
  for (size_t i = 0; i < ticket_.lines.size(); ++i) {
    const SaleDraftLine& l = ticket_.lines[i];
    const SaleBillLine& b = l.line;
    // The first column numbers lines from 1.
    const int row = grid_->InsertItem(static_cast<int>(i), std::to_string(i + 1));
    grid_->SetItemText(row, kColCode, l.prodCode);
    grid_->SetItemText(row, kColName,
                       b.saleContent + (b.saleProperty.empty() ? "" : " " + b.saleProperty));
    grid_->SetItemText(row, kColUnit, l.showUnitName.empty() ? l.unitName : l.showUnitName);
    grid_->SetItemText(row, kColCount, Count(b.saleShowCount));
    grid_->SetItemText(row, kColPrice, Price(b.saleDiscountPrice));
    // The discount rate is stored as a fraction and shown as a percentage, so 0.9 shows as
    // "90.00".
    grid_->SetItemText(row, kColRate, CUtil::GetFormatString(b.saleDiscountRate * 100, 2));
    grid_->SetItemText(row, kColAmount, MoneyStr(b.saleAmount));
    // A line with serial numbers shows them instead of its remark.
    grid_->SetItemText(row, kColRemark, b.prodSno.empty() ? b.remark : b.prodSno);
  }
  const PosTotals t = PosTicketTotals(ticket_);
  grid_->SetSumText(kColNo, "总计");
  grid_->SetSumText(kColCount, Count(t.quantity));
  grid_->SetSumText(kColAmount, MoneyStr(t.lineSum));
  // The large label shows the ticket's due, which can differ from the grid's line sum: the shop
  // test sums lines to 1161.87 while the due is 1161.90.
  due_->SetWindowTextW(MoneyStr(t.due));
  ticketInfo_->SetWindowTextW(
      (ticket_.code.empty() ? std::string("新单") : "取回的挂单：" + ticket_.code) + "    " +
      std::to_string(ticket_.lines.size()) + " 行" +
      (t.pieces > 0 ? "  " + std::to_string(t.pieces) + " 件串号" : "") +
      (ticket_.mobOrderCode.empty() ? "" : "  手机订单：" + ticket_.mobOrderCode));
  // The kept row is reselected while it still exists, otherwise the last line; an empty ticket
  // selects nothing.
  if (!ticket_.lines.empty())
    grid_->SelectRow(keep >= 0 && keep < static_cast<int>(ticket_.lines.size())
                         ? keep
                         : static_cast<int>(ticket_.lines.size()) - 1);
}

void CSalePosBill::ShowMember() {
  // An empty customer name shows the default walk-in customer label.
  member_->SetWindowTextW(ticket_.custName);
  memberInfo_->SetWindowTextW(ticket_.custName.empty()
                                  ? "散客（默认客户）"
                                  : ticket_.custName +
                                        (ticket_.cardNo.empty() ? "" : "  会员卡：" + ticket_.cardNo));
}

void CSalePosBill::ShowDeviceNotice() {
  const std::string notice = devices_.TakeNotice();
  // Only a non-empty notice is shown, as a tip over the status label with a duration of 3000.
  if (!notice.empty()) CustWnd::Tip(notice, status_, 3000);
}

// These three read back what the labels show.
std::string CSalePosBill::DueText() const { return due_->GetWindowTextW(); }
std::string CSalePosBill::ChangeText() const { return change_->GetWindowTextW(); }
std::string CSalePosBill::MemberText() const { return memberInfo_->GetWindowTextW(); }

// ---- Lines ----

bool CSalePosBill::EnterCode(const std::string& typed) {
  // Enter on an empty or blank field is the checkout key.
  if (CUtil::Trim(typed).empty()) return Checkout();
  const PosLookup found = LookUpPosCode(typed);
  if (!found.refusal.empty()) {
    // On a refusal the typed code stays, selected, so it can be corrected or replaced by the next
    // scan.
    CustWnd::Tip(found.refusal, code_);
    code_->selectAll();
    return false;
  }
  if (!AddFound(found)) {
    code_->selectAll();
    return false;
  }
  code_->clear();
  return true;
}

bool CSalePosBill::AddFound(const PosLookup& found) {
  // The first hit is used as it is; several hits open the product picker, and cancelling it adds
  // nothing.
  ProdFacts prod = found.hits.front();
  if (found.hits.size() > 1 && !PosPick::Product(this, found.hits, prod)) return false;
  std::string serials = found.serial;
  // A serial-numbered product scanned without a serial opens the serial picker, and a choice
  // holding no serial numbers is refused.
  if (prod.isImei && serials.empty()) {
    if (!PosPick::Serials(this, prod, serials)) return false;
    if (SerialsOf(serials).empty()) {
      CustWnd::Tip("串号不能为空！请重新扫描货品。", code_);
      return false;
    }
  }
  std::string msg;
  // The line takes the quantity parsed from the scan ("2*code" sells two) and is priced with the
  // current member rules.
  if (!AddPosLine(ticket_, {prod.prodId, prod.prodItemId, found.quantity, serials}, rules_, msg)) {
    CustWnd::Tip(msg, code_);
    return false;
  }
  ShowTicket();
  SelectLine(static_cast<int>(ticket_.lines.size()) - 1);
  // The new line is selected and its unit price goes to the pole display.
  devices_.Show("单价", ticket_.lines.back().line.saleDiscountPrice);
  ShowDeviceNotice();
  return true;
}

bool CSalePosBill::EnterMember(const std::string& typed) {
  std::string msg;
  // Setting the member reprices the lines with rules_, so the grid is redrawn after the member
  // label.
  if (!SetPosTicketMember(ticket_, typed, rules_, msg)) {
    CustWnd::Tip(msg, member_);
    member_->selectAll();
    return false;
  }
  ShowMember();
  ShowTicket();
  code_->setFocus();
  return true;
}

bool CSalePosBill::ModifyLine(PosChange what) {
  const int index = CurrentLine();
  if (index < 0) {
    CustWnd::Tip("没有可以修改的货品！", code_);
    return false;
  }
  // A serial-numbered line's quantity is refused here, before the dialog opens.
  if (what == PosChange::kQuantity && ticket_.lines[index].isImei) {
    CustWnd::Tip("该货品有串号，不能直接修改数量！", code_);
    return false;
  }
  // The dialog gets ticket_ and the line index; after it is accepted the grid is redrawn from
  // ticket_ and the same line is reselected.
  CSalePosBillItemModify dlg(this, ticket_, index, what);
  if (!dlg.Run()) return false;
  ShowTicket();
  SelectLine(index);
  return true;
}

bool CSalePosBill::DeleteLine() {
  const int index = CurrentLine();
  if (index < 0) {
    CustWnd::Tip("没有可以删除的货品！", code_);
    return false;
  }
  ticket_.lines.erase(ticket_.lines.begin() + index);
  ShowTicket();
  if (!ticket_.lines.empty()) SelectLine(std::max(0, index - 1));
  return true;
}

// ---- Tickets ----

bool CSalePosBill::AskKeepCurrent(const char* question) {
  // An empty ticket is cleared without a question; otherwise only a Yes (1) continues, and No is
  // the default button.
  if (ticket_.lines.empty()) return true;
  return ShowMessageBox(question, VEK_ICON_QUESTION, VEK_BTN_YESNO_DEFNO, this) == 1;
}

bool CSalePosBill::NewTicket() {
  if (!AskKeepCurrent("当前单据还没有结账，确定要清空吗？")) return false;
  // A fresh PosTicket also drops the member, so both displays are redrawn.
  ticket_ = PosTicket();
  ShowTicket();
  ShowMember();
  return true;
}

bool CSalePosBill::Suspend() {
  std::string code, msg;
  // An empty ticket is refused here with SuspendPosTicket's message; on success that message is
  // shown in the status label and as a 2000 tip.
  if (!SuspendPosTicket(ticket_, code, msg)) {
    CustWnd::Tip(msg, toolbar_);
    return false;
  }
  ticket_ = PosTicket();
  ShowTicket();
  ShowMember();
  status_->SetWindowTextW(msg);
  CustWnd::Tip(msg, toolbar_, 2000);
  return true;
}

bool CSalePosBill::Recall() {
  if (!ticket_.lines.empty()) {
    // A ticket with lines is never dropped: the cashier must agree to suspend it and the suspend
    // must succeed before the picker opens.
    if (!CustWnd::Ask("当前单据还没有结账，是否先挂起当前单据？", this) || !Suspend()) return false;
  }
  std::string code;
  if (!PosPick::SuspendedTicket(this, code)) return false;
  PosTicket t;
  std::string msg;
  // When the suspended ticket cannot be loaded, the current ticket stays empty and the stored one
  // is left in place.
  if (!LoadSuspendedPosTicket(code, t, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
    return false;
  }
  ticket_ = std::move(t);
  ShowTicket();
  ShowMember();
  status_->SetWindowTextW("已取回挂单：" + code);
  return true;
}

bool CSalePosBill::RecallLast() {
  if (!AskKeepCurrent("当前单据还没有结账，调出上一单将清空它，确定吗？")) return false;
  PosTicket t;
  std::string msg;
  // The current ticket is replaced only after the question and a successful recall.
  if (!RecallLastPosTicket(t, msg)) {
    CustWnd::Tip(msg, toolbar_);
    return false;
  }
  ticket_ = std::move(t);
  ShowTicket();
  ShowMember();
  status_->SetWindowTextW(msg);
  return true;
}

void CSalePosBill::LoadMobileOrder() {
  std::string code;
  // A cancelled or blank entry does nothing; the order number is trimmed before use.
  if (!VekUI().InputText("请输入手机订单号", false, code, this) || CUtil::Trim(code).empty()) return;
  SaleDraft d = NewSaleDraft();
  // The draft carries the current ticket's customer and card into the loading.
  d.custName = PosCustomer(ticket_);
  d.cardNo = ticket_.cardNo;
  std::vector<SaleDraftLine> lines;
  std::string msg;
  if (!CCustomerBLL::LoadMobileOrder(CUtil::Trim(code), d, lines, msg)) {
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
    return;
  }
  // The order's lines are appended to the lines already on the ticket rather than replacing them.
  for (SaleDraftLine& l : lines) ticket_.lines.push_back(std::move(l));
  ticket_.mobOrderCode = CUtil::Trim(code);
  ShowTicket();
}

// ---- Checkout ----

bool CSalePosBill::Checkout() {
  // The checkout right is checked before anything else, then a zero due is refused, so an empty
  // ticket never opens the receiving dialog.
  if (!CustWnd::CheckRight(kRightPosCheckout, toolbar_)) return false;
  const PosTotals totals = PosTicketTotals(ticket_);
  if (IsZeroMoney(totals.due)) {
    CustWnd::Tip("单据金额为零，不能结账！", code_);
    return false;
  }
  devices_.Show("总计", totals.due);
  PosPayment pay;
  pay.due = totals.due;
  pay.cardNo = ticket_.cardNo;
  CSalePosReceiveDlg dlg(this, pay);
  // Cancelling the receiving dialog leaves the ticket as it is.
  if (!dlg.Run()) return false;
  PosCheckoutResult r;
  // The save gets the ticket, the payment from the dialog and a callback for the rights it needs;
  // when it refuses, the message is shown and the ticket stays for another try.
  if (!PosCheckout({ticket_, dlg.Payment(), [](const std::string& code) { return CustWnd::HasRight(code); }},
                   r)) {
    CustWnd::Say(r.msg, this, VEK_ICON_WARNING);
    return false;
  }
  lastBill_ = r.billCode;
  const PosPayment& paid = dlg.Payment();
  change_->SetWindowTextW(PosChangeText(paid, r.change));
  status_->SetWindowTextW("上一单：" + r.billCode + "  应收 " + MoneyStr(totals.due));
  // The pole display shows zero change when the change is kept on the member card.
  devices_.Show("找零", paid.keepChange ? 0 : r.change);
  // The drawer opens only when more than half a cent was paid in cash and the payment is not by
  // bank card.
  if (paid.cash > kHalfCent && !paid.bankCard) devices_.OpenDrawer();
  ShowDeviceNotice();
  ticket_ = PosTicket();
  ShowTicket();
  ShowMember();
  std::string msg;
  // A failed print comes after the bill is saved, so it only warns; the ticket is already cleared.
  if (!CVekPrint::PrintCheckout(r.billCode, msg))
    CustWnd::Say("单据已保存，小票打印失败：" + msg, this, VEK_ICON_WARNING);
  code_->setFocus();
  return true;
}

bool CSalePosBill::Reprint(const CVekPrint::PrintTarget& target) {
  std::string msg;
  // The reprint uses the template set for automatic sale tickets.
  std::string name = CVekPrint::AutoPrintTemplate(CVekPrint::kKindSaleTicket);
  if (!CVekPrint::PrintSaleBill(lastBill_, target, msg, CVekPrint::kKindSaleTicket, name)) {
    CustWnd::Say(msg, this, VEK_ICON_WARNING);
    return false;
  }
  // Only the PDF target confirms with a tip naming the file.
  if (target.kind == CVekPrint::PrintTarget::Kind::kPdf)
    CustWnd::Tip("已打印到PDF：" + target.where, toolbar_, 2000);
  return true;
}
