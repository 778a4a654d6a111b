#include "customer/cust_list_dlg.h"

#include <xlsxwriter.h>

#include <QCursor>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <fstream>
#include <memory>
#include <sstream>

#include "customer/base_data.h"
#include "customer/base_data_dlg.h"
#include "customer/communication.h"
#include "customer/cust_set_parent_dlg.h"
#include "customer/cust_vip_set_dlg.h"
#include "customer/customer_records.h"
#include "data/db_read.h"
#include "data/settings.h"
#include "data/table_field.h"
#include "frame/func_table.h"
#include "receivables/cust_owe_money_dlg.h"
#include "sync/change_files.h"
#include "sync/mob_files.h"
#include "vekcommon/sel_data.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"
#include "vekcontrol/menu_mgr.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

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
const ListColumn kListColumns[] = {
    {"客户编号", 120, "CustCode"},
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
constexpr int kAmountFirst = 6, kAmountLast = 9;
constexpr int kCodeCol = 0, kNameCol = 1;
constexpr size_t kFirstQueryRows = 1000;  // GetCustList's limit

constexpr int kRegionFirst = 8000;
constexpr int kPresetFirst[] = {8100, 8200, 8300};  // base types 9, 10, 11
constexpr int kSettingsVipSet = 8501, kSettingsBase = 8502, kSettingsSize = 8503,
              kSettingsCommType = 8504;

std::string Fmt(const char* pattern, double a, double b) {
  char buf[256];
  std::snprintf(buf, sizeof buf, pattern, a, b);
  return buf;
}

// The date N days before today, N being the preset's SearchCode up to its first "-".
std::string PresetDate(const std::string& searchCode) {
  const std::string days = searchCode.substr(0, searchCode.find('-'));
  return CUtil::COleDateTime2CString(
      CUtil::AddDays(CUtil::Now(), -static_cast<int>(CUtil::ToInt(days))), 0);
}

std::string Suffix(const std::string& searchCode) {
  const size_t dash = searchCode.find('-');
  return dash == std::string::npos ? std::string() : searchCode.substr(dash);
}

// A file the user picks through the interaction object (scripts select a file).
std::string PickFile(QWidget* owner, bool save, const std::string& name, const char* filter,
                     const std::string& suggested) {
  QFileDialog dlg(owner);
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

// ---- CSV ----

std::vector<std::string> SplitCsvLine(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      cells.push_back(CUtil::Trim(cell));
      cell.clear();
    } else {
      cell += c;
    }
  }
  cells.push_back(CUtil::Trim(cell));
  return cells;
}

// Lines of a CSV text; a quoted cell may hold line breaks. Each with its first line number.
std::vector<std::pair<int, std::string>> CsvRecords(const std::string& text) {
  std::vector<std::pair<int, std::string>> out;
  std::string rec;
  bool quoted = false;
  int line = 1, start = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (c == '\n' && !quoted) {
      if (!rec.empty() && rec.back() == '\r') rec.pop_back();
      out.emplace_back(start, rec);
      rec.clear();
      start = ++line;
      continue;
    }
    if (c == '\n') ++line;
    rec += c;
  }
  if (!rec.empty()) {
    if (rec.back() == '\r') rec.pop_back();
    out.emplace_back(start, rec);
  }
  return out;
}

}  // namespace

// ---- Export and import ----

const std::vector<CustExportColumn>& CustExportColumns() {
  static const std::vector<CustExportColumn> columns = {
      {"CustName", "客户名称", -1},
      {"VipTypeName", "客户类别", -1},
      {"VipCard", "卡号", -1},
      {"CustName", "联系人", -1},
      {"Tel", "联系电话", -1},
      {"Email", "手机", -1},
      {"Fax", "传真号码", -1},
      {"QQ", "QQ号码", -1},
      {"Addr", "联系地址", -1},
      {"PostCode", "邮政编码", -1},
      {"Remark", "备注", -1},
      {"InitAmount", "初始欠款", 8},
      {"InitScore", "初始积分", 8},
      {"TotalCurAmount", "当前欠款", 8},
      {"TotalBalanceAmount", "预收款", 8},
      {"CurScore", "当前积分", 8},
      {"UserName", "业务员", -1},
  };
  return columns;
}

