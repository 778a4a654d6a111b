// RunHost: the whole life of the host program after its command line was read: home
// folder and shop databases, run-time values, log-in, the plug-in, the frame; offscreen
// it opens the requested functions, saves their pictures and returns. Needs the
// QApplication. Exit codes: 0 fine, 1 shop not created, 2 log-in refused or cancelled,
// 3 plug-in not loaded, 4 a function could not be opened or pictured. With --check: 0 every
// figure agrees with its ledger, 1 some differ, 3 no shop, plug-in not loaded or unreadable.
#pragma once

#include <string>

#include "host/host_login.h"
#include "host/host_options.h"

int RunHost(const HostOptions& options);

// VekHost.ini in the home folder: written with defaults when absent; every key of its
// section RUNTIME is published as a run-time value.
void PublishHostValues(const std::string& homeDir);

// The log-in dialog ("HostLoginDlg" to the interaction object): the last user's name filled
// in and the cursor in the password (in the name when none is known); up to three tries, an
// administrator without a password sets one. False when cancelled or refused.
bool InteractiveLogin(SQLite::Database& db, HostUser& user);

// Loads Qt's own Chinese texts (qtbase_zh_CN from Qt's translations folder) into the
// application, so standard buttons and dialogs (OK/Cancel, file dialogs) read in Chinese.
// Needs the QApplication; once is enough (later calls do nothing). False when the file is
// missing or unreadable (Qt's English texts stay).
bool InstallQtTranslations();
