#pragma once

#include "common/MessageError.h"

namespace kl {

// A failing workbook operation, with a German message for the user that
// names the file, sheet or address concerned.
class WorkbookError : public MessageError {
public:
    using MessageError::MessageError;
};

} // namespace kl
