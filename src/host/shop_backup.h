// Backups of the shop's data and their restore. A backup is SQLite's online backup of the two
// databases (VekDB.db, PrintDB.db) into a dated folder under the home's "备份" folder, taken
// while the module keeps working (the backup copies one consistent moment). A restore is
// staged: the chosen backup is checked (a readable shop database that passes SQLite's quick
// integrity check) and copied beside the shop; at the next start, before anything opens the
// databases, the current ones are set aside in a backup folder of their own and the staged
// ones take their place.
#pragma once

#include <atomic>
#include <functional>
#include <string>

// Takes a backup of the shop in home into home/备份/<yyyyMMdd-HHmmss>/. progress(done, total)
// in pages as it goes; a set cancel stops it (nothing is left then). The backup's folder in
// folder; false with msg when it failed or was cancelled.
bool BackupShop(const std::string& home, std::string& folder, std::string& msg,
                const std::function<void(int, int)>& progress = {},
                const std::atomic<bool>* cancel = nullptr);

// Checks a backup folder (or its VekDB.db) and stages it for the next start. False with msg
// when it is no usable shop backup.
bool StageRestore(const std::string& home, const std::string& backup, std::string& msg);

// At start: puts a staged restore in place (the replaced databases kept in a backup folder).
// True when nothing was staged or the restore was put in place; false with msg when a staged
// restore could not be applied (the shop is then left as it was).
bool ApplyStagedRestore(const std::string& home, std::string& msg, bool* applied = nullptr);
