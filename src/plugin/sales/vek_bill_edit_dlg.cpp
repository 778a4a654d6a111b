/*
 * Edits one sale bill line at a time. A scanned or typed code goes through EnterCode, then
 * PickProduct when several products match, and then Fill, which prices the line with MakeSaleLine.
 * ShowLine and ShowExtras then put line_ into the widgets. Edits flow back through Changed or
 * ReadFields into line_, where RecalcLine runs. Commit checks the line with CheckSaleLine, hands
 * it to onCommit and starts a fresh line. index_ is -1 for a new line, otherwise the bill position
 * being edited. busy_ stays set while the code itself fills widgets, so the unit and change
 * handlers ignore those fills.
 */
#include "sales/vek_bill_edit_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include <cmath>
#include <cstdio>
#include <exception>

#include "data/db_read.h"
#include "data/settings.h"
#include "frame/cust_base_dlg.h"
#include "sales/sale_editor_actions.h"
#include "vekcommon/util.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

using namespace CCustomerBLL;

namespace {

// Formats with the given number of decimals through CUtil; used for display-only text.
std::string Num(double v, int decimals) { return CUtil::GetFormatString(v, decimals); }

// At least the configured decimals, more when the value has them: what is shown is read
// back on commit, so a weighed 1.234 must not become 1.23.
std::string Exact(double v, int decimals) {
  const std::string shown = Num(v, decimals);
  // Keeps the short form only when it reads back to the same value. For example, 1.234 with 2
  // decimals shows "1.23", which reads back 0.004 off, so the 8-decimal form is used instead.
  if (std::fabs(CUtil::ToDouble(shown) - v) < 1e-9) return shown;
  return CUtil::GetFormatString(v, 8, 1);
}

// Appended to product names when the stock-deduction setting is on.
std::string StockText(const ProdFacts& p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " 库存：%.02lf", p.curStock);
  return buf;
}

// True only the first time a key is asked for, because it stores "1" in the client ini; later
// calls return false, so one-time tips show once.
bool Once(const char* section, const char* key) {
  if (CUtil::GetVekClientINIVal(section, key, "0") == "1") return false;
  CUtil::SetVekClientINIVal(section, key, "1");
  return true;
}

}  // namespace

// Row 0 holds the main inputs, row 1 the name and the serial, card and batch widgets, row 2 the
// summary. Serial and card widgets share cells, and ShowExtras decides which are visible.
CVekBillEditDLg::CVekBillEditDLg(QWidget* parent) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 2, 4, 2);
  auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
  code_ = new CVekEdit(this);
  code_->SetTipText("扫条码或输入货品编码、名称后回车");
  unit_ = new CVekSelectWnd(this);
  count_ = new CVekEdit(this);
  price_ = new CVekEdit(this);
  rate_ = new CVekEdit(this);
  remark_ = new CVekEdit(this);
  serial_ = new CVekEdit(this);
  serial_->SetTipText("多个串号用逗号分开");
  cardNo_ = new CVekEdit(this);
  cardCode_ = new CVekEdit(this);
  cardCode_->setEchoMode(QLineEdit::Password);
  batch_ = new CVekSelectWnd(this);
  name_ = new CVekStatic(this);
  summary_ = new CVekStatic(this);
  commit_ = new CVekBtn(this);
  commit_->SetWindowTextW("添加行 F5");
  prev_ = new CVekBtn(this);
  prev_->SetWindowTextW("上一行");
  next_ = new CVekBtn(this);
  next_->SetWindowTextW("下一行");
  clear_ = new CVekBtn(this);
  clear_->SetWindowTextW("清空");
  serialLabel_ = label("串号");
  cardLabel_ = label("卡号/验证码");
  batchLabel_ = label("批次");

  int c = 0;
  grid->addWidget(label("货品"), 0, c++);
  grid->addWidget(code_, 0, c++);
  grid->addWidget(label("单位"), 0, c++);
  grid->addWidget(unit_, 0, c++);
  grid->addWidget(label("数量"), 0, c++);
  grid->addWidget(count_, 0, c++);
  grid->addWidget(label("单价"), 0, c++);
  grid->addWidget(price_, 0, c++);
  grid->addWidget(label("折扣率%"), 0, c++);
  grid->addWidget(rate_, 0, c++);
  grid->addWidget(label("备注"), 0, c++);
  grid->addWidget(remark_, 0, c++);
  grid->addWidget(commit_, 0, c++);
  c = 0;
  grid->addWidget(name_, 1, 0, 1, 4);
  grid->addWidget(serialLabel_, 1, 4);
  grid->addWidget(serial_, 1, 5, 1, 3);
  grid->addWidget(cardLabel_, 1, 4);
  grid->addWidget(cardNo_, 1, 5);
  grid->addWidget(cardCode_, 1, 6, 1, 2);
  grid->addWidget(batchLabel_, 1, 8);
  grid->addWidget(batch_, 1, 9);
  auto* steps = new QHBoxLayout;
  steps->addWidget(prev_);
  steps->addWidget(next_);
  steps->addWidget(clear_);
  grid->addLayout(steps, 1, 10, 1, 3);
  grid->addWidget(summary_, 2, 0, 1, 13);
  grid->setColumnStretch(1, 3);
  grid->setColumnStretch(11, 2);

  // Enter moves focus count, price, rate, remark; Enter in remark, serial or card code commits.
  code_->onEnter = [this] { EnterCode(code_->GetWindowTextW()); };
  count_->onEnter = [this] { price_->setFocus(); };
  price_->onEnter = [this] { rate_->setFocus(); };
  rate_->onEnter = [this] { remark_->setFocus(); };
  remark_->onEnter = [this] { Commit(); };
  serial_->onEnter = [this] { Commit(); };
  cardCode_->onEnter = [this] { Commit(); };
  // Leaving count, price or rate refreshes the summary through Changed.
  for (CVekEdit* e : {count_, price_, rate_})
    connect(e, &QLineEdit::editingFinished, this, [this] { Changed(); });
  unit_->onSelChange = [this](int) { ChangeUnit(); };
  commit_->onClick = [this] { Commit(); };
  prev_->onClick = [this] { Step(-1); };
  next_->onClick = [this] { Step(1); };
  clear_->onClick = [this] { NewLine(); };
  NewLine();
}

