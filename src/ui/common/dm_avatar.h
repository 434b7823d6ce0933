#pragma once
// A direct message member's avatar with its presence dot, for the sidebar.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace ostrel {

class AppState;
class KavroAvatar;
class PresenceDot;

// The sidebar's 20-pixel avatar of a direct message's member ("dm-avatar-{id}"), with the presence
// dot cut out of the sidebar background over its bottom-right corner.
class DMAvatar : public QWidget
{
    Q_OBJECT
public:
    DMAvatar(const AppState* state, const QString& userId, QWidget* parent = nullptr);

    [[nodiscard]] KavroAvatar* avatar() const { return m_avatar; }
    [[nodiscard]] PresenceDot* dot() const { return m_dot; }

private:
    void sync();

    QPointer<const AppState> m_state;
    QString m_userId;
    KavroAvatar* m_avatar;
    PresenceDot* m_dot;
};

} // namespace ostrel
