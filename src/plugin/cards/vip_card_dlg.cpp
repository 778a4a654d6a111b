/*
 * Builds and drives the member card window: a search list on the left and, on the right, the card
 * read, its figures, and tabs of buttons and pages. card_ is the shared state. ReadCard and Reread
 * load it, and ShowCard pushes it into every page (figures, items, history, points, member), so
 * actions that move the card's figures end by calling Reread. Buttons and F-keys all go through
 * RunCommand, which applies NeedIssuedCard and, for most actions, Operate's use and right checks
 * before opening that action's modal window. OnCommand lets the host deliver a card number or ask
 * for a reread.
 */
#include "cards/vip_card_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QShortcut>
#include <QVBoxLayout>

#include <memory>

#include "cards/card_wnd.h"
#include "cards/vip_card_ck_consume_dlg.h"
#include "cards/vip_card_cz.h"
#include "cards/vip_card_detail_dlg.h"
#include "cards/vip_card_his_dlg.h"
#include "cards/vip_card_new_dlg.h"
#include "cards/vip_card_pk_consume_dlg.h"
#include "cards/vip_card_psw_dlg.h"
#include "cards/web_vip_his_dlg.h"
#include "data/db_read.h"
#include "frame/func_table.h"
#include "member/card_actions.h"
#include "member/card_ledger.h"
#include "member/member_points.h"
#include "member/online_card.h"
#include "vekcommon/util.h"
#include "vekcontrol/interaction.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_list_ctrl.h"

VEK_REGISTER_FUNC_WINDOW(CVipCardDlg);

using namespace CVekDataCommon;
using CustWnd::Get;
using CustWnd::Row;

namespace {

// Passed to CustWnd::Rows as the row limit, so a broad search text lists at most 200 cards.
constexpr size_t kListedCards = 200;  // cards the search lists at most

// One button: its command ID, its caption and an optional shortcut key.
struct ButtonDef {
  int id;
  const char* caption;
  int key;  // 0 for none
};

}  // namespace

// The int argument is not used; the base class gets the window's number and title.
CVipCardDlg::CVipCardDlg(int) : CPluginDlg(2080, "会员卡") {}

