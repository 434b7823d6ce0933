#pragma once
// A member's avatar with its presence dot in a ring, for lists such as the quick switcher.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace ostrel {

class AppState;
class KavroAvatar;
class PresenceDot;

// A 28-pixel avatar with the presence dot in a circle of `ringColour` (the row's background) over
// its bottom-right corner; the holder's key is "qs-presence-{id}-active" or "-away".
class PresenceAvatar : public QWidget
{
    Q_OBJECT
public:
    PresenceAvatar(const AppState* state, const QString& userId, const QColor& ringColour, bool highlighted,
                   QWidget* parent = nullptr);

    void setRingColour(const QColor& colour);
    void setHighlighted(bool highlighted);

    [[nodiscard]] KavroAvatar* avatar() const { return m_avatar; }
    [[nodiscard]] PresenceDot* dot() const { return m_dot; }

private:
    void sync();

    QPointer<const AppState> m_state;
    QString m_userId;
    QColor m_ringColour;
    KavroAvatar* m_avatar;
    PresenceDot* m_dot;
};

} // namespace ostrel
