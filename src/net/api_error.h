#pragma once
// The two ways a server call fails before its answer is read: the server refused it (ApiError), or
// no answer arrived at all (TransportError). Decoding failures of an answer are DecodeErrors.

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

#include <exception>
#include <optional>

namespace ostrel {

// A request the server answered with a status of 400 or more. `code` is the machine-readable
// reason the callers choose their messages by.
class ApiError : public std::exception
{
public:
    ApiError(int statusCode, QString body);

    [[nodiscard]] int statusCode() const { return m_statusCode; }
    // The answer's body as text, unparsed.
    [[nodiscard]] const QString& body() const { return m_body; }
    // The text under "error" when the body is a JSON object whose "error" is a text; else "error".
    [[nodiscard]] const QString& code() const { return m_code; }
    // "ApiError({statusCode}, {code})".
    [[nodiscard]] QString toString() const;

    [[nodiscard]] const char* what() const noexcept override { return m_what.constData(); }

private:
    int m_statusCode;
    QString m_body;
    QString m_code;
    QByteArray m_what;
};

// No HTTP answer: the server was unreachable, the connection broke, or a redirect to another origin
// was refused. The message names the failure only; it never carries the URL, which may hold the
// access token.
class TransportError : public std::exception
{
public:
    TransportError(QNetworkReply::NetworkError error, QString message);

    [[nodiscard]] QNetworkReply::NetworkError error() const { return m_error; }
    [[nodiscard]] const QString& message() const { return m_message; }

    [[nodiscard]] const char* what() const noexcept override { return m_what.constData(); }

private:
    QNetworkReply::NetworkError m_error;
    QString m_message;
    QByteArray m_what;
};

// The ApiError inside `failure`, if that is what it holds. For failure callbacks that show
// " ({code}, http {status})" or pick their text by code.
[[nodiscard]] std::optional<ApiError> apiErrorOf(const std::exception_ptr& failure);

// What a swallowed failure's debug line may say: "ApiError({status}, {code})", "TransportError({n})",
// "DecodeError" or "unknown"; never a body, a message or a URL.
[[nodiscard]] QString failureCode(const std::exception_ptr& failure);

} // namespace ostrel
