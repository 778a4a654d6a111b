/*
 * Lists customers with a toolbar, a filter row (fuzzy search, ticked categories, a region menu and
 * three preset-condition menus), a check-box list and a card for the clicked row. FilterText turns
 * the filters into SQL " And ..." fragments with bound parameters, LoadList fetches into rows_ and
 * ShowRows fills the list in the same order. Card, SMS and deletion therefore index rows_ by list
 * row. Menu choices arrive as integer ids grouped in ranges that OnMenuCommand dispatches. The
 * first load is limited in size, and every later load fetches all matching rows.
 */
#include "customer/cust_list_dlg.h"

#include <QCursor>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "customer/base_data.h"
#include "customer/base_data_dlg.h"
#include "customer/communication.h"
#include "customer/cust_set_parent_dlg.h"
#include "customer/cust_vip_set_dlg.h"
#include "customer/customer_files.h"
#include "customer/customer_records.h"
#include "customer/customer_service.h"
#include "data/db_read.h"
#include "frame/func_table.h"
#include "frame/modal_dialogs.h"
#include "vekcommon/sel_data.h"
#include "vekcommon/util.h"
#include "vekcontrol/menu_mgr.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

// Makes the window creatable by its class name through the function-window registry.
VEK_REGISTER_FUNC_WINDOW(CCustListDlg);

using CustWnd::Get;
using CustWnd::Row;

namespace {

// List columns: caption, width, the row's column ("" for computed ones).
struct ListColumn {
  const char* caption;
  int width;
  const char* field;
};
// The order is relied on by index: 0 and 1 are read back as code and name, 6 to 9 are the amount
// columns, and 12 is the photo column shown as "有".
const ListColumn kListColumns[] = {
    {"客户编号", 150, "CustCode"},  // a 17-digit code shows whole
    {"客户名称", 120, "CustName"},
    {"客户类别", 80, "VipTypeName"},
    {"地址", 140, "Addr"},
    {"电话", 100, "Tel"},
    {"手机", 100, "Email"},
    {"初始欠款", 70, "InitAmount"},
    {"欠款", 70, "CurAmount"},
    {"初始预收款", 80, "InitBalAmount"},
    {"预收款", 70, "BalanceAmount"},
    {"传真", 90, "Fax"},
    {"备注", 120, "Remark"},
    {"照片", 50, "CustPhotoName"},
    {"业务员", 70, "UserName"},
    {"卡号", 100, "VipCard"},
};
// Inclusive range of the four amount columns, which are right-aligned and shown as money.
constexpr int kAmountFirst = 6, kAmountLast = 9;
constexpr int kCodeCol = 0, kNameCol = 1;
// A limited first query that returns this many rows or more triggers the "only part of the
// customers" tip.
constexpr size_t kFirstQueryRows = 1000;  // GetCustList's limit

// Region menu items take ids kRegionFirst + i in GetAllBase(8) order, up to kRegionMaintain.
// OnMenuCommand reads the list again and looks up by the same index, so both reads must return the
// same order.
constexpr int kRegionFirst = 8000;
// Each preset menu uses firstId + i for its entries and firstId + 99 for "清空条件", which leaves room
// for 99 entries.
constexpr int kPresetFirst[] = {8100, 8200, 8300};  // base types 9, 10, 11
constexpr int kSettingsVipSet = 8501, kSettingsBase = 8502, kSettingsSize = 8503,
              kSettingsCommType = 8504;

// Formats two doubles into a 256-byte buffer; longer output is cut by snprintf.
std::string Fmt(const char* pattern, double a, double b) {
  char buf[256];
  std::snprintf(buf, sizeof buf, pattern, a, b);
  return buf;
}

// The date N days before today, N being the preset's SearchCode up to its first "-".
std::string PresetDate(const std::string& searchCode) {
  // For "30-ylx" this reads "30" and yields the date 30 days before now; a code without "-" is
  // read whole as the day count.
  const std::string days = searchCode.substr(0, searchCode.find('-'));
  return CUtil::COleDateTime2CString(
      CUtil::AddDays(CUtil::Now(), -static_cast<int>(CUtil::ToInt(days))), 0);
}

// "30-ylx" gives "-ylx"; a code without "-" gives an empty suffix.
std::string Suffix(const std::string& searchCode) {
  const size_t dash = searchCode.find('-');
  return dash == std::string::npos ? std::string() : searchCode.substr(dash);
}

// A file the user picks through the interaction object (scripts select a file).
std::string PickFile(QWidget* owner, bool save, const std::string& name, const char* filter,
                     const std::string& suggested) {
  // Starts in the current path, proposes the suggested name and returns the first selected path,
  // or "" when the dialog is not accepted or nothing is selected.
  QFileDialog dlg(owner);
  // The Qt widget dialog instead of the platform one, so it stays a QDialog that RunModalDialog
  // can run under the given name.
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dlg.setNameFilter(QString::fromUtf8(filter));
  dlg.setDirectory(ToQ(CUtil::GetCurrentPath()));
  if (!suggested.empty()) dlg.selectFile(ToQ(suggested));
  if (RunModalDialog(dlg, name) != QDialog::Accepted) return "";
  const QStringList files = dlg.selectedFiles();
  return files.isEmpty() ? std::string() : FromQ(files.front());
}

}  // namespace

