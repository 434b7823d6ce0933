#include "navigation/channel_browser.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "common/material_icons.h"
#include "common/modal_barrier.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace ostrel {

ChannelBrowser::ChannelBrowser(AppState* state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(keys::channelBrowser);
    setWindowTitle(QStringLiteral("Browse channels"));
    setAccessibleName(QStringLiteral("Browse channels"));
    setFixedWidth(600);
    setMaximumHeight(560);
    const OstrelTheme& theme = OstrelTheme::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Browse channels"), this);
    title->setObjectName(keys::browseTitle);
    title->setFont(TextStyle::titleLarge.font());
    header->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(keys::browseClose);
    close->setToolTip(QStringLiteral("Close"));
    close->setText(icons::glyph(icons::close));
    close->setFont(TextStyle::icon.font());
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);

    auto* fieldRow = new QHBoxLayout;
    auto* icon = new QLabel(icons::glyph(icons::search), this);
    icon->setFont(TextStyle::iconSmall.font());
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.textMuted)));
    fieldRow->addWidget(icon);
    m_search = new QLineEdit(this);
    m_search->setObjectName(keys::browseSearchField);
    m_search->setPlaceholderText(QStringLiteral("Search by name or topic"));
    m_search->setFont(TextStyle::body.font());
    fieldRow->addWidget(m_search, 1);
    column->addLayout(fieldRow);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(theme.border)));
    column->addWidget(divider);
    column->addSpacing(180);

    m_search->setFocus();
}

void ChannelBrowser::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), OstrelTheme::of(this).popoverSurface);
}

void showChannelBrowser(QWidget* parent, AppState* state)
{
    auto* dialog = new ChannelBrowser(state, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dimBehind(dialog);
    dialog->open();
}

} // namespace ostrel
