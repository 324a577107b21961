#include "app/DriverWarnings.h"
#include "app/QtGermanTexts.h"
#include "app/SignalCleanup.h"
#include "app/WindowStart.h"
#include "single_instance/SingleInstance.h"
#include "widgets/F_Start.h"

#include <QApplication>
#include <QTimer>
#include <memory>

namespace {

// KL_SCREENSHOT=FILE: the shown window is saved as an image and the program
// ends; the documentation's picture is made this way.
void scheduleScreenshot(kl::F_Start& window)
{
    const QString file = qEnvironmentVariable("KL_SCREENSHOT");
    if (file.isEmpty())
        return;
    QTimer::singleShot(500, &window, [&window, file] {
        window.grab().save(file);
        window.close();
    });
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before the window's toolkit starts, so it works without a display.
    QStringList early;
    for (int i = 1; i < argc; ++i)
        early << QString::fromLocal8Bit(argv[i]);
    if (const std::optional<int> answer = kl::answerBeforeWindow(early))
        return *answer;
    if (const std::optional<QString> noCleanup = kl::installSignalCleanup())
        std::fprintf(stderr, "%s\n", noCleanup->toLocal8Bit().constData());
    auto guard = std::make_unique<kl::DisplayConnectionGuard>();
    QApplication application(argc, argv);
    guard.reset();
    kl::installQtGermanTexts();
    kl::silenceDriverWarnings();
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst(); // the program itself

    kl::SingleInstance singleInstance;
    kl::F_Start window;
    if (!window.load(arguments, &singleInstance))
        return window.endedAsSecondInstance() ? 0 : 1;
    window.show();
    scheduleScreenshot(window);
    return QApplication::exec();
}
