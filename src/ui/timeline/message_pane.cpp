#include "timeline/message_pane.h"

#include "app_state.h"
#include "common/dialog_frame.h"
#include "common/element_keys.h"
#include "common/glyph_icon.h"
#include "common/material_icons.h"
#include "composer/composer.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"
#include "timeline/message_list.h"
#include "timeline/typing_line.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace ostrel {

namespace {

QWidget* emptyState(QWidget* parent)
{
    const OstrelTheme& theme = OstrelTheme::of(parent);
    auto* box = new QWidget(parent);
    box->setObjectName(keys::messageListEmpty);
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    // A 64-pixel circle on the raised surface with a divider-coloured line, the forum icon inside.
    auto* circle = new QLabel(box);
    circle->setFixedSize(64, 64);
    const qreal dpr = box->devicePixelRatioF();
    QPixmap disc(QSize(64, 64) * dpr);
    disc.setDevicePixelRatio(dpr);
    disc.fill(Qt::transparent);
    {
        QPainter p(&disc);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(theme.border, 1));
        p.setBrush(theme.dialogSurface);
        p.drawEllipse(QRectF(0.5, 0.5, 63, 63));
        p.drawPixmap(QPointF(18, 18), glyphPixmap(icons::speechBubbles, 28, theme.brand, true, dpr));
    }
    circle->setPixmap(disc);
    column->addWidget(circle, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    QLabel* title = plainLabel(QStringLiteral("No messages yet"),
                               TextStyle{TextStyle::Family::text, 17, QFont::Black}.font(), theme.text);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(4);
    QLabel* hint = plainLabel(QStringLiteral("Say hello and start the conversation."),
                              TextStyle::caption.font(), theme.textMuted);
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);
    column->addStretch(1);
    return box;
}

} // namespace

MessagePane::MessagePane(AppState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(keys::messagePane);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_empty = emptyState(this);
    column->addWidget(m_empty, 1);
    m_typing = new TypingLine(this);
    column->addWidget(m_typing);
    // One composer for the pane: it keeps each conversation's draft as the selection moves.
    if (state) {
        m_composer = new Composer(state, {}, {}, this);
        m_composer->setVisible(false);
        column->addWidget(m_composer);
        connect(m_composer, &Composer::pageRequested, this, [this](int direction) {
            if (m_list)
                m_list->scrollPage(direction);
        });
    }
    if (state)
        connect(state, &AppState::changed, this, &MessagePane::sync);
    sync(ChangeSet::everything());
}

void MessagePane::sync(const ChangeSet& what)
{
    if (!m_state)
        return;
    const std::optional<Conversation> conv = m_state->currentConv();
    const QString id = conv ? conv->id() : QString();
    auto* column = static_cast<QVBoxLayout*>(layout());
    if (id != m_conversationId) {
        m_conversationId = id;
        if (m_composer) {
            m_composer->setConversation(id);
            m_composer->setVisible(!id.isEmpty());
        }
        // A fresh list per conversation: at the bottom, nothing new, nothing applied.
        delete m_list;
        m_list = nullptr;
        if (!id.isEmpty()) {
            m_list = new MessageList(m_state, id, QStringLiteral("msglist-") + id, this);
            column->insertWidget(0, m_list, 1);
            m_configQueued = false;
            configure();
        }
    }
    if (!m_list) {
        m_empty->setVisible(false);
        return;
    }
    const bool mine = what.touchesMessagesOf(id) || what.has(StoreChange::selection);
    if (mine && !m_configQueued) {
        // One configuration per turn of the event loop: a burst of events costs one pass over
        // the rows, and the arrivals of the burst are counted together.
        m_configQueued = true;
        QMetaObject::invokeMethod(this, &MessagePane::configure, Qt::QueuedConnection);
    }
    if (what.hasAny(StoreChange::members | StoreChange::prefs | StoreChange::sideData))
        m_list->contextChanged();
    if (what.hasAny(StoreChange::typing | StoreChange::prefs | StoreChange::selection))
        m_typing->setNames(m_state->prefs().showTyping() ? m_state->typingInConversationOnly(id)
                                                         : QStringList());
}

void MessagePane::configure()
{
    m_configQueued = false;
    if (!m_state || !m_list)
        return;
    {
        MessageList::Config config;
        config.messages = m_state->currentMessages();
        config.unreadFromTs = m_state->firstUnreadTs();
        const std::optional<OpenPlan>& plan = m_state->openPlan();
        if (plan && !plan->startAt().isEmpty())
            config.openAtTs = plan->startAt();
        config.openAtNewest = plan ? plan->startAtNewest() : true;
        // A message someone asked to open (a search hit) goes before the server's plan.
        const auto& openAt = m_state->openAtRequest();
        const bool newRequest =
            openAt && openAt->conversationId == m_conversationId && openAt->serial != m_openAtSerial;
        const bool askedAgain = newRequest && m_list->appliedOpenTs() == openAt->ts;
        if (openAt && openAt->conversationId == m_conversationId) {
            config.openAtTs = openAt->ts;
            config.openAtNewest = false;
            m_openAtSerial = openAt->serial;
        }
        const bool empty = config.messages.isEmpty();
        m_list->setConfig(std::move(config));
        // The same message again: the list already stands at it once, so bring it back by hand.
        if (askedAgain)
            m_list->scrollToRow(openAt->ts);
        if (newRequest)
            m_list->flashRow(openAt->ts);
        m_list->setVisible(!empty);
        m_empty->setVisible(empty);
    }
}

} // namespace ostrel