bool CVipCardDlg::OnInitDialog() {
  auto* layout = new QHBoxLayout(this);
  // Left: the search and the cards it finds.
  auto* left = new QVBoxLayout;
  search_ = new CVekEdit(this);
  search_->SetTipText("卡号、会员、电话、卡类型");
  // Enter in the search field and a click on the checkbox both rerun the search.
  search_->onEnter = [this] { SearchCards(); };
  validOnly_ = new CVekCheckBox(this);
  validOnly_->Create(this, "只显示有效卡");
  validOnly_->onClick = [this](int) { SearchCards(); };
  cards_ = new CVekListCtrl(this);
  CustWnd::AddColumns(cards_, {{"卡号", 90}, {"会员", 70}, {"卡类型", 70}, {"余额", 70}, {"状态", 50}});
  // The row is checked against cardIDs_, which SearchCards fills in step with the list. The row's
  // number column is then read as if it had been typed.
  cards_->onClick = [this](int row, int) {
    if (row >= 0 && row < static_cast<int>(cardIDs_.size())) ReadCard(cards_->GetItemText(row, 0));
  };
  left->addWidget(search_);
  left->addWidget(validOnly_);
  left->addWidget(cards_, 1);
  layout->addLayout(left, 1);

  // Right: the card read, its figures, the buttons and the tabs.
  auto* right = new QVBoxLayout;
  auto* top = new QHBoxLayout;
  cardNo_ = new CVekEdit(this);
  cardNo_->SetTipText("刷卡或输入卡号、电话后回车");
  cardNo_->onEnter = [this] { ReadCard(cardNo_->GetWindowTextW()); };
  top->addWidget(cardNo_, 1);
  const ButtonDef topButtons[] = {{kCmdRead, "读卡(F2)", Qt::Key_F2}, {kCmdIssue, "开卡(F3)", Qt::Key_F3}};
  auto addButton = [&](const ButtonDef& d, QWidget* parent, QLayout* into) {
    auto* b = new CVekBtn(parent);
    b->Create(parent, d.caption, d.id);
    // A button and its shortcut run the same command, so RunCommand's checks apply however the
    // command is started.
    b->onClick = [this, id = d.id] { RunCommand(id); };
    into->addWidget(b);
    // buttons_ keeps every button made here so that Button(id) can find it later, for instance to
    // hide the online-only buttons.
    buttons_.emplace_back(d.id, b);
    if (d.key) {
      auto* key = new QShortcut(QKeySequence(d.key), this);
      connect(key, &QShortcut::activated, this, [this, id = d.id] { RunCommand(id); });
    }
  };
  for (const ButtonDef& d : topButtons) addButton(d, this, top);
  right->addLayout(top);
  info_ = new CVekStatic(this);
  info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  greeting_ = new CVekStatic(this);
  greeting_->SetTextColor(0x0000C0);
  right->addWidget(info_);
  right->addWidget(greeting_);

  tabs_ = new CVekSSTab(this);
  auto* opt = new QWidget(tabs_);
  auto* grid = new QGridLayout(opt);
  const ButtonDef optButtons[] = {
      {kCmdConsume, "消费(F4)", Qt::Key_F4},  {kCmdRecharge, "充值(F5)", Qt::Key_F5},
      {kCmdQuick, "快速充值(F6)", Qt::Key_F6}, {kCmdSwipe, "次卡消费(F7)", Qt::Key_F7},
      {kCmdPackage, "套餐消费(F8)", Qt::Key_F8}, {kCmdReturn, "退卡", 0},
      {kCmdChange, "换卡", 0},                {kCmdLoss, "挂失", 0},
      {kCmdFound, "解挂", 0},                 {kCmdDisable, "停用", 0},
      {kCmdEnable, "启用", 0},                {kCmdPassword, "修改密码", 0},
      {kCmdEndDate, "修改结束日期", 0},        {kCmdIssueList, "开卡记录", 0},
      {kCmdUsedList, "消费记录", 0},            {kCmdReconcile, "校对会员卡余额", 0},
      {kCmdWebHis, "网页消费记录", 0},         {kCmdActivate, "激活会员卡", 0}};
  int n = 0;
  for (const ButtonDef& d : optButtons) {
    auto* cell = new QHBoxLayout;
    addButton(d, opt, cell);
    // Four buttons per row: the 18 buttons fill rows 0 to 4, and row 4 holds only n = 16 and 17.
    grid->addLayout(cell, n / 4, n % 4);
    ++n;
  }
  // After the loop n is 18, so row 5 takes the stretch and pushes the button rows up.
  grid->setRowStretch(n / 4 + 1, 1);  // the buttons stay at the top
  // The online service's functions exist only in online card mode.
  for (int id : {kCmdReconcile, kCmdWebHis, kCmdActivate})
    Button(id)->setVisible(IsOnlineCardMode());
  tabs_->AddPage(kTabOpt, "会员卡操作", opt);
  items_ = new CVipCardDetailDlg(tabs_);
  // Both pages call back after they change the card, so the window rereads it and its figures stay
  // current.
  items_->onChanged = [this] { Reread(); };
  tabs_->AddPage(kTabItems, "套餐明细", items_);
  history_ = new CVipCardHisDlg(tabs_);
  history_->onChanged = [this] { Reread(); };
  tabs_->AddPage(kTabHistory, "消费记录", history_);
  auto* scorePage = new QWidget(tabs_);
  auto* scoreLayout = new QVBoxLayout(scorePage);
  score_ = new CVekListCtrl(scorePage);
  CustWnd::AddColumns(score_, {{"行号", 40}, {"卡号", 90}, {"日期", 130}, {"类型", 70},
                               {"单据号", 130}, {"金额", 70}, {"积分", 60}, {"备注", 160}});
  scoreTotal_ = new CVekStatic(scorePage);
  scoreLayout->addWidget(score_, 1);
  scoreLayout->addWidget(scoreTotal_);
  tabs_->AddPage(kTabScore, "会员积分", scorePage);
  auto* memberPage = new QWidget(tabs_);
  auto* memberLayout = new QVBoxLayout(memberPage);
  member_ = new CVekStatic(memberPage);
  memberLayout->addWidget(member_);
  auto* editMember = new QHBoxLayout;
  addButton({kCmdEditMember, "修改会员资料", 0}, memberPage, editMember);
  memberLayout->addLayout(editMember);
  memberLayout->addStretch(1);
  tabs_->AddPage(kTabMember, "会员信息", memberPage);
  right->addWidget(tabs_, 1);
  layout->addLayout(right, 3);

  // No card is read yet, so ShowCard empties every page and shows the prompt text.
  SearchCards();
  ShowCard();
  return true;
}

