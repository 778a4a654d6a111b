// CSaleTouchScPosTable: the table plan of the touch-screen till (CSaleTouchScPosBill). The
// tables of the chosen area (buttons "全部" and one per area) as tiles in the colours of
// their state: 空闲 green, 已预订 blue, 已开台 orange, 结账中 red, each with its number, state,
// guest and running amount. A tap selects a table; the bar below acts on it:
//   开台 (number of guests on the keypad), 点菜 (the till takes the table's ticket),
//   预订 (guest and telephone), 转台 / 并台 (the other table's number on the keypad),
//   结账 (the till settles it), 取消结账, 清台, 添加桌台, 删除桌台, 刷新.
// Each handler gathers its input, asks (清台 and 删除桌台 ask first, "否" by default), makes
// one call of touchpos/sale_tables.h and shows the outcome through the interaction object.
// The tiles are kept between refreshes (a plan of 200 tables redraws in a few ms).
#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "touchpos/sale_tables.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

class CSaleTouchScPosTable : public QWidget {
 public:
  explicit CSaleTouchScPosTable(QWidget* parent);

  // What the till does for the plan: take the table's ticket to order on it, settle it.
  std::function<void(const std::string& tableNo)> onOrder;
  std::function<void(const std::string& tableNo)> onSettle;

  enum Action {
    kOpen, kOrder, kReserve, kMove, kMerge, kSettle, kCancelSettle, kFree, kAdd, kDelete,
    kRefresh,
  };
  void Refresh();
  void ShowArea(const std::string& area);  // "" every area
  bool Select(const std::string& tableNo);
  const std::string& Selected() const { return selected_; }
  void Act(Action a);

  bool Open();
  bool Reserve();
  bool Move();
  bool Merge();
  bool CancelSettle();
  bool Free();
  bool AddTable();
  bool DeleteTable();

  // What the plan shows (tests).
  int TileCount() const;
  std::string TileText(const std::string& tableNo) const;
  std::string TileState(const std::string& tableNo) const;
  QPushButton* ActionButton(Action a) const { return actions_.at(a); }
  const std::vector<CCustomerBLL::SaleTable>& Tables() const { return tables_; }

 private:
  void BuildAreas();
  void ShowTiles();
  bool NeedSelection();
  const CCustomerBLL::SaleTable* Current() const;
  bool AskTableNo(const std::string& title, std::string& no);
  void Done(bool ok, const std::string& msg, const std::string& success);

  std::string area_;
  std::string selected_;
  std::vector<CCustomerBLL::SaleTable> tables_;
  std::vector<QToolButton*> tiles_;
  QHBoxLayout* areaRow_ = nullptr;
  std::vector<QPushButton*> areaButtons_;
  QGridLayout* grid_ = nullptr;
  QWidget* gridHost_ = nullptr;
  QLabel* status_ = nullptr;
  std::map<Action, QPushButton*> actions_;
};
