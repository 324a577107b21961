/*
 * Orders UTF-8 texts for SQLite without regard to case or trailing blanks. SQLite calls collate
 * with raw pointers and byte counts; it wraps them as views, without copying, for
 * compareTextsAsSqlServer. registerSqliteCollation ties collate to a connection and, as no state
 * is kept, passes neither a user pointer nor a destructor.
 */
#include "outside/database/SqliteCollation.h"

#include <QString>
#include <sqlite3.h>

namespace kl {

namespace {

QByteArrayView withoutTrailingBlanks(QByteArrayView text)
{
    qsizetype size = text.size();
    while (size > 0 && text[size - 1] == ' ')
        --size;
    return text.first(size);
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

int collate(void*, int leftSize, const void* left, int rightSize, const void* right)
{
    return compareTextsAsSqlServer(QByteArrayView(static_cast<const char*>(left), leftSize),
                                   QByteArrayView(static_cast<const char*>(right), rightSize));
}

} // namespace

int compareTextsAsSqlServer(QByteArrayView left, QByteArrayView right)
{
    left = withoutTrailingBlanks(left);
    right = withoutTrailingBlanks(right);
    // Most texts are ASCII; only from the first other byte on do both sides
    // need decoding and case folding.
    const qsizetype common = std::min(left.size(), right.size());
    qsizetype i = 0;
    for (; i < common; ++i) {
        const char l = left[i];
        const char r = right[i];
        if ((l & 0x80) || (r & 0x80))
            break;
        if (asciiLower(l) != asciiLower(r))
            return asciiLower(l) < asciiLower(r) ? -1 : 1;
    }
    // One text is the start of the other, so the shorter sorts first: "ab" against "ABC" gives
    // sign(2 - 3) = -1.
    if (i == common)
        return sign(static_cast<int>(left.size() - right.size()));
    // All bytes before i are ASCII on both sides, so slicing at i cannot split a UTF-8 sequence.
    return sign(QString::compare(QString::fromUtf8(left.sliced(i)),
                                 QString::fromUtf8(right.sliced(i)), Qt::CaseInsensitive));
}

bool registerSqliteCollation(sqlite3* db)
{
    return sqlite3_create_collation_v2(db, kTextCollation, SQLITE_UTF8, nullptr, &collate,
                                       nullptr) == SQLITE_OK;
}

} // namespace kl