bool ExportCustomersXlsx(const std::string& path, const std::vector<Row>& rows,
                         const std::function<void(int)>& progress) {
  lxw_workbook* book = workbook_new(path.c_str());
  if (!book) return false;
  lxw_worksheet* sheet = workbook_add_worksheet(book, "客户资料");
  lxw_format* title = workbook_add_format(book);
  format_set_bold(title);
  lxw_format* amount = workbook_add_format(book);
  format_set_num_format(amount, "0.00");
  const auto& columns = CustExportColumns();
  for (size_t c = 0; c < columns.size(); ++c) {
    worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), columns[c].title, title);
    worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                         columns[c].format == 8 ? 12 : 16, nullptr);
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    const lxw_row_t at = static_cast<lxw_row_t>(r + 1);
    for (size_t c = 0; c < columns.size(); ++c) {
      const std::string value = Get(rows[r], columns[c].field);
      if (columns[c].format == 8) {
        worksheet_write_number(sheet, at, static_cast<lxw_col_t>(c),
                               CUtil::RoundAs(CUtil::ToDouble(value), 2), amount);
      } else if (!value.empty()) {
        worksheet_write_string(sheet, at, static_cast<lxw_col_t>(c), value.c_str(), nullptr);
      }
    }
    if (progress) progress(static_cast<int>(r + 1));
  }
  return workbook_close(book) == LXW_NO_ERROR;
}

bool ImportCustomersCsv(const std::string& path, CustImportResult& result, std::string& msg,
                        const std::function<void(int, int)>& progress) {
  result = CustImportResult();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    msg = "无法读取文件！";
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  auto records = CsvRecords(text);
  const auto& columns = CustExportColumns();
  enum {
    kName = 0,
    kType,
    kCard,
    kContact,
    kTel,
    kMobile,
    kFax,
    kQQ,
    kAddr,
    kPost,
    kRemark,
    kInit,
    kInitScore,
    kOwed,
    kPrepaid,
    kScore,
    kSales
  };
  if (!records.empty()) {
    const auto first = SplitCsvLine(records.front().second);
    if (!first.empty() && first[0] == columns[0].title) records.erase(records.begin());
  }

  const std::string defaultLevel = CCustomerBLL::GetDefaultLevelName();
  std::vector<Row> levels = CustWnd::Rows(CCustomerBLL::GetCustLevels());
  std::vector<Row> users = CustWnd::Rows(CCustomerBLL::GetSalespersons());
  try {
    DbTransaction tx(Db());
    int done = 0;
    for (const auto& [line, record] : records) {
      if (progress) progress(++done, static_cast<int>(records.size()));
      if (CUtil::Trim(record).empty()) continue;
      std::vector<std::string> cells = SplitCsvLine(record);
      cells.resize(std::max(cells.size(), columns.size()));
      auto refuse = [&, l = line](const std::string& why) { result.refused.emplace_back(l, why); };
      const std::string name = cells[kName];
      if (name.empty()) {
        refuse("客户名称为空");
        continue;
      }
      std::string level = cells[kType].empty() ? defaultLevel : cells[kType];
      if (std::none_of(levels.begin(), levels.end(),
                       [&](const Row& r) { return Get(r, "LevelName") == level; })) {
        refuse("客户类别[" + level + "]不存在");
        continue;
      }
      std::string userId = "0";
      if (!cells[kSales].empty()) {
        auto it = std::find_if(users.begin(), users.end(),
                               [&](const Row& r) { return Get(r, "UserName") == cells[kSales]; });
        if (it == users.end()) {
          refuse("业务员[" + cells[kSales] + "]不存在");
          continue;
        }
        userId = Get(*it, "ID");
      }
      std::string tel = cells[kTel];
      tel.erase(std::remove(tel.begin(), tel.end(), '-'), tel.end());
      if (CCustomerBLL::CountCustByPhone(tel, cells[kMobile], "") > 0) {
        refuse("客户电话或手机已存在！");
        continue;
      }
      std::vector<std::string> f(CCustomerBLL::kCustFieldCount);
      f[CCustomerBLL::kCustName] = name;
      f[CCustomerBLL::kCustAddr] = cells[kAddr];
      f[CCustomerBLL::kCustTel] = tel;
      f[CCustomerBLL::kCustFax] = cells[kFax];
      f[CCustomerBLL::kCustPostCode] = cells[kPost];
      f[CCustomerBLL::kCustVipCard] = cells[kCard];
      f[CCustomerBLL::kCustTypeName] = level;
      f[CCustomerBLL::kCustInitAmount] =
          cells[kInit].empty() ? "0.0" : CUtil::GetFormatString(CUtil::ToDouble(cells[kInit]), 2);
      f[CCustomerBLL::kCustRemark] = cells[kRemark];
      f[CCustomerBLL::kCustDiscount] = "100.0";
      f[CCustomerBLL::kCustPhotoFlag] = "1";
      f[CCustomerBLL::kCustSex] = "0";
      f[CCustomerBLL::kCustBirthDay] = "1980-01-01";
      f[CCustomerBLL::kCustQQ] = cells[kQQ];
      f[CCustomerBLL::kCustMobile] = cells[kMobile];
      f[CCustomerBLL::kCustUserID] = userId;
      f.back() = "";
      std::string code, why;
      if (CCustomerBLL::SaveCustomer(code, why, f) != 1) {
        // A taken name writes nothing and is refused; any other failure ends the import.
        if (why.find("已存在") == std::string::npos) {
          msg = why;
          return false;
        }
        refuse(why);
        continue;
      }
      ++result.saved;
      const bool clientUpdate = CUtil::GetMemoryValue("_CLIENT_UPDATE") == "1";
      const bool branch = CUtil::GetMemoryValue("_ISCLIENT") == "1";
      Db().AfterCommit([code, clientUpdate, branch] {
        if (!clientUpdate) CVekDataCommon::MakeCustFile(code);
        if (!branch) CVekDataCommon::MakeMobCustFile(code);
      });
    }
    tx.Commit();
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string("CCustListDlg::Import:Error +") + e.what(), 1, true);
    msg = "导入客户失败！";
    return false;
  }
  CVekGetSelData::ClearCustList();
  return true;
}

