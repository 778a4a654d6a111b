/*
 * Builds the card-issue dialog: a member column, a card column and a package-item box that is
 * shown only when the chosen kind has the package bit. LoadMember fills the member fields from a
 * chosen member or one matched by name, and records that member in loaded_. ReadInput starts from
 * loaded_ and overlays the typed values. Save checks the issue right, reads the input and repeats
 * CheckCardIssue until it passes, keeping each answer by question. It then may ask for a password,
 * calls IssueMemberCard and closes on success. SetMember and SetCardNo may run before
 * OnInitDialog; they store presets that OnInitDialog applies once the widgets exist.
 */
#include "cards/vip_card_new_dlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "cards/card_wnd.h"
#include "cards/vip_card_psw_dlg.h"
#include "customer/base_data.h"
#include "data/db_read.h"
#include "frame/cust_base_dlg.h"
#include "frame/func_table.h"
#include "member/card_lists.h"
#include "member/member_points.h"
#include "member/vip_card_issue.h"
#include "vekcommon/sel_data.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

VEK_REGISTER_FUNC_WINDOW(CVipCardNewDlg);

using namespace CVekDataCommon;
using CustWnd::Get;

namespace {

// Checked by Save on every attempt.
const char kIssueRight[] = "010120";

// The kinds alone, for a shop without card products: "|name||kind bits".
std::vector<std::string> KindRows() {
  // Card products, when there are any, are used as they come. In a fallback row, value 1 is the
  // name and value 3 is the kind bits, and ShowKind, ProposeMoney and ReadInput read those
  // indexes.
  std::vector<std::string> rows = CardProducts();
  if (!rows.empty()) return rows;
  for (int kind : {kStoredValueCard, kCountCard, kPeriodCard, kPackageCard})
    rows.push_back("|" + VipCardKindName(kind) + "||" + std::to_string(kind));
  return rows;
}

}  // namespace

// The mode argument is ignored.
CVipCardNewDlg::CVipCardNewDlg(int) : CPluginDlg(2089, "会员开卡") {}

void CVipCardNewDlg::SetMember(const std::string& custCode) {
  presetMember_ = custCode;
  // Before OnInitDialog, name_ is still null, so only the preset is kept; OnInitDialog loads it as
  // its last step.
  if (name_) LoadMember(custCode);
}

void CVipCardNewDlg::SetCardNo(const std::string& cardNo) {
  presetCard_ = cardNo;
  // Before the widgets exist, the preset is applied later when cardNo_ is created.
  if (cardNo_) cardNo_->SetWindowTextW(cardNo);
}

