#include "frame/modal_dialogs.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, ModalDialogRunner> runners;
};

Registry& Dialogs() {
  static Registry registry;
  return registry;
}

ModalDialogRunner Find(const std::string& name) {
  Registry& r = Dialogs();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.runners.find(name);
  return it == r.runners.end() ? ModalDialogRunner() : it->second;
}

}  // namespace

bool RegisterModalDialog(const std::string& name, ModalDialogRunner runner) {
  Registry& r = Dialogs();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.runners[name] = std::move(runner);
  return true;
}

bool IsModalDialogRegistered(const std::string& name) { return static_cast<bool>(Find(name)); }

bool RunRegisteredDialog(const std::string& name, QWidget* owner, const std::string& custName) {
  // Run outside the lock: the dialog may open others.
  const ModalDialogRunner runner = Find(name);
  return runner ? runner(owner, custName) : false;
}
