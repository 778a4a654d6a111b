// CMenuMgr: the suite's skinned pop-up menus. EnableSkinMenu gives a menu the suite's
// look; TrackPopupMenu shows entries through the interaction object (so tests choose).
#pragma once

#include <QPoint>

#include <string>
#include <vector>

#include "vekcontrol/interaction.h"

class QMenu;
class QWidget;

class CMenuMgr {
 public:
  static CMenuMgr* GetInstance();
  void EnableSkinMenu(QMenu* menu, QWidget* window = nullptr);
  // The chosen command id, 0 when dismissed.
  int TrackPopupMenu(const std::vector<VekMenuItem>& items, const QPoint& at, QWidget* owner);
  static const char* SkinStyleSheet();
};
