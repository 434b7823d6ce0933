/*
 * Builds the sidebar's popup menu, carries out what was picked in it, and runs the dialog that
 * reorders sections. Each menu entry pairs a QWidgetAction, whose data string names the choice,
 * with a custom-drawn widget that triggers that action on a click. The menu reads the store once,
 * while being built, and changes nothing itself: its caller takes the action's data and passes it
 * to applySidebarMenuChoice, or opens the dialog for "sections". The dialog does stay in step with
 * the store: a drop is sent to it as a move, and its change signal leads back to rebuild.
 */
#include "sidebar/sidebar_menu.h"

#include "app_state.h"
#include "common/element_keys.h"
#include "detached.h"
#include "sidebar/sidebar_rows.h"
#include "theme/fonts.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace ostrel {
namespace {

// One entry: a 22-pixel check column, the label (bold when checked) and an optional caption.
class MenuEntry : public QWidget
{
public:
    static constexpr int kCheckWidth = 22;

    // The action must already have its object name, because this constructor copies it and derives
    // the label's key from it. The checked look is fixed here and does not follow the action
    // afterwards.
    MenuEntry(QAction* action, const QString& checkKey, bool checked, const QString& label,
              const QString& caption, QWidget* parent)
        : QWidget(parent)
        , m_action(action)
    {
        setObjectName(action->objectName());
        setFixedHeight(caption.isEmpty() ? 36 : 48);
        setMinimumWidth(260);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        // The check mark shares the label's line; a caption sits under the label, not the mark.
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(10, 0, 14, 0);
        column->setSpacing(1);
        // This stretch and the matching one at the end keep the content vertically centred at
        // either height.
        column->addStretch(1);
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        // An unchecked entry still gets an empty label of the same width, so all titles start at
        // the same x.
        auto* check = new QLabel(checked ? QStringLiteral("✓") : QString(), this);
        check->setFixedWidth(kCheckWidth);
        check->setFont(TextStyle::labelStrong.font());
        // The key is set only on a visible mark, so finding a widget by that name tells that the
        // entry is checked.
        if (checked && !checkKey.isEmpty())
            check->setObjectName(checkKey);
        line->addWidget(check);
        auto* title = new QLabel(label, this);
        title->setObjectName(keys::menuEntryLabel(objectName()));
        title->setFont((checked ? TextStyle::labelStrong : TextStyle::label).font());
        line->addWidget(title, 1);
        column->addLayout(line);
        if (!caption.isEmpty()) {
            auto* small = new QLabel(caption, this);
            small->setFont(TextStyle::small.font());
            // Indents the caption by the check column plus the gap after it, 22 + 6 = 28 pixels,
            // which lines it up with the title.
            small->setContentsMargins(kCheckWidth + line->spacing(), 0, 0, 0);
            QPalette palette = small->palette();
            palette.setColor(QPalette::WindowText, OstrelTheme::of(this).textMuted);
            small->setPalette(palette);
            column->addWidget(small);
        }
        column->addStretch(1);
        // The arrow keys move the menu's active entry without a pointer: repaint on every move.
        if (auto* menu = qobject_cast<QMenu*>(parent))
            connect(menu, &QMenu::hovered, this, [this] { update(); });
    }

protected:
    // Highlights the entry under the pointer or the one the keyboard made active; otherwise
    // nothing is drawn and the menu's own background shows.
    void paintEvent(QPaintEvent*) override
    {
        const auto* menu = qobject_cast<const QMenu*>(parentWidget());
        if (!underMouse() && !(menu && menu->activeAction() == m_action))
            return;
        QPainter p(this);
        p.fillRect(rect(), OstrelTheme::of(this).mutedSurface);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Dragging off the entry before letting go cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_action->trigger();
    }

private:
    // Not owned: the action holds this widget as its default widget and deletes it.
    QAction* m_action;
};

// Both the label and its action are disabled, so a header looks muted and cannot be picked.
void addHeader(QMenu* menu, const QString& text)
{
    auto* label = new QLabel(text.toUpper(), menu);
    label->setFont(TextStyle::overline.font());
    label->setContentsMargins(14, 8, 14, 4);
    label->setEnabled(false);
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(label);
    action->setEnabled(false);
    menu->addAction(action);
}

// An empty checkKey makes a plain command that cannot be checked, as "sections" is.
void addEntry(QMenu* menu, const QString& choice, const QString& key, const QString& checkKey, bool checked,
              const QString& label, const QString& caption = {})
{
    auto* action = new QWidgetAction(menu);
    // The name has to be set before MenuEntry is built below, since its constructor reads it.
    action->setObjectName(key);
    action->setData(choice);
    action->setText(label);
    action->setCheckable(!checkKey.isEmpty());
    action->setChecked(checked);
    action->setDefaultWidget(new MenuEntry(action, checkKey, checked, label, caption, menu));
    // The entry widget handles the mouse release itself, so the menu does not close by its own
    // click handling and is closed here.
    QObject::connect(action, &QAction::triggered, menu, [menu, action] {
        menu->setActiveAction(action);
        menu->close();
    });
    menu->addAction(action);
}

} // namespace

