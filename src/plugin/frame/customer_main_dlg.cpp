/*
 * Builds the customer-management start page and routes its clicks. OnInitDialog lays out a title,
 * a search edit, a function-tile pad, a related-function pad and a related-application pad.
 * LoadFuncItems then fills the three pads from GetFuncList and GetRelApps, and ItemsOf turns their
 * JSON rows into VekItem lists. Clicks on either function pad reach OnFuncItemClick, which opens a
 * modal window or sends a host command, and for some codes passes along the search text.
 * GetFuncList reads the operator through CurrentUser each time, so which tiles are enabled follows
 * "_CURUSERID" and T_User_Privilege at the moment of loading.
 */
#include "frame/customer_main_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

#include "data/db_adapter.h"
#include "frame/func_table.h"
#include "vekcommon/json_helper.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_item_wnd.h"

// Registers the class as a function window so the loader can build it by its class name.
VEK_REGISTER_FUNC_WINDOW(CCustomerMainDlg);

namespace {

// The control ID that SetDlgItem gives the search edit, so GetDlgItem(2003) finds the edit that
// command 101 writes into.
constexpr int kSearchEditId = 2003;
// The parent code whose children fill all three pads, and the code sent with host command 107.
constexpr const char* kHomeCode = "FKHGL01";

// The current operator: its ID and administrator flag from T_User. False when the
// run-time value names nobody in T_User.
bool CurrentUser(CDBAdapter& db, int& userId, bool& isAdmin) {
  std::string id = CUtil::GetMemoryValue("_CURUSERID");
  // An unset run-time value ends here before any query runs. A value such as "999" with no T_User
  // row fails at the eof check below instead.
  if (id.empty()) return false;
  CDbQuery q = db.ExecQuery("select ID,IsAdmin from T_User where ID=?", {CUtil::ToInt(id)});
  if (q.eof()) return false;
  userId = q.getIntField("ID");
  isAdmin = q.getIntField("IsAdmin") == 1;
  return true;
}

std::vector<VekItem> ItemsOf(const Json::Value& rows, const char* captionKey, const char* codeKey,
                             const char* imageKey) {
  std::vector<VekItem> items;
  for (const Json::Value& row : rows) {
    VekItem item;
    item.caption = CJsonHelper::AsText(row, captionKey);
    item.code = CJsonHelper::AsText(row, codeKey);
    item.image = CJsonHelper::AsText(row, imageKey);
    // A row without an IsEnable column counts as enabled, so application rows, which have none,
    // are always enabled. A row with the column is enabled only when its text is non-empty: a
    // privilege code or 1 enables it, while the '' that IFNULL yields disables it.
    item.enabled = !row.isMember("IsEnable") || !CJsonHelper::AsText(row, "IsEnable").empty();
    items.push_back(item);
  }
  return items;
}

}  // namespace

// The int argument is ignored. 2000 is the resource ID that the dispatch tests expect for the
// start page.
CCustomerMainDlg::CCustomerMainDlg(int) : CPluginDlg(2000, "客户管理") {}

Json::Value CCustomerMainDlg::GetFuncList(int funcType, const std::string& parentCode) {
  Json::Value rows(Json::arrayValue);
  try {
    CDBAdapter& db = *CDBAdapter::GetInstance();
    int userId = 0;
    bool isAdmin = false;
    // Without a readable operator the caller gets an empty array, so every pad loads empty.
    if (!CurrentUser(db, userId, isAdmin)) return rows;
    // Ends with a comma so that each branch appends its own IsEnable expression and FROM clause.
    const std::string columns =
        "SELECT A.FuncName AS FuncName,A.FuncCode AS FuncCode,A.AppDllCode AS AppDllCode,"
        "A.BigIco AS BigIco,A.SmallIco AS SmallIco,A.FuncDesp AS FuncDesp,";
    const std::string where =
        " WHERE A.Status>-1 AND A.FuncType=? AND A.FuncStyle = 2 AND A.ParentCode =? "
        "ORDER BY A.SortID";
    if (isAdmin) {
      CDbQuery q =
          db.ExecQuery(columns + "1 AS IsEnable FROM V_FUNCRPRI A" + where, {funcType, parentCode});
      rows = CJsonHelper::Query2JsonArray(q.Statement());
    } else {
      // The bound values follow the placeholders in order: the join's UserID comes before the
      // WHERE clause's FuncType and ParentCode.
      CDbQuery q =
          db.ExecQuery(columns +
                           "IFNULL(B.PrivCode,'') AS IsEnable FROM V_FUNCRPRI A "
                           "LEFT JOIN T_User_Privilege B ON A.PrivCode=B.PrivCode AND B.UserID=?" +
                           where,
                       {userId, funcType, parentCode});
      rows = CJsonHelper::Query2JsonArray(q.Statement());
    }
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string("CCustomerMainDlg::GetFuncList:Error +") + e.what(), 1, true);
    // Resets the result so any exception yields an empty array, never a partial one.
    rows = Json::Value(Json::arrayValue);
  }
  return rows;
}

