/*
 * Simple panes that show parts of AppState as lines of text. StoreView supplies the shared base: a
 * column ending in a stretch, a painted background, and a connection that runs sync() when the
 * state changes. The panes add their lines in their constructors, and those with changing text
 * call sync() once the labels exist, to fill them for the first time. Close buttons either ask the
 * state to close the pane or emit a signal for the owner to act on.
 */
#include "navigation/workspace_views.h"

#include "app_state.h"
#include "common/plain_text.h"
#include "theme/fonts.h"
#include "theme/ostrel_theme.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel {

StoreView::StoreView(AppState* state, const QString& key, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(key);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->setSpacing(6);
    // This trailing stretch holds the lines at the top. It has to stay the last item, because
    // addLine() inserts just before it.
    layout->addStretch(1);
    if (state)
        connect(state, &AppState::changed, this, [this] { sync(); });
}

void StoreView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), OstrelTheme::of(this).surface);
}

// Adds an empty label below the earlier ones and returns it for the caller to fill; the view owns
// it. Plain text format keeps markup in names and topics from being rendered.
QLabel* StoreView::addLine(int pixelSize, int weight)
{
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(textFont(pixelSize, weight));
    label->setWordWrap(true);
    auto* column = static_cast<QVBoxLayout*>(layout());
    // Index count() - 1 is the place of the trailing stretch: with one line and the stretch the
    // count is 2, so the new label goes in at 1.
    column->insertWidget(column->count() - 1, label);
    return label;
}

ConversationArea::ConversationArea(AppState* state, QWidget* parent)
    : StoreView(state, QStringLiteral("conversation-area"), parent)
{
    m_title = addLine(18, QFont::Black);
    m_title->setObjectName(QStringLiteral("conversation-title"));
    m_topic = addLine(13, QFont::Normal);
    m_empty = new QLabel(QStringLiteral("Select a conversation"), this);
    m_empty->setObjectName(QStringLiteral("select-conversation"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(textFont(15));
    // Put in front of the title with a stretch of its own, so while visible it shares the free
    // height with the trailing stretch. Hidden, it takes no room.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_empty, 1);
    sync();
}

// Shows either the placeholder or the title, with the topic only if it isn't empty. Without a
// conversation the hidden labels keep their old text.
void ConversationArea::sync()
{
    const std::optional<Conversation> conv = m_state ? m_state->currentConv() : std::nullopt;
    m_empty->setVisible(!conv);
    m_title->setVisible(conv.has_value());
    m_topic->setVisible(conv && !conv->topic().isEmpty());
    if (!conv)
        return;
    // Direct and group messages use the sidebar's label; others get their name after a mark, such
    // as "# general".
    const QString label = conv->isDM() || conv->isGroupDM() ? m_state->sidebarLabel(*conv)
                                                            : QStringLiteral("# ") + conv->name();
    setPlainLabelText(m_title, label);
    setPlainLabelText(m_topic, conv->topic());
}

ThreadsView::ThreadsView(AppState* state, QWidget* parent)
    : StoreView(state, QStringLiteral("threads-view"), parent)
{
    addLine(18, QFont::Black)->setText(QStringLiteral("Threads"));
    m_count = addLine(13, QFont::Normal);
    sync();
}

// No list yet hides the count, while an empty list shows "0".
void ThreadsView::sync()
{
    const auto& threads = m_state ? m_state->threads() : std::optional<QList<ThreadRow>>{};
    m_count->setVisible(threads.has_value());
    if (threads)
        m_count->setText(QString::number(threads->size()));
}

ActivityView::ActivityView(AppState* state, QWidget* parent)
    : StoreView(state, QStringLiteral("activity-view"), parent)
{
    addLine(18, QFont::Black)->setText(QStringLiteral("Activity"));
}

SearchPanel::SearchPanel(AppState* state, const QString& query, QWidget* parent)
    : StoreView(state, QStringLiteral("search-panel"), parent)
{
    QLabel* title = addLine(18, QFont::Black);
    setPlainLabelText(title, query);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("search-close"));
    // Index 1 is right below the title, above the stretch.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, close, 0, Qt::AlignLeft);
    connect(close, &QPushButton::clicked, this, &SearchPanel::closeRequested);
}

ThreadPanel::ThreadPanel(AppState* state, QWidget* parent)
    : StoreView(state, QStringLiteral("thread-panel"), parent)
{
    addLine(16, QFont::Black)->setText(QStringLiteral("Thread"));
    m_replies = addLine(13, QFont::Normal);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("thread-close"));
    // Index 2 puts the button under both the title and the count.
    static_cast<QVBoxLayout*>(layout())->insertWidget(2, close, 0, Qt::AlignLeft);
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->closeThread();
    });
    sync();
}

void ThreadPanel::sync()
{
    if (m_state)
        m_replies->setText(QString::number(m_state->threadMessages().size()));
}

ProfilePanel::ProfilePanel(AppState* state, QWidget* parent)
    : StoreView(state, QStringLiteral("profile-panel"), parent)
{
    m_name = addLine(18, QFont::Black);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("profile-close"));
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, close, 0, Qt::AlignLeft);
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->closeProfile();
    });
    sync();
}

// With no profile user the last name stays as it was, so it doesn't go blank while the panel
// closes.
void ProfilePanel::sync()
{
    if (m_state && m_state->profileUserId())
        setPlainLabelText(m_name, m_state->displayName(*m_state->profileUserId()));
}

} // namespace ostrel
