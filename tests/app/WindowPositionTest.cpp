/*
 * Checks the arithmetic that converts and places a window position, and the record kept of it. The
 * first two tests run pure functions over tables of cases; the third writes through
 * storeWindowPosition and reads the values back with a separate QSettings object. Its fixture
 * first points the user settings at a temporary folder.
 */
#include "app/WindowPosition.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(PositionUnits, SixteenBitsRoundedHalfToEven)
{
    struct Case {
        double pixels;
        double dpi;
        qint16 units;
    };
    // The expected value is pixels * 1440 / dpi: 100 at 96 gives 1500. 2185 at 96 would be 32775,
    // above the 16-bit limit of 32767, and gives 0. Halves go to the even neighbour, so 2.5
    // becomes 2 and 3.5 becomes 4.
    const Case cases[] = {
        {100, 96, 1500},      {-10, 96, -150},  {0, 96, 0},
        {2184, 96, 32760},    {2185, 96, 0},    {-2184, 96, -32760},
        {-2185, 96, 0},       {100, 120, 1200}, {2.5, 1440, 2},
        {3.5, 1440, 4},       {-2.5, 1440, -2}, {1, 144, 10},
        {32767, 1440, 32767}, {32768, 1440, 0}, {-32768, 1440, -32768},
        {-32769, 1440, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kl::positionUnits(c.pixels, c.dpi), c.units) << c.pixels << " at " << c.dpi;
}

TEST(PlacedOnScreen, CentredInsideTheAvailableAreaTitleBarFirst)
{
    struct Case {
        const char* what;
        QSize frame;
        QRect available;
        QPoint topLeft;
    };
    const Case cases[] = {
        {"fits", {400, 300}, {0, 0, 1000, 800}, {300, 250}},
        {"second screen with a panel", {400, 300}, {1024, 30, 1280, 994}, {1464, 377}},
        {"screen left of the main one", {400, 300}, {-1280, 0, 1280, 1024}, {-840, 362}},
        {"exactly as large", {683, 512}, {0, 0, 683, 512}, {0, 0}},
        {"too high", {500, 600}, {0, 24, 683, 488}, {91, 24}},
        {"too wide and too high", {800, 700}, {100, 50, 683, 512}, {100, 50}},
    };
    for (const Case& c : cases) {
        const QPoint at = kl::placedOnScreen(c.frame, c.available);
        EXPECT_EQ(at, c.topLeft) << c.what;
        const QRect placed(at, c.frame);
        // Holds for frames larger than the area too: they may run out at the right or bottom, but
        // their top left corner stays inside.
        EXPECT_EQ(placed.topLeft(), c.available.intersected(placed).topLeft()) << c.what;
        if (c.frame.width() <= c.available.width() && c.frame.height() <= c.available.height()) {
            EXPECT_TRUE(c.available.contains(placed)) << c.what;
        }
    }
}

class StoreWindowPosition : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must run before a QSettings object is made, since setPath leaves existing ones as they
        // are.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    }
    QVariant stored(const char* key)
    {
        QSettings settings(QStringLiteral("Drosmel_exe"), QStringLiteral("Drosmel_exe"));
        return settings.value(QStringLiteral("FormPos/") + QLatin1String(key));
    }
    QTemporaryDir m_dir;
};

TEST_F(StoreWindowPosition, WritesBothOrNothing)
{
    kl::storeWindowPosition(1500, -750);
    EXPECT_EQ(stored("X"), "1500");
    EXPECT_EQ(stored("Y"), "-750");
    kl::storeWindowPosition(0, 300); // a 0 keeps the earlier record
    kl::storeWindowPosition(300, 0);
    EXPECT_EQ(stored("X"), "1500");
    EXPECT_EQ(stored("Y"), "-750");
}

} // namespace
