#pragma once
// The conversation header: the title row (title or channel-name button, members, star, start
// huddle, pins, summarize) and the strip of tabs under it. It shows what it is given and calls the
// store for every action.

#include "conversation.h"
#include "conversation_tabs.h"
#include "shell_size.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QScrollArea;

namespace ostrel {

class AppState;
class ElidedLabel;
class HeaderButton;

// One tab of the strip: its label at size 13, bold with a 2-pixel underline while selected, muted
// with the hover background otherwise.
class ConvTabButton : public QAbstractButton
{
    Q_OBJECT
public:
    ConvTabButton(ConvTab tab, QWidget* parent = nullptr);

    [[nodiscard]] ConvTab tab() const { return m_tab; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ConvTab m_tab;
    bool m_hovered = false;
};

class ConversationHeader : public QWidget
{
    Q_OBJECT
public:
    explicit ConversationHeader(AppState* state, QWidget* parent = nullptr);

    // Shows `conversation` with `selected` as the chosen tab.
    void show(const Conversation& conversation, ConvTab selected, bool hasCanvas, PrimaryViewSize size);

    [[nodiscard]] const QList<ConvTab>& tabs() const { return m_tabs; }
    [[nodiscard]] HeaderButton* summarizeButton() const { return m_summarize; }
    // The tab strip's buttons, left to right.
    [[nodiscard]] QList<QWidget*> tabButtons() const { return {m_tabButtons.cbegin(), m_tabButtons.cend()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startHuddle();
    void openPins();
    // Holds while the header still shows the conversation it showed when this was made.
    [[nodiscard]] std::function<bool()> stillAsked() const;
    void rebuildTabs(const QList<ConvTab>& tabs);
    // The title: a direct message's other members, or "# name".
    [[nodiscard]] QString titleFor(const Conversation& conversation) const;

    QPointer<AppState> m_state;
    std::optional<Conversation> m_conversation;
    // Bumped whenever the header starts showing another conversation.
    quint64 m_shownSerial = 0;
    QHBoxLayout* m_row;
    QAbstractButton* m_nameButton;
    ElidedLabel* m_title;
    QWidget* m_chevron;
    HeaderButton* m_members;
    HeaderButton* m_star;
    HeaderButton* m_startHuddle;
    HeaderButton* m_pins;
    HeaderButton* m_summarize;
    QScrollArea* m_tabScroll;
    QWidget* m_tabStrip;
    QList<ConvTab> m_tabs;
    QList<ConvTabButton*> m_tabButtons;
};

} // namespace ostrel
