// What the sale window tests share: the sale shop of SaleEditorFixture with the window
// machinery of the frame: the application object, a recording host, the scripted
// interaction object, and windows opened as the host opens them.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QObject>

#include <cstdio>
#include <memory>
#include <string>

#include "frame/frame_test_support.h"
#include "frame/plugin_exports.h"
#include "frame/vek_customer_app.h"
#include "sales/sale_editor_fixture.h"
#include "vekcontrol/qt_text.h"
#include "vekcontrol/scripted_interaction.h"

class SaleWindowTest : public SaleEditorFixture {
 protected:
  void SetUp() override {
    FrameTestApp();
    SaleEditorFixture::SetUp();
    // An operator without administrator rights, for the right tests.
    db_->ExecDML("insert into T_User(ID,UserName,IsAdmin,IsUser) values(7,'小王',0,1)");
  }
  void TearDown() override {
    AfxGetCustomerApp().ExitInstance();
    SaleEditorFixture::TearDown();
  }

  template <class T>
  T* Open(const char* code) {
    CPluginItem* item = LoadPluginItem(&host_, code);
    return item ? dynamic_cast<T*>(WidgetFromHwnd(item->m_hWnd)) : nullptr;
  }
  template <class T>
  static T* FindChild(QObject& parent) {
    for (QObject* child : parent.findChildren<QObject*>())
      if (auto* t = dynamic_cast<T*>(child)) return t;
    return nullptr;
  }
  template <class T>
  static std::vector<T*> FindChildren(QObject& parent) {
    std::vector<T*> out;
    for (QObject* child : parent.findChildren<QObject*>())
      if (auto* t = dynamic_cast<T*>(child)) out.push_back(t);
    return out;
  }
  // The next file dialog picks this path.
  void PickFileNext(const std::string& path) {
    ui_.OnNextDialog([path](QDialog& d) {
      auto* f = dynamic_cast<QFileDialog*>(&d);
      if (f) f->selectFile(ToQ(path));
      d.accept();
      return static_cast<int>(QDialog::Accepted);
    });
  }
  static std::string Shell(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
      pclose(p);
    }
    return out;
  }
  static std::string PdfText(const std::string& pdf) {
    return FromQ(QString::fromUtf8(Shell("pdftotext -layout '" + pdf + "' - 2>/dev/null"))
                     .normalized(QString::NormalizationForm_KC));
  }

  RecordingHost host_;
  CScriptedInteraction ui_;
};