bool CVipCardNewDlg::OnInitDialog() {
  auto* layout = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  layout->addLayout(columns);

  auto* memberBox = new QGroupBox(QString::fromUtf8("会员资料（新增会员）"), this);
  auto* mg = new QGridLayout(memberBox);
  auto label = [](QWidget* parent, const char* text) {
    auto* l = new CVekStatic(parent);
    l->SetWindowTextW(text);
    return l;
  };
  // Shared through place, which uses the value and then advances it. It is reset to 0 before the
  // card grid.
  int row = 0;
  auto place = [&](QGridLayout* g, QWidget* parent, const char* text, QWidget* w) {
    g->addWidget(label(parent, text), row, 0);
    g->addWidget(w, row++, 1);
  };
  members_ = new CVekSelectWnd(memberBox);
  std::vector<std::string> memberRows;
  // Members only: the walk-in customer holds no card.
  CVekGetSelData::GetCustList(Db().Db(), memberRows, {" And CustType=1 And CustName<>?", {"默认客户"}});
  members_->SetListData(memberRows);
  // Index 0 of a member row is its code, which is what LoadMember takes.
  members_->onSelChange = [this](int) { LoadMember(members_->GetSelValByIndex(0)); };
  place(mg, memberBox, "选择会员", members_);
  name_ = new CVekEdit(memberBox);
  name_->onEnter = [this] {
    // A member typed by name is that member.
    const std::string code = Db().ExecForScalarStr(
        "select CustCode from T_Customer where CustName=? and CustType=1",
        {CUtil::Trim(name_->GetWindowTextW())});
    // Loads only when no member is loaded yet and the name matches one. A name typed over a loaded
    // member keeps that member's code, and an unmatched name stays a new member. Focus moves to
    // the phone field either way.
    if (loaded_.loadedCode.empty() && !code.empty()) LoadMember(code);
    tel_->setFocus();
  };
  place(mg, memberBox, "会员名称*", name_);
  tel_ = new CVekEdit(memberBox);
  place(mg, memberBox, "会员电话*", tel_);
  mobile_ = new CVekEdit(memberBox);
  place(mg, memberBox, "手机", mobile_);
  idNo_ = new CVekEdit(memberBox);
  place(mg, memberBox, "身份证号", idNo_);
  sex_ = new CVekSelectWnd(memberBox);
  sex_->SetListData({"0|未知", "1|男", "2|女"});
  sex_->SetCurSel(0);
  place(mg, memberBox, "性别", sex_);
  birthday_ = new CVekEdit(memberBox);
  birthday_->SetTipText("yyyy-MM-dd");
  place(mg, memberBox, "生日", birthday_);
  category_ = new CVekSelectWnd(memberBox);
  std::vector<std::string> levels;
  for (const CustWnd::Row& r : CustWnd::Rows(CCustomerBLL::GetCustLevels()))
    levels.push_back(Get(r, "LevelName"));
  category_->SetListData(levels);
  // Preselects the category whose value is 普通客户.
  category_->SetSelItemByVal("普通客户");
  place(mg, memberBox, "会员类别", category_);
  referrer_ = new CVekSelectWnd(memberBox);
  referrer_->SetListData(memberRows);
  place(mg, memberBox, "推荐人", referrer_);
  auto* photo = new QPushButton(QString::fromUtf8("拍照"), memberBox);
  connect(photo, &QPushButton::clicked, this, [this] { TakePhoto(); });
  // The photo button takes a row of its own in column 1.
  mg->addWidget(photo, row++, 1);
  columns->addWidget(memberBox, 1);

  auto* cardBox = new QGroupBox(QString::fromUtf8("会员卡"), this);
  auto* cg = new QGridLayout(cardBox);
  row = 0;
  cardNo_ = new CVekEdit(cardBox);
  cardNo_->SetTipText("刷卡或输入卡号");
  // Applies a number given to SetCardNo before the dialog was built.
  cardNo_->SetWindowTextW(presetCard_);
  place(cg, cardBox, "卡号*", cardNo_);
  kind_ = new CVekSelectWnd(cardBox);
  kind_->SetListData(KindRows());
  kind_->SetCurSel(0);
  place(cg, cardBox, "卡类型", kind_);
  amount_ = CardWnd::NewAmountEdit(cardBox);
  place(cg, cardBox, "开卡金额/次数", amount_);
  bonus_ = CardWnd::NewAmountEdit(cardBox);
  place(cg, cardBox, "赠送", bonus_);
  price_ = CardWnd::NewAmountEdit(cardBox);
  place(cg, cardBox, "应收金额", price_);
  collected_ = CardWnd::NewAmountEdit(cardBox);
  place(cg, cardBox, "实收金额", collected_);
  account_ = new CVekSelectWnd(cardBox);
  CardWnd::FillAccounts(account_);
  place(cg, cardBox, "收款方式", account_);
  start_ = new CVekDateTime(cardBox);
  start_->SetTimeText(CUtil::GetCurDateTimeString(0));
  place(cg, cardBox, "开始日期", start_);
  end_ = new CVekDateTime(cardBox);
  end_->SetTimeText(CUtil::COleDateTime2CString(CUtil::AddDays(CUtil::Now(), 365), 0));
  place(cg, cardBox, "结束日期", end_);
  discount_ = CardWnd::NewAmountEdit(cardBox);
  // The discount defaults to 100 percent.
  discount_->SetDouble(100);
  place(cg, cardBox, "消费折扣(%)", discount_);
  remark_ = new CVekEdit(cardBox);
  place(cg, cardBox, "开卡备注", remark_);
  columns->addWidget(cardBox, 1);
  // Qt emits textEdited for user edits only, not for programmatic changes. So proposals follow
  // typing, and the values SetDouble writes do not trigger them.
  connect(amount_, &QLineEdit::textEdited, this, [this] { ProposeMoney(); });

  // Package items of a package card.
  auto* itemBox = new QGroupBox(QString::fromUtf8("套餐项目"), this);
  itemBox_ = itemBox;
  auto* il = new QVBoxLayout(itemBox);
  auto* itemRow = new QHBoxLayout;
  itemProd_ = new CVekSelectWnd(itemBox);
  itemProd_->SetListData(CardPackageProducts());
  itemAdd_ = CardWnd::NewAmountEdit(itemBox);
  itemFree_ = CardWnd::NewAmountEdit(itemBox);
  auto* add = new QPushButton(QString::fromUtf8("添加项目"), itemBox);
  itemRow->addWidget(itemProd_, 2);
  itemRow->addWidget(label(itemBox, "增加"));
  itemRow->addWidget(itemAdd_);
  itemRow->addWidget(label(itemBox, "赠送"));
  itemRow->addWidget(itemFree_);
  itemRow->addWidget(add);
  il->addLayout(itemRow);
  itemList_ = new CVekListCtrl(itemBox);
  CustWnd::AddColumns(itemList_, {{"行号", 40}, {"套餐项目", 180}, {"增加", 80}, {"赠送", 80}});
  il->addWidget(itemList_);
  layout->addWidget(itemBox);
  connect(add, &QPushButton::clicked, this, [this] { AddItem(); });
  // Hooked before the first ShowKind so later kind changes update the box; the direct call sets it
  // for the initial selection.
  kind_->onSelChange = [this](int) { ShowKind(); };
  ShowKind();

  auto* buttons = new QHBoxLayout;
  auto* save = new QPushButton(QString::fromUtf8("开卡(F9)"), this);
  auto* close = new QPushButton(QString::fromUtf8("关闭(Esc)"), this);
  buttons->addStretch(1);
  buttons->addWidget(save);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(save, &QPushButton::clicked, this, [this] { Save(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  auto* key = new QShortcut(QKeySequence(Qt::Key_F9), this);
  connect(key, &QShortcut::activated, this, [this] { Save(); });
  // Presets are applied last, once every field LoadMember writes exists.
  if (!presetMember_.empty()) LoadMember(presetMember_);
  return true;
}

bool CVipCardNewDlg::LoadMember(const std::string& custCode) {
  std::string name, tel, mobile, personNo, birthday, category, parent;
  int sex = 0;
  try {
    // Values bind to the pointers in select order, with sex read as an int. When the code is not a
    // type-1 customer, this returns false and leaves the fields and loaded_ untouched.
    if (!ReadRowIf("select CustName,Tel,Email,PersonNo,BirthDay,VipTypeName,Sex,ParentCode from "
                   "T_Customer where CustCode=? and CustType=1",
                   {custCode},
                   {&name, &tel, &mobile, &personNo, &birthday, &category, &sex, &parent}))
      return false;
  } catch (const std::exception&) {
    return false;  // logged by the adapter
  }
  // loaded_ is reset first so nothing from an earlier member carries over. Only the code, name and
  // phone are recorded.
  loaded_ = {};
  loaded_.loadedCode = custCode;
  loaded_.loadedName = name;
  loaded_.loadedTel = tel;
  name_->SetWindowTextW(name);
  tel_->SetWindowTextW(tel);
  mobile_->SetWindowTextW(mobile);
  idNo_->SetWindowTextW(personNo);
  // A birthday in year 1900 is shown as empty; any other birthday keeps its first ten characters.
  birthday_->SetWindowTextW(birthday.substr(0, 4) == "1900" ? "" : birthday.substr(0, 10));
  sex_->SetSelItemByVal(std::to_string(sex));
  if (!category.empty()) category_->SetSelItemByVal(category);
  // An empty category or referrer leaves the current selection as it is instead of clearing it.
  if (!parent.empty()) referrer_->SetSelItemByVal(parent);
  members_->SetSelItemByVal(custCode);
  return true;
}

void CVipCardNewDlg::ShowKind() {
  // Value 3 of a kind row holds kind bits, and the bit test shows the box for any kind that
  // includes the package bit.
  const int kind = static_cast<int>(CUtil::ToInt(kind_->GetSelValByIndex(3)));
  itemBox_->setVisible((kind & kPackageCard) != 0);
}

void CVipCardNewDlg::ProposeMoney() {
  double amount = 0;
  // An amount that can't be read changes nothing. Kinds without any kMoneyCardKinds bit get no
  // proposal.
  if (!CardWnd::ReadAmount(amount_, "开卡金额", amount)) return;
  const int kind = static_cast<int>(CUtil::ToInt(kind_->GetSelValByIndex(3)));
  if ((kind & kMoneyCardKinds) == 0) return;
  // The bonus comes from the recharge bonus table, and the money due and taken are set to the
  // amount itself. For example, typing 500 gives price 500 and collected 500, overwriting any
  // money typed before.
  bonus_->SetDouble(CUtil::ToDouble(CCustomerBLL::GetRechargeBonus(amount)));
  price_->SetDouble(amount);
  collected_->SetDouble(amount);
}

bool CVipCardNewDlg::AddItem() {
  const std::string prodID = itemProd_->GetSelValByIndex(0);
  if (prodID.empty()) {
    CustWnd::Tip("请选择套餐！", itemProd_);
    return false;
  }
  CardIssueItem item{prodID, itemProd_->GetSelValByIndex(2), itemProd_->GetSelValByIndex(1)};
  // If either amount fails to read, the method returns false and nothing is added or merged.
  if (!CardWnd::ReadAmount(itemAdd_, "增加", item.add) ||
      !CardWnd::ReadAmount(itemFree_, "赠送", item.free))
    return false;
  // A matching product and item pair is merged into the existing entry after confirmation. For
  // example, adding 3 plus 1 free to an entry of 5 plus 2 gives 8 plus 3. Clearing item.prodID
  // marks the new item as used up, so it is not appended. Answering 否 stops with nothing changed.
  for (CardIssueItem& i : items_) {
    if (i.prodID != item.prodID || i.prodItemID != item.prodItemID) continue;
    if (!CardWnd::Confirm("已经存在相同的套餐项目,系统将自动合并，是否继续？", this)) return false;
    i.add += item.add;
    i.free += item.free;
    item.prodID.clear();
  }
  if (!item.prodID.empty()) items_.push_back(item);
  // The list is redrawn from items_. Price and collected are reset to the sum of the added
  // amounts; free amounts are not counted.
  itemList_->DeleteAllItems();
  double total = 0;
  for (size_t n = 0; n < items_.size(); ++n) {
    itemList_->InsertItem(static_cast<int>(n), std::to_string(n + 1));
    itemList_->SetItemText(static_cast<int>(n), 1, items_[n].prodName);
    itemList_->SetItemText(static_cast<int>(n), 2, CUtil::GetFormatString(items_[n].add, 2));
    itemList_->SetItemText(static_cast<int>(n), 3, CUtil::GetFormatString(items_[n].free, 2));
    total += items_[n].add;
  }
  price_->SetDouble(total);
  collected_->SetDouble(total);
  // The inputs are cleared only on success, so a refused or cancelled add keeps them.
  itemAdd_->clear();
  itemFree_->clear();
  return true;
}

bool CVipCardNewDlg::TakePhoto() {
  const std::string dir = CUtil::GetCurrentPath() + "/userPicFolder";
  CUtil::DirIsExist(dir, true);
  // Every new member uses the same fixed path. photo_ is set only when the camera dialog succeeds,
  // and it reaches the issue through m.photoFile.
  const std::string path = dir + "/_new_member.jpg";
  if (!ShowCameraDlg(path, this)) return false;
  photo_ = path;
  CustWnd::Tip("照片已拍好，开卡时保存！", name_);
  return true;
}

bool CVipCardNewDlg::ReadInput(CardIssueInput& in) {
  CardIssueMember& m = in.member;
  // Starting from loaded_ keeps the loaded member's code, name and phone in the input alongside
  // the edited values.
  m = loaded_;
  m.name = CUtil::Trim(name_->GetWindowTextW());
  m.tel = CUtil::Trim(tel_->GetWindowTextW());
  m.mobile = CUtil::Trim(mobile_->GetWindowTextW());
  m.idNo = CUtil::Trim(idNo_->GetWindowTextW());
  m.sex = static_cast<int>(CUtil::ToInt(sex_->GetSelValByIndex(0)));
  m.category = category_->GetSelValByIndex(0);
  m.referrerCode = referrer_->GetSelValByIndex(0);
  m.photoFile = photo_;
  // An empty birthday is allowed and leaves m.birthday as loaded_ had it. A non-empty one must
  // parse, and it is stored in the form COleDateTime2CString gives.
  const std::string birthday = CUtil::Trim(birthday_->GetWindowTextW());
  if (!birthday.empty()) {
    const auto date = CUtil::CString2COleDateTime(birthday);
    if (!date) {
      CustWnd::Tip("生日[" + birthday + "]不正确，请按yyyy-MM-dd输入！", birthday_);
      return false;
    }
    m.birthday = CUtil::COleDateTime2CString(*date, 0);
  }
  // The card number is passed as typed. After a successful issue, issuedNo_ keeps its
  // NormalizeCardInput form.
  in.cardNo = cardNo_->GetWindowTextW();
  in.prodID = kind_->GetSelValByIndex(0);
  in.prodItemID = kind_->GetSelValByIndex(2);
  in.cardName = kind_->GetSelValByIndex(1);
  in.cardType = static_cast<int>(CUtil::ToInt(kind_->GetSelValByIndex(3)));
  in.account = CardWnd::ChosenAccount(account_);
  in.startDate = start_->GetTimeText();
  in.endDate = end_->GetTimeText();
  in.remark = remark_->GetWindowTextW();
  // Items are sent only when the kind has the package bit, so items added while another kind was
  // chosen are dropped.
  in.items = (in.cardType & kPackageCard) ? items_ : std::vector<CardIssueItem>{};
  // Amounts are read in this order, and the first failure stops the read and shows its tip.
  return CardWnd::ReadAmount(amount_, "开卡金额/次数", in.amount) &&
         CardWnd::ReadAmount(bonus_, "赠送", in.bonus) &&
         CardWnd::ReadAmount(price_, "应收金额", in.price) &&
         CardWnd::ReadAmount(collected_, "实收金额", in.collected) &&
         CardWnd::ReadAmount(discount_, "消费折扣", in.discount);
}

bool CVipCardNewDlg::Save() {
  if (!CustWnd::CheckRight(kIssueRight, this)) return false;
  CardIssueInput in;
  if (!ReadInput(in)) return false;
  // Kept across the loop, so each answer goes back to CheckCardIssue and finally to
  // IssueMemberCard.
  std::map<int, bool> answers;
  // Repeats until the check returns kOk. A refusal aborts. For a kConfirm, 否 aborts. Every other
  // kind records yes or no under c.question and checks again, which relies on CheckCardIssue not
  // asking an answered question again.
  for (;;) {
    const CardIssueCheck c = CheckCardIssue(in, answers);
    if (c.kind == CardIssueCheck::kOk) break;
    if (c.kind == CardIssueCheck::kRefuse) {
      CustWnd::Say(c.text, this, VEK_ICON_WARNING);
      return false;
    }
    const bool yes = CardWnd::Confirm(c.text, this);
    if (c.kind == CardIssueCheck::kConfirm && !yes) return false;
    answers[c.question] = yes;
  }
  // The password is asked when the ini value is "1", which is also the default when the key is
  // missing. Cancelling the password window aborts the issue.
  if (CUtil::GetVekClientINIVal("SYSCONFIG", "VIPCARDPSW", "1") == "1") {
    CVipCardPswDlg psw(this, CVipCardPswDlg::kNew, in.cardNo);
    if (!psw.Run()) return false;
    in.password = psw.Password();
    in.password2 = psw.Repeat();
  }
  const bool ok = IssueMemberCard(in, answers, result_);
  CardWnd::ShowResult(ok, result_, this);
  if (!ok) return false;
  // issuedNo_ is set only here, after a successful issue.
  issuedNo_ = NormalizeCardInput(in.cardNo);
  // The host command is sent before the dialog closes.
  HostCommand(105, "FHYK01");
  accept();
  return true;
}
