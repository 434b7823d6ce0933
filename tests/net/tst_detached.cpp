// startDetached: a task nobody awaits hands its failure to the callback, never to the event loop.

#include "support/http_stub.h"

#include "api_error.h"
#include "app.h"
#include "detached.h"
#include "json_read.h"
#include "kavro_api.h"
#include "support/test_main.h"
#include "user.h"

#include <QTest>

#include <optional>

using namespace ostrel;

using ostrel::test::HttpStub;
using ostrel::test::StubRequest;

class TestDetached : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_stub.listen());
        m_stub.on("GET", "/kavro/sidebar-sort", HttpStub::json(R"({"mode":"unread"})"));
        m_stub.on("POST", "/kavro/read-all", HttpStub::json(409, R"({"error":"busy"})"));
        m_stub.on("GET", "/kavro/users", HttpStub::json(R"({"users":"nope"})"));
    }

    void failuresReachTheCallback()
    {
        KavroApi api(m_stub.baseUrl());
        std::optional<ApiError> refused;
        int decodeFailures = 0;
        int successFailures = 0;
        QString mode;
        const auto loadMode = [&]() -> QCoro::Task<> { mode = co_await api.sidebarSort(); };

        startDetached(api.markAllRead(), [&](std::exception_ptr e) { refused = apiErrorOf(e); });
        startDetached(api.roster(), [&](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const DecodeError&) {
                ++decodeFailures;
            }
        });
        startDetached(loadMode(), [&](std::exception_ptr) { ++successFailures; });
        startDetached(api.markAllRead()); // no callback: the failure is simply dropped

        QTRY_VERIFY(refused.has_value());
        QCOMPARE(refused->code(), QStringLiteral("busy"));
        QTRY_COMPARE(decodeFailures, 1);
        QTRY_COMPARE(mode, QStringLiteral("unread"));
        QCOMPARE(successFailures, 0);
    }

    // A failure nobody hears of leaves one debug line on the network layer's category naming the
    // error code; the request's address and the token stay out of it.
    void droppedFailureLogsItsCodeOnly()
    {
        static QStringList lines;
        lines.clear();
        const auto previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                if (type == QtDebugMsg && QByteArrayView(context.category) == "ostrel.net")
                    lines.append(text);
            });
        KavroApi api(m_stub.baseUrl());
        api.setToken(QStringLiteral("secret-token"));
        startDetached(api.markAllRead());
        QTRY_COMPARE(lines.size(), 1);
        qInstallMessageHandler(previous);
        QVERIFY2(lines.first().contains(u"ApiError(409, busy)"), qPrintable(lines.first()));
        QVERIFY(!lines.first().contains(m_stub.baseUrl()));
        QVERIFY(!lines.first().contains(u"secret-token"));
    }

    void callbackSkippedOnceContextIsGone()
    {
        KavroApi api(m_stub.baseUrl());
        auto* view = new QObject;
        bool called = false;
        const qsizetype before = m_stub.requests().size();
        startDetached(view, api.markAllRead(), [&](std::exception_ptr) { called = true; });
        delete view;
        QTRY_COMPARE(m_stub.requests().size(), before + 1);

        // A second failing task with a living context proves the answers have been delivered.
        QObject alive;
        bool aliveCalled = false;
        startDetached(&alive, api.markAllRead(), [&](std::exception_ptr) { aliveCalled = true; });
        QTRY_VERIFY(aliveCalled);
        QVERIFY(!called);
    }

    void throwingCallbackStaysContained()
    {
        KavroApi api(m_stub.baseUrl());
        bool reached = false;
        startDetached(api.markAllRead(), [&](std::exception_ptr) {
            reached = true;
            throw std::runtime_error("handler failed too");
        });
        QTRY_VERIFY(reached);
    }

    // A client destroyed with a call in flight ends the call there and then as cancelled: the waiting
    // coroutine and every caller above it finish instead of staying suspended in memory for good.
    void clientDestroyedMidCall()
    {
        m_stub.on("GET", "/kavro/apps", ostrel::test::StubResponse::never());
        auto* api = new KavroApi(m_stub.baseUrl());
        bool completed = false;
        std::optional<QNetworkReply::NetworkError> failure;
        const auto loadApps = [&]() -> QCoro::Task<> {
            co_await api->apps();
            completed = true;
        };
        startDetached(loadApps(), [&](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const TransportError& transport) {
                failure = transport.error();
            } catch (...) {
            }
        });
        const qsizetype before = m_stub.requests().size();
        QTRY_COMPARE(m_stub.requests().size(), before + 1);
        delete api;
        QVERIFY(!completed);
        QCOMPARE(failure, std::optional(QNetworkReply::OperationCanceledError));
    }

private:
    HttpStub m_stub;
};

OSTREL_TEST_MAIN(TestDetached)
#include "tst_detached.moc"
