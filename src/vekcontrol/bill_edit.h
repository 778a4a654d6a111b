// The bill line grid of the sale editors, behind the suite's C-style calls. A grid is
// created in a parent window and named by its handle until BILLEDIT_DestroyBillEidt.
// Columns are set once (caption, width, editable; width 0 hides a key column); rows are
// lists of cell texts in column order. Every call with a null handle or an index out
// of range does nothing and gives false / "".
#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;
class CVekBillEdit;
using HBILLEDIT = CVekBillEdit*;

struct BillEditColumn {
  std::string caption;
  int width = 80;          // 0: hidden
  bool editable = false;   // typed in the grid itself
  int align = 0;           // 0 left, 1 right, 2 centre
};

// Events a grid reports: a cell typed in (row, col), the current row moved (row, -1),
// a double click (row, col).
enum BillEditEvent { BILLEDIT_CELLCHANGED = 1, BILLEDIT_ROWCHANGED = 2, BILLEDIT_DBLCLICK = 3 };
using BillEditCallback = std::function<void(int event, int row, int col)>;

HBILLEDIT BILLEDIT_CreateBillEidt(QWidget* parent, int id = 0);
void BILLEDIT_DestroyBillEidt(HBILLEDIT grid);
// The widget of the grid, for layouts.
QWidget* BILLEDIT_GetWindow(HBILLEDIT grid);
bool BILLEDIT_SetListArr(HBILLEDIT grid, const std::vector<BillEditColumn>& columns);
// Replaces every row.
bool BILLEDIT_SetAllVal(HBILLEDIT grid, const std::vector<std::vector<std::string>>& rows);
std::vector<std::vector<std::string>> BILLEDIT_GetAllVal(HBILLEDIT grid);
// Sets one cell; a row equal to the row count appends an empty row first.
bool BILLEDIT_SetCtrlVal(HBILLEDIT grid, int row, int col, const std::string& text);
std::string BILLEDIT_GetCtrlVal(HBILLEDIT grid, int row, int col);
bool BILLEDIT_InsertRow(HBILLEDIT grid, int row);
bool BILLEDIT_DeleteRow(HBILLEDIT grid, int row);
int BILLEDIT_GetRowCount(HBILLEDIT grid);
int BILLEDIT_GetCurRow(HBILLEDIT grid);
bool BILLEDIT_SetCurRow(HBILLEDIT grid, int row);
// The attribute text (size, colour, ...) of a row, shown under the grid while that
// row is current.
bool BILLEDIT_ShowSKUVal(HBILLEDIT grid, int row, const std::string& skuText);
// The information line under the grid (totals, status).
bool BILLEDIT_SetShowInfo(HBILLEDIT grid, const std::string& text);
std::string BILLEDIT_GetShowInfo(HBILLEDIT grid);
void BILLEDIT_SetReadOnly(HBILLEDIT grid, bool readOnly);
void BILLEDIT_SetCallback(HBILLEDIT grid, BillEditCallback callback);
// Redraws after many changes.
void BILLEDIT_Refresh(HBILLEDIT grid);
