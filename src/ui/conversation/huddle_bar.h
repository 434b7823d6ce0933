#pragma once
// The huddle bar above a conversation's messages while it has a live huddle: who is in it (six
// avatars, then "+n"), who is muted, its topic, and Join, or Mute/Unmute and Leave. It keeps no
// state of its own beyond the request in flight: it follows the store, which follows the server's
// events and answers. A refused request leaves the store as it was and says so in a notice.

#include "huddle.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace ostrel {

class AppState;
class ChangeSet;

// A white icon and label on a green capsule, or a red one for the actions that stop something.
class HuddlePill : public QAbstractButton
{
    Q_OBJECT
public:
    HuddlePill(char16_t icon, const QString& key, const QString& label, bool danger,
               QWidget* parent = nullptr);

    [[nodiscard]] bool isDanger() const { return m_danger; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    char16_t m_icon;
    bool m_danger;
};

class HuddleBar : public QWidget
{
    Q_OBJECT
public:
    HuddleBar(AppState* state, QString conversationId, QWidget* parent = nullptr);

    // Whether a join, mute or leave request is on its way (the pills are disabled meanwhile).
    [[nodiscard]] bool isPending() const { return m_pending; }

signals:
    // A request ended, taken or refused.
    void requestSettled();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync(const ChangeSet& what);
    void rebuild();
    void clear();
    // Runs one of the store's huddle calls; on failure a notice with `failureText`.
    void request(int which, const QString& failureText);

    QPointer<AppState> m_state;
    QString m_conversationId;
    QHBoxLayout* m_row;
    std::optional<Huddle> m_shown;
    bool m_built = false;
    bool m_pending = false;
};

} // namespace ostrel
