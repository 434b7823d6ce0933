// Text reads in every palette: light with either workspace theme, and dark. Each main surface is
// opened and the text on it (rows, headers, message parts, the composer, dialogs) is sampled from
// the window's own pixels against the background it is drawn on.

#include "app_controllers.h"
#include "app_state.h"
#include "common/element_keys.h"
#include "common/elided_label.h"
#include "common/row_list_view.h"
#include "composer/composer.h"
#include "composer/composer_field.h"
#include "conversation/thread_panel.h"
#include "detached.h"
#include "dialogs/display_name_prompt.h"
#include "dialogs/preferences_dialog.h"
#include "dialogs/shortcuts_help_dialog.h"
#include "dialogs/status_dialog.h"
#include "navigation/activity_view.h"
#include "navigation/search_panel.h"
#include "shell/nav_tab_strip.h"
#include "shell/top_bar.h"
#include "shell/workspace_rail.h"
#include "sidebar/sidebar_list.h"
#include "sidebar/sidebar_view.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace ostrel;
using namespace ostrel::test;

// The columns in textReads_data hold these enums, and QTest stores cells by metatype. The
// declarations must stand at global scope, ahead of their first use as a column type.
Q_DECLARE_METATYPE(OstrelMode)
Q_DECLARE_METATYPE(OstrelWorkspaceTheme)

namespace {

// General (C1), one message for each kind of text, the authors alternating so that each row shows
// its author and time: a thread root, a mention, a link, inline code, a quote and a code block
// (that one in an ordinary literal: the meta-object compiler loses its way in a raw one holding
// backslashes).
const QByteArray kGeneralHistory =
    R"({"has_more":false,"messages":[
    {"ts":"100.000001","user":"u2","text":"plain words for <@u1>","reply_count":1,"reply_users":["u3"]},
    {"ts":"100.000002","user":"u3","text":"<@u2>"},
    {"ts":"100.000003","user":"u2","text":"<https://example.com|the docs>"},
    {"ts":"100.000004","user":"u3","text":"`run make`"},
    {"ts":"100.000005","user":"u2","text":"> quoted words"},)"
    "{\"ts\":\"100.000006\",\"user\":\"u3\",\"text\":\"```sh\\nmake all\\n# and a comment\\n```\"}]}";

// The answer repeats the root message before its reply. open() waits for 100.000010, the reply,
// before it samples the thread panel.
const QByteArray kReplies = R"({"messages":[
    {"ts":"100.000001","user":"u2","text":"plain words for <@u1>","reply_count":1,"reply_users":["u3"]},
    {"ts":"100.000010","user":"u3","thread_ts":"100.000001","text":"a reply to read"}]})";

// The hit's ts forms the key that open() waits for, so the two must change together.
const QByteArray kSearchAnswer = R"({"messages":[{"channel":"C1","channel_name":"general","ts":"100.000001",
    "user":"u2","headline":"<mark>plain</mark> words","is_private":false}],"filters":{"terms":[]}})";

} // namespace

// Every table row pairs one surface with one palette. textReads() sets the palette, loads the
// fixture's screen, and has open() bring up the surface and return rectangles with labels. It then
// takes one picture of m_window and lets judge() report on each rectangle. cleanup() tears
// everything down between rows, so no surface starts from another's leftovers.
class TstTextContrast : public QObject
{
    Q_OBJECT

    ScreenFixture m_fx;
    // The window the samples of a surface lie on: the screen, or a dialog of its own.
    QWidget* m_window = nullptr;
    // Held as a member because the dialog must outlive open(): textReads() takes its picture
    // afterwards.
    std::unique_ptr<QDialog> m_dialog;

    [[nodiscard]] WorkspaceScreen* screen() const { return m_fx.screen(); }

    // Only clicks the tab; the view may fill later, so callers wait for its rows themselves.
    void go(const char* tab) const
    {
        NavTabStrip* strip = screen()->findChild<WorkspaceRail*>()->strip();
        QTest::mouseClick(byKey<QAbstractButton>(strip, keys::navTab(QString::fromLatin1(tab))),
                          Qt::LeftButton);
    }

