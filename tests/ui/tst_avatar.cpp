// Avatars: photos fetched once with the client's image headers and kept in memory, the initials
// tile without a client or after a failure (never asked for again), the old frame kept while a
// recycled avatar's new photo loads; the presence dot's two looks; the emoji picker.

#include "avatar_palette.h"
#include "common/avatar_photos.h"
#include "common/dm_avatar.h"
#include "common/element_keys.h"
#include "common/emoji_picker.h"
#include "common/kavro_avatar.h"
#include "common/presence_avatar.h"
#include "common/presence_dot.h"
#include "emoji_tone_setting.h"
#include "kavro_api.h"
#include "shell/current_api.h"
#include "support/by_key.h"
#include "support/http_stub.h"
#include "support/test_main.h"
#include "theme/ostrel_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace ostrel;
using ostrel::test::byKey;
using ostrel::test::findByKey;
using ostrel::test::HttpStub;
using ostrel::test::StubRequest;

namespace {

QByteArray png(const QColor& color, int px)
{
    QImage image(px, px, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QColor pixel(QWidget* widget, QPoint at)
{
    return widget->grab().toImage().pixelColor(at);
}

QList<QByteArray> paths(const HttpStub& stub)
{
    QList<QByteArray> out;
    for (const StubRequest& r : stub.requests())
        out << r.path();
    return out;
}

} // namespace

class TstAvatar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void withoutClientShowsTile();
    void photoFetchedOnceWithImageHeaders();
    void failedPhotoIsNotAskedForAgain_data();
    void failedPhotoIsNotAskedForAgain();
    void recycledAvatarKeepsOldFrameUntilNewPhoto();
    void presenceDot();
    void emojiPicker();
    void emojiPickerCategoriesAndTones();

private:
    HttpStub m_stub;
};

void TstAvatar::initTestCase()
{
    QVERIFY(m_stub.listen());
    m_stub.on("GET", "/kavro/users/U1/photo/72", HttpStub::raw(200, png(Qt::red, 72), "image/png"));
    m_stub.on("GET", "/kavro/users/U4/photo/72", HttpStub::raw(200, png(Qt::blue, 72), "image/png"));
    m_stub.on("GET", "/kavro/users/U2/photo/48", HttpStub::json(404, R"({"error":"not_found"})"));
    m_stub.on("GET", "/kavro/users/U3/photo/48", HttpStub::raw(200, "not an image", "image/png"));
    m_stub.on("GET", "/kavro/users/U5/photo/48", ostrel::test::StubResponse::drop());
}

void TstAvatar::withoutClientShowsTile()
{
    QVERIFY(!currentApi());
    KavroAvatar avatar(QStringLiteral("U1"), QStringLiteral("A"), 36);
    QVERIFY(!avatar.isShowingPhoto());
    QVERIFY(!AvatarPhotos::instance().mayHavePhoto(QStringLiteral("U1")));
    // The tile: the member's palette colour at the edge, white initials in the middle.
    QCOMPARE(pixel(&avatar, {3, 18}), QColor::fromRgba(avatarColor(u"U1")));
    QVERIFY(m_stub.requests().isEmpty());

    KavroApi* api = newCurrentApi(m_stub.baseUrl());
    api->setToken(QStringLiteral("tok"));
}

void TstAvatar::photoFetchedOnceWithImageHeaders()
{
    QSignalSpy ready(&AvatarPhotos::instance(), &AvatarPhotos::photoReady);
    KavroAvatar first(QStringLiteral("U1"), QStringLiteral("A"), 36);
    // Until the photo arrives the tile shows.
    QVERIFY(!first.isShowingPhoto());
    QCOMPARE(first.photoPx(), 72);
    QTRY_VERIFY(first.isShowingPhoto());
    QCOMPARE(ready.size(), 1);
    QCOMPARE(pixel(&first, {18, 18}), QColor(Qt::red));

    QCOMPARE(paths(m_stub), QList<QByteArray>{"/kavro/users/U1/photo/72"});
    QCOMPARE(m_stub.lastRequest().header("authorization"), QByteArray("Bearer tok"));

    // Another avatar of the same member and size shows the kept photo at once, without a request.
    KavroAvatar second(QStringLiteral("U1"), QStringLiteral("A"), 40);
    QVERIFY(second.isShowingPhoto());
    QCOMPARE(m_stub.requests().size(), 1);
}

void TstAvatar::failedPhotoIsNotAskedForAgain_data()
{
    QTest::addColumn<QString>("userId");
    QTest::newRow("404") << "U2";
    QTest::newRow("not an image") << "U3";
    QTest::newRow("connection dropped") << "U5";
}

void TstAvatar::failedPhotoIsNotAskedForAgain()
{
    QFETCH(QString, userId);
    m_stub.clearRequests();
    QSignalSpy failed(&AvatarPhotos::instance(), &AvatarPhotos::photoFailed);
    KavroAvatar avatar(userId, QStringLiteral("B"), 20);
    QVERIFY(failed.wait());
    QCOMPARE(failed.first().first().toString(), userId);
    QVERIFY(!avatar.isShowingPhoto());
    QVERIFY(AvatarPhotos::instance().hasNoPhoto(userId));
    QCOMPARE(pixel(&avatar, {2, 10}), QColor::fromRgba(avatarColor(userId)));
    const qsizetype asked = m_stub.requests().size();
    QVERIFY(asked >= 1);

    // Later avatars of that member, at any size, go straight to the tile.
    KavroAvatar again(userId, QStringLiteral("B"), 64);
    KavroAvatar same(userId, QStringLiteral("B"), 20);
    QTest::qWait(100); // proves no photo is asked for: a grace time in which a request would have arrived
    QVERIFY(!again.isShowingPhoto());
    QVERIFY(!same.isShowingPhoto());
    QCOMPARE(m_stub.requests().size(), asked);
}

void TstAvatar::recycledAvatarKeepsOldFrameUntilNewPhoto()
{
    KavroAvatar avatar(QStringLiteral("U1"), QStringLiteral("A"), 36);
    QVERIFY(avatar.isShowingPhoto()); // kept from the earlier test
    avatar.setMember(QStringLiteral("U4"), QStringLiteral("D"));
    QVERIFY(avatar.isShowingPhoto());
    QCOMPARE(pixel(&avatar, {18, 18}), QColor(Qt::red));
    QTRY_COMPARE(pixel(&avatar, {18, 18}), QColor(Qt::blue));

    // Moving to a member without a photo shows the tile at once.
    avatar.setMember(QStringLiteral("U2"), QStringLiteral("B"));
    QVERIFY(!avatar.isShowingPhoto());
}

void TstAvatar::presenceDot()
{
    const OstrelTheme& theme = OstrelTheme::of(nullptr);
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        paintPresenceDot(p, {10, 10}, true, theme.presenceAway);
        paintPresenceDot(p, {30, 10}, false, theme.presenceAway);
    }
    QCOMPARE(image.pixelColor(10, 10), QColor::fromRgba(kPresenceGreen));
    QCOMPARE(image.pixelColor(30, 10).alpha(), 0);                     // away: hollow
    QCOMPARE(image.pixelColor(30, 6).rgb(), theme.presenceAway.rgb()); // on the ring