// ---- The window ----

CCustListDlg::CCustListDlg(int) : CPluginDlg(2002, "客户列表") {}

bool CCustListDlg::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  toolbar_ = new CVekToolBar(this);
  toolbar_->AddItem(kCmdNew, "新客户", "", "新增客户");
  toolbar_->AddItem(kCmdSearch, "查询", "", "查询");
  toolbar_->AddItem(kCmdImport, "导入", "", "导入客户");
  toolbar_->AddItem(kCmdExport, "导出", "", "导出客户");
  toolbar_->AddItem(kCmdExpress, "快递单", "", "给选中的客户打印快递单");
  toolbar_->AddItem(kCmdSms, "发短信", "", "发短信");
  toolbar_->AddItem(kCmdComm, "沟通管理", "", "客户沟通管理");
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
  layout->addWidget(toolbar_);

  auto* filters = new QHBoxLayout;
  search_ = new CVekEdit(this);
  search_->SetTipText("名称、电话等模糊查询");
  search_->setMinimumWidth(200);
  search_->onEnter = [this] { OnToolCommand(kCmdSearch); };
  filters->addWidget(search_);
  categories_ = new CVekSelectWnd(this);
  categories_->SetListMulSel(true);
  categories_->setMinimumWidth(160);
  categories_->setToolTip(QString::fromUtf8("客户类别"));
  filters->addWidget(categories_);
  auto addMenuButton = [&](const char* caption, std::function<void(QPushButton*)> click) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    connect(b, &QPushButton::clicked, this, [b, click] { click(b); });
    filters->addWidget(b);
  };
  auto track = [this](QPushButton* b, const std::vector<VekMenuItem>& items) {
    const int id = CMenuMgr::GetInstance()->TrackPopupMenu(
        items, b->mapToGlobal(QPoint(0, b->height())), this);
    if (id) OnMenuCommand(id);
  };
  addMenuButton("地域", [this, track](QPushButton* b) {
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
  for (int k = 0; k < 3; ++k) {
    addMenuButton(presetCaptions[k], [this, track, k](QPushButton* b) {
      std::vector<Row> rows;
      track(b, PresetMenu(9 + k, kPresetFirst[k], rows));
    });
  }
  filterInfo_ = new CVekStatic(this);
  filters->addWidget(filterInfo_, 1);
  layout->addLayout(filters);

  auto* body = new QHBoxLayout;
  list_ = new CVekListCtrl(this);
  list_->Create(this, 2100);
  list_->SetCheckboxStyle(true);
  int col = 0;
  for (const ListColumn& c : kListColumns) {
    const bool amount = col >= kAmountFirst && col <= kAmountLast;
    list_->InsertColumn(col++, c.caption, amount ? LVCFMT_RIGHT : LVCFMT_LEFT, c.width);
  }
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
  ClearFilters();
  LoadList();
  return true;
}

std::vector<VekMenuItem> CCustListDlg::PresetMenu(int baseType, int firstId,
                                                  std::vector<Row>& rows) {
  rows = CustWnd::Rows(CCustomerBLL::GetAllBase(baseType));
  std::vector<VekMenuItem> items;
  int i = 0;
  for (const Row& r : rows) items.emplace_back(firstId + i++, Get(r, "BaseName"));
  items.emplace_back(0, "");
  items.emplace_back(firstId + 99, "清空条件");
  return items;
}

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
  const std::string text = CUtil::Trim(search_->GetWindowTextW());
  if (!text.empty()) {
    const char* columns[] = {"a.CustName", "a.Fax",    "a.SearchCode",  "a.ContactList",
                             "a.Addr",     "a.Tel",    "a.Email",       "b.UserName",
                             "a.QQ",       "a.Remark", "a.VipTypeName", "a.VipCard"};
    std::string terms;
    for (const char* column : columns) {
      terms += std::string(terms.empty() ? "" : " or ") + column + " like ?";
      params.emplace_back("%" + text + "%");
    }
    filter += " And (" + terms + ") ";
  }
  if (!region_.empty()) {
    filter += " And a.Area=? ";
    params.emplace_back(region_);
  }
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
  const bool limited = firstQuery_;
  firstQuery_ = false;
  rows_ = CustWnd::Rows(CCustomerBLL::GetCustList(filter, params, limited));
  // Said only when the limit cut the list: a small shop sees all its customers at once.
  if (limited && rows_.size() >= kFirstQueryRows)
    CustWnd::Tip("默认只显示部分客户，要显示全部请再点一次查询。", list_);
  ShowRows();
}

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
      if (col == 12) value = value.empty() ? "" : "有";
      list_->SetItemText(row, col++, value);
    }
    owed += CUtil::ToDouble(Get(r, "InitAmount")) + CUtil::ToDouble(Get(r, "CurAmount"));
    prepaid += CUtil::ToDouble(Get(r, "InitBalAmount")) + CUtil::ToDouble(Get(r, "BalanceAmount"));
  }
  summary_->SetWindowTextW(Fmt("总欠款：%.02lf元，总余额：%.02lf元", owed, prepaid));
  std::string info;
  if (!region_.empty()) info += "地域：" + region_ + "  ";
  if (presetType_) info += "条件：" + presetSearchCode_;
  filterInfo_->SetWindowTextW(info);
  card_->SetWindowTextW("");
}

