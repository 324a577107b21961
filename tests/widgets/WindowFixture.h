#pragma once

#include "WindowDriver.h"
#include "app/MessageSink.h"
#include "support/SqliteFixture.h"
#include "widgets/F_Start.h"

#include <QTemporaryDir>
#include <memory>

namespace kl::test {

class CapturedMessages : public MessageSink {
public:
    void showMessage(const QString& text, Icon icon) override
    {
        texts.append(text);
        icons.push_back(icon);
    }
    QStringList texts;
    std::vector<Icon> icons;
};

// Lists of 2026/27 in a small database, a configuration file whose template
// folder holds one template, and the window on them with 1 October 2026 as
// today (budget year 2027). Messages are captured; nothing is shown.
class WindowFixture {
public:
    explicit WindowFixture(const QString& sql = QString());
    ~WindowFixture();

    // The window's command line: connection|ini|level|relation column.
    QString commandLine(const QString& level = QStringLiteral("0"),
                        const QString& relation = QStringLiteral("Reltable1")) const;
    bool load(const QString& commandLine);
    bool load() { return load(commandLine()); }

    QString templateFolder() const { return m_dir.filePath(QStringLiteral("vorlagen")); }
    QString iniPath() const { return m_dir.filePath(QStringLiteral("brisvane.ini")); }
    void writeIni(const QByteArray& text) const;
    void addTemplate(const QString& name) const;
    // The list view's column texts, top to bottom.
    QStringList column(int index) const;
    WindowDriver ui() const { return WindowDriver(*window); }

    QTemporaryDir m_dir;
    SqliteFixture database;
    CapturedMessages messages;
    std::unique_ptr<F_Start> window;
};

extern const char* const kWindowLists;

} // namespace kl::test