// busy_ covers the clearing so that the emptied unit list and fields don't trigger ChangeUnit or
// Changed. Focus returns to the code field unless SALEPRODFOCUS is set to something other than
// "1".
void CVekBillEditDLg::NewLine() {
  line_ = SaleDraftLine();
  prod_ = ProdFacts();
  units_.clear();
  index_ = -1;
  busy_ = true;
  for (CVekEdit* e : {code_, count_, price_, rate_, remark_, serial_, cardNo_, cardCode_})
    e->SetWindowTextW("");
  unit_->SetListData({});
  batch_->SetListData({});
  name_->SetWindowTextW("");
  summary_->SetWindowTextW("");
  busy_ = false;
  commit_->SetWindowTextW("添加行 F5");
  ShowExtras();
  if (CUtil::GetVekClientINIVal("SYSCONFIG", "SALEPRODFOCUS", "1") == "1") code_->setFocus();
}

// Units are reloaded from the product facts of the line. If that fails, units_ stays empty and
// ShowLine falls back to the line's own unit.
void CVekBillEditDLg::EditLine(const SaleDraftLine& line, int index) {
  line_ = line;
  index_ = index;
  prod_ = ProdFacts();
  units_.clear();
  try {
    if (GetProdFacts(line.line.saleCode, line.line.saleItemId, prod_)) units_ = GetProdUnits(prod_);
  } catch (const std::exception&) {
    units_.clear();  // logged by the adapter; the line keeps its own unit
  }
  commit_->SetWindowTextW("保存修改 F5");
  ShowLine();
  ShowExtras();
  count_->setFocus();
}

// Modal choice among several matches, with the first row preselected. Accept is refused while no
// row is selected, and cancel or an out-of-range row returns false with out untouched.
bool CVekBillEditDLg::PickProduct(const std::vector<ProdFacts>& hits, ProdFacts& out) {
  CustWnd::CFormDialog dlg(this, "选择货品");
  auto* list = new CVekListCtrl(&dlg);
  CustWnd::AddColumns(list, {{"编码", 110}, {"货品", 160}, {"规格", 90}, {"售价", 70}, {"库存", 70}});
  const bool showStock = CUtil::GetVekClientINIVal("BILLSETTING", "SALEDEDUCTCOUNT", "0") == "1";
  for (size_t i = 0; i < hits.size(); ++i) {
    const ProdFacts& p = hits[i];
    // The item code is shown in preference to the product code when it exists.
    const int row = list->InsertItem(static_cast<int>(i), p.itemCode.empty() ? p.prodCode : p.itemCode);
    list->SetItemText(row, 1, showStock ? p.prodName + StockText(p) : p.prodName);
    list->SetItemText(row, 2, p.skuVal);
    list->SetItemText(row, 3, Num(p.salePrice, CUtil::GetPriceDecimalDot()));
    list->SetItemText(row, 4, Num(p.curStock, CUtil::GetCountDecimalDot()));
  }
  list->SelectRow(0);
  list->setMinimumSize(520, 240);
  dlg.AddRow("", list);
  list->onDblClick = [&dlg](int, int) { dlg.accept(); };
  dlg.onAccept = [list] {
    if (list->GetSelectedRow() >= 0) return true;
    CustWnd::Tip("请选择货品！", list);
    return false;
  };
  if (!dlg.Run("CSaleProdPickDlg")) return false;
  const int row = list->GetSelectedRow();
  if (row < 0 || row >= static_cast<int>(hits.size())) return false;
  out = hits[row];
  return true;
}