CVekBtn* CVipCardDlg::Button(int id) const {
  for (const auto& [bid, b] : buttons_)
    if (bid == id) return b;
  return nullptr;
}

int CVipCardDlg::OnCommand(int nCmd, const VekCmdArg& p2, const VekCmdArg&, const VekCmdArg&,
                           const VekCmdArg&) {
  // Commands that arrive before OnInitDialog has built the controls are ignored.
  if (!cardNo_) return 0;
  if (nCmd == 101) {
    SearchCards();
    std::string no = NormalizeCardInput(p2.Text());
    // Input containing anything but digits is looked up as a member's name. When no card is found
    // for it, the text is kept and read as typed.
    if (!no.empty() && no.find_first_not_of("0123456789") != std::string::npos) {
      // A member's name (or a number with letters): its newest card.
      const std::string found = GetVIPCardNoByCustName(no);
      if (!found.empty()) no = found;
    }
    cardNo_->SetWindowTextW(no);
    if (!no.empty()) ReadCard(no);
  } else if (nCmd == 105) {
    Reread();
  }
  return 0;
}

void CVipCardDlg::SearchCards() {
  cards_->DeleteAllItems();
  cardIDs_.clear();
  const std::vector<Row> rows = CustWnd::Rows(
      GetCustCardList(CUtil::Trim(search_->GetWindowTextW()), "", validOnly_->GetCheck() == 1),
      kListedCards);
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const int row = cards_->InsertItem(static_cast<int>(i), Get(r, "CardNo"));
    cards_->SetItemText(row, 1, Get(r, "C_CustName"));
    cards_->SetItemText(row, 2, Get(r, "CardName"));
    cards_->SetItemText(row, 3, Get(r, "LeaveAmountTxt"));
    cards_->SetItemText(row, 4, Get(r, "CardStatus"));
    cardIDs_.push_back(Get(r, "CardID"));
  }
}

bool CVipCardDlg::ReadCard(const std::string& typed) {
  std::string msg;
  // The card is shown whatever the result, because card_ may hold a card even when the result is
  // not kOk. The reading's text then goes to the tip.
  const CardReadResult result = ReadMemberCard(typed, card_, msg);
  if (card_.Read()) cardNo_->SetWindowTextW(card_.cardNo);
  ShowCard();
  if (result == CardReadResult::kOk) return true;
  CustWnd::Tip(msg, cardNo_);
  // The text is selected so that the next swipe or typing replaces it.
  cardNo_->selectAll();
  cardNo_->setFocus();
  return false;
}

void CVipCardDlg::Reread() {
  if (!card_.Read()) return;
  // The ID is copied first so the lookup does not read from card_ while writing into it. A failed
  // read leaves an empty card.
  const std::string id = card_.cardID;
  if (!ReadMemberCardByID(id, card_)) card_ = MemberCard();
  SearchCards();
  ShowCard();
}

