/*
 * Builds the main window over a temporary folder and a small database, with a pinned date,
 * captured messages and a viewer that starts nothing. The constructor prepares the clock, settings
 * path, template and configuration file before it creates the window. A test then calls load(),
 * which passes on one command line, and reads the results through ui() and column(). The
 * destructor drops the window before it releases the date.
 */
#include "WindowFixture.h"

#include "output/SpreadsheetApplication.h"
#include "output/ViewerLauncher.h"
#include "selection/BudgetYear.h"
#include "templates/TemplateLister.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTreeWidget>

namespace kl::test {

// B7, A2 and C1 share list kind 1 and relation 1 ('2027'). D9 differs from them by its year and E5
// by its kind. A2 also carries a time of day and belongs to the person without a first name.
const char* const kWindowLists = R"sql(
INSERT INTO listenart VALUES (1, 'Holzliste', NULL), (2, 'Brennholz', 0), (3, 'Alt', 1);
INSERT INTO personal (id_personal, vorname, name) VALUES (1, 'Hans', 'Meier'), (2, NULL, 'Forstamt');
INSERT INTO reltable VALUES (1, '2027'), (2, '2026');
INSERT INTO logs (liste, listdatum, listenart, mandanten_id, Reltable1) VALUES
  ('B7', '2026-10-05', 1, 1, 1),
  ('A2', '2026-11-20 08:15:00', 1, 2, 1),
  ('C1', '2026-12-01', 1, 1, 1),
  ('D9', '2026-03-01', 1, 1, 2),
  ('E5', '2026-10-06', 2, 1, 1);
)sql";

namespace {

// Nothing can show a workbook here, so no desktop program is ever started.
class NoViewer : public ViewerLauncher {
public:
    QString findProgram(const QString&) const override { return QString(); }
    bool startTracked(const QString&, const QStringList&, const QStringList&, EndHandler) override
    {
        return false;
    }
    bool startOpener(const QString&, const QStringList&, const QString&, ShownHandler) override
    {
        return false;
    }
};

} // namespace

// Only a null string selects the default lists; an empty but non-null one goes to the database as
// it is.
WindowFixture::WindowFixture(const QString& sql)
    : database(sql.isNull() ? QString::fromUtf8(kWindowLists) : sql)
{
    Clock::setToday(QDate(2026, 10, 1));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       m_dir.filePath(QStringLiteral("settings")));
    QDir().mkpath(templateFolder());
    addTemplate(QStringLiteral("Kontrollliste.xltx"));
    writeIni("PathTemplates=" + templateFolder().toUtf8() + "\n");
    window = std::make_unique<F_Start>();
    window->setMessageSink(&messages);
    const QString copies = m_dir.filePath(QStringLiteral("kopien"));
    // The folder path is captured by value, so the factory holds no reference to the fixture.
    window->setSpreadsheetFactory([copies] {
        return std::make_unique<SpreadsheetApplication>(std::make_unique<NoViewer>(), copies);
    });
}

WindowFixture::~WindowFixture()
{
    window.reset();
    Clock::setToday(QDate());
}

QString WindowFixture::commandLine(const QString& level, const QString& relation) const
{
    return database.connectionText() + QLatin1Char('|') + iniPath() + QLatin1Char('|') + level +
           QLatin1Char('|') + relation;
}

bool WindowFixture::load(const QString& commandLine)
{
    return window->load({commandLine});
}

void WindowFixture::writeIni(const QByteArray& text) const
{
    QFile file(iniPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the configuration file");
    file.write(text);
}

void WindowFixture::addTemplate(const QString& name) const
{
    // The template that the build packs; the copy gets the name under test.
    const QString target = QDir(templateFolder()).filePath(name);
    // QFile::copy does not overwrite, so adding a name twice throws. Kontrollliste.xltx is already
    // taken by the constructor.
    if (!QFile::copy(shippedTemplatePath(), target))
        throw std::runtime_error("cannot copy the shipped template to " + target.toStdString());
}

QStringList WindowFixture::column(int index) const
{
    QStringList texts;
    for (int row = 0; row < ui().ListView1->topLevelItemCount(); ++row)
        texts.append(ui().ListView1->topLevelItem(row)->text(index));
    return texts;
}

} // namespace kl::test
