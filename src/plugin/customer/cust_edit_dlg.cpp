/*
 * Edits one customer record with a photo and tabbed pages for its contacts, communication log,
 * prices, sales, points, finance, repairs, service cards and, in one edition, glasses.
 * OnInitDialog builds the toolbar, field grid, photo box and tabs, then starts with an empty
 * customer. NewCustomer and LoadCustomer fill the fields, refresh the photo, hand the customer to
 * every tab through GiveTabsCustomer and call MarkUnmodified. IsModified compares a joined
 * snapshot of the fields with savedFields_, so closing asks before dropping changes. Save writes
 * the record through CCustomerBLL, stores a newly taken photo under the customer code and sends
 * host command 105 to the list. CCustEditDlgMer adds toolbar commands that open other modules
 * through the host.
 */
#include "customer/cust_edit_dlg.h"

#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "customer/base_data.h"
#include "customer/cust_comm_dlg.h"
#include "customer/cust_contact_dlg.h"
#include "customer/cust_tabs_dlg.h"
#include "customer/cust_vip_score_dlg.h"
#include "customer/customer_records.h"
#include "customer/customer_service.h"
#include "data/db_read.h"
#include "frame/cust_base_dlg.h"
#include "frame/func_table.h"
#include "vekcommon/sel_data.h"
#include "vekcommon/super_log.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

VEK_REGISTER_FUNC_WINDOW(CCustEditDlg);
VEK_REGISTER_FUNC_WINDOW(CCustEditDlgMer);

using CustWnd::Get;
using CustWnd::Row;

namespace {

namespace fs = std::filesystem;

const char kDefaultBirthday[] = "1980-01-01";

// The photo file is the program folder, then the given folder, then the code made file-safe, with
// a .jpg extension.
std::string PhotoPath(const char* folder, const std::string& code) {
  return CUtil::GetCurrentPath() + "/" + folder + "/" + CUtil::SafeFileName(code) + ".jpg";
}

}  // namespace

CCustEditDlg::CCustEditDlg(int) : CPluginDlg(58113, "客户资料") {}
CCustEditDlg::CCustEditDlg(int resourceId, const std::string& title)
    : CPluginDlg(resourceId, title) {}

bool CCustEditDlg::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  toolbar_ = new CVekToolBar(this);
  toolbar_->AddItem(kCmdNew, "新增", "", "新增客户");
  toolbar_->AddItem(kCmdSave, "保存", "", "保存客户资料");
  toolbar_->AddItem(kCmdPrev, "上一个", "", "上一个客户");
  toolbar_->AddItem(kCmdNext, "下一个", "", "下一个客户");
  toolbar_->AddItem(kCmdDial, "拨号", "", "拨打客户手机");
  // No telephone is attached to this client: dialling stays hidden until one is.
  toolbar_->SetItemVisible(kCmdDial, false);
  AddCommands(toolbar_);
  toolbar_->onCommand = [this](int id) { OnToolCommand(id); };
  layout->addWidget(toolbar_);

  tabs_ = new CVekSSTab(this);
  auto* main = new QWidget(tabs_);
  auto* mainLayout = new QHBoxLayout(main);
  mainLayout->addLayout(BuildFields(main), 1);
  mainLayout->addLayout(BuildPhotoBox(main));
  BuildTabs(main);
  layout->addWidget(tabs_, 1);
  resize(960, 600);

  // NewCustomer runs first so every control holds defaults. A customer requested through host
  // command 101 before the controls existed is loaded afterwards, along with its tab if one was
  // named.
  NewCustomer();
  if (!pendingLoad_.empty()) {
    LoadCustomer(pendingLoad_);
    if (!pendingTab_.empty()) tabs_->SetCurPageByCaption(pendingTab_);
  }
  return true;
}