// ---- The window ----

CCustListDlg::CCustListDlg(int) : CPluginDlg(2002, "客户列表") {}

// The toolbar and filter widgets must exist before ClearFilters and LoadList, which read search_
// and categories_; list_ must exist before LoadList fills it.
bool CCustListDlg::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  BuildToolBar();
  layout->addWidget(toolbar_);
  layout->addLayout(BuildFilters());

  auto* body = new QHBoxLayout;
  list_ = new CVekListCtrl(this);
  list_->Create(this, 2100);
  // Ticked rows drive delete, salesperson, referrer, region and SMS; the selected row drives the
  // statement, debt receipt and the refresh command.
  list_->SetCheckboxStyle(true);
  int col = 0;
  for (const ListColumn& c : kListColumns) {
    const bool amount = col >= kAmountFirst && col <= kAmountLast;
    list_->InsertColumn(col++, c.caption, amount ? LVCFMT_RIGHT : LVCFMT_LEFT, c.width);
  }
  // The list row is used directly as an index into rows_, which ShowRows keeps in the same order.
  list_->onClick = [this](int row, int) { ShowCard(row); };
  list_->onDblClick = [this](int row, int) { OpenEditor(row); };
  body->addWidget(list_, 1);
  card_ = new CVekStatic(this);
  card_->setWordWrap(true);
  card_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  card_->setFixedWidth(220);
  card_->setStyleSheet("QLabel{background:#f4f8fc;border:1px solid #c9d6e6;padding:8px;}");
  body->addWidget(card_);
  layout->addLayout(body, 1);

  auto* foot = new QHBoxLayout;
  summary_ = new CVekStatic(this);
  foot->addWidget(summary_, 1);
  progress_ = new QProgressBar(this);
  progress_->setVisible(false);
  progress_->setMaximumWidth(240);
  foot->addWidget(progress_);
  layout->addLayout(foot);

  resize(1000, 620);
  // The first LoadList consumes firstQuery_, so only this load can be limited.
  ClearFilters();
  LoadList();
  return true;
}

void CCustListDlg::BuildToolBar() {
  toolbar_ = new CVekToolBar(this);
  toolbar_->AddItem(kCmdNew, "新客户", "", "新增客户");
  toolbar_->AddItem(kCmdSearch, "查询", "", "查询");
  toolbar_->AddItem(kCmdImport, "导入", "", "导入客户");
  toolbar_->AddItem(kCmdExport, "导出", "", "导出客户");
  toolbar_->AddItem(kCmdExpress, "快递单", "", "给选中的客户打印快递单");
  toolbar_->AddItem(kCmdSms, "发短信", "", "发短信");
  toolbar_->AddItem(kCmdComm, "沟通管理", "", "客户沟通管理");
  // Id 0 with an empty caption adds a separator.
  toolbar_->AddItem(0, "");
  toolbar_->AddItem(kCmdSalesperson, "业务员", "", "修改客户所属业务员");
  toolbar_->AddItem(kCmdReferrer, "推荐人", "", "修改客户所属推荐人");
  toolbar_->AddItem(kCmdRegion, "地域分类", "", "客户地域分类");
  toolbar_->AddItem(kCmdDelete, "删除", "", "删除");
  toolbar_->AddItem(0, "");
  toolbar_->AddItem(kCmdStatement, "催欠款", "", "发送欠款对账单到客户手机和邮箱");
  toolbar_->AddItem(kCmdSyncMobile, "同步客户资料", "", "同步手机新增的客户资料");
  toolbar_->AddItem(kCmdReceive, "收客户欠款", "", "收客户欠款");
  toolbar_->AddItem(kCmdSort, "排序", "", "排序");
  toolbar_->AddItem(kCmdSettings, "设置", "", "客户类别、地域等基础资料");
  toolbar_->onCommand = [this](int id) { OnToolCommand(id); };
}