Json::Value CCustomerMainDlg::GetRelApps(const std::string& funcCode) {
  Json::Value rows(Json::arrayValue);
  try {
    // Keeps only applications whose AppCode appears as a RelFuncCode of funcCode, in SortID order.
    // For example, APP2 (sort 2) and APP1 (sort 1) related and APP3 not related gives [APP1,
    // APP2]. No operator check applies here.
    CDbQuery q = CDBAdapter::GetInstance()->ExecQuery(
        "SELECT A.AppName AS AppName,A.AppCode AS AppCode,A.AppDesp AS AppDesp,A.AppLogo AS "
        "AppLogo "
        "FROM S_VekApp A WHERE A.AppCode IN (SELECT RelFuncCode FROM S_RelFunc WHERE FuncCode=?) "
        "ORDER BY A.SortID",
        {funcCode});
    rows = CJsonHelper::Query2JsonArray(q.Statement());
  } catch (const std::exception& e) {
    CSuperLog::WriteLog(std::string("CCustomerMainDlg::GetRelApps:Error +") + e.what(), 1, true);
  }
  return rows;
}

bool CCustomerMainDlg::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  auto* title = new QLabel(QString::fromUtf8("客户管理"), this);
  title->setStyleSheet("QLabel{font-size:20px;font-weight:bold;color:#1a3d6d;}");
  // The pads and the search edit must exist before the click lambda and LoadFuncItems run, since
  // both use these members.
  search_ = new CVekEdit(this);
  search_->SetTipText("输入客户名称、电话查找");
  search_->setMaximumWidth(280);
  SetDlgItem(kSearchEditId, search_);
  head->addWidget(title);
  head->addStretch(1);
  head->addWidget(search_);
  layout->addLayout(head);

  tiles_ = new CVekFuncItemWnd(this);
  // Stretch factor 1 gives the tile pad all extra height.
  layout->addWidget(tiles_, 1);

  auto* relTitle = new QLabel(QString::fromUtf8("相关功能"), this);
  relTitle->setStyleSheet("QLabel{font-weight:bold;color:#444444;}");
  layout->addWidget(relTitle);
  related_ = new CVekRelFuncItemWnd(this);
  layout->addWidget(related_);

  auto* appTitle = new QLabel(QString::fromUtf8("相关应用"), this);
  appTitle->setStyleSheet("QLabel{font-weight:bold;color:#444444;}");
  layout->addWidget(appTitle);
  apps_ = new CVekItemWnd(this, 6, 1);
  layout->addWidget(apps_);

  // Both function pads share one handler that passes on only the item's code. The application pad
  // gets no handler here.
  auto click = [this](const VekItem& item, const QPoint& at) { OnFuncItemClick(item.code, at); };
  tiles_->onItemClick = click;
  related_->onItemClick = click;
  // Fills the pads before the dialog is shown. Command 110 repeats this load later.
  LoadFuncItems();
  resize(800, 560);
  return true;
}

void CCustomerMainDlg::LoadFuncItems() {
  // Each call queries again, so a right granted since the last load shows only after the next one.
  tiles_->SetItems(ItemsOf(GetFuncList(2, kHomeCode), "FuncName", "FuncCode", "BigIco"));
  related_->SetItems(ItemsOf(GetFuncList(3, kHomeCode), "FuncName", "FuncCode", "SmallIco"));
  apps_->SetItems(ItemsOf(GetRelApps(kHomeCode), "AppName", "AppCode", "AppLogo"));
}

void CCustomerMainDlg::OnFuncItemClick(const std::string& code, const QPoint& screenPos) {
  // An empty code returns before the host check, so it never raises the missing-host box.
  if (code.empty()) return;
  if (!m_pHost) {
    ShowMessageBox(" PluginMain = NULL", 0, VEK_BTN_OK, this);
    return;
  }
  if (code == "FUNITEMMORE") {
    // Packs the point as x in the low 16 bits and y in the high 16 bits, keeping only the low 16
    // bits of each. For example, (300, 200) becomes 300 | (200 << 16) = 13107500.
    int packed = (screenPos.x() & 0xFFFF) | ((screenPos.y() & 0xFFFF) << 16);
    HostCommand(107, kHomeCode, {}, packed);
    return;
  }
  if (code == "FKHCZSQ") {
    // Runs the owed-money window modally with this page's host, host value and code copied in. The
    // unique_ptr deletes it once DoModal returns, and no host command is sent.
    std::unique_ptr<CPluginDlg> dlg(MakeFuncWindow("CCustOweMoneyDlg", 2079, 0, "收客户欠款"));
    dlg->m_pHost = m_pHost;
    dlg->m_nHostValue = m_nHostValue;
    dlg->m_strFuncCode = code;
    dlg->DoModal(this);
    return;
  }
  // The service windows take the customer typed in the search box.
  const std::string typed = search_ ? CUtil::Trim(search_->GetWindowTextW()) : "";
  // Only these four codes take the text. For them with a blank box, and for every other code,
  // command 100 opens the function with no text.
  const bool takesCustomer =
      code == "FKKJL" || code == "FFWJL" || code == "FHFJL" || code == "FFXGL";
  if (takesCustomer && !typed.empty()) {
    HostCommand(101, code, typed);
    return;
  }
  HostCommand(100, code);
}

// Command 101 writes the text of p2 into the search edit, and command 110 reloads all three pads.
// Other commands are ignored, and the result is always 0. The null guards cover commands that
// arrive before OnInitDialog has created the controls.
int CCustomerMainDlg::OnCommand(int nCmd, const VekCmdArg& p2, const VekCmdArg&, const VekCmdArg&,
                                const VekCmdArg&) {
  if (nCmd == 101) {
    if (search_) search_->SetWindowTextW(p2.Text());
  } else if (nCmd == 110) {
    if (tiles_) LoadFuncItems();
  }
  return 0;
}
