// CSaleTouchScPosBill ("FKHXSD03" by default, 收银台): the till for fingers, for
// restaurants, cafés and small shops with a touch screen. Every control is at least 48 px
// high; the window works at 1024×768 and fills a 1920×1080 screen.
//
//   - right: the product categories as big buttons ("全部" first) and the products of the
//     chosen one as tiles with name and price (and picture: touch_catalog.h); a tap puts one
//     on the ticket (a product sold by serial number asks for its serial numbers);
//   - left: the ticket with big rows, "＋" / "－", 数量 and 价格 on the keypad
//     (CTouchKeypadDlg; a price under SALEPRICECHANGEBYPSW goes through
//     CSalePosBillItemModify), 删除, 备注 (the remarks of TOUCHPOSREMARK as buttons, or typed),
//     the amount due large, 会员, 挂单 / 取单, 清空, 下单 and 收款;
//   - 桌台 switches to the table plan (CSaleTouchScPosTable); SYSCONFIG USEKAITAI "1" starts
//     on it.
//
// Without a table the ticket is a quick sale: 收款 checks it out through the keyboard till's
// receiving dialog and checkout (CSalePosReceiveDlg, PosCheckout) and prints like it
// (PrintCheckout). With a table (点菜 on the plan), the lines already ordered show grey
// above the new ones; 下单 sends the new lines as one round (OrderOnSaleTable) and prints
// their kitchen tickets (USEKITCHENPRINTER); 收款 sends what is new, then settles the table:
// "结账中", the same receiving dialog (cancelled: "取消结账中"), SettleSaleTable, the ticket
// printed. 下单 without a table says "请先选择一个桌号再下单！\r\n或直接点击【收款】！".
//
// Host commands: 117 reloads the product tiles and the member discount rules.
#pragma once

#include <string>
#include <vector>

#include "frame/plugin_dlg.h"
#include "sales/pos_ticket.h"
#include "touchpos/touch_catalog.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QGridLayout;
class QHBoxLayout;
class QToolButton;
class CSaleTouchScPosTable;

class CSaleTouchScPosBill : public CPluginDlg {
 public:
  explicit CSaleTouchScPosBill(int mode = 0);
  ~CSaleTouchScPosBill() override;

  int OnCommand(int nCmd, const VekCmdArg& p2 = {}, const VekCmdArg& p3 = {},
                const VekCmdArg& p4 = {}, const VekCmdArg& p5 = {}) override;

  // ---- The ordering page ----
  void ShowCategory(const std::string& typeId);  // "" every category
  bool TapTile(int index);
  bool Plus();
  bool Minus();
  bool SetQuantity();
  bool SetPrice();
  bool DeleteLine();
  bool Remark();
  bool Member();
  bool Suspend();
  bool Recall();
  bool NewTicket();
  // 下单: the new lines as a round on the table.
  bool Order();
  // 收款: a quick sale, or the table settled.
  bool Checkout();

  // ---- Tables ----
  void ShowPlan();
  void ShowOrdering();
  bool PlanShown() const;
  // The till takes the table's ticket (点菜); "" leaves the table (quick sale).
  bool BindTable(const std::string& tableNo);
  bool SettleTable(const std::string& tableNo);
  const std::string& TableNo() const { return table_; }

  // ---- What the till shows (tests) ----
  CSaleTouchScPosTable* Plan() const { return plan_; }
  const CCustomerBLL::PosTicket& Ticket() const { return ticket_; }
  const CCustomerBLL::PosTicket& Ordered() const { return ordered_; }
  const std::vector<CCustomerBLL::TouchTile>& Tiles() const { return tiles_; }
  std::vector<std::string> CategoryNames() const;
  QTableWidget* Lines() const { return lines_; }
  int CurrentLine() const;  // index among the new lines, -1 none
  void SelectLine(int index);
  std::string DueText() const;
  std::string HeaderText() const;
  QToolButton* Tile(int index) const;
  QPushButton* Button(const std::string& name) const;
  std::string LastBillCode() const { return lastBill_; }

 protected:
  bool OnInitDialog() override;

 private:
  QWidget* BuildOrdering();
  QWidget* BuildTicketPanel();
  void ShowTiles();
  void ShowTicket();
  bool ChangeLine(CCustomerBLL::PosChange what, const std::string& value);
  bool ReloadTable();
  void Printed(const std::string& billCode, bool withKitchen);

  CCustomerBLL::PosTicket ticket_;   // the new lines (a quick sale, or the next round)
  CCustomerBLL::PosTicket ordered_;  // the table's ticket as ordered so far
  std::string table_;
  CCustomerBLL::MemberDiscountRules rules_;
  std::vector<CCustomerBLL::TouchCategory> categories_;
  std::vector<CCustomerBLL::TouchTile> tiles_;
  std::string category_;
  std::string lastBill_;

  QStackedWidget* stack_ = nullptr;
  CSaleTouchScPosTable* plan_ = nullptr;
  QHBoxLayout* categoryRow_ = nullptr;
  std::vector<QPushButton*> categoryButtons_;
  QGridLayout* tileGrid_ = nullptr;
  QWidget* tileHost_ = nullptr;
  std::vector<QToolButton*> tileButtons_;
  QTableWidget* lines_ = nullptr;
  QLabel* header_ = nullptr;
  QLabel* due_ = nullptr;
  QLabel* status_ = nullptr;
};
