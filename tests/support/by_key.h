#pragma once
// Finding the views' elements the way a test names them: by element key (the widget's objectName).
//
//     auto* field = byKey<QLineEdit>(screen, keys::ssoCodeField); // fails the test unless exactly one
//     QVERIFY(!findByKey(screen, keys::searchPanel));             // none is fine, two is a failure
//     clickElement(list, keys::conv("C2"));                       // a painted row, by its hit rectangle
//
// A failed lookup records a test failure naming the key, the type and the root, then throws
// ElementLookupFailed: Qt Test ends the run there, where a null pointer would have crashed it.

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTest>
#include <QWidget>

#include <source_location>
#include <stdexcept>

namespace ostrel::test {

// A lookup by key that the test cannot go on from.
struct ElementLookupFailed : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

namespace detail {

// Records `message` as the current test's failure at `where`, then throws ElementLookupFailed.
[[noreturn]] void lookupFailed(const QString& message, const std::source_location& where);
// "WorkspaceScreen \"workspace-screen\"": how a root is named in a failure.
[[nodiscard]] QString describe(const QObject* root);

inline const QObject* rootOf(const QObject* root)
{
    return root;
}
inline const QObject* rootOf(const QObject& root)
{
    return &root;
}
template <typename Owner>
requires requires(const Owner& owner)
{
    owner.get();
}
const QObject* rootOf(const Owner& owner)
{
    return owner.get();
}

template <typename T>
T* lookup(const QObject* root, const QString& key, bool required, const std::source_location& where)
{
    const char* type = T::staticMetaObject.className();
    if (!root)
        lookupFailed(QStringLiteral("no root to look up %1 \"%2\" in").arg(QLatin1String(type), key), where);
    const QList<T*> found = root->findChildren<T*>(key);
    if (found.size() > 1) {
        lookupFailed(QStringLiteral("%1 %2 named \"%3\" below %4; a key names one element")
                         .arg(found.size())
                         .arg(QLatin1String(type), key, describe(root)),
                     where);
    }
    if (found.isEmpty() && required)
        lookupFailed(
            QStringLiteral("no %1 named \"%2\" below %3").arg(QLatin1String(type), key, describe(root)),
            where);
    return found.value(0);
}

} // namespace detail

// The one element of type T below `root` (a pointer, a reference or a smart pointer to an object)
// with this key; the test fails when there is none or several.
template <typename T = QWidget, typename Root>
T* byKey(const Root& root, const QString& key, std::source_location where = std::source_location::current())
{
    return detail::lookup<T>(detail::rootOf(root), key, true, where);
}

// The element with this key, or null when there is none; several still fail the test.
template <typename T = QWidget, typename Root>
T* findByKey(const Root& root, const QString& key,
             std::source_location where = std::source_location::current())
{
    return detail::lookup<T>(detail::rootOf(root), key, false, where);
}

// The centre of a painted element's hit rectangle, in `list`'s viewport; the test fails when the
// list has no rectangle for the key (unknown, or not laid out).
template <typename List>
QPoint elementCentre(const List& list, const QString& key,
                     std::source_location where = std::source_location::current())
{
    const QRect rect = list.elementRect(key);
    if (rect.isEmpty())
        detail::lookupFailed(QStringLiteral("%1 has no element \"%2\"").arg(detail::describe(&list), key),
                             where);
    return rect.center();
}

// Clicks a painted element of a list that answers elementRect(key): in its viewport's coordinates
// for a scroll area, in its own otherwise.
template <typename List>
void clickElement(List& list, const QString& key, Qt::MouseButton button = Qt::LeftButton,
                  std::source_location where = std::source_location::current())
{
    const QPoint centre = elementCentre(list, key, where);
    if constexpr (requires { list.viewport(); })
        QTest::mouseClick(list.viewport(), button, {}, centre);
    else
        QTest::mouseClick(&list, button, {}, centre);
}
template <typename List>
void clickElement(List* list, const QString& key, Qt::MouseButton button = Qt::LeftButton,
                  std::source_location where = std::source_location::current())
{
    if (!list)
        detail::lookupFailed(QStringLiteral("no list to click \"%1\" in").arg(key), where);
    clickElement(*list, key, button, where);
}

} // namespace ostrel::test