QHBoxLayout* CCustListDlg::BuildFilters() {
  auto* filters = new QHBoxLayout;
  search_ = new CVekEdit(this);
  search_->SetTipText("名称、电话等模糊查询");
  search_->setMinimumWidth(200);
  // Enter in the search box acts exactly like the query button, including its right check.
  search_->onEnter = [this] { OnToolCommand(kCmdSearch); };
  filters->addWidget(search_);
  categories_ = new CVekSelectWnd(this);
  categories_->SetListMulSel(true);
  categories_->setMinimumWidth(160);
  categories_->setToolTip(QString::fromUtf8("客户类别"));
  filters->addWidget(categories_);
  // Each filter button passes itself to its handler so the menu can open under it.
  auto addMenuButton = [&](const char* caption, std::function<void(QPushButton*)> click) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    connect(b, &QPushButton::clicked, this, [b, click] { click(b); });
    filters->addWidget(b);
  };
  auto track = [this](QPushButton* b, const std::vector<VekMenuItem>& items) {
    // Pops the menu at the button's bottom-left corner; 0 means the menu closed without a choice.
    const int id = CMenuMgr::GetInstance()->TrackPopupMenu(
        items, b->mapToGlobal(QPoint(0, b->height())), this);
    if (id) OnMenuCommand(id);
  };
  addMenuButton("地域", [this, track](QPushButton* b) {
    // Rebuilt on every click, so regions added through "地域信息维护" show up without reopening the
    // window.
    std::vector<VekMenuItem> items;
    int i = 0;
    for (const Row& r : CustWnd::Rows(CCustomerBLL::GetAllBase(8)))
      items.emplace_back(kRegionFirst + i++, Get(r, "BaseName"));
    items.emplace_back(0, "");
    items.emplace_back(kRegionMaintain, "地域信息维护");
    items.emplace_back(kRegionClear, "清空条件");
    track(b, items);
  });
  const char* presetCaptions[] = {"未联系", "未消费", "客户跟进"};
  // k = 0, 1, 2 pairs base types 9, 10, 11 with their id blocks 8100, 8200, 8300.
  for (int k = 0; k < 3; ++k) {
    addMenuButton(presetCaptions[k], [this, track, k](QPushButton* b) {
      std::vector<Row> rows;
      track(b, PresetMenu(9 + k, kPresetFirst[k], rows));
    });
  }
  filterInfo_ = new CVekStatic(this);
  filters->addWidget(filterInfo_, 1);
  return filters;
}

std::vector<VekMenuItem> CCustListDlg::PresetMenu(int baseType, int firstId,
                                                  std::vector<Row>& rows) {
  // The rows are also handed back to the caller through the out parameter, in the same order as
  // the menu ids.
  rows = CustWnd::Rows(CCustomerBLL::GetAllBase(baseType));
  std::vector<VekMenuItem> items;
  int i = 0;
  for (const Row& r : rows) items.emplace_back(firstId + i++, Get(r, "BaseName"));
  items.emplace_back(0, "");
  items.emplace_back(firstId + 99, "清空条件");
  return items;
}

// Resets every filter to empty but does not reload; callers follow it with LoadList.
void CCustListDlg::ClearFilters() {
  search_->SetWindowTextW("");
  // New rows clear the ticks of the categories.
  std::vector<std::string> levels;
  for (const Row& r : CustWnd::Rows(CCustomerBLL::GetCustLevels()))
    levels.push_back(Get(r, "ID") + "|" + Get(r, "LevelName"));
  categories_->SetListData(levels);
  region_.clear();
  presetType_ = 0;
  presetSearchCode_.clear();
}

