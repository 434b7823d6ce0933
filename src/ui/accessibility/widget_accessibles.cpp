// Interfaces for plain widgets whose stock one tells assistive technology the wrong thing: labels
// that show an icon-font picture, and the rail's and the conversation header's tabs.

#include "accessibility/accessibility.h"

#include "conversation/conversation_header.h"
#include "shell/ostrel_nav_button.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QLabel>

namespace ostrel {

namespace {

bool isGlyphText(const QString& text)
{
    bool picture = false;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_PrivateUse)
            picture = true;
        else if (!c.isSpace())
            return false;
    }
    return picture;
}

// A label that shows only icon-font pictures is an image: its private-use characters mean nothing
// to a listener. It is named by its accessible name or tool tip when it has one, else it is
// decorative and unnamed. Should its text turn into words, it reads them as a label again.
class GlyphLabelAccessible : public QAccessibleWidget
{
public:
    explicit GlyphLabelAccessible(QLabel* label)
        : QAccessibleWidget(label, QAccessible::Graphic)
    {}

    QAccessible::Role role() const override
    {
        return isGlyphText(label()->text()) ? QAccessible::Graphic : QAccessible::StaticText;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        if (!label()->accessibleName().isEmpty())
            return label()->accessibleName();
        if (!isGlyphText(label()->text()))
            return label()->text();
        return toolTipAsName(label()->toolTip());
    }

private:
    [[nodiscard]] QLabel* label() const { return static_cast<QLabel*>(widget()); }
};

// A tab of a strip: a page tab, selected while it is the chosen one; pressing it chooses it.
class PageTabAccessible : public QAccessibleWidget
{
public:
    explicit PageTabAccessible(QAbstractButton* button)
        : QAccessibleWidget(button, QAccessible::PageTab)
    {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = button()->isChecked();
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        return t == QAccessible::Name && own.isEmpty() ? button()->text() : own;
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    [[nodiscard]] QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

} // namespace

QAccessibleInterface* widgetAccessibleFactory(const QString& /*className*/, QObject* object)
{
    if (qobject_cast<OstrelNavButton*>(object) || qobject_cast<ConvTabButton*>(object))
        return new PageTabAccessible(static_cast<QAbstractButton*>(object));
    if (auto* label = qobject_cast<QLabel*>(object); label && isGlyphText(label->text()))
        return new GlyphLabelAccessible(label);
    return nullptr;
}

} // namespace ostrel
