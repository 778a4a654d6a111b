// CCustEditDlg ("FKHGLXZ01"): the customer editor. The main data of one customer (name,
// category, card number, telephone, mobile, fax, QQ, address, post code, identity number,
// sex, birthday, salesperson, opening amount owed for a new customer, remark, photo) and
// its tabs: contacts, communication log, price strategy, sales, points, finance, repairs,
// and, in the "OKT" edition, the optical history.
//
// Saving checks the name, asks whether a changed name makes a new customer or renames the
// loaded one, needs right 010204 for an existing customer, proposes a free name for a taken
// one, and saves with one call (SaveCustomerWithCard: the telephone check, the member card
// issue when SYSCONFIG CUSTSAVEVIP is "1", the change files); the photo and the success tip
// follow. Tabs other than the main data
// need a saved customer. Host command 101: "Modify" with a customer code or name loads
// it; "SetSSTab" with a customer and a tab caption also shows that tab.
//
// CCustEditDlgMer ("FKHGLXZ02"): the same editor with the merchant's buttons, which pass
// their six-digit codes (106) and the statement report (112) to the host.
#pragma once

#include <string>

#include "customer/customer_records.h"
#include "frame/plugin_dlg.h"

class QVBoxLayout;
class CVekBtn;
class CVekDateTime;
class CVekEdit;
class CVekNumberEdit;
class CVekSelectWnd;
class CVekSSTab;
class CVekStatic;
class CVekToolBar;
class CCustContactPage;
class CCustCommPage;
class CCustPricePage;
class CCustSalesPage;
class CCustVipScore;
class CCustRepairPage;
class CCustServicePage;
namespace CustWnd {
class CCustTabPage;
}

class CCustEditDlg : public CPluginDlg {
 public:
  explicit CCustEditDlg(int mode = 0);

  // Tab ids; the captions are those host command 101 "SetSSTab" names.
  enum Tab {
    kTabMain = 1,
    kTabContacts,
    kTabComm,
    kTabPrice,
    kTabSales,
    kTabScore,
    kTabFinance,
    kTabRepair,
    kTabGlasses,
    kTabService,
  };
  enum Command { kCmdNew = 201, kCmdSave, kCmdPrev, kCmdNext, kCmdDial };

  int OnCommand(int nCmd, const VekCmdArg& p2 = {}, const VekCmdArg& p3 = {},
                const VekCmdArg& p4 = {}, const VekCmdArg& p5 = {}) override;

  // Loads the customer of that code or name; false (nothing changed) when there is none.
  bool LoadCustomer(const std::string& codeOrName);
  // An empty record: the first customer category, amounts 0.00, birthday 1980-01-01.
  void NewCustomer();
  // The save flow; true when the customer was saved.
  bool Save();
  // Previous / next customer ("没有了！" at the end).
  bool Move(bool next);
  // Takes a photo (camera or picture file) for the customer; stored when saved.
  bool TakePhoto();
  void Dial();
  // Shows a tab; tabs other than the main data need a saved customer.
  bool ShowTab(int tab);

  const std::string& CustCode() const { return code_; }
  const std::string& LoadedName() const { return loadedName_; }
  // Whether the fields or the photo changed since the customer was loaded, cleared or saved.
  bool IsModified() const;
  // Before the window goes: with unsaved input, asks whether to drop it (default "否", which
  // keeps the window). True when the window may close.
  bool ConfirmClose();

