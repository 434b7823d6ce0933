#include "shell/workspace_screen.h"

#include "app_controllers.h"
#include "app_state.h"
#include "sidebar_width_controller.h"
#include "theme/fonts.h"
#include "theme/ostrel_theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace ostrel {
namespace {

constexpr int kRailWidth = 68;
constexpr int kTopBarHeight = 44;

// A pane filled with one theme colour, read at paint time so a palette change shows at once.
class ThemedPane : public QWidget
{
public:
    using Token = QColor OstrelTheme::*;

    ThemedPane(const QString& key, Token token, QWidget* parent)
        : QWidget(parent)
        , m_token(token)
    {
        setObjectName(key);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), OstrelTheme::of(this).*m_token);
    }

private:
    Token m_token;
};

// The rail's workspace tile: a white rounded square with the workspace's letter in brand colour.
class WorkspaceTile : public QWidget
{
public:
    explicit WorkspaceTile(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(rect(), 8, 8);
        p.setPen(OstrelTheme::of(this).brand);
        p.setFont(textFont(20, QFont::Black));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("A"));
    }
};

} // namespace

WorkspaceScreen::WorkspaceScreen(AppState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_topBar(new ThemedPane(QStringLiteral("workspace-top-bar"), &OstrelTheme::brand, this))
    , m_rail(new ThemedPane(QStringLiteral("workspace-rail"), &OstrelTheme::brand, this))
    , m_sidebar(new ThemedPane(QStringLiteral("workspace-sidebar"), &OstrelTheme::sidebarBackground, this))
    , m_primary(new ThemedPane(QStringLiteral("workspace-primary"), &OstrelTheme::surface, this))
{
    setObjectName(QStringLiteral("workspace-screen"));

    auto* word = new QLabel(QStringLiteral("OSTREL"), m_topBar);
    QFont wordFont = textFont(15, QFont::Black);
    wordFont.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    word->setFont(wordFont);
    word->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
    auto* barLayout = new QVBoxLayout(m_topBar);
    barLayout->setContentsMargins(16, 0, 16, 0);
    barLayout->addWidget(word, 0, Qt::AlignVCenter | Qt::AlignLeft);

    auto* railLayout = new QVBoxLayout(m_rail);
    railLayout->setContentsMargins(0, 12, 0, 12);
    railLayout->setSpacing(4);
    railLayout->addWidget(new WorkspaceTile(m_rail), 0, Qt::AlignHCenter);
    auto* name = new QLabel(QStringLiteral("Vennick"), m_rail);
    name->setFont(textFont(11, QFont::Bold));
    name->setStyleSheet(QStringLiteral("color: #FFFFFF;"));
    railLayout->addWidget(name, 0, Qt::AlignHCenter);
    railLayout->addStretch(1);

    connect(&appSidebarWidth(), &SidebarWidthController::changed, this, &WorkspaceScreen::layoutPanes);
}

void WorkspaceScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPanes();
}

void WorkspaceScreen::layoutPanes()
{
    SidebarWidthController& widths = appSidebarWidth();
    widths.setViewport(static_cast<double>(width() - kRailWidth));
    const int sidebar = static_cast<int>(std::lround(widths.width()));
    const int bodyHeight = std::max(0, height() - kTopBarHeight);
    m_topBar->setGeometry(0, 0, width(), kTopBarHeight);
    m_rail->setGeometry(0, kTopBarHeight, kRailWidth, bodyHeight);
    m_sidebar->setGeometry(kRailWidth, kTopBarHeight, sidebar, bodyHeight);
    const int primaryX = kRailWidth + sidebar;
    m_primary->setGeometry(primaryX, kTopBarHeight, std::max(0, width() - primaryX), bodyHeight);
}

} // namespace ostrel
