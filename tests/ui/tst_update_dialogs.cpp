// The member-started update check's dialogs.

#include "common/element_keys.h"
#include "support/by_key.h"
#include "support/test_main.h"
#include "update/update_dialogs.h"
#include "update_check.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

using namespace ostrel;
using ostrel::test::byKey;

namespace {

// Hidden labels count too, since findChildren looks at the object tree and not at visibility.
// updateAvailable compares the whole list in order, so a label added to or moved within the dialog
// changes its result.
QStringList labelTexts(const QWidget* dialog)
{
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}

// An https address on which nothing listens: the check fails quickly, after an event-loop turn.
QUrl refusedManifestUrl()
{
    // Port 0 lets the system choose a free port. Its number has to be read before close(), because
    // serverPort() returns 0 once the server stops listening.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("https://127.0.0.1:%1/downloads/versions.json").arg(port));
}

// Looks through the application's top-level widgets rather than one parent's children, so it still
// works after the context widget is deleted. Gives null when no visible dialog has the key.
QDialog* openDialog(const QString& key)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == key && w->isVisible())
            return qobject_cast<QDialog*>(w);
    }
    return nullptr;
}

} // namespace

class TstUpdateDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void updateAvailable();
    void unreachable();
    void contextGoneShowsNothing();
};

void TstUpdateDialogs::initTestCase()
{
    UpdateCheckSettings settings;
    settings.manifestUrl = refusedManifestUrl();
    settings.runningVersion = QStringLiteral("0.0.0");
    setUpdateCheckSettings(settings);
}

void TstUpdateDialogs::updateAvailable()
{
    QWidget context;
    context.show();
    UpdateDialog* dialog = showUpdateDialog(&context, UpdateInfo{QStringLiteral("1.4.2")});
    QCOMPARE(dialog->objectName(), QString(keys::updateDialog));
    QCOMPARE(dialog->windowTitle(), QString("Update available"));
    QVERIFY(dialog->isVisible());
    QCOMPARE(labelTexts(dialog),
             (QStringList{"Update available", "OSTREL 1.4.2 is available. You are on 0.0.0.",
                          "Updating closes the app, installs silently and relaunches it."}));
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
    // QPointer turns null when the dialog is destroyed, so the wait proves deletion and not just
    // hiding.
    QPointer<UpdateDialog> guard(dialog);
    QTest::mouseClick(byKey<QPushButton>(dialog, keys::updateLater), Qt::LeftButton);
    QTRY_VERIFY(!guard);
}

void TstUpdateDialogs::unreachable()
{
    QWidget context;
    context.show();
    // Must be set up before the check starts. QTest also fails the test if the message never
    // arrives, so this doubles as proof that the check failed as intended.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^ostrel update check failed \\(fail-open\\): "));
    auto task = checkForUpdatesInteractively(&context);
    QTRY_VERIFY(openDialog(keys::updateCheckDialog));
    QDialog* dialog = openDialog(keys::updateCheckDialog);
    QCOMPARE(dialog->windowTitle(), QString("Check for updates"));
    QVERIFY(labelTexts(dialog).contains("The update server could not be reached. Try again later."));
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons[0]->text(), QString("OK"));
    QPointer<QDialog> guard(dialog);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    QTRY_VERIFY(!guard);
}

void TstUpdateDialogs::contextGoneShowsNothing()
{
    auto* context = new QWidget;
    context->show();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^ostrel update check failed \\(fail-open\\): "));
    bool finished = false;
    // The captures live in the closure, and finished is written after the await, so run has to
    // stay in scope until the coroutine ends.
    auto run = [&]() -> QCoro::Task<> {
        co_await checkForUpdatesInteractively(context);
        finished = true;
    };
    auto task = run();
    // No event loop has run since the check began, so the context goes while the request is still
    // pending. Waiting for finished then makes the missing dialogs below meaningful.
    delete context;
    QTRY_VERIFY(finished);
    QCOMPARE(openDialog(keys::updateCheckDialog), nullptr);
    QCOMPARE(openDialog(keys::updateDialog), nullptr);
}

OSTREL_GUI_TEST_MAIN(TstUpdateDialogs)
#include "tst_update_dialogs.moc"