    // Without a store nobody is active; an unknown member's avatar shows "?".
    // The names are written out: the dots and avatars carry the exact key texts the design gives.
    PresenceDot dot(nullptr, QStringLiteral("U7"));
    QCOMPARE(dot.objectName(), QStringLiteral("presence-U7-away"));
    QCOMPARE(dot.size(), QSize(9, 9));
    DMAvatar dm(nullptr, QStringLiteral("U7"));
    QCOMPARE(dm.avatar()->objectName(), QStringLiteral("dm-avatar-U7"));
    QCOMPARE(dm.avatar()->initials(), QStringLiteral("?"));
    PresenceAvatar qs(nullptr, QStringLiteral("U7"), Qt::black, true);
    QCOMPARE(qs.dot()->objectName(), QStringLiteral("qs-presence-U7-away"));
    // Highlighted: the away ring is white, inside a circle of the ring colour.
    const QImage holder = qs.dot()->grab().toImage();
    const QPoint c = qs.dot()->rect().center();
    QVERIFY2(qGray(holder.pixel(c.x(), c.y() - 4)) > 0xE0, "the ring is white"); // edges are antialiased
    QCOMPARE(holder.pixelColor(c.x(), c.y()), QColor(Qt::black));
    qs.setHighlighted(false);
    const QColor away = qs.dot()->grab().toImage().pixelColor(c.x(), c.y() - 4);
    QVERIFY(qAbs(away.red() - theme.presenceAway.red()) < 0x20);
}

