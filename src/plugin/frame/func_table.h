// The function-code table and the registry of window classes.
//
// The table lists every function code the plug-in answers, in the order they are
// compared (case-sensitive, exact; the first match decides), with the window class, its
// dialog resource and, for the offer rows, the mode. Each area registers the class it
// implements under the class name (VEK_REGISTER_FUNC_WINDOW); a class that no area has
// registered yet opens as CFuncPlaceholderDlg, which shows the title and says that the
// function is being built.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CPluginDlg;

struct FuncRow {
  const char* code;       // "" for the start page's empty alias
  const char* className;  // for "FKHXSD03" the touch-screen POS; see PosClassName
  int resourceId;
  int mode;               // construction mode (offer rows: 1 quotation, 2 inquiry)
  const char* title;
  bool modal;             // "FHYKK": run modally, no window returned
};

// Every row, in the order of comparison. The first two rows are the empty code and
// "FKHGL01" (both the customer start page).
const std::vector<FuncRow>& FuncTable();
// The row of a code; null when no row matches. allowEmpty false skips the empty alias
// (release by code does not know it).
const FuncRow* FindFuncRow(const std::string& code, bool allowEmpty = true);

// The POS rule for "FKHXSD03": run-time value _VEKSOFTVER and SYSCONFIG/USETOUCHSCPOS of
// the client configuration (default "0" in the "QAZ" edition, "1" otherwise); "1" gives
// the touch-screen POS, anything else the standard POS. While no area has registered the
// touch-screen POS but the standard one is registered, "1" gives the standard POS too.
std::string PosClassName();
int PosResourceId();

using FuncWindowFactory = std::function<CPluginDlg*(int mode)>;
// Registers the class that implements a window; a later registration replaces an
// earlier one. Returns true (for static registration).
bool RegisterFuncWindow(const std::string& className, FuncWindowFactory factory);
bool IsFuncWindowRegistered(const std::string& className);
// A new window of the class: the registered one or the placeholder. The class name,
// resource and title are set; never null.
CPluginDlg* MakeFuncWindow(const std::string& className, int resourceId, int mode,
                           const std::string& title);

#define VEK_REGISTER_FUNC_WINDOW(Class)                                           \
  static const bool vekRegistered_##Class =                                       \
      RegisterFuncWindow(#Class, [](int mode) -> CPluginDlg* { return new Class(mode); })
