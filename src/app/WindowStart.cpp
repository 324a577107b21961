/*
 * Settles what can be answered before the window's toolkit starts, then watches Qt while it
 * connects to the display. answerBeforeWindow comes first and returns either an exit status or
 * std::nullopt to let the start go on. A DisplayConnectionGuard then lives for the time of the
 * connection and routes Qt's messages through endOnFatal. Lines gathered meanwhile end up on
 * stderr after a fatal message, or go back to the earlier handler when the guard is destroyed.
 * Handler and guard share their state through globals, so one guard at a time may exist.
 */
#include "app/WindowStart.h"

#include "Version.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace kl {

namespace {

const char kHelp[] =
    "Aufruf: kontrollliste [VERBINDUNG|KONFIGURATIONSDATEI|ZUGRIFFSSTUFE|BEZIEHUNGSSPALTE]\n"
    "        kontrollliste --help | --version\n"
    "\n"
    "Zeigt die Holzlisten und füllt für die markierten eine Arbeitsmappe mit der\n"
    "Kontrollliste und den Nutzungsnachweisen. Die Befehlszeile ist ein Text aus\n"
    "bis zu vier Feldern, getrennt durch |:\n"
    "  VERBINDUNG           Verbindungstext der Datenbank; leer: DATABASENAME,\n"
    "                       SQLSERVER und ACCESSLEVEL der Konfigurationsdatei\n"
    "  KONFIGURATIONSDATEI  Pfad der brisvane.ini; leer: die erste gefundene von\n"
    "                       neben dem Programm, ~/.config/tremsil-kontrollliste/,\n"
    "                       /etc/xdg/tremsil-kontrollliste/ und den\n"
    "                       Voreinstellungen in /usr/share/tremsil-kontrollliste/\n"
    "  ZUGRIFFSSTUFE        ganze Zahl (Vorgabe 0)\n"
    "  BEZIEHUNGSSPALTE     Spalte von logs zu den Haushaltsjahren (Vorgabe\n"
    "                       Reltable1; leer: kein Jahresfilter)\n"
    "\n"
    "Den Namen des SQL Servers und der Datenbank trägt man für alle Benutzer in\n"
    "/etc/xdg/tremsil-kontrollliste/brisvane.ini ein. Ohne Fenster erstellt\n"
    "kontrollliste-batch dieselben Berichte (kontrollliste-batch --help).\n";

// A platform named outright (offscreen, vnc, ...) needs no display of the
// desktop; otherwise X11 or Wayland must be there.
bool hasDisplay()
{
    // A variable that is set but empty counts as missing, so DISPLAY="" alone gives no display.
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QtMessageHandler g_previousHandler = nullptr;
bool g_guarding = false;

QStringList& heldBack()
{
    static QStringList lines;
    return lines;
}

// Qt's own lines say which display failed; its final advice to reinstall
// would mislead, so the fatal one gives way to the German message.
void endOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Lines that are not fatal are kept back while guarding, because whether they matter is known
    // only once the connection has failed or succeeded.
    if (type != QtFatalMsg) {
        if (g_guarding)
            heldBack().append(text);
        else if (g_previousHandler)
            g_previousHandler(type, context, text);
        return;
    }
    std::fprintf(stderr, "%s\n", noDisplayMessage().toUtf8().constData());
    for (const QString& line : heldBack())
        std::fprintf(stderr, "(%s)\n", line.toUtf8().constData());
    std::fflush(stderr);
    // Returning would let Qt abort the process. _Exit runs no destructors and flushes no streams,
    // hence the explicit fflush before it.
    std::_Exit(1);
}

} // namespace

QString noDisplayMessage()
{
    return QStringLiteral(
        "Kein Bildschirm gefunden: das Fenster von Tremsil-Kontrollliste braucht eine grafische "
        "Sitzung (DISPLAY oder WAYLAND_DISPLAY). Für die Arbeit ohne Fenster gibt es "
        "kontrollliste-batch (kontrollliste-batch --help).");
}

std::optional<int> answerBeforeWindow(const QStringList& arguments)
{
    // The whole list is compared, so arguments must come without the program name, and "--version"
    // beside another argument is treated as an ordinary start.
    if (arguments == QStringList{QStringLiteral("--version")}) {
        std::printf("kontrollliste (%s) %s\n", kProductName, kVersionText);
        return 0;
    }
    if (arguments == QStringList{QStringLiteral("--help")} ||
        arguments == QStringList{QStringLiteral("-h")}) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (!hasDisplay()) {
        std::fprintf(stderr, "%s\n", noDisplayMessage().toUtf8().constData());
        return 1;
    }
    return std::nullopt;
}

DisplayConnectionGuard::DisplayConnectionGuard()
{
    // Set before the handler goes in, so that its first line is already held back and not sent to
    // a g_previousHandler that is still unassigned.
    g_guarding = true;
    g_previousHandler = qInstallMessageHandler(endOnFatal);
}

// The connection succeeded: what Qt said on the way is passed on as it was.
DisplayConnectionGuard::~DisplayConnectionGuard()
{
    // The earlier handler must be back before the lines are repeated, or qWarning would run into
    // endOnFatal again.
    qInstallMessageHandler(g_previousHandler);
    g_guarding = false;
    const QStringList lines = std::exchange(heldBack(), {});
    for (const QString& line : lines)
        qWarning("%s", qUtf8Printable(line));
    g_previousHandler = nullptr;
}

} // namespace kl
