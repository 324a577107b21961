/*
 * Puts up a small notice window and has it painted before returning, so that it stays readable
 * while the caller blocks. The caller owns the widget.
 */
#include "widgets/ConversionNotice.h"

#include "app/WindowPosition.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace kl {

std::unique_ptr<QWidget> showConversionNotice()
{
    auto notice = std::make_unique<QLabel>(QStringLiteral("Vorlage wird umgewandelt ..."));
    notice->setObjectName(QStringLiteral("ConversionNotice"));
    notice->setWindowTitle(QStringLiteral("Tremsil-Kontrollliste"));
    notice->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    notice->setMargin(24);
    notice->setCursor(Qt::WaitCursor);
    // The label must have its final size here, because the placement below is computed from it.
    notice->adjustSize();
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // The pointer may lie on no screen; without a primary screen either, the window system places
    // the notice.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        notice->move(placedOnScreen(notice->size(), screen->availableGeometry()));
    notice->show();
    // The conversion blocks the event loop: the window must be up and
    // painted before it starts.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    notice->repaint();
    return notice;
}

} // namespace kl
