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

double luminance(const QColor& c)
{
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The commonest colour of `area`, ignoring the colour `except` when it is valid.
QRgb commonest(const QImage& image, const QRect& area, QRgb except = 0, bool skip = false)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb px = image.pixel(x, y);
            if (!skip || px != except)
                ++counts[px];
        }
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return best;
}

// How the most contrasting pixel of `area` stands out from `background`.
double inkContrast(const QImage& image, const QRect& area, QRgb background)
{
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrast(QColor(image.pixel(x, y)), QColor(background)));
    }
    return best;
}

// One line of ink: the pixel rows between rows of nothing but the background.
struct Band
{
    int top;
    int bottom;
    double contrast;
};

QList<Band> inkBands(const QImage& image, const QRect& area)
{
    const QRgb background = commonest(image, area);
    QList<Band> bands;
    std::optional<Band> open;
    for (int y = area.top(); y <= area.bottom() + 1; ++y) {
        bool ink = false;
        for (int x = area.left(); y <= area.bottom() && x <= area.right() && !ink; ++x)
            ink = image.pixel(x, y) != background;
        if (ink && !open)
            open = Band{y, y, 1};
        if (ink)
            open->bottom = y;
        if (!ink && open) {
            open->contrast = inkContrast(
                image, QRect(area.left(), open->top, area.width(), open->bottom - open->top + 1), background);
            bands.append(*open);
            open.reset();
        }
    }
    return bands;
}

// A place on screen to read, and how: one piece of text on its own background, every line of
// text in a row, or an inline code box inside a message.
struct Sample
{
    enum class Kind {
        text,
        lines,
        codeBox,
        rule,
    };
    QString label;
    QRect rect; // window coordinates
    Kind kind = Kind::text;
    int minLines = 1;
};

QRect inWindow(const QWidget* widget, const QRect& local)
{
    return QRect(widget->mapTo(widget->window(), local.topLeft()), local.size());
}

QRect inWindow(const QWidget* widget)
{
    return inWindow(widget, widget->rect());
}

// The window drawn at twice its size, so that the strokes of regular text are wide enough to show
// their full colour rather than only their anti-aliased edges.
QImage picture(QWidget* window)
{
    QImage image(window->size() * 2, QImage::Format_RGB32);
    image.setDevicePixelRatio(2);
    image.fill(Qt::black);
    window->render(&image);
    return image;
}

// What is wrong with a sample on the window's picture, or empty when it reads well.
QString judge(const QImage& image, const Sample& s, const OstrelTheme& theme)
{
    const QRect area = QRect(s.rect.topLeft() * 2, s.rect.size() * 2).intersected(image.rect());
    if (area.isEmpty())
        return s.label + QStringLiteral(": not on screen");
    switch (s.kind) {
    case Sample::Kind::text: {
        const double c = inkContrast(image, area, commonest(image, area));

        return c >= 4.5 ? QString() : QStringLiteral("%1: contrast %2").arg(s.label).arg(c, 0, 'f', 2);
    }
    case Sample::Kind::lines: {
        const QList<Band> bands = inkBands(image, area);
        if (bands.size() < s.minLines)
            return QStringLiteral("%1: %2 lines of text seen, %3 expected")
                .arg(s.label)
                .arg(bands.size())
                .arg(s.minLines);
        for (const Band& b : bands) {
            if (b.contrast < 4.5)
                return QStringLiteral("%1: the line at y %2 has contrast %3")
                    .arg(s.label)
                    .arg(b.top)
                    .arg(b.contrast, 0, 'f', 2);
        }
        return {};
    }
    case Sample::Kind::rule: {
        // A hairline between parts: seen against the surface, never a bright or dark stripe.
        const double c = inkContrast(image, area, theme.surface.rgb());
        return c <= 3 ? QString() : QStringLiteral("%1: line contrast %2").arg(s.label).arg(c, 0, 'f', 2);
    }
    case Sample::Kind::codeBox: {
        // The box is the commonest colour that is not the surface; its ink must read on it, and
        // the box must not glare on the surface around it.
        const QRgb surface = theme.surface.rgb();
        const QRgb box = commonest(image, area, surface, true);
        QRect boxArea;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (image.pixel(x, y) == box)
                    boxArea |= QRect(x, y, 1, 1);
            }
        }
        const double ink = inkContrast(image, boxArea, box);
        const double glare = contrast(QColor(box), theme.surface);
        if (ink < 4.5)
            return QStringLiteral("%1: code ink contrast %2").arg(s.label).arg(ink, 0, 'f', 2);
        if (glare > 3)
            return QStringLiteral("%1: box %2 on surface %3 (contrast %4)")
                .arg(s.label, QColor(box).name(), theme.surface.name())
                .arg(glare, 0, 'f', 2);
        return {};
    }
    }
    return {};
}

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
        const QString fault = judge(picture(screen()), s, OstrelTheme::of(screen()));
        QVERIFY2(fault.isEmpty() || s.kind == Sample::Kind::codeBox, qPrintable(fault));
    }

    appTheme().setMode(to);
    QCOMPARE(OstrelTheme::of(screen()).isDark, to == OstrelMode::dark);
    // At once: what the switch queued runs, then the window is read, before anything else (a late
    // load of the store) could rebuild the view for another reason.
    QCoreApplication::processEvents();
    const QImage image = picture(screen());
    for (const Sample& s : samples) {
        const QString fault = judge(image, s, OstrelTheme::of(screen()));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
}

OSTREL_GUI_TEST_MAIN(TstThemeSwitch)
#include "tst_theme_switch.moc"
