/*
 * Exercises CScriptedInteraction through the suite's public call names: queued answers for
 * questions, scripted modal dialogs, text inputs, menus, camera captures and nested installation.
 * Each test constructs the scripted object, which installs itself, so the free functions and
 * VekUI() reach it until it leaves scope. TestApp creates one QApplication that all tests share,
 * since the dialogs and widgets need one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

#include "vekcontrol/interaction.h"
#include "vekcontrol/menu_mgr.h"
#include "vekcontrol/scripted_interaction.h"

QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "vekcontrol_test";
  static char* argv[] = {name, nullptr};
  // Created once and never deleted; argc and argv are static because QApplication keeps referring
  // to them for its whole lifetime.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

namespace {

TEST(ScriptedInteraction, QuestionsTakeQueuedAnswersAndOkBoxesConfirm) {
  TestApp();
  CScriptedInteraction ui;
  // Two answers are queued; the OK-only box below consumes none, so the Yes/No question gets 1 and
  // the OK/Cancel one gets 0.
  ui.AnswerNext(1);
  ui.AnswerNext(0);
  EXPECT_EQ(ShowMessageBox("保存成功！"), 1);  // OK only: takes no answer
  EXPECT_EQ(ShowMessageBox("确定删除吗？", VEK_ICON_QUESTION, VEK_BTN_YESNO), 1);
  EXPECT_EQ(ShowMessageBox("继续吗？", VEK_ICON_QUESTION, VEK_BTN_OKCANCEL), 0);
  EXPECT_EQ(ui.Unanswered(), 0);
  // The queue is now empty, so the question is answered 0 and counted as unanswered.
  EXPECT_EQ(ShowMessageBox("再问一次？", VEK_ICON_QUESTION, VEK_BTN_YESNO), 0);
  EXPECT_EQ(ui.Unanswered(), 1);

  ShowToolTips("您没有权限，请联系管理员！", QPoint(1, 1));
  ShowPopupTips("请输入名称", QPoint(2, 2));
  // Four boxes, then the tip and the popup; the tip at index 4 carries the default notice icon.
  ASSERT_EQ(ui.Log().size(), 6u);
  EXPECT_EQ(ui.Log()[1].icon, VEK_ICON_QUESTION);
  EXPECT_EQ(ui.Log()[1].buttons, VEK_BTN_YESNO);
  EXPECT_EQ(ui.Log()[4].kind, "tip");
  EXPECT_EQ(ui.Log()[4].icon, VEK_ICON_NOTICE);
  EXPECT_EQ(ui.Texts("popup"), std::vector<std::string>{"请输入名称"});
  EXPECT_EQ(ui.LastText(), "请输入名称");
  EXPECT_TRUE(ui.Saw("您没有权限，请联系管理员！"));
}

TEST(ScriptedInteraction, ModalDialogsAreFilledByScriptsWithoutShowing) {
  TestApp();
  CScriptedInteraction ui;
  QDialog dlg;
  auto* edit = new QLineEdit(&dlg);
  // The script receives the very dialog passed to RunModalDialog and returns the result to report.
  ui.OnNextDialog([&](QDialog& d) {
    EXPECT_EQ(&d, &dlg);
    edit->setText("filled");
    return int(QDialog::Accepted);
  });
  EXPECT_EQ(RunModalDialog(dlg, "password"), QDialog::Accepted);
  EXPECT_EQ(edit->text(), "filled");
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // No script left: the dialog counts as cancelled.
  EXPECT_EQ(RunModalDialog(dlg, "picker"), QDialog::Rejected);
  EXPECT_EQ(ui.Unanswered(), 1);
  EXPECT_EQ(ui.Texts("dialog"), (std::vector<std::string>{"password", "picker"}));
}

TEST(ScriptedInteraction, InputsMenusAndCameraFromQueuesAndSecretsNeverRecorded) {
  TestApp();
  QTemporaryDir dir;
  CScriptedInteraction ui;
  ui.InputNext(std::string("s3cret"));
  ui.InputNext(std::nullopt);
  std::string value;
  EXPECT_TRUE(VekUI().InputText("请输入密码", true, value, nullptr));
  EXPECT_EQ(value, "s3cret");
  // Cancelled by the queued nullopt: false, and value keeps the earlier text.
  EXPECT_FALSE(VekUI().InputText("请输入密码", true, value, nullptr));
  // Only prompts are logged, never the typed text.
  EXPECT_FALSE(ui.Saw("s3cret"));

  ui.MenuNext(3);
  EXPECT_EQ(CMenuMgr::GetInstance()->TrackPopupMenu({{1, "插入空白行"}, {0, ""}, {3, "删除当前行"}},
                                                    QPoint(), nullptr),
            3);
  // The separator is skipped and the captions are joined with '|'.
  EXPECT_EQ(ui.Texts("menu"), std::vector<std::string>{"插入空白行|删除当前行"});

  QImage source(8, 8, QImage::Format_RGB32);
  source.fill(Qt::red);
  QString src = dir.filePath("src.png");
  ASSERT_TRUE(source.save(src));
  // The PNG is read and re-saved under the .jpg path, which the next check reopens.
  ui.CaptureNext(src.toStdString());
  std::string photo = dir.filePath("cust.jpg").toStdString();
  EXPECT_TRUE(ShowCameraDlg(photo));
  EXPECT_FALSE(QImage(QString::fromStdString(photo)).isNull());
  EXPECT_FALSE(ShowCameraDlg(photo));  // nothing queued
  ShowPictureDlg(photo);
  EXPECT_EQ(ui.Texts("picture"), std::vector<std::string>{photo});
}

TEST(ScriptedInteraction, RestoresThePreviousObject) {
  TestApp();
  CVekInteraction* before = &VekUI();
  {
    CScriptedInteraction outer;
    {
      CScriptedInteraction inner;
      EXPECT_EQ(&VekUI(), &inner);
    }
    EXPECT_EQ(&VekUI(), &outer);
  }
  EXPECT_EQ(&VekUI(), before);
}

}  // namespace
