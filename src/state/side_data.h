#pragma once
// SideData: what the store keeps around the conversation rather than in it. The secondary pane's
// profile and thread flags, the followed threads and their keyboard focus, bookmarks, canvases,
// files, statuses, saved searches and the announcement, with the numbers of the latest optimistic
// changes so that a late answer or rollback can tell whether its change still owns the value. It
// talks to no one: the store does the server calls and the notifying. The open thread itself (its
// ts and replies) is folded from live events and lives with the workspace data.

#include "announcement.h"
#include "bookmark.h"
#include "canvas.h"
#include "kavro_file.h"
#include "profile.h"
#include "saved_search.h"
#include "secondary_view.h"
#include "thread_row.h"
#include "user_status.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ostrel {

class SideData
{
public:
    // ---- Secondary pane ----

    // None while hidden; else a profile before a thread (`threadOpen`).
    [[nodiscard]] SecondaryView secondaryView(bool threadOpen) const;
    [[nodiscard]] bool secondaryHidden() const { return m_secondaryHidden; }
    // Hides or shows the pane while a profile or a thread is open; returns whether it did.
    bool toggleSecondaryHidden(bool threadOpen);
    // Closes the profile, clears the thread's resolved flag and shows the pane again.
    void evictSecondary();

    [[nodiscard]] const std::optional<QString>& profileUserId() const { return m_profileUserId; }
    [[nodiscard]] const std::optional<Profile>& profile() const { return m_profile; }
    // Opens the member's profile, not loaded yet.
    void openProfile(const QString& userId);
    // Stores the loaded profile while the same member's profile is open; returns whether it did.
    bool setProfile(const QString& userId, const Profile& profile);

    [[nodiscard]] bool threadResolved() const { return m_threadResolved; }
    // The number of the latest resolved toggle.
    [[nodiscard]] quint64 resolvedChange() const { return m_resolvedChanges; }
    // Stores the loaded flag unless a toggle was made after change `seen`; returns whether it did.
    bool setThreadResolved(quint64 seen, bool resolved);
    // Flips the flag optimistically and gives the change's number.
    quint64 toggleThreadResolved();
    // Flips back change `change`, which set `resolved`, while it is the latest and still holds.
    // Returns whether it did.
    bool undoThreadResolved(quint64 change, bool resolved);

    // ---- Followed threads ----

    [[nodiscard]] const std::optional<QList<ThreadRow>>& threads() const { return m_threads; }
    // The focused row, -1 for none.
    [[nodiscard]] int threadsFocus() const { return m_threadsFocus; }
    void setThreads(QList<ThreadRow> rows) { m_threads = std::move(rows); }
    // Focus on the first row, none for an empty or unloaded list; returns whether it changed.
    bool focusFirstThread();
    // Moves the focus by `delta` rows, clamped; from no focus to the first row. Returns whether
    // it changed.
    bool moveThreadsFocus(int delta);
    // The focused row; none without a valid focus.
    [[nodiscard]] std::optional<ThreadRow> focusedThread() const;

    // ---- Bookmarks, canvases and files ----

    [[nodiscard]] const QHash<QString, QList<Bookmark>>& bookmarks() const { return m_bookmarks; }
    [[nodiscard]] QList<Bookmark> bookmarksFor(const QString& id) const { return m_bookmarks.value(id); }
    void setBookmarks(const QString& id, QList<Bookmark> list) { m_bookmarks.insert(id, std::move(list)); }

    [[nodiscard]] const QHash<QString, Canvas>& canvases() const { return m_canvases; }
    [[nodiscard]] std::optional<Canvas> canvasFor(const QString& id) const;
    [[nodiscard]] bool hasCanvas(const QString& id) const { return m_canvases.contains(id); }
    // Stores the conversation's canvas; none removes it.
    void setCanvas(const QString& id, const std::optional<Canvas>& canvas);

    [[nodiscard]] const QHash<QString, QHash<QString, QList<KavroFile>>>& files() const { return m_files; }
    [[nodiscard]] QList<KavroFile> filesFor(const QString& id, const QString& messageTs) const;
    // Replaces the conversation's files, grouped by message, each group in the given order.
    void setFiles(const QString& id, const QList<KavroFile>& files);

    // ---- Statuses ----

    [[nodiscard]] const UserStatus& myStatus() const { return m_myStatus; }
    [[nodiscard]] const QHash<QString, UserStatus>& statuses() const { return m_statuses; }
    // The member's own status, also stored under `myId` once that is known.
    void setMyStatus(const QString& myId, const UserStatus& status);
    // Of `ids`, the non-empty ones with no status stored, each once, in order.
    [[nodiscard]] QStringList statusesMissing(const QStringList& ids) const;
    void setStatus(const QString& userId, const UserStatus& status) { m_statuses.insert(userId, status); }

    // ---- Saved searches and the announcement ----

    [[nodiscard]] const QList<SavedSearch>& savedSearches() const { return m_savedSearches; }
    void setSavedSearches(QList<SavedSearch> searches) { m_savedSearches = std::move(searches); }
    // Removes every saved search with the id.
    void removeSavedSearch(const QString& id);

    [[nodiscard]] const std::optional<Announcement>& announcement() const { return m_announcement; }
    void setAnnouncement(std::optional<Announcement> announcement)
    {
        m_announcement = std::move(announcement);
    }
    // Hides the announcement and gives the dismissal's number; none when there is nothing to hide.
    std::optional<quint64> dismissAnnouncement();
    // Brings `dismissed` back for dismissal `change` while it is the latest and no announcement has
    // arrived since; returns whether it did.
    bool restoreAnnouncement(quint64 change, const Announcement& dismissed);

private:
    std::optional<QString> m_profileUserId;
    std::optional<Profile> m_profile;
    bool m_secondaryHidden = false;
    bool m_threadResolved = false;
    std::optional<QList<ThreadRow>> m_threads;
    int m_threadsFocus = -1;
    QHash<QString, QList<Bookmark>> m_bookmarks;
    QHash<QString, Canvas> m_canvases;
    QHash<QString, QHash<QString, QList<KavroFile>>> m_files;
    UserStatus m_myStatus;
    QHash<QString, UserStatus> m_statuses;
    QList<SavedSearch> m_savedSearches;
    std::optional<Announcement> m_announcement;
    // The number of the latest resolved toggle and announcement dismissal.
    quint64 m_resolvedChanges = 0;
    quint64 m_announcementChanges = 0;
};

} // namespace ostrel
