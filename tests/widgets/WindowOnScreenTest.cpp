/*
 * Checks that the window and its buttons fit a small, scaled screen, by running the same test
 * twice. The parent writes a screen description, starts its own executable with a filter for this
 * one test and a marker in the environment, and judges the child's output. The child finds the
 * marker, opens the window and does the measuring. A second process is needed because Qt reads the
 * platform and scale when the application object is created.
 */
#include "WindowDriver.h"
#include "widgets/F_Start.h"
#include "widgets/WindowDriver.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <iostream>

namespace {

constexpr char kChild[] = "KL_WINDOW_ON_SCREEN_CHILD";

// The checks, run in a child started on a small, scaled screen.
void expectEveryButtonOnTheScreen()
{
    kl::F_Start window;
    const kl::test::WindowDriver ui(window);
    window.show();
    // Pending show and layout events are handled first, so that the geometry read below is the
    // shown window's.
    QCoreApplication::processEvents();
    const QScreen* screen = window.screen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    // The parent searches the output for this text, so its wording must match the check there.
    std::cout << "screen " << available.width() << "x" << available.height() << ", window "
              << window.frameGeometry().width() << "x" << window.frameGeometry().height()
              << std::endl;
    EXPECT_GE(window.frameGeometry().top(), available.top());
    EXPECT_TRUE(available.contains(window.frameGeometry()));
    const auto buttons = window.findChildren<QPushButton*>();
    // Four year buttons, B_OK and ButAbbrech make the six; a new button in the window changes this
    // count.
    ASSERT_EQ(buttons.size(), 6);
    for (const QPushButton* button : buttons) {
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(available.contains(onScreen)) << button->objectName().toStdString();
    }
    // The list gave up rows, but still shows some.
    const kl::test::WindowDriver driver(window);
    EXPECT_LT(driver.ListView1->height(), 329);
    EXPECT_GE(driver.ListView1->height(), 120);
}

// 1024x768 at a scale of 1.5 leaves 683x512 for a window drawn 484x565.
TEST(WindowOnScreen, EveryButtonLiesOnAScaledSmallScreen)
{
    if (qEnvironmentVariableIsSet(kChild)) {
        expectEveryButtonOnTheScreen();
        return;
    }
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"screens": [{"name": "klein", "x": 0, "y": 0, "width": 1024,
                       "height": 768}]})");
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=") + config);
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=WindowOnScreen.EveryButtonLiesOnAScaledSmallScreen")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // 1024 / 1.5 is 682.67, rounded to 683, and 768 / 1.5 is 512. Finding these numbers proves
    // that the screen file and the scale took effect.
    EXPECT_TRUE(output.contains(QStringLiteral("screen 683x512"))) << output.toStdString();
    // A filter that matches no test can also end with exit code 0, so the count of passed tests is
    // checked too.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

} // namespace
