// The configuration reader and the start-up settings on any file and any
// command line.

#include "FuzzSupport.h"

#include "app/IniFile.h"
#include "app/MessageSink.h"
#include "app/StartupSettings.h"

#include <QFile>

namespace {

class QuietMessages : public kl::MessageSink {
public:
    void showMessage(const QString&, Icon) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kl::fuzz::startQt();
    const QString path = kl::fuzz::scratchPath(QStringLiteral("brisvane.ini"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    QuietMessages messages;
    for (const char* key : {"DATABASENAME", "SQLSERVER", "ACCESSLEVEL", "PathTemplates"})
        kl::GetIniValue(QString::fromLatin1(key), path, messages);

    // The same bytes as a command line, with the file as field 2 when the
    // first field is empty.
    QStringList arguments = QString::fromUtf8(bytes).split(u' ');
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("@INI@"), path);
    try {
        kl::resolveStartupSettings(kl::commandLineFields(arguments), messages);
    } catch (const kl::StartupError&) {
    }
    return 0;
}