// Looks up the normalized code first and, only when nothing matches, searches by the trimmed text
// as typed. Returns false on every refusal; otherwise true, or the result of Commit in scan mode.
bool CVekBillEditDLg::EnterCode(const std::string& typed) {
  if (readOnly_) return false;
  const std::string code = NormalizeScanCode(typed);
  if (code.empty()) {
    CustWnd::Tip("请输入货品名称!", code_);
    return false;
  }
  ProdLookup found;
  try {
    found = FindProductsByCode(code);
    if (found.hits.empty()) found.hits = SearchProducts(CUtil::Trim(typed));
  } catch (const std::exception&) {
    CustWnd::Tip("读取货品资料失败！", code_);
    return false;
  }
  if (found.hits.empty()) {
    CustWnd::Tip("没有该条码或串号[" + code + "]的货品记录", code_);
    code_->selectAll();
    return false;
  }
  // A serial that has already been sold cannot be sold again, whichever product it matched.
  if (!found.serial.empty() && found.serialSold) {
    CustWnd::Tip("该串号已经销售，不能重复销售！", code_);
    return false;
  }
  ProdFacts prod = found.hits.front();
  if (found.hits.size() > 1 && !PickProduct(found.hits, prod)) return false;
  // A scale barcode brings its own weighed quantity; otherwise the default line count is used.
  Fill(prod, found.scale ? found.scaleQuantity : DefaultLineCount());
  if (!found.serial.empty()) {
    serial_->SetWindowTextW(found.serial);
    line_.line.prodSno = found.serial;
  }
  // Scan mode commits straight away, except for card products, which still need a card number.
  if (scanMode_ && !prod.IsCard()) return Commit();
  (prod.isImei ? serial_ : prod.IsCard() ? cardNo_ : count_)->setFocus();
  return true;
}

// The current index_ is kept and put back after pricing, so refilling while editing line n still
// targets line n. On any failure a tip is shown and nothing is redrawn.
void CVekBillEditDLg::Fill(const ProdFacts& prod, double quantity) {
  prod_ = prod;
  const int keep = index_;
  std::string msg;
  try {
    units_ = GetProdUnits(prod);
    const SaleDraft& d = bill();
    if (!MakeSaleLine({prod, units_.front(), quantity, d.custName, d.cardNo, d.billDate},
                      ReadMemberDiscountRules(), line_, msg)) {
      CustWnd::Tip(msg, code_);
      return;
    }
  } catch (const std::exception&) {
    CustWnd::Tip("读取货品资料失败！", code_);
    return;
  }
  index_ = keep;
  ShowLine();
  ShowExtras();
}

// Unit rows are "id|name"; the part before the bar is what SetSelItemByVal matches. The show unit
// is preferred over the sale unit when it is set.
void CVekBillEditDLg::ShowLine() {
  busy_ = true;
  const SaleBillLine& b = line_.line;
  code_->SetWindowTextW(line_.prodCode);
  std::vector<std::string> rows;
  for (const ProdUnit& u : units_) rows.push_back(u.unitId + "|" + u.unitName);
  if (rows.empty()) rows.push_back(b.saleShowUnitCode + "|" + line_.showUnitName);
  unit_->SetListData(rows);
  unit_->SetSelItemByVal(b.saleShowUnitCode.empty() ? b.saleUnitCode : b.saleShowUnitCode);
  count_->SetWindowTextW(Exact(b.saleShowCount, CUtil::GetCountDecimalDot()));
  price_->SetWindowTextW(Exact(b.saleShowPrice, CUtil::GetPriceDecimalDot()));
  // The discount rate is held as a fraction and shown as a percent: 0.85 shows as "85.00".
  rate_->SetWindowTextW(Exact(b.saleDiscountRate * 100, 2));
  remark_->SetWindowTextW(b.remark);
  serial_->SetWindowTextW(b.prodSno);
  cardNo_->SetWindowTextW(line_.cardNo);
  std::string name = b.saleContent + (b.saleProperty.empty() ? "" : " " + b.saleProperty);
  if (CUtil::GetVekClientINIVal("SYSCONFIG", "SALESHOWINPRICE", "0") == "1")
    name += "  进价：" + Num(line_.inPrice, CUtil::GetPriceDecimalDot());
  // Stock is shown only when product facts were loaded, which is not the case after a failed
  // lookup in EditLine.
  if (CUtil::GetVekClientINIVal("BILLSETTING", "SALEDEDUCTCOUNT", "0") == "1" && !prod_.prodId.empty())
    name += StockText(prod_);
  name_->SetWindowTextW(name);
  summary_->SetWindowTextW(LineSummaryText(line_));
  busy_ = false;
}

