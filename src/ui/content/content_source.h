#pragma once
// What one message's content shows: its text, its layout blocks, its files, and the compact
// density's author pieces that go before the text.

#include "canvas_unfurl.h"
#include "kavro_file.h"

#include <QJsonArray>
#include <QList>
#include <QString>

namespace ostrel {

class Message;

struct ContentSource
{
    // The compact density's author name (clickable, key "author-name") and status glyph (key
    // "author-status", its text as tooltip), placed before the first paragraph or on a line of their
    // own. Empty in the clean density.
    struct Leading
    {
        QString userId;
        QString name;
        QString statusGlyph;
        QString statusText;

        [[nodiscard]] bool isEmpty() const { return name.isEmpty() && statusGlyph.isEmpty(); }
        bool operator==(const Leading&) const = default;
    };

    // The message's identity and revision: its ts and the time of its last edit.
    QString ts;
    QString editedAt;
    QString text;
    bool edited = false;
    QJsonArray blocks;
    QList<KavroFile> files;
    Leading leading;
    // A search hit's snippet: only "<mark>" runs are markup, drawn bold on a highlight; `text` is
    // not read as message markup and there are no blocks.
    bool headline = false;
    // Link previews under a canvas, one card each (key "canvas-unfurl-{id}"); not clickable.
    QList<CanvasUnfurl> unfurls;
    // A list row's excerpt of the message: only its text, with the text's inline markup (mentions
    // by name, links, emphasis, emoji), its blocks run on one after another, on at most this many
    // lines, the last cut with "…"; no layout blocks or files. 0 for the whole message.
    int excerptLines = 0;
    // The excerpt's plain words in the muted colour (mentions and links keep theirs).
    bool excerptMuted = false;
    // A long text is laid out in slices, so that no message costs more than a frame: the first
    // `shownSlices` × kSliceChars characters (and at most × kSliceLines lines), then "Show more"
    // while there is more. The host adds one slice per "Show more".
    static constexpr qsizetype kSliceChars = 4000;
    static constexpr int kSliceLines = 40;
    int shownSlices = 1;

    // How much of `text` the slices show: its whole length when it fits. The cut falls at the end
    // of a line or a space when one is near, and never inside a character.
    [[nodiscard]] static qsizetype shownLength(QStringView text, int slices);

    // The message's text, edit mark and blocks, with the files the store lists for it.
    [[nodiscard]] static ContentSource fromMessage(const Message& message, const QList<KavroFile>& files = {},
                                                   const Leading& leading = {});

    bool operator==(const ContentSource&) const = default;
};

} // namespace ostrel
