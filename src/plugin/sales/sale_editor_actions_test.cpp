/*
 * Tests the sale editor's business calls against the fixture's database. It covers the ordered
 * refusals and questions of PrepareSaleSave and SaveSaleDraft, saving with split payments and
 * balance, and the rights needed to change a saved bill. It also covers all-or-nothing saves under
 * the fault sweep, serial numbers, card lines, list audit and delete, settlement locks,
 * consignment settlement, kept drafts, spreadsheet and cell import, mobile orders, distribution
 * prices and the renewal reminder. The expected numbers come from the fixture's data: the member
 * customer's water at 1.80, a stock of 100 bottles and a prepaid balance of 100.
 */
#include "sales/sale_editor_actions.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>

#include "data/vocabulary.h"
#include "member/card_password.h"
#include "sales/sale_editor_fixture.h"
#include "testing/fault_sweep.h"

using namespace CCustomerBLL;

namespace {

class SaleEditorActionsTest : public SaleEditorFixture {
 protected:
  // 张三 buys 10 bottles of water at his member price (1.80): 18.00 due.
  SaleDraft Water(double qty = 10) { return Draft("张三", {{"6901", qty}}); }
  // Runs only PrepareSaleSave, with every answer unasked and every right granted unless told
  // otherwise. The prepared draft is discarded, so nothing can be written.
  SaveCheck Check(const SaleDraft& d, const SaveAnswers& a = {},
                  const RightTest& rights = AllRights()) {
    SaleDraft prepared;
    return PrepareSaleSave(d, a, rights, prepared);
  }
  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = home_ + "/" + name;
    // Binary mode keeps byte-order marks and line ends exactly as given. The temporary stream is
    // closed at the end of the statement, before the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// Each case starts from a 10-bottle water bill and must be refused with its text by both the check
// and SaveSaleDraft. The database dump must be unchanged after all the cases.
TEST_F(SaleEditorActionsTest, RefusalsComeInOrderAndWriteNothing) {
  // With negative stock off, the stock case reaches the stock check.
  SetRuntime("_NegativeStock", "0");
  // Gives a customer a debt limit of 10, below the 18.00 the debt-limit case leaves owing.
  db_->ExecDML("insert into T_CustData(CustID,DataName,DataVal) values('C2','欠款额度','10')");
  struct Case {
    const char* name;
    std::function<void(SaleDraft&)> edit;
    std::string denied;  // a right the operator lacks
    std::string text;
  } cases[] = {
      {"fee without the right",
       [](SaleDraft& d) { d.extend["Fee"][0]["Value"] = "5"; }, kRightFee, "您没有权限，请联系管理员！"},
      {"fee without an account", [](SaleDraft& d) { d.extend["Fee"][0]["Value"] = "5"; }, "",
       "请选择费用账户！"},
      {"negative balance use", [](SaleDraft& d) { d.balAmount = -1; }, "", "扣余额不能为负数！"},
      {"more balance than the customer has", [](SaleDraft& d) { d.balAmount = 100.01; }, "",
       "扣余额不能大于客户总余额！"},
      {"no copies", [](SaleDraft& d) { d.copies = 0; }, "", "付数必须大于0！"},
      {"debt of the default customer", [](SaleDraft& d) { d.custName = ""; }, "",
       "单据有欠款,请输入客户名称！"},
      {"debt beyond the customer's limit", [](SaleDraft& d) { d.custName = "李四"; }, "",
       "客户可用欠款额度不足！"},
      {"split that does not add up",
       [](SaleDraft& d) {
         // 18 received split as 10 and 5 adds up to only 15.
         d.received = 18;
         d.payments = {{"现金", 10}, {"银行", 5}};
       },
       "", "多账户收款金额和实收金额不一致，请修改！"},
      {"return without the right",
       [](SaleDraft& d) {
         // RecalcLine recomputes the line's amounts from the changed quantity, here a return of
         // one bottle.
         d.lines[0].line.saleShowCount = -1;
         RecalcLine(d.lines[0]);
       },
       kRightReturn, "您没有退货权限，请联系管理员！"},
      {"no lines", [](SaleDraft& d) { d.lines.clear(); }, "",
       "请先点“添加行”来增加一行货品销售明细！"},
      {"only lines of quantity 0",
       [](SaleDraft& d) {
         // With zero quantities not allowed, the only line is dropped, and the bill is then
         // refused as having no lines.
         d.lines[0].line.saleShowCount = 0;
         RecalcLine(d.lines[0]);
       },
       "", "请先点“添加行”来增加一行货品销售明细！"},
      {"more than the stock",
       [](SaleDraft& d) {
         // 101 bottles against a stock of 100 leave the room at -1.
         d.lines[0].line.saleShowCount = 101;
         RecalcLine(d.lines[0]);
       },
       "", "第【1】行货品[矿泉水]当前库存不足！"},
  };
  const std::string before = DumpDatabase(*db_);
  for (const Case& c : cases) {
    SaleDraft d = Water();
    d.received = 18;  // paid in full unless a case says otherwise
    const std::string name = c.name;
    // Debt cases need an unpaid bill. In the line and return cases, 18 received against a smaller
    // due would otherwise ask the over-receipt question before the expected refusal.
    if (name.find("debt") != std::string::npos || name.find("line") != std::string::npos ||
        name.find("return") != std::string::npos)
      d.received = 0;
    c.edit(d);
    // AllBut grants every right except the one named.
    const RightTest rights = c.denied.empty() ? AllRights() : AllBut(c.denied);
    const SaveCheck check = Check(d, {}, rights);
    EXPECT_EQ(SaveCheck::kRefuse, check.kind) << c.name;
    EXPECT_EQ(c.text, check.text) << c.name;
    SaleSaveResult r;
    // SaveSaleDraft runs the same checks, so it must refuse with the same text.
    EXPECT_FALSE(SaveSaleDraft(d, {}, rights, r)) << c.name;
    EXPECT_EQ(c.text, r.message) << c.name;
  }
  EXPECT_EQ(before, DumpDatabase(*db_));
  // The lowest sale price, when the shop checks it.
  CVekDataCommon::SetSysSetting(*db_, "LowPrice", "1");
  db_->ExecDML("update T_Prod set LowSalePrice=1.9 where ProdID='P1'");
  SaleDraft d = Water();
  d.lines[0].lowSalePrice = 1.9;
  d.received = 18;
  EXPECT_EQ("第【1】行货品价格低于最低售价！", Check(d).text);
  db_->ExecDML("update T_Prod set LowSalePrice=0 where ProdID='P1'");
}

TEST_F(SaleEditorActionsTest, QuestionsAreAskedInOrderAndNoStopsTheSave) {
  // One draft raises all four questions. Rate 0 makes the due 0.00, so 5 received is over it; the
  // date lies more than 30 days before the fixture's today; and the added line priced 0 has amount
  // 0.
  SaleDraft d = Water();
  d.discountRate = 0;
  d.received = 5;  // more than the 0.00 due
  d.billDate = "2023-12-01";
  d.lines.push_back(Line(d, "6901", 1));
  d.lines.back().line.saleShowPrice = 0;
  RecalcLine(d.lines.back());
  SaveAnswers a;
  const SaveQuestion order[] = {SaveQuestion::kZeroRate, SaveQuestion::kOverReceived,
                                SaveQuestion::kFarDate, SaveQuestion::kZeroAmountLine};
  const char* texts[] = {"单据折扣率为零,是否要继续保存？", "收款总金额[5.00]大于单据金额[0.00]，是否继续？",
                         "该单据日期为[2023-12-01],和当前日期相差比较大，是正确的吗？",
                         "有0金额的行，是否去修改价格？"};
  // Each round records the answer to the question just asked and calls again. The next question
  // can only appear once the earlier ones are answered.
  for (int i = 0; i < 4; ++i) {
    const SaveCheck c = Check(d, a);
    ASSERT_EQ(SaveCheck::kAsk, c.kind) << i;
    EXPECT_EQ(order[i], c.question);
    EXPECT_EQ(texts[i], c.text);
    a.Record(c.question, i < 3);  // the last: no, do not go back to the prices
  }
  EXPECT_EQ(SaveCheck::kPass, Check(d, a).kind);
  // "Yes, change the prices" stops at the line; "no" to the zero rate stops at once.
  a.zeroAmount = 1;
  EXPECT_EQ(1, Check(d, a).line);
  // A fresh set of answers with no to the zero rate refuses at once with empty text, before any
  // later question is asked.
  SaveAnswers no;
  no.zeroRate = 0;
  const SaveCheck stop = Check(d, no);
  EXPECT_EQ(SaveCheck::kRefuse, stop.kind);
  EXPECT_EQ("", stop.text);
}

// 18.00 due is met by 15 received over two accounts plus 2 of balance, leaving 1 owed. The
// customer's debt becomes 1, the balance falls from 100 to 98 and the stock from 100 to 90.
TEST_F(SaleEditorActionsTest, SavesWithCashAndASecondAccount) {
  SaleDraft d = Water();  // 18.00 due
  d.received = 15;
  d.payments = {{"现金", 10}, {"银行", 5}};
  d.balAmount = 2;
  const SaleSaveResult r = Save(d);
  EXPECT_EQ("单据保存成功！", r.message);
  // The code is built from the fixture's fixed date and the first sequence number.
  EXPECT_EQ("XSD20240305001", r.billCode);
  EXPECT_EQ("18.0|18.0|17.0|1.0|2.0|张三|1.0",
            Str("select BillAmount||'|'||DiscountAmount||'|'||GetAmount||'|'||OweAmount||'|'||"
                "BalAmount||'|'||CompanyName||'|'||DiscountRate from T_Sale where SaleID=?",
                {r.saleId}));
  // The two accounts are listed in the order their receipt rows were written.
  EXPECT_EQ("现金:10.0,银行:5.0",
            Str("select group_concat(AccountName||':'||RecAmount) from (select * from T_Receipts "
                "where BillID=? and BillType=1 and AmountType=1 order by ID)",
                {r.saleId}));
  EXPECT_DOUBLE_EQ(1, Num("select CurAmount from T_Customer where CustName='张三'"));
  EXPECT_DOUBLE_EQ(98, Num("select BalanceAmount from T_Customer where CustName='张三'"));
  EXPECT_DOUBLE_EQ(90, Num("select CurStock from T_Prod where ProdID='P1'"));
  EXPECT_EQ("单号XSD20240305001 金额18.00 折后:18.00 收:17.00",
            Str("select OperateRemark from T_Log where ModelName='记销售' and OperateType='新增'"));
  EXPECT_EQ("10", Str("select Num8 from T_BillExtend where BillID=?", {r.billCode}).substr(0, 2));

  // Opened again, the bill reads as it was saved.
  SaleDraft back;
  std::string msg;
  ASSERT_TRUE(LoadSaleDraft(r.saleId, back, msg)) << msg;
  EXPECT_EQ(2u, back.payments.size());
  EXPECT_DOUBLE_EQ(15, back.received);
  EXPECT_DOUBLE_EQ(2, back.balAmount);
  // T_Sale holds the rate as 1.0 and the draft reads it back in percent as 100, while the line
  // keeps its member rate of 0.9.
  EXPECT_DOUBLE_EQ(100, back.discountRate);
  EXPECT_DOUBLE_EQ(0.9, back.lines[0].line.saleDiscountRate);
  ASSERT_EQ(1u, back.lines.size());
  EXPECT_EQ("6901", back.lines[0].prodCode);
  EXPECT_DOUBLE_EQ(18, back.lines[0].line.saleAmount);
  EXPECT_EQ("个", back.lines[0].unitName);
  EXPECT_FALSE(back.ReadOnly());
}

// Raising the quantity from 10 to 20 needs the amounts right, and a changed salesman needs the
// salesman right. With all rights granted, the same bill is updated and 18 of the 36 due stays
// owed.
TEST_F(SaleEditorActionsTest, ChangingASavedBillNeedsItsRights) {
  SaleDraft d = Water();
  d.received = 18;
  const SaleSaveResult first = Save(d);
  SaleDraft open;
  std::string msg;
  ASSERT_TRUE(LoadSaleDraft(first.saleId, open, msg));
  open.lines[0].line.saleShowCount = 20;
  RecalcLine(open.lines[0]);
  SaleSaveResult r;
  EXPECT_FALSE(SaveSaleDraft(open, {}, AllBut(kRightAmounts), r));
  EXPECT_EQ("您没有修改单据金额的权限，请联系管理员！", r.message);
  open.empName = "小王";
  // The salesman check comes before the amounts test, so it refuses first even though the amounts
  // still differ.
  EXPECT_FALSE(SaveSaleDraft(open, {}, AllBut(kRightSalesman), r));
  EXPECT_EQ("您没有权限修改销售员，请联系管理员！", r.message);
  ASSERT_TRUE(SaveSaleDraft(open, {}, AllRights(), r)) << r.message;
  EXPECT_EQ(first.billCode, r.billCode);
  EXPECT_EQ(1, Int("select count(1) from T_Sale"));
  EXPECT_DOUBLE_EQ(18, Num("select OweAmount from T_Sale"));  // 36 due, 18 paid
  EXPECT_EQ("单号" + first.billCode + " 原金额:18.00 折后:18.00 收:18.00，现金额36.00 折后:36.00 收:18.00",
            Str("select OperateRemark from T_Log where OperateType='修改'"));
}

// Changing the customer of a saved bill asks whether to save a new bill. Yes adds a second bill
// and leaves the first one untouched; no moves the first bill to the new customer.
TEST_F(SaleEditorActionsTest, NewCustomerOnASavedBillCanBecomeANewBill) {
  SaleDraft d = Water();
  d.received = 18;
  const SaleSaveResult first = Save(d);
  SaleDraft open;
  std::string msg;
  ASSERT_TRUE(LoadSaleDraft(first.saleId, open, msg));
  open.custName = "李四";
  const SaveCheck c = Check(open);
  ASSERT_EQ(SaveQuestion::kNewBillForCustomer, c.question);
  EXPECT_EQ("该单据原客户为[张三],和当前客户名称不同，您是否要新增单据？\r\n\r\n[新增]请点“是”，[确认"
            "修改]请点“否”",
            c.text);
  SaveAnswers yes;
  yes.newBill = 1;
  SaleSaveResult r;
  ASSERT_TRUE(SaveSaleDraft(open, yes, AllRights(), r)) << r.message;
  EXPECT_NE(first.billCode, r.billCode);
  EXPECT_EQ("张三", Str("select CompanyName from T_Sale where SaleID=?", {first.saleId}));
  EXPECT_EQ(2, Int("select count(1) from T_Sale"));
  // "No" keeps the bill under the new customer.
  ASSERT_TRUE(LoadSaleDraft(first.saleId, open, msg));
  open.custName = "李四";
  SaveAnswers no;
  no.newBill = 0;
  ASSERT_TRUE(SaveSaleDraft(open, no, AllRights(), r)) << r.message;
  EXPECT_EQ(first.billCode, r.billCode);
  // Both bills now name the new customer: the one added by yes and the first one changed by no.
  EXPECT_EQ(2, Int("select count(1) from T_Sale where CompanyName='李四'"));
}

TEST_F(SaleEditorActionsTest, ASaveIsWhollyWrittenOrNotAtAll) {
  SaleDraft d = Draft("张三", {{"6901", 3}, {"69021", 1}});
  d.received = 20;
  d.payments = {{"现金", 15}, {"银行", 5}};
  // The action reports whether the two-line save succeeded. ownsTransaction marks it as opening
  // its own transaction, and reset fixes the clock before each run so dates and codes repeat.
  SweepFaults(*db_, {.action =
                         [&] {
                           SaleSaveResult r;
                           return SaveSaleDraft(d, {}, AllRights(), r);
                         },
                     .ownsTransaction = true,
                     .reset = [] { VekClock::SetFixed("2024-03-05 10:15:00"); }});
}

// A serial number sold on one bill is refused on another bill until the first bill is deleted. An
// empty serial is refused as a serial count of 0.
TEST_F(SaleEditorActionsTest, SerialNumbersAreSoldOnceAndFreedByTheDelete) {
  SaleDraft d = Draft("张三", {{"PHONE", 1}});
  d.lines[0].line.prodSno = "SN1";
  d.received = 900;
  EXPECT_EQ("", CheckSaleLine(d, d.lines[0], 0));
  const SaleSaveResult r = Save(d);
  SaleDraft again = Draft("李四", {{"PHONE", 1}});
  again.lines[0].line.prodSno = "SN1";
  EXPECT_EQ("该串号已经销售，不能重复销售！", CheckSaleLine(again, again.lines[0], 0));
  again.lines[0].line.prodSno = "";
  EXPECT_EQ("串号数量不能为0！", CheckSaleLine(again, again.lines[0], 0));
  const BatchOutcome del = DeleteSaleBills({r.saleId});
  EXPECT_EQ(1, del.done);
  again.lines[0].line.prodSno = "SN1";
  EXPECT_EQ("", CheckSaleLine(again, again.lines[0], 0));
}

TEST_F(SaleEditorActionsTest, CardLinesNeedAKnownUnsoldCardWithItsCode) {
  // Type flag 1024 makes the product a card line that keeps no stock. V100 is an unsold card with
  // password 8888, V200 already sits on an older bill, and V999 is no card at all.
  AddProduct({.id = "P9", .code = "CARD", .name = "储值卡", .sale = 100, .typeFlag = 1024});
  db_->ExecDML(
      "insert into T_VipCard(CardID,CardNo,CustName,Status) values('K1','V100','',0),"
      "('K2','V200','',0)");
  db_->ExecDML("insert into T_ProdIMEI(ProdID,IMEINO,IMEIPwd) values('P9','V100',?)",
               {CVekDataCommon::EncryptCardPassword("8888")});
  db_->ExecDML("insert into T_BillListExtend(BillListExID,BillID,BillItemID) values('K2','XSD-OLD',1)");
  SaleDraft d = Draft("张三", {{"CARD", 1}});
  ASSERT_TRUE(d.lines[0].isCard);
  EXPECT_TRUE(d.lines[0].keepsNoStock);
  struct {
    const char* no;
    const char* code;
    const char* refusal;
  } cases[] = {
      {"", "", "卡号必填，且只能唯一！"},
      {"V999", "", "卡号不存在，请导入卡号！"},
      {"V200", "", "卡号已经使用，不能重复销售！"},
      {"V100", "1234", "验证码不正确！"},
      {"V100", "8888", ""},
  };
  for (auto& c : cases) {
    d.lines[0].cardNo = c.no;
    d.lines[0].cardCode = c.code;
    EXPECT_EQ(c.refusal, CheckSaleLine(d, d.lines[0], 0)) << c.no;
  }
  // The same card twice on one bill is refused at the second line.
  d.lines.push_back(d.lines[0]);  // the same card twice on one bill
  EXPECT_EQ("卡号必填，且只能唯一！", CheckSaleLine(d, d.lines[1], 1));
}

TEST_F(SaleEditorActionsTest, SerialsExportAndFieldSettings) {
  SaleDraft d = Draft("张三", {{"PHONE", 2}});
  d.lines[0].line.prodSno = "SN1,SN2";
  d.received = 1800;
  const SaleSaveResult r = Save(d);
  std::string msg;
  // Without a bill code the export is refused. With one, each of the two serials of the line is
  // written as a quoted CSV field.
  EXPECT_FALSE(ExportSaleSerials("", home_ + "/s.csv", msg));
  EXPECT_EQ("请先保存单据后，再导出串号！", msg);
  ASSERT_TRUE(ExportSaleSerials(r.billCode, home_ + "/s.csv", msg)) << msg;
  EXPECT_EQ("共导出2个串号！", msg);
  std::ifstream in(home_ + "/s.csv");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(std::string::npos, text.str().find("\"SN2\""));

  // The sale bill gets its own field set, copied from the default one, with Text5 shown.
  ASSERT_TRUE(SetSaleExtendShown({{"Text5", true}, {"Text1", false}}, msg)) << msg;
  EXPECT_EQ(17, Int("select count(1) from T_BillExtendSet where BillType='销售单'"));
  EXPECT_EQ(1, Int("select IsShow from T_BillExtendSet where BillType='销售单' and FieldKey='Text5'"));
  EXPECT_EQ(0, Int("select IsShow from T_BillExtendSet where BillType='销售单' and FieldKey='Text1'"));
}

// Auditing an audited bill is refused under its code while the other bill is still audited. The
// second bill is then unaudited, so deleting both removes only that one. Its 2 bottles return to
// stock: 100 less 1 and 2, plus 2, leaves 99.
TEST_F(SaleEditorActionsTest, ListAuditsAndDeletesBillByBill) {
  SaleDraft a = Water(1), b = Water(2);
  a.received = 1.8;
  b.received = 3.6;
  const SaleSaveResult ra = Save(a), rb = Save(b);
  BatchOutcome audit = AuditSaleBills({ra.saleId}, true);
  EXPECT_EQ(1, audit.done);
  EXPECT_EQ("已审核", Str("select BizStatus from T_Sale where SaleID=?", {ra.saleId}));
  audit = AuditSaleBills({ra.saleId, rb.saleId}, true);
  EXPECT_EQ(1, audit.done);
  EXPECT_EQ(std::vector<std::string>{ra.billCode + "：已经审核过了！"}, audit.refused);
  EXPECT_EQ(1, AuditSaleBills({rb.saleId}, false).done);

  SaleDraft audited;
  std::string msg;
  ASSERT_TRUE(LoadSaleDraft(ra.saleId, audited, msg));
  EXPECT_TRUE(audited.ReadOnly());
  EXPECT_EQ("单据已锁定不能修改!", Check(audited).text);

  const BatchOutcome del = DeleteSaleBills({ra.saleId, rb.saleId});
  EXPECT_EQ(1, del.done);
  EXPECT_EQ(std::vector<std::string>{ra.billCode + "：已审核的单据不能删除！"}, del.refused);
  EXPECT_EQ(1, Int("select count(1) from T_Sale"));
  EXPECT_DOUBLE_EQ(99, Num("select CurStock from T_Prod where ProdID='P1'"));
}

TEST_F(SaleEditorActionsTest, LockedBillsCannotChange) {
  SaleDraft d = Water();
  d.received = 18;
  const SaleSaveResult r = Save(d);
  // A month balance of BillType 1 ending on the bill's day locks it. The bill loads as locked, is
  // refused by the checks and cannot be deleted.
  db_->ExecDML("insert into T_MonthBalance(BalID,BillType,BalDate) values('B1',1,'2024-03-05 23:59:59')");
  SaleDraft locked;
  std::string msg;
  ASSERT_TRUE(LoadSaleDraft(r.saleId, locked, msg));
  EXPECT_TRUE(locked.origin.locked);
  EXPECT_EQ("单据已锁定不能修改!", Check(locked).text);
  EXPECT_EQ(std::vector<std::string>{r.billCode + "：单据锁定,删除失败！"},
            DeleteSaleBills({r.saleId}).refused);
}

TEST_F(SaleEditorActionsTest, ConsignedGoodsAreSettledOnceAndReopenedByTheDelete) {
  // A kSaleBillNoMoney bill sends 6 bottles out on consignment: stock drops to 94 and nothing is
  // owed. Settling its open line later adds 10.8 of debt (6 at 1.80) without a second stock issue
  // or any balance taken. Deleting the settlement reopens the line.
  SaleDraft out = Water(6);
  out.billType = vek::kSaleBillNoMoney;
  const SaleSaveResult sent = Save(out);
  EXPECT_DOUBLE_EQ(94, Num("select CurStock from T_Prod where ProdID='P1'"));
  EXPECT_DOUBLE_EQ(0, Num("select CurAmount from T_Customer where CustName='张三'"));

  std::vector<SaleDraftLine> open = GetConsignedLines("张三");
  ASSERT_EQ(1u, open.size());
  EXPECT_EQ(sent.billCode, open[0].sourceBillCode);
  SaleDraft settle = NewSaleDraft(true);
  settle.custName = "张三";
  settle.lines = open;
  settle.balAmount = 5;  // a settlement takes no balance
  SaleSaveResult r;
  ASSERT_TRUE(SaveSaleDraft(settle, {}, AllRights(), r)) << r.message;
  EXPECT_EQ("代销结算单 保存成功！", r.message);
  EXPECT_DOUBLE_EQ(94, Num("select CurStock from T_Prod where ProdID='P1'"));  // no second issue
  EXPECT_DOUBLE_EQ(10.8, Num("select CurAmount from T_Customer where CustName='张三'"));
  EXPECT_DOUBLE_EQ(100, Num("select BalanceAmount from T_Customer where CustName='张三'"));
  EXPECT_NE(std::string::npos,
            Str("select Remark from T_SaleList where SaleBillCode=?", {sent.billCode}).find("已代销结算"));
  EXPECT_EQ(r.billCode, Str("select SaleVal1 from T_BillListExtend where BillID=?", {sent.billCode}));
  EXPECT_TRUE(GetConsignedLines("张三").empty());

  // Reopened, the settlement bill still knows its sources; deleting it opens them again.
  SaleDraft again;
  std::string msg;
  ASSERT_TRUE(LoadSaleDraft(r.saleId, again, msg));
  EXPECT_TRUE(again.IsConsignSettle());
  EXPECT_EQ(open[0].sourceLineId, again.lines[0].sourceLineId);
  EXPECT_EQ(1, DeleteSaleBills({r.saleId}).done);
  EXPECT_EQ(1u, GetConsignedLines("张三").size());
  EXPECT_DOUBLE_EQ(94, Num("select CurStock from T_Prod where ProdID='P1'"));
}

TEST_F(SaleEditorActionsTest, InterruptedEditIsKeptUntilSaved) {
  // A kept unsaved bill is listed as NEW and comes back with its remark and 3 bottles at 5.40.
  // Saving it empties the list.
  SaleDraft d = Water(3);
  d.remark = "未完成";
  ASSERT_TRUE(KeepSaleDraft(d));
  EXPECT_EQ(std::vector<std::string>{"NEW"}, KeptSaleDrafts());
  SaleDraft back;
  ASSERT_TRUE(TakeKeptSaleDraft("NEW", back));
  EXPECT_EQ("未完成", back.remark);
  ASSERT_EQ(1u, back.lines.size());
  EXPECT_DOUBLE_EQ(5.4, back.lines[0].line.saleAmount);
  back.received = 5.4;
  Save(back);
  EXPECT_TRUE(KeptSaleDrafts().empty());
}

TEST_F(SaleEditorActionsTest, ImportNamesTheBadRowAndImportsNothing) {
  const SaleDraft d = NewSaleDraft();
  std::vector<SaleDraftLine> lines;
  std::string msg;
  // The good file starts with a UTF-8 byte-order mark and a title row. Its first row gives 2 at
  // the default customer's price, 4. The full-width code row gives 1 at 1.5 and 80 percent, 1.2.
  // The last row names its item.
  const std::string good = WriteFile("good.csv",
                                     "\xEF\xBB\xBF货品编码,规格编码,数量,单价,折扣率,备注\n"
                                     "6901,,2,,,\n６９０１,,1,1.5,80,特价\nP2,P2-B,1,,,\n");
  ASSERT_TRUE(ImportSaleLines(good, d, lines, msg)) << msg;
  ASSERT_EQ(3u, lines.size());
  EXPECT_DOUBLE_EQ(4, lines[0].line.saleAmount);
  EXPECT_DOUBLE_EQ(1.2, lines[1].line.saleAmount);
  EXPECT_EQ("P2-B", lines[2].line.saleItemId);
  struct {
    const char* text;
    const char* msg;
  } bad[] = {
      {"6901,,2\nP9,P9-1,1\n", "第2行：该ID[P9 P9-1]不存在,请先添加到货品资料中！"},
      {"6901,,abc\n", "第1行：数量[abc]不是有效的数字！"},
      {"6901,,1e10\n", "第1行：数量[1e10]超出允许范围（±1000000000）！"},
      {"6902,,1\n", "第1行：货品[6902]有多个规格，请填写规格编码！"},
  };
  for (auto& c : bad) {
    EXPECT_FALSE(ImportSaleLines(WriteFile("bad.csv", c.text), d, lines, msg)) << c.text;
    EXPECT_EQ(c.msg, msg);
    EXPECT_TRUE(lines.empty());
  }
}

TEST_F(SaleEditorActionsTest, ImportReadsAWorkbookAndNamesItsBadRow) {
  // Texts that parse whole as numbers become number cells and the rest become strings. Empty texts
  // leave their cell empty, so an empty row stays blank.
  auto workbook = [&](const std::string& name, const std::vector<std::vector<std::string>>& rows) {
    const std::string path = home_ + "/" + name;
    lxw_workbook* book = workbook_new(path.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "明细");
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c) {
        const std::string& v = rows[r][c];
        char* end = nullptr;
        const double n = std::strtod(v.c_str(), &end);
        if (!v.empty() && end && *end == '\0')
          worksheet_write_number(sheet, r, c, n, nullptr);
        else if (!v.empty())
          worksheet_write_string(sheet, r, c, v.c_str(), nullptr);
      }
    workbook_close(book);
    return path;
  };
  const SaleDraft d = NewSaleDraft();
  std::vector<SaleDraftLine> lines;
  std::string msg;
  ASSERT_TRUE(ImportSaleLines(workbook("good.xlsx", {{"货品编码", "规格编码", "数量", "单价"},
                                                     {"6901", "", "2", ""},
                                                     {"P2", "P2-A", "1.5", "45"}}),
                              d, lines, msg))
      << msg;
  ASSERT_EQ(2u, lines.size());
  EXPECT_DOUBLE_EQ(4, lines[0].line.saleAmount);
  // 1.5 at 45 gives 67.5.
  EXPECT_DOUBLE_EQ(67.5, lines[1].line.saleAmount);
  EXPECT_FALSE(ImportSaleLines(workbook("bad.xlsx", {{"货品编码", "规格编码", "数量"},
                                                     {"6901", "", "2"},
                                                     {},
                                                     {"6901", "", "两个"}}),
                               d, lines, msg));
  // The number counts the title row and the blank row, so the fourth sheet row is named.
  EXPECT_EQ("第4行：数量[两个]不是有效的数字！", msg);
  EXPECT_TRUE(lines.empty());
  // A file ending in .xlsx that does not open as a workbook is refused.
  EXPECT_FALSE(ImportSaleLines(WriteFile("fake.xlsx", "PK not a zip"), d, lines, msg));
  EXPECT_EQ("不是有效的Excel文件！", msg);
}

TEST_F(SaleEditorActionsTest, CellNumbersAreRefusedWithTheirValue) {
  struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {{"12.5", true, 12.5}, {"１２", true, 12},   {" -3 ", true, -3},
               {"", true, 0},        {"1e9", true, 1e9},  {"abc", false, 0},
               {"1e10", false, 0},   {"nan", false, 0},   {"1,5", false, 0}};
  for (auto& c : cases) {
    double v = -1;
    std::string tip;
    EXPECT_EQ(c.ok, ParseCellNumber(c.text, "数量", v, tip)) << c.text;
    if (c.ok) EXPECT_DOUBLE_EQ(c.value, v) << c.text;
    else EXPECT_NE(std::string::npos, tip.find(c.text)) << tip;
  }
}

TEST_F(SaleEditorActionsTest, MobileOrderAndDistributionPrices) {
  db_->ExecDML("insert into T_MobOrder(BillCode,FileKey) values('M100','MK1')");
  db_->ExecDML(
      "insert into T_CloudOrderItem(OrderKey,ProdID,ProdItemID,ProdCount,ProdPrice,ProdName) "
      "values('MK1','P1','',5,1.5,'矿泉水'),('MK1','P2','P2-A',1,0,'T恤')");
  SaleDraft d = NewSaleDraft();
  d.custName = "李四";
  std::vector<SaleDraftLine> lines;
  std::string msg;
  EXPECT_FALSE(LoadMobileOrder("M999", d, lines, msg));
  EXPECT_EQ("手机订单[M999]不存在！", msg);
  ASSERT_TRUE(LoadMobileOrder("M100", d, lines, msg)) << msg;
  ASSERT_EQ(2u, lines.size());
  // 5 at the phone price of 1.5 give 7.5; the second line, whose price is 0, comes out at 50.
  EXPECT_DOUBLE_EQ(7.5, lines[0].line.saleAmount);  // the price taken on the phone
  EXPECT_DOUBLE_EQ(50, lines[1].line.saleAmount);

  d.lines = lines;
  // The water refreshes to 5 at the 1.80 wholesale price, 9. A wholesale price of 10 on the shirt
  // item is refused, as its distribution price falls below the purchase price.
  ASSERT_TRUE(RefreshDistributionPrices(d, msg)) << msg;
  EXPECT_EQ("刷新成功！", msg);
  EXPECT_DOUBLE_EQ(9, d.lines[0].line.saleAmount);  // 5 x 1.80 wholesale
  db_->ExecDML("update T_ProdItem set WholeSalePrice=10 where ProdItemID='P2-A'");
  EXPECT_FALSE(RefreshDistributionPrices(d, msg));
  EXPECT_EQ("配送价不能低于进货价！", msg);
  SaleDraft empty = NewSaleDraft();
  EXPECT_FALSE(RefreshDistributionPrices(empty, msg));
  EXPECT_EQ("没有需要刷新的数据行！", msg);

  d.mobOrderCode = "M100";
  // 59 received matches the 9 and 50 due. Saving with the order code sets the mobile order's
  // status to 1.
  d.received = 59;
  Save(d);
  EXPECT_EQ(1, Int("select Status from T_MobOrder where BillCode='M100'"));
}

TEST_F(SaleEditorActionsTest, RenewalReminderGoesToTheCommunicationLog) {
  SaleDraft d = Water();
  d.received = 18;
  Json::Value text(Json::objectValue);
  // The Text12 value is the renewal date. Saving records a reminder dated that day in the
  // communication log and leaves no warning.
  for (Json::Value& e : d.extend["Text"])
    if (e["FieldKey"].asString() == "Text12") e["Value"] = "2024-06-01";
  const SaleSaveResult r = Save(d);
  EXPECT_EQ("", r.warning);
  EXPECT_EQ("续费提醒|2024-06-01|续费",
            Str("select ComContent||'|'||ComDate||'|'||LastUpdateDate from T_Communicate where "
                "BillCode=?",
                {r.billCode}));
}

}  // namespace
