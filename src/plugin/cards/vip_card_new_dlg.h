// CVipCardNewDlg ("FHYKK", run modally; "会员开卡", "新增会员"): issues a card to a member who is
// picked from the members (and may be changed) or typed in as a new one. The card number is
// typed or swiped; the card kind is a card product (its kind bits), or, in a shop without card
// products, one of the kinds alone. Entering a money card's amount proposes its bonus from the
// recharge bonus table and the money due and taken. A package card takes its items.
//
// Right 010120: the card window checks it before it opens this window (the host's menu
// offers "FHYKK" only to a user with it), and every save checks it again. Saving runs the checks and questions of CheckCardIssue in their
// order (a refusal is shown and the window stays with its input; a "否" to a confirmation
// stops; a member question records the choice), asks the card password twice through the
// password window when SYSCONFIG VIPCARDPSW is "1", then IssueMemberCard; a success closes the
// window.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cards/card_issue_action.h"
#include "frame/plugin_dlg.h"

class CVekDateTime;
class CVekEdit;
class CVekListCtrl;
class CVekNumberEdit;
class CVekSelectWnd;

class CVipCardNewDlg : public CPluginDlg {
 public:
  explicit CVipCardNewDlg(int mode = 0);

  // Before the window runs: the member to load (by code) or the card number to issue.
  void SetMember(const std::string& custCode);
  void SetCardNo(const std::string& cardNo);
  // Loads a member into the member fields (remembered as the loaded member).
  bool LoadMember(const std::string& custCode);
  // Adds the package item of the product chosen with its amounts.
  bool AddItem();
  // The issue flow of the save button; true when the card was issued.
  bool Save();
  // The card issued by the last successful save ("" before).
  const std::string& IssuedCardNo() const { return issuedNo_; }
  const CVekDataCommon::CardIssueResult& Result() const { return result_; }

  CVekSelectWnd* Members() const { return members_; }
  CVekEdit* NameEdit() const { return name_; }
  CVekEdit* TelEdit() const { return tel_; }
  CVekEdit* MobileEdit() const { return mobile_; }
  CVekEdit* IdEdit() const { return idNo_; }
  CVekEdit* BirthdayEdit() const { return birthday_; }
  CVekSelectWnd* Category() const { return category_; }
  CVekSelectWnd* Referrer() const { return referrer_; }
  CVekEdit* CardEdit() const { return cardNo_; }
  CVekSelectWnd* Kind() const { return kind_; }
  CVekNumberEdit* AmountEdit() const { return amount_; }
  CVekNumberEdit* BonusEdit() const { return bonus_; }
  CVekNumberEdit* PriceEdit() const { return price_; }
  CVekNumberEdit* CollectedEdit() const { return collected_; }
  CVekSelectWnd* Account() const { return account_; }
  CVekDateTime* StartDate() const { return start_; }
  CVekDateTime* EndDate() const { return end_; }
  CVekNumberEdit* DiscountEdit() const { return discount_; }
  CVekEdit* RemarkEdit() const { return remark_; }
  CVekSelectWnd* ItemProduct() const { return itemProd_; }
  CVekNumberEdit* ItemAddEdit() const { return itemAdd_; }
  CVekNumberEdit* ItemFreeEdit() const { return itemFree_; }
  CVekListCtrl* ItemList() const { return itemList_; }

 protected:
  bool OnInitDialog() override;

 private:
  void ProposeMoney();
  void ShowKind();
  bool ReadInput(CVekDataCommon::CardIssueInput& in);
  bool TakePhoto();

  std::string presetMember_, presetCard_;
  CVekDataCommon::CardIssueMember loaded_;
  std::vector<CVekDataCommon::CardIssueItem> items_;
  std::string photo_;
  std::string issuedNo_;
  CVekDataCommon::CardIssueResult result_;
  CVekSelectWnd* members_ = nullptr;
  CVekEdit* name_ = nullptr;
  CVekEdit* tel_ = nullptr;
  CVekEdit* mobile_ = nullptr;
  CVekEdit* idNo_ = nullptr;
  CVekSelectWnd* sex_ = nullptr;
  CVekEdit* birthday_ = nullptr;
  CVekSelectWnd* category_ = nullptr;
  CVekSelectWnd* referrer_ = nullptr;
  CVekEdit* cardNo_ = nullptr;
  CVekSelectWnd* kind_ = nullptr;
  CVekNumberEdit* amount_ = nullptr;
  CVekNumberEdit* bonus_ = nullptr;
  CVekNumberEdit* price_ = nullptr;
  CVekNumberEdit* collected_ = nullptr;
  CVekSelectWnd* account_ = nullptr;
  CVekDateTime* start_ = nullptr;
  CVekDateTime* end_ = nullptr;
  CVekNumberEdit* discount_ = nullptr;
  CVekEdit* remark_ = nullptr;
  CVekSelectWnd* itemProd_ = nullptr;
  CVekNumberEdit* itemAdd_ = nullptr;
  CVekNumberEdit* itemFree_ = nullptr;
  CVekListCtrl* itemList_ = nullptr;
  QWidget* itemBox_ = nullptr;  // shown for a package card
};
