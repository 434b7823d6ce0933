#pragma once
// The bookmarks bar above a channel's messages: a pill per bookmark (a click opens its menu: open,
// copy the link, remove), then "Add" with its dialog. A refused add keeps the dialog open with the
// member's input and says why.

#include "bookmark.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;

namespace ostrel {

class AppState;
class BusyButton;
class ChangeSet;

// A bordered rounded pill: the bookmark's emoji and its title in bold; the link as its tooltip.
class BookmarkPill : public QAbstractButton
{
    Q_OBJECT
public:
    BookmarkPill(const Bookmark& bookmark, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_glyph;
    bool m_hovered = false;
};

// The add dialog: Title and Link, Cancel and Add. It stays open while the add runs and after a
// refusal, so nothing typed is lost; it closes when the server has taken the bookmark.
class AddBookmarkDialog : public QDialog
{
    Q_OBJECT
public:
    AddBookmarkDialog(AppState* state, QString conversationId, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* titleField() const { return m_title; }
    [[nodiscard]] QLineEdit* linkField() const { return m_link; }
    // The refusal shown, else empty.
    [[nodiscard]] QString error() const;

signals:
    // The add ended, taken or refused.
    void settled(bool added);

private:
    void submit();
    QCoro::Task<> add(QString link, QString title);

    QPointer<AppState> m_state;
    QString m_conversationId;
    QLineEdit* m_title;
    QLineEdit* m_link;
    QLabel* m_error;
    BusyButton* m_confirm;
};

class BookmarksBar : public QWidget
{
    Q_OBJECT
public:
    BookmarksBar(AppState* state, QString conversationId, QWidget* parent = nullptr);

    // Opens the pill's menu (what a click on it does); null for an unknown id.
    QMenu* openMenu(const QString& bookmarkId);
    // Opens the add dialog (what "Add" does).
    AddBookmarkDialog* openAddDialog();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync(const ChangeSet& what);
    void rebuild();

    QPointer<AppState> m_state;
    QString m_conversationId;
    QHBoxLayout* m_pills;
    QList<Bookmark> m_shown;
};

// The message a refused bookmark add shows.
[[nodiscard]] QString bookmarkAddFailure(const std::exception_ptr& failure);

} // namespace ostrel