QVBoxLayout* CCustEditDlg::BuildFields(QWidget* main) {
  auto* grid = new QGridLayout;
  int cell = 0;
  // Each grid row holds two label and control pairs: cell 0 goes to row 0, columns 0 and 1; cell 1
  // to row 0, columns 2 and 3; cell 2 to row 1, columns 0 and 1.
  auto place = [&](const char* label, QWidget* control) {
    auto* l = new CVekStatic(main);
    l->SetWindowTextW(label);
    grid->addWidget(l, cell / 2, (cell % 2) * 2);
    grid->addWidget(control, cell / 2, (cell % 2) * 2 + 1);
    ++cell;
  };
  name_ = new CVekEdit(main);
  place("客户名称", name_);
  category_ = new CVekSelectWnd(main);
  std::vector<std::string> levels;
  for (const Row& r : CustWnd::Rows(CCustomerBLL::GetCustLevels()))
    levels.push_back(Get(r, "LevelName"));
  category_->SetListData(levels);
  place("客户类别", category_);
  const std::pair<const char*, CVekEdit**> edits[] = {
      {"卡号", &card_}, {"联系电话", &tel_},      {"手机", &mobile_},   {"传真号码", &fax_},
      {"QQ号码", &qq_}, {"邮政编码", &postCode_}, {"联系地址", &addr_}, {"身份证号", &personNo_}};
  // Each pair stores its new edit through the member pointer, so the loop sets card_, tel_ and the
  // rest in this display order.
  for (const auto& [label, edit] : edits) {
    *edit = new CVekEdit(main);
    place(label, *edit);
  }
  sex_ = new CVekSelectWnd(main);
  sex_->SetListData({"0|男", "1|女"});
  place("性别", sex_);
  birthday_ = new CVekDateTime(main);
  place("生日", birthday_);
  salesperson_ = new CVekSelectWnd(main);
  // The first item, value 0 with no name, stands for no salesperson; NewCustomer selects it and
  // LoadCustomer falls back to it.
  std::vector<std::string> users{"0|"};
  for (const Row& r : CustWnd::Rows(CCustomerBLL::GetSalespersons()))
    users.push_back(Get(r, "ID") + "|" + Get(r, "UserName"));
  salesperson_->SetListData(users);
  place("业务员", salesperson_);
  initAmount_ = new CVekNumberEdit(main);
  initAmount_->SetDecimals(2);
  place("初始欠款", initAmount_);
  remark_ = new CVekEdit(main);
  place("备注", remark_);
  auto* form = new QVBoxLayout;
  form->addLayout(grid);
  form->addStretch(1);
  return form;
}

QVBoxLayout* CCustEditDlg::BuildPhotoBox(QWidget* main) {
  auto* photoBox = new QVBoxLayout;
  photo_ = new CVekStatic(main);
  photo_->setFixedSize(160, 200);
  photo_->setAlignment(Qt::AlignCenter);
  photo_->setStyleSheet("QLabel{border:1px solid #c9d6e6;background:#fafafa;}");
  photo_->SetWindowTextW("照片");
  photoBox->addWidget(photo_);
  auto* take = new QPushButton(QString::fromUtf8("拍照/选择照片"), main);
  connect(take, &QPushButton::clicked, this, [this] { TakePhoto(); });
  photoBox->addWidget(take);
  auto* view = new QPushButton(QString::fromUtf8("查看照片"), main);
  connect(view, &QPushButton::clicked, this, [this] {
    // A newly taken photo takes precedence over the stored one, and nothing opens when neither
    // exists.
    const std::string path = !newPhoto_.empty() ? newPhoto_ : PhotoPath("userPicFolder", code_);
    if (!photoName_.empty() || !newPhoto_.empty()) ShowPictureDlg(path, this);
  });
  photoBox->addWidget(view);
  photoBox->addStretch(1);
  return photoBox;
}

