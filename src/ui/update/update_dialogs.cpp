#include "update/update_dialogs.h"

#include "theme/fonts.h"
#include "theme/ostrel_theme.h"
#include "update_check.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel {
namespace {

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

// Title, body lines and one closing button, on the theme's dialog surface.
void buildDialog(QDialog* dialog, const QString& title, const QList<QLabel*>& body, QPushButton* button)
{
    const OstrelTheme& theme = OstrelTheme::of(dialog);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinimumWidth(420);
    QPalette p = dialog->palette();
    p.setColor(QPalette::Window, theme.dialogSurface);
    dialog->setPalette(p);
    dialog->setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(10);
    layout->addWidget(plainLabel(title, textFont(18, QFont::Black), theme.text));
    for (QLabel* line : body)
        layout->addWidget(line);
    layout->addSpacing(8);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    button->setFont(textFont(14, QFont::Bold));
    button->setMinimumHeight(34);
    button->setDefault(true);
    QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
    row->addWidget(button);
    layout->addLayout(row);
}

} // namespace

UpdateDialog::UpdateDialog(const UpdateInfo& info, const QString& currentVersion, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("update-dialog"));
    const OstrelTheme& theme = OstrelTheme::of(this);
    auto* later = new QPushButton(QStringLiteral("Later"));
    later->setObjectName(QStringLiteral("update-later"));
    buildDialog(
        this, QStringLiteral("Update available"),
        {plainLabel(
             QStringLiteral("OSTREL %1 is available. You are on %2.").arg(info.version, currentVersion),
             textFont(15), theme.text),
         plainLabel(QStringLiteral("Updating closes the app, installs silently and relaunches it."),
                    textFont(13), theme.textMuted)},
        later);
}

UpdateDialog* showUpdateDialog(QWidget* context, const UpdateInfo& info)
{
    auto* dialog = new UpdateDialog(info, updateCheckSettings().runningVersion, context);
    dialog->open();
    return dialog;
}

QCoro::Task<> checkForUpdatesInteractively(QWidget* context)
{
    QPointer<QWidget> guard(context);
    const UpdateCheckResult result = co_await checkForUpdate();
    if (!guard || !guard->isVisible())
        co_return;
    if (result.update) {
        showUpdateDialog(guard, *result.update);
        co_return;
    }
    auto* dialog = new QDialog(guard);
    dialog->setObjectName(QStringLiteral("update-check-dialog"));
    const QString text =
        result.reached
            ? QStringLiteral("You are on the latest version (%1).").arg(updateCheckSettings().runningVersion)
            : QStringLiteral("The update server could not be reached. Try again later.");
    auto* ok = new QPushButton(QStringLiteral("OK"));
    buildDialog(dialog, QStringLiteral("Check for updates"),
                {plainLabel(text, textFont(15), OstrelTheme::of(dialog).text)}, ok);
    dialog->open();
}

} // namespace ostrel
