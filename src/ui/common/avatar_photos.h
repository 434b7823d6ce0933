#pragma once
// The process-wide store of members' avatar photos: fetched once per member and size with the
// signed-in client's image headers, kept in memory, and never asked for again after a failure.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace ostrel {

class AvatarPhotos : public QObject
{
    Q_OBJECT
public:
    static AvatarPhotos& instance();

    explicit AvatarPhotos(QObject* parent = nullptr);

    // The member's photo at `px` once it has arrived; a null image until then. The first call for a
    // member and size starts the fetch, unless there is no client (currentApi) or the member's photo
    // already failed once.
    [[nodiscard]] QImage photo(const QString& userId, int px);

    // Whether a photo can be hoped for: a client exists and the member has not failed before.
    [[nodiscard]] bool mayHavePhoto(const QString& userId) const;
    // Members whose photo failed to load; only grows.
    [[nodiscard]] bool hasNoPhoto(const QString& userId) const { return m_noPhoto.contains(userId); }
    [[nodiscard]] bool isLoading(const QString& userId, int px) const;

signals:
    void photoReady(const QString& userId, int px);
    void photoFailed(const QString& userId);

private:
    void onFinished(QNetworkReply* reply, const QString& userId, int px);

    QNetworkAccessManager* m_nam;
    QHash<QString, QImage> m_photos; // key: "{px}/{userId}"
    QSet<QString> m_loading;
    QSet<QString> m_noPhoto;
};

} // namespace ostrel
