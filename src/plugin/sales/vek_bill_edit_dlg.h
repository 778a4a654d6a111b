// CVekBillEditDLg: the line panel of the sale bill editor, where one line is entered or
// changed. The product field takes a code, a scanned barcode (a weighed item's too) or a
// name; Enter looks it up (several hits: a picker), fills the line with the customer's
// price and moves on: quantity, price, discount, remark, then the line is committed
// ("添加行 F5" for a new line, "保存修改 F5" for a line being changed). In scan mode a found
// code is committed at once, so a scanner's Enter adds the line. Serial numbers, a card's
// number and verification code, and the batch show when the product needs them.
//
// The panel only holds the line; the editor owns the bill. It asks the editor through
// callbacks: the bill (for the price rule and the checks), committing the line, stepping to
// the previous or next line. Typed numbers are refused at the field with a tip naming the
// value. User-interface thread only.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "sales/price_rule.h"
#include "sales/sale_draft.h"

class CVekBtn;
class CVekEdit;
class CVekSelectWnd;
class CVekStatic;
class QLabel;

class CVekBillEditDLg : public QWidget {
 public:
  explicit CVekBillEditDLg(QWidget* parent);

  // The bill the lines go into (for the customer, card, date and the checks).
  std::function<const CCustomerBLL::SaleDraft&()> bill;
  // Commits the line (index -1: a new line). False when the editor refused it.
  std::function<bool(const CCustomerBLL::SaleDraftLine&, int index)> onCommit;
  // Shows line index (the editor's stepping); false when there is none.
  std::function<bool(int index)> onStep;

  // Starts a new line (product field focused when SYSCONFIG SALEPRODFOCUS is "1").
  void NewLine();
  // Takes a line of the bill for changing.
  void EditLine(const CCustomerBLL::SaleDraftLine& line, int index);
  int EditingIndex() const { return index_; }
  bool HasProduct() const { return !line_.line.saleCode.empty(); }
  const CCustomerBLL::SaleDraftLine& Line() const { return line_; }

  // The product field's Enter: look-up and fill (commits at once in scan mode).
  bool EnterCode(const std::string& typed);
  // F5 and the button: checks, then commits.
  bool Commit();
  // Previous (-1) or next (+1) line of the bill: "已经是第一行！" / "已经是最后一行！".
  void Step(int delta);
  void SetScanMode(bool on) { scanMode_ = on; }
  bool ScanMode() const { return scanMode_; }
  void SetReadOnly(bool readOnly);

  CVekEdit* CodeEdit() const { return code_; }
  CVekEdit* CountEdit() const { return count_; }
  CVekEdit* PriceEdit() const { return price_; }
  CVekEdit* RateEdit() const { return rate_; }
  CVekEdit* RemarkEdit() const { return remark_; }
  CVekEdit* SerialEdit() const { return serial_; }
  CVekEdit* CardEdit() const { return cardNo_; }
  CVekEdit* CardCodeEdit() const { return cardCode_; }
  CVekSelectWnd* UnitSel() const { return unit_; }
  CVekSelectWnd* BatchSel() const { return batch_; }
  CVekBtn* CommitButton() const { return commit_; }
  std::string SummaryText() const;

 private:
  void Fill(const CCustomerBLL::ProdFacts& prod, double quantity);
  // Reads the fields into line_; false (tip shown) for a bad number.
  bool ReadFields();
  void ShowLine();
  void ShowExtras();
  void ChangeUnit();
  bool PickProduct(const std::vector<CCustomerBLL::ProdFacts>& hits, CCustomerBLL::ProdFacts& out);
  void Changed();

  CCustomerBLL::SaleDraftLine line_;
  CCustomerBLL::ProdFacts prod_;
  std::vector<CCustomerBLL::ProdUnit> units_;
  int index_ = -1;
  bool scanMode_ = false;
  bool busy_ = false;
  bool readOnly_ = false;

  CVekEdit* code_;
  CVekSelectWnd* unit_;
  CVekEdit* count_;
  CVekEdit* price_;
  CVekEdit* rate_;
  CVekEdit* remark_;
  CVekEdit* serial_;
  CVekEdit* cardNo_;
  CVekEdit* cardCode_;
  CVekSelectWnd* batch_;
  QLabel* serialLabel_;
  QLabel* cardLabel_;
  QLabel* batchLabel_;
  CVekStatic* name_;
  CVekStatic* summary_;
  CVekBtn* commit_;
  CVekBtn* prev_;
  CVekBtn* next_;
  CVekBtn* clear_;
};
