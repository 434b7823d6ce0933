/*
 * A text field with an error line and two buttons that reports what the user wants through signals
 * and stores nothing itself. Clicks and the keys caught in eventFilter() end in the same
 * saveRequested() and cancelRequested(). Edits and error changes go through heightFor(), and
 * heightChanged() tells the owner to ask for the new height.
 */
#include "timeline/edit_box.h"

#include "common/confirm_button.h"
#include "common/element_keys.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ostrel {

EditBox::EditBox(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(keys::editBox);
    setAutoFillBackground(false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(6);

    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(keys::editField);
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setFont(OstrelTheme::of(this).messageBody.font());
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the buttons instead of typing a tab character.
    m_field->setTabChangesFocus(true);
    // The field receives the key presses, not this frame, so Enter and Escape have to be caught by
    // a filter on it.
    m_field->installEventFilter(this);
    column->addWidget(m_field, 1);

    m_error = new QLabel(this);
    m_error->setObjectName(keys::editError);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setFont(TextStyle::caption.font());
    QPalette errorInk = m_error->palette();
    errorInk.setColor(QPalette::WindowText, fixedColor(kAlertRed));
    m_error->setPalette(errorInk);
    // Its own role: a label otherwise takes the role its parents draw text with.
    m_error->setForegroundRole(QPalette::WindowText);
    m_error->hide();
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(keys::editCancel);
    m_cancel->setFlat(true);
    m_save = new QPushButton(QStringLiteral("Save Changes"), this);
    m_save->setObjectName(keys::editSave);
    styleConfirmButton(m_save);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(m_save, &QPushButton::clicked, this, [this] { emit saveRequested(text()); });
    connect(m_cancel, &QPushButton::clicked, this, &EditBox::cancelRequested);
    // Runs on each edit but signals only when the height differs from the last one, so typing
    // within a line causes no new layout.
    connect(m_field->document(), &QTextDocument::contentsChanged, this, [this] {
        const int h = heightFor(width());
        if (h != m_lastHeight) {
            m_lastHeight = h;
            emit heightChanged();
        }
    });
}

void EditBox::start(const QString& text)
{
    setText(text);
    setError({});
    setBusy(false);
    m_field->setFocus(Qt::OtherFocusReason);
}

QString EditBox::text() const
{
    return m_field->toPlainText();
}

void EditBox::setText(const QString& text)
{
    m_field->setPlainText(text);
    // textCursor() returns a copy, so the moved cursor must be set back. Without this the cursor
    // would stand at the start after setPlainText().
    QTextCursor cursor = m_field->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_field->setTextCursor(cursor);
}

void EditBox::setError(const QString& error)
{
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    // Records the height and signals without comparing, so start(), which comes through here,
    // always emits heightChanged() at least once.
    m_lastHeight = heightFor(width());
    emit heightChanged();
}

QString EditBox::error() const
{
    // isVisible() also depends on the parents, so the result is empty while the whole box is
    // hidden.
    return m_error->isVisible() ? m_error->text() : QString();
}

void EditBox::setBusy(bool busy)
{
    // Only saving is blocked; Cancel, Escape and typing still work. eventFilter() reads this same
    // enabled state to hold back Enter.
    m_save->setEnabled(!busy);
}

int EditBox::heightFor(int width) const
{
    // The document's height at the field's width, between one and ten lines.
    // Measured on a document of its own: the field's plain-text layout counts lines, not pixels.
    const qreal line = QFontMetricsF(m_field->font()).lineSpacing();
    QTextDocument measure;
    measure.setDefaultFont(m_field->font());
    measure.setPlainText(m_field->toPlainText());
    // The 16 is the column's left and right margins, 8 each. A width of 300 measures at 276, and a
    // very narrow box never measures below 40.
    measure.setTextWidth(std::max(40, width - 16 - 8));
    // With a line spacing of 20 the text part stays between 28 and 208 pixels; beyond that the
    // field scrolls.
    const qreal docHeight = std::clamp(measure.size().height(), line + 8, line * 10 + 8);
    // Adds the margins above and below (6 + 6), the spacing between field and buttons (6) and the
    // button row. These must follow the numbers set in the constructor.
    int h = int(std::ceil(docHeight)) + 12 + 6 + metrics::timeline::editBoxButtonsHeight;
    if (m_error->isVisible())
        h += m_error->sizeHint().height() + 6;
    return h;
}

bool EditBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
            if (m_save->isEnabled())
                emit saveRequested(text());
            // Enter is swallowed even while busy, so it neither sends a second save nor adds a
            // line break.
            return true;
        }
        if (enter) {
            m_field->insertPlainText(QStringLiteral("\n"));
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            emit cancelRequested();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void EditBox::paintEvent(QPaintEvent*)
{
    const OstrelTheme& theme = OstrelTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(theme.inputBorder, 1));
    p.setBrush(theme.surface);
    // The half-pixel inset centres the one-pixel pen on whole pixels, which keeps the border sharp
    // and inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), metrics::radius, metrics::radius);
}

} // namespace ostrel
