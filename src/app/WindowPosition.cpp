#include "app/WindowPosition.h"

#include <QSettings>
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

namespace kl {

qint16 positionUnits(double pixels, double dotsPerInch)
{
    if (!(dotsPerInch > 0) || !std::isfinite(pixels))
        return 0;
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST); // halves go to the even neighbour
    const double units = std::nearbyint(pixels * 1440.0 / dotsPerInch);
    std::fesetround(previous);
    if (units < std::numeric_limits<qint16>::min() || units > std::numeric_limits<qint16>::max())
        return 0;
    return static_cast<qint16>(units);
}

void storeWindowPosition(qint16 x, qint16 y)
{
    if (x == 0 || y == 0)
        return;
    QSettings settings(QStringLiteral("Drosmel_exe"), QStringLiteral("Drosmel_exe"));
    settings.beginGroup(QStringLiteral("FormPos"));
    settings.setValue(QStringLiteral("X"), QString::number(x));
    settings.setValue(QStringLiteral("Y"), QString::number(y));
    settings.endGroup();
    // A store that cannot be written is passed over: the position is only a record.
    settings.sync();
}

QPoint placedOnScreen(const QSize& frameSize, const QRect& available)
{
    const QPoint centred(available.x() + (available.width() - frameSize.width()) / 2,
                         available.y() + (available.height() - frameSize.height()) / 2);
    // The right and bottom limits first: the top-left corner wins when the
    // window is the larger.
    const int x = std::max(available.left(),
                           std::min(centred.x(), available.right() + 1 - frameSize.width()));
    const int y = std::max(available.top(),
                           std::min(centred.y(), available.bottom() + 1 - frameSize.height()));
    return {x, y};
}

} // namespace kl