// Each active filter appends one " And ..." fragment and pushes its parameters in placeholder
// order: categories, the twelve search terms, region, then the preset date. For example, two
// ticked categories and text "13" give "in (?,?)" with the two names, then twelve copies of
// "%13%".
std::string CCustListDlg::FilterText(DbParams& params) const {
  std::string filter;
  const std::vector<std::string> chosen = categories_->GetSelValsByIndex(1);
  if (!chosen.empty()) {
    std::string marks;
    for (const std::string& name : chosen) {
      marks += marks.empty() ? "?" : ",?";
      params.emplace_back(name);
    }
    filter += " And a.VipTypeName in (" + marks + ") ";
  }
  // Trimmed, so text that is only spaces adds no search term.
  const std::string text = CUtil::Trim(search_->GetWindowTextW());
  if (!text.empty()) {
    const char* columns[] = {"a.CustName", "a.Fax",    "a.SearchCode",  "a.ContactList",
                             "a.Addr",     "a.Tel",    "a.Email",       "b.UserName",
                             "a.QQ",       "a.Remark", "a.VipTypeName", "a.VipCard"};
    std::string terms;
    for (const char* column : columns) {
      // Every column gets its own placeholder, so the same pattern is pushed once per column.
      terms += std::string(terms.empty() ? "" : " or ") + column + " like ?";
      params.emplace_back("%" + text + "%");
    }
    filter += " And (" + terms + ") ";
  }
  if (!region_.empty()) {
    filter += " And a.Area=? ";
    params.emplace_back(region_);
  }
  // Type 9 keeps customers last contacted before the date, and 10 those whose last sale is before
  // it. Type 11 picks its column and direction by suffix. Empty dates never match. An unknown
  // suffix adds neither a term nor a parameter, so the placeholder count stays right.
  if (presetType_ != 0) {
    const std::string date = PresetDate(presetSearchCode_);
    const std::string suffix = Suffix(presetSearchCode_);
    const char* term = nullptr;
    if (presetType_ == 9) {
      term = " And (a.LastCommDate != '' AND a.LastCommDate < ?) ";
    } else if (presetType_ == 10) {
      term = " And (a.LastSaleDate != '' AND a.LastSaleDate < ?) ";
    } else if (suffix == "-ylx") {
      term = " And (a.LastCommDate != '' AND a.LastCommDate > ?) ";
    } else if (suffix == "-xlx") {
      term = " And (a.NextCommDate != '' AND a.NextCommDate > ?) ";
    } else if (suffix == "-xdj") {
      term = " And (a.CreateDate != '' AND a.CreateDate > ?) ";
    }
    if (term) {
      filter += term;
      params.emplace_back(date);
    }
  }
  return filter;
}

void CCustListDlg::LoadList() {
  DbParams params;
  const std::string filter = FilterText(params);
  // Only the first load is limited; the tip tells the user that clicking query again fetches
  // everything.
  const bool limited = firstQuery_;
  firstQuery_ = false;
  rows_ = CustWnd::Rows(CCustomerBLL::GetCustList(filter, params, limited));
  // Said only when the limit cut the list: a small shop sees all its customers at once.
  if (limited && rows_.size() >= kFirstQueryRows)
    CustWnd::Tip("默认只显示部分客户，要显示全部请再点一次查询。", list_);
  ShowRows();
}

// Rebuilds the list from rows_ in order. It sums debts as InitAmount + CurAmount and prepayments
// as InitBalAmount + BalanceAmount: for example, rows with 100 + 50 and 0 + 20 give 总欠款 170.00.
void CCustListDlg::ShowRows() {
  list_->DeleteAllItems();
  double owed = 0, prepaid = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const Row& r = rows_[i];
    const int row = list_->InsertItem(static_cast<int>(i), Get(r, "CustCode"));
    int col = 0;
    for (const ListColumn& c : kListColumns) {
      std::string value = Get(r, c.field);
      if (col >= kAmountFirst && col <= kAmountLast) value = CustWnd::Money2(value);
      // The photo column only says whether a photo name is stored.
      if (col == 12) value = value.empty() ? "" : "有";
      list_->SetItemText(row, col++, value);
    }
    owed += CUtil::ToDouble(Get(r, "InitAmount")) + CUtil::ToDouble(Get(r, "CurAmount"));
    prepaid += CUtil::ToDouble(Get(r, "InitBalAmount")) + CUtil::ToDouble(Get(r, "BalanceAmount"));
  }
  summary_->SetWindowTextW("共" + std::to_string(rows_.size()) + "位客户，" +
                           Fmt("总欠款：%.02lf元，总余额：%.02lf元", owed, prepaid));
  std::string info;
  if (!region_.empty()) info += "地域：" + region_ + "  ";
  // Shows the raw SearchCode of the active preset, such as "30-ylx".
  if (presetType_) info += "条件：" + presetSearchCode_;
  filterInfo_->SetWindowTextW(info);
  // The card belongs to the previous rows, so it is cleared with them.
  card_->SetWindowTextW("");
}

