// CVipCardDlg ("FHYK01"): the member card window. A card is read by its number or the
// member's telephone, typed or swiped (a card reader types into the number field and ends
// with Enter); the cards matching a search are listed beside it. The card's kind and status,
// its balance and figures, its validity and days left, the issue remark with the discount and
// the member's birthday greeting are shown; the buttons (F-keys on screen) open the other
// windows for that card. Tabs: "会员卡操作", "套餐明细", "消费记录", "会员积分", "会员信息".
//
// Before an operating window opens: a card must be read ("请先读卡！") and issued
// ("请先开卡！"), then the checks of the use (CardUseRefusal) and the right of the action.
// Host commands: 101 puts the delivered card number (or the newest card of the member named)
// into the field and reads it; 105 reads the shown card again.
#pragma once

#include <string>
#include <vector>

#include "cards/vip_card_opt_dlg.h"
#include "frame/cust_base_dlg.h"
#include "frame/plugin_dlg.h"
#include "member/card_read.h"

class CVekBtn;
class CVekCheckBox;
class CVekEdit;
class CVekListCtrl;
class CVekSSTab;
class CVekStatic;
class CVipCardDetailDlg;
class CVipCardHisDlg;

class CVipCardDlg : public CPluginDlg {
 public:
  explicit CVipCardDlg(int mode = 0);

  enum Tab { kTabOpt = 1, kTabItems, kTabHistory, kTabScore, kTabMember };
  enum Command {
    kCmdRead = 401,  // F2
    kCmdIssue,       // F3
    kCmdConsume,     // F4
    kCmdRecharge,    // F5
    kCmdQuick,       // F6
    kCmdSwipe,       // F7: count and period cards
    kCmdPackage,     // F8: package items
    kCmdReturn,
    kCmdChange,
    kCmdLoss,
    kCmdFound,
    kCmdDisable,
    kCmdEnable,
    kCmdPassword,
    kCmdEndDate,
    kCmdReconcile,  // online card mode only
    kCmdWebHis,     // online card mode only
    kCmdActivate,   // online card mode only
    kCmdIssueList,
    kCmdUsedList,
    kCmdEditMember,
  };

  int OnCommand(int nCmd, const VekCmdArg& p2 = {}, const VekCmdArg& p3 = {},
                const VekCmdArg& p4 = {}, const VekCmdArg& p5 = {}) override;

  // Reads the card typed (number or telephone) and shows it; false with the reading's text.
  bool ReadCard(const std::string& typed);
  // A button (rights and checks applied).
  void RunCommand(int id);
  // The cards matching the search text (number, member, card name, telephone).
  void SearchCards();

  const CVekDataCommon::MemberCard& Card() const { return card_; }
  CVekEdit* CardEdit() const { return cardNo_; }
  CVekEdit* SearchEdit() const { return search_; }
  CVekListCtrl* CardList() const { return cards_; }
  CVekSSTab* Tabs() const { return tabs_; }
  CVipCardDetailDlg* ItemsPage() const { return items_; }
  CVipCardHisDlg* HistoryPage() const { return history_; }
  CVekListCtrl* ScoreList() const { return score_; }
  CVekBtn* Button(int id) const;
  // The figures as shown, one "caption：value" per line.
  std::string InfoText() const;
  std::string MemberText() const;

 protected:
  bool OnInitDialog() override;

 private:
  void ShowCard();
  void Reread();
  bool NeedIssuedCard();
  void Operate(CVipCardOptDlg::Mode mode);
  void OpenIssue();
  void ChangePassword();
  void ChangeEndDate();
  void ShowScore();
  void ShowMember();

  CVekDataCommon::MemberCard card_;
  CVekEdit* cardNo_ = nullptr;
  CVekEdit* search_ = nullptr;
  CVekCheckBox* validOnly_ = nullptr;
  CVekListCtrl* cards_ = nullptr;
  std::vector<std::string> cardIDs_;  // of the listed cards
  CVekStatic* info_ = nullptr;
  CVekStatic* greeting_ = nullptr;
  CVekSSTab* tabs_ = nullptr;
  CVipCardDetailDlg* items_ = nullptr;
  CVipCardHisDlg* history_ = nullptr;
  CVekListCtrl* score_ = nullptr;
  CVekStatic* scoreTotal_ = nullptr;
  CVekStatic* member_ = nullptr;
  std::vector<std::pair<int, CVekBtn*>> buttons_;
};
