/* minimal_sqlite.c: the reads of a run stopped by State 0, as a minimal C program makes
** them with the system's SQLite linked in statically: open the hive ($VEK_REGISTRY), find
** the key's row by its path, read the value, and end. bench/run.sh measures vek side by
** side with it. Exits 1 when a read fails.
**
** Build: cc -O2 -o minimal_sqlite minimal_sqlite.c -l:libsqlite3.a -lm
*/
#include <sqlite3.h>
#include <stdlib.h>

int main(void) {
  const char* path = getenv("VEK_REGISTRY");
  sqlite3* db = NULL;
  sqlite3_stmt* key = NULL;
  sqlite3_stmt* value = NULL;
  if (path == NULL || sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, NULL) != SQLITE_OK) return 1;
  if (sqlite3_prepare_v2(db, "SELECT id FROM tree WHERE path = ?1", -1, &key, NULL) != SQLITE_OK) return 1;
  sqlite3_bind_text(key, 1, "\\Software\\Torvelin\\Quillory", -1, SQLITE_STATIC);
  if (sqlite3_step(key) != SQLITE_ROW) return 1;
  if (sqlite3_prepare_v2(db, "SELECT type, data FROM vals WHERE key = ?1 AND name = ?2", -1, &value, NULL) !=
      SQLITE_OK)
    return 1;
  sqlite3_bind_int64(value, 1, sqlite3_column_int64(key, 0));
  sqlite3_bind_text(value, 2, "State", -1, SQLITE_STATIC);
  return sqlite3_step(value) == SQLITE_ROW ? 0 : 1;
}