  CVekToolBar* ToolBar() const { return toolbar_; }
  CVekSSTab* Tabs() const { return tabs_; }
  CVekEdit* NameEdit() const { return name_; }
  CVekSelectWnd* Category() const { return category_; }
  CVekEdit* CardEdit() const { return card_; }
  CVekEdit* TelEdit() const { return tel_; }
  CVekEdit* MobileEdit() const { return mobile_; }
  CVekEdit* FaxEdit() const { return fax_; }
  CVekEdit* QQEdit() const { return qq_; }
  CVekEdit* AddrEdit() const { return addr_; }
  CVekEdit* PostCodeEdit() const { return postCode_; }
  CVekEdit* PersonNoEdit() const { return personNo_; }
  CVekSelectWnd* Sex() const { return sex_; }
  CVekDateTime* Birthday() const { return birthday_; }
  CVekSelectWnd* Salesperson() const { return salesperson_; }
  CVekNumberEdit* InitAmountEdit() const { return initAmount_; }
  CVekEdit* RemarkEdit() const { return remark_; }
  CCustContactPage* ContactsPage() const { return contacts_; }
  CCustCommPage* CommPage() const { return comm_; }
  CCustPricePage* PricePage() const { return price_; }
  CCustSalesPage* SalesPage() const { return sales_; }
  CCustVipScore* ScorePage() const { return score_; }
  // The finance page (the receivables area's); nullptr when that area is not built in.
  CustWnd::CCustTabPage* FinancePage() const { return finance_; }
  CCustRepairPage* RepairPage() const { return repair_; }
  CCustServicePage* ServicePage() const { return service_; }
  // The prescription tab (CCustExGlasses) of the "OKT" edition; nullptr in the others.
  CustWnd::CCustTabPage* GlassesPage() const { return glasses_; }

 protected:
  CCustEditDlg(int resourceId, const std::string& title);
  bool OnInitDialog() override;
  // Closing (the host's tab, the window's frame) and Esc ask first when input is unsaved.
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  // The merchant variant adds its buttons here.
  virtual void AddCommands(CVekToolBar*) {}
  virtual void OnExtraCommand(int) {}

 private:
  // Parts of the window OnInitDialog builds.
  QVBoxLayout* BuildFields(QWidget* main);
  QVBoxLayout* BuildPhotoBox(QWidget* main);
  void BuildTabs(QWidget* main);
  void OnToolCommand(int id);
  void ShowPhoto();
  bool StorePhoto();
  void GiveTabsCustomer();
  // The customer of the fields, to be saved under that name and code ("" for a new one).
  CCustomerBLL::CustomerRecord GatherRecord(const std::string& name, const std::string& code) const;
  // Every input of the main data as one text, to tell whether something changed.
  std::string FieldsText() const;
  void MarkUnmodified() { savedFields_ = FieldsText(); }

  CVekToolBar* toolbar_ = nullptr;
  CVekSSTab* tabs_ = nullptr;
  CVekEdit* name_ = nullptr;
  CVekSelectWnd* category_ = nullptr;
  CVekEdit* card_ = nullptr;
  CVekEdit* tel_ = nullptr;
  CVekEdit* mobile_ = nullptr;
  CVekEdit* fax_ = nullptr;
  CVekEdit* qq_ = nullptr;
  CVekEdit* addr_ = nullptr;
  CVekEdit* postCode_ = nullptr;
  CVekEdit* personNo_ = nullptr;
  CVekSelectWnd* sex_ = nullptr;
  CVekDateTime* birthday_ = nullptr;
  CVekSelectWnd* salesperson_ = nullptr;
  CVekNumberEdit* initAmount_ = nullptr;
  CVekEdit* remark_ = nullptr;
  CVekStatic* photo_ = nullptr;
  CCustContactPage* contacts_ = nullptr;
  CCustCommPage* comm_ = nullptr;
  CCustPricePage* price_ = nullptr;
  CCustSalesPage* sales_ = nullptr;
  CCustVipScore* score_ = nullptr;
  CustWnd::CCustTabPage* finance_ = nullptr;
  CCustRepairPage* repair_ = nullptr;
  CustWnd::CCustTabPage* glasses_ = nullptr;
  CCustServicePage* service_ = nullptr;

  std::string code_;                      // "" for a customer not saved yet
  std::string loadedName_;                // the name the record was loaded under
  std::string photoName_;                 // CustPhotoName as stored
  std::string newPhoto_;                  // a picture taken since loading, stored on saving
  std::string pendingLoad_, pendingTab_;  // host command before the window was built
  bool switching_ = false;
  std::string savedFields_;  // FieldsText() when the record was last loaded, cleared or saved
};

class CCustEditDlgMer : public CCustEditDlg {
 public:
  explicit CCustEditDlgMer(int mode = 0);
  enum MerCommand {
    kCmdMerData = 301,
    kCmdMerRepair,
    kCmdMerScore,
    kCmdMerFinance,
    kCmdMerStatement
  };

 protected:
  void AddCommands(CVekToolBar* bar) override;
  void OnExtraCommand(int id) override;
};