void CCustEditDlg::BuildTabs(QWidget* main) {
  contacts_ = new CCustContactPage(tabs_);
  comm_ = new CCustCommPage(tabs_);
  price_ = new CCustPricePage(tabs_);
  sales_ = new CCustSalesPage(tabs_);
  score_ = new CCustVipScore(tabs_);
  // The finance and glasses pages are made by class name and may be null, so they are added only
  // when created; GiveTabsCustomer skips null pages.
  finance_ = CustWnd::MakeCustTabPage("CCustFinancePage", tabs_);
  repair_ = new CCustRepairPage(tabs_);
  tabs_->AddPage(kTabMain, "客户资料", main);
  tabs_->AddPage(kTabContacts, "联系人", contacts_);
  tabs_->AddPage(kTabComm, "记沟通", comm_);
  tabs_->AddPage(kTabPrice, "价格策略", price_);
  tabs_->AddPage(kTabSales, "销售记录", sales_);
  tabs_->AddPage(kTabScore, "会员积分", score_);
  if (finance_) tabs_->AddPage(kTabFinance, "财务信息", finance_);
  tabs_->AddPage(kTabRepair, "维修记录", repair_);
  service_ = new CCustServicePage(tabs_);
  tabs_->AddPage(kTabService, "服务卡/护理", service_);
  // The prescription tab belongs to the optical edition.
  if (CUtil::GetMemoryValue("_VEKSOFTVER") == "OKT") {
    glasses_ = CustWnd::MakeCustTabPage("CCustExGlasses", tabs_);
    if (glasses_) tabs_->AddPage(kTabGlasses, "配镜记录", glasses_);
  }
  // Every tab switch goes through ShowTab, which can send the user back to the main tab.
  tabs_->onCommand = [this](int id) { ShowTab(id); };
}

int CCustEditDlg::OnCommand(int nCmd, const VekCmdArg& p2, const VekCmdArg& p3, const VekCmdArg& p4,
                            const VekCmdArg&) {
  // Only command 101 with the sub-command Modify or SetSSTab is handled, and every path returns 0.
  if (nCmd != 101) return 0;
  const std::string sub = p2.Text();
  if (sub != "Modify" && sub != "SetSSTab") return 0;
  // The customer arrives as a number or as text; either becomes the code or name that LoadCustomer
  // looks up.
  const std::string id = p3.IsValue() ? std::to_string(p3.Value()) : p3.Text();
  const std::string caption = sub == "SetSSTab" ? p4.Text() : "";
  // Until OnInitDialog has built the tabs, the request is only remembered and then applied at its
  // end; a later request overwrites an earlier one.
  if (!tabs_) {
    pendingLoad_ = id;
    pendingTab_ = caption;
    return 0;
  }
  // An unknown customer leaves the window as it was, and no tab is switched.
  if (!LoadCustomer(id)) return 0;
  if (!caption.empty()) tabs_->SetCurPageByCaption(caption);
  return 0;
}

void CCustEditDlg::OnToolCommand(int id) {
  switch (id) {
    case kCmdNew:
      // Adding needs the right 010102; without it the current form stays.
      if (CustWnd::CheckRight("010102", toolbar_)) NewCustomer();
      break;
    case kCmdSave:
      Save();
      break;
    case kCmdPrev:
      Move(false);
      break;
    case kCmdNext:
      Move(true);
      break;
    case kCmdDial:
      Dial();
      break;
    default:
      // Any other id goes to OnExtraCommand, which CCustEditDlgMer overrides for its own buttons.
      OnExtraCommand(id);
      break;
  }
}

void CCustEditDlg::NewCustomer() {
  code_.clear();
  loadedName_.clear();
  photoName_.clear();
  newPhoto_.clear();
  for (CVekEdit* e : {name_, card_, tel_, mobile_, fax_, qq_, addr_, postCode_, personNo_, remark_})
    e->SetWindowTextW("");
  // The category defaults to the default level name, sex to value 0, the birthday to
  // kDefaultBirthday and the salesperson to none. The opening amount can be edited only for a new
  // customer.
  category_->SetSelItemByVal(CCustomerBLL::GetDefaultLevelName());
  sex_->SetSelItemByVal("0");
  birthday_->SetTimeText(kDefaultBirthday);
  salesperson_->SetSelItemByVal("0");
  initAmount_->SetDouble(0, 2);
  initAmount_->setEnabled(true);
  ShowPhoto();
  tabs_->SetCurPage(kTabMain);
  // With code_ empty, every tab receives an empty code and name.
  GiveTabsCustomer();
  MarkUnmodified();
}

