// CCustomerMainDlg: the module's start page ("FKHGL01", also the empty code). It shows
// the function tiles of the host's function list under "FKHGL01" (type 2), the related
// functions (type 3) and the related applications. For an administrator every tile is
// enabled; for another operator a tile is enabled when the operator holds its right
// (T_User_Privilege). Without a current operator in T_User the lists stay empty.
// Commands: 101 writes the delivered text into control 2003; 110 rebuilds the tiles. A tile of
// the service windows ("FKKJL", "FFWJL", "FHFJL", "FFXGL") hands them the customer typed in the
// search box (host command 101) when there is one.
#pragma once

#include <json/json.h>

#include "frame/plugin_dlg.h"

class CVekEdit;
class CVekFuncItemWnd;
class CVekItemWnd;
class CVekRelFuncItemWnd;
struct VekItem;

class CCustomerMainDlg : public CPluginDlg {
 public:
  explicit CCustomerMainDlg(int mode = 0);

  int OnCommand(int nCmd, const VekCmdArg& p2 = {}, const VekCmdArg& p3 = {},
                const VekCmdArg& p4 = {}, const VekCmdArg& p5 = {}) override;

  // Rows of the host's function list under parentCode with that function type, each an
  // object with FuncName, FuncCode, AppDllCode, BigIco, SmallIco, FuncDesp, IsEnable
  // ("" when not enabled). Empty when the current operator cannot be read.
  static Json::Value GetFuncList(int funcType, const std::string& parentCode);
  // Related applications of a function: AppName, AppCode, AppDesp, AppLogo.
  static Json::Value GetRelApps(const std::string& funcCode);

  void LoadFuncItems();
  // What a click on a tile does (code "" does nothing).
  void OnFuncItemClick(const std::string& code, const QPoint& screenPos);

  CVekFuncItemWnd* FuncTiles() const { return tiles_; }
  CVekRelFuncItemWnd* RelFuncs() const { return related_; }
  CVekItemWnd* RelApps() const { return apps_; }

 protected:
  bool OnInitDialog() override;

 private:
  CVekFuncItemWnd* tiles_ = nullptr;
  CVekRelFuncItemWnd* related_ = nullptr;
  CVekItemWnd* apps_ = nullptr;
  CVekEdit* search_ = nullptr;
};
