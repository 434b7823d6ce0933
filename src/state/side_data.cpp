// SideData: the secondary pane's flags, followed threads, bookmarks, canvases, files, statuses,
// saved searches and the announcement.

#include "side_data.h"

#include <algorithm>

namespace ostrel {

// Hidden wins over everything, then an open profile covers an open thread.
SecondaryView SideData::secondaryView(bool threadOpen) const
{
    if (m_secondaryHidden)
        return SecondaryView::none;
    if (m_profileUserId)
        return SecondaryView::profile;
    if (threadOpen)
        return SecondaryView::thread;
    return SecondaryView::none;
}

// Refused when there is nothing to show, so the pane cannot be hidden in advance of its next
// content.
bool SideData::toggleSecondaryHidden(bool threadOpen)
{
    if (!m_profileUserId && !threadOpen)
        return false;
    m_secondaryHidden = !m_secondaryHidden;
    return true;
}

// Also clears the hidden flag, so whatever opens next is visible.
void SideData::evictSecondary()
{
    m_threadResolved = false;
    m_profileUserId.reset();
    m_profile.reset();
    m_secondaryHidden = false;
}

void SideData::openProfile(const QString& userId)
{
    evictSecondary();
    m_profileUserId = userId;
}

// Drops a reply for a profile that has since been closed or replaced by another.
bool SideData::setProfile(const QString& userId, const Profile& profile)
{
    if (m_profileUserId != userId)
        return false;
    m_profile = profile;
    return true;
}

bool SideData::setThreadResolved(quint64 seen, bool resolved)
{
    // A toggle made meanwhile is newer than this answer.
    if (seen != m_resolvedChanges)
        return false;
    m_threadResolved = resolved;
    return true;
}

// The returned number identifies this toggle and is what undoThreadResolved() expects back.
quint64 SideData::toggleThreadResolved()
{
    m_threadResolved = !m_threadResolved;
    return ++m_resolvedChanges;
}

// Here resolved is the value the toggle produced. If a toggle to true returned 5, undo(5, true)
// restores false; after another toggle the count is 6 and the same call does nothing. A repeated
// undo also fails, as the value no longer matches.
bool SideData::undoThreadResolved(quint64 change, bool resolved)
{
    if (change != m_resolvedChanges || m_threadResolved != resolved)
        return false;
    m_threadResolved = !resolved;
    return true;
}

// A focus of -1 means no row is focused, which is also the result for an unloaded or empty list.
bool SideData::focusFirstThread()
{
    const int focus = m_threads && !m_threads->isEmpty() ? 0 : -1;
    if (focus == m_threadsFocus)
        return false;
    m_threadsFocus = focus;
    return true;
}

bool SideData::moveThreadsFocus(int delta)
{
    if (!m_threads || m_threads->isEmpty())
        return false;
    const int last = int(m_threads->size()) - 1;
    // Without a focus, either direction lands on row 0. With three rows and focus 2, a delta of 1
    // clamps to 2 and the method reports no change.
    const int focus = m_threadsFocus < 0 ? 0 : std::clamp(m_threadsFocus + delta, 0, last);
    if (focus == m_threadsFocus)
        return false;
    m_threadsFocus = focus;
    return true;
}

std::optional<ThreadRow> SideData::focusedThread() const
{
    // The upper bound is checked too, since the index is stored apart from the list.
    if (!m_threads || m_threadsFocus < 0 || m_threadsFocus >= m_threads->size())
        return std::nullopt;
    return m_threads->at(m_threadsFocus);
}

std::optional<Canvas> SideData::canvasFor(const QString& id) const
{
    const auto it = m_canvases.constFind(id);
    if (it == m_canvases.constEnd())
        return std::nullopt;
    return *it;
}

// An empty optional removes the entry, so canvasFor() then finds nothing.
void SideData::setCanvas(const QString& id, const std::optional<Canvas>& canvas)
{
    if (canvas)
        m_canvases.insert(id, *canvas);
    else
        m_canvases.remove(id);
}

QList<KavroFile> SideData::filesFor(const QString& id, const QString& messageTs) const
{
    // value() yields an empty list for an unknown id or message and inserts nothing.
    return m_files.value(id).value(messageTs);
}

// Replaces all files held for this id, so messages absent from the new list lose theirs. Files of
// one message keep their incoming order.
void SideData::setFiles(const QString& id, const QList<KavroFile>& files)
{
    QHash<QString, QList<KavroFile>> byMessage;
    for (const auto& file : files)
        byMessage[file.messageTs()].append(file);
    m_files.insert(id, byMessage);
}

void SideData::setMyStatus(const QString& myId, const UserStatus& status)
{
    m_myStatus = status;
    if (!myId.isEmpty())
        m_statuses.insert(myId, status);
}

// Keeps first-seen order and drops blanks and repeats: with b known, the ids a, "", b, a give just
// a.
QStringList SideData::statusesMissing(const QStringList& ids) const
{
    QStringList wanted;
    for (const auto& id : ids) {
        if (!id.isEmpty() && !m_statuses.contains(id) && !wanted.contains(id))
            wanted.append(id);
    }
    return wanted;
}

void SideData::removeSavedSearch(const QString& id)
{
    m_savedSearches.removeIf([&](const SavedSearch& s) { return s.id() == id; });
}

// The new count lets restoreAnnouncement() recognise this dismissal if it has to be undone.
std::optional<quint64> SideData::dismissAnnouncement()
{
    if (!m_announcement)
        return std::nullopt;
    m_announcement.reset();
    return ++m_announcementChanges;
}

bool SideData::restoreAnnouncement(quint64 change, const Announcement& dismissed)
{
    // Brought back only while nothing else has been shown or dismissed since.
    if (change != m_announcementChanges || m_announcement)
        return false;
    m_announcement = dismissed;
    return true;
}

} // namespace ostrel
