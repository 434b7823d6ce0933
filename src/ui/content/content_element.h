#pragma once
// The keyed and clickable pieces of a painted message: what each one is, where it sits and what a
// click on it asks for.

#include <QHash>
#include <QRectF>
#include <QString>

namespace ostrel {

// What a click on an element asks its host to do. The layout itself never acts.
enum class ContentAction : quint8 {
    none,             // keyed for tests and look-ups only
    openLink,         // target: the address as written; opened only when it is http(s) with a host
    openProfile,      // target: a member id
    openConversation, // target: a conversation id
    press,            // a block button: press feedback and nothing else
    download,         // target: a file id
    openTranscript,   // target: a file id
    showMore,         // target: the message ts; the host shows one more slice of its text
    openImage,        // target: a file id; the picture opens in the viewer
};

// One element, in the layout's own coordinates (its top-left corner is 0,0). An inline piece that
// wraps over several lines appears once per line, each entry with the same key.
struct ContentElement
{
    QString key;
    QRectF rect;
    ContentAction action = ContentAction::none;
    QString target;
    // Shown as plain text by the host.
    QString toolTip;
    // The enclosing element's index in the list, -1 at the top: siblings never overlap.
    qsizetype parent = -1;
    // The words the element shows on this line, which name it for a screen reader; empty for
    // pictures and boxes.
    QString text;

    [[nodiscard]] bool isClickable() const { return action != ContentAction::none; }
};

// What the host tells the layout about the pointer when it paints.
struct ContentPaintState
{
    QString hoveredKey;
    QString pressedKey;
    // File id to the part of its download that has arrived (0 to 1), for the files on their way.
    const QHash<QString, qreal>* downloads = nullptr;
};

} // namespace ostrel