// The batch list appears only for stock-keeping products when both the system and client settings
// are "1". Rows are key|date (first 10 chars) with remaining stock (NewStock-SendCount) and price,
// oldest first. Any database error hides the list.
void CVekBillEditDLg::ShowExtras() {
  const bool imei = line_.isImei, card = line_.isCard;
  serialLabel_->setVisible(imei);
  serial_->setVisible(imei);
  cardLabel_->setVisible(card);
  cardNo_->setVisible(card);
  cardCode_->setVisible(card);
  bool batches = false;
  try {
    batches = !line_.keepsNoStock && HasProduct() &&
              CVekDataCommon::GetSysSetting(Db(), "USEPICI", "0") == "1" &&
              CUtil::GetVekClientINIVal("SYSCONFIG", "SELPICI", "0") == "1";
    if (batches) {
      std::vector<std::string> rows;
      CDbQuery q = Db().ExecQuery(
          "select FileKey,ChangeDate,NewStock-SendCount,Price from T_ProdStock where ProdID=? AND "
          "ProdItemID=? AND NewStock > 0 AND (NewStock-SendCount)>0 AND Status !=1 order by "
          "ChangeDate,ID",
          {line_.line.saleCode, line_.line.saleItemId});
      for (; !q.eof(); q.nextRow())
        rows.push_back(q.getStringField(0) + "|" + q.getStringField(1).substr(0, 10) + " 余" +
                       Num(q.getFloatField(2), 2) + " 价" + Num(q.getFloatField(3), 2));
      batch_->SetListData(rows);
      if (!line_.batchKey.empty()) batch_->SetSelItemByVal(line_.batchKey);
    }
  } catch (const std::exception&) {
    batches = false;
  }
  batchLabel_->setVisible(batches);
  batch_->setVisible(batches);
}

// Reprices the current count in the newly chosen unit and carries over the remark and serial.
// Choosing the unit already in use does nothing. If repricing is refused, line_ stays as it was
// and ShowLine restores the old selection.
void CVekBillEditDLg::ChangeUnit() {
  if (busy_ || !HasProduct()) return;
  const std::string unitId = unit_->GetSelValByIndex(0);
  for (const ProdUnit& u : units_) {
    if (u.unitId != unitId || u.unitId == line_.line.saleShowUnitCode) continue;
    const double count = line_.line.saleShowCount;
    std::string msg;
    const SaleDraft& d = bill();
    SaleDraftLine priced;
    try {
      if (MakeSaleLine({prod_, u, count, d.custName, d.cardNo, d.billDate}, ReadMemberDiscountRules(),
                       priced, msg)) {
        priced.line.remark = line_.line.remark;
        priced.line.prodSno = line_.line.prodSno;
        line_ = priced;
      }
    } catch (const std::exception&) {
      CustWnd::Tip("读取货品资料失败！", unit_);
    }
    ShowLine();
    return;
  }
}

