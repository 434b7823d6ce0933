#pragma once
// The conversation area (the primary view of the home screen): for the selected conversation its
// header with the tab strip, then the chosen tab's body. The Messages tab holds the bookmarks bar
// (channels only), the huddle bar and the message pane; the other bodies are made when their tab is
// chosen and dropped when another is. "Select a conversation" while nothing is selected.

#include "conversation_tabs.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace ostrel {

class AppState;
class ChangeSet;
class ConversationHeader;
class MessagePane;
class PrimaryViewSizeScope;

class ConversationArea : public QWidget
{
    Q_OBJECT
public:
    explicit ConversationArea(AppState* state, QWidget* parent = nullptr);

    [[nodiscard]] ConversationHeader* header() const { return m_header; }
    [[nodiscard]] MessagePane* messagePane() const { return m_pane; }
    // The body of the chosen tab (the messages page for Messages).
    [[nodiscard]] QWidget* body() const;
    [[nodiscard]] ConvTab shownTab() const { return m_tab; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void sync(const ChangeSet& what);
    void showTabBody(const QString& conversationId, ConvTab tab);
    void rebuildBars(const QString& conversationId, bool channel);
    // Tab goes through the area as it is drawn: the header, its tabs, the bars, the tab's body or
    // the messages, then the composer. Views made again for another conversation join the focus
    // chain at its end, so the order is set again once the store's change has been shown.
    void scheduleTabOrder();
    void orderTabStops();

    QPointer<AppState> m_state;
    QLabel* m_empty;
    ConversationHeader* m_header;
    QStackedLayout* m_stack;
    QWidget* m_messagesPage;
    QVBoxLayout* m_barsColumn;
    MessagePane* m_pane;
    QWidget* m_tabBody = nullptr;
    QString m_conversationId;
    ConvTab m_tab = ConvTab::messages;
    QPointer<PrimaryViewSizeScope> m_scope;
    bool m_orderPending = false;
};

} // namespace ostrel
