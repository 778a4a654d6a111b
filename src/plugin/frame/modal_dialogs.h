// The registry of modal dialogs that one area opens for another by name, so that no area
// includes another area's windows: the area that owns a dialog registers it
// (VEK_REGISTER_MODAL_DIALOG), another runs it for a customer with RunRegisteredDialog. Function
// windows go through the function registry instead (func_table.h, MakeFuncWindow).
//
// User-interface thread only.
#pragma once

#include <functional>
#include <string>

class QWidget;

// Runs the dialog modally over owner for the customer of that name ("" for none); true when
// the dialog saved something (the caller then reloads what it shows).
using ModalDialogRunner = std::function<bool(QWidget* owner, const std::string& custName)>;

// Registers the dialog under its class name; a later registration replaces an earlier one.
// Returns true (for static registration).
bool RegisterModalDialog(const std::string& name, ModalDialogRunner runner);
bool IsModalDialogRegistered(const std::string& name);
// Runs the registered dialog; false (nothing shown) when no area registered that name.
bool RunRegisteredDialog(const std::string& name, QWidget* owner, const std::string& custName);

// Registers a dialog class whose constructor takes (owner, customer name) and whose Run()
// returns whether it saved.
#define VEK_REGISTER_MODAL_DIALOG(Class)                                            \
  static const bool vekModalRegistered_##Class =                                    \
      RegisterModalDialog(#Class, [](QWidget* owner, const std::string& custName) { \
        Class dlg(owner, custName);                                                 \
        return dlg.Run();                                                           \
      })