    // Waits for 100.000006, the last message in kGeneralHistory, so that the history is laid out
    // before anything is measured. Returns null on timeout. The list is looked up again on each
    // turn because it may not exist at first.
    [[nodiscard]] MessageList* conversation() const
    {
        MessageList* list = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            list = screen()->findChild<MessagePane*>()->list();
            return list && !list->elementRect(QStringLiteral("msg-100.000006")).isNull();
        });
        return shown ? list : nullptr;
    }

    // Opens `surface` and names the text to read on it; empty when it did not show its content.
    QList<Sample> open(const QString& surface)
    {
        // The default for every surface inside the screen; the dialog branch replaces it once its
        // own window is exposed.
        m_window = screen();
        if (surface == u"sidebar") {
            // Selecting C1 first gives the "selected row" sample a row that really is drawn as
            // selected.
            if (!finish(m_fx.state()->select(QStringLiteral("C1"))))
                return {};
            SidebarList* list = screen()->findChild<SidebarView*>()->list();
            // The name of each row, right of its icon and left of any badge.
            const auto name = [&](const char* label, const char* id) {
                const QRect row = list->elementRect(keys::conv(QString::fromLatin1(id)));
                // Trims 40 pixels on the left and 56 on the right: a row 240 wide leaves a strip
                // of 144 that should hold only the name.
                return Sample{QString::fromLatin1(label), inWindow(list, row.adjusted(40, 2, -56, -2))};
            };
            // A muted row is dimmed on purpose, as a whole, and is not read here.
            QList<Sample> samples{name("selected row", "C1"), name("unread row", "C2"),
                                  name("read row", "G1"), name("starred direct message", "D1")};
            // The section titles, right of their arrow.
            for (const SidebarElement& e : list->elements()) {
                // Titles are found by key suffix, so the test need not list which sections the
                // sidebar has.
                if (e.key.endsWith(u"-section"))
                    samples.append(
                        {e.key, inWindow(list, list->elementRect(e.key).adjusted(24, 2, -32, -2))});
            }
            // Four named rows plus at least two section titles make six; fewer means the sidebar
            // has not shown its sections.
            return samples.size() >= 6 ? samples : QList<Sample>{};
        }
        if (surface == u"conversation") {
            MessageList* list = conversation();
            if (!list)
                return {};
            // For elements whose own rectangle can be sampled as it is; text that needs trimming
            // gets its rectangle worked out by hand below.
            const auto at = [&](const char* label, const QString& key,
                                Sample::Kind kind = Sample::Kind::text) {
                return Sample{QString::fromLatin1(label), inWindow(list->viewport(), list->elementRect(key)),
                              kind};
            };
            // The header is searched by text, since it may hold other elided labels. If several
            // contain "general", the last one wins.
            QLabel* title = nullptr;
            for (auto* label : byKey(screen(), keys::conversationHeader)->findChildren<ElidedLabel*>()) {
                if (label->text().contains(u"general"))
                    title = label;
            }
            if (!title)
                return {};
            // The line under the author: the mention alone.
            const QRect name = list->elementRect(QStringLiteral("msg-100.000002/author-name"));
            const QRect mentionRow = list->elementRect(QStringLiteral("msg-100.000002"));
            // The strip runs from just under the author name to just above the row's end. With the
            // name ending at 30 and the row at 60, it starts at 32 and is 26 high, so it covers 32
            // to 57.
            const QRect mention(name.left(), name.bottom() + 2, 200, mentionRow.bottom() - name.bottom() - 4);
            // Inside the code box: its language tag, the code and the comment, each a line of its own.
            const QRect codeLines =
                list->elementRect(QStringLiteral("msg-100.000006/code-block")).adjusted(4, 4, -4, -4);
            // The quoted text right of its bar.
            const QRect quote =
                list->elementRect(QStringLiteral("msg-100.000005/blockquote")).adjusted(14, 0, 0, 0);
            // The 3 for the code block stands for the tag `sh`, the line `make all` and the
            // comment, so a change to that message in kGeneralHistory may need a new count.
            QList<Sample> samples{
                {QStringLiteral("title"), inWindow(title)},
                at("author", QStringLiteral("msg-100.000001/author-name")),
                at("time", QStringLiteral("msg-100.000001/message-time")),
                {QStringLiteral("mention"), inWindow(list->viewport(), mention)},
                at("link", QStringLiteral("msg-100.000003/link-0")),
                {QStringLiteral("quote"), inWindow(list->viewport(), quote)},
                at("code block", QStringLiteral("msg-100.000006/code-block"), Sample::Kind::codeBox),
                {QStringLiteral("code block lines"), inWindow(list->viewport(), codeLines),
                 Sample::Kind::lines, 3},
            };
            // The body and the reply count under it, right of the avatar and below the author line (the
            // day's date sits above that line on the first message of a day).
            QRect root = list->elementRect(QStringLiteral("msg-100.000001")).adjusted(60, 0, -40, 0);
            // setTop() moves only the upper edge and keeps the bottom, which leaves two lines: the
            // body and the reply count.
            root.setTop(list->elementRect(QStringLiteral("msg-100.000001/author-name")).bottom() + 1);
            samples.append({QStringLiteral("body and replies"), inWindow(list->viewport(), root),
                            Sample::Kind::lines, 2});
            // This is the message right of the avatar, author line included, rather than the
            // code's own box.
            const QRect code = list->elementRect(QStringLiteral("msg-100.000004")).adjusted(60, 0, 0, 0);
            samples.append(
                {QStringLiteral("inline code"), inWindow(list->viewport(), code), Sample::Kind::codeBox});
            return samples;
        }
        // Both surfaces sample the same field. Left empty it shows the placeholder; after typing,
        // the same place shows ink in the text colour.
        if (surface == u"composer placeholder" || surface == u"composer text") {
            if (!conversation())
                return {};
            Composer* composer = screen()->findChild<MessagePane*>()->findChild<Composer*>();
            ComposerField* field = composer->field();
            if (surface == u"composer text") {
                field->setFocus();
                QTest::keyClicks(field, QStringLiteral("hello there"));
            }
            return {
                {surface, inWindow(field->viewport(), field->viewport()->rect().adjusted(0, 0, -200, 0))}};
        }
        if (surface == u"thread panel") {
            if (!conversation())
                return {};
            // The task is not awaited; the loop below watches for its effect instead, looking up
            // the panel anew each turn because it may not exist yet.
            startDetached(m_fx.state()->openThread(QStringLiteral("100.000001")));
            ThreadPanel* panel = nullptr;
            if (!QTest::qWaitFor([&] {
                    panel = screen()->findChild<ThreadPanel*>();
                    return panel && panel->isVisible() &&
                           !panel->list()->elementRect(QStringLiteral("msg-100.000010")).isNull();
                }))
                return {};
            MessageList* list = panel->list();
            ComposerField* hint = panel->composer()->field();
            // The placeholder is drawn only in an empty field, so typed text or a missing hint
            // would make that sample read something else.
            if (!hint->toPlainText().isEmpty() || hint->placeholderText().isEmpty())
                return {};
            const QRect reply = list->elementRect(QStringLiteral("msg-100.000010")).adjusted(60, 0, -20, 0);
            return {
                {QStringLiteral("reply"), inWindow(list->viewport(), reply), Sample::Kind::lines, 2},
                {QStringLiteral("reply author"),
                 inWindow(list->viewport(), list->elementRect(QStringLiteral("msg-100.000010/author-name")))},
                {QStringLiteral("reply box placeholder"),
                 inWindow(hint->viewport(), hint->viewport()->rect().adjusted(0, 0, -200, 0))}};
        }
        if (surface == u"threads") {
            go("threads");
            auto* list = byKey<RowListView>(screen(), keys::threadsList);
            // The list can be found while another tab is showing, so visibility is checked along
            // with the rows.
            if (!QTest::qWaitFor([&] { return list->isVisible() && list->rowCount() >= 1; }))
                return {};
            namespace m = metrics::threads;
            // The left edge is summed from the threads metrics, so it follows a change of inset,
            // avatar size or gap. The last pixel row is left out at the bottom.
            const QRect row = list->rowRect(0).adjusted(m::rowInset + m::avatar + m::columnGap, 0, -80, -1);
            return {{QStringLiteral("thread row"), inWindow(list->viewport(), row), Sample::Kind::lines, 3}};
        }
        if (surface == u"activity") {
            go("activity");
            auto* list = byKey<ActivityView>(screen(), keys::activityView)->list();
            // Row 1 is sampled, hence at least two rows.
            if (!QTest::qWaitFor([&] { return list->isVisible() && list->rowCount() >= 2; }))
                return {};
            namespace m = metrics::threads;
            // Activity rows have a kind icon before the avatar, so the text starts one icon and
            // one gap further right than in the threads list.
            const QRect row = list->rowRect(1).adjusted(
                m::rowInset + m::kindIcon + m::columnGap + m::avatar + m::columnGap, 0, -80, -1);
            return {
                {QStringLiteral("activity row"), inWindow(list->viewport(), row), Sample::Kind::lines, 2}};
        }
        if (surface == u"search") {
            QLineEdit* field = screen()->findChild<TopBar*>()->searchField();
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("plain"));
            QTest::keyClick(field, Qt::Key_Return);
            // findByKey returns null until the answer is in, which keeps the wait going; the
            // lookups after it can count on the hit being there.
            if (!QTest::qWaitFor([&] { return findByKey(screen(), keys::searchHit("100.000001")); }))
                return {};
            auto* panel = byKey<SearchPanel>(screen(), keys::searchPanel);
            QWidget* hit = byKey(panel, keys::searchHit("100.000001"));
            return {
                {QStringLiteral("title"), inWindow(byKey(panel, keys::searchTitle))},
                {QStringLiteral("headline"), inWindow(byKey(hit, keys::searchHitHeadline("100.000001")))}};
        }
        // Nothing is typed here, and the screen is new for each row, so the field is still empty
        // and shows its placeholder.
        if (surface == u"top bar") {
            // The search field's placeholder on the brand bar.
            QLineEdit* field = screen()->findChild<TopBar*>()->searchField();
            return {{QStringLiteral("search placeholder"),
                     inWindow(field, field->rect().adjusted(28, 4, -28, -4))}};
        }
        // Any name ending in "dialog" lands here, and one without a branch of its own opens the
        // shortcuts help. A new dialog therefore needs a branch before the final else, or its row
        // would test the wrong window.
        if (surface.endsWith(u"dialog")) {
            if (surface == u"preferences dialog")
                m_dialog = std::make_unique<PreferencesDialog>(m_fx.state());
            else if (surface == u"status dialog")
                m_dialog = std::make_unique<StatusDialog>(m_fx.state());
            else if (surface == u"display name dialog")
                m_dialog = std::make_unique<DisplayNamePrompt>(QString());
            else
                m_dialog = std::make_unique<ShortcutsHelpDialog>();
            // Labels that do not lie wholly inside the dialog are skipped below, so the generous
            // height brings more of them into the test.
            m_dialog->resize(520, 900);
            m_dialog->show();
            if (!QTest::qWaitForWindowExposed(m_dialog.get()))
                return {};
            m_window = m_dialog.get();
            // Every title, line of text, section label and icon in view.
            QList<Sample> samples;
            for (QLabel* label : m_dialog->findChildren<QLabel*>()) {
                const QRect r = inWindow(label);
                // A colour emoji is a picture, not ink.
                const bool emoji = !label->text().isEmpty() &&
                                   QChar::category(label->text().toUcs4().front()) == QChar::Symbol_Other;
                // The emoji check takes the first whole code point, because most emoji are
                // surrogate pairs in a QString: U+1F4AC is stored as D83D DCAC, and the first half
                // alone has the category of a surrogate, not of a symbol.
                if (label->isVisible() && !label->text().isEmpty() && !emoji &&
                    m_dialog->rect().contains(r)) {
                    // Icon font glyphs sit in the private use area and would be unreadable in a
                    // failure message, so they are reported as "icon".
                    const bool glyph = label->text().front().category() == QChar::Other_PrivateUse;
                    samples.append(
                        {glyph ? QStringLiteral("icon") : QStringLiteral("\"%1\"").arg(label->text()), r});
                }
            }
            // And the hint of every empty field.
            for (QLineEdit* field : m_dialog->findChildren<QLineEdit*>()) {
                if (field->isVisible() && field->text().isEmpty() && !field->placeholderText().isEmpty())
                    samples.append(
                        {field->placeholderText(), inWindow(field, field->rect().adjusted(4, 4, -4, -4))});
            }
            // A dialog with fewer than two readable texts counts as not shown, which fails the row
            // instead of passing it on next to nothing.
            return samples.size() >= 2 ? samples : QList<Sample>{};
        }
        // A misspelt surface name ends here, and textReads() fails on the empty list.
        return {};
    }

