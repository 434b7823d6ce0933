// AppState's display preference changes: optimistic, saved at once, undone key by key on failure.

#include "app_state.h"
#include "state_logging.h"

#include "kavro_api.h"
#include "prefs_changes.h"

#include <QPointer>

#include <algorithm>

namespace ostrel {

QCoro::Task<> AppState::updateDisplayPrefs(DisplayPrefs::Changes changes)
{
    const QStringList keys = changedKeys(changes);
    if (keys.isEmpty())
        co_return;
    const DisplayPrefs before = m_prefs;
    const auto save = ++m_prefsSaves;
    for (const auto& key : keys)
        m_prefsKeyChanges.insert(key, save);
    m_prefs = m_prefs.copyWith(changes);
    if (m_prefs != before)
        _notify(ChangeSet(StoreChange::prefs));

    QPointer<AppState> self(this);
    std::optional<DisplayPrefs> kept;
    try {
        kept = co_await m_api->saveDisplayPrefs(changes);
    } catch (...) {
        qCDebug(lcState) << Q_FUNC_INFO
                         << "failed; carrying on without it:" << failureCode(std::current_exception());
    }
    if (!self)
        co_return;

    DisplayPrefs next;
    if (kept) {
        // The server's complete set replaces the local one, except the keys a later call has set:
        // their own answers (or rollbacks) settle them, whichever order the answers arrive in.
        QStringList later;
        for (auto it = m_prefsKeyChanges.cbegin(); it != m_prefsKeyChanges.cend(); ++it) {
            if (it.value() > save)
                later.append(it.key());
        }
        m_prefsApplied = std::max(m_prefsApplied, save);
        next = kept->copyWith(onlyKeys(allOf(m_prefs), later));
    } else {
        // The server's answer to a later call already shows what it kept: nothing to undo.
        if (m_prefsApplied > save)
            co_return;
        // Only the keys no later call has set again, and only where they still hold this call's value.
        QStringList own;
        for (const auto& key : keys) {
            if (m_prefsKeyChanges.value(key) == save)
                own.append(key);
        }
        next = m_prefs.copyWith(rollbackOf(before, onlyKeys(changes, own), m_prefs));
    }
    if (next == m_prefs)
        co_return;
    m_prefs = next;
    _notify(ChangeSet(StoreChange::prefs));
}

QCoro::Task<> AppState::toggleFormattingToolbar()
{
    return updateDisplayPrefs({.formattingToolbar = !m_prefs.formattingToolbar()});
}

QCoro::Task<> AppState::reorderSection(int oldIndex, int newIndex)
{
    const auto moved = movedSectionOrder(m_prefs.sectionOrder(), oldIndex, newIndex);
    if (!moved)
        co_return;
    // Named before the await: a braced temporary inside a co_await expression trips g++ 12.
    const DisplayPrefs::Changes change{.sectionOrder = *moved};
    co_await updateDisplayPrefs(change);
}

} // namespace ostrel
