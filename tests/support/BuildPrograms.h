#pragma once

#include <QDir>
#include <QString>
#include <QtGlobal>

namespace kl::test {

// The build folder whose programs the tests run: the one ctest names, else
// the one the tests were built in.
inline QString buildDir()
{
    return qEnvironmentVariableIsSet("KL_BUILD_DIR") ? qEnvironmentVariable("KL_BUILD_DIR")
                                                     : QStringLiteral(KL_BINARY_DIR);
}

inline QString batchProgram()
{
    return QDir(buildDir()).filePath(QStringLiteral("kontrollliste-batch"));
}

} // namespace kl::test
