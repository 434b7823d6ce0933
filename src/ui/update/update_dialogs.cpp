/*
 * Builds the update dialogs and runs the check that leads to them. checkForUpdatesInteractively()
 * awaits the result, then shows either the update offer or a short message; both take their frame,
 * title and button from buildDialog().
 */
#include "update/update_dialogs.h"

#include "common/dialog_frame.h"
#include "common/element_keys.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "update_check.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel {
namespace {

// Title, body lines and one closing button, on the theme's dialog surface.
void buildDialog(QDialog* dialog, const QString& title, const QList<QLabel*>& body, QPushButton* button)
{
    // The dialog deletes itself on closing, so a pointer from showUpdateDialog() is good only
    // until then.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinimumWidth(420);
    QVBoxLayout* layout = frameDialog(dialog, title, metrics::dialogGap);
    layout->addWidget(plainLabel(title, TextStyle::title.font(), OstrelTheme::of(dialog).text));
    for (QLabel* line : body)
        layout->addWidget(line);
    layout->addSpacing(metrics::gap);
    button->setMinimumHeight(metrics::buttonHeight);
    // Makes Enter press the closing button.
    button->setDefault(true);
    addClosingButton(dialog, layout, button);
}

} // namespace

UpdateDialog::UpdateDialog(const UpdateInfo& info, const QString& currentVersion, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(keys::updateDialog);
    const OstrelTheme& theme = OstrelTheme::of(this);
    auto* later = new QPushButton(QStringLiteral("Later"));
    later->setObjectName(keys::updateLater);
    buildDialog(
        this, QStringLiteral("Update available"),
        {plainLabel(
             QStringLiteral("OSTREL %1 is available. You are on %2.").arg(info.version, currentVersion),
             TextStyle::body.font(), theme.text),
         plainLabel(QStringLiteral("Updating closes the app, installs silently and relaunches it."),
                    TextStyle::caption.font(), theme.textMuted)},
        later);
}

// open() returns at once without waiting for an answer, so the caller gets a dialog that is still
// showing.
UpdateDialog* showUpdateDialog(QWidget* context, const UpdateInfo& info)
{
    auto* dialog = new UpdateDialog(info, updateCheckSettings().runningVersion, context);
    dialog->open();
    return dialog;
}

QCoro::Task<> checkForUpdatesInteractively(QWidget* context)
{
    // The widget may be destroyed during the wait; the guard then turns null, so context itself
    // must not be used after co_await.
    QPointer<QWidget> guard(context);
    const UpdateCheckResult result = co_await checkForUpdate();
    // Nothing is shown if the widget has gone or been hidden meanwhile.
    if (!guard || !guard->isVisible())
        co_return;
    if (result.update) {
        showUpdateDialog(guard, *result.update);
        co_return;
    }
    auto* dialog = new QDialog(guard);
    dialog->setObjectName(keys::updateCheckDialog);
    // Without an update, reached separates being up to date from a failed connection.
    const QString text =
        result.reached
            ? QStringLiteral("You are on the latest version (%1).").arg(updateCheckSettings().runningVersion)
            : QStringLiteral("The update server could not be reached. Try again later.");
    auto* ok = new QPushButton(QStringLiteral("OK"));
    buildDialog(dialog, QStringLiteral("Check for updates"),
                {plainLabel(text, TextStyle::body.font(), OstrelTheme::of(dialog).text)}, ok);
    dialog->open();
}

} // namespace ostrel