std::string CCustListDlg::SummaryText() const { return summary_->GetWindowTextW(); }
std::string CCustListDlg::CardText() const { return card_->GetWindowTextW(); }

// Builds the card from several lookups by code or name. The score is InitScore + CurScore with no
// decimals. The first sale is the earliest non-system bill whose type is not -1. Then come the
// count of pending (Status=0) communications and the first three communication rows with their
// dates cut to 10 characters. Out-of-range rows are ignored.
void CCustListDlg::ShowCard(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  const Row& r = rows_[row];
  const std::string name = Get(r, "CustName");
  const std::string code = Get(r, "CustCode");
  std::string text = name + "\n";
  const double score = CUtil::ToDouble(Get(r, "InitScore")) + CUtil::ToDouble(Get(r, "CurScore"));
  text += "当前积分：" + CUtil::GetFormatString(score, 0) + "\n";
  const std::string first = Db().ExecForScalarStr(
      "select min(BillDate) from T_Sale where CompanyCode=? and IsSystem=0 and BillType<>-1",
      {code});
  text += "首次消费：" + first + "\n";
  std::string lastSale, updated;
  CCustomerBLL::GetCustDates(code, lastSale, updated);
  text += "更新：" + updated + "\n";
  const size_t pending =
      CustWnd::Rows(CCustomerBLL::GetCustCommunicates(name, " And Status=0 ", {})).size();
  text += "待处理的沟通记录" + std::to_string(pending) + "条\n";
  for (const Row& e : CustWnd::Rows(CCustomerBLL::GetCustCommunicates(name, "", {}), 3))
    text += Get(e, "ComDate").substr(0, 10) + " " + Get(e, "ComContent") + "\n";
  double count = 0, amount = 0;
  CCustomerBLL::GetCustSaleSums(name, count, amount);
  // "（无）" only when both count and amount are zero.
  if (count == 0 && amount == 0) {
    text += "销售记录（无）\n";
  } else {
    text += "销售总数量：" + CUtil::GetFormatString(count, 2) + "\n";
    text += "销售总金额：" + CUtil::GetFormatString(amount, 2) + "\n";
  }
  text += "总欠款：" + CUtil::GetFormatString(CCustomerBLL::GetCustTotalOwe(code), 2);
  card_->SetWindowTextW(text);
}

// Ascending row order, which DeleteTicked depends on when it walks backwards.
std::vector<int> CCustListDlg::TickedRows() const {
  std::vector<int> rows;
  for (int i = 0; i < list_->GetItemCount(); ++i) {
    if (list_->GetCheckbox(i)) rows.push_back(i);
  }
  return rows;
}

int CCustListDlg::OnCommand(int nCmd, const VekCmdArg&, const VekCmdArg&, const VekCmdArg&,
                            const VekCmdArg&) {
  // Only command 105 is handled, and only once the list exists; every path returns 0.
  if (nCmd != 105 || !list_) return 0;
  const int selected = list_->GetSelectedRow();
  // The selected code is read before the reload so the same customer can be selected again
  // afterwards. Filters are cleared, and since firstQuery_ is already false the reload fetches all
  // rows.
  const std::string code = selected >= 0 ? list_->GetItemText(selected, kCodeCol) : "";
  ClearFilters();
  LoadList();
  if (code.empty()) return 0;
  for (int i = 0; i < list_->GetItemCount(); ++i) {
    if (list_->GetItemText(i, kCodeCol) == code) {
      list_->SelectRow(i);
      ShowCard(i);
      break;
    }
  }
  return 0;
}

