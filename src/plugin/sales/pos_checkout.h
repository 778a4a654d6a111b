// Checkout at the till: what the receiving dialog takes (cash, up to three accounts, a bank
// card swiped into the account bound to card payments, a member card's stored value), its
// checks, the member card's checks, and the checkout itself.
//
// PosCheckout is ONE business call that owns its transaction: it runs every check again in
// the order the till shows them, then saves the ticket through the sale bill pipeline
// (sale_bill.h) with its serial numbers, the member card payment, the sale's points, the
// mobile order's state, the change kept on the card, the operation log and the deletion of
// the suspended ticket, and commits. The files the save owes go through the outbox. Nothing
// of a checkout that fails remains, the suspended row included. After the commit: the sale
// text message (SALESMS) and the till's last ticket. Printing is the window's, after the call.
//
// Amounts are money to the cent. User-interface thread only. Never throws.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "member/card_read.h"
#include "sales/pos_ticket.h"
#include "sales/sale_editor_actions.h"

namespace CCustomerBLL {

// ---- What the receiving dialog takes ----

inline constexpr int kPosMaxAccounts = 3;
struct PosAccountPay {
  std::string account;  // an account name (T_Account.AccName)
  double amount = 0;
};

struct PosPayment {
  double due = 0;     // D: what the ticket costs after wipe-to-zero
  double cash = 0;    // handed over in cash, or swiped when bankCard
  std::vector<PosAccountPay> accounts;  // at most kPosMaxAccounts with an amount
  bool bankCard = false;  // 刷卡: cash is taken by card into the account bound to card payments
  // The member card that pays B from its stored value (or keeps the change).
  std::string cardID, cardNo;
  std::string cardPassword;  // as typed; compared, never kept or logged
  double cardAmount = 0;     // B
  double cardBalance = 0;    // V: the card's balance as read
  bool keepChange = false;   // the change goes onto the card ("存卡")
};

// C: what was handed over (cash and the accounts).
double PosReceived(const PosPayment& p);

struct PosReceiveCheck {
  std::string refusal;  // "" when the payment may go on
  double change = 0;    // C + B - D
};
// The confirm checks, in order:
//  1. B > 0: |D - (C + B)| must be 0 ("收款金额不等于折后金额！"): paying from the card gives
//     no change;
//  2. B <= 0: C + B must not be below D ("收款金额小于折后金额！");
//  3. B must not exceed V ("扣余额大于卡余额！");
//  4. a bank card: |D - (C + B)| below 1e-06 ("刷卡收款金额必须等于单据金额！");
//  5. the change C + B - D.
// Then what the dialog's fields allow but cannot stand: an account named twice or an amount
// without an account ("请选择收款账户！"), accounts beyond three, accounts that take more than
// the cash part of the bill ("账户收款金额[%.02lf]大于应收现金[%.02lf]！"), change kept on a
// card without one ("请先读会员卡！"), a card amount without a card ("请先读会员卡！").
PosReceiveCheck CheckPosReceive(const PosPayment& p);
// "找零：%.02lf", or "存卡：%.02lf" when the change is kept on the card.
std::string PosChangeText(const PosPayment& p, double change);

// A typed amount of the dialog: false with the tip naming the value for text that is not a
// number ("现金[abc]不是有效的金额！"), a negative one ("现金[-1]不能为负数！") or one above 1e9
// ("现金[...]超出允许范围！"). "" reads as 0.
bool ParsePosAmount(const std::string& text, const std::string& what, double& value,
                    std::string& tip);

// ---- The member card (CSalePosBillVipCard) ----

// Why a card cannot pay at the till, in order: not a stored-value card (CardType bit 1024
// or 8192: "会员卡不是储值卡，不能在收银台使用！"), then its status: 0 "还没有开卡，不能使用！",
// 2 "已经退卡，不能使用！", 3 "会员卡已挂失，不能使用！", 4 "会员卡已停用，不能使用！",
// 5 "会员卡还没有激活，不能使用！". "" when it may pay.
std::string PosCardRefusal(const CVekDataCommon::MemberCard& card);
// The checks of the card dialog, in order: an empty number ("会员卡号不能为空！"); reading the
// card (online: its balance from the service, "从服务器读卡余额失败！", logged); the card's
// kind and status (PosCardRefusal); a card with a password: the typed one must match
// ("消费密码不正确！"). On success card holds the card with its balance (LeaveAmount).
bool ReadPosCard(const std::string& typed, const std::string& password,
                 CVekDataCommon::MemberCard& card, std::string& msg);

// ---- Checkout ----

struct PosCheckoutInput {
  PosTicket ticket;
  PosPayment pay;
  RightTest hasRight;  // CustWnd::HasRight in the window
  std::string billRemark;  // the sale bill's remark ("" none; a dining table's number)
  // Runs inside the checkout's transaction once the bill is saved, with its code (a dining
  // table is freed there); throws UserRefusal to refuse, which undoes the whole checkout.
  std::function<void(const std::string& billCode)> alsoInSave;
};

struct PosCheckoutResult {
  int64_t saleId = 0;
  std::string billCode;
  double change = 0;
  std::string msg;  // the refusal or failure ("单据保存失败，请联系客服。...")
};

// Checks, in order (each refusal leaves everything as it was): the right "011002"
// ("您没有权限，请联系管理员！"); a ticket of amount zero ("单据金额为零，不能结账！"); the
// payment (CheckPosReceive); a bank card without an account bound to card payments
// ("您未设置刷卡绑定账户，请到资金->账户列表->详情设置！"); the member card (ReadPosCard's checks
// by its id, and the balance: VipCardValidate); a debt with the default customer
// ("单据有欠款，必须输入客户！"); a return line without the right "010305"
// ("您没有退货权限，请联系管理员！"); no line ("请录入一个货品！"); with _NegativeStock not "1"
// the stock of each line ("第【%d】行货品[%s]库存不足，当前库存：%s"); with the shop setting
// LowPrice on, each line's price ("第【%d】行货品价格低于最低售价！"); serial numbers sold
// meanwhile ("该串号已经销售，不能重复销售！"). Then the save; a failure gives
// "单据保存失败，请联系客服。" (with the pipeline's reason on a second line).
bool PosCheckout(const PosCheckoutInput& in, PosCheckoutResult& r);

// The sale text message of a checkout (BILLSETTING SALESMS "1"): "尊敬的<customer>您好，您已于
// <time>，消费<amount>元。【<signature>】" for a member consumption, "购物" in place of "消费"
// otherwise. Queued inside the checkout's transaction (sync/notices.h); false when it cannot be
// sent (logged there).
std::string PosSaleSmsText(const std::string& custName, const std::string& when, double amount,
                           bool memberConsumption);
bool QueuePosSaleSms(const std::string& custName, const std::string& billCode, double amount,
                     bool memberConsumption);

// ---- The last ticket ----

// The code of the till's last checkout (SYSCONFIG POSLASTBILL, written after each commit;
// "" when none or when that bill no longer exists).
std::string LastPosBillCode();
// SYSCONFIG POSRECALL "1": the till may bring its last ticket back.
bool PosRecallEnabled();
// The last ticket's lines as a new ticket (same customer, same prices) to sell again. False
// with "没有上一单！" when there is none.
bool RecallLastPosTicket(PosTicket& t, std::string& msg);

}  // namespace CCustomerBLL
