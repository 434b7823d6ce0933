// A colour-mode switch reaches every view at once: with a view open, the mode changes from light
// to dark or back, and the text the member reads keeps a readable contrast against what it is
// drawn on, sampled from the window's own pixels.

#include "app_controllers.h"
#include "common/element_keys.h"
#include "common/row_list_view.h"
#include "navigation/activity_view.h"
#include "navigation/search_panel.h"
#include "navigation/threads_view.h"
#include "shell/nav_tab_strip.h"
#include "shell/top_bar.h"
#include "shell/workspace_rail.h"
#include "support/by_key.h"
#include "support/contrast_sampling.h"
#include "support/screen_fixture.h"
#include "support/test_main.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme_controller.h"
#include "timeline/message_list.h"
#include "timeline/message_pane.h"

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <functional>

using namespace ostrel;
using namespace ostrel::test;

Q_DECLARE_METATYPE(OstrelMode)

namespace {

// General (C1): ann's thread root mentioning me, my own message with ann's and my reaction of a
// name without a glyph (so the chip shows ":zz:" in text), and a message that is inline code only.
const QByteArray kGeneralHistory = R"({"has_more":false,"messages":[
    {"ts":"100.000001","user":"u2","text":"plan for <@u1> now","reply_count":2,"reply_users":["u2","u3"]},
    {"ts":"100.000002","user":"u1","text":"mine","reactions":[{"name":"zz","count":2,"users":["u1","u2"],
     "reacted":true}]},
    {"ts":"100.000003","user":"u3","text":"`run make`"}]})";

const QByteArray kSearchAnswer = R"({"messages":[{"channel":"C1","channel_name":"general","ts":"100.000001",
    "user":"u2","headline":"<mark>plan</mark> for now","is_private":false}],"filters":{"terms":[]}})";

} // namespace

class TstThemeSwitch : public QObject
{
    Q_OBJECT

    ScreenFixture m_fx;

    [[nodiscard]] WorkspaceScreen* screen() const { return m_fx.screen(); }

    void go(const char* tab) const
    {
        NavTabStrip* strip = screen()->findChild<WorkspaceRail*>()->strip();
        QTest::mouseClick(byKey<QAbstractButton>(strip, keys::navTab(QString::fromLatin1(tab))),
                          Qt::LeftButton);
    }

