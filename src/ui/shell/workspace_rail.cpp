/*
 * Stacks the workspace tab, the drawer button, the navigation strip and the add icon in one column
 * over the brand colour. The tab handles its own mouse and keyboard input and calls back into the
 * rail to open the workspace menu. The rail changes nothing outside itself: choosing "Sign out" or
 * clicking the drawer button goes out as a signal, and the owner reports the drawer's real state
 * back through setDrawerButton.
 */
#include "shell/workspace_rail.h"

#include "common/action_menu.h"
#include "common/element_keys.h"
#include "common/material_icons.h"
#include "shell/nav_tab_strip.h"
#include "shell_size.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace ostrel {
namespace {

// A white rounded square with the workspace's letter in the brand colour.
class WorkspaceTile : public QWidget
{
public:
    explicit WorkspaceTile(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(keys::workspaceTile);
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fixedColor(kInkOnFill));
        p.drawRoundedRect(rect(), 8, 8);
        // The letter takes the theme's brand colour at each paint, so it matches the rail behind
        // the tile.
        p.setPen(OstrelTheme::of(this).brand);
        p.setFont(TextStyle::titleLarge.font());
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("A"));
    }
};

// The workspace tile and name; draws a focus ring while it holds keyboard focus and opens the
// workspace menu when clicked or activated from the keyboard.
class WorkspaceTab : public QWidget
{
public:
    explicit WorkspaceTab(WorkspaceRail* rail)
        : QWidget(rail)
        , m_rail(rail)
    {
        setCursor(Qt::PointingHandCursor);
        setObjectName(keys::railWorkspace);
        // Tab reaches the widget but a click does not focus it, so the ring does not appear for
        // mouse users.
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(QStringLiteral("Vennick"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->setSpacing(4);
        layout->addWidget(new WorkspaceTile(this), 0, Qt::AlignHCenter);
        auto* name = new QLabel(QStringLiteral("Vennick"), this);
        name->setObjectName(keys::railWorkspaceName);
        name->setFont(TextStyle::badge.font());
        name->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(fixedColor(kInkOnFill))));
        name->setAlignment(Qt::AlignHCenter);
        layout->addWidget(name, 0, Qt::AlignHCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Without focus nothing is drawn here, and the rail's brand colour shows through around
        // the tile and name.
        if (!hasFocus())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(fixedColor(kInkOnFill, 160), 2));
        // The pen is 2 pixels wide and straddles the outline, so an inset of at least 1 keeps the
        // whole stroke inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 8, 8);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        update();
        QWidget::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        update();
        QWidget::focusOutEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on release and checks the position, so a press that is dragged off the tab before
        // letting go opens nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_rail->openWorkspaceMenu();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        // Key_Enter is the keypad's key and Key_Return the main one. Returning early keeps the key
        // from travelling on to the parent widgets; other keys go to the base class, which passes
        // them up.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            m_rail->openWorkspaceMenu();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    // Also the parent widget, so it outlives the tab in normal use and is not owned here.
    WorkspaceRail* m_rail;
};

} // namespace

WorkspaceRail::WorkspaceRail(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(keys::workspaceRail);
    setFixedWidth(kRailWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 12);
    layout->setSpacing(10);
    m_workspaceTab = new WorkspaceTab(this);
    layout->addWidget(m_workspaceTab);
    m_drawerButton = new QToolButton(this);
    m_drawerButton->setObjectName(keys::sidebarDrawerButton);
    m_drawerButton->setText(icons::glyph(icons::hamburger));
    m_drawerButton->setFont(TextStyle::iconMedium.font());
    m_drawerButton->setToolTip(QStringLiteral("Show sidebar"));
    m_drawerButton->setAccessibleName(QStringLiteral("Show sidebar"));
    m_drawerButton->setCheckable(true);
    m_drawerButton->setAutoRaise(true);
    m_drawerButton->setCursor(Qt::PointingHandCursor);
    m_drawerButton->setFixedSize(40, 36);
    m_drawerButton->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; border: none; border-radius: 8px; }"
                       " QToolButton:hover, QToolButton:checked { background: %2; }")
            .arg(cssColor(fixedColor(kInkOnFill)), cssColorAt(fixedColor(kInkOnFill), 0.2)));
    // Hidden until setDrawerButton shows it; the layout reserves no room for a hidden button.
    m_drawerButton->hide();
    // Uses clicked and not toggled: setChecked in setDrawerButton emits toggled, which would feed
    // the owner's own update back to it as a new request.
    connect(m_drawerButton, &QToolButton::clicked, this, &WorkspaceRail::drawerToggled);
    layout->addWidget(m_drawerButton, 0, Qt::AlignHCenter);
    m_strip = new NavTabStrip(this);
    m_strip->setFocusPolicy(Qt::TabFocus);
    // The stretch of 1 gives the strip all the spare height, which pushes the add icon to the
    // bottom.
    layout->addWidget(m_strip, 1);
    auto* add = new QLabel(icons::glyph(icons::circledPlus), this);
    add->setObjectName(keys::railAdd);
    add->setFont(TextStyle::iconLarge.font());
    add->setStyleSheet(QStringLiteral("color: %1;").arg(cssColorAt(fixedColor(kInkOnFill), 0.7)));
    add->setAlignment(Qt::AlignCenter);
    layout->addWidget(add, 0, Qt::AlignHCenter);
}

// Makes the button mirror the owner's state. A click flips a checkable button by itself, so the
// checked mark has to be set again from the real drawer state.
void WorkspaceRail::setDrawerButton(bool shown, bool open)
{
    m_drawerButton->setVisible(shown);
    m_drawerButton->setChecked(open);
    m_drawerButton->setToolTip(open ? QStringLiteral("Hide sidebar") : QStringLiteral("Show sidebar"));
    m_drawerButton->setAccessibleName(m_drawerButton->toolTip());
}

// The menu belongs to the given parent, or to the caller when that is null. The sign-out action
// signals through this rail whichever parent is used.
QMenu* WorkspaceRail::buildWorkspaceMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(keys::workspaceMenu);
    QAction* name = menu->addAction(QStringLiteral("Vennick"));
    // Disabled, so the name serves as a heading that cannot be chosen.
    name->setEnabled(false);
    menu->addSeparator();
    QAction* signOut = menu->addAction(QStringLiteral("Sign out"));
    signOut->setObjectName(keys::workspaceMenuSignOut);
    connect(signOut, &QAction::triggered, this, &WorkspaceRail::signOutRequested);
    styleActionMenu(menu);
    return menu;
}

void WorkspaceRail::openWorkspaceMenu()
{
    QMenu* menu = buildWorkspaceMenu(this);
    // Each opening builds a new menu. Without this attribute the closed ones would pile up as
    // children of the rail.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The anchor is the tab's top right corner in screen coordinates, so the menu starts beside
    // the tab and not over it.
    popupInWindow(menu, m_workspaceTab->mapToGlobal(QPoint(m_workspaceTab->width(), 0)), this);
}

void WorkspaceRail::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), OstrelTheme::of(this).brand);
}

} // namespace ostrel
