/*
 * Appends the cause as a German sentence to the caller's message when `error` is ENOSPC or EDQUOT;
 * with other numbers the message stays as it is.
 */
#include "workbook/WriteFailure.h"

#include <cerrno>

namespace kl {

WorkbookError writeFailure(const QString& message, int error)
{
    switch (error) {
    case ENOSPC:
        return WorkbookError(message + QStringLiteral(" Der Datenträger ist voll."));
    case EDQUOT:
        return WorkbookError(message +
                             QStringLiteral(" Das Speicherkontingent auf dem Datenträger ist "
                                            "erschöpft."));
    default:
        return WorkbookError(message);
    }
}

} // namespace kl
