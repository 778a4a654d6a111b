/*
 * Keeps one lazily built registry of dialog runners keyed by name; a second registration under the
 * same name replaces the first.
 */
#include "frame/modal_dialogs.h"

#include "frame/named_registry.h"

namespace {

NamedRegistry<ModalDialogRunner>& Dialogs() {
  static NamedRegistry<ModalDialogRunner> registry;
  return registry;
}

}  // namespace

bool RegisterModalDialog(const std::string& name, ModalDialogRunner runner) {
  return Dialogs().Add(name, std::move(runner));
}

bool IsModalDialogRegistered(const std::string& name) {
  return static_cast<bool>(Dialogs().Find(name));
}

bool RunRegisteredDialog(const std::string& name, QWidget* owner, const std::string& custName) {
  // Run outside the lock: the dialog may open others.
  const ModalDialogRunner runner = Dialogs().Find(name);
  // An unknown name gives an empty runner, which tests false, so nothing is shown and false is
  // returned.
  return runner ? runner(owner, custName) : false;
}