namespace {
// The emoji tiles the picker's grid shows, in order.
QList<QAbstractButton*> tilesOf(const EmojiPicker& picker)
{
    return byKey<QWidget>(picker, keys::emojiGrid)->findChildren<QAbstractButton*>();
}
} // namespace

void TstAvatar::emojiPicker()
{
    QStringList picks;
    EmojiPicker picker([&picks](const QString& name) { picks << name; });
    QSignalSpy picked(&picker, &EmojiPicker::picked);
    QCOMPARE(picker.objectName(), QString(keys::emojiPicker));
    const QList<QAbstractButton*> buttons = tilesOf(picker);
    QCOMPARE(buttons.size(), 16);
    QCOMPARE(buttons.first()->objectName(), keys::emoji("thumbsup"));
    QCOMPARE(buttons.last()->objectName(), keys::emoji("bug"));

    auto* sparkles = byKey<QAbstractButton>(picker, keys::emoji("sparkles"));
    QVERIFY(sparkles);
    QCOMPARE(sparkles->toolTip(), QStringLiteral(":sparkles:"));
    picker.show();
    QTest::mouseClick(sparkles, Qt::LeftButton);
    QCOMPARE(picks, QStringList{"sparkles"});
    QCOMPARE(picked.size(), 1);
    // Wraps into rows: the ninth emoji sits under the first.
    QCOMPARE(buttons[8]->x(), buttons[0]->x());
    QVERIFY(buttons[8]->y() > buttons[0]->y());

    // Searching shows the shortcodes that match, aliases too, in place of the quick emoji; Enter
    // picks the first; an empty field brings the quick emoji back.
    auto* search = byKey<QLineEdit>(picker, keys::emojiSearch);
    QVERIFY(search);
    QTest::keyClicks(search, QStringLiteral("ramen"));
    QVERIFY(findByKey<QAbstractButton>(picker, keys::emoji("ramen")));
    QVERIFY(!findByKey<QAbstractButton>(picker, keys::emoji("thumbsup")));
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(picks.last(), QStringLiteral("ramen"));
    search->setText(QStringLiteral(":+1"));
    QCOMPARE(tilesOf(picker).value(0)->objectName(), keys::emoji("+1"));
    search->setText(QStringLiteral("nothing-is-called-this"));
    QVERIFY(tilesOf(picker).isEmpty());
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(picks.size(), 2);
    search->clear();
    QCOMPARE(tilesOf(picker).size(), 16);

    // The member's frequent emoji lead, unknown names left out, and the quick emoji do not repeat
    // their glyphs.
    picker.setFrequent({"ramen", "nope", "heart", "ramen", "+1"});
    QStringList shown;
    for (const QAbstractButton* b : tilesOf(picker))
        shown << b->objectName();
    QCOMPARE(shown.mid(0, 4), (QStringList{keys::emoji("ramen"), keys::emoji("heart"), keys::emoji("+1"),
                                           keys::emoji("joy")}));
    QCOMPARE(shown.size(), 17); // "+1" is the quick thumbsup
    QCOMPARE(shown.count(keys::emoji("heart")), 1);
}