bool CCustEditDlg::LoadCustomer(const std::string& codeOrName) {
  if (codeOrName.empty()) return false;
  // Matches either the code or the name, skips deleted customers, and takes at most one row.
  std::vector<Row> rows = CustWnd::Rows(
      CCustomerBLL::GetCustRows(" And (CustCode=? or CustName=?) And IsDelete<>1 limit 1",
                                {codeOrName, codeOrName}),
      1);
  if (rows.empty()) return false;
  const Row& r = rows[0];
  code_ = Get(r, "CustCode");
  loadedName_ = Get(r, "CustName");
  photoName_ = Get(r, "CustPhotoName");
  newPhoto_.clear();
  name_->SetWindowTextW(loadedName_);
  // A category that is not in the list is still shown as text, and GatherRecord saves that text.
  if (!category_->SetSelItemByVal(Get(r, "VipTypeName")))
    category_->SetWindowTextW(Get(r, "VipTypeName"));
  card_->SetWindowTextW(Get(r, "VipCard"));
  tel_->SetWindowTextW(Get(r, "Tel"));
  // The mobile edit is filled from the Email column.
  mobile_->SetWindowTextW(Get(r, "Email"));
  fax_->SetWindowTextW(Get(r, "Fax"));
  qq_->SetWindowTextW(Get(r, "QQ"));
  addr_->SetWindowTextW(Get(r, "Addr"));
  postCode_->SetWindowTextW(Get(r, "PostCode"));
  personNo_->SetWindowTextW(Get(r, "PersonNo"));
  remark_->SetWindowTextW(Get(r, "Remark"));
  sex_->SetSelItemByVal(Get(r, "Sex").empty() ? "0" : Get(r, "Sex"));
  // An empty or unparsable birthday falls back to kDefaultBirthday, and an unknown salesperson ID
  // falls back to none.
  if (!birthday_->SetTimeText(Get(r, "BirthDay"))) birthday_->SetTimeText(kDefaultBirthday);
  if (!salesperson_->SetSelItemByVal(Get(r, "UserID"))) salesperson_->SetSelItemByVal("0");
  initAmount_->SetDouble(CUtil::ToDouble(Get(r, "InitAmount")), 2);
  // The opening amount changes through the opening-balance window once the customer exists.
  initAmount_->setEnabled(false);
  ShowPhoto();
  GiveTabsCustomer();
  MarkUnmodified();
  return true;
}

std::string CCustEditDlg::FieldsText() const {
  // Before the controls are built, the snapshot is empty.
  if (!name_) return "";
  std::string text;
  for (const CVekEdit* e : {name_, card_, tel_, mobile_, fax_, qq_, addr_, postCode_, personNo_,
                            remark_})
    text += e->GetWindowTextW() + '\x1f';
  for (const std::string& part :
       {category_->GetWindowTextW(), sex_->GetSelValByIndex(0), birthday_->GetTimeText(),
        salesperson_->GetSelValByIndex(0), initAmount_->GetWindowTextW(), newPhoto_})
    text += part + '\x1f';
  return text;
}

bool CCustEditDlg::IsModified() const { return FieldsText() != savedFields_; }

bool CCustEditDlg::ConfirmClose() {
  if (!IsModified()) return true;
  // Declining keeps the window open with focus on the name.
  if (!CustWnd::AskDestructive("客户资料已修改，尚未保存，是否放弃修改？", this)) {
    name_->setFocus();
    return false;
  }
  MarkUnmodified();  // dropped: the next close does not ask again
  return true;
}