void CCustListDlg::OnToolCommand(int id) {
  // Tips for every command are anchored to the list; only some commands check a right code first.
  QWidget* at = list_;
  switch (id) {
    case kCmdNew:
      if (CustWnd::CheckRight("010102", at)) HostCommand(100, "FKHGLXZ01");
      break;
    case kCmdSearch:
      if (CustWnd::CheckRight("010201", at)) LoadList();
      break;
    case kCmdImport:
      Import();
      break;
    case kCmdExport:
      if (CustWnd::CheckRight("010202", at)) Export();
      break;
    case kCmdExpress:
      CustWnd::Tip("快递单打印功能正在建设中！", at);
      break;
    case kCmdSms:
      SendSms();
      break;
    case kCmdComm:
      if (CustWnd::CheckRight("010205", at)) HostCommand(100, "FKHGTGL");
      break;
    case kCmdSalesperson:
      ChangeSalesperson();
      break;
    case kCmdReferrer:
      ChangeReferrer();
      break;
    case kCmdRegion:
      ChangeRegion();
      break;
    case kCmdDelete:
      if (CustWnd::CheckRight("010203", at)) DeleteTicked();
      break;
    case kCmdStatement: {
      const int row = list_->GetSelectedRow();
      // Uses the selected row, not the ticks, and passes the customer name to the registered
      // statement dialog.
      if (row < 0)
        CustWnd::Tip("请先选择客户！", at);
      else if (!RunRegisteredDialog("CCustOweMoneySendBillDlg", this, list_->GetItemText(row, kNameCol)))
        CustWnd::Tip("对账单功能不可用！", at);
      break;
    }
    case kCmdSyncMobile:
      CustWnd::Tip("同步手机客户资料功能正在建设中！", at);
      break;
    case kCmdReceive:
      if (CustWnd::CheckRight("010117", at)) ReceiveDebts();
      break;
    case kCmdSort: {
      const int choice = CMenuMgr::GetInstance()->TrackPopupMenu({{kSortByName, "按客户名称"},
                                                                  {kSortByName + 1, "按更新日期"},
                                                                  {kSortByName + 2, "按欠款金额"}},
                                                                 QCursor::pos(), this);
      // OnMenuCommand stores the sort choice and reloads.
      if (choice) OnMenuCommand(choice);
      break;
    }
    case kCmdSettings: {
      const int choice =
          CMenuMgr::GetInstance()->TrackPopupMenu({{kSettingsVipSet, "客户类别设置"},
                                                   {kSettingsBase, "基础资料设置"},
                                                   {kSettingsSize, "尺码设置"},
                                                   {kSettingsCommType, "沟通类型设置"}},
                                                  QCursor::pos(), this);
      if (choice) OnMenuCommand(choice);
      break;
    }
    default:
      break;
  }
}

// Ranges are checked in order: sort, region maintenance, region clear, region entries, the three
// preset blocks, then the settings ids.
void CCustListDlg::OnMenuCommand(int id) {
  if (id >= kSortByName && id <= kSortByName + 2) {
    // Stores 0, 1 or 2 (name, update date, debt) in the client setting CUSTORDER before reloading.
    CUtil::SetVekClientINIVal("SYSCONFIG", "CUSTORDER", std::to_string(id - kSortByName));
    LoadList();
    return;
  }
  if (id == kRegionMaintain) {
    CBaseDataDlg dlg(this, 8);
    dlg.Run();
    return;
  }
  if (id == kRegionClear) {
    region_.clear();
    LoadList();
    return;
  }
  if (id >= kRegionFirst && id < kRegionMaintain) {
    std::vector<Row> regions = CustWnd::Rows(CCustomerBLL::GetAllBase(8));
    // The index is looked up in a fresh read; when it is past the end the region stays as it was,
    // but the list still reloads.
    const size_t i = static_cast<size_t>(id - kRegionFirst);
    if (i < regions.size()) region_ = Get(regions[i], "BaseName");
    LoadList();
    return;
  }
  for (int k = 0; k < 3; ++k) {
    if (id < kPresetFirst[k] || id > kPresetFirst[k] + 99) continue;
    if (id == kPresetFirst[k] + 99) {
      // "清空条件" clears the preset only when that same preset type is active; clearing another menu
      // leaves the active preset in place.
      if (presetType_ == 9 + k) presetType_ = 0;
    } else {
      std::vector<Row> rows = CustWnd::Rows(CCustomerBLL::GetAllBase(9 + k));
      const size_t i = static_cast<size_t>(id - kPresetFirst[k]);
      // A choice past the end of a fresh read leaves the filters as they were and does not reload.
      if (i >= rows.size()) return;
      presetType_ = 9 + k;
      presetSearchCode_ = Get(rows[i], "SearchCode");
    }
    LoadList();
    return;
  }
  switch (id) {
    case kSettingsVipSet: {
      CCustVipSet dlg(this);
      dlg.Run();
      break;
    }
    case kSettingsBase: {
      CBaseDataDlg dlg(this, 6);
      dlg.Run();
      break;
    }
    case kSettingsSize: {
      CSizeDlg dlg(this);
      dlg.Run();
      break;
    }
    case kSettingsCommType: {
      CCommTypeDlg dlg(this);
      dlg.Run();
      break;
    }
    default:
      break;
  }
}

