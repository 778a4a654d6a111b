/*
 * Drives the optical edition's prescription tab through the real customer editor with GoogleTest
 * fixtures. Before each test the fixture switches the edition to "OKT" and adds customer K1, and
 * OpenTab opens the editor by its function code and loads K1. Tests type into cells through
 * TypeCell, so values pass the same range checks as typed ones, and they click toolbar items. They
 * then check the tips and questions recorded by ui_, the rows in T_GlassesHistory and the texts
 * the tab shows.
 */
#include "customer/cust_ex_glasses.h"

#include <QTableWidget>

#include "customer/cust_edit_dlg.h"
#include "customer/cust_windows_test_support.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"

// One QApplication for the whole test binary, created on first use and never deleted; argc and
// argv are static because QApplication keeps referring to them for as long as it lives.
QApplication& FrameTestApp() {
  static int argc = 1;
  static char name[] = "customer_glasses_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

namespace {

using namespace CCustomerBLL;

class GlassesTabTest : public CustWindowTest {
 protected:
  void SetUp() override {
    CustWindowTest::SetUp();
    // Set before any window opens, because the editor builds the glasses page only for "OKT".
    SetRuntime("_VEKSOFTVER", "OKT");
    AddCustomer("K1", "张三");
  }
  // The editor with 张三 loaded and its prescription tab.
  CCustExGlasses* OpenTab() {
    // Returns nullptr when the editor does not open or K1 does not load, so callers can stop with
    // ASSERT_NE.
    editor_ = Open<CCustEditDlg>("FKHGLXZ01");
    if (!editor_ || !editor_->LoadCustomer("K1")) return nullptr;
    return dynamic_cast<CCustExGlasses*>(editor_->GlassesPage());
  }
  std::string Position(CCustExGlasses* tab) { return tab->Position()->GetWindowTextW(); }
  // Counts distinct codes, so several history rows sharing one BillCode count as one fitting.
  int Fittings() { return Int("select count(distinct BillCode) from T_GlassesHistory"); }

  CCustEditDlg* editor_ = nullptr;
};

TEST_F(GlassesTabTest, TheTabBelongsToTheOpticalEditionOnly) {
  const struct {
    const char* edition;
    bool shown;
  } cases[] = {{"OKT", true}, {"PLM", false}, {"", false}};
  for (const auto& c : cases) {
    SetRuntime("_VEKSOFTVER", c.edition);
    auto* dlg = Open<CCustEditDlg>("FKHGLXZ01");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GlassesPage() != nullptr, c.shown) << c.edition;
    EXPECT_EQ(dlg->Tabs()->GetPageCaption(CCustEditDlg::kTabGlasses) == "配镜记录", c.shown)
        << c.edition;
    EXPECT_EQ(dynamic_cast<CCustExGlasses*>(dlg->GlassesPage()) != nullptr, c.shown);
  }
}

TEST_F(GlassesTabTest, AddEditStepAndDeleteFittings) {
  CCustExGlasses* tab = OpenTab();
  ASSERT_NE(tab, nullptr);
  // Before anything is saved the position reads as a new record out of 0, and Delete is disabled.
  EXPECT_EQ(Position(tab), "新记录/共0条");
  EXPECT_FALSE(tab->ToolBar()->IsItemEnable(CCustExGlasses::kCmdDelete));

  // The first fitting: a distance prescription, a frame and a wearing note.
  ASSERT_TRUE(tab->TypeCell(kGlassPrescription, "配镜处方", "球镜", "-2.25"));
  ASSERT_TRUE(tab->TypeCell(kGlassPrescription, "配镜处方", "配镜瞳距", "63"));
  ASSERT_TRUE(tab->TypeCell(kGlassFrame, "材料", "内容", "树脂"));
  dynamic_cast<CVekCheckBox*>(tab->WearControl("初戴"))->SetCheck(1);
  tab->DateEdit()->SetTimeText("2024-02-20");
  tab->ToolBar()->ClickItem(CCustExGlasses::kCmdSave);
  EXPECT_EQ(ui_.Texts("tip").back(), "保存配镜历史成功！");
  EXPECT_EQ(Fittings(), 1);
  const std::string first = tab->BillCode();
  EXPECT_EQ(first, Str("select BillCode from T_GlassesHistory limit 1"));
  EXPECT_EQ(Position(tab), "第1条/共1条");
  EXPECT_EQ(tab->History()->GetItemCount(), 1);
  // The third history column joins the distance row, the PD and the frame material; the empty
  // cylinder and axis still leave their labels in the text.
  EXPECT_EQ(tab->History()->GetItemText(0, 2),
            "远用 -2.25(球)/(柱)*(轴位) ADD: PD:63  材料:树脂");

  // Editing it keeps its code.
  ASSERT_TRUE(tab->TypeCell(kGlassPrescription, "配镜处方", "球镜", "-2.50"));
  tab->ToolBar()->ClickItem(CCustExGlasses::kCmdSave);
  EXPECT_EQ(tab->BillCode(), first);
  EXPECT_EQ(Fittings(), 1);
  // The stored prescription text for the code has the new sphere, without the "远用" prefix and the
  // frame part.
  EXPECT_EQ(GetPJSettingByCode(first), "-2.50(球)/(柱)*(轴位) ADD: PD:63");

  // A second, later fitting with a near prescription only comes first.
  tab->ToolBar()->ClickItem(CCustExGlasses::kCmdNew);
  EXPECT_EQ(tab->CellText(kGlassPrescription, "配镜处方", "球镜"), "");
  ASSERT_TRUE(tab->TypeCell(kGlassPrescription, "配镜处方2", "ADD", "+2.00"));
  tab->DateEdit()->SetTimeText("2024-03-04");
  tab->ToolBar()->ClickItem(CCustExGlasses::kCmdSave);
  const std::string second = tab->BillCode();
  EXPECT_NE(second, first);
  // The later date puts the new fitting first of two, since the list runs newest first.
  EXPECT_EQ(Position(tab), "第1条/共2条");

  // Stepping: the newest is the first.
  ui_.Clear();
  // Prev at the first place only tips; position and code stay.
  tab->ToolBar()->ClickItem(CCustExGlasses::kCmdPrev);
  EXPECT_EQ(ui_.Texts("tip"), std::vector<std::string>{"已经是第一条！"});
  tab->ToolBar()->ClickItem(CCustExGlasses::kCmdNext);
  EXPECT_EQ(Position(tab), "第2条/共2条");
  EXPECT_EQ(tab->BillCode(), first);
  EXPECT_EQ(tab->CellText(kGlassPrescription, "配镜处方", "球镜"), "-2.50");
  EXPECT_EQ(tab->CellText(kGlassFrame, "材料", "内容"), "树脂");
  EXPECT_EQ(dynamic_cast<CVekCheckBox*>(tab->WearControl("初戴"))->GetCheck(), 1);
  tab->ToolBar()->ClickItem(CCustExGlasses::kCmdNext);
  EXPECT_EQ(ui_.Texts("tip").back(), "已经是最后一条！");
  tab->ToolBar()->ClickItem(CCustExGlasses::kCmdPrev);
  EXPECT_EQ(tab->CellText(kGlassPrescription, "配镜处方2", "ADD"), "+2.00");
  // The second fitting started from the initial values, which leave the "初戴" box unticked.
  EXPECT_EQ(dynamic_cast<CVekCheckBox*>(tab->WearControl("初戴"))->GetCheck(), 0);

  // Deleting asks with "否" as the default; no keeps it.
  ui_.AnswerNext(0);
  EXPECT_FALSE(tab->Delete());
  EXPECT_EQ(ui_.Log().back().buttons, VEK_BTN_YESNO_DEFNO);
  EXPECT_EQ(Fittings(), 2);
  ui_.AnswerNext(1);
  ASSERT_TRUE(tab->Delete());
  EXPECT_EQ(ui_.Texts("tip").back(), "删除配镜历史成功！");
  EXPECT_EQ(Fittings(), 1);
  // Deleting the shown newest fitting leaves the older one as first of one.
  EXPECT_EQ(Position(tab), "第1条/共1条");
  EXPECT_EQ(tab->BillCode(), first);
  EXPECT_EQ(tab->History()->GetItemCount(), 1);
  EXPECT_EQ(ui_.Unanswered(), 0);
}

TEST_F(GlassesTabTest, OutOfRangeValuesAreRefusedAtTheirCell) {
  CCustExGlasses* tab = OpenTab();
  ASSERT_NE(tab, nullptr);
  const struct {
    int type;
    const char* row;
    const char* caption;
    // The accepted value gives the refused one a previous value to fall back to.
    const char* good;  // accepted first
    const char* value;
    const char* msg;
  } cases[] = {
      {kGlassPrescription, "配镜处方", "球镜", "-1", "-31", "球镜[-31]超出范围，应在-30到+30之间！"},
      {kGlassPrescription, "配镜处方2", "柱镜", "1", "+10.25",
       "柱镜[+10.25]超出范围，应在-10到+10之间！"},
      {kGlassExam, "视力检查", "轴向", "180", "200", "轴向[200]超出范围，应在0到180之间！"},
      {kGlassExam, "视力检查2", "瞳距", "40", "35", "瞳距[35]超出范围，应在40到80之间！"},
      {kGlassPrescription, "配镜处方", "配镜瞳距", "62", "六十", "配镜瞳距[六十]不是有效的数值！"},
      {kGlassCurrent, "原镜参数3", "球镜", "0", "x", "球镜[x]不是有效的数值！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ui_.Clear();
    ASSERT_TRUE(tab->TypeCell(c.type, c.row, c.caption, c.good));
    EXPECT_TRUE(ui_.Log().empty());
    // TypeCell still returns true for a refused value, because the cell exists.
    ASSERT_TRUE(tab->TypeCell(c.type, c.row, c.caption, c.value));
    EXPECT_EQ(ui_.Texts("tip"), std::vector<std::string>{c.msg});
    EXPECT_EQ(tab->CellText(c.type, c.row, c.caption), c.good);  // the previous value stays
    QTableWidget* t = tab->Table(c.type);  // the refused cell is the current one
    ASSERT_GE(t->currentColumn(), 0);
    EXPECT_EQ(t->horizontalHeaderItem(t->currentColumn())->text().toStdString(), c.caption);
  }
  // Typing alone never writes history rows.
  EXPECT_EQ(Int("select count(*) from T_GlassesHistory"), 0);
}

TEST_F(GlassesTabTest, SaveRefusals) {
  CCustExGlasses* tab = OpenTab();
  ASSERT_NE(tab, nullptr);
  // An empty fitting is refused before anything is written.
  tab->ToolBar()->ClickItem(CCustExGlasses::kCmdSave);
  EXPECT_EQ(ui_.Texts("tip").back(), "请输入配镜数据！");

  // A customer not saved yet.
  editor_->NewCustomer();
  tab->ToolBar()->ClickItem(CCustExGlasses::kCmdSave);
  EXPECT_EQ(ui_.Texts("tip").back(), "请先保存客户资料！");
  EXPECT_EQ(Int("select count(*) from T_GlassesHistory"), 0);
}

TEST_F(GlassesTabTest, NewFittingsStartFromTheInitialValues) {
  // Sphere "99" is beyond ±30, so only the doctor and the frame kind should appear.
  SetClientIni("SYSCONFIG", "GLASSINITDATA",
               "{\"配镜处方\":{\"视光师\":\"王医生\",\"球镜\":\"99\"},"
               "\"镜架镜片\":{\"种类\":\"框架\"}}");
  CCustExGlasses* tab = OpenTab();
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->CellText(kGlassPrescription, "配镜处方", "视光师"), "王医生");
  EXPECT_EQ(tab->CellText(kGlassPrescription, "配镜处方", "球镜"), "");  // out of range
  EXPECT_EQ(tab->CellText(kGlassFrame, "种类", "内容"), "框架");
}

}  // namespace
