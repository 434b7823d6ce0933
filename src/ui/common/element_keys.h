/*
 * Holds the unchanging keys as constexpr views of string literals and builds the variable ones
 * with inline functions that join a stem to an id, a name, an index or a parent's key. Nothing is
 * stored or registered: a view and a test agree because the same argument gives an equal string.
 * The builders append their argument without checking or escaping it, so an empty id leaves the
 * bare stem. Parts of a painted element add "/" and a word to the parent's whole key. Several
 * stems begin with another one ("file-" and "file-row-"), so keys are compared whole, not by
 * prefix.
 */
#pragma once
// Element keys: the names views give their widgets (objectName) and their painted elements (hit
// rectangles), and the names tests find them by. Each key is written here once.

#include <QLatin1StringView>
#include <QString>

namespace ostrel::keys {

using Key = QLatin1StringView;

// The application root and its update gate.
inline constexpr Key kavroApp{"kavro-app"};
inline constexpr Key updateGate{"update-gate"};

// Shared overlays: the modal barrier, the notice host and its snack bar, the emoji picker.
inline constexpr Key modalBarrier{"modal-barrier"};
inline constexpr Key notices{"notices"};
inline constexpr Key snackBar{"snack-bar"};
inline constexpr Key snackBarAction{"snack-bar-action"};
inline constexpr Key emojiPicker{"emoji-picker"};
inline constexpr Key emojiSearch{"emoji-search"};
inline constexpr Key emojiGrid{"emoji-grid"};
inline constexpr Key emojiHeading{"emoji-heading"};
// The picker's category tabs: "emoji-tab-frequent", then "emoji-tab-{group}" with the group's
// name lower-cased, each run of other characters a "-" ("emoji-tab-food-drink").
inline QString emojiTab(const QString& slug)
{
    // The slug is joined as given, so the caller prepares it: "Food & Drink" is lower-cased to
    // "food & drink", the run " & " becomes one "-", and the result here is
    // "emoji-tab-food-drink".
    return QStringLiteral("emoji-tab-") + slug;
}
// The skin-tone choices: "emoji-tone-none", "emoji-tone-light" … "emoji-tone-dark".
inline QString emojiTone(const QString& toneName)
{
    // The tone name is not checked. The choice without a tone passes "none", since an empty string
    // would leave just "emoji-tone-".
    return QStringLiteral("emoji-tone-") + toneName;
}
// emoji("wave") gives "emoji-wave". The tab, tone and option keys and the picker's own parts start
// with the same stem, so a search for names beginning "emoji-" would also return "emoji-grid".
inline QString emoji(const QString& name)
{
    return QStringLiteral("emoji-") + name;
}

// Presence dots: "{prefix}{id}-active" or "{prefix}{id}-away"; a DM avatar holds one.
inline constexpr Key presencePrefix{"presence-"};
// A second stem keeps one user's dots apart: the active user "U1" is "qs-presence-U1-active" with
// this prefix and "presence-U1-active" with the plain one.
inline constexpr Key quickSwitcherPresencePrefix{"qs-presence-"};
// The state is part of the name, so a key built while the user was active does not match the one
// for away; after a change of presence it has to be built again. Either prefix constant converts
// to QString on the call.
inline QString presence(const QString& prefix, const QString& userId, bool active)
{
    return prefix + userId + (active ? QStringLiteral("-active") : QStringLiteral("-away"));
}
// Keyed by the user and not by the conversation, so a member's id is enough to find the avatar.
// The dot on it has its own key from presence().
inline QString dmAvatar(const QString& userId)
{
    return QStringLiteral("dm-avatar-") + userId;
}

// Login screen.
inline constexpr Key loginScreen{"login-screen"};
inline constexpr Key wordmark{"ostrel-wordmark"};
inline constexpr Key loginCard{"login-card"};
inline constexpr Key ssoGoogleButton{"sso-google-button"};
inline constexpr Key loginHelp{"login-help"};
inline constexpr Key ssoCodeField{"sso-code-field"};
inline constexpr Key ssoContinueButton{"sso-continue-button"};
inline constexpr Key loginError{"login-error"};

// Workspace screen: its panes and the views held in them.
inline constexpr Key workspaceScreen{"workspace-screen"};
inline constexpr Key primaryView{"primary-view"};
inline constexpr Key secondaryView{"secondary-view"};
inline constexpr Key regionFocusRing{"region-focus-ring"};
inline constexpr Key sidebarResizeHandle{"sidebar-resize-handle"};
inline constexpr Key sidebarResizeBar{"sidebar-resize-bar"};

// Top bar.
inline constexpr Key topBar{"top-bar"};
inline constexpr Key searchField{"search-field"};
inline constexpr Key topBarHelpButton{"topbar-help-button"};
inline constexpr Key topBarPreferencesButton{"topbar-preferences-button"};

// Announcement banner.
inline constexpr Key announcementBanner{"announcement-banner"};
inline constexpr Key announcementText{"announcement-text"};
inline constexpr Key announcementDismiss{"announcement-dismiss"};

// Workspace rail.
inline constexpr Key workspaceRail{"workspace-rail"};
inline constexpr Key workspaceTile{"workspace-tile"};
inline constexpr Key railWorkspace{"rail-workspace"};
inline constexpr Key railWorkspaceName{"rail-workspace-name"};
inline constexpr Key railAdd{"rail-add"};
// In a window too narrow for the sidebar beside the conversation: the rail button that opens it.
inline constexpr Key sidebarDrawerButton{"sidebar-drawer-button"};

// Navigation tab strip: a tab per item, the "more" button and its menu entries.
inline constexpr Key navTabStrip{"nav-tab-strip"};
inline constexpr Key navMore{"nav-more"};
inline constexpr Key navMoreMenu{"nav-more-menu"};
// The tabs share the "nav-" stem with the strip's own keys: navTab("more") would equal navMore, so
// "more" is not free as an item id.
inline QString navTab(const QString& id)
{
    return QStringLiteral("nav-") + id;
}
// Both the item and the cause are in the key, so one item under two causes gets two keys; id "a"
// with cause "b" gives "more-a-b". The two-argument arg() replaces both markers in one pass, so a
// "%2" inside the id would stay as text.
inline QString navMoreEntry(const QString& id, const QString& cause)
{
    return QStringLiteral("more-%1-%2").arg(id, cause);
}

// Sidebar header and its controls.
inline constexpr Key sidebar{"sidebar"};
inline constexpr Key sidebarHeader{"sidebar-header"};
inline constexpr Key workspaceName{"workspace-name"};
inline constexpr Key myStatusButton{"my-status-button"};
inline constexpr Key myStatusEmoji{"my-status-emoji"};
inline constexpr Key activeOnlyToggle{"sidebar-active-only-toggle"};
inline constexpr Key activeOnlyOn{"active-only-on"};
inline constexpr Key activeOnlyOff{"active-only-off"};
inline constexpr Key manageSidebarButton{"manage-sidebar-button"};

// Sidebar list (painted): section titles, their "+" buttons, rows and their parts.
inline constexpr Key sidebarList{"sidebar-list"};
inline constexpr Key newChannelButton{"new-channel-button"};
inline constexpr Key newDmButton{"new-dm-button"};
inline constexpr Key unreadBadge{"unread-badge"};
inline constexpr Key unreadBadgeDot{"unread-badge-dot"};
// The two prefixes and the suffix are constants of their own, so code that has to recognise one
// can use the same text as conv(), app() and section().
inline constexpr Key convPrefix{"conv-"};
inline constexpr Key appPrefix{"app-"};
inline constexpr Key sectionSuffix{"-section"};
// The fixed part comes last, unlike in conv() and app(): section("channels") gives
// "channels-section", so a section is recognised by how its key ends.
inline QString section(const QString& sectionId)
{
    return sectionId + sectionSuffix;
}
// conv("C1") gives "conv-C1". The stems "conv-opacity-" and "conv-tab-" begin with the same
// prefix, so cutting convPrefix off a key yields an id only if the key is known to come from here.
inline QString conv(const QString& id)
{
    return convPrefix + id;
}
// The pencil on a sidebar row whose conversation has a draft.
inline QString draftMark(const QString& id)
{
    return QStringLiteral("draft-") + id;
}
inline QString convOpacity(const QString& id)
{
    return QStringLiteral("conv-opacity-") + id;
}
inline QString groupDmCount(const QString& id)
{
    return QStringLiteral("groupdm-count-") + id;
}
inline QString app(const QString& id)
{
    return appPrefix + id;
}

// Manage-sidebar menu and the sections dialog.
inline constexpr Key manageSidebarMenu{"manage-sidebar-menu"};
inline constexpr Key sidebarFilterActiveOnly{"sidebar-filter-active-only"};
inline constexpr Key sidebarFilterUnreadsOnly{"sidebar-filter-unreads-only"};
inline constexpr Key sidebarFilterHideMuted{"sidebar-filter-hide-muted"};
// The three check keys end like the three filter keys above ("active-only", "unreads-only",
// "hide-muted"); a new filter that follows the pattern adds one of each.
inline constexpr Key filterCheckActiveOnly{"filter-check-active-only"};
inline constexpr Key filterCheckUnreadsOnly{"filter-check-unreads-only"};
inline constexpr Key filterCheckHideMuted{"filter-check-hide-muted"};
inline constexpr Key sidebarSectionsReorder{"sidebar-sections-reorder"};
inline constexpr Key sidebarSectionsDialog{"sidebar-sections-dialog"};
inline constexpr Key sidebarSectionsList{"sidebar-sections-list"};
inline constexpr Key sidebarSectionsDone{"sidebar-sections-done"};
// The mode is what ties an entry to its check: sidebarSort(mode) and sortCheck(mode) have to be
// given the same string to form a pair.
inline QString sidebarSort(const QString& mode)
{
    return QStringLiteral("sidebar-sort-") + mode;
}
inline QString sortCheck(const QString& mode)
{
    return QStringLiteral("sort-check-") + mode;
}
// Takes a finished entry key, not a mode: menuEntryLabel(sidebarSort("x")) gives
// "sidebar-sort-x-label". The constant filter keys can be passed too, since they convert to
// QString.
inline QString menuEntryLabel(const QString& entry)
{
    return entry + QStringLiteral("-label");
}
// The same section id gives "channels-section" in section() and "section-tile-channels" here, so
// the sidebar's title and the dialog's tile can exist together without sharing a name.
inline QString sectionTile(const QString& id)
{
    return QStringLiteral("section-tile-") + id;
}

// Conversation area and the side panels.
inline constexpr Key conversationArea{"conversation-area"};
inline constexpr Key conversationTitle{"conversation-title"};
inline constexpr Key selectConversation{"select-conversation"};
inline constexpr Key threadPanel{"thread-panel"};
inline constexpr Key threadClose{"thread-close"};
inline constexpr Key profilePanel{"profile-panel"};
inline constexpr Key profileClose{"profile-close"};

// Navigation views: threads, activity, search, the channel browser, the quick switcher.
inline constexpr Key threadsView{"threads-view"};
inline constexpr Key activityView{"activity-view"};
inline constexpr Key searchPanel{"search-panel"};
inline constexpr Key searchClose{"search-close"};
inline constexpr Key channelBrowser{"channel-browser"};
inline constexpr Key browseTitle{"browse-title"};
inline constexpr Key browseClose{"browse-close"};
inline constexpr Key browseSearchField{"browse-search-field"};
inline constexpr Key quickSwitcher{"quick-switcher"};
inline constexpr Key quickSwitcherField{"quick-switcher-field"};
// What belongs to a single result uses the short "qs-" stem, as in qsRow() and the presence
// prefix, while the switcher's constant keys spell out "quick-switcher". The id "C1" gives
// "qs-glyph-C1".
inline QString quickSwitcherGlyph(const QString& id)
{
    return QStringLiteral("qs-glyph-") + id;
}

// Message content (painted): author line, text blocks, files, canvases and app blocks.
inline constexpr Key authorName{"author-name"};
inline constexpr Key authorStatus{"author-status"};
// Inline runs and text blocks are "{kind}-{n}"; a run inside a rich-text block is "{block}/{kind}-{n}".
inline constexpr Key mention{"mention"};
inline constexpr Key link{"link"};
inline constexpr Key channel{"channel"};
inline constexpr Key colorSwatch{"color-swatch"};
// Under a long text laid out only in part: shows the next part.
inline constexpr Key showMore{"show-more"};
inline constexpr Key preformatted{"preformatted"};
inline constexpr Key blockquote{"blockquote"};
inline constexpr Key markdownList{"md-list"};
inline constexpr Key codeBlock{"code-block"};
// The dash between the numbers keeps items apart: (1, 12) gives "list-item-1-12" and (11, 2) gives
// "list-item-11-2". Chained arg() calls work here because a formatted integer cannot contain a
// marker for the second call to replace.
inline QString listItem(qsizetype ordinal, qsizetype index)
{
    return QStringLiteral("list-item-%1-%2").arg(ordinal).arg(index);
}
// Expects the row's whole key and adds the part after a "/": the row "blockquote-1" gives
// "blockquote-1/blockquote-bar".
inline QString blockquoteBar(const QString& row)
{
    return row + QStringLiteral("/blockquote-bar");
}
// The label is reached through its box, so two code boxes in one message keep separate labels:
// "code-block-2" gives "code-block-2/code-lang".
inline QString codeLanguage(const QString& box)
{
    return box + QStringLiteral("/code-lang");
}
// "file-F1" is the plain form. The download, thumbnail, no-preview and Files tab keys put one more
// word between "file-" and the same id, so a prefix match on "file-" finds them as well.
inline QString file(const QString& id)
{
    return QStringLiteral("file-") + id;
}
inline QString fileDownload(const QString& id)
{
    return QStringLiteral("file-dl-") + id;
}
// An image file's thumbnail; a click opens the viewer.
inline QString fileImage(const QString& id)
{
    return QStringLiteral("file-image-") + id;
}
// The in-app image viewer and its controls.
inline QString imageViewer(const QString& fileId)
{
    // Takes the same file id as fileImage(), so a thumbnail can be matched with the viewer it
    // opens: "file-image-F1" and "image-viewer-F1".
    return QStringLiteral("image-viewer-") + fileId;
}
// The picture and the controls carry no file id, so their names are distinct only within one
// viewer; look them up inside the one that imageViewer() names.
inline constexpr Key imageViewerPicture{"image-viewer-picture"};
inline constexpr Key imageViewerZoomIn{"image-viewer-zoom-in"};
inline constexpr Key imageViewerZoomOut{"image-viewer-zoom-out"};
inline constexpr Key imageViewerFit{"image-viewer-fit"};
inline constexpr Key imageViewerDownload{"image-viewer-download"};
inline QString fileNoPreview(const QString& id)
{
    return QStringLiteral("file-nopreview-") + id;
}
// The clip stems nest: "clip-F1", "clip-transcript-F1" and "clip-transcript-dialog-F1" all begin
// with "clip-", so a prefix match on the shortest finds the longer ones too.
inline QString clip(const QString& id)
{
    return QStringLiteral("clip-") + id;
}
// The question when a download's name is already in the folder ("{dialog}-cancel" cancels).
inline constexpr Key downloadExistsDialog{"download-exists"};
// Given to a ChoiceDialog as an answer's key, such a constant is both the button's objectName and
// the value answered() carries, so the handler compares against the same constant that names the
// button.
inline constexpr Key downloadReplace{"download-replace"};
inline constexpr Key downloadKeepBoth{"download-keep-both"};
// A row of the conversation's Files tab.
inline QString fileRow(const QString& id)
{
    return QStringLiteral("file-row-") + id;
}
inline QString clipTranscript(const QString& id)
{
    return QStringLiteral("clip-transcript-") + id;
}
inline QString canvasUnfurl(const QString& id)
{
    return QStringLiteral("canvas-unfurl-") + id;
}
// No id can make canvasUnfurl() return this key: there a "-" follows "unfurl", here an "s" does.
inline constexpr Key canvasUnfurls{"canvas-unfurls"};
inline constexpr Key blockLayout{"block-layout"};
// The block builders from here to blockRichText() append i as text, so the caller settles its
// form. The kind is in the stem: "2" gives "bk-header-2" here and "bk-divider-2" in
// blockDivider(), so a block that changes kind at the same place also changes its key.
inline QString blockHeader(const QString& i)
{
    return QStringLiteral("bk-header-") + i;
}
inline QString blockSection(const QString& i)
{
    return QStringLiteral("bk-section-") + i;
}
inline QString blockDivider(const QString& i)
{
    return QStringLiteral("bk-divider-") + i;
}
inline QString blockActions(const QString& i)
{
    return QStringLiteral("bk-actions-") + i;
}
inline QString blockContext(const QString& i)
{
    return QStringLiteral("bk-context-") + i;
}
inline QString blockImage(const QString& i)
{
    return QStringLiteral("bk-image-") + i;
}
inline QString blockVideo(const QString& i)
{
    return QStringLiteral("bk-video-") + i;
}
inline QString blockFile(const QString& i)
{
    return QStringLiteral("bk-file-") + i;
}
// This is the "{block}" part in the key of a run inside the block: run 1 of kind "link" in block
// "0" is "bk-richtext-0/link-1".
inline QString blockRichText(const QString& i)
{
    return QStringLiteral("bk-richtext-") + i;
}
// From here on the argument is a finished key and not an index: blockAccessory(blockSection("2"))
// gives "bk-section-2/accessory", while a bare "2" would give "2/accessory" and lose the block's
// kind.
inline QString blockAccessory(const QString& block)
{
    return block + QStringLiteral("/accessory");
}
// The number k tells apart the buttons that share one parent key: flow "bk-actions-0" with k = 1
// gives "bk-actions-0/button-1".
inline QString blockButton(const QString& flow, int k)
{
    return flow + QStringLiteral("/button-") + QString::number(k);
}
// Names a part of a block, whereas blockImage() names a block itself: blockImage("3") is
// "bk-image-3", and passing that here gives "bk-image-3/image".
inline QString blockPicture(const QString& block)
{
    return block + QStringLiteral("/image");
}
inline QString blockFrame(const QString& block)
{
    return block + QStringLiteral("/frame");
}

// Clip transcript dialog.
inline constexpr Key transcriptLoading{"transcript-loading"};
inline constexpr Key transcriptClose{"transcript-close"};
// The dialog's key holds the file id, so dialogs for two files differ. transcriptLoading and
// transcriptClose hold none and have to be sought inside the dialog.
inline QString clipTranscriptDialog(const QString& fileId)
{
    return QStringLiteral("clip-transcript-dialog-") + fileId;
}

// Display-name prompt.
inline constexpr Key displayNamePrompt{"display-name-prompt"};
inline constexpr Key displayNameField{"display-name-field"};
inline constexpr Key displayNameSkip{"display-name-skip"};
inline constexpr Key displayNameSave{"display-name-save"};

// Keyboard shortcuts help.
inline constexpr Key shortcutsHelp{"shortcuts-help"};
inline constexpr Key shortcutsHelpClose{"shortcuts-help-close"};
inline constexpr Key shortcutsHelpList{"shortcuts-help-list"};
// The category is used as it comes, with no lower-casing and no replacing of spaces, so a view and
// a test have to pass the identical string.
inline QString shortcutSection(const QString& category)
{
    return QStringLiteral("shortcut-section-") + category;
}
// Rows and sections start with the singular "shortcut-", which the "shortcuts-help" keys do not
// match, so a prefix match on it leaves the help dialog's own keys out.
inline QString shortcutRow(const QString& action)
{
    return QStringLiteral("shortcut-row-") + action;
}

// Status sheet.
inline constexpr Key statusSheet{"status-sheet"};
inline constexpr Key statusChosenGlyph{"status-chosen-glyph"};
inline constexpr Key statusTextField{"status-text-field"};
inline constexpr Key statusExpiry{"status-expiry"};
inline constexpr Key statusClear{"status-clear"};
inline constexpr Key statusCancel{"status-cancel"};
inline constexpr Key statusSave{"status-save"};
// One emoji name can turn up in several places, each with its own stem: "wave" is
// "status-emoji-wave" here, "emoji-wave" from emoji(), "reaction-wave" from reaction() and
// "quick-react-wave" from quickReact().
inline QString statusEmoji(const QString& name)
{
    return QStringLiteral("status-emoji-") + name;
}

// Preferences dialog.
inline constexpr Key preferencesDialog{"preferences-dialog"};
inline constexpr Key prefsThemes{"prefs-themes"};
// The last part is in camel case and not split by dashes. Keys are compared with case, so
// "prefs-mode-auberginedark" would not match.
inline constexpr Key prefsModeAubergineDark{"prefs-mode-aubergineDark"};
inline constexpr Key prefsModeDark{"prefs-mode-dark"};
inline constexpr Key prefsThemeAubergine{"prefs-theme-aubergine"};
inline constexpr Key prefsThemeAubergineLight{"prefs-theme-aubergineLight"};
// Equals prefsNav("threads"), as the next constant equals prefsNav("activity"). A constant and the
// builder's stem have to change together, or a widget named through one is not found through the
// other.
inline constexpr Key prefsNavThreads{"prefs-nav-threads"};
inline constexpr Key prefsNavActivity{"prefs-nav-activity"};
inline constexpr Key prefsNavLabels{"prefs-nav-labels"};
inline constexpr Key prefsFullNames{"prefs-full-names"};
inline constexpr Key prefsDensityClean{"prefs-density-clean"};
inline constexpr Key prefsDensityCompact{"prefs-density-compact"};
inline constexpr Key prefsShowTyping{"prefs-show-typing"};
inline constexpr Key prefsClock24h{"prefs-clock-24h"};
inline constexpr Key prefsColorSwatches{"prefs-color-swatches"};
inline constexpr Key prefsFormattingToolbar{"prefs-formatting-toolbar"};
// Equals prefsMarkAsRead("left_off_and_read"): the stem has dashes, but the value keeps its
// underscores. The two constants after it pair with "newest_and_read" and "newest_keep_unread" in
// the same way.
inline constexpr Key prefsMarkAsReadLeftOffAndRead{"prefs-mark-as-read-left_off_and_read"};
inline constexpr Key prefsMarkAsReadNewestAndRead{"prefs-mark-as-read-newest_and_read"};
inline constexpr Key prefsMarkAsReadNewestKeepUnread{"prefs-mark-as-read-newest_keep_unread"};
inline constexpr Key prefsCheckUpdates{"prefs-check-updates"};
inline constexpr Key prefsDone{"prefs-done"};
// Passing "labels" gives the text of prefsNavLabels, so an item with that id would share its name.
inline QString prefsNav(const QString& item)
{
    return QStringLiteral("prefs-nav-") + item;
}
// "clean" and "compact" give the two density constants above; a further density needs no constant
// to get a key.
inline QString prefsDensity(const QString& density)
{
    return QStringLiteral("prefs-density-") + density;
}
inline QString prefsMarkAsRead(const QString& value)
{
    return QStringLiteral("prefs-mark-as-read-") + value;
}

// Update dialogs.
inline constexpr Key updateDialog{"update-dialog"};
inline constexpr Key updateLater{"update-later"};
inline constexpr Key updateCheckDialog{"update-check-dialog"};

// Message pane and message list (painted rows), the hover action bar, its menu and the edit box.
inline constexpr Key messagePane{"message-pane"};
inline constexpr Key messageList{"message-list"};
inline constexpr Key messageListEmpty{"message-list-empty"};
inline constexpr Key messagesLoading{"messages-loading"};
inline constexpr Key messagesLoadFailed{"messages-load-failed"};
inline constexpr Key messagesRetry{"messages-retry"};
inline constexpr Key jumpToLatest{"jump-to-latest"};
inline constexpr Key typingLine{"typing-line"};
inline constexpr Key unreadDivider{"unread-divider"};
inline constexpr Key dayDivider{"day-divider"};
inline constexpr Key mentionedBar{"mentioned-bar"};
inline constexpr Key historyStart{"history-start"};
inline constexpr Key messageRowBody{"message-row-body"};
inline constexpr Key authorAvatar{"author-avatar"};
inline constexpr Key gutterTime{"gutter-time"};
inline constexpr Key messageTime{"message-time"};
inline constexpr Key olderFailed{"older-failed"};
inline constexpr Key olderRetry{"older-retry"};
// The timestamp is joined as text: "12.3400" gives "msg-12.3400". A trip through a number would
// drop the trailing zeros, and the key would no longer match.
inline QString messageRow(const QString& ts)
{
    return QStringLiteral("msg-") + ts;
}
// Holds no timestamp, so the same reaction on two messages gives the same key; messageRow() is
// what tells the messages apart.
inline QString reaction(const QString& name)
{
    return QStringLiteral("reaction-") + name;
}
inline QString threadSummary(const QString& ts)
{
    return QStringLiteral("thread-summary-") + ts;
}
inline constexpr Key hoverActions{"hover-actions"};
inline QString quickReact(const QString& name)
{
    return QStringLiteral("quick-react-") + name;
}
inline constexpr Key actReact{"act-react"};
inline constexpr Key actThread{"act-thread"};
inline constexpr Key actEdit{"act-edit"};
inline constexpr Key actDelete{"act-delete"};
inline constexpr Key actMore{"act-more"};
inline constexpr Key moreActionsMenu{"more-actions-menu"};
inline constexpr Key moreForward{"more-forward"};
inline constexpr Key morePin{"more-pin"};
inline constexpr Key moreSave{"more-save"};
inline constexpr Key moreUnread{"more-unread"};
inline constexpr Key moreCopy{"more-copy"};
inline constexpr Key moreEditHistory{"more-edit-history"};
inline constexpr Key moreDelete{"more-delete"};
// The question before a message is deleted; its "Cancel" is "delete-message-dialog-cancel".
inline constexpr Key deleteMessageDialog{"delete-message-dialog"};
// This text is not derived from the dialog's key, so renaming deleteMessageDialog changes the key
// of its "Cancel" but leaves this one as it is.
inline constexpr Key deleteMessageConfirm{"delete-message-confirm"};
inline constexpr Key editBox{"edit-box"};
inline constexpr Key editField{"edit-field"};
inline constexpr Key editSave{"edit-save"};
inline constexpr Key editCancel{"edit-cancel"};
inline constexpr Key editError{"edit-error"};
inline constexpr Key editHistoryDialog{"edit-history-dialog"};
inline constexpr Key editHistoryIcon{"edit-history-icon"};
inline constexpr Key editHistoryLoading{"edit-history-loading"};
inline constexpr Key forwardDialog{"forward-dialog"};
inline constexpr Key channelMembersDialog{"channel-members-dialog"};
inline constexpr Key channelMembersTitle{"channel-members-title"};
inline constexpr Key channelMembersIcon{"channel-members-icon"};
inline constexpr Key channelMembersError{"channel-members-error"};
inline constexpr Key channelMembersEmpty{"channel-members-empty"};
// Keyed by id and not by the name shown, so two members with the same name stay apart and a rename
// leaves the key alone.
inline QString channelMember(const QString& userId)
{
    return QStringLiteral("channel-member-") + userId;
}
// The conversation id is the one conv() takes, with a different stem: "C1" is "forward-to-C1" here
// and "conv-C1" in the sidebar, so both can be on screen together.
inline QString forwardTo(const QString& conversationId)
{
    return QStringLiteral("forward-to-") + conversationId;
}

// Composer: the conversation's and the thread panel's, their field, buttons, popups and banners.
inline constexpr Key composer{"composer"};
// The two composers have different keys, but the field and button keys below exist once. With both
// composers open, "composer-field" has to be looked up inside the one that is meant.
inline constexpr Key threadComposer{"thread-composer"};
inline constexpr Key composerField{"composer-field"};
inline constexpr Key sendButton{"send-button"};
inline constexpr Key mentionButton{"mention-button"};
inline constexpr Key emojiButton{"emoji-button"};
inline constexpr Key attachButton{"attach-button"};
inline constexpr Key suggestRepliesButton{"suggest-replies-button"};
inline constexpr Key smartReplies{"smart-replies"};
inline constexpr Key editingBanner{"editing-banner"};
inline constexpr Key cancelEdit{"cancel-edit"};
inline constexpr Key mentionPopup{"mention-popup"};
inline constexpr Key formattingToolbar{"formatting-toolbar"};
inline constexpr Key toggleFormattingToolbar{"toggle-formatting-toolbar"};
inline constexpr Key fmtBold{"fmt-bold"};
inline constexpr Key fmtItalic{"fmt-italic"};
inline constexpr Key fmtStrike{"fmt-strike"};
inline constexpr Key fmtCode{"fmt-code"};
inline constexpr Key uploadProgress{"upload-progress"};
inline constexpr Key cancelUpload{"cancel-upload"};
// Keywords and user ids go through one builder and so share one set of names: "here" gives
// "mention-opt-here" and the user "U1" gives "mention-opt-U1".
inline QString mentionOption(const QString& keywordOrUserId)
{
    return QStringLiteral("mention-opt-") + keywordOrUserId;
}
// A shortcode offered while typing ":" and its first letters.
inline QString emojiOption(const QString& name)
{
    // Colons are not stripped, so "wave" and ":wave:" give different keys; both sides have to pass
    // the same form.
    return QStringLiteral("emoji-opt-") + name;
}
// Named by position and not by text: index 0 gives "reply-chip-0", and if the replies are
// replaced, the same key stands for another text.
inline QString replyChip(int index)
{
    return QStringLiteral("reply-chip-") + QString::number(index);
}
// Spelling actions in the composer field's context menu.
inline constexpr Key spellingAdd{"spelling-add"};
inline QString spellingSuggestion(int index)
{
    // The index is written in plain decimal without padding, so keys sorted as text do not follow
    // the menu's order: "spelling-suggestion-10" sorts before "spelling-suggestion-9".
    return QStringLiteral("spelling-suggestion-") + QString::number(index);
}

// Conversation header, its tabs and their bodies; pins, summary, bookmarks, huddle bar, profile.
inline constexpr Key conversationHeader{"conversation-header"};
inline constexpr Key channelTitle{"channel-title"};
inline constexpr Key channelNameButton{"channel-name-button"};
inline constexpr Key channelDetailsChevron{"channel-details-chevron"};
inline constexpr Key channelMembersButton{"channel-members-button"};
inline constexpr Key channelMemberCount{"channel-member-count"};
inline constexpr Key starConversationButton{"star-conversation-button"};
inline constexpr Key startHuddleButton{"start-huddle-button"};
inline constexpr Key pinsButton{"pins-button"};
inline constexpr Key summarizeButton{"summarize-button"};
inline constexpr Key summarizeButtonLabel{"summarize-button-label"};
inline constexpr Key conversationTabs{"conversation-tabs"};
inline constexpr Key tabLoading{"tab-loading"};
inline constexpr Key tabEmpty{"tab-empty"};
inline constexpr Key tabFailure{"tab-failure"};
inline constexpr Key tabRetry{"tab-retry"};
inline constexpr Key tabList{"tab-list"};
inline constexpr Key channelDetails{"channel-details"};
inline constexpr Key channelDetailsName{"channel-details-name"};
inline constexpr Key pinsDialog{"pins-dialog"};
inline constexpr Key summaryDialog{"summary-dialog"};
// dialogTitle and dialogBody do not say which dialog they belong to, so look them up inside the
// dialog in question.
inline constexpr Key dialogTitle{"dialog-title"};
inline constexpr Key dialogBody{"dialog-body"};
inline constexpr Key bookmarksBar{"bookmarks-bar"};
inline constexpr Key bookmarkAdd{"bookmark-add"};
inline constexpr Key bookmarkMenu{"bookmark-menu"};
inline constexpr Key bookmarkCopy{"bookmark-copy"};
inline constexpr Key addBookmarkDialog{"add-bookmark-dialog"};
inline constexpr Key bookmarkTitleField{"bookmark-title-field"};
inline constexpr Key bookmarkLinkField{"bookmark-link-field"};
inline constexpr Key bookmarkAddConfirm{"bookmark-add-confirm"};
inline constexpr Key bookmarkAddCancel{"bookmark-add-cancel"};
inline constexpr Key bookmarkAddError{"bookmark-add-error"};
inline constexpr Key huddleBar{"huddle-bar"};
inline constexpr Key huddleTopic{"huddle-topic"};
inline constexpr Key huddleMute{"huddle-mute"};
inline constexpr Key huddleLeave{"huddle-leave"};
inline constexpr Key huddleJoin{"huddle-join"};
inline constexpr Key huddleOverflow{"huddle-overflow"};
inline constexpr Key profileName{"profile-name"};
inline constexpr Key profileLoading{"profile-loading"};
inline constexpr Key profileStatus{"profile-status"};
inline constexpr Key profileEmail{"profile-email"};
inline constexpr Key profileNoDetails{"profile-no-details"};
inline constexpr Key profileAvatar{"profile-avatar"};
// Keyed by the tab's name, so "conv-tab-files" is the same in every conversation. filesTab(),
// pinsTab() and canvasTab() take the conversation's id instead, so "files-C1" and "files-C2" stay
// apart.
inline QString convTab(const QString& name)
{
    return QStringLiteral("conv-tab-") + name;
}
inline QString filesTab(const QString& conversationId)
{
    return QStringLiteral("files-") + conversationId;
}
// The "pins-" stem also begins pinsButton and pinsDialog, which a prefix match would return along
// with the tab.
inline QString pinsTab(const QString& conversationId)
{
    return QStringLiteral("pins-") + conversationId;
}
inline QString canvasTab(const QString& conversationId)
{
    return QStringLiteral("canvas-") + conversationId;
}
inline QString bookmark(const QString& id)
{
    return QStringLiteral("bookmark-") + id;
}
// Takes the same id as bookmark(): "bookmark-B1" and "bookmark-remove-B1" belong together. Both
// start with "bookmark-", so counting bookmarks by that prefix would count the second key as well.
inline QString bookmarkRemove(const QString& id)
{
    return QStringLiteral("bookmark-remove-") + id;
}
inline QString huddleAvatar(const QString& userId)
{
    return QStringLiteral("huddle-avatar-") + userId;
}
// "huddle-muted-U1" begins with the whole text of huddleMute ("huddle-mute"), so a prefix match on
// that constant finds this key too.
inline QString huddleMuted(const QString& userId)
{
    return QStringLiteral("huddle-muted-") + userId;
}
// A detail line of the profile: "profile-title", "profile-pronouns", "profile-timezone", "profile-phone".
inline QString profileDetail(const QString& field)
{
    // The constants that start with "profile-" lie in the same set of names: the field "email"
    // gives exactly profileEmail, so a new field must not reuse the ending of a constant that
    // means something else.
    return QStringLiteral("profile-") + field;
}

// Threads and activity: the thread panel, the threads view and the activity view.
inline constexpr Key threadResolvedBadge{"thread-resolved-badge"};
inline constexpr Key threadResolveToggle{"thread-resolve-toggle"};
inline constexpr Key threadLoadFailed{"thread-load-failed"};
inline constexpr Key threadRetry{"thread-retry"};
inline constexpr Key threadTypingLine{"thread-typing-line"};
inline constexpr Key threadsUnreadCount{"threads-unread-count"};
inline constexpr Key threadsFollowingCount{"threads-following-count"};
inline constexpr Key threadsClose{"threads-close"};
inline constexpr Key threadsEmpty{"threads-empty"};
inline constexpr Key threadsList{"threads-list"};
// Has the shape of a threadRow() result, with "focused" where the timestamp would be; code that
// cuts timestamps out of "thread-row-" keys has to leave this one out.
inline constexpr Key threadRowFocused{"thread-row-focused"};
inline constexpr Key threadUnreadDot{"thread-unread-dot"};
inline constexpr Key markAllRead{"mark-all-read"};
inline constexpr Key activityClose{"activity-close"};
inline constexpr Key activityEmpty{"activity-empty"};
inline constexpr Key activityList{"activity-list"};
inline constexpr Key activityFocused{"activity-focused"};
inline QString threadRow(const QString& rootTs)
{
    return QStringLiteral("thread-row-") + rootTs;
}
// Adds the conversation to the key, so equal timestamps in two conversations stay apart: "C1" and
// "12.34" give "thread-row-C1-12.34", where threadRow("12.34") gives "thread-row-12.34". The view
// and whoever looks the row up have to use the same one of the two builders.
inline QString localThreadRow(const QString& conversationId, const QString& rootTs)
{
    return QStringLiteral("thread-row-") + conversationId + QLatin1Char('-') + rootTs;
}
inline QString activityFilter(const QString& name)
{
    return QStringLiteral("activity-filter-") + name;
}

// Finding: the quick switcher's results, the channel browser and new channel, the search panel.
inline constexpr Key quickSwitcherResults{"quick-switcher-results"};
inline constexpr Key quickSwitcherEmpty{"quick-switcher-empty"};
inline QString qsRow(const QString& id)
{
    return QStringLiteral("qs-row-") + id;
}
inline constexpr Key menuCreateChannel{"menu-create-channel"};
inline constexpr Key menuBrowseChannels{"menu-browse-channels"};
inline constexpr Key addChannelsMenu{"add-channels-menu"};
inline constexpr Key newChannelDialog{"new-channel-dialog"};
inline constexpr Key newChannelField{"new-channel-field"};
inline constexpr Key newChannelCreate{"new-channel-create"};
inline constexpr Key newChannelCancel{"new-channel-cancel"};
inline constexpr Key newChannelError{"new-channel-error"};
inline constexpr Key browseCount{"browse-count"};
inline constexpr Key browseError{"browse-error"};
inline constexpr Key browseEmpty{"browse-empty"};
inline constexpr Key browseLoading{"browse-loading"};
inline constexpr Key browseResults{"browse-results"};
inline QString browseRow(const QString& id)
{
    return QStringLiteral("browse-row-") + id;
}
inline QString browseMeta(const QString& id)
{
    return QStringLiteral("browse-meta-") + id;
}
inline QString browseJoined(const QString& id)
{
    return QStringLiteral("browse-joined-") + id;
}
// The dash that closes the stem matters: "browse-join-" does not match "browse-joined-C1", but
// "browse-join" without it would match both keys.
inline QString browseJoin(const QString& id)
{
    return QStringLiteral("browse-join-") + id;
}
inline constexpr Key searchTitle{"search-title"};
inline constexpr Key searchCount{"search-count"};
inline constexpr Key searchSave{"search-save"};
inline constexpr Key savedSearchesStrip{"saved-searches-strip"};
inline QString savedSearch(const QString& id)
{
    return QStringLiteral("saved-search-") + id;
}
// The stem extends the one in savedSearch(), so "saved-search-remove-S1" also begins with
// "saved-search-"; counting saved searches by that prefix could count one twice.
inline QString savedSearchRemove(const QString& id)
{
    return QStringLiteral("saved-search-remove-") + id;
}
inline QString searchTab(const QString& tabId)
{
    return QStringLiteral("search-tab-") + tabId;
}
inline constexpr Key searchFilterChips{"search-filter-chips"};
// A chip is named by its place and not by its filter: if the first of three goes and the rest are
// numbered again, the chip that was 1 becomes "search-filter-chip-0".
inline QString searchFilterChip(int index)
{
    return QStringLiteral("search-filter-chip-") + QString::number(index);
}
inline constexpr Key searchProgress{"search-progress"};
inline constexpr Key searchResults{"search-results"};
inline constexpr Key searchEmpty{"search-empty"};
inline constexpr Key searchIdle{"search-idle"};
inline constexpr Key searchFailed{"search-failed"};
inline constexpr Key searchRetry{"search-retry"};
inline QString searchHit(const QString& ts)
{
    return QStringLiteral("search-hit-") + ts;
}
// Uses the hit's timestamp in a stem of its own and not as a "/" part: the key is
// "search-hit-headline-12.34", not "search-hit-12.34/headline".
inline QString searchHitHeadline(const QString& ts)
{
    return QStringLiteral("search-hit-headline-") + ts;
}
inline constexpr Key peopleEmpty{"people-empty"};
inline constexpr Key peopleResults{"people-results"};
// The user id is the one channelMember() takes; "U1" is "person-U1" here and "channel-member-U1"
// there, so the two lists do not share names.
inline QString person(const QString& userId)
{
    return QStringLiteral("person-") + userId;
}
inline constexpr Key saveSearchDialog{"save-search-dialog"};
inline constexpr Key saveSearchName{"save-search-name"};
inline constexpr Key saveSearchConfirm{"save-search-confirm"};

// Launch: kept sign-in, sign-out and the workspace menu.
inline constexpr Key ssoRetryButton{"sso-retry-button"};
inline constexpr Key workspaceMenu{"workspace-menu"};
// Written out in full and not built from workspaceMenu, so renaming the menu's key leaves this one
// unchanged.
inline constexpr Key workspaceMenuSignOut{"workspace-menu-sign-out"};

// ---- Desktop: tray menu ----
inline constexpr Key trayMenu{"tray-menu"};
inline constexpr Key trayOpen{"tray-open"};
inline constexpr Key trayQuit{"tray-quit"};

} // namespace ostrel::keys
