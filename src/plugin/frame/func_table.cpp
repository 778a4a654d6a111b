/*
 * Holds the fixed list of function codes, each with its window class, resource id, mode, title and
 * modal flag, and a process-wide registry that maps class names to window factories. FindFuncRow
 * scans the list in order for an exact match. PosClassName picks the till class from configuration
 * and from which till classes are registered. MakeFuncWindow builds a window from the registry,
 * falls back to the placeholder when it has no factory or the factory returns null, and then
 * stamps the class name. Areas must register before MakeFuncWindow is called, or they get the
 * placeholder.
 */
#include "frame/func_table.h"

#include "frame/named_registry.h"
#include "frame/placeholder_dlg.h"
#include "vekcommon/util.h"

namespace {

// Order matters because lookup returns the first match: the empty-code row and "FKHGL01" both
// resolve to the start page, and the two offer classes each appear twice, sharing one resource id
// and differing only in mode 1 or 2.
const std::vector<FuncRow> kTable = {
    {"", "CCustomerMainDlg", 2000, 0, "客户管理", false},
    {"FKHGL01", "CCustomerMainDlg", 2000, 0, "客户管理", false},
    {"FKHGLXZ01", "CCustEditDlg", 58113, 0, "客户资料", false},
    {"FKHGLXZ02", "CCustEditDlgMer", 2044, 0, "商户客户资料", false},
    {"FKHGLLB01", "CCustListDlg", 2002, 0, "客户列表", false},
    {"FKFFDX01", "CCustCareCenterSMSDlg", 2007, 0, "短信群发", false},
    {"FKHXSD03", "CSaleTouchScPosBill", 2095, 0, "收银台", false},
    {"FKHXSD02", "CSaleBillDlg", 2014, 0, "销售单", false},
    {"FKHXSL01", "CSaleListDlg", 2033, 0, "销售列表", false},
    {"FDXD01", "CDelegateBillDlg", 2016, 0, "代销单", false},
    {"FKHDD01", "COrderEditDlg", 2067, 0, "销售订单", false},
    {"FKHDDLB01", "COrderListDlg", 2068, 0, "销售订单列表", false},
    {"FKKJL", "CCustNewCardList", 2051, 0, "服务卡开卡记录", false},
    {"FHFJL", "CCallBackListDlg", 2046, 0, "回访记录", false},
    {"FFWXM", "CServicesListDlg", 2047, 0, "服务项目", false},
    {"FFWJL", "CCSRecordListDlg", 2045, 0, "护理记录", false},
    {"FKHYY", "CCustAppointmentDlg", 2065, 0, "客户预约", false},
    {"FKHBJ01", "CSaleOfferBill", 2075, 1, "报价单", false},
    {"FKHBJLB01", "CSaleOfferBillList", 2076, 1, "报价单列表", false},
    {"FKHBJ02", "CSaleOfferBill", 2075, 2, "询价单", false},
    {"FKHBJLB02", "CSaleOfferBillList", 2076, 2, "询价单列表", false},
    {"FYSK01", "CVekRecListDlg", 2077, 0, "收款记录", false},
    {"FHYK01", "CVipCardDlg", 2080, 0, "会员卡", false},
    {"FHYKKJL", "CCustCardListDlg", 2088, 0, "会员开卡记录", false},
    {"FHYXFJL", "CCustCardUsedListDlg", 2087, 0, "会员消费记录", false},
    {"FHYKK", "CVipCardNewDlg", 2089, 0, "会员开卡", true},
    {"FKHGTGL", "CCustCareCenterComunicateDlg", 2094, 0, "客户沟通管理", false},
    {"FFXGL", "CProdRepairDlg", 2069, 0, "返修记录", false},
    // The ledger self-check, opened from the host's 系统 menu.
    {"FZMZJ", "CLedgerCheckDlg", 2099, 0, "账目自检", false},
};

// A function-local static is built on first use, so registrations made by static initialisers in
// other translation units work whatever order those units initialise in.
NamedRegistry<FuncWindowFactory>& Classes() {
  static NamedRegistry<FuncWindowFactory> registry;
  return registry;
}

}  // namespace

const std::vector<FuncRow>& FuncTable() { return kTable; }

const FuncRow* FindFuncRow(const std::string& code, bool allowEmpty) {
  for (const FuncRow& row : kTable) {
    // An empty first character marks the empty alias; with allowEmpty false, looking up "" returns
    // null instead of the start page row.
    if (!allowEmpty && row.code[0] == '\0') continue;
    if (code == row.code) return &row;
  }
  return nullptr;
}

// Example: edition "QAZ" with nothing configured gives touch "0", so "CSalePosBill"; any other
// edition defaults to "1". With "1", the touch class wins when it is registered or when neither
// till class is, and the placeholder then carries the touch class name.
std::string PosClassName() {
  std::string edition = CUtil::GetMemoryValue("_VEKSOFTVER");
  std::string touch =
      CUtil::GetVekClientINIVal("SYSCONFIG", "USETOUCHSCPOS", edition == "QAZ" ? "0" : "1");
  // A build without the touch-screen till opens the keyboard till instead.
  if (touch == "1" && (IsFuncWindowRegistered("CSaleTouchScPosBill") ||
                       !IsFuncWindowRegistered("CSalePosBill")))
    return "CSaleTouchScPosBill";
  // Also reached whenever the configured value is anything other than "1", such as "0" or "yes".
  return "CSalePosBill";
}

// The id is derived from the chosen class so the two never disagree; each call re-reads the
// configuration through PosClassName.
int PosResourceId() { return PosClassName() == "CSaleTouchScPosBill" ? 2095 : 2040; }

bool RegisterFuncWindow(const std::string& className, FuncWindowFactory factory) {
  return Classes().Add(className, std::move(factory));
}

bool IsFuncWindowRegistered(const std::string& className) {
  return static_cast<bool>(Classes().Find(className));
}

CPluginDlg* MakeFuncWindow(const std::string& className, int resourceId, int mode,
                           const std::string& title) {
  // Find gives an empty std::function for an unknown name, which tests false here.
  const FuncWindowFactory factory = Classes().Find(className);
  // The factory receives only the mode, so resourceId and title reach only the placeholder; a
  // registered class must set its own through its constructor.
  CPluginDlg* dlg = factory ? factory(mode) : nullptr;
  // A newly allocated window is returned to the caller in every case, so the result is never null.
  if (!dlg) dlg = new CFuncPlaceholderDlg(resourceId, title);
  dlg->SetClassName(className);
  return dlg;
}