private slots:
    void initTestCase() { m_fx.installDevice(); }
    // QTest runs this after every row, failed ones included. The dialog goes first because some
    // dialogs were handed the fixture's state, which must still exist while they are destroyed.
    // The mode is put back because appTheme() is shared by the whole process.
    void cleanup()
    {
        m_dialog.reset();
        m_fx.close();
        appTheme().setMode(OstrelMode::aubergineDark);
    }

    void textReads_data();
    void textReads();
};

void TstTextContrast::textReads_data()
{
    QTest::addColumn<QString>("surface");
    QTest::addColumn<OstrelMode>("mode");
    QTest::addColumn<OstrelWorkspaceTheme>("theme");
    // Mode and workspace theme together make a palette. Both light ones use the mode aubergineDark
    // and differ only in theme.
    const struct
    {
        const char* name;
        OstrelMode mode;
        OstrelWorkspaceTheme theme;
    } palettes[] = {
        {"light", OstrelMode::aubergineDark, OstrelWorkspaceTheme::aubergine},
        {"aubergine light", OstrelMode::aubergineDark, OstrelWorkspaceTheme::aubergineLight},
        {"dark", OstrelMode::dark, OstrelWorkspaceTheme::aubergine},
    };
    for (const char* surface :
         {"sidebar", "conversation", "composer placeholder", "composer text", "thread panel", "threads",
          "activity", "search", "top bar", "preferences dialog", "shortcuts dialog", "status dialog",
          "display name dialog"}) {
        // 13 surfaces times 3 palettes give 39 rows, named like "sidebar, dark", so a single
        // combination can be run by name.
        for (const auto& p : palettes) {
            QTest::addRow("%s, %s", surface, p.name) << QString::fromLatin1(surface) << p.mode << p.theme;
        }
    }
}

