/*
 * Holds the SQL that builds the SQLite database, as a list of steps that each contain statements
 * in running order. Most tables hang off users, conversations or messages through ON DELETE
 * CASCADE, so deleting a conversation also takes its messages, files, bookmarks, huddle and
 * canvas, and through the messages their reactions and pins. SQLite acts on these references only
 * while foreign_keys is switched on for the connection. Search text lives in a separate index that
 * triggers on messages keep in step, so code that writes messages needs no indexing of its own.
 */
#include "schema.h"

namespace kavro {

// Steps build on one another and must run in list order: the second drops an index the first
// creates, and the third alters a table from the first. None can be run twice on the same
// database, as the statements have no IF NOT EXISTS and a repeated CREATE TABLE or ADD COLUMN is
// an error. Put a schema change in a new step at the end, because a database that has been through
// a step does not pick up later edits to its text. The list is built on the first call and lives
// until the program ends, so the reference stays valid.
const std::vector<QStringList>& migrations()
{
    // In messages, counted is computed by SQLite and cannot be written: a plain message gets 1, a
    // thread reply 0, a reply with is_broadcast 1. messages_fts keeps no copy of the text, so its
    // triggers must hand over the old text to remove an entry; the update trigger fires only when
    // text is assigned, so setting deleted_at leaves the entry in place. Unique indexes with a
    // WHERE bind only matching rows: two channels cannot share a name, while direct conversations
    // may, and client_msg_id may be NULL many times over.
    static const std::vector<QStringList> steps = {
        // 1: the workspace.
        {
            "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
            "CREATE TABLE users(id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE COLLATE NOCASE,"
            " display_name TEXT NOT NULL DEFAULT '', real_name TEXT NOT NULL DEFAULT '',"
            " display_name_auto INTEGER NOT NULL DEFAULT 0, title TEXT NOT NULL DEFAULT '',"
            " phone TEXT NOT NULL DEFAULT '', pronouns TEXT NOT NULL DEFAULT '',"
            " timezone TEXT NOT NULL DEFAULT '', presence TEXT NOT NULL DEFAULT 'away', photo BLOB,"
            " role TEXT NOT NULL DEFAULT 'member', seq INTEGER NOT NULL DEFAULT 0)",
            "CREATE TABLE auth_codes(code_hash TEXT PRIMARY KEY,"
            " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
            " expires_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0)",
            "CREATE TABLE tokens(token_hash TEXT PRIMARY KEY,"
            " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, created_at INTEGER NOT NULL)",
            "CREATE TABLE conversations(id TEXT PRIMARY KEY,"
            " kind TEXT NOT NULL CHECK(kind IN ('channel','im','mpim')), name TEXT NOT NULL DEFAULT '',"
            " is_private INTEGER NOT NULL DEFAULT 0, topic TEXT NOT NULL DEFAULT '',"
            " purpose TEXT NOT NULL DEFAULT '', is_archived INTEGER NOT NULL DEFAULT 0,"
            " created_by TEXT NOT NULL DEFAULT '', created_at INTEGER NOT NULL, member_key TEXT)",
            "CREATE UNIQUE INDEX conversations_channel_name ON conversations(name) WHERE kind = 'channel'",
            "CREATE UNIQUE INDEX conversations_member_key ON conversations(member_key)"
            " WHERE member_key IS NOT NULL",
            "CREATE TABLE members(conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE "
            "CASCADE,"
            " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
            " last_read TEXT NOT NULL DEFAULT '', is_muted INTEGER NOT NULL DEFAULT 0,"
            " joined_at INTEGER NOT NULL, PRIMARY KEY(conversation_id, user_id)) WITHOUT ROWID",
            "CREATE INDEX members_user ON members(user_id)",
            "CREATE TABLE messages(id INTEGER PRIMARY KEY,"
            " conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,"
            " ts TEXT NOT NULL, user_id TEXT NOT NULL, text TEXT NOT NULL DEFAULT '',"
            " subtype TEXT NOT NULL DEFAULT '', thread_ts TEXT NOT NULL DEFAULT '',"
            " is_broadcast INTEGER NOT NULL DEFAULT 0,"
            " counted INTEGER GENERATED ALWAYS AS (thread_ts = '' OR is_broadcast = 1) STORED,"
            " edited_at TEXT, deleted_at TEXT, blocks TEXT, client_msg_id TEXT,"
            " UNIQUE(conversation_id, ts))",
            "CREATE INDEX messages_counted ON messages(conversation_id, counted, ts)",
            "CREATE INDEX messages_thread ON messages(conversation_id, thread_ts, ts) WHERE thread_ts <> ''",
            "CREATE UNIQUE INDEX messages_client_id ON messages(conversation_id, user_id, client_msg_id)"
            " WHERE client_msg_id IS NOT NULL",
            "CREATE VIRTUAL TABLE messages_fts USING fts5(text, content='messages', content_rowid='id')",
            "CREATE TRIGGER messages_fts_insert AFTER INSERT ON messages BEGIN"
            " INSERT INTO messages_fts(rowid, text) VALUES (new.id, new.text); END",
            "CREATE TRIGGER messages_fts_delete AFTER DELETE ON messages BEGIN"
            " INSERT INTO messages_fts(messages_fts, rowid, text) VALUES ('delete', old.id, old.text); END",
            "CREATE TRIGGER messages_fts_update AFTER UPDATE OF text ON messages BEGIN"
            " INSERT INTO messages_fts(messages_fts, rowid, text) VALUES ('delete', old.id, old.text);"
            " INSERT INTO messages_fts(rowid, text) VALUES (new.id, new.text); END",
            "CREATE TABLE message_edits(id INTEGER PRIMARY KEY,"
            " message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,"
            " edited_at TEXT NOT NULL, prev_text TEXT NOT NULL)",
            "CREATE INDEX message_edits_message ON message_edits(message_id)",
            "CREATE TABLE reactions(id INTEGER PRIMARY KEY,"
            " message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,"
            " name TEXT NOT NULL, user_id TEXT NOT NULL, UNIQUE(message_id, name, user_id))",
            "CREATE TABLE pins(message_id INTEGER PRIMARY KEY REFERENCES messages(id) ON DELETE CASCADE,"
            " pinned_by TEXT NOT NULL, pinned_at INTEGER NOT NULL)",
            "CREATE TABLE saved(user_id TEXT NOT NULL,"
            " message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,"
            " saved_at INTEGER NOT NULL, PRIMARY KEY(user_id, message_id))",
            "CREATE TABLE thread_state(message_id INTEGER PRIMARY KEY REFERENCES messages(id) ON DELETE "
            "CASCADE,"
            " resolved INTEGER NOT NULL DEFAULT 0)",
            "CREATE TABLE thread_follows(user_id TEXT NOT NULL,"
            " message_id INTEGER NOT NULL REFERENCES messages(id) ON DELETE CASCADE,"
            " last_read TEXT NOT NULL DEFAULT '', PRIMARY KEY(user_id, message_id))",
            "CREATE TABLE drafts(user_id TEXT NOT NULL,"
            " conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,"
            " text TEXT NOT NULL, updated_at INTEGER NOT NULL, PRIMARY KEY(user_id, conversation_id))",
            "CREATE TABLE stars(user_id TEXT NOT NULL,"
            " conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,"
            " starred_at INTEGER NOT NULL, PRIMARY KEY(user_id, conversation_id))",
            "CREATE TABLE user_settings(user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,"
            " prefs TEXT NOT NULL DEFAULT '{}', sidebar_sort TEXT NOT NULL DEFAULT 'recent')",
            "CREATE TABLE statuses(user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,"
            " emoji TEXT NOT NULL, text TEXT NOT NULL, expires_at INTEGER)",
            "CREATE TABLE saved_searches(id TEXT PRIMARY KEY, user_id TEXT NOT NULL, name TEXT NOT NULL,"
            " query TEXT NOT NULL, created_at INTEGER NOT NULL)",
            "CREATE TABLE bookmarks(id TEXT PRIMARY KEY,"
            " conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,"
            " title TEXT NOT NULL, link TEXT NOT NULL, emoji TEXT NOT NULL DEFAULT '',"
            " created_by TEXT NOT NULL, seq INTEGER NOT NULL)",
            "CREATE TABLE huddles(id TEXT PRIMARY KEY,"
            " conversation_id TEXT NOT NULL UNIQUE REFERENCES conversations(id) ON DELETE CASCADE,"
            " topic TEXT NOT NULL DEFAULT '', started_by TEXT NOT NULL, started_at INTEGER NOT NULL)",
            "CREATE TABLE huddle_participants(huddle_id TEXT NOT NULL REFERENCES huddles(id) ON DELETE "
            "CASCADE,"
            " user_id TEXT NOT NULL, is_muted INTEGER NOT NULL DEFAULT 0, video_on INTEGER NOT NULL DEFAULT "
            "0,"
            " joined_seq INTEGER NOT NULL, PRIMARY KEY(huddle_id, user_id))",
            "CREATE TABLE canvases(id TEXT PRIMARY KEY,"
            " conversation_id TEXT NOT NULL UNIQUE REFERENCES conversations(id) ON DELETE CASCADE,"
            " title TEXT NOT NULL, body TEXT NOT NULL)",
            "CREATE TABLE canvas_unfurls(id TEXT PRIMARY KEY,"
            " canvas_id TEXT NOT NULL REFERENCES canvases(id) ON DELETE CASCADE, url TEXT NOT NULL,"
            " title TEXT NOT NULL, description TEXT NOT NULL, image_url TEXT NOT NULL, seq INTEGER NOT NULL)",
            "CREATE TABLE files(id TEXT PRIMARY KEY,"
            " conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,"
            " user_id TEXT NOT NULL, name TEXT NOT NULL, mimetype TEXT NOT NULL, size INTEGER NOT NULL,"
            " message_ts TEXT NOT NULL, duration_ms INTEGER NOT NULL DEFAULT 0,"
            " clip_kind TEXT NOT NULL DEFAULT '', previewable INTEGER NOT NULL DEFAULT 0,"
            " created_at INTEGER NOT NULL)",
            "CREATE INDEX files_conversation ON files(conversation_id, created_at)",
            "CREATE TABLE transcripts(file_id TEXT PRIMARY KEY REFERENCES files(id) ON DELETE CASCADE,"
            " status TEXT NOT NULL, text TEXT NOT NULL, captions TEXT NOT NULL DEFAULT '[]')",
            "CREATE TABLE emoji_use(user_id TEXT NOT NULL, name TEXT NOT NULL, uses INTEGER NOT NULL,"
            " last_used INTEGER NOT NULL, PRIMARY KEY(user_id, name))",
            "CREATE TABLE announcements(id TEXT PRIMARY KEY, text TEXT NOT NULL,"
            " level TEXT NOT NULL DEFAULT 'info', active INTEGER NOT NULL DEFAULT 1,"
            " created_at INTEGER NOT NULL)",
            "CREATE TABLE announcement_dismissals(user_id TEXT NOT NULL,"
            " announcement_id TEXT NOT NULL REFERENCES announcements(id) ON DELETE CASCADE,"
            " PRIMARY KEY(user_id, announcement_id))",
            "CREATE TABLE apps(id TEXT PRIMARY KEY, name TEXT NOT NULL, icon_emoji TEXT NOT NULL DEFAULT '',"
            " seq INTEGER NOT NULL)",
        },
        // 2: reply lookups bind the parent's ts, which a partial index cannot serve.
        {
            "DROP INDEX messages_thread",
            "CREATE INDEX messages_thread ON messages(conversation_id, thread_ts, ts)",
        },
        // 3: the pixel size an uploaded image declares in its header, 0 when unknown.
        {
            "ALTER TABLE files ADD COLUMN image_width INTEGER NOT NULL DEFAULT 0",
            "ALTER TABLE files ADD COLUMN image_height INTEGER NOT NULL DEFAULT 0",
        },
    };
    // With the earlier partial index, SQLite could use it only where the query itself proved
    // thread_ts <> '', which a bound parameter does not; the full index costs entries for messages
    // outside threads but serves such lookups. SQLite accepts a NOT NULL column in ADD COLUMN only
    // with a default that is not NULL, so files stored before step 3 read as 0 by 0, the same
    // value upload writes when it finds no valid size. Messages and files name their user without
    // REFERENCES, so they remain when that user's row is deleted.
    return steps;
}

} // namespace kavro
