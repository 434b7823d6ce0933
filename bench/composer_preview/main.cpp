// A scratch window for looking at the composer (not part of the app): four composers over the stub
// workspace on the surface colour, showing live markup, the mention popup, the editing banner with
// suggested replies and the emoji picker, and an upload in progress. The palette follows
// OSTREL_THEME (e.g. "dark"); --xs narrows the primary view to its smallest class.
//
//   Xvfb :6 -screen 0 1400x900x24 &  DISPLAY=:6 OSTREL_THEME=dark composer_preview --width 700 &
//   import -display :6 -window root shot.png

#include "app_state.h"
#include "composer/composer.h"
#include "composer/composer_field.h"
#include "shell/primary_view_size_scope.h"
#include "spell_checker.h"
#include "support/stub_workspace.h"
#include "theme/fonts.h"
#include "theme/ostrel_theme.h"
#include "theme/theme_scope.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QNetworkProxy>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace ostrel;

namespace {

class Surface : public PrimaryViewSizeScope
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), OstrelTheme::of(this).surface);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    installAppFonts();
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    ThemeScope::instance().apply();

    QCommandLineParser args;
    args.addOption({"width", "window width", "px", "700"});
    args.addOption({"xs", "the primary view's smallest size class"});
    args.process(app);

    QTemporaryDir words;
    SpellChecker spelling(SpellChecker::systemDictionaryDirs(), QStringLiteral("en_US"),
                          words.filePath(QStringLiteral("words.txt")));
    test::StubWorkspace ws;
    ws.stub.on("GET", "/kavro/conversations/C1/history", test::HttpStub::json(R"({"messages":[
        {"ts":"100.000002","user":"u1","text":"the plan is *ready*"}],"has_more":false})"));
    ws.stub.on("POST", "/kavro/ai/replies", test::HttpStub::json(R"({"replies":["Sounds good","On it"]})"));
    ws.stub.on("POST", "/kavro/conversations/C1/files", test::StubResponse::never());
    if (!ws.start())
        return 1;
    ws.state->setSpellChecker(&spelling);

    auto* window = new Surface;
    window->setSize(args.isSet("xs") ? PrimaryViewSize::xs : PrimaryViewSize::large);
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(12);
    QList<Composer*> composers;
    for (int i = 0; i < 4; ++i) {
        auto* c = new Composer(ws.state.get(), QStringLiteral("C1"),
                               i == 3 ? QStringLiteral("100.000002") : QString(), window);
        column->addWidget(c);
        composers << c;
    }
    column->addStretch(1);
    window->resize(args.value("width").toInt(), 880);
    window->show();

    composers[0]->field()->setPlainText(QStringLiteral(
        "Say *bold* and _italic_ and ~gone~ with `x*y` code, a mispelt wrod,\nsnake_case_name and "
        "<https://a.example/x_y_z> #fff"));
    QTest::keyClicks(composers[1]->field(), QStringLiteral("ping @"));
    composers[2]->recallForEdit(ws.state->messages().value(QStringLiteral("C1")).first());
    composers[2]->findChild<QAbstractButton*>(QStringLiteral("suggest-replies-button"))->click();
    composers[2]->findChild<QAbstractButton*>(QStringLiteral("emoji-button"))->click();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quarterly-report.pdf"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(1 << 20, 'x'));
    file.close();
    composers[3]->attachFile(QStringLiteral("C1"), QStringLiteral("100.000002"), path);
    composers[1]->focusField();
    return app.exec();
}