void TstTextContrast::textReads()
{
    QFETCH(QString, surface);
    QFETCH(OstrelMode, mode);
    QFETCH(OstrelWorkspaceTheme, theme);
    // The key is switched before the theme is set, so that the theme goes to this user and
    // workspace. All of it comes before open(), so the screen is built in the palette under test.
    appWorkspaceTheme().switchTo(ThemeKey{QStringLiteral("u1"), QStringLiteral("T1")});
    appWorkspaceTheme().setTheme(theme);
    appTheme().setMode(mode);
    QVERIFY(m_fx.open([](HttpStub& stub) {
        stub.on("GET", "/kavro/conversations/C1/history", HttpStub::json(kGeneralHistory));
        stub.on("GET", "/kavro/conversations/C1/replies", HttpStub::json(kReplies));
        stub.on("GET", "/kavro/search", HttpStub::json(kSearchAnswer));
    }));
    const QList<Sample> samples = open(surface);
    // Without this check an empty list would skip the loop below and the row would pass with
    // nothing read.
    QVERIFY2(!samples.isEmpty(), "the surface did not show its content");

    // One picture serves all samples, so it is taken only after open() has finished typing,
    // scrolling or showing anything.
    const QImage image = picture(m_window);
    QStringList faults;
    for (const Sample& s : samples) {
        // An empty string means the sample reads well. Faults are gathered instead of stopping at
        // the first, so one run names each unreadable text on the surface.
        const QString fault = judge(image, s, OstrelTheme::of(m_window).surface);
        if (!fault.isEmpty())
            faults.append(fault);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

OSTREL_GUI_TEST_MAIN(TstTextContrast)
#include "tst_text_contrast.moc"