void CVipCardDlg::ShowCard() {
  const MemberCard& c = card_;
  std::string text;
  if (c.Read()) {
    text = "卡号：" + c.cardNo + "\n会员：" + c.custName + "    电话：" + c.tel + "\n卡类型：" +
           c.cardName + "(" + CardKindText(c.cardType) + ")" + CardStatusSuffix(c.status) +
           "\n余额：" + CardAmountText(c, c.leaveAmount);
    // The added, free and used amounts are shown only when the figures are not held online.
    if (!c.figuresOnline)
      text += "    充值：" + CardAmountText(c, c.addAmount) + "    赠送：" +
              CardAmountText(c, c.freeAmount) + "    已用：" + CardAmountText(c, c.usedAmount);
    // substr(0, 10) keeps the first ten characters, which is the date part of a date-time text.
    text += "\n有效期：" + c.startDate.substr(0, 10) + " 至 " + c.endDate.substr(0, 10) + "  " +
            CardDaysLeftText(c.endDate) + "\n" + CardRemarkLine(c);
  } else {
    text = "请刷卡或输入卡号、电话后回车读卡";
  }
  info_->SetWindowTextW(text);
  greeting_->SetWindowTextW(c.Read() ? CardBirthdayGreeting(c.custCode) : "");
  // Every page gets the card, read or not, so the pages also clear when no card is read.
  items_->SetCard(c);
  history_->SetCard(c);
  ShowScore();
  ShowMember();
}

std::string CVipCardDlg::InfoText() const { return info_->GetWindowTextW(); }
std::string CVipCardDlg::MemberText() const { return member_->GetWindowTextW(); }

void CVipCardDlg::ShowScore() {
  score_->DeleteAllItems();
  scoreTotal_->SetWindowTextW("");
  if (!card_.Read()) return;
  // The points list is requested with the member's name.
  const std::vector<Row> rows = CustWnd::Rows(CCustomerBLL::GetScoreList(card_.custName, ""));
  double total = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const int row = score_->InsertItem(static_cast<int>(i), std::to_string(i + 1));
    const std::string cells[] = {Get(r, "CardText"), Get(r, "CreateDate"), Get(r, "TypeName"),
                                 Get(r, "ScoreBillCode"), Get(r, "AmountText"),
                                 Get(r, "ScoreText"), Get(r, "Remark")};
    for (int c = 0; c < 7; ++c) score_->SetItemText(row, c + 1, cells[c]);
    // The total sums the raw Score column rather than the shown text, and it is printed with no
    // decimals.
    total += CUtil::ToDouble(Get(r, "Score"));
  }
  scoreTotal_->SetWindowTextW("当前积分：" + CUtil::GetFormatString(total, 0));
}

void CVipCardDlg::ShowMember() {
  member_->SetWindowTextW("");
  if (!card_.Read()) return;
  std::string name, tel, mobile, category, birthday, address, personNo;
  // A failed query leaves the member page empty.
  try {
    ReadRowIf("select CustName,Tel,Email,VipTypeName,BirthDay,Addr,PersonNo from T_Customer "
              "where CustCode=?",
              {card_.custCode}, {&name, &tel, &mobile, &category, &birthday, &address, &personNo});
  } catch (const std::exception&) {
    return;  // logged by the adapter
  }
  // A birthday in the year 1900 is shown blank.
  if (birthday.substr(0, 4) == "1900") birthday.clear();
  member_->SetWindowTextW("会员名称：" + name + "\n电话：" + tel + "\n手机：" + mobile +
                          "\n会员类别：" + category + "\n生日：" + birthday + "\n身份证号：" +
                          personNo + "\n地址：" + address);
}

// True only for a card that has been read and whose status is not kCardExpired. Otherwise a tip on
// the number field names the missing step.
bool CVipCardDlg::NeedIssuedCard() {
  if (!card_.Read()) {
    CustWnd::Tip("请先读卡！", cardNo_);
    return false;
  }
  if (card_.status == kCardExpired) {
    CustWnd::Tip("请先开卡！", cardNo_);
    return false;
  }
  return true;
}

