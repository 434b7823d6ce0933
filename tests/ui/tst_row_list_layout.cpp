// The painted row list measures rows only as they come near the viewport when its host gives an
// estimate: a long list shows without measuring every row, the rows on screen have their true
// heights and follow each other without gaps, and bringing a far row into view or scrolling to the
// end shows it whole. The rows' message excerpts show the text as the timeline does, on at most
// two lines.

#include "common/row_list_view.h"
#include "content/message_content_layout.h"
#include "navigation/row_painting.h"
#include "support/test_main.h"
#include "theme/ostrel_theme.h"

#include <QJsonObject>

#include <QScrollBar>
#include <QTest>

using namespace ostrel;

namespace {

constexpr qsizetype kRows = 500;

// Rows of 20, 30 or 40 pixels, guessed at 20 each.
int trueHeight(qsizetype row)
{
    return 20 + int(row % 3) * 10;
}

} // namespace

class TstRowListLayout : public QObject
{
    Q_OBJECT

    RowListView* m_list = nullptr;
    int m_measures = 0;

    void fill(bool withEstimate)
    {
        RowListView::Delegate d;
        d.height = [this](qsizetype row, int) {
            ++m_measures;
            return trueHeight(row);
        };
        d.paint = [](QPainter&, qsizetype, const QRect&, bool) {};
        d.keys = [](qsizetype row) { return QStringList{QStringLiteral("row-%1").arg(row)}; };
        if (withEstimate)
            d.estimate = [](qsizetype, int) { return 20; };
        m_list->setRows(kRows, std::move(d));
    }

    // The rows meeting the viewport have their true heights and touch one another.
    void verifyShownRows()
    {
        const int height = m_list->viewport()->height();
        int shown = 0;
        for (qsizetype row = 0; row < kRows; ++row) {
            const QRect r = m_list->rowRect(row);
            if (r.bottom() < 0 || r.top() >= height)
                continue;
            ++shown;
            QCOMPARE(r.height(), trueHeight(row));
            if (row + 1 < kRows)
                QCOMPARE(m_list->rowRect(row + 1).top(), r.bottom() + 1);
        }
        QVERIFY(shown > 0);
    }

private slots:
    void init()
    {
        m_list = new RowListView;
        m_list->resize(300, 400);
        m_measures = 0;
    }
    void cleanup()
    {
        delete m_list;
        m_list = nullptr;
    }

    void measuresOnlyNearTheViewport()
    {
        fill(true);
        m_list->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_list));
        m_list->repaint();
        // Two screens of rows at most, of 500.
        QVERIFY2(m_list->measuredRows() <= 2 * 400 / 20 + 1,
                 qPrintable(QString::number(m_list->measuredRows())));
        QVERIFY(m_list->paintedRows() > 0);
        verifyShownRows();

        // A far row brought into view is whole and true, and so are its neighbours on screen.
        m_list->ensureRowVisible(420);
        const QRect far = m_list->rowRect(420);
        QCOMPARE(far.height(), trueHeight(420));
        QVERIFY(far.top() >= 0 && far.bottom() < m_list->viewport()->height());
        QCOMPARE(m_list->elementAt(far.center()), QStringLiteral("row-420"));
        verifyShownRows();
        QVERIFY(m_list->measuredRows() < kRows / 2);

        // Dragging to the end shows the last row, measured.
        QScrollBar* bar = m_list->verticalScrollBar();
        bar->setValue(bar->maximum());
        m_list->repaint();
        verifyShownRows();
        const QRect last = m_list->rowRect(kRows - 1);
        QVERIFY(last.top() < m_list->viewport()->height());
        QCOMPARE(last.height(), trueHeight(kRows - 1));
    }

    void excerpts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("lines");
        QTest::newRow("mentions by name, markup as styles, shortcodes as emoji")
            << "hi <@6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f> *ship* it <!here> :+1:" << 600
            << QStringLiteral("hi @Annie ship it @here 👍") << 1;
        QTest::newRow("markup-like text stays text")
            << "<b>not bold</b> & <i>x</i>" << 600 << QStringLiteral("<b>not bold</b> & <i>x</i>") << 1;
        QTest::newRow("a quote and a list run on")
            << "> quoted\n- one\n- two" << 600 << QStringLiteral("quoted one two") << 1;
        // Cut to two lines (the layout keeps the whole text for another width).
        QTest::newRow("long text: two lines at most")
            << QString("word ").repeated(80).trimmed() << 200 << QString() << 2;
    }

    void excerpts()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, shown);
        QFETCH(int, lines);
        ContentContext context;
        context.theme = &OstrelTheme::forPalette(OstrelPalette::aubergineLight);
        context.roster = Roster(
            {User::fromJson({{"id", "6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f"}, {"display_name", "Annie"}})});
        RowExcerpts excerpts;
        excerpts.setContext(context, 1);
        const MessageContentLayout& layout = excerpts.layout(QStringLiteral("row"), text, false, width);
        QCOMPARE(qRound(layout.height()), qRound(lines * excerpts.lineHeight()));
        if (!shown.isEmpty())
            QCOMPARE(layout.shownText(), shown);
    }

    void withoutEstimateMeasuresEveryRow()
    {
        fill(false);
        QCOMPARE(m_list->measuredRows(), kRows);
        QCOMPARE(m_measures, int(kRows));
        QCOMPARE(m_list->rowRect(kRows - 1).bottom() + m_list->verticalScrollBar()->value() + 1,
                 int((kRows / 3) * (20 + 30 + 40) + 20 + 30)); // 166 full cycles, then rows of 20 and 30
    }
};

OSTREL_GUI_TEST_MAIN(TstRowListLayout)
#include "tst_row_list_layout.moc"
