#pragma once

#include <QString>

namespace kl {

// Where the layers below the window send a message for the user: the window
// shows it in a message box, the batch command prints it, tests capture it.
class MessageSink {
public:
    enum class Icon { None, Warning, Critical };
    virtual ~MessageSink() = default;
    virtual void showMessage(const QString& text, Icon icon = Icon::None) = 0;
};

} // namespace kl