void CCustEditDlg::closeEvent(QCloseEvent* e) {
  // Both the close event and reject go through ConfirmClose, so both ways of closing ask before
  // unsaved changes are lost.
  if (!ConfirmClose()) {
    e->ignore();
    return;
  }
  CPluginDlg::closeEvent(e);
}

void CCustEditDlg::reject() {
  if (ConfirmClose()) CPluginDlg::reject();
}

void CCustEditDlg::GiveTabsCustomer() {
  for (CustWnd::CCustTabPage* page : std::initializer_list<CustWnd::CCustTabPage*>{
           contacts_, comm_, price_, sales_, score_, finance_, repair_, glasses_, service_}) {
    // The name is passed only together with a code, so a new customer never hands its unsaved name
    // to the tabs.
    if (page) page->SetCustomer(code_, code_.empty() ? "" : loadedName_);
  }
}

void CCustEditDlg::ShowPhoto() {
  const std::string path = !newPhoto_.empty() ? newPhoto_ : PhotoPath("userPicFolder", code_);
  std::error_code ec;
  // A pending photo is shown whenever its file exists, and the stored photo only when the customer
  // has both a photo name and a code; otherwise the placeholder text returns.
  if ((!newPhoto_.empty() || (!photoName_.empty() && !code_.empty())) && fs::exists(path, ec)) {
    photo_->SetImage(path);
  } else {
    photo_->SetImage("");
    photo_->SetWindowTextW("照片");
  }
}

bool CCustEditDlg::TakePhoto() {
  const std::string folder = CUtil::GetCurrentPath() + "/userPicFolder";
  // The folder is created if missing, and every capture is written to the same temporary file,
  // which the next capture replaces.
  CUtil::DirIsExist(folder, true);
  const std::string path = folder + "/capture_tmp.jpg";
  if (!ShowCameraDlg(path, this)) return false;
  newPhoto_ = path;
  ShowPhoto();
  return true;
}

bool CCustEditDlg::StorePhoto() {
  // The picture may be any image file, whatever its name says.
  QImageReader reader(ToQ(newPhoto_));
  reader.setDecideFormatFromContent(true);
  const QImage image = reader.read();
  if (image.isNull()) return false;
  // The photo is written as JPG to both folders under the customer code. If either save fails,
  // false is returned and newPhoto_ and the temporary file are kept, so a later Save tries again.
  for (const char* folder : {"userPicFolder", "userPicFolderUp"}) {
    CUtil::DirIsExist(CUtil::GetCurrentPath() + "/" + folder, true);
    if (!image.save(ToQ(PhotoPath(folder, code_)), "JPG")) return false;
  }
  std::error_code ec;
  fs::remove(newPhoto_, ec);
  newPhoto_.clear();
  return true;
}

CCustomerBLL::CustomerRecord CCustEditDlg::GatherRecord(const std::string& name,
                                                        const std::string& code) const {
  CCustomerBLL::CustomerRecord r;
  r.code = code;
  r.name = name;
  r.addr = CUtil::Trim(addr_->GetWindowTextW());
  r.tel = CUtil::Trim(tel_->GetWindowTextW());
  // Dashes are removed from the phone, so "010-1234" becomes "0101234".
  r.tel.erase(std::remove(r.tel.begin(), r.tel.end(), '-'), r.tel.end());
  r.fax = CUtil::Trim(fax_->GetWindowTextW());
  r.postCode = CUtil::Trim(postCode_->GetWindowTextW());
  r.vipCard = CUtil::Trim(card_->GetWindowTextW());
  r.typeName = category_->GetWindowTextW();
  r.initAmount = initAmount_->GetDouble();
  r.remark = CUtil::Trim(remark_->GetWindowTextW());
  // The discount is always 100 and photoFlag always 1; hasPhoto is set when a photo is pending or
  // already stored.
  r.discount = 100;
  r.photoFlag = 1;
  r.hasPhoto = !newPhoto_.empty() || !photoName_.empty();
  r.personNo = CUtil::Trim(personNo_->GetWindowTextW());
  r.sex = static_cast<int>(CUtil::ToInt(sex_->GetSelValByIndex(0)));
  r.birthday = birthday_->GetTimeText();
  r.qq = CUtil::Trim(qq_->GetWindowTextW());
  r.mobile = CUtil::Trim(mobile_->GetWindowTextW());
  r.userID = CUtil::ToInt(salesperson_->GetSelValByIndex(0));
  return r;
}