void TstAvatar::emojiPickerCategoriesAndTones()
{
    appEmojiTone().setTone(SkinTone::none);
    QStringList picks;
    EmojiPicker picker([&picks](const QString& name) { picks << name; });
    picker.show();
    auto* heading = byKey<QLabel>(picker, keys::emojiHeading);
    QCOMPARE(heading->text(), QStringLiteral("Frequently used"));
    QVERIFY(byKey<QAbstractButton>(picker, keys::emojiTab("frequent"))->isChecked());
    QVERIFY(byKey<QAbstractButton>(picker, keys::emojiTone("none"))->isChecked());

    // A group's tab shows that group in the standard order under its name; the frequent tab
    // brings the quick emoji back.
    auto* food = byKey<QAbstractButton>(picker, keys::emojiTab("food-drink"));
    QCOMPARE(food->toolTip(), QStringLiteral("Food & Drink"));
    QTest::mouseClick(food, Qt::LeftButton);
    QCOMPARE(picker.tab(), 1 + static_cast<int>(emojiGroupNames().indexOf(QStringLiteral("Food & Drink"))));
    QCOMPARE(heading->text(), QStringLiteral("Food & Drink"));
    QVERIFY(heading->isVisible());
    QCOMPARE(tilesOf(picker).value(0)->objectName(), keys::emoji("grapes"));
    QVERIFY(findByKey<QAbstractButton>(picker, keys::emoji("ramen")));
    QVERIFY(!findByKey<QAbstractButton>(picker, keys::emoji("thumbsup")));
    // A long group scrolls inside the picker instead of growing it.
    const int height = picker.sizeHint().height();
    QVERIFY(tilesOf(picker).size() > EmojiPicker::kVisibleRows * EmojiPicker::kColumns);
    QTest::mouseClick(byKey<QAbstractButton>(picker, keys::emojiTab("people-body")), Qt::LeftButton);
    QCOMPARE(picker.sizeHint().height(), height);
    QTest::mouseClick(byKey<QAbstractButton>(picker, keys::emojiTab("frequent")), Qt::LeftButton);
    QCOMPARE(tilesOf(picker).size(), 16);

    // Searching covers keywords, and hides the heading; a tab clears the search.
    auto* search = byKey<QLineEdit>(picker, keys::emojiSearch);
    QTest::keyClicks(search, QStringLiteral("noodle"));
    QCOMPARE(tilesOf(picker).value(0)->objectName(), keys::emoji("ramen"));
    QVERIFY(!heading->isVisible());
    QTest::mouseClick(byKey<QAbstractButton>(picker, keys::emojiTab("flags")), Qt::LeftButton);
    QVERIFY(search->text().isEmpty());
    QCOMPARE(heading->text(), QStringLiteral("Flags"));

    // A tone shows on the emoji that have tones (and only those) in every picker, is kept as the
    // device's choice, and the picked name stays plain: the caller inserts glyphFor(name).
    QTest::mouseClick(byKey<QAbstractButton>(picker, keys::emojiTab("frequent")), Qt::LeftButton);
    EmojiPicker other;
    QTest::mouseClick(byKey<QAbstractButton>(picker, keys::emojiTone("medium")), Qt::LeftButton);
    QCOMPARE(appEmojiTone().tone(), SkinTone::medium);
    const QString mediumThumb = QString::fromUcs4(U"\U0001F44D\U0001F3FD");
    for (const EmojiPicker* p : {&picker, &other}) {
        QCOMPARE(p->skinTone(), SkinTone::medium);
        QCOMPARE(byKey<QAbstractButton>(*p, keys::emoji("thumbsup"))->text(), mediumThumb);
        QCOMPARE(byKey<QAbstractButton>(*p, keys::emoji("tada"))->text(), QString::fromUcs4(U"\U0001F389"));
    }
    QVERIFY(byKey<QAbstractButton>(picker, keys::emojiTone("medium"))->isChecked());
    QVERIFY(byKey<QAbstractButton>(picker, keys::emojiTab("frequent"))->isChecked()); // the tab stays
    QTest::mouseClick(byKey<QAbstractButton>(picker, keys::emoji("thumbsup")), Qt::LeftButton);
    QCOMPARE(picks, QStringList{"thumbsup"});
    QCOMPARE(picker.glyphFor(QStringLiteral("thumbsup")), mediumThumb);
    QCOMPARE(picker.glyphFor(QStringLiteral("+1")), mediumThumb);
    QCOMPARE(picker.glyphFor(QStringLiteral("heart")), QString(QChar(0x2764)));
    QCOMPARE(picker.glyphFor(QStringLiteral("nope")), QString());
    // A reaction's picker shows no tone: its tiles look like the chips they make.
    other.show();
    other.setTonesOffered(false);
    QCOMPARE(byKey<QAbstractButton>(other, keys::emoji("thumbsup"))->text(),
             QString::fromUcs4(U"\U0001F44D"));
    QVERIFY(!byKey<QWidget>(other, keys::emojiTone("medium"))->isVisible());
    QCOMPARE(other.glyphFor(QStringLiteral("thumbsup")), QString::fromUcs4(U"\U0001F44D"));
    other.setTonesOffered(true);
    QVERIFY(byKey<QWidget>(other, keys::emojiTone("medium"))->isVisible());
    QTest::mouseClick(byKey<QAbstractButton>(picker, keys::emojiTone("none")), Qt::LeftButton);
    QCOMPARE(byKey<QAbstractButton>(other, keys::emoji("thumbsup"))->text(),
             QString::fromUcs4(U"\U0001F44D"));
}

OSTREL_GUI_TEST_MAIN(TstAvatar)
#include "tst_avatar.moc"