void CCustListDlg::DeleteTicked() {
  const std::vector<int> ticked = TickedRows();
  // Works on ticked rows only; nothing is asked or deleted without ticks.
  if (ticked.empty()) {
    CustWnd::Tip("请先勾选要删除的客户！", list_);
    return;
  }
  if (!CustWnd::AskDestructive(
          "删除客户将删除客户的收款记录和定金记录,删除以后不可恢复,确认要删除选中的客户吗？", this))
    return;
  std::vector<CCustomerBLL::CustomerKey> customers;
  for (int row : ticked)
    customers.push_back({list_->GetItemText(row, kCodeCol), list_->GetItemText(row, kNameCol)});
  CCustomerBLL::DeleteCustomersResult result;
  std::string msg;
  // A negative result shows the message as an error and leaves the list untouched.
  if (CCustomerBLL::DeleteCustomers(customers, result, msg) < 0) {
    CustWnd::Say(msg, this, VEK_ICON_ERROR);
    return;
  }
  // Walks the ticked rows from the last to the first so earlier indices stay valid while rows are
  // removed. Only rows whose code appears in result.deleted leave both the list and rows_, which
  // keeps the two in step.
  for (auto it = ticked.rbegin(); it != ticked.rend(); ++it) {
    const std::string code = list_->GetItemText(*it, kCodeCol);
    if (std::find(result.deleted.begin(), result.deleted.end(), code) == result.deleted.end())
      continue;
    list_->DeleteItem(*it);
    rows_.erase(rows_.begin() + *it);
  }
  // The shared customer selection list is cleared after deletion, as Import also does after adding
  // customers.
  CVekGetSelData::ClearCustList();
  CustWnd::Say(msg, this);
}

std::vector<std::string> CCustListDlg::TickedCodes() const {
  std::vector<std::string> codes;
  for (int row : TickedRows()) codes.push_back(list_->GetItemText(row, kCodeCol));
  return codes;
}

void CCustListDlg::ChangeColumn(CCustomerBLL::CustomerColumn column, const std::string& value,
                                const std::vector<std::string>& codes) {
  std::string msg;
  // The message is shown whether the change succeeded or not; the list reloads only on success.
  const bool ok = CCustomerBLL::SetCustomersColumn(column, value, codes, msg);
  CustWnd::Tip(msg, list_);
  if (ok) LoadList();
}

void CCustListDlg::ChangeSalesperson() {
  // Codes are taken before the dialog opens, so ticks changed behind the dialog do not matter.
  const std::vector<std::string> codes = TickedCodes();
  if (codes.empty()) {
    CustWnd::Tip("请先勾选客户！", list_);
    return;
  }
  CustWnd::CFormDialog dlg(this, "修改客户所属业务员");
  auto* users = new CVekSelectWnd(&dlg);
  std::vector<std::string> rows;
  for (const Row& r : CustWnd::Rows(CCustomerBLL::GetSalespersons()))
    rows.push_back(Get(r, "ID") + "|" + Get(r, "UserName"));
  users->SetListData(rows);
  dlg.AddRow("业务员", users);
  // Keeps the dialog open until a salesperson is chosen.
  dlg.onAccept = [users] {
    if (!users->GetSelValByIndex(0).empty()) return true;
    CustWnd::Tip("请选择业务员！", users);
    return false;
  };
  if (!dlg.Run("CCustSalespersonDlg")) return;
  // Field 0 of the "ID|UserName" entry, the ID, is written as the new value.
  ChangeColumn(CCustomerBLL::CustomerColumn::kSalesperson, users->GetSelValByIndex(0), codes);
}

void CCustListDlg::ChangeRegion() {
  const std::vector<std::string> codes = TickedCodes();
  if (codes.empty()) {
    CustWnd::Tip("请先勾选客户！", list_);
    return;
  }
  CustWnd::CFormDialog dlg(this, "客户地域分类");
  auto* regions = new CVekSelectWnd(&dlg);
  std::vector<std::string> rows;
  // Entries are plain names, so field 0 written below is the region name itself.
  for (const Row& r : CustWnd::Rows(CCustomerBLL::GetAllBase(8)))
    rows.push_back(Get(r, "BaseName"));
  regions->SetListData(rows);
  dlg.AddRow("地域", regions);
  dlg.onAccept = [regions] {
    if (!regions->GetSelValByIndex(0).empty()) return true;
    CustWnd::Tip("请选择地域！", regions);
    return false;
  };
  if (!dlg.Run("CCustRegionDlg")) return;
  ChangeColumn(CCustomerBLL::CustomerColumn::kRegion, regions->GetSelValByIndex(0), codes);
}