    // Opens `view` and names what to read in it.
    QList<Sample> open(const QString& view)
    {
        if (view == u"threads") {
            go("threads");
            auto* list = byKey<RowListView>(screen(), keys::threadsList);
            if (!QTest::qWaitFor([&] { return list->isVisible() && list->rowCount() >= 1; }))
                return {};
            // The text column right of the avatar: the author, the text and the reply count.
            namespace m = metrics::threads;
            const QRect row = list->rowRect(0).adjusted(m::rowInset + m::avatar + m::columnGap, 0, -80, -1);
            return {{QStringLiteral("thread row"), inWindow(list->viewport(), row), Sample::Kind::lines, 3}};
        }
        if (view == u"activity") {
            go("activity");
            auto* list = byKey<ActivityView>(screen(), keys::activityView)->list();
            if (!QTest::qWaitFor([&] { return list->isVisible() && list->rowCount() >= 2; }))
                return {};
            // The mention: its action line and the excerpt, right of the icon and the avatar.
            namespace m = metrics::threads;
            const QRect row = list->rowRect(1).adjusted(
                m::rowInset + m::kindIcon + m::columnGap + m::avatar + m::columnGap, 0, -80, -1);
            return {
                {QStringLiteral("activity row"), inWindow(list->viewport(), row), Sample::Kind::lines, 2}};
        }
        if (view == u"search") {
            QLineEdit* field = screen()->findChild<TopBar*>()->searchField();
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("plan"));
            QTest::keyClick(field, Qt::Key_Return);
            if (!QTest::qWaitFor([&] { return findByKey(screen(), keys::searchHit("100.000001")); }))
                return {};
            auto* panel = byKey<SearchPanel>(screen(), keys::searchPanel);
            QWidget* hit = byKey(panel, keys::searchHit("100.000001"));
            QList<Sample> samples{
                {QStringLiteral("title"), inWindow(byKey(panel, keys::searchTitle))},
                {QStringLiteral("messages tab"), inWindow(byKey(panel, keys::searchTab("messages")))},
                {QStringLiteral("headline"), inWindow(byKey(hit, keys::searchHitHeadline("100.000001")))},
            };
            for (QLabel* label : hit->findChildren<QLabel*>()) {
                if (label->text() == u"ann")
                    samples.append({QStringLiteral("author"), inWindow(label)});
            }
            return samples.size() == 4 ? samples : QList<Sample>{};
        }
        if (view == u"empty conversation") {
            if (!finish(m_fx.state()->select(QStringLiteral("C2"))))
                return {};
            QWidget* box = nullptr;
            if (!QTest::qWaitFor([&] {
                    box = findByKey(screen(), keys::messageListEmpty);
                    return box && box->isVisible();
                }))
                return {};
            // Under the picture: "No messages yet" and the hint.
            const QWidget* picture = box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0);
            const QRect texts(box->width() / 2 - 160, picture->geometry().bottom() + 4, 320, 60);
            return {{QStringLiteral("empty state"), inWindow(box, texts), Sample::Kind::lines, 2}};
        }
        if (view == u"about tab") {
            QTest::mouseClick(byKey<QAbstractButton>(screen(), keys::convTab("about")), Qt::LeftButton);
            QLabel* name = nullptr;
            if (!QTest::qWaitFor([&] {
                    name = findByKey<QLabel>(screen(), keys::channelDetailsName);
                    return name && name->isVisible();
                }))
                return {};
            // The channel's "#" left of its name, and the line under "Public channel".
            QWidget* inner = name->parentWidget();
            QRect icon;
            QRect rule;
            for (QWidget* w : inner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (qobject_cast<QLabel*>(w) && w->geometry().right() < name->x())
                    icon = inWindow(w);
                if (w->height() == 1)
                    rule = inWindow(w);
            }
            if (icon.isNull() || rule.isNull())
                return {};
            return {{QStringLiteral("channel icon"), icon},
                    {QStringLiteral("divider"), rule, Sample::Kind::rule}};
        }
        // The conversation: my own reaction chip and the inline code box.
        MessageList* list = nullptr;
        if (!QTest::qWaitFor([&] {
                list = screen()->findChild<MessagePane*>()->list();
                return list && !list->elementRect(QStringLiteral("msg-100.000003")).isNull() &&
                       !list->elementRect(QStringLiteral("msg-100.000002/reaction-zz")).isNull();
            }))
            return {};
        // A strip through the middle of the capsule, inside its border: the text and the fill only.
        const QRect capsule = list->elementRect(QStringLiteral("msg-100.000002/reaction-zz"));
        const QRect chip(capsule.left() + 4, capsule.center().y() - 4, capsule.width() - 8, 9);
        const QRect code = list->elementRect(QStringLiteral("msg-100.000003")).adjusted(60, 0, 0, 0);
        return {{QStringLiteral("own reaction chip"), inWindow(list->viewport(), chip)},
                {QStringLiteral("inline code"), inWindow(list->viewport(), code), Sample::Kind::codeBox}};
    }

private slots:
    void initTestCase() { m_fx.installDevice(); }
    void cleanup()
    {
        m_fx.close();
        appTheme().setMode(OstrelMode::aubergineDark);
    }

    void everyViewFollows_data();
    void everyViewFollows();
};

void TstThemeSwitch::everyViewFollows_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<OstrelMode>("from");
    QTest::addColumn<OstrelMode>("to");
    for (const char* view :
         {"threads", "activity", "search", "conversation", "empty conversation", "about tab"}) {
        QTest::addRow("%s, light to dark", view)
            << QString::fromLatin1(view) << OstrelMode::aubergineDark << OstrelMode::dark;
        QTest::addRow("%s, dark to light", view)
            << QString::fromLatin1(view) << OstrelMode::dark << OstrelMode::aubergineDark;
    }
}

void TstThemeSwitch::everyViewFollows()
{
    QFETCH(QString, view);
    QFETCH(OstrelMode, from);
    QFETCH(OstrelMode, to);
    appTheme().setMode(from);
    QVERIFY(m_fx.open([](HttpStub& stub) {
        stub.on("GET", "/kavro/conversations/C1/history", HttpStub::json(kGeneralHistory));
        stub.on("GET", "/kavro/search", HttpStub::json(kSearchAnswer));
    }));
    const QList<Sample> samples = open(view);
    QVERIFY2(!samples.isEmpty(), "the view did not show its content");
    // Before the switch the view reads well: the samples measure what they mean to.
    for (const Sample& s : samples) {
        const QString fault = judge(picture(screen()), s, OstrelTheme::of(screen()).surface);
        QVERIFY2(fault.isEmpty() || s.kind == Sample::Kind::codeBox, qPrintable(fault));
    }

    appTheme().setMode(to);
    QCOMPARE(OstrelTheme::of(screen()).isDark, to == OstrelMode::dark);
    // At once: what the switch queued runs, then the window is read, before anything else (a late
    // load of the store) could rebuild the view for another reason.
    QCoreApplication::processEvents();
    const QImage image = picture(screen());
    for (const Sample& s : samples) {
        const QString fault = judge(image, s, OstrelTheme::of(screen()).surface);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
}

OSTREL_GUI_TEST_MAIN(TstThemeSwitch)
#include "tst_theme_switch.moc"
