#pragma once
// The channel browser's list rules: its order and its filter.

#include "conversation.h"

#include <QList>
#include <QStringView>

namespace ostrel {

// By name lower-cased, ascending in ordinal order (stable for equal names).
void sortBrowsedChannels(QList<Conversation>& channels);

// The channels whose lower-cased name or topic contains the filter text (trimmed, lower-cased, one
// leading "#" dropped), in the given order; all of them for an empty text.
[[nodiscard]] QList<Conversation> filterBrowsedChannels(const QList<Conversation>& channels,
                                                        QStringView text);

} // namespace ostrel
