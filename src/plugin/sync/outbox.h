// The outbox of change and mobile files: a committed change never loses its file.
//
// A save names the files it owes with Owe inside its own transaction. Each becomes a row of
// S_Outbox (the writer, its arguments, and the change-file versions reserved for it, with the
// version counter advanced in that same transaction), so the files are owed exactly when the
// data is committed. After the commit the rows are written out with the names and contents
// the writers always gave them, without forcing each file to disk; Sync later makes every
// written file durable with one sync of the file system and only then removes their rows (on
// a timer, when idle and at shut-down). Resume, at start, writes every row still there again:
// a file of the same name is replaced, so repeating is safe.
//
// A row whose file cannot be written (a full disk, a read-only folder) stays and is tried again
// by Retry; a row whose record is gone since writes what its writer writes for a missing
// record (nothing, or the deletion) and is removed.
//
// Version counter: JSONVER of S_SysSetting on a server machine, CLTJSONVER of S_SysSetting on
// a branch machine (_ISCLIENT "1"); the client file's copies (SYSCONFIG/JSONVER,
// SYSCONFIG/CLTJSONVER) are written when a batch is made durable.
//
// User-interface thread only, like the connection.
#pragma once

#include <string>
#include <vector>

namespace VekSync {

// Records that the file of writer (a name of the writer table: "MakeCustFile",
// "MakeMobSaleFile", ...) with these arguments is owed. Inside a transaction it is written
// once the transaction commits (nothing on a rollback); outside one, at once. Throws like
// ExecDML when the row cannot be recorded (the caller's transaction then fails), and
// std::invalid_argument for a writer the table does not know.
void Owe(const std::string& writer, const std::vector<std::string>& args);

// At start, before any save: creates S_Outbox when a shop made before it lacks it, and writes
// every row left by an earlier run. Returns the rows still waiting.
int Resume();
// Writes the rows that are waiting (a folder that was not writable); returns those still
// waiting.
int Retry();
// Makes the written files durable (one sync per file system) and removes their rows, in one
// transaction; the client file's copy of the version counter is written with it. Does nothing
// inside an open transaction. Returns the rows removed.
int Sync();

// Rows written but not yet durable, and rows not yet written.
int Unsynced();
int Waiting();

}  // namespace VekSync

// Used by the writers of change_files.cpp and mob_files.cpp while the outbox runs them.
namespace VekSync::outbox_detail {
// The next change-file version reserved for the row being written; false when none is left
// (the writer then draws one itself).
bool TakeReservedVersion(std::string& version);
// The time stamp the row's mobile file names carry (fixed when the file was owed, so that
// writing the row again replaces the same files); false outside the outbox.
bool FileStamp(std::string& stamp);
// A file written (to be made durable by Sync) or a file that could not be written.
void NoteWritten(const std::string& path);
void NoteWriteFailed();
// True while the outbox runs a writer: files are then written without forcing them to disk.
bool Running();
// A row's arguments as S_Outbox.Args stores them (a JSON array of texts), and read back. A
// stored text that is no array reads as no arguments; an element that is no text reads as
// its JSON text.
std::string ArgsText(const std::vector<std::string>& args);
std::vector<std::string> ArgsOf(const std::string& stored);
}  // namespace VekSync::outbox_detail
