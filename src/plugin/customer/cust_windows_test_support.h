// What the customer and receivables window tests share: a fresh shop with the
// administrator as operator, the scripted interaction object, a recording host, windows
// opened through the plug-in's export, and a few row helpers.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

#include "frame/frame_test_support.h"
#include "frame/plugin_exports.h"
#include "frame/vek_customer_app.h"
#include "testing/test_home.h"
#include "vekcommon/util.h"
#include "vekcontrol/scripted_interaction.h"
#include "vekcontrol/vek_list_ctrl.h"

class CustWindowTest : public VekTestHome {
 protected:
  void SetUp() override {
    FrameTestApp();
    VekTestHome::SetUp();
    SetRuntime("_CURUSERID", "1");
    SetRuntime("_CURUSERNAME", "admin");
    SetRuntime("MACHNO", "M01");
    // An operator without administrator rights, for the right tests.
    db_->ExecDML("insert into T_User(ID,UserName,IsAdmin,IsUser) values(7,'小王',0,1)");
  }
  void TearDown() override {
    AfxGetCustomerApp().ExitInstance();
    VekTestHome::TearDown();
  }

  // A window of that function, opened as the host opens it.
  template <class T>
  T* Open(const char* code) {
    CPluginItem* item = LoadPluginItem(&host_, code);
    return item ? dynamic_cast<T*>(WidgetFromHwnd(item->m_hWnd)) : nullptr;
  }

  void AddCustomer(const std::string& code, const std::string& name, const std::string& tel = "",
                   const std::string& mobile = "") {
    db_->ExecDML(
        "insert into T_Customer(CustType,CustCode,CustName,SearchCode,Tel,Email,VipTypeName,"
        "VipTypeID) values(1,?,?,?,?,?,'普通客户','1')",
        {code, name, CUtil::GetFirstLetter(name), tel, mobile});
  }
  // A sale line of the customer that forbids deleting it.
  void AddSaleLine(const std::string& code, const std::string& name) {
    db_->ExecDML(
        "insert into T_SaleList(CompanyCode,CompanyName,SaleCode,SaleCount,SaleAmount,IsSystem,"
        "ProdSNOFlag) values(?,?,'P1',1,10,0,0)",
        {code, name});
  }
  std::string Str(const std::string& sql, const DbParams& p = {}) {
    return db_->ExecForScalarStr(sql, p);
  }
  int Int(const std::string& sql, const DbParams& p = {}) { return db_->ExecForScalarInt(sql, p); }
  double Num(const std::string& sql, const DbParams& p = {}) {
    return db_->ExecForScalarDouble(sql, p);
  }
  // Texts of a grid's column.
  static std::vector<std::string> Column(const CVekListCtrl* list, int col) {
    std::vector<std::string> out;
    for (int i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i, col));
    return out;
  }
  static int RowOf(const CVekListCtrl* list, int col, const std::string& text) {
    for (int i = 0; i < list->GetItemCount(); ++i)
      if (list->GetItemText(i, col) == text) return i;
    return -1;
  }
  // The first child of that class (the controls are not Qt meta-object classes, so
  // QObject::findChild cannot tell them apart).
  template <class T>
  static T* FindChild(QObject& parent) {
    for (QObject* child : parent.findChildren<QObject*>()) {
      if (auto* t = dynamic_cast<T*>(child)) return t;
    }
    return nullptr;
  }
  // True when the picture has more than one colour (something was drawn).
  static bool Drawn(const QImage& image) {
    if (image.isNull() || image.width() < 100) return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 7)
      for (int x = 0; x < image.width(); x += 7)
        if (image.pixel(x, y) != first) return true;
    return false;
  }

  RecordingHost host_;
  CScriptedInteraction ui_;
};
