/*
 * Gives failed server calls exception types with a short code, and turns a stored exception_ptr
 * back into a log text or an ApiError. Both helpers rethrow the pointer and let the catch clauses
 * sort it by type.
 */
#include "api_error.h"

#include "json_read.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace ostrel {

namespace {

QString codeOf(const QString& body)
{
    // Text that does not parse gives a null document, which is no object, so it ends at "error".
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8());
    const QJsonValue error = doc.isObject() ? doc.object().value(QLatin1StringView("error")) : QJsonValue();
    return error.isString() ? error.toString() : QStringLiteral("error");
}

} // namespace

// Members initialise in declaration order, and each step reads earlier ones: the code needs
// m_body, and toString() needs status and code. Reordering the fields would break this.
ApiError::ApiError(int statusCode, QString body)
    : m_statusCode(statusCode)
    , m_body(std::move(body))
    , m_code(codeOf(m_body))
    , m_what(toString().toUtf8())
{}

QString ApiError::toString() const
{
    return QStringLiteral("ApiError(%1, %2)").arg(QString::number(m_statusCode), m_code);
}

TransportError::TransportError(QNetworkReply::NetworkError error, QString message)
    : m_error(error)
    , m_message(std::move(message))
    , m_what(m_message.toUtf8())
{}

QString failureCode(const std::exception_ptr& failure)
{
    // Rethrowing a null exception_ptr is undefined, so it is answered first.
    if (!failure)
        return QStringLiteral("unknown");
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError& error) {
        return error.toString();
    } catch (const TransportError& error) {
        return QStringLiteral("TransportError(%1)").arg(int(error.error()));
    } catch (const DecodeError&) {
        return QStringLiteral("DecodeError");
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

std::optional<ApiError> apiErrorOf(const std::exception_ptr& failure)
{
    if (!failure)
        return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError& error) {
        return error;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace ostrel
