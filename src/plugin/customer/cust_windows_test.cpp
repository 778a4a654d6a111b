// The communication window, the dictionary and category windows, the referrer choice, the
// points tab, and a picture of every customer window.
#include <QDir>
#include <QPushButton>
#include <cstdlib>
#include <tuple>

#include "customer/base_data_dlg.h"
#include "customer/cust_care_comm_dlg.h"
#include "customer/cust_comm_dlg.h"
#include "customer/cust_edit_dlg.h"
#include "customer/cust_list_dlg.h"
#include "customer/cust_set_parent_dlg.h"
#include "customer/cust_tabs_dlg.h"
#include "customer/cust_vip_score_dlg.h"
#include "customer/cust_vip_set_dlg.h"
#include "customer/cust_windows_test_support.h"
#include "data/table_field.h"
#include "member/card_password.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_select_wnd.h"

// One QApplication serves the whole test binary; it is created on the first call and never
// destroyed. argc and argv are static because QApplication requires them to stay valid for its
// lifetime.
QApplication& FrameTestApp() {
  static int argc = 1;
  static char name[] = "customer_windows_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

namespace {

using CustWindows = CustWindowTest;

TEST_F(CustWindows, CommunicationWindowFiltersAndSwitchesStatus) {
  AddCustomer("K1", "张三");
  AddCustomer("K2", "李四");
  // F1 and F2 have recent CreateDate values and F3 an older one. The ComDate and Status values
  // drive the later filters.
  db_->ExecDML(
      "insert into "
      "T_Communicate(FileKey,CompanyCode,CompanyName,ComContent,ComDate,Status,CreateDate,"
      "LastUpdateDate) values('F1','K1','张三','报价','2024-03-10',0,'2024-03-01 09:00:00','电话'),"
      "('F2','K2','李四','送样','2024-03-20',1,'2024-03-02 09:00:00','上门拜访'),"
      "('F3','K2','李四','旧事','2024-01-01',0,'2023-12-01 09:00:00','电话')");
  auto* dlg = Open<CCustCareCenterComunicateDlg>("FKHGTGL");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->List()->GetItemCount(), 2);  // the last 30 days by record date
  // Status 0 keeps only F1 of the two rows shown.
  dlg->Status()->SetSelItemByVal("0");
  dlg->Search();
  EXPECT_EQ(Column(dlg->List(), 4), std::vector<std::string>{"报价"});
  // Status -1 drops the status filter, and the range 2024-03-15 to 2024-03-31 on the next
  // communication date matches only F2's ComDate of 2024-03-20.
  dlg->Status()->SetSelItemByVal("-1");
  dlg->DateKind()->SetSelItemByVal("下次沟通日期");
  dlg->FromDate()->SetTimeText("2024-03-15");
  dlg->ToDate()->SetTimeText("2024-03-31");
  dlg->Search();
  EXPECT_EQ(Column(dlg->List(), 4), std::vector<std::string>{"送样"});
  dlg->List()->SelectRow(0);
  // Setting F2 to status 0 changes both the table and the list text in column 8.
  EXPECT_TRUE(dlg->SetSelectedStatus(0));
  EXPECT_EQ(Int("select Status from T_Communicate where FileKey='F2'"), 0);
  EXPECT_EQ(dlg->List()->GetItemText(0, 8), "待处理");
  EXPECT_EQ(dlg->OnCommand(101, "x"), 0);
}

TEST_F(CustWindows, GeneralEntriesAreSavedOnceAndHiddenOnDelete) {
  CBaseDataDlg dlg(nullptr, 8);
  // An empty name is refused; saving 杭州 twice still leaves a single type 8 row.
  EXPECT_FALSE(dlg.Save());
  EXPECT_EQ(ui_.LastText(), "名称不能为空！");
  dlg.NameEdit()->SetWindowTextW("杭州");
  EXPECT_TRUE(dlg.Save());
  EXPECT_EQ(ui_.LastText(), "保存成功！");
  dlg.NameEdit()->SetWindowTextW("杭州");
  EXPECT_TRUE(dlg.Save());
  // That single row has search code HZ and type name 地域.
  EXPECT_EQ(
      Str("select group_concat(SearchCode||'/'||BaseTypeName) from T_BaseData where BaseType=8"),
      "HZ/地域");
  dlg.SelectRow(0);
  // Queues answer 1 for the confirmation that the deletion asks for.
  ui_.AnswerNext(1);
  EXPECT_TRUE(dlg.DeleteSelected());
  EXPECT_EQ(ui_.Texts("box").back(), "确认要删除？");
  EXPECT_EQ(dlg.List()->GetItemCount(), 0);
  // Deletion only sets IsDelete, so the row stays in the table while the list empties.
  EXPECT_EQ(Int("select IsDelete from T_BaseData where BaseType=8 and BaseName='杭州'"), 1);

  // A list preset keeps the number of days the user gives.
  dlg.SetType(9);
  dlg.NameEdit()->SetWindowTextW("60天未联系");
  EXPECT_FALSE(dlg.Save());
  EXPECT_EQ(ui_.LastText(), "请输入天数！");
  // Type 9 also needs the days in the code edit; the stored type name and code then read 未联系客户 and
  // 60.
  dlg.CodeEdit()->SetWindowTextW("60");
  EXPECT_TRUE(dlg.Save());
  EXPECT_EQ(Str("select BaseTypeName||SearchCode from T_BaseData where BaseName='60天未联系'"),
            "未联系客户60");
}

TEST_F(CustWindows, SizesAndCommunicationTypesRefuseDuplicatesAndReset) {
  CSizeDlg sizes(nullptr);
  EXPECT_EQ(sizes.ModeText(), "新增尺码");
  EXPECT_FALSE(sizes.Save());
  EXPECT_EQ(ui_.LastText(), "请输入名称！");
  sizes.NameEdit()->SetWindowTextW("XL");
  EXPECT_TRUE(sizes.Save());
  sizes.NameEdit()->SetWindowTextW("XL");
  EXPECT_FALSE(sizes.Save());
  EXPECT_EQ(ui_.LastText(), "尺码名称已存在！");
  sizes.SelectRow(0);
  EXPECT_EQ(sizes.ModeText(), "修改：XL");
  EXPECT_TRUE(sizes.Save());  // its own name while editing it
  EXPECT_EQ(sizes.ModeText(), "新增尺码");

  CCommTypeDlg types(nullptr);
  EXPECT_EQ(types.List()->GetItemCount(), 4);  // the seed's types
  types.NameEdit()->SetWindowTextW("电话");
  EXPECT_FALSE(types.Save());
  EXPECT_EQ(ui_.LastText(), "沟通类型已存在！");
  // RowOf finds the row whose column 0 reads 短信. After the confirmed delete, three type 15 rows
  // remain, so this type's rows are removed from the table.
  types.SelectRow(RowOf(types.List(), 0, "短信"));
  ui_.AnswerNext(1);
  EXPECT_TRUE(types.DeleteSelected());
  EXPECT_EQ(Int("select count(*) from T_BaseData where BaseType=15"), 3);
}

TEST_F(CustWindows, CategoriesSaveTheirPointsStatusAndRefuseDeletionInUse) {
  AddCustomer("K1", "张三");
  // K1 is the customer's own card, whose number equals the code, and V9 is a second card.
  db_->ExecDML("insert into T_VipCard(CardNo,CustCode,Status) values('K1','K1',1),('V9','K1',1)");
  CCustVipSet dlg(nullptr);
  EXPECT_EQ(Column(dlg.List(), 0), std::vector<std::string>{"普通客户"});
  dlg.SelectRow(0);
  dlg.PointsChoice()->SetSelItemByVal("否");
  // A discount of 95 with points off saves level 1 as Status -1 and Discount 95.0. Only the own
  // card K1 takes status -1, while V9 keeps 1.
  dlg.DiscountEdit()->SetWindowTextW("95");
  EXPECT_TRUE(dlg.Save());
  EXPECT_EQ(ui_.LastText(), "类别保存成功！");
  EXPECT_EQ(dlg.ModeText(), "新增类别");
  EXPECT_EQ(Str("select Status||'|'||Discount from T_VipLevelSet where ID=1"), "-1|95.0");
  EXPECT_EQ(Str("select group_concat(CardNo||Status) from T_VipCard"), "K1-1,V91");

  dlg.SelectRow(0);
  // The only seeded category already counts as used after AddCustomer, so the delete is refused.
  EXPECT_FALSE(dlg.DeleteSelected());
  EXPECT_EQ(ui_.LastText(), "客户类别已使用，不能删除！");

  // InputNext supplies the name for the prompt. The new 银卡 category is unused, so its confirmed
  // deletion goes through and one category remains.
  ui_.InputNext("银卡");
  ASSERT_TRUE(dlg.AskNewCategory());
  EXPECT_EQ(ui_.Texts("input"), std::vector<std::string>{"请输入要新增的类别名称"});
  EXPECT_TRUE(dlg.Save());
  dlg.SelectRow(RowOf(dlg.List(), 0, "银卡"));
  ui_.AnswerNext(1);
  EXPECT_TRUE(dlg.DeleteSelected());
  EXPECT_EQ(ui_.Texts("box").back(), "确认要删除该类别？");
  EXPECT_EQ(Int("select count(*) from T_VipLevelSet"), 1);
}

TEST_F(CustWindows, ReferrerChoiceOffersOthersAndSavesTheParent) {
  AddCustomer("K1", "张三");
  AddCustomer("K2", "李四");
  AddCustomer("K3", "王五");
  // K3 is below K1, so 王五 cannot become 张三's referrer.
  db_->ExecDML("update T_Customer set ParentCode='K1' where CustCode='K3'");
  CCustVipScoreSetParent one(nullptr, "张三", {});
  std::vector<std::string> names;
  for (const auto& r : one.Candidates()) names.push_back(CustWnd::Get(r, "CustName"));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"李四", "默认客户"}));  // not himself, not 王五 below him
  // Choosing 李四 stores K2 as K1's ParentCode and shows the success box.
  ASSERT_TRUE(one.Choose(RowOf(one.List(), 0, "李四")));
  EXPECT_EQ(ui_.Texts("box").back(), "保存成功！");
  EXPECT_EQ(Str("select ParentCode from T_Customer where CustCode='K1'"), "K2");

  // Both given codes are excluded, and after the first save the only candidate left is 默认客户.
  CCustVipScoreSetParent several(nullptr, "", {"K2", "K3"});
  names.clear();
  for (const auto& r : several.Candidates()) names.push_back(CustWnd::Get(r, "CustName"));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"默认客户"}));  // 张三 is below 李四 now
}

