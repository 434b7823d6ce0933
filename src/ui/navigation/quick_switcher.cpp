#include "navigation/quick_switcher.h"

#include "app_state.h"
#include "common/channel_glyph.h"
#include "common/element_keys.h"
#include "common/material_icons.h"
#include "common/modal_barrier.h"
#include "conversation.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace ostrel {

QuickSwitcher::QuickSwitcher(AppState* state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(keys::quickSwitcher);
    setWindowTitle(QStringLiteral("Quick switcher"));
    setAccessibleName(QStringLiteral("Quick switcher"));
    setFixedWidth(600);
    const OstrelTheme& theme = OstrelTheme::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(16, 10, 16, 10);
    auto* icon = new QLabel(icons::glyph(icons::search), this);
    icon->setFont(TextStyle::icon.font());
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textMuted)));
    fieldRow->addWidget(icon);
    m_field = new QLineEdit(this);
    m_field->setObjectName(keys::quickSwitcherField);
    m_field->setPlaceholderText(QStringLiteral("Jump to a channel or a person"));
    m_field->setFrame(false);
    m_field->setFont(TextStyle::bodyLarge.font());
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    fieldRow->addWidget(m_field, 1);
    column->addLayout(fieldRow);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(theme.border)));
    column->addWidget(divider);

    auto* hints = new QLabel(QStringLiteral("Up/Down to browse, Enter to open, Esc to close"), this);
    hints->setFixedHeight(34);
    hints->setContentsMargins(16, 0, 16, 0);
    hints->setFont(TextStyle::small.font());
    hints->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-top: 1px solid %3;")
            .arg(cssColor(theme.textMuted), cssColor(theme.mutedSurface), cssColor(theme.border)));
    column->addWidget(hints);

    m_field->setFocus();
}

void QuickSwitcher::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), OstrelTheme::of(this).popoverSurface);
}

ChannelGlyph* quickSwitcherGlyph(const Conversation& conversation, bool highlighted, QWidget* parent)
{
    auto* glyph =
        new ChannelGlyph(conversation.isPrivate(),
                         highlighted ? fixedColor(kInkOnFill) : OstrelTheme::of(parent).text, parent);
    glyph->setObjectName(keys::quickSwitcherGlyph(conversation.id()));
    return glyph;
}

void showQuickSwitcher(QWidget* parent, AppState* state)
{
    // One switcher at a time: Control+K inside an open one does not stack another.
    if (parent) {
        const auto open = parent->findChildren<QuickSwitcher*>(QString(), Qt::FindDirectChildrenOnly);
        if (std::any_of(open.begin(), open.end(), [](const QuickSwitcher* s) { return s->isVisible(); }))
            return;
    }
    auto* dialog = new QuickSwitcher(state, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dimBehind(dialog);
    dialog->open();
}

} // namespace ostrel
