#pragma once
// SQLite's own code is built for the plain x86-64 set and uses the SSE
// registers for every real value and many copies. When code before it in the
// same thread left the upper halves of the AVX registers in use (Qt's string
// hash does, on processors with VAES, and the C library's AVX-512 string
// functions never clear them), each of those SSE instructions waits on the
// upper halves: a statement over the whole money journal then takes about
// 1.5 times as long as the same statement in the sqlite3 shell.
struct sqlite3;

namespace platform::db {

// Clears the upper halves of this thread's AVX registers while `db` runs a
// statement (from its progress handler, every few hundred instructions of
// the statement's program), on processors with AVX; nothing otherwise. The
// connection's progress handler is taken for it.
void keepVectorUnitClear(sqlite3 *db);

} // namespace platform::db
