// CCustNewCardList ("FKKJL", "服务卡开卡记录"): the service cards (box sets and course cards)
// started in a date range, for one customer or all, one box set or course or all, only those
// still owing ("只看欠款", remembered as CUSTNEWCARDLIST/CHECKOWE of the client file) and only
// valid ones ("只看有效", CUSTNEWCARDLIST/CHECKLIMIT); read a page at a time, the footer
// showing "总金额：" and "欠款：" of the whole filter. Issue a box set (F2) or a course card
// (F3), collect what a card owes (F6), its care records (F4 or double click), delete a card
// (Del, right 010122, "确认删除开卡记录？" with "否" the default), export to .xlsx.
// Host commands: 101 puts a customer into the customer field and searches; 105 reloads the
// customers and the list; 117 reloads the box sets and courses.
#pragma once

#include <memory>
#include <string>

#include "frame/cust_base_dlg.h"
#include "frame/plugin_dlg.h"
#include "member/service_cards.h"
#include "services/service_wnd.h"

class CVekCheckBox;
class CVekDateTime;
class CVekListCtrl;
class CVekSelectWnd;
class CVekStatic;

class CCustNewCardList : public CPluginDlg {
 public:
  explicit CCustNewCardList(int mode = 0);

  int OnCommand(int nCmd, const VekCmdArg& p2 = {}, const VekCmdArg& p3 = {},
                const VekCmdArg& p4 = {}, const VekCmdArg& p5 = {}) override;
  void SetCustomer(const std::string& custName) override;

  void Search();
  bool LoadMore();
  bool IssueCard(int cardType);
  bool CollectSelected();
  bool DeleteSelected();
  bool ShowDetail();
  bool Export();
  // The export's title: "<customer or shop>从<start>到<end>的开卡记录".
  std::string ExportTitle() const;

  CCustomerBLL::SerCardListFilter Filter() const;
  CVekDateTime* From() const { return from_; }
  CVekDateTime* To() const { return to_; }
  CVekSelectWnd* Customer() const { return customer_; }
  CVekSelectWnd* Product() const { return product_; }
  CVekCheckBox* OwingCheck() const { return owing_; }
  CVekCheckBox* ValidCheck() const { return valid_; }
  CVekListCtrl* List() const { return list_; }
  CVekStatic* Footer() const { return footer_; }
  CExportBar* ExportBar() const { return export_; }

 protected:
  bool OnInitDialog() override;

 private:
  void LoadCustomers();
  void LoadProducts();
  const CustWnd::Row* Selected(const char* what);
  std::string pendingCustomer_;
  CVekDateTime* from_ = nullptr;
  CVekDateTime* to_ = nullptr;
  CVekSelectWnd* customer_ = nullptr;
  CVekSelectWnd* product_ = nullptr;
  CVekCheckBox* owing_ = nullptr;
  CVekCheckBox* valid_ = nullptr;
  CVekListCtrl* list_ = nullptr;
  CVekStatic* footer_ = nullptr;
  CExportBar* export_ = nullptr;
  std::unique_ptr<ServiceWnd::CPagedList> pages_;
  CCustomerBLL::SerCardListFilter shown_;
};
