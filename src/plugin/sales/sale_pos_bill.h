// CSalePosBill ("FKHXSD03", 收银台): the keyboard-and-scanner till. A cashier works it for
// hours without a mouse:
//
//   - the code field holds the focus: a scanner types a code and Enter, and the line is on
//     the ticket (a code, an ERP code, a remark, a scale barcode with its weight, a serial
//     number; "3*code" sells three; several hits open a picker; a product sold by serial
//     number opens the serial picker). Enter on an empty field checks out. Up and Down move
//     the chosen line;
//   - the customer field (F3) takes a member's card number, telephone or name; Enter finds
//     the member, whose prices then apply;
//   - F-keys, shown on the bar at the bottom: F2 new ticket, F3 member, F4 quantity, F5
//     price (CSalePosBillItemModify), F6 delete the line, F7 suspend, F8 recall a suspended
//     ticket, F9 checkout (CSalePosReceiveDlg, CSalePosBillVipCard), F10 bring back the last
//     ticket (SYSCONFIG POSRECALL "1"), F11 reprint the last ticket, F12 open the cash drawer
//     (when one is configured).
//
// The ticket grid closes with its "总计" row; the amount due and the last change are shown
// large. Each action makes one business call (pos_ticket.h, pos_suspend.h, pos_checkout.h)
// and shows its outcome through the interaction object; after a checkout the ticket is
// printed (CVekPrint::PrintCheckout: the 58/80 mm template of _SalePrintN, kitchen tickets
// with USEKITCHENPRINTER). The pole display and the drawer never hold the till up
// (pos_devices.h).
//
// Host commands: 117 reloads the member discount rules (product data changed).
#pragma once

#include <string>

#include "docs/vek_print.h"
#include "frame/plugin_dlg.h"
#include "sales/pos_devices.h"
#include "sales/pos_ticket.h"

class CVekEdit;
class CVekListCtrlNew;
class CVekStatic;
class CVekToolBar;

class CSalePosBill : public CPluginDlg {
 public:
  explicit CSalePosBill(int mode = 0);

  enum Command {
    kCmdNew = 301,
    kCmdMember,
    kCmdQuantity,
    kCmdPrice,
    kCmdDelete,
    kCmdSuspend,
    kCmdRecall,
    kCmdCheckout,
    kCmdLastTicket,
    kCmdReprint,
    kCmdDrawer,
    kCmdMobile,
  };
  // The reprint menu.
  static constexpr int kPrintPrinter = 9301, kPrintPreview = 9302, kPrintPdf = 9303;
  // Grid columns.
  enum Column {
    kColNo = 0, kColCode, kColName, kColUnit, kColCount, kColPrice, kColRate, kColAmount,
    kColRemark,
  };

  int OnCommand(int nCmd, const VekCmdArg& p2 = {}, const VekCmdArg& p3 = {},
                const VekCmdArg& p4 = {}, const VekCmdArg& p5 = {}) override;
  BOOL PreTranslateMessage(MSG* msg) override;

  void OnToolCommand(int id);
  // Enter in the code field: adds the line (or checks out on an empty field).
  bool EnterCode(const std::string& typed);
  // Enter in the customer field.
  bool EnterMember(const std::string& typed);
  bool NewTicket();
  bool ModifyLine(CCustomerBLL::PosChange what);
  bool DeleteLine();
  bool Suspend();
  bool Recall();
  bool Checkout();
  bool RecallLast();
  bool Reprint(const CVekPrint::PrintTarget& target);

  const CCustomerBLL::PosTicket& Ticket() const { return ticket_; }
  int CurrentLine() const;
  void SelectLine(int index);
  CVekEdit* CodeEdit() const { return code_; }
  CVekEdit* MemberEdit() const { return member_; }
  CVekListCtrlNew* Grid() const { return grid_; }
  CVekToolBar* ToolBar() const { return toolbar_; }
  std::string DueText() const;
  std::string ChangeText() const;
  std::string MemberText() const;
  std::string LastBillCode() const { return lastBill_; }
  CCustomerBLL::CPosDevices& Devices() { return devices_; }

 protected:
  bool OnInitDialog() override;

 private:
  void BuildToolBar();
  void ShowTicket();
  void ShowMember();
  void ShowDeviceNotice();
  bool AddFound(const CCustomerBLL::PosLookup& found);
  bool AskKeepCurrent(const char* question);
  void LoadMobileOrder();

  CCustomerBLL::PosTicket ticket_;
  CCustomerBLL::MemberDiscountRules rules_;
  CCustomerBLL::CPosDevices devices_;
  std::string lastBill_;

  CVekToolBar* toolbar_ = nullptr;
  CVekEdit* code_ = nullptr;
  CVekEdit* member_ = nullptr;
  CVekStatic* memberInfo_ = nullptr;
  CVekStatic* ticketInfo_ = nullptr;
  CVekListCtrlNew* grid_ = nullptr;
  CVekStatic* due_ = nullptr;
  CVekStatic* change_ = nullptr;
  CVekStatic* status_ = nullptr;
};