// Parses count, price and rate, tipping and selecting the first bad field. A trailing % is allowed
// on the rate.
bool CVekBillEditDLg::ReadFields() {
  double count = 0, price = 0, rate = 0;
  std::string tip;
  const struct {
    CVekEdit* edit;
    const char* what;
    double* out;
  } fields[] = {{count_, "数量", &count}, {price_, "单价", &price}, {rate_, "折扣率", &rate}};
  for (const auto& f : fields) {
    std::string text = f.edit->GetWindowTextW();
    if (f.out == &rate && !text.empty() && text.back() == '%') text.pop_back();
    if (!ParseCellNumber(text, f.what, *f.out, tip)) {
      CustWnd::Tip(tip, f.edit);
      f.edit->setFocus();
      f.edit->selectAll();
      return false;
    }
  }
  // An empty rate field means 100, stored as a discount rate of 1.
  if (rate_->GetWindowTextW().empty()) rate = 100;
  SaleBillLine& b = line_.line;
  b.prodSno = CUtil::Trim(serial_->GetWindowTextW());
  // For serial products the count is the number of serials, keeping the typed sign: "-5" with
  // serials "A,B" becomes -2.
  if (line_.isImei) {
    const double serials = static_cast<double>(SerialsOf(b.prodSno).size());
    count = count < 0 ? -serials : serials;
  }
  if (count < 0 && Once("SYSCONFIG", "XSTHTIPS"))
    CustWnd::Say("小提示：\r\n数量输入负数时，表示销售退货。\r\n<我知道了>", this);
  b.saleShowCount = count;
  b.saleShowPrice = price;
  b.saleDiscountRate = rate / 100;
  b.remark = remark_->GetWindowTextW();
  line_.cardNo = CUtil::Trim(cardNo_->GetWindowTextW());
  line_.cardCode = cardCode_->GetWindowTextW();
  // A batch is taken only from a visible list; otherwise it is cleared.
  line_.batchKey = batch_->isVisible() ? batch_->GetSelValByIndex(0) : "";
  RecalcLine(line_);
  return true;
}

// Returns silently while count or price can't be parsed, leaving the tip to Commit. A bad rate,
// though, is tipped here by ReadFields.
void CVekBillEditDLg::Changed() {
  if (busy_ || !HasProduct()) return;
  std::string tip;
  double v = 0;
  for (CVekEdit* e : {count_, price_}) {
    if (!ParseCellNumber(e->GetWindowTextW(), "数值", v, tip)) return;  // said at commit
  }
  if (ReadFields()) summary_->SetWindowTextW(LineSummaryText(line_));
}

bool CVekBillEditDLg::Commit() {
  if (readOnly_) return false;
  // A code that was typed but not yet entered is looked up first. scanMode_ is off during that
  // lookup so EnterCode doesn't commit recursively, and it is restored afterwards.
  if (!HasProduct() && !CUtil::Trim(code_->GetWindowTextW()).empty()) {
    const bool scan = scanMode_;
    scanMode_ = false;
    const bool found = EnterCode(code_->GetWindowTextW());
    scanMode_ = scan;
    if (!found) return false;
  }
  if (!HasProduct()) {
    CustWnd::Tip("请输入货品名称!", code_);
    code_->setFocus();
    return false;
  }
  if (!ReadFields()) return false;
  const std::string refusal = CheckSaleLine(bill(), line_, index_);
  if (!refusal.empty()) {
    // The refusal is tipped at the field most likely at fault for this kind of product.
    CustWnd::Tip(refusal, line_.isImei ? serial_ : line_.isCard ? cardNo_ : count_);
    return false;
  }
  // Captured before the call because NewLine later resets index_ to -1.
  const bool changing = index_ >= 0;
  // With no handler, or when the handler declines, the line stays in the editor unchanged.
  if (!onCommit || !onCommit(line_, index_)) return false;
  if (changing) {
    if (Once("SYSCONFIG", "NEWBILLITEMTIPS"))
      CustWnd::Say("已修改。小提示：保存修改可以按 “F5” 快捷键操作。 <我知道了>", this);
    else
      CustWnd::Tip("已修改！", commit_);
  }
  NewLine();
  // The editor hides after each commit unless ADDCONTINUATION is "1".
  if (CUtil::GetVekClientINIVal("BILLSETTING", "ADDCONTINUATION", "1") != "1") hide();
  return true;
}

// Asks onStep to load a neighbouring line. For example, with 3 lines and a new line open, prev
// targets index 2. An out-of-range target or a refusal tips first or last line.
void CVekBillEditDLg::Step(int delta) {
  const int count = static_cast<int>(bill().lines.size());
  // A new line stands after the last one.
  const int target = (index_ < 0 ? count : index_) + delta;
  if (target < 0 || target >= count || !onStep || !onStep(target))
    CustWnd::Tip(delta < 0 ? "已经是第一行！" : "已经是最后一行！", delta < 0 ? prev_ : next_);
}

// Prev and next stay enabled, so lines can still be browsed while read-only.
void CVekBillEditDLg::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  for (QWidget* w : std::initializer_list<QWidget*>{code_, unit_, count_, price_, rate_, remark_,
                                                    serial_, cardNo_, cardCode_, batch_, commit_,
                                                    clear_})
    w->setEnabled(!readOnly);
}

std::string CVekBillEditDLg::SummaryText() const { return summary_->GetWindowTextW(); }
