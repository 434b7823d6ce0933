#pragma once
// The member's display preferences, stored by the server so they follow the member across devices.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace ostrel {

// The sidebar's section ids in their default order.
[[nodiscard]] const QStringList& defaultSectionOrder();

// Always a permutation of the four section ids: known ids of `list` first (trimmed, lower-cased,
// first occurrence wins), then the missing ones in their default order. Nothing gives the default.
[[nodiscard]] QStringList reconcileSectionOrder(const std::optional<QStringList>& list = std::nullopt);

class DisplayPrefs
{
public:
    struct Changes
    {
        std::optional<bool> clock24h = std::nullopt;
        std::optional<bool> colorSwatches = std::nullopt;
        std::optional<QString> density = std::nullopt;
        std::optional<bool> formattingToolbar = std::nullopt;
        std::optional<QString> markAsRead = std::nullopt;
        std::optional<bool> navLabels = std::nullopt;
        std::optional<QStringList> sectionOrder = std::nullopt;
        std::optional<bool> showTyping = std::nullopt;
    };

    // The defaults, used until the server's copy has loaded.
    DisplayPrefs();

    // Throws DecodeError when a text, flag or "section_order" is present with the wrong type.
    [[nodiscard]] static DisplayPrefs fromJson(const QJsonObject& obj);

    // "clean" or "compact".
    [[nodiscard]] const QString& density() const { return m_density; }
    [[nodiscard]] bool showTyping() const { return m_showTyping; }
    [[nodiscard]] bool clock24h() const { return m_clock24h; }
    [[nodiscard]] bool colorSwatches() const { return m_colorSwatches; }
    [[nodiscard]] bool navLabels() const { return m_navLabels; }
    [[nodiscard]] const QStringList& sectionOrder() const { return m_sectionOrder; }
    // "left_off_and_read", "newest_and_read" or "newest_keep_unread".
    [[nodiscard]] const QString& markAsRead() const { return m_markAsRead; }
    [[nodiscard]] bool formattingToolbar() const { return m_formattingToolbar; }

    [[nodiscard]] bool isCompact() const;

    // A given section order is reconciled like one read from the server.
    [[nodiscard]] DisplayPrefs copyWith(const Changes& changes) const;

    bool operator==(const DisplayPrefs&) const = default;

private:
    QString m_density;
    bool m_showTyping = true;
    bool m_clock24h = false;
    bool m_colorSwatches = true;
    bool m_navLabels = true;
    QStringList m_sectionOrder;
    QString m_markAsRead;
    bool m_formattingToolbar = true;
};

} // namespace ostrel