TEST_F(CustWindows, PointsAreListedRedeemedAndGivenByHand) {
  AddCustomer("K1", "张三");
  db_->ExecDML("update T_Customer set InitScore=5,CurScore=20 where CustCode='K1'");
  db_->ExecDML(
      "insert into T_VipCard(CardNo,CustCode,CardName,PassWord) values('V9','K1','金卡',?)",
      {CVekDataCommon::EncryptCardPassword("8888")});
  // There is one row for the default card K1 and one for V9. The newer K1 row is listed first and
  // shown as 默认卡.
  db_->ExecDML(
      "insert into "
      "T_VipMemberScore(VipCardNo,CompanyCode,CompanyName,ScoreBillCode,ScoreType,Amount,"
      "Score,CreateDate) values('K1','K1','张三','XSD1',3,200,20,'2024-03-01 10:00:00'),"
      "('V9','K1','张三','',2,0,5,'2024-02-01 10:00:00')");
  CCustVipScore page(nullptr);
  page.SetCustomer("K1", "张三");
  EXPECT_EQ(Column(page.List(), 1), (std::vector<std::string>{"默认卡", "V9"}));
  EXPECT_EQ(Column(page.List(), 3), (std::vector<std::string>{"消费增加", "期初调整"}));
  EXPECT_EQ(page.List()->GetItemText(0, 5), "200.00");
  // 25 is InitScore 5 plus CurScore 20.
  EXPECT_EQ(page.TotalText(), "当前积分：25");

  // Nothing typed rounds to zero points, so Apply stops before any confirmation.
  EXPECT_FALSE(page.Apply());
  EXPECT_EQ(ui_.LastText(), "积分兑换操作积分不能为零！");

  // A redemption from a card with a password needs it.
  page.PointsEdit()->SetWindowTextW("10");
  page.Card()->SetSelItemByVal("V9");
  // Each attempt answers the confirmation first and then the password prompt, in that order.
  ui_.AnswerNext(1);
  ui_.InputNext("1234");
  EXPECT_FALSE(page.Apply());
  EXPECT_EQ(ui_.LastText(), "积分兑换密码不正确！");
  ui_.AnswerNext(1);
  ui_.InputNext("8888");
  ASSERT_TRUE(page.Apply());
  EXPECT_EQ(ui_.Texts("box").at(0), "您确定要积分兑换[10]积分吗？");
  EXPECT_EQ(ui_.LastText(), "积分兑换成功！");
  // CurScore 20 minus 10 leaves 10, and the booked row on V9 has type 1 and -10 points.
  EXPECT_DOUBLE_EQ(Num("select CurScore from T_Customer where CustCode='K1'"), 10);
  EXPECT_DOUBLE_EQ(Num("select Score from T_VipMemberScore where ScoreType=1 and VipCardNo='V9'"),
                   -10);
  EXPECT_EQ(LogCount("8888"), 0);

  // Giving asks no password.
  page.Action()->SetSelItemByVal("5");
  // A gift of 3 needs only the confirmation, and the total goes from 15 (5 plus 10) to 18.
  page.Card()->SetSelItemByVal("K1");
  page.PointsEdit()->SetWindowTextW("3");
  ui_.AnswerNext(1);
  ASSERT_TRUE(page.Apply());
  EXPECT_EQ(ui_.LastText(), "积分赠送成功！");
  EXPECT_EQ(page.TotalText(), "当前积分：18");

  // The pop-up redeems from the customer's own card.
  ui_.OnNextDialog([](QDialog& d) {
    static_cast<CCustVipScorePOP&>(d).PointsEdit()->SetWindowTextW("8");
    d.accept();
    return d.result();
  });
  ui_.AnswerNext(1);
  ASSERT_TRUE(page.RedeemPopup());
  EXPECT_EQ(ui_.Texts("box").back(), "积分兑换成功！");
  EXPECT_EQ(page.TotalText(), "当前积分：10");
  // Every queued answer and input has been used up.
  EXPECT_EQ(ui_.Unanswered(), 0);
}

