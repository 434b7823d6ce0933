#pragma once
// The hover action bar of a message list: one widget per list, moved over the hovered row's top
// right corner. One-click reactions, React, Reply in thread, Edit, Delete and "More actions",
// whose menu holds Forward, Pin to channel, Save for later, Mark unread, Copy link and Edit
// history. It only says what was chosen; the list runs it.

#include <QFrame>
#include <QStringList>

class QHBoxLayout;
class QMenu;
class QToolButton;

namespace ostrel {

class HoverActions : public QFrame
{
    Q_OBJECT
public:
    enum class Action { react, thread, edit, remove, forward, pin, save, markUnread, copyLink, editHistory };

    explicit HoverActions(QWidget* parent = nullptr);

    // Shows the buttons for a row: the one-click names with the member's own among them marked,
    // whether it is the member's message, whether the list is a thread's, whether it was edited.
    void setRow(const QString& ts, const QStringList& quick, const QStringList& mine, bool isMine,
                bool inThread, bool edited);
    [[nodiscard]] const QString& ts() const { return m_ts; }
    // The menu of "More actions" (built when it opens; null before).
    [[nodiscard]] QMenu* menu() const { return m_menu; }
    // Opens "More actions" (what the button does).
    void openMenu();

signals:
    void quickReact(const QString& ts, const QString& name);
    void triggered(const QString& ts, ostrel::HoverActions::Action action);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* iconButton(char16_t icon, const QString& toolTip, const QString& key);
    void paintIcon(QToolButton* button);

    QHBoxLayout* m_row;
    QList<QToolButton*> m_quick;
    QList<QToolButton*> m_icons;
    QToolButton* m_react;
    QToolButton* m_thread;
    QToolButton* m_edit;
    QToolButton* m_delete;
    QToolButton* m_more;
    QMenu* m_menu = nullptr;
    QString m_ts;
    bool m_isMine = false;
    bool m_inThread = false;
    bool m_edited = false;
};

} // namespace ostrel