bool CCustEditDlg::Save() {
  std::string name = CUtil::Trim(name_->GetWindowTextW());
  if (name.empty()) {
    ShowPopupTips("请输入会员姓名！", name_);
    return false;
  }
  std::string code = code_;
  // Renaming a loaded customer asks whether to add a new one. Yes clears the code so the save
  // creates a new record; no keeps the code and renames the customer.
  if (!loadedName_.empty() && name != loadedName_) {
    if (CustWnd::Ask(
            "该客户原名称为[" + loadedName_ +
                "],现名称已改变，您是否要新增客户？\r\n\r\n[新增]请点“是”，[确认修改]请点“否”",
            this))
      code.clear();  // a new customer; the loaded one stays as it is
  }
  // Changing an existing customer needs the right 010204; adding a new one has no right check
  // here.
  if (!code.empty() && !CustWnd::CheckRight("010204", toolbar_)) return false;
  std::string proposed = name, question;
  // A return of -1 means the name clashes: proposed then holds another name and question holds the
  // prompt, and accepting replaces the typed name with the proposed one.
  if (CCustomerBLL::MakeUniqueCustName(code, proposed, question) == -1) {
    if (!CustWnd::Ask(question, this)) {
      name_->setFocus();
      return false;
    }
    name = proposed;
    name_->SetWindowTextW(name);
  }

  CCustomerBLL::CustomerSaveResult saved;
  if (!CCustomerBLL::SaveCustomerWithCard(GatherRecord(name, code), saved)) {
    // A phone clash is shown at the phone edit. When the owner's code is known, the user may open
    // that customer through host command 101 with Modify.
    if (saved.field == CCustomerBLL::CustomerSaveResult::kPhone) {
      CustWnd::Tip(saved.msg, tel_);
      if (!saved.clashCode.empty() &&
          ShowMessageBox(saved.msg + "\r\n\r\n该号码已是客户[" + saved.clashName +
                             "]的号码，是否打开该客户？",
                         VEK_ICON_QUESTION, VEK_BTN_YESNO_DEFNO, this) == 1)
        HostCommand(101, "FKHGLXZ01", "Modify", saved.clashCode);
    } else {
      CustWnd::Say(saved.msg, this, VEK_ICON_WARNING);
    }
    return false;
  }
  // From here the window holds the saved customer, so later saves change it instead of adding
  // another.
  code_ = saved.custCode;
  loadedName_ = name;
  if (!newPhoto_.empty()) {
    // A failed photo store does not undo the saved record; only a tip is shown.
    if (StorePhoto()) {
      photoName_ = code_;
    } else {
      CustWnd::Tip("照片保存失败！", photo_);
    }
  }
  MarkUnmodified();
  CustWnd::Tip("客户资料保存成功", toolbar_);
  CVekGetSelData::ClearCustList();
  initAmount_->setEnabled(false);
  ShowPhoto();
  GiveTabsCustomer();
  // Host command 105 goes to the customer list after every successful save.
  HostCommand(105, "FKHGLLB01");
  return true;
}

