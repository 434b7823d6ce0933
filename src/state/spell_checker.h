#pragma once
// Spelling for the composers: a Hunspell dictionary and the member's own word list, checked on a
// worker thread so loading the dictionary and finding suggestions never holds up typing.
//
// Views ask for a word's verdict; an unknown word is queued and counts as correct until the answer
// arrives with `checked()`. Suggestions for a misspelt word are looked for right after, so they are
// usually ready by the time the member opens the context menu. Without a dictionary the checker is
// unavailable and every word is correct.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace ostrel {

class SpellChecker : public QObject
{
    Q_OBJECT
public:
    // Loads the dictionary for `language` (e.g. "en_US", falling back to "en_US") from the first of
    // `dictionaryDirs` that holds its .aff and .dic files, and the member's words from
    // `wordListPath` (one per line).
    SpellChecker(QStringList dictionaryDirs, QString language, QString wordListPath,
                 QObject* parent = nullptr);
    ~SpellChecker() override;

    // Where Debian installs dictionaries.
    [[nodiscard]] static QStringList systemDictionaryDirs();
    // The member's word list in the device directory.
    [[nodiscard]] static QString deviceWordListPath();

    // Whether a dictionary was found and loaded (false while still loading).
    [[nodiscard]] bool isAvailable() const { return m_available; }
    // The verdict for `word`, or nothing while it is being checked (or the checker is unavailable).
    [[nodiscard]] std::optional<bool> isCorrect(const QString& word);
    // Up to five suggestions for a misspelt word; nothing while they are being looked for.
    [[nodiscard]] std::optional<QStringList> suggestions(const QString& word) const;
    // Accepts `word` from now on and keeps it in the member's word list (written atomically).
    void addToDictionary(const QString& word);
    // Accepts these words while the app runs without keeping them: the members' names.
    void acceptForSession(const QStringList& words);

signals:
    // Verdicts or suggestions arrived: views restyle what they show.
    void checked();
    // The dictionary finished loading (or was found missing).
    void loaded(bool available);

private:
    struct Worker;
    struct Verdict
    {
        QString word;
        bool correct = true;
    };
    void receive(const QList<Verdict>& verdicts, const QHash<QString, QStringList>& suggested);

    QString m_wordListPath;
    bool m_available = false;
    QHash<QString, bool> m_verdicts;
    QHash<QString, QStringList> m_suggestions;
    QSet<QString> m_pending;
    QStringList m_ownWords;
    QSet<QString> m_sessionWords;
    std::shared_ptr<Worker> m_worker;
    std::thread m_thread;
};

} // namespace ostrel
