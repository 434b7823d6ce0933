#pragma once
// Screen-reader access for the whole application: the painted lists' interfaces (sidebar, message
// lists, the navigation lists) and names for icon-only buttons. Installed once at start-up.

class QAbstractButton;
class QAccessibleInterface;
class QObject;
class QString;

namespace ostrel {

// Installs the painted lists' interface factory and the naming of icon-only buttons; idempotent.
void installAccessibility();

// Whether a button shows no words: no text, or only icon-font pictures.
[[nodiscard]] bool isIconOnly(const QAbstractButton& button);

// A tool tip as a name: tool tips may be rich text (member text is escaped into it), a name is plain.
[[nodiscard]] QString toolTipAsName(const QString& toolTip);

// Interfaces for the plain widgets whose stock ones mislead: icon-font labels as images (unnamed
// unless they carry a name or tool tip) and the rail's and header's tabs as page tabs.
[[nodiscard]] QAccessibleInterface* widgetAccessibleFactory(const QString& className, QObject* object);

} // namespace ostrel