std::string CCustListDlg::SummaryText() const { return summary_->GetWindowTextW(); }
std::string CCustListDlg::CardText() const { return card_->GetWindowTextW(); }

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
  if (count == 0 && amount == 0) {
    text += "销售记录（无）\n";
  } else {
    text += "销售总数量：" + CUtil::GetFormatString(count, 2) + "\n";
    text += "销售总金额：" + CUtil::GetFormatString(amount, 2) + "\n";
  }
  text += "总欠款：" + CUtil::GetFormatString(CCustomerBLL::GetCustTotalOwe(code), 2);
  card_->SetWindowTextW(text);
}

std::vector<int> CCustListDlg::TickedRows() const {
  std::vector<int> rows;
  for (int i = 0; i < list_->GetItemCount(); ++i) {
    if (list_->GetCheckbox(i)) rows.push_back(i);
  }
  return rows;
}

int CCustListDlg::OnCommand(int nCmd, const VekCmdArg&, const VekCmdArg&, const VekCmdArg&,
                            const VekCmdArg&) {
  if (nCmd != 105 || !list_) return 0;
  const int selected = list_->GetSelectedRow();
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
    case kCmdStatement:
      CustWnd::Tip("欠款对账单功能正在建设中！", at);
      break;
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

void CCustListDlg::OnMenuCommand(int id) {
  if (id >= kSortByName && id <= kSortByName + 2) {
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
    const size_t i = static_cast<size_t>(id - kRegionFirst);
    if (i < regions.size()) region_ = Get(regions[i], "BaseName");
    LoadList();
    return;
  }
  for (int k = 0; k < 3; ++k) {
    if (id < kPresetFirst[k] || id > kPresetFirst[k] + 99) continue;
    if (id == kPresetFirst[k] + 99) {
      if (presetType_ == 9 + k) presetType_ = 0;
    } else {
      std::vector<Row> rows = CustWnd::Rows(CCustomerBLL::GetAllBase(9 + k));
      const size_t i = static_cast<size_t>(id - kPresetFirst[k]);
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
  if (ticked.empty()) {
    CustWnd::Tip("请先勾选要删除的客户！", list_);
    return;
  }
  if (!CustWnd::Ask(
          "删除客户将删除客户的收款记录和定金记录,删除以后不可恢复,确认要删除选中的客户吗？", this))
    return;
  int skipped = 0;
  std::vector<int> deleted;
  try {
    CDBAdapter& db = Db();
    DbTransaction tx(db);
    std::vector<std::string> logs;
    for (int row : ticked) {
      const std::string name = list_->GetItemText(row, kNameCol);
      const std::string code = list_->GetItemText(row, kCodeCol);
      if (CCustomerBLL::CountCustSaleLines(name) > 0) {
        ++skipped;
        continue;
      }
      logs.push_back("删除客户[" + name + "]！");
      if (!CCustomerBLL::DeleteCustomer(name, code)) throw std::runtime_error("DeleteCustomer");
      db.AfterCommit([code] { CVekDataCommon::MakeMobCustFile(code, 1); });
      deleted.push_back(row);
    }
    for (const std::string& line : logs)
      CVekDataCommon::AddLog(db, "客户列表", "客户", "删除", line, "", 0);
    tx.Commit();
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string("CCustListDlg::DeleteTicked:Error +") + e.what(), 1, true);
    CustWnd::Say("删除客户失败！", this, VEK_ICON_ERROR);
    return;
  }
  for (auto it = deleted.rbegin(); it != deleted.rend(); ++it) {
    list_->DeleteItem(*it);
    rows_.erase(rows_.begin() + *it);
  }
  CVekGetSelData::ClearCustList();
  const int count = static_cast<int>(deleted.size());
  if (skipped == 0) {
    CustWnd::Say("共删除了" + std::to_string(count) + "个客户！", this);
  } else {
    CustWnd::Say("共删除了" + std::to_string(count) + "个客户。" + std::to_string(skipped) +
                     "个客户已发生销售业务，请先删除该客户销售单。",
                 this);
  }
}

namespace {

// Writes one column of each customer in one transaction, then their change files.
bool SetCustColumn(const char* column, const std::string& value,
                   const std::vector<std::string>& codes) {
  try {
    CDBAdapter& db = Db();
    DbTransaction tx(db);
    for (const std::string& code : codes) {
      if (!CVekDataCommon::UpdateTableFieldStr("T_Customer", column, value, "CustCode", code))
        return false;
      const bool clientUpdate = CUtil::GetMemoryValue("_CLIENT_UPDATE") == "1";
      const bool branch = CUtil::GetMemoryValue("_ISCLIENT") == "1";
      db.AfterCommit([code, clientUpdate, branch] {
        if (!clientUpdate) CVekDataCommon::MakeCustFile(code);
        if (!branch) CVekDataCommon::MakeMobCustFile(code);
      });
    }
    tx.Commit();
    return true;
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string("CCustListDlg::SetCustColumn:Error +") + e.what(), 1, true);
    return false;
  }
}

}  // namespace

void CCustListDlg::ChangeSalesperson() {
  std::vector<std::string> codes;
  for (int row : TickedRows()) codes.push_back(list_->GetItemText(row, kCodeCol));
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
  dlg.onAccept = [users] {
    if (!users->GetSelValByIndex(0).empty()) return true;
    CustWnd::Tip("请选择业务员！", users);
    return false;
  };
  if (!dlg.Run("CCustSalespersonDlg")) return;
  if (SetCustColumn("UserID", users->GetSelValByIndex(0), codes)) {
    CustWnd::Tip("修改客户跟踪业务员成功！", list_);
    LoadList();
  } else {
    CustWnd::Tip("修改客户跟踪业务员失败！", list_);
  }
}

void CCustListDlg::ChangeRegion() {
  std::vector<std::string> codes;
  for (int row : TickedRows()) codes.push_back(list_->GetItemText(row, kCodeCol));
  if (codes.empty()) {
    CustWnd::Tip("请先勾选客户！", list_);
    return;
  }
  CustWnd::CFormDialog dlg(this, "客户地域分类");
  auto* regions = new CVekSelectWnd(&dlg);
  std::vector<std::string> rows;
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
  if (SetCustColumn("Area", regions->GetSelValByIndex(0), codes)) {
    CustWnd::Tip("修改客户地域成功！", list_);
    LoadList();
  } else {
    CustWnd::Tip("修改客户地域失败！", list_);
  }
}

void CCustListDlg::ChangeReferrer() {
  std::vector<std::string> codes;
  for (int row : TickedRows()) codes.push_back(list_->GetItemText(row, kCodeCol));
  if (codes.empty()) {
    CustWnd::Tip("请先勾选客户！", list_);
    return;
  }
  CCustVipScoreSetParent dlg(this, "", codes);
  if (dlg.Run()) LoadList();
}

void CCustListDlg::Export() {
  const std::string path = PickFile(this, true, "ExportFileDlg", "Excel (*.xlsx)", "客户资料.xlsx");
  if (path.empty()) return;
  std::string file = path;
  if (file.size() < 5 || file.substr(file.size() - 5) != ".xlsx") file += ".xlsx";
  progress_->setRange(0, std::max<int>(1, static_cast<int>(rows_.size())));
  progress_->setValue(0);
  progress_->setVisible(true);
  const bool ok = ExportCustomersXlsx(file, rows_, [this](int n) { progress_->setValue(n); });
  progress_->setVisible(false);
  CustWnd::Tip(ok ? "导出成功！" : "导出失败！", list_);
}

void CCustListDlg::Import() {
  const std::string path = PickFile(this, false, "ImportFileDlg", "CSV (*.csv)", "");
  if (path.empty()) return;
  progress_->setValue(0);
  progress_->setVisible(true);
  CustImportResult result;
  std::string msg;
  const bool ok = ImportCustomersCsv(path, result, msg, [this](int n, int total) {
    progress_->setRange(0, std::max(1, total));
    progress_->setValue(n);
  });
  progress_->setVisible(false);
  if (!ok) {
    CustWnd::Say(msg, this, VEK_ICON_ERROR);
    return;
  }
  std::string report = "共导入" + std::to_string(result.saved) + "个客户。";
  if (!result.refused.empty()) {
    report += "\r\n未导入" + std::to_string(result.refused.size()) + "行：";
    for (const auto& [line, why] : result.refused)
      report += "\r\n第" + std::to_string(line) + "行：" + why;
  }
  CustWnd::Say(report, this);
  LoadList();
}

void CCustListDlg::SendSms() {
  std::string phones;
  for (int row : TickedRows()) {
    const Row& r = rows_[row];
    const std::string phone = Get(r, "Email").empty() ? Get(r, "Tel") : Get(r, "Email");
    if (phone.empty()) continue;
    phones += (phones.empty() ? "" : ",") + phone;
  }
  if (phones.empty()) {
    HostCommand(100, "FKFFDX01");
  } else {
    HostCommand(101, "FKFFDX01", phones);
  }
}

void CCustListDlg::ReceiveDebts() {
  const int row = list_->GetSelectedRow();
  std::unique_ptr<CPluginDlg> dlg(MakeFuncWindow("CCustOweMoneyDlg", 2079, 0, "收客户欠款"));
  dlg->m_pHost = m_pHost;
  dlg->m_nHostValue = m_nHostValue;
  dlg->m_strFuncCode = "FKHCZSQ";
  if (auto* owe = dynamic_cast<CCustOweMoneyDlg*>(dlg.get()); owe && row >= 0)
    owe->SetCustomer(list_->GetItemText(row, kNameCol));
  dlg->DoModal(this);
  LoadList();
}

void CCustListDlg::OpenEditor(int row) {
  if (row < 0 || row >= list_->GetItemCount()) return;
  HostCommand(101, "FKHGLXZ01", "Modify", list_->GetItemText(row, kCodeCol));
}
