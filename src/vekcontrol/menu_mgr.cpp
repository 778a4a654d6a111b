/*
 * Hands out one shared CMenuMgr, supplies the suite's menu style sheet, and shows pop-up menus
 * through the installed interaction object, so a scripted object picks the entry in tests.
 */
#include "vekcontrol/menu_mgr.h"

#include <QMenu>

CMenuMgr* CMenuMgr::GetInstance() {
  static CMenuMgr instance;
  return &instance;
}

const char* CMenuMgr::SkinStyleSheet() {
  return "QMenu{background:#ffffff;border:1px solid #9fb4d0;padding:2px;}"
         "QMenu::item{padding:5px 24px 5px 18px;}"
         "QMenu::item:selected{background:#dbe8f8;color:#10335c;}"
         "QMenu::separator{height:1px;background:#d5dde8;margin:3px 6px;}";
}

void CMenuMgr::EnableSkinMenu(QMenu* menu, QWidget*) {
  if (menu) menu->setStyleSheet(SkinStyleSheet());
}

int CMenuMgr::TrackPopupMenu(const std::vector<VekMenuItem>& items, const QPoint& at, QWidget* owner) {
  return VekUI().PopupMenu(items, at, owner);
}