void CVipCardDlg::RunCommand(int id) {
  // The first switch handles commands that need no issued card or that check for one themselves.
  // All the other commands fall through to NeedIssuedCard.
  switch (id) {
    case kCmdRead: ReadCard(cardNo_->GetWindowTextW()); return;
    case kCmdIssue: OpenIssue(); return;
    // Both record lists open in the host by function code.
    case kCmdIssueList: HostCommand(100, "FHYKKJL"); return;
    case kCmdUsedList: HostCommand(100, "FHYXFJL"); return;
    case kCmdQuick: {
      if (!NeedIssuedCard()) return;
      // A successful quick recharge rereads the card so that the balance is updated.
      CVipCardCZ dlg(this, card_.cardNo);
      if (dlg.Run()) Reread();
      return;
    }
    case kCmdEditMember:
      if (NeedIssuedCard()) HostCommand(101, "FKHGLXZ01", "Modify", card_.custCode);
      return;
    default: break;
  }
  if (!NeedIssuedCard()) return;
  switch (id) {
    case kCmdConsume:
      // Count and period cards are swiped, package cards consume their items.
      if (card_.Package()) {
        RunCommand(kCmdPackage);
      } else if (!card_.Money()) {
        RunCommand(kCmdSwipe);
      } else {
        Operate(CVipCardOptDlg::kConsume);
      }
      return;
    case kCmdSwipe: {
      CVipCardCKConsumeDlg dlg(this, card_.cardNo);
      if (dlg.Run()) Reread();
      return;
    }
    case kCmdPackage: {
      CVipCardPKConsumeDlg dlg(this, card_.cardNo);
      if (dlg.Run()) Reread();
      return;
    }
    case kCmdRecharge: Operate(CVipCardOptDlg::kRecharge); return;
    case kCmdReturn: Operate(CVipCardOptDlg::kReturn); return;
    case kCmdChange: Operate(CVipCardOptDlg::kChange); return;
    case kCmdLoss: Operate(CVipCardOptDlg::kLoss); return;
    case kCmdFound: Operate(CVipCardOptDlg::kFound); return;
    case kCmdDisable: Operate(CVipCardOptDlg::kDisable); return;
    case kCmdEnable: Operate(CVipCardOptDlg::kEnable); return;
    case kCmdPassword: ChangePassword(); return;
    case kCmdEndDate: ChangeEndDate(); return;
    case kCmdReconcile: {
      std::string msg;
      const bool ok = ReconcileOnlineCard(card_.cardID, msg);
      CustWnd::Say(msg, this, ok ? VEK_ICON_NOTICE : VEK_ICON_WARNING);
      if (ok) Reread();
      return;
    }
    case kCmdActivate: {
      // A card the service has not activated yet ("(未激活)") is fetched again from it.
      std::string msg;
      // Only kOk counts as success. The card is then read again by its number, not by ID.
      const bool ok = ActivateOnlineCard(card_.cardNo, msg) == OnlineCardResult::kOk;
      CustWnd::Say(msg, this, ok ? VEK_ICON_NOTICE : VEK_ICON_WARNING);
      if (ok) ReadCard(card_.cardNo);
      return;
    }
    case kCmdWebHis: {
      CWebVipHisDlg dlg(this, card_.cardNo);
      dlg.Run();
      return;
    }
    default: return;
  }
}

