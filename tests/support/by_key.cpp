/*
 * Reports a failed lookup as a test failure at the caller's source position.
 */
#include "support/by_key.h"

#include <QByteArray>

namespace ostrel::test::detail {

void lookupFailed(const QString& message, const std::source_location& where)
{
    const QByteArray text = message.toUtf8();
    QTest::qFail(text.constData(), where.file_name(), int(where.line()));
    // The throw keeps the [[noreturn]] promise, because qFail can return after recording the
    // failure.
    throw ElementLookupFailed(text.toStdString());
}

QString describe(const QObject* root)
{
    const QString name = root->objectName();
    const QString type = QString::fromLatin1(root->metaObject()->className());
    return name.isEmpty() ? type : QStringLiteral("%1 \"%2\"").arg(type, name);
}

} // namespace ostrel::test::detail
