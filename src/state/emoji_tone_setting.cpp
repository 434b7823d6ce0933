/*
 * Holds the current skin tone, loads it from a JSON file once a path is given, and queues a save
 * on each later change.
 */
#include "emoji_tone_setting.h"

#include "device_storage.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace ostrel {

EmojiToneSetting::EmojiToneSetting(QObject* parent)
    : QObject(parent)
{}

void EmojiToneSetting::setStoragePath(const QString& path)
{
    m_path = path;
    const auto object = device::readJsonObject(path);
    // A missing file or an unknown name both fall back to no tone.
    const SkinTone stored =
        object
            ? skinToneFromName(object->value(QLatin1String("skin_tone")).toString()).value_or(SkinTone::none)
            : SkinTone::none;
    if (stored != m_tone) {
        m_tone = stored;
        emit toneChanged(m_tone);
    }
}

void EmojiToneSetting::setTone(SkinTone tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    // Until a path is set, the tone lives in memory only.
    if (!m_path.isEmpty()) {
        const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("skin_tone"), skinToneName(tone)}})
                                     .toJson(QJsonDocument::Compact);
        device::enqueueWrite([path = m_path, bytes] { device::replaceFile(path, bytes); });
    }
    emit toneChanged(m_tone);
}

EmojiToneSetting& appEmojiTone()
{
    // Never deleted, so no destructor runs during static teardown.
    static EmojiToneSetting* setting = new EmojiToneSetting();
    return *setting;
}

} // namespace ostrel
