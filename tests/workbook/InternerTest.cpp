/*
 * Checks the table that gives each distinct value a running index. The tests of order and of
 * growth send their texts through two tables, one with plain equality and one whose hash and
 * equality ignore letter case; the test of assigned duplicates uses the plain one.
 */
#include "workbook/Interner.h"

#include <QHash>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

using kl::Interner;

// Letter case aside, as a looser test than ==.
struct CaseFoldHash {
    // Texts that SameCaseFolded calls equal must hash alike, or the lookup would miss them; hence
    // the folding before the hash.
    size_t operator()(const QString& text) const { return qHash(text.toCaseFolded()); }
};
struct SameCaseFolded {
    bool operator()(const QString& a, const QString& b) const
    {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    }
};

TEST(Interner, EachValueOnceInTheOrderFirstSeen)
{
    Interner<QString> plain;
    Interner<QString, int, CaseFoldHash, SameCaseFolded> folded;
    const QStringList texts{"Fichte", "Buche", "fichte", "Fichte", "", "BUCHE", ""};
    QList<uint32_t> plainIndexes;
    QList<int> foldedIndexes;
    for (const QString& text : texts) {
        plainIndexes << plain.intern(text);
        foldedIndexes << folded.intern(text);
    }
    // `fichte` is new to the strict table and gets 2, but falls on `Fichte`, index 0, in the
    // folded one.
    EXPECT_EQ(plainIndexes, QList<uint32_t>({0, 1, 2, 0, 3, 4, 3}));
    EXPECT_EQ(plain.values(), std::vector<QString>({"Fichte", "Buche", "fichte", "", "BUCHE"}));
    EXPECT_EQ(foldedIndexes, QList<int>({0, 1, 0, 0, 2, 1, 2}));
    EXPECT_EQ(folded.values(), std::vector<QString>({"Fichte", "Buche", ""}));
    EXPECT_EQ(folded.insert("buche"), std::make_pair(1, false));
    EXPECT_EQ(folded.insert("Eiche"), std::make_pair(3, true));
}

TEST(Interner, AssignedDuplicatesKeepTheirIndexAndTheFirstIsFound)
{
    Interner<QString> interner;
    interner.assign({"a", "b", "a", "c"});
    EXPECT_EQ(interner.size(), 4u);
    EXPECT_EQ(interner[2], "a");
    // The second `a` keeps its place at index 2 but is not the one found; four places are taken,
    // so the next new value gets 4.
    EXPECT_EQ(interner.intern("a"), 0u);
    EXPECT_EQ(interner.intern("c"), 3u);
    EXPECT_EQ(interner.intern("d"), 4u);
    interner.clear();
    EXPECT_TRUE(interner.empty());
    EXPECT_EQ(interner.intern("c"), 0u);
}

// Many values make the table grow several times; every one is still found
// at the index it got first, also through the looser test.
TEST(Interner, ValuesAreFoundAgainAfterTheTableGrew)
{
    Interner<QString> plain;
    Interner<QString, int, CaseFoldHash, SameCaseFolded> folded;
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(plain.insert(QStringLiteral("Los %1").arg(i)), std::make_pair(uint32_t(i), true));
        ASSERT_EQ(folded.insert(QStringLiteral("Los %1").arg(i)), std::make_pair(i, true));
    }
    for (int i = 4999; i >= 0; --i) {
        ASSERT_EQ(plain.insert(QStringLiteral("Los %1").arg(i)),
                  std::make_pair(uint32_t(i), false));
        ASSERT_EQ(folded.insert(QStringLiteral("LOS %1").arg(i)), std::make_pair(i, false));
    }
    // `LOS 7` is new here and takes 5000, so `repeated` has 5002 values, with `Los 12` at 12 and
    // at 5001.
    EXPECT_EQ(plain.intern(QStringLiteral("LOS 7")), 5000u);
    std::vector<QString> repeated(plain.values());
    repeated.push_back(QStringLiteral("Los 12"));
    plain.assign(repeated);
    EXPECT_EQ(plain.intern(QStringLiteral("Los 12")), 12u);
    EXPECT_EQ(plain.intern(QStringLiteral("Los 5001")), 5002u);
}

} // namespace
