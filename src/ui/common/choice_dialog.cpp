/*
 * Builds a question from a list of answers and reports the chosen one by its key. The constructor
 * lays out the title, an optional body and the row of buttons; an answer emits answered() and then
 * accepts, while "Cancel" only rejects. ask() creates the dialog, connects the callback before
 * opening it and returns at once, so the answer arrives later through the signal.
 */
#include "common/choice_dialog.h"

#include "common/confirm_button.h"
#include "common/dialog_frame.h"
#include "common/modal_barrier.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel {
namespace {

constexpr int kBodyWidth = 340;

} // namespace

ChoiceDialog::ChoiceDialog(const QString& key, const QString& title, const QString& body,
                           const QList<Answer>& answers, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(key);
    const OstrelTheme& theme = OstrelTheme::of(this);
    QVBoxLayout* column = frameDialog(this, title, metrics::dialogGap);
    column->addWidget(plainLabel(title, TextStyle::title.font(), theme.text));
    if (!body.isEmpty()) {
        QLabel* explanation = plainLabel(body, TextStyle::body.font(), theme.textMuted);
        explanation->setMinimumWidth(kBodyWidth);
        column->addWidget(explanation);
    }

    auto* actions = new QHBoxLayout;
    actions->setSpacing(metrics::gap);
    actions->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(key + QStringLiteral("-cancel"));
    // A push button inside a dialog starts as auto-default, which would make "Cancel" the default
    // while it had the focus.
    cancel->setAutoDefault(false);
    cancel->setFont(TextStyle::labelStrong.font());
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    for (qsizetype i = 0; i < answers.size(); ++i) {
        const Answer& answer = answers.at(i);
        auto* button = new QPushButton(answer.label, this);
        button->setObjectName(answer.key);
        button->setFont(TextStyle::labelStrong.font());
        if (answer.tone == Tone::confirm)
            styleConfirmButton(button);
        else if (answer.tone == Tone::danger)
            styleDangerButton(button);
        // The last answer is what Enter gives; no other button takes Enter for itself.
        const bool last = i == answers.size() - 1;
        button->setAutoDefault(false);
        button->setDefault(last);
        // The lambda keeps its own copy of the key, because the answers list belongs to the caller
        // and may be gone by the click. answered() goes out before accept(), so the callback runs
        // while the dialog is still open.
        connect(button, &QPushButton::clicked, this, [this, key = answer.key] {
            emit answered(key);
            accept();
        });
        actions->addWidget(button);
        if (last)
            button->setFocus();
    }
    column->addLayout(actions);
}

ChoiceDialog* ChoiceDialog::ask(QWidget* parent, const QString& key, const QString& title,
                                const QString& body, const QList<Answer>& answers,
                                std::function<void(const QString&)> onAnswer)
{
    auto* dialog = new ChoiceDialog(key, title, body, answers, parent);
    // The returned pointer dangles once the dialog has closed, so a caller that keeps it needs a
    // QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Calling an empty std::function throws, so one is not connected.
    if (onAnswer)
        connect(dialog, &ChoiceDialog::answered, dialog, std::move(onAnswer));
    dimBehind(dialog);
    dialog->open();
    return dialog;
}

} // namespace ostrel
