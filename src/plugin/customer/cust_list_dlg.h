// CCustListDlg ("FKHGLLB01"): the customer list. A search box with its hint, category,
// region and date-preset filters from base data, a sort menu (SYSCONFIG CUSTORDER), the
// list with a tick per row, a summary of what the listed customers owe and have prepaid,
// a card about the selected customer, and a tool bar of commands, each checking its right.
//
// The window's first query keeps the first 1000 customers (and says so when there are
// more); every later one lists all. Deleting ticked customers, changing their salesperson,
// referrer or region, importing and exporting are one call each to the customer services
// (customer_service.h, customer_files.h).
// Host commands: 105 reloads the list without a filter, keeping the selected customer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "customer/customer_service.h"
#include "frame/cust_base_dlg.h"
#include "frame/plugin_dlg.h"
#include "vekcontrol/interaction.h"

class CVekEdit;
class CVekListCtrl;
class CVekSelectWnd;
class CVekStatic;
class CVekToolBar;
class QHBoxLayout;
class QProgressBar;

class CCustListDlg : public CPluginDlg {
 public:
  explicit CCustListDlg(int mode = 0);

  enum Command {
    kCmdNew = 101,
    kCmdSearch,
    kCmdImport,
    kCmdExport,
    kCmdExpress,
    kCmdSms,
    kCmdComm,
    kCmdSalesperson,
    kCmdReferrer,
    kCmdRegion,
    kCmdDelete,
    kCmdStatement,
    kCmdSyncMobile,
    kCmdReceive,
    kCmdSettings,
    kCmdSort,
  };
  // Menu commands: regions from 8000, presets of types 9/10/11 from 8100/8200/8300 (the
  // last of each hundred clears), sort 8401-8403, settings windows 8501-8504.
  static constexpr int kRegionMaintain = 8098;
  static constexpr int kRegionClear = 8099;
  static constexpr int kSortByName = 8401;

  int OnCommand(int nCmd, const VekCmdArg& p2 = {}, const VekCmdArg& p3 = {},
                const VekCmdArg& p4 = {}, const VekCmdArg& p5 = {}) override;

  // A tool bar click (rights checked here).
  void OnToolCommand(int id);
  // A menu choice of the filter, sort and settings menus.
  void OnMenuCommand(int id);
  // Runs the list query with the current filters (the first time limited to 1000 rows).
  void LoadList();
  // Empties the search text and the category, region and preset filters.
  void ClearFilters();

  CVekListCtrl* List() const { return list_; }
  CVekEdit* SearchEdit() const { return search_; }
  CVekSelectWnd* Categories() const { return categories_; }
  CVekToolBar* ToolBar() const { return toolbar_; }
  std::string SummaryText() const;
  std::string CardText() const;
  const std::vector<CustWnd::Row>& ListedRows() const { return rows_; }
  // The filter fragment and its values as the next query would use them.
  std::string FilterText(DbParams& params) const;

 protected:
  bool OnInitDialog() override;

 private:
  void BuildToolBar();
  QHBoxLayout* BuildFilters();
  void ShowRows();
  void ShowCard(int row);
  std::vector<int> TickedRows() const;
  std::vector<std::string> TickedCodes() const;
  void DeleteTicked();
  void ChangeColumn(CCustomerBLL::CustomerColumn column, const std::string& value,
                    const std::vector<std::string>& codes);
  void ChangeSalesperson();
  void ChangeReferrer();
  void ChangeRegion();
  void Export();
  void Import();
  void SendSms();
  void ReceiveDebts();
  void OpenEditor(int row);
  std::vector<VekMenuItem> PresetMenu(int baseType, int firstId, std::vector<CustWnd::Row>& rows);

  CVekToolBar* toolbar_ = nullptr;
  CVekEdit* search_ = nullptr;
  CVekSelectWnd* categories_ = nullptr;
  CVekListCtrl* list_ = nullptr;
  CVekStatic* summary_ = nullptr;
  CVekStatic* card_ = nullptr;
  CVekStatic* filterInfo_ = nullptr;
  QProgressBar* progress_ = nullptr;

  std::vector<CustWnd::Row> rows_;
  bool firstQuery_ = true;
  std::string region_;
  int presetType_ = 0;            // 9, 10 or 11; 0 for none
  std::string presetSearchCode_;  // the preset's SearchCode
};