bool CCustEditDlg::Move(bool next) {
  // Navigation follows the T_Customer ID of the loaded name and is limited to undeleted customers
  // of CustType 1.
  const int64_t id = code_.empty() ? 0 : CCustomerBLL::GetCustID(loadedName_);
  const std::string sql = next ? "select CustCode from T_Customer where CustType=1 and IsDelete<>1 "
                                 "and ID>? order by ID asc limit 1"
                               : "select CustCode from T_Customer where CustType=1 and IsDelete<>1 "
                                 "and ID<? order by ID desc limit 1";
  // With no customer loaded, next searches ID>0 and finds the first customer, while previous
  // searches ID<INT64_MAX and finds the last.
  const std::string found =
      Db().ExecForScalarStr(sql, {static_cast<long long>(code_.empty() && !next ? INT64_MAX : id)});
  // An empty result, past either end, keeps the current customer.
  if (found.empty()) {
    CustWnd::Tip("没有了！", toolbar_);
    return false;
  }
  return LoadCustomer(found);
}

void CCustEditDlg::Dial() {
  const std::string mobile = CUtil::Trim(mobile_->GetWindowTextW());
  if (mobile.empty()) {
    CustWnd::Tip("手机号码为空！", mobile_);
    return;
  }
  // Confirming only writes a log line with the file-safe customer code.
  if (CustWnd::Ask("您确定拨打：" + mobile + "吗？请先拿起听筒并点“是”确认拨出。", this))
    CSuperLog::WriteLog("CCustEditDlg::Dial:" + CUtil::SafeFileName(code_), 3, true);
}

bool CCustEditDlg::ShowTab(int tab) {
  // Switching back to the main tab below comes here again.
  if (switching_) return true;
  // The guard clears switching_ on every return, including the early returns through back.
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(switching_);
  auto back = [this] {
    tabs_->SetCurPage(kTabMain);
    return false;
  };
  if (tab == kTabMain) {
    tabs_->SetCurPage(kTabMain);
    return true;
  }
  // Every tab except the main one needs a saved customer. Sales records also need the right 010106
  // and glasses the right 010118, and any refusal returns to the main tab.
  if (code_.empty()) {
    CustWnd::Tip("请先保存客户资料！", tabs_);
    return back();
  }
  if (tab == kTabSales && !CustWnd::CheckRight("010106", tabs_)) return back();
  if (tab == kTabGlasses && !CustWnd::CheckRight("010118", tabs_)) return back();
  tabs_->SetCurPage(tab);
  return true;
}

// ---- CCustEditDlgMer ----

CCustEditDlgMer::CCustEditDlgMer(int) : CCustEditDlg(2044, "商户客户资料") {}

// Each host-module command is shown only when the host answers the command it would send: 106 for
// the four pages and 112 for the statement.
void CCustEditDlgMer::AddCommands(CVekToolBar* bar) {
  bar->AddItem(0, "");
  bar->AddItem(kCmdMerData, "客户资料", "", "客户资料");
  bar->AddItem(kCmdMerRepair, "维修记录", "", "客户维修记录");
  bar->AddItem(kCmdMerScore, "客户积分", "", "客户积分");
  bar->AddItem(kCmdMerFinance, "财务信息", "", "客户财务信息");
  bar->AddItem(kCmdMerStatement, "对账单", "", "客户对账单");
  // These pages and the statement belong to the suite's other modules, reached through the host.
  for (int id : {kCmdMerData, kCmdMerRepair, kCmdMerScore, kCmdMerFinance})
    bar->SetItemVisible(id, HostAnswers(106));
  bar->SetItemVisible(kCmdMerStatement, HostAnswers(112));
}

// The four pages are opened by customer code with their own function codes; the statement is
// opened by the loaded name.
void CCustEditDlgMer::OnExtraCommand(int id) {
  switch (id) {
    case kCmdMerData:
      HostCommand(106, "010103", CustCode());
      break;
    case kCmdMerRepair:
      HostCommand(106, "010109", CustCode());
      break;
    case kCmdMerScore:
      HostCommand(106, "010110", CustCode());
      break;
    case kCmdMerFinance:
      HostCommand(106, "010112", CustCode());
      break;
    case kCmdMerStatement:
      HostCommand(112, "FHKDZD01", LoadedName());
      break;
    default:
      break;
  }
}
