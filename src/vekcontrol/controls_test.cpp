/*
 * Drives each control through its public calls and simulated clicks or key input. It checks texts,
 * selections, and which callbacks fire for user actions as opposed to program changes. Each test
 * builds its widgets on the stack after TestApp, then walks one control through a sequence, so
 * later checks depend on the rows and state left by earlier ones.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <json/json.h>

#include "vekcontrol/bill_edit.h"
#include "vekcontrol/bill_extend_wnd.h"
#include "vekcontrol/vek_bars.h"
#include "vekcontrol/vek_edits.h"
#include "vekcontrol/vek_item_wnd.h"
#include "vekcontrol/vek_list_ctrl.h"
#include "vekcontrol/vek_select_wnd.h"

// Called first in every test, so an application object exists before any widget is made.
QApplication& TestApp();

namespace {

TEST(VekListCtrl, RowsChecksLinksAndSumRow) {
  TestApp();
  CVekListCtrl list;
  list.InsertColumn(0, "客户名称");
  list.InsertColumn(1, "欠款", LVCFMT_RIGHT, 80);
  list.SetCheckboxStyle(true);
  EXPECT_EQ(list.InsertItem(0, "张三"), 0);
  EXPECT_EQ(list.InsertItem(99, "李四"), 1);  // past the end appends
  // Inserting at 0 pushes earlier rows down, giving 王五, 张三, 李四.
  EXPECT_EQ(list.InsertItem(0, "王五"), 0);
  EXPECT_EQ(list.GetItemText(1, 0), "张三");
  EXPECT_TRUE(list.SetItemText(2, 1, "12.50"));
  // Row 3 and column 2 both lie outside the three rows and two columns.
  EXPECT_FALSE(list.SetItemText(3, 0, "x"));
  EXPECT_FALSE(list.SetItemText(0, 2, "x"));
  EXPECT_EQ(list.GetItemText(7, 7), "");

  std::vector<std::pair<int, int>> links;
  std::vector<std::pair<int, bool>> checks;
  list.onLinkClick = [&](int r, int c) { links.push_back({r, c}); };
  list.onCheckChanged = [&](int r, bool on) { checks.push_back({r, on}); };
  ASSERT_TRUE(list.SetLinkItemText(1, 1, "查看"));
  EXPECT_TRUE(list.IsLinkItem(1, 1));
  // Only the link cell reaches onLinkClick.
  list.ClickCell(1, 1);
  list.ClickCell(2, 1);  // not a link
  EXPECT_EQ(links, (std::vector<std::pair<int, int>>{{1, 1}}));

  EXPECT_TRUE(list.SetCheckbox(2, true));
  EXPECT_TRUE(checks.empty());  // a program change is no user click
  // A user click on column 0 toggles row 0's check and is reported; row 2 keeps its program-set
  // check.
  list.ClickCell(0, 0);
  EXPECT_TRUE(list.GetCheckbox(0));
  EXPECT_TRUE(list.GetCheckbox(2));
  EXPECT_FALSE(list.GetCheckbox(1));
  EXPECT_EQ(checks, (std::vector<std::pair<int, bool>>{{0, true}}));

  list.SetSumShow(true);
  list.SetSumText(1, "12.50");
  EXPECT_EQ(list.GetSumText(1), "12.50");
  EXPECT_EQ(list.GetItemCount(), 3);  // the sum row is no data row
  EXPECT_TRUE(list.IsSumShown());

  // Row 1 holds 张三 at this point.
  list.SetItemData(1, 4711);
  list.SelectRow(1);
  EXPECT_EQ(list.GetSelectedRow(), 1);
  EXPECT_EQ(list.GetItemData(list.GetSelectedRow()), 4711);
  // Removing 王五 moves 张三 to row 0.
  EXPECT_TRUE(list.DeleteItem(0));
  EXPECT_EQ(list.GetItemText(0, 0), "张三");
  list.DeleteAllItems();
  EXPECT_EQ(list.GetItemCount(), 0);
  // Clearing the data rows leaves the sum row's text.
  EXPECT_EQ(list.GetSumText(1), "12.50");
}

TEST(VekSelectWnd, SelectionByValueFieldsAndTypeAhead) {
  TestApp();
  CVekSelectWnd sel;
  // Entries are '|'-separated fields; field 1 is the shown text, and C003 has only two fields.
  sel.SetListData({"C001|张三|13800000001", "C002|李四|13800000002", "C003|张四海"});
  EXPECT_EQ(sel.GetCount(), 3);
  EXPECT_EQ(sel.GetSelValByIndex(0), "");
  EXPECT_TRUE(sel.SetSelItemByVal("C002"));
  EXPECT_EQ(sel.GetWindowTextW(), "李四");
  EXPECT_EQ(sel.GetSelValByIndex(0), "C002");
  EXPECT_EQ(sel.GetSelValByIndex(2), "13800000002");
  EXPECT_EQ(sel.GetSelValByIndex(5), "");
  // The second argument picks the field to match, here the name.
  EXPECT_TRUE(sel.SetSelItemByVal("张四海", 1));
  EXPECT_EQ(sel.GetSelValByIndex(2), "");  // row has two fields
  // A failed lookup leaves no row chosen.
  EXPECT_FALSE(sel.SetSelItemByVal("C999"));
  EXPECT_EQ(sel.GetCurSel(), -1);

  int changes = 0;
  sel.onSelChange = [&](int) { ++changes; };
  // Both 张三 and 张四海 start with 张, so the count is 2 and onSelChange does not fire.
  EXPECT_EQ(sel.TypeAhead("张"), 2);  // ambiguous: the typed text stays, nothing chosen
  EXPECT_EQ(sel.GetCurSel(), -1);
  EXPECT_EQ(sel.GetWindowTextW(), "张");
  // Only C002's phone number contains 0002, so that row is chosen and one change is reported.
  EXPECT_EQ(sel.TypeAhead("0002"), 1);  // matches any field
  EXPECT_EQ(sel.GetSelValByIndex(0), "C002");
  EXPECT_EQ(changes, 1);

  // Typing over a chosen row un-chooses it.
  sel.Combo()->setEditText("李");
  EXPECT_EQ(sel.GetSelValByIndex(0), "");

  // In multi-select mode each SetSelItemByVal adds a row; the shown text joins the names with
  // commas, and single-value reads give the first chosen row.
  sel.SetListMulSel(true);
  EXPECT_TRUE(sel.SetSelItemByVal("C001"));
  EXPECT_TRUE(sel.SetSelItemByVal("C003"));
  EXPECT_EQ(sel.GetSelValsByIndex(0), (std::vector<std::string>{"C001", "C003"}));
  EXPECT_EQ(sel.GetWindowTextW(), "张三,张四海");
  EXPECT_EQ(sel.GetSelValByIndex(1), "张三");
}

TEST(VekNumberEdit, RefusesWhatIsNoNumber) {
  TestApp();
  CVekNumberEdit edit;
  edit.setFocus();
  // Non-number keys are refused one by one: -12a.5x7 leaves -12.57, and GetLong truncates to -12.
  QTest::keyClicks(&edit, "-12a.5x7");
  EXPECT_EQ(edit.text(), "-12.57");
  EXPECT_DOUBLE_EQ(edit.GetDouble(), -12.57);
  EXPECT_EQ(edit.GetLong(), -12);
  edit.clear();
  // With positive numbers only, the minus key is refused.
  edit.SetPositiveNumber(true);
  QTest::keyClicks(&edit, "-3.9");
  EXPECT_EQ(edit.text(), "3.9");
  EXPECT_EQ(edit.GetLong(), 3);
  edit.clear();
  EXPECT_EQ(edit.GetDouble(), 0.0);
  // With zero decimals the dot is refused, so 4.2 types as 42.
  edit.SetDecimals(0);
  QTest::keyClicks(&edit, "4.2");
  EXPECT_EQ(edit.text(), "42");
}

TEST(VekDateTime, ReadsAndWritesTheShopsDateText) {
  TestApp();
  CVekDateTime dt;
  // The stored time is kept while only the date is displayed; turning on the time shows it again.
  EXPECT_TRUE(dt.SetTimeText("2024-03-05 10:15:00"));
  EXPECT_EQ(dt.GetTimeText(), "2024-03-05");
  dt.SetShowTime(true);
  EXPECT_EQ(dt.GetTimeText(), "2024-03-05 10:15:00");
  // Unreadable text fails and leaves the previous value.
  EXPECT_FALSE(dt.SetTimeText("gestern"));
  EXPECT_EQ(dt.GetTimeText(), "2024-03-05 10:15:00");
}

TEST(VekBars, ClicksArriveAsCommands) {
  TestApp();
  std::vector<int> got;
  CVekToolBar bar;
  bar.onCommand = [&](int id) { got.push_back(id); };
  bar.AddItem(101, "新增");
  bar.AddItem(0, "");
  bar.AddItem(102, "删除");
  bar.SetItemEnable(102, false);
  // Only 101 arrives: 102 is disabled and 555 was never added.
  bar.ClickItem(101);
  bar.ClickItem(102);
  bar.ClickItem(555);
  EXPECT_EQ(got, std::vector<int>{101});

  CVekSSTab tabs;
  tabs.AddPage(1, "基本信息", nullptr);
  tabs.AddPage(2, "记沟通", nullptr);
  tabs.AddPage(3, "会员积分", nullptr);
  got.clear();
  tabs.onCommand = [&](int id) { got.push_back(id); };
  // Choosing a page by caption reports its id once; an unknown caption reports nothing.
  EXPECT_TRUE(tabs.SetCurPageByCaption("会员积分"));
  EXPECT_EQ(tabs.GetCurPage(), 3);
  EXPECT_FALSE(tabs.SetCurPageByCaption("不存在"));
  EXPECT_EQ(got, std::vector<int>{3});

  CVekTabBar strip;
  strip.AddItem(7, "全部");
  strip.AddItem(8, "本月");
  got.clear();
  strip.onCommand = [&](int id) { got.push_back(id); };
  // A program selection on the tab bar is reported too.
  strip.SetCurSel(8);
  EXPECT_EQ(strip.GetCurSel(), 8);
  EXPECT_EQ(got, std::vector<int>{8});
}

TEST(VekItemWnd, PagesAndIgnoresDisabledTiles) {
  TestApp();
  CVekFuncItemWnd tiles;  // 12 per page
  std::vector<VekItem> items;
  // Item 1 is the only disabled one; with 12 tiles per page, 14 items make 2 pages.
  for (int i = 0; i < 14; ++i) items.push_back({"功能" + std::to_string(i), "", "F" + std::to_string(i), i != 1, ""});
  tiles.SetItems(items);
  EXPECT_EQ(tiles.PageCount(), 2);
  std::vector<std::string> clicked;
  tiles.onItemClick = [&](const VekItem& item, const QPoint&) { clicked.push_back(item.code); };
  tiles.ClickItem(0);
  tiles.ClickItem(1);  // disabled
  // Clicks go by item index regardless of page, so item 13 is reported while page 0 is shown.
  tiles.ClickItem(13);
  EXPECT_EQ(clicked, (std::vector<std::string>{"F0", "F13"}));
  // TileOf gives a tile only for items on the current page: item 13 has none until page 1 is
  // shown.
  ASSERT_NE(tiles.TileOf(0), nullptr);
  EXPECT_FALSE(tiles.TileOf(1)->isEnabled());
  EXPECT_EQ(tiles.TileOf(13), nullptr);
  tiles.SetPage(1);
  EXPECT_NE(tiles.TileOf(13), nullptr);
}

TEST(BillExtendWnd, ShowsShownFieldsKeepsHiddenOnesAndSumsFees) {
  TestApp();
  CBillExtendWnd panel;
  panel.SetAccountList({"现金", "银行"});
  panel.SetUserList({"admin", "小王"});
  const char* doc = R"({
    "Text":[{"FieldKey":"Text1","DataType":"文本","Caption":"备注一","Value":"a","IsShow":"1"},
            {"FieldKey":"Text2","DataType":"文本","Caption":"隐藏","Value":"keep","IsShow":"0"},
            {"FieldKey":"Num1","DataType":"小数","Caption":"重量","DecimalDot":"3","Value":"1.5","IsShow":"1"}],
    "Date":[{"FieldKey":"Date1","DataType":"日期","Caption":"交货日","Value":"2024-03-05","IsShow":"1"}],
    "Fee":[{"FieldKey":"Num2","DataType":"小数","Caption":"运费","Value":"10.50","AccoutName":"现金","IsFee":"1","IsShow":"1"},
           {"FieldKey":"Num3","DataType":"小数","Caption":"安装费","Value":"2","AccoutName":"","IsFee":"1","IsShow":"0"}],
    "User":[{"FieldKey":"User0","DataType":"用户","Caption":"经手人","Value":"小王","IsShow":"1"}]})";
  // Num1 is a decimal in the Text group, so only Num2 and the hidden Num3 make up the fee sum:
  // 10.50 + 2 = 12.5.
  ASSERT_TRUE(panel.SetJsonVal(doc));
  EXPECT_EQ(panel.GetItemValue("Text1"), "a");
  EXPECT_EQ(panel.GetItemValue("Text2"), "keep");
  EXPECT_EQ(panel.GetItemValue("Date1"), "2024-03-05");
  EXPECT_EQ(panel.GetItemValue("User0"), "小王");
  EXPECT_DOUBLE_EQ(panel.GetFeeSum(), 12.5);
  // Setting Num2 to 20 raises the sum to 20 + 2 = 22; accounts are accepted only on fee fields.
  EXPECT_TRUE(panel.SetItemValue("Num2", "20"));
  EXPECT_TRUE(panel.SetItemAccount("Num2", "银行"));
  EXPECT_FALSE(panel.SetItemAccount("Text1", "银行"));
  EXPECT_FALSE(panel.SetItemValue("Nope", "1"));
  EXPECT_DOUBLE_EQ(panel.GetFeeSum(), 22.0);

  Json::Value back;
  // The returned document keeps untouched members such as Caption, and hidden values, at their
  // positions.
  Json::Reader().parse(panel.GetExtendValue(), back);
  EXPECT_EQ(back["Fee"][0]["Value"].asString(), "20");
  EXPECT_EQ(back["Fee"][0]["AccoutName"].asString(), "银行");
  EXPECT_EQ(back["Text"][1]["Value"].asString(), "keep");
  EXPECT_EQ(back["Text"][0]["Caption"].asString(), "备注一");
  EXPECT_EQ(back["Fee"][1]["Value"].asString(), "2");

  // Bad text empties the panel, so lookups give "" and the fee sum is 0.
  EXPECT_FALSE(panel.SetJsonVal("not json"));
  EXPECT_EQ(panel.GetItemValue("Text1"), "");
  EXPECT_DOUBLE_EQ(panel.GetFeeSum(), 0.0);
}

TEST(BillEdit, CellsRowsSkuAndEvents) {
  TestApp();
  QWidget parent;
  HBILLEDIT grid = BILLEDIT_CreateBillEidt(&parent, 3001);
  // ItemID has width 0, so it is hidden but still holds values; only 数量 is editable and right
  // aligned.
  ASSERT_TRUE(BILLEDIT_SetListArr(grid, {{"行号", 40}, {"货品", 120}, {"数量", 60, true, 1}, {"ItemID", 0}}));
  // The first row has three of four cells, so column 3 is padded empty.
  ASSERT_TRUE(BILLEDIT_SetAllVal(grid, {{"1", "苹果", "2"}, {"2", "梨", "3", "I2"}}));
  EXPECT_EQ(BILLEDIT_GetRowCount(grid), 2);
  EXPECT_EQ(BILLEDIT_GetCtrlVal(grid, 0, 3), "");
  EXPECT_EQ(BILLEDIT_GetCtrlVal(grid, 1, 3), "I2");
  // Row 2 equals the row count and appends; row 5 lies beyond it and fails.
  EXPECT_TRUE(BILLEDIT_SetCtrlVal(grid, 2, 1, "桃"));  // appends
  EXPECT_FALSE(BILLEDIT_SetCtrlVal(grid, 5, 1, "x"));
  EXPECT_EQ(BILLEDIT_GetRowCount(grid), 3);

  std::vector<std::tuple<int, int, int>> events;
  BILLEDIT_SetCallback(grid, [&](int e, int r, int c) { events.push_back({e, r, c}); });
  // Program changes run under the busy guard, so only the direct setText below counts as typing.
  BILLEDIT_SetCtrlVal(grid, 0, 2, "5");  // by program: no event
  EXPECT_TRUE(events.empty());
  auto* table = BILLEDIT_GetWindow(grid)->findChild<QTableWidget*>();
  table->item(0, 2)->setText("6");  // as typed in the grid
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<0>(events[0]), BILLEDIT_CELLCHANGED);
  EXPECT_TRUE(table->item(0, 2)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(table->item(0, 1)->flags() & Qt::ItemIsEditable);
  // Read-only strips the editable flag even from the editable column.
  BILLEDIT_SetReadOnly(grid, true);
  EXPECT_FALSE(table->item(0, 2)->flags() & Qt::ItemIsEditable);

  // Deleting row 0 moves 桃 and its SKU text from row 2 to row 1, and making row 1 current shows
  // that text in a label.
  BILLEDIT_ShowSKUVal(grid, 2, "红色/XL");
  EXPECT_TRUE(BILLEDIT_DeleteRow(grid, 0));
  EXPECT_EQ(BILLEDIT_GetCtrlVal(grid, 1, 1), "桃");
  BILLEDIT_SetCurRow(grid, 1);
  EXPECT_EQ(BILLEDIT_GetCurRow(grid), 1);
  auto labels = BILLEDIT_GetWindow(grid)->findChildren<QLabel*>();
  bool skuShown = false;
  for (auto* l : labels) skuShown |= l->text() == QString::fromUtf8("红色/XL");
  EXPECT_TRUE(skuShown);
  BILLEDIT_SetShowInfo(grid, "合计：2");
  EXPECT_EQ(BILLEDIT_GetShowInfo(grid), "合计：2");
  // A null handle gives an empty string instead of failing.
  EXPECT_EQ(BILLEDIT_GetCtrlVal(nullptr, 0, 0), "");
  BILLEDIT_DestroyBillEidt(grid);
}

}  // namespace
