/*
 * Gives small dialogs a common shell: frameDialog prepares the window and returns its column, the
 * caller fills that, and addClosingButton appends the last row, so it has to be called after the
 * other rows are in.
 */
#include "common/dialog_frame.h"

#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel {

QVBoxLayout* frameDialog(QDialog* dialog, const QString& title, int spacing)
{
    const OstrelTheme& theme = OstrelTheme::of(dialog);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    QPalette p = dialog->palette();
    p.setColor(QPalette::Window, theme.dialogSurface);
    dialog->setPalette(p);
    dialog->setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(metrics::dialogMargins);
    layout->setSpacing(spacing);
    return layout;
}

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color)
{
    // Created without a parent: the caller owns the label until a widget's layout takes it in.
    auto* label = new QLabel(text);
    // Left to itself, QLabel guesses the format and would render text that looks like HTML.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

void addClosingButton(QDialog* dialog, QVBoxLayout* column, QPushButton* button)
{
    auto* row = new QHBoxLayout;
    // The stretch takes the spare width and so pushes the button to the right.
    row->addStretch(1);
    button->setFont(TextStyle::labelStrong.font());
    QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
    row->addWidget(button);
    column->addLayout(row);
}

} // namespace ostrel