void CCustListDlg::ChangeReferrer() {
  const std::vector<std::string> codes = TickedCodes();
  if (codes.empty()) {
    CustWnd::Tip("请先勾选客户！", list_);
    return;
  }
  CCustVipScoreSetParent dlg(this, "", codes);
  // The referrer dialog makes the change itself; the list reloads only when it reports success.
  if (dlg.Run()) LoadList();
}

void CCustListDlg::Export() {
  // Exports rows_, that is every row of the current filtered list, regardless of ticks.
  const std::string path = PickFile(this, true, "ExportFileDlg", "Excel (*.xlsx)", "客户资料.xlsx");
  if (path.empty()) return;
  std::string file = path;
  // Appends the extension when it is missing: "客户" becomes "客户.xlsx". The size check keeps substr
  // in range.
  if (file.size() < 5 || file.substr(file.size() - 5) != ".xlsx") file += ".xlsx";
  // A maximum of at least 1, because a QProgressBar with range 0 to 0 shows a busy indicator
  // instead of progress.
  progress_->setRange(0, std::max<int>(1, static_cast<int>(rows_.size())));
  progress_->setValue(0);
  progress_->setVisible(true);
  const bool ok =
      CCustomerBLL::ExportCustomersXlsx(file, rows_, [this](int n) { progress_->setValue(n); });
  progress_->setVisible(false);
  CustWnd::Tip(ok ? "导出成功！" : "导出失败！", list_);
}

void CCustListDlg::Import() {
  const std::string path = PickFile(this, false, "ImportFileDlg", "表格 (*.csv *.xlsx)", "");
  if (path.empty()) return;
  progress_->setValue(0);
  progress_->setVisible(true);
  CCustomerBLL::CustImportResult result;
  std::string msg;
  // The total is known only to the importer, so the range is set again on every progress call.
  const bool ok = CCustomerBLL::ImportCustomers(path, result, msg, [this](int n, int total) {
    progress_->setRange(0, std::max(1, total));
    progress_->setValue(n);
  });
  progress_->setVisible(false);
  if (!ok) {
    CustWnd::Say(msg, this, VEK_ICON_ERROR);
    return;
  }
  // For example, "共导入8个客户。" followed by one "第N行：reason" line for each refused row.
  std::string report = "共导入" + std::to_string(result.saved) + "个客户。";
  if (!result.refused.empty()) {
    report += "\r\n未导入" + std::to_string(result.refused.size()) + "行：";
    for (const auto& [line, why] : result.refused)
      report += "\r\n第" + std::to_string(line) + "行：" + why;
  }
  CVekGetSelData::ClearCustList();
  CustWnd::Say(report, this);
  LoadList();
}

void CCustListDlg::SendSms() {
  std::string phones;
  for (int row : TickedRows()) {
    const Row& r = rows_[row];
    // Takes the Email field, which the list shows as "手机", and falls back to Tel; rows with
    // neither are skipped.
    const std::string phone = Get(r, "Email").empty() ? Get(r, "Tel") : Get(r, "Email");
    if (phone.empty()) continue;
    phones += (phones.empty() ? "" : ",") + phone;
  }
  // With no numbers the SMS window opens empty; otherwise the comma-joined numbers are passed to
  // it.
  if (phones.empty()) {
    HostCommand(100, "FKFFDX01");
  } else {
    HostCommand(101, "FKFFDX01", phones);
  }
}

void CCustListDlg::ReceiveDebts() {
  const int row = list_->GetSelectedRow();
  // The host fields are copied so the child window talks to the same host. The customer is preset
  // by name when a row is selected, and unique_ptr deletes the window after it closes.
  std::unique_ptr<CPluginDlg> dlg(MakeFuncWindow("CCustOweMoneyDlg", 2079, 0, "收客户欠款"));
  dlg->m_pHost = m_pHost;
  dlg->m_nHostValue = m_nHostValue;
  dlg->m_strFuncCode = "FKHCZSQ";
  if (row >= 0) dlg->SetCustomer(list_->GetItemText(row, kNameCol));
  dlg->DoModal(this);
  // Reloads after the modal window closes so changed debts show.
  LoadList();
}

void CCustListDlg::OpenEditor(int row) {
  if (row < 0 || row >= list_->GetItemCount()) return;
  // Opens the editor in "Modify" mode on the row's customer code.
  HostCommand(101, "FKHGLXZ01", "Modify", list_->GetItemText(row, kCodeCol));
}
