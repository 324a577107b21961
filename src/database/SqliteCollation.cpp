#include "database/SqliteCollation.h"

#include <QList>
#include <QString>
#include <QVarLengthArray>
#include <cstring>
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

// U+10FFFF, the last code point, as UTF-8: no text goes on beyond it.
const char kCeilingSuffix[] = "\xF4\x8F\xBF\xBF";

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// A letter beyond ASCII never folds onto an ASCII one (the Kelvin sign is no
// k): so every text equal to another begins with the other's ASCII head in
// any letter case, which textFloor relies on.
char32_t folded(char32_t c)
{
    const char32_t f = QChar::toCaseFolded(c);
    return c >= 0x80 && f < 0x80 ? c : f;
}

// The characters of a text as SQLite decodes UTF-8 when it hands a text to
// Qt: a byte that cannot begin a character stands for itself, a broken or
// overlong sequence for U+FFFD. The texts the program holds were read so.
QList<char32_t> sqliteCharacters(QByteArrayView text)
{
    QList<char32_t> characters;
    characters.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        char32_t c = static_cast<unsigned char>(text[i++]);
        if (c >= 0xC0) {
            static const unsigned char kLead[64] = {
                0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c,
                0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19,
                0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x00, 0x01, 0x02, 0x03,
                0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00};
            c = kLead[c - 0xC0];
            while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
                c = (c << 6) + (static_cast<unsigned char>(text[i++]) & 0x3F);
            if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE)
                c = 0xFFFD;
        }
        characters.push_back(c);
    }
    return characters;
}

int compareFolded(QByteArrayView left, QByteArrayView right)
{
    const QList<char32_t> l = sqliteCharacters(left);
    const QList<char32_t> r = sqliteCharacters(right);
    const qsizetype common = std::min(l.size(), r.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char32_t a = folded(l[i]);
        const char32_t b = folded(r[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return sign(static_cast<int>(l.size() - r.size()));
}

int collate(void*, int leftSize, const void* left, int rightSize, const void* right)
{
    return compareTextsAsSqlServer(QByteArrayView(static_cast<const char*>(left), leftSize),
                                   QByteArrayView(static_cast<const char*>(right), rightSize));
}

} // namespace

int compareTextsAsSqlServer(QByteArrayView left, QByteArrayView right)
{
    // A sort compares equal texts most often (the list numbers of one list).
    if (left.size() == right.size() &&
        std::memcmp(left.data(), right.data(), static_cast<std::size_t>(left.size())) == 0)
        return 0;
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
    if (i == common)
        return sign(static_cast<int>(left.size() - right.size()));
    return compareFolded(left.sliced(i), right.sliced(i));
}

QString sameTextKey(QStringView text)
{
    qsizetype size = text.size();
    while (size > 0 && text[size - 1] == u' ')
        --size;
    QString key;
    key.reserve(size);
    // Most texts are ASCII: lowered in place, without decoding surrogates.
    qsizetype ascii = 0;
    while (ascii < size && text[ascii].unicode() < 0x80)
        ++ascii;
    if (ascii == size) {
        key.resize(size);
        for (qsizetype i = 0; i < size; ++i)
            key[i] = QChar(asciiLower(static_cast<char>(text[i].unicode())));
        return key;
    }
    for (const char32_t c : text.first(size).toUcs4()) {
        const char32_t f =
            c < 0x80 ? static_cast<char32_t>(asciiLower(static_cast<char>(c))) : folded(c);
        key += QChar::fromUcs4(f);
    }
    return key;
}

QByteArrayView textFloor(QByteArrayView text)
{
    text = withoutTrailingBlanks(text);
    qsizetype size = 0;
    while (size < text.size() && !(text[size] & 0x80))
        ++size;
    return text.first(size);
}

QByteArray textCeiling(QByteArrayView text)
{
    return textFloor(text).toByteArray() + kCeilingSuffix;
}

namespace {

// Called for every row of a join: no allocation for the floor, the ceiling
// on the stack unless the text is long.
void floorFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArrayView floor = textFloor(QByteArrayView(text, sqlite3_value_bytes(argv[0])));
    sqlite3_result_text(context, floor.data(), static_cast<int>(floor.size()), SQLITE_TRANSIENT);
}

void ceilingFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArrayView floor = textFloor(QByteArrayView(text, sqlite3_value_bytes(argv[0])));
    QVarLengthArray<char, 128> ceiling(floor.begin(), floor.end());
    ceiling.append(kCeilingSuffix, 4);
    sqlite3_result_text(context, ceiling.data(), static_cast<int>(ceiling.size()),
                        SQLITE_TRANSIENT);
}

} // namespace

bool registerSqliteCollation(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // SQLite (3.40) builds an automatic index in the column's collation even
    // where the comparison asks for kl_text, and then misses the equal texts
    // the column's collation keeps apart ("V" and "v " in NOCASE).
    return sqlite3_exec(db, "PRAGMA automatic_index = OFF", nullptr, nullptr, nullptr) ==
               SQLITE_OK &&
           sqlite3_create_collation_v2(db, kTextCollation, SQLITE_UTF8, nullptr, &collate,
                                       nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(db, "kl_text_floor", 1, flags, nullptr, &floorFunction,
                                      nullptr, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(db, "kl_text_ceiling", 1, flags, nullptr, &ceilingFunction,
                                      nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace kl
