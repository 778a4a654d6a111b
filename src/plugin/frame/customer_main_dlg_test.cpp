/*
 * Tests the start page against the test home's database through a recording host. SetUp adds
 * operator 7, who is not an administrator and holds two tile rights. Open loads code FKHGL01
 * through LoadPluginItem. Each test sets "_CURUSERID" before opening, because the pads are filled
 * from it at load time. The cases cover tile enabling for administrators and for operators,
 * reloading with command 110, a missing operator, related-application order, how clicks reach the
 * host, and command 101.
 */
#include "frame/customer_main_dlg.h"

#include <gtest/gtest.h>

#include <memory>

#include "frame/frame_test_support.h"
#include "frame/plugin_exports.h"
#include "frame/vek_customer_app.h"
#include "testing/test_home.h"
#include "vekcontrol/scripted_interaction.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_item_wnd.h"

namespace {

class CustomerMainDlgTest : public VekTestHome {
 protected:
  // FrameTestApp comes first so that a QApplication exists for every widget the test creates.
  void SetUp() override {
    FrameTestApp();
    VekTestHome::SetUp();
    // An operator without administrator rights who holds two of the tiles' rights.
    db_->ExecDML("insert into T_User(ID,UserName,IsAdmin,IsUser) values(7,'小王',0,1)");
    db_->ExecDML(
        "insert into T_User_Privilege(UserID,PrivCode) values(7,'FKHGLLB01'),(7,'FKHXSL01')");
  }
  // Shuts the customer application object down so that the next test's first load starts it
  // afresh.
  void TearDown() override {
    AfxGetCustomerApp().ExitInstance();
    VekTestHome::TearDown();
  }
  CCustomerMainDlg* Open() {
    // The dynamic_cast gives nullptr when the loaded widget is not a start page.
    return dynamic_cast<CCustomerMainDlg*>(
        WidgetFromHwnd(LoadPluginItem(&host_, "FKHGL01")->m_hWnd));
  }
  // Collects the codes of enabled items in pad order, so comparisons also check the order.
  static std::vector<std::string> Enabled(const CVekItemWnd* pad) {
    std::vector<std::string> codes;
    for (const VekItem& item : pad->Items()) {
      if (item.enabled) codes.push_back(item.code);
    }
    return codes;
  }
  RecordingHost host_;
};

TEST_F(CustomerMainDlgTest, AdministratorGetsEveryTileEnabled) {
  SetRuntime("_CURUSERID", "1");
  CCustomerMainDlg* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  const auto& tiles = dlg->FuncTiles()->Items();
  // The count includes the closing FUNITEMMORE tile.
  ASSERT_EQ(tiles.size(), 11u);
  EXPECT_EQ(tiles.front().code, "FKHGLXZ01");  // ordered by SortID
  EXPECT_EQ(tiles.front().caption, "新增客户");
  EXPECT_EQ(tiles.back().code, "FUNITEMMORE");
  EXPECT_EQ(Enabled(dlg->FuncTiles()).size(), 11u);
  EXPECT_EQ(dlg->RelFuncs()->GetItemCount(), 6);
  EXPECT_EQ(Enabled(dlg->RelFuncs()).size(), 6u);
}

TEST_F(CustomerMainDlgTest, OperatorGetsTheTilesOfHisRightsEnabled) {
  SetRuntime("_CURUSERID", "7");
  CCustomerMainDlg* dlg = Open();
  EXPECT_EQ(dlg->FuncTiles()->GetItemCount(), 11);
  // All 11 tiles load, but only the tile whose privilege operator 7 holds is enabled. The other
  // right, FKHXSL01, belongs to a related function.
  EXPECT_EQ(Enabled(dlg->FuncTiles()), std::vector<std::string>{"FKHGLLB01"});
  EXPECT_EQ(Enabled(dlg->RelFuncs()), std::vector<std::string>{"FKHXSL01"});

  // A right granted later shows after command 110.
  db_->ExecDML("insert into T_User_Privilege(UserID,PrivCode) values(7,'FKHYY')");
  // The pads keep the items of the last load, so the new right is not visible yet.
  EXPECT_EQ(Enabled(dlg->FuncTiles()).size(), 1u);
  dlg->OnCommand(110);
  EXPECT_EQ(Enabled(dlg->FuncTiles()), (std::vector<std::string>{"FKHGLLB01", "FKHYY"}));
}

TEST_F(CustomerMainDlgTest, NoCurrentOperatorGivesNoTiles) {
  // "" fails at the empty check and "999" fails at the missing T_User row, so both give no rows.
  for (const char* id : {"", "999"}) {
    SetRuntime("_CURUSERID", id);
    EXPECT_EQ(CCustomerMainDlg::GetFuncList(2, "FKHGL01").size(), 0u) << id;
  }
  // "999" is still set from the loop, so the page opens with an empty tile pad.
  EXPECT_EQ(Open()->FuncTiles()->GetItemCount(), 0);
}

TEST_F(CustomerMainDlgTest, RelatedApplicationsComeFromTheRelationTable) {
  db_->ExecDML(
      "insert into S_VekApp(AppCode,AppName,AppDesp,AppLogo,SortID) values"
      "('APP2','进销存','库存','',2),('APP1','财务','账务','',1),('APP3','其他','','',3)");
  db_->ExecDML(
      "insert into S_RelFunc(FuncCode,RelFuncCode) values('FKHGL01','APP1'),('FKHGL01','APP2')");
  Json::Value apps = CCustomerMainDlg::GetRelApps("FKHGL01");
  ASSERT_EQ(apps.size(), 2u);
  // APP1 comes first by SortID even though it was inserted second. APP3 has no relation row and is
  // left out.
  EXPECT_EQ(apps[0]["AppName"].asString(), "财务");
  EXPECT_EQ(apps[1]["AppCode"].asString(), "APP2");
}

TEST_F(CustomerMainDlgTest, TileClicksGoToTheHost) {
  SetRuntime("_CURUSERID", "1");
  CScriptedInteraction ui;
  CCustomerMainDlg* dlg = Open();
  dlg->OnFuncItemClick("", QPoint());
  EXPECT_TRUE(host_.calls.empty());
  dlg->OnFuncItemClick("FKHGLLB01", QPoint());
  dlg->OnFuncItemClick("FUNITEMMORE", QPoint(300, 200));
  ASSERT_EQ(host_.calls.size(), 2u);
  EXPECT_EQ(host_.calls[0].cmd, 100);
  EXPECT_EQ(host_.calls[0].funcCode, "FKHGLLB01");
  EXPECT_EQ(host_.calls[1].cmd, 107);
  EXPECT_EQ(host_.calls[1].funcCode, "FKHGL01");
  // The point (300, 200) arrives packed as y in the high 16 bits and x in the low.
  EXPECT_EQ(host_.calls[1].value1, (200 << 16) | 300);

  // The scripted interaction closes the modal window at once with 0, so DoModal returns and the
  // test continues.
  ui.OnNextDialog([](QDialog&) { return 0; });
  dlg->OnFuncItemClick("FKHCZSQ", QPoint());
  EXPECT_EQ(ui.Texts("dialog"), std::vector<std::string>{"CCustOweMoneyDlg"});
  // The modal window sends no host command, so the count stays at two.
  EXPECT_EQ(host_.calls.size(), 2u);

  // A tile click through the pad itself: the first tile opens the customer editor.
  dlg->FuncTiles()->ClickItem(0);
  EXPECT_EQ(host_.calls.back().funcCode, "FKHGLXZ01");

  dlg->m_pHost = nullptr;
  dlg->OnFuncItemClick("FKHGLLB01", QPoint());
  EXPECT_EQ(ui.LastText(), " PluginMain = NULL");
}

TEST_F(CustomerMainDlgTest, Command101WritesTheTextIntoControl2003) {
  // No operator is set here. The search edit exists whether or not the pads have rows.
  CCustomerMainDlg* dlg = Open();
  dlg->OnCommand(101, "13800000001");
  auto* edit = dynamic_cast<CVekEdit*>(dlg->GetDlgItem(2003));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetWindowTextW(), "13800000001");
}

}  // namespace