QMenu* buildManageSidebarMenu(const AppState& state, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(keys::manageSidebarMenu);
    addHeader(menu, QStringLiteral("Sort"));
    const QList<std::pair<SidebarSort, QString>> modes{
        {SidebarSort::alphabetical, QStringLiteral("Alphabetical")},
        {SidebarSort::recent, QStringLiteral("Recent activity")},
        {SidebarSort::unread, QStringLiteral("Unread")}};
    for (const auto& [mode, label] : modes) {
        // The same name goes into the choice string and both keys; parseSidebarSort must be able
        // to read it back.
        const QString name = sidebarSortName(mode);
        addEntry(menu, QStringLiteral("sort:") + name, keys::sidebarSort(name), keys::sortCheck(name),
                 state.sidebarSort() == mode, label);
    }
    menu->addSeparator();
    addHeader(menu, QStringLiteral("Filter"));
    addEntry(menu, QStringLiteral("filter:active-only"), keys::sidebarFilterActiveOnly,
             keys::filterCheckActiveOnly, state.activeOnly(), QStringLiteral("Active only"),
             QStringLiteral("Hide conversations with no activity in the past 30 days"));
    addEntry(menu, QStringLiteral("filter:unreads-only"), keys::sidebarFilterUnreadsOnly,
             keys::filterCheckUnreadsOnly, state.unreadsOnly(), QStringLiteral("Unreads only"),
             QStringLiteral("Show only conversations with unread messages"));
    addEntry(menu, QStringLiteral("filter:hide-muted"), keys::sidebarFilterHideMuted,
             keys::filterCheckHideMuted, state.hideMuted(),
             state.hideMuted() ? QStringLiteral("Show muted conversations")
                               : QStringLiteral("Hide muted conversations"));
    menu->addSeparator();
    addEntry(menu, QStringLiteral("sections"), keys::sidebarSectionsReorder, {}, false,
             QStringLiteral("Reorder sections…"));
    return menu;
}

void applySidebarMenuChoice(AppState& state, const QString& choice)
{
    // The prefix is five characters long, so "sort:recent" leaves "recent" for the parser. A name
    // it does not know changes nothing.
    if (choice.startsWith(u"sort:")) {
        if (const auto mode = parseSidebarSort(choice.mid(5)))
            startDetached(state.setSidebarSort(*mode));
    } else if (choice == u"filter:active-only")
        startDetached(state.setActiveOnly(!state.activeOnly()));
    else if (choice == u"filter:unreads-only")
        state.setUnreadsOnly(!state.unreadsOnly());
    else if (choice == u"filter:hide-muted")
        state.setHideMuted(!state.hideMuted());
}

SectionOrderDialog::SectionOrderDialog(AppState* state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(keys::sidebarSectionsDialog);
    setWindowTitle(QStringLiteral("Reorder sections"));
    setFixedSize(340, 260);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    auto* title = new QLabel(QStringLiteral("Reorder sections"), this);
    title->setFont(TextStyle::titleSmall.font());
    column->addWidget(title);
    m_list = new QListWidget(this);
    m_list->setObjectName(keys::sidebarSectionsList);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSpacing(2);
    column->addWidget(m_list, 1);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(keys::sidebarSectionsDone);
    column->addWidget(done, 0, Qt::AlignRight);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);

    // A drop reports the destination counted before the move, which is what reorderSection takes.
    // The save runs once the list has finished its move: the store's notification rebuilds the list,
    // which must not happen inside the model's own move.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                // Rows that move while rebuild is filling the list are not the member's drops and
                // must not be saved.
                if (m_rebuilding || !m_state)
                    return;
                QMetaObject::invokeMethod(
                    this,
                    [this, start, row] {
                        // With three sections, dragging the first below the second gives start 0
                        // and row 2, not 1. The store is tested again because it may have been
                        // destroyed while this call was queued.
                        if (m_state)
                            startDetached(this, m_state->reorderSection(start, row));
                    },
                    Qt::QueuedConnection);
            });
    if (state)
        connect(state, &AppState::changed, this, &SectionOrderDialog::rebuild);
    rebuild();
}

// Runs on every store change, whatever it touched, so it first compares the ids on screen with the
// store's order. After a saved drop the two already match and the list keeps its items and
// selection. If they differ, the store's order wins.
void SectionOrderDialog::rebuild()
{
    if (!m_state)
        return;
    QStringList shown;
    for (int i = 0; i < m_list->count(); ++i)
        shown.append(m_list->item(i)->data(Qt::UserRole).toString());
    const QStringList order = m_state->prefs().sectionOrder();
    if (shown == order)
        return;
    m_rebuilding = true;
    m_list->clear();
    for (const QString& id : order) {
        auto* item = new QListWidgetItem(QStringLiteral("⠿   ") + sidebarSectionTitle(id), m_list);
        item->setData(Qt::UserRole, id);
        // List items are not QObjects and have no object name, so the tile's key travels in this
        // role.
        item->setData(Qt::AccessibleDescriptionRole, keys::sectionTile(id));
        item->setSizeHint(QSize(0, 36));
        item->setFont(TextStyle::labelStrong.font());
    }
    m_rebuilding = false;
}

} // namespace ostrel
