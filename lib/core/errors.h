#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace tk {

// The one error type of the programs: a database statement that failed, a file
// that could not be read or written, a text that is not a number. It carries
// the message exactly as the user is to see it (the engine's own wording for
// database errors). Thrown inside a handler, caught by that handler's guard.
class Error : public std::exception
{
public:
    explicit Error(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {
    }

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }
    // Did the failure break the connection to the class server, so that the
    // next statement connects again? Never for the embedded bank.
    virtual bool connectionLost() const noexcept { return false; }
    // Did the connection break after the statement had gone to the server,
    // so that whether the server carried it out cannot be known? (When it
    // broke before, nothing was carried out.) Never for the embedded bank.
    virtual bool outcomeUnknown() const noexcept { return false; }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace tk
