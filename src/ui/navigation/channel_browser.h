#pragma once
// "Browse channels": a modal card listing the workspace's public channels, loaded once when it
// opens. The search field filters them by name or topic; a channel the member is in opens on a
// click, any other has a Join button (several joins may run at once, each tracking its own channel).
// Also here: the sidebar's "Add channels" menu, which leads to this browser or to a new channel.

#include "conversation.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSet>

#include <optional>

class QLabel;
class QMenu;
class QLineEdit;
class QStackedWidget;

namespace ostrel {

class AppState;
class FindRowList;
class ChannelBrowserList;
class Spinner;

class ChannelBrowser : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 64;
    static constexpr int kBodyHeight = 180;

    explicit ChannelBrowser(AppState* state, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* searchField() const { return m_search; }
    // The loaded channels (sorted), none before the load or after it failed.
    [[nodiscard]] const std::optional<QList<Conversation>>& channels() const { return m_channels; }
    // The channels the filter lets through, in order.
    [[nodiscard]] const QList<Conversation>& visible() const { return m_visible; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] bool isJoining(const QString& id) const { return m_joining.contains(id); }
    [[nodiscard]] FindRowList* list() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> load();
    QCoro::Task<> join(QString id);
    void go(const QString& id);
    void rowActivated(int row, const QString& key);
    void rebuild();

    QPointer<AppState> m_state;
    QLineEdit* m_search;
    QLabel* m_count;
    QLabel* m_error;
    QStackedWidget* m_body;
    Spinner* m_spinner;
    QLabel* m_empty;
    ChannelBrowserList* m_list;
    std::optional<QList<Conversation>> m_channels;
    QList<Conversation> m_visible;
    bool m_loading = true;
    QSet<QString> m_joining;
};

// Opens the browser over `parent`'s window, dimmed behind it (not waited for).
ChannelBrowser* showChannelBrowser(QWidget* parent, AppState* state);

// The "Add channels" menu ("Create a new channel", "Browse channels") at `globalPos`; it runs the
// chosen flow over `screen`. Not waited for; dismissing it does nothing.
QMenu* showAddChannelsMenu(QWidget* screen, AppState* state, const QPoint& globalPos);

} // namespace ostrel
