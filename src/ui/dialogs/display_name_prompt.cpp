#include "dialogs/display_name_prompt.h"

#include "common/confirm_button.h"
#include "common/element_keys.h"
#include "display_name.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel {

DisplayNamePrompt::DisplayNamePrompt(const QString& current, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(keys::displayNamePrompt);
    setWindowTitle(QStringLiteral("What should we call you?"));
    setFixedWidth(420);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("What should we call you?"), this);
    title->setFont(TextStyle::title.font());
    column->addWidget(title);
    auto* explanation = new QLabel(
        QStringLiteral(
            "This is the name teammates see on your messages. You can pick something better than our guess."),
        this);
    explanation->setWordWrap(true);
    explanation->setFont(TextStyle::label.font());
    column->addWidget(explanation);

    // The current name came from the server: a plain field, never rich text.
    m_field = new QLineEdit(current, this);
    m_field->setObjectName(keys::displayNameField);
    m_field->setPlaceholderText(QStringLiteral("e.g. Ada Lovelace"));
    // A hard limit in UTF-16 units keeps the field from growing without bound; the code-point limit
    // of the name rules decides what may be saved.
    m_field->setMaxLength(2 * kMaxDisplayNameCodePoints);
    m_field->setFont(TextStyle::body.font());
    connect(m_field, &QLineEdit::returnPressed, this, &DisplayNamePrompt::closeWithValue);
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        // At most 100 characters (code points), without a counter: further typing is refused.
        if (codePointCount(text) > kMaxDisplayNameCodePoints)
            m_field->setText(truncateToCodePoints(text, kMaxDisplayNameCodePoints));
    });
    column->addWidget(m_field);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* skip = new QPushButton(QStringLiteral("Skip"), this);
    skip->setObjectName(keys::displayNameSkip);
    skip->setAutoDefault(false);
    connect(skip, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(skip);
    auto* save = new QPushButton(QStringLiteral("Save"), this);
    save->setObjectName(keys::displayNameSave);
    save->setAutoDefault(false);
    styleConfirmButton(save);
    connect(save, &QPushButton::clicked, this, &DisplayNamePrompt::closeWithValue);
    actions->addWidget(save);
    column->addLayout(actions);

    m_field->setFocus();
}

void DisplayNamePrompt::closeWithValue()
{
    m_value = m_field->text();
    accept();
}

} // namespace ostrel
