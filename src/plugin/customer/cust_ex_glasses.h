// CCustExGlasses: the prescription tab of the customer editor in the optical edition ("OKT").
// The customer's fittings one at a time ("第%d条/共%d条", newest first) with their date, model
// and note, a grid per section (current glasses, examination, prescription with its distance
// and near rows, frame and lens), the wearing-condition panel, and the history of all
// fittings beside them; commands new, save, delete, previous and next.
//
// A value typed out of its physical range (sphere, cylinder, axis, pupil distance) is refused
// at its cell with a tip naming it, and the cell keeps its previous value. New fittings start
// from the client setting SYSCONFIG/GLASSINITDATA: a JSON object of section rows ("配镜处方",
// "镜架镜片", ...) each holding captions with their initial values.
//
// The page is the customer area's own, registered as "CCustExGlasses" for the editor.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "customer/glasses.h"
#include "frame/cust_base_dlg.h"
#include "vekcontrol/bill_edit.h"

class QTableWidget;
class CVekCheckBox;
class CVekDateTime;
class CVekEdit;
class CVekListCtrl;
class CVekStatic;
class CVekToolBar;

class CCustExGlasses : public CustWnd::CCustTabPage {
 public:
  explicit CCustExGlasses(QWidget* parent);
  // Reads the customer's fittings and shows the newest (an empty one when there is none).
  void Reload() override;

  enum Command { kCmdNew = 401, kCmdSave, kCmdDelete, kCmdPrev, kCmdNext };
  // An empty fitting with the initial values.
  void NewFitting();
  bool Save();
  // Asks first (default "否").
  bool Delete();
  // The previous (newer) or next (older) fitting; "已经是第一条！" / "已经是最后一条！".
  bool Move(bool next);
  // The fitting at that place of the list of codes.
  bool ShowFitting(int index);

  // Types a cell as the user does: the value is checked like a typed one. False for a cell
  // that does not exist.
  bool TypeCell(int type, const std::string& rowName, const std::string& caption,
                const std::string& text);
  std::string CellText(int type, const std::string& rowName, const std::string& caption) const;

  CVekToolBar* ToolBar() const { return toolbar_; }
  QTableWidget* Table(int type) const;
  CVekStatic* Position() const { return position_; }
  CVekStatic* CodeText() const { return code_; }
  CVekDateTime* DateEdit() const { return date_; }
  CVekEdit* ModelEdit() const { return model_; }
  CVekEdit* RemarkEdit() const { return remark_; }
  CVekListCtrl* History() const { return history_; }
  // The wearing-condition control of a caption (a check box, an edit, or the date's check box).
  QWidget* WearControl(const std::string& caption) const;
  CVekDateTime* WearDate() const { return wearDate_; }
  const std::string& FileKey() const { return fileKey_; }
  const std::string& BillCode() const { return billCode_; }

 private:
  struct Grid {
    HBILLEDIT grid = nullptr;
    std::vector<std::string> columns;             // captions after the row column
    std::vector<std::vector<std::string>> shown;  // accepted values, for a refused cell
  };

  QWidget* BuildForm(QWidget* parent);
  QWidget* BuildWearing(QWidget* parent);
  void OnCommand(int id);
  void OnCellChanged(int type, int row, int col);
  // The fitting of the controls; places[i] is the grid cell row of parts[i].
  CCustomerBLL::GlassesFitting Gather(std::vector<std::pair<int, int>>& places) const;
  void Show(const CCustomerBLL::GlassesFitting& f);
  void ShowPosition();
  void ShowHistory();
  void SetRow(int type, int row, const std::vector<std::pair<std::string, std::string>>& values);
  void ClearGrids();
  int RowIndex(int type, const std::string& rowName) const;
  int ColumnIndex(int type, const std::string& caption) const;
  void FocusCell(int type, int row, int col);

  CVekToolBar* toolbar_ = nullptr;
  CVekStatic* position_ = nullptr;
  CVekStatic* code_ = nullptr;
  CVekDateTime* date_ = nullptr;
  CVekEdit* model_ = nullptr;
  CVekEdit* remark_ = nullptr;
  CVekListCtrl* history_ = nullptr;
  CVekDateTime* wearDate_ = nullptr;
  std::map<int, Grid> grids_;
  std::map<std::string, QWidget*> wear_;  // by caption
  std::vector<std::string> codes_;        // the customer's fittings, newest first
  int pos_ = -1;                          // in codes_; -1 for a new fitting
  std::string fileKey_, billCode_;
};