TEST_F(CustWindows, PriceStrategyIsSavedWithItsRight) {
  AddCustomer("K1", "张三");
  CCustPricePage page(nullptr);
  page.SetCustomer("K1", "张三");
  page.SaleType()->SetSelItemByVal("2");
  page.PriceSet()->SetSelItemByVal("3");
  page.DiscountRate()->SetWindowTextW("0.9");
  // User 7 lacks right 010105, so the save is refused; user 1 then saves.
  SetRuntime("_CURUSERID", "7");
  EXPECT_FALSE(page.Save());
  EXPECT_EQ(ui_.LastText(), "您没有权限，请联系管理员！");
  SetRuntime("_CURUSERID", "1");
  ASSERT_TRUE(page.Save());
  EXPECT_EQ(Str("select CompanySaleType||'|'||PriceSet||'|'||DiscountRate from T_CustomerPriceSet "
                "where CompanyCode='K1' and CompanyType=1"),
            "2|3|0.9");
  // Loading the customer again reads the stored strategy back into the controls.
  page.SetCustomer("K1", "张三");
  EXPECT_EQ(page.PriceSet()->GetSelValByIndex(0), "3");
}

// Pictures of every window as the host embeds it (and of the modal ones), saved under
// VEK_SCREENSHOT_DIR when that is set.
TEST_F(CustWindows, EveryWindowDraws) {
  AddCustomer("K1", "张三", "13800001111");
  db_->ExecDML("update T_Customer set CurAmount=120,BalanceAmount=30 where CustCode='K1'");
  const char* dir = std::getenv("VEK_SCREENSHOT_DIR");
  auto check = [&](QWidget* w, const std::string& name) {
    ASSERT_NE(w, nullptr) << name;
    // Each widget is grown to at least 800 by 500 before it is grabbed. Drawn must hold for the
    // image, and a file is written only when the directory variable is set.
    w->resize(w->size().expandedTo(QSize(800, 500)));
    const QImage shot = w->grab().toImage();
    EXPECT_TRUE(Drawn(shot)) << name;
    if (dir) shot.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
  };
  check(Open<CCustListDlg>("FKHGLLB01"), "FKHGLLB01");
  CCustEditDlg* edit = Open<CCustEditDlg>("FKHGLXZ01");
  check(edit, "FKHGLXZ01");
  // The editor is switched to its finance tab by command and pictured a second time.
  edit->OnCommand(101, "SetSSTab", "K1", "财务信息");
  check(edit, "FKHGLXZ01-finance");
  check(Open<CCustEditDlg>("FKHGLXZ02"), "FKHGLXZ02");
  check(Open<CCustCareCenterComunicateDlg>("FKHGTGL"), "FKHGTGL");
  CBaseDataDlg base(nullptr, 8);
  check(&base, "CBaseDataDlg");
  CSizeDlg sizes(nullptr);
  check(&sizes, "CSizeDlg");
  CCommTypeDlg types(nullptr);
  check(&types, "CCommTypeDlg");
  CCustVipSet levels(nullptr);
  check(&levels, "CCustVipSet");
  CCustVipScoreSetParent parent(nullptr, "张三", {});
  check(&parent, "CCustVipScoreSetParent");
  CCustCommEditDlg entry(nullptr, "张三");
  check(&entry, "CCustCommEditDlg");
  CCustVipScorePOP redeem(nullptr, "张三");
  check(&redeem, "CCustVipScorePOP");
}

}  // namespace

namespace {

TEST_F(CustWindows, FieldUpdateTakesOnlyNamesTheSchemaHas) {
  AddCustomer("K1", "张三");
  // A lower-case table, field and key name still updates Area.
  EXPECT_TRUE(CVekDataCommon::UpdateTableFieldStr("t_customer", "area", "杭州", "CUSTCODE", "K1"));
  EXPECT_EQ(Str("select Area from T_Customer where CustCode='K1'"), "杭州");
  // An unknown table, a field text with extra SQL and a key text with extra SQL are each refused,
  // and Area keeps 杭州.
  for (auto [table, field, key] : {std::tuple{"T_Nothing", "Area", "CustCode"},
                                   std::tuple{"T_Customer", "Area=1 --", "CustCode"},
                                   std::tuple{"T_Customer", "Area", "CustCode or 1=1"}})
    EXPECT_FALSE(CVekDataCommon::UpdateTableFieldStr(table, field, "x", key, "K1")) << field << key;
  EXPECT_EQ(Str("select Area from T_Customer where CustCode='K1'"), "杭州");
}

}  // namespace
