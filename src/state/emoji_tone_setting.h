#pragma once
// The skin tone the emoji picker applies, kept on this device ({"skin_tone": "medium"}).

#include "emoji_catalog.h"

#include <QObject>
#include <QString>

namespace ostrel {

class EmojiToneSetting : public QObject
{
    Q_OBJECT
public:
    explicit EmojiToneSetting(QObject* parent = nullptr);

    [[nodiscard]] SkinTone tone() const { return m_tone; }
    // Reads the tone kept at `path` (no tone when the file is missing or names none it knows);
    // later changes are written there. Without a path nothing is kept.
    void setStoragePath(const QString& path);
    void setTone(SkinTone tone);

signals:
    void toneChanged(ostrel::SkinTone tone);

private:
    SkinTone m_tone = SkinTone::none;
    QString m_path;
};

// The one setting the pickers of this process share.
EmojiToneSetting& appEmojiTone();

} // namespace ostrel