void CVipCardDlg::Operate(CVipCardOptDlg::Mode mode) {
  // The mode decides both the use checks and the right. The use is checked first.
  const std::string refusal = CardUseRefusal(CVipCardOptDlg::UseOf(mode), card_.cardNo, card_);
  if (!refusal.empty()) {
    CustWnd::Tip(refusal, cardNo_);
    return;
  }
  if (!CustWnd::CheckRight(CVipCardOptDlg::RightOf(mode), cardNo_)) return;
  CVipCardOptDlg dlg(this, mode, card_);
  if (!dlg.Run()) return;
  // The member code is kept before Reread, since Reread empties card_ if the returned card can no
  // longer be read by its ID.
  const std::string custCode = card_.custCode;
  Reread();
  if (mode == CVipCardOptDlg::kReturn && dlg.ReplaceAfterReturn()) {
    // "换卡退卡": the member gets a new card at once.
    std::unique_ptr<CPluginDlg> issue(MakeFuncWindow("CVipCardNewDlg", 2089, 0, "会员开卡"));
    issue->m_pHost = m_pHost;
    issue->m_nHostValue = m_nHostValue;
    issue->m_strFuncCode = "FHYKK";
    // If the window is not a CVipCardNewDlg, the member is simply not preset.
    if (auto* d = dynamic_cast<CVipCardNewDlg*>(issue.get())) d->SetMember(custCode);
    issue->DoModal(this);
  }
}

void CVipCardDlg::OpenIssue() {
  // Issuing needs right 010120 but no card read.
  if (!CustWnd::CheckRight("010120", cardNo_)) return;
  std::unique_ptr<CPluginDlg> issue(MakeFuncWindow("CVipCardNewDlg", 2089, 0, "会员开卡"));
  issue->m_pHost = m_pHost;
  issue->m_nHostValue = m_nHostValue;
  issue->m_strFuncCode = "FHYKK";
  auto* d = dynamic_cast<CVipCardNewDlg*>(issue.get());
  // A blank card that was read is the one to issue.
  if (d && card_.Read() && card_.status == kCardExpired) d->SetCardNo(card_.cardNo);
  issue->DoModal(this);
  // A non-empty issued number means a card was issued. It is then read, and the list is refreshed
  // so that it includes the new card.
  if (d && !d->IssuedCardNo().empty()) {
    cardNo_->SetWindowTextW(d->IssuedCardNo());
    ReadCard(d->IssuedCardNo());
    SearchCards();
  }
}

void CVipCardDlg::ChangePassword() {
  if (!CustWnd::CheckRight("012011", cardNo_)) return;
  const std::string refusal = CardUseRefusal(CardUse::kEdit, card_.cardNo, card_);
  if (!refusal.empty()) {
    CustWnd::Tip(refusal, cardNo_);
    return;
  }
  CVipCardPswDlg dlg(this, CVipCardPswDlg::kChange, card_.cardNo);
  if (!dlg.Run()) return;
  // The new password and its repeat must match before anything is sent.
  if (dlg.Password() != dlg.Repeat()) {
    CustWnd::Tip("验证码不正确！", cardNo_);
    return;
  }
  CardActionResult r;
  const bool ok = ChangeMemberCardPassword(card_.cardID, dlg.OldPassword(), dlg.Password(), r);
  CardWnd::ShowResult(ok, r, cardNo_);
  if (ok) Reread();
}

void CVipCardDlg::ChangeEndDate() {
  if (!CustWnd::CheckRight("012007", cardNo_)) return;
  const std::string refusal = CardUseRefusal(CardUse::kEdit, card_.cardNo, card_);
  if (!refusal.empty()) {
    CustWnd::Tip(refusal, cardNo_);
    return;
  }
  CustWnd::CFormDialog dlg(this, "修改结束日期");
  auto* end = new CVekDateTime(&dlg);
  end->SetTimeText(card_.endDate.substr(0, 10));
  dlg.AddRow("结束日期", end);
  // A cancelled form changes nothing.
  if (!dlg.Run("CVipCardEndDateDlg")) return;
  CardActionResult r;
  // The picker's date text is sent as the new end date, and a success rereads the card.
  const bool ok = ChangeMemberCardEndDate(card_.cardID, end->GetTimeText(), r);
  CardWnd::ShowResult(ok, r, cardNo_);
  if (ok) Reread();
}
