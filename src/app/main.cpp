/*
 * Starts the Qt application, hands the arguments to the window and enters the event loop only if
 * the window's load succeeds.
 */
#include "app/SingleInstance.h"
#include "app/widgets/F_Start.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst(); // the program itself

    kl::SingleInstance singleInstance;
    kl::F_Start window;
    if (!window.load(arguments, &singleInstance))
        return 0;
    window.show();
    return QApplication::exec();
}
