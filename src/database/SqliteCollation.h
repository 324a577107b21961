#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

struct sqlite3;

namespace kl {

// The name under which the collation below is known on a connection.
inline constexpr const char* kTextCollation = "kl_text";

// Compares two UTF-8 texts as SQL Server's default collation does: every
// letter without regard to case (Ä equals ä), accents kept apart, and
// trailing blanks ignored. Texts that differ only so come back as equal; the
// statements show the least of them (min in code point order) for a group.
int compareTextsAsSqlServer(QByteArrayView left, QByteArrayView right);

// The key of "same text" for texts read from the database: two texts get
// the same key exactly where the collation finds them equal, so the program
// merges and looks texts up as the statements compare them. A text that is
// not UTF-8 counts as the characters SQLite reads out of it.
QString sameTextKey(QStringView text);

// The NOCASE range that holds every text the collation finds equal to text:
// from its ASCII head without trailing blanks (the floor) to that head
// followed by U+10FFFF (the ceiling), both as UTF-8.
QByteArrayView textFloor(QByteArrayView text);
QByteArray textCeiling(QByteArrayView text);

// Registers the collation as "kl_text" on the connection, with the range as
// the functions kl_text_floor(text) and kl_text_ceiling(text) (null for
// null), and turns SQLite's automatic indexes off, which would compare in
// the column's collation instead; false when SQLite refuses. The schema never names them, so files
// stay readable without them.
bool registerSqliteCollation(sqlite3* db);

} // namespace kl
