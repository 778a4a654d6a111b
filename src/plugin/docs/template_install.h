// The shipped print templates and their installation into a shop's home folder. Header-only
// so that the host's demo-shop creation (which does not link the plug-in) can call it too.
//
// The shipped templates lie in <schema folder>/templates (ShopSchemaDir(), data/shop_db.h),
// laid out as they are in a home folder: PrintTemplate/<print kind>/<template name>.html
// (see docs/vek_print.h).
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "data/shop_db.h"

namespace CVekPrint {

// Copies every shipped template that homeDir does not have yet; a template the shop already
// has (perhaps edited) is never overwritten. Each file is written under a temporary name and
// renamed, so a failure leaves no half template. false with msg when one could not be
// copied (the others are still installed).
inline bool InstallDefaultTemplates(const std::string& homeDir, std::string& msg) {
  namespace fs = std::filesystem;
  const fs::path shipped = fs::path(ShopSchemaDir()) / "templates";
  std::error_code ec;
  if (!fs::is_directory(shipped, ec)) {
    msg = "no shipped templates in " + shipped.string();
    return false;
  }
  bool ok = true;
  for (fs::recursive_directory_iterator it(shipped, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    std::error_code fileEc;
    const fs::path target = fs::path(homeDir) / fs::relative(it->path(), shipped, fileEc);
    if (fileEc || fs::exists(target, fileEc)) continue;
    const fs::path temp = target.string() + ".tmp";
    fs::create_directories(target.parent_path(), fileEc);
    if (!fileEc) fs::copy_file(it->path(), temp, fs::copy_options::overwrite_existing, fileEc);
    if (!fileEc) fs::rename(temp, target, fileEc);
    if (fileEc) {
      std::error_code ignored;
      fs::remove(temp, ignored);
      msg = "cannot install " + target.string() + ": " + fileEc.message();
      ok = false;
    }
  }
  if (ec) {
    msg = "cannot read " + shipped.string() + ": " + ec.message();
    return false;
  }
  return ok;
}

}  // namespace CVekPrint
