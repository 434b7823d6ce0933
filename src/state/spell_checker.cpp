/*
 * Passes words between the object's thread and one worker thread that alone uses Hunspell. The
 * constructor reads the word list, picks a dictionary and starts the worker, which reports whether
 * it can check before it enters its loop. Requests go into queues under the shared mutex and wake
 * the worker. Answers come back as queued calls that run receive() on the object's thread, so the
 * verdict, suggestion and pending tables need no lock. The destructor stops and joins the thread
 * before the members go.
 */
#include "spell_checker.h"

#include "device_storage.h"
#include "state_logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <hunspell.hxx>

namespace ostrel {
namespace {

constexpr int kMaxSuggestions = 5;

// The dictionary's encoding as Hunspell names it; only these two are read.
enum class DictEncoding { utf8, latin1, other };

} // namespace

// What the worker thread owns and what the two threads share under the lock.
struct SpellChecker::Worker
{
    // Guards `stop` and the three queues; the worker lets go of it while Hunspell runs, so callers
    // wait only briefly.
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::deque<QString> toCheck;
    // Filled by the worker itself, from the words it has just found misspelt.
    std::deque<QString> toSuggest;
    std::deque<QString> toAdd;
    // Only the worker thread touches these.
    std::unique_ptr<Hunspell> hunspell;
    DictEncoding encoding = DictEncoding::other;

    // Gives none for a word the dictionary's encoding cannot hold. In Latin-1, "naïve" fits (ï is
    // U+00EF), but "œuvre" does not (œ is U+0153).
    [[nodiscard]] std::optional<std::string> encode(const QString& word) const
    {
        if (encoding == DictEncoding::utf8)
            return word.toStdString();
        for (QChar c : word)
            if (c.unicode() > 0xFF)
                return std::nullopt;
        return word.toLatin1().toStdString();
    }
    [[nodiscard]] QString decode(const std::string& word) const
    {
        return encoding == DictEncoding::utf8 ? QString::fromStdString(word)
                                              : QString::fromLatin1(word.data(), qsizetype(word.size()));
    }
};

SpellChecker::SpellChecker(QStringList dictionaryDirs, QString language, QString wordListPath,
                           QObject* parent)
    : QObject(parent)
    , m_wordListPath(std::move(wordListPath))
    , m_worker(std::make_shared<Worker>())
{
    // A list that cannot be opened leaves the member's words empty.
    QFile list(m_wordListPath);
    if (list.open(QIODevice::ReadOnly | QIODevice::Text))
        for (const QString& line : QString::fromUtf8(list.readAll()).split(u'\n'))
            if (!line.trimmed().isEmpty())
                m_ownWords.append(line.trimmed());

    QString aff;
    QString dic;
    // Language comes before directory: the requested language in the last directory wins over
    // en_US in the first. Both files must exist side by side.
    for (const QString& name : {language, QStringLiteral("en_US")}) {
        for (const QString& dir : std::as_const(dictionaryDirs)) {
            const QString base = QDir(dir).filePath(name);
            if (QFileInfo::exists(base + u".aff") && QFileInfo::exists(base + u".dic")) {
                aff = base + u".aff";
                dic = base + u".dic";
                break;
            }
        }
        // The inner break leaves only the directory loop; this one keeps en_US from replacing a
        // match.
        if (!aff.isEmpty())
            break;
    }

    std::shared_ptr<Worker> worker = m_worker;
    // The worker gets its own copy, since addToDictionary() may append to the member list while
    // the dictionary is still loading.
    const QStringList ownWords = m_ownWords;
    m_thread = std::thread([this, worker, aff, dic, ownWords] {
        bool available = false;
        if (!aff.isEmpty()) {
            worker->hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(),
                                                          QFile::encodeName(dic).constData());
            const QString encoding = QString::fromStdString(worker->hunspell->get_dict_encoding()).toUpper();
            worker->encoding = encoding == u"UTF-8"       ? DictEncoding::utf8
                               : encoding == u"ISO8859-1" ? DictEncoding::latin1
                                                          : DictEncoding::other;
            available = worker->encoding != DictEncoding::other;
            if (available)
                for (const QString& word : ownWords)
                    if (const auto encoded = worker->encode(word))
                        worker->hunspell->add(*encoded);
        }
        // Runs on the object's thread, the only one that touches `m_available`. It is posted
        // before the loop starts, so it arrives ahead of every verdict.
        QMetaObject::invokeMethod(
            this,
            [this, available] {
                m_available = available;
                if (!available)
                    qCDebug(lcState) << "spell checking is off: no usable dictionary";
                emit loaded(available);
                emit checked();
            },
            Qt::QueuedConnection);
        if (!available)
            return;

        std::unique_lock lock(worker->mutex);
        while (true) {
            // The condition is tested before sleeping, so words queued during loading or during a
            // batch are not missed.
            worker->wake.wait(lock, [&] {
                return worker->stop || !worker->toCheck.empty() || !worker->toSuggest.empty() ||
                       !worker->toAdd.empty();
            });
            if (worker->stop)
                return;
            std::deque<QString> adds;
            // Swapping takes the whole queue at once and leaves it empty, so the slow work can run
            // without the lock.
            adds.swap(worker->toAdd);
            std::deque<QString> checks;
            checks.swap(worker->toCheck);
            std::optional<QString> suggestFor;
            // Suggestions wait until no check or addition is queued, and are taken one at a time,
            // so a new check waits for one search at most.
            if (checks.empty() && adds.empty() && !worker->toSuggest.empty()) {
                suggestFor = worker->toSuggest.front();
                worker->toSuggest.pop_front();
            }
            lock.unlock();

            // Additions go first, so a word added and checked in the same batch is found correct.
            for (const QString& word : adds)
                if (const auto encoded = worker->encode(word))
                    worker->hunspell->add(*encoded);
            QList<Verdict> verdicts;
            for (const QString& word : checks) {
                const auto encoded = worker->encode(word);
                // A word that cannot be encoded cannot be looked up and passes as correct.
                verdicts.append({word, !encoded || worker->hunspell->spell(*encoded)});
            }
            QHash<QString, QStringList> suggested;
            if (suggestFor) {
                QStringList found;
                if (const auto encoded = worker->encode(*suggestFor))
                    for (const std::string& s : worker->hunspell->suggest(*encoded)) {
                        if (found.size() == kMaxSuggestions)
                            break;
                        found.append(worker->decode(s));
                    }
                // An empty list is stored too; it tells "searched, nothing found" from "still
                // searching".
                suggested.insert(*suggestFor, found);
            }
            if (!verdicts.isEmpty() || !suggested.isEmpty())
                QMetaObject::invokeMethod(
                    this, [this, verdicts, suggested] { receive(verdicts, suggested); },
                    Qt::QueuedConnection);

            // The lock is needed again for the queue and for the wait above. No notify is needed:
            // the worker sees the new entries when it tests the condition.
            lock.lock();
            for (const Verdict& v : std::as_const(verdicts))
                if (!v.correct)
                    worker->toSuggest.push_back(v.word);
        }
    });
}

SpellChecker::~SpellChecker()
{
    {
        std::lock_guard lock(m_worker->mutex);
        // Set under the lock, so it cannot fall between the worker's test and its sleep and be
        // missed.
        m_worker->stop = true;
    }
    m_worker->wake.notify_all();
    // The thread uses `this`, so it has to end first. The wait lasts until the current batch, or
    // the loading of the dictionary, is done.
    m_thread.join();
}

QStringList SpellChecker::systemDictionaryDirs()
{
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts"),
            QStringLiteral("/usr/share/myspell")};
}

QString SpellChecker::deviceWordListPath()
{
    return QDir(deviceStorageDir()).filePath(QStringLiteral("spelling-words.txt"));
}

std::optional<bool> SpellChecker::isCorrect(const QString& word)
{
    if (!m_available || word.isEmpty())
        return std::nullopt;
    // Session words are answered here and never reach the worker or the saved list.
    if (m_sessionWords.contains(word))
        return true;
    const auto known = m_verdicts.constFind(word);
    if (known != m_verdicts.cend())
        return *known;
    // A view may ask again on each restyle; the pending set keeps the word from being queued
    // twice.
    if (!m_pending.contains(word)) {
        m_pending.insert(word);
        {
            std::lock_guard lock(m_worker->mutex);
            m_worker->toCheck.push_back(word);
        }
        m_worker->wake.notify_one();
    }
    return std::nullopt;
}

std::optional<QStringList> SpellChecker::suggestions(const QString& word) const
{
    const auto found = m_suggestions.constFind(word);
    if (found == m_suggestions.cend())
        return std::nullopt;
    return *found;
}

void SpellChecker::addToDictionary(const QString& word)
{
    if (word.isEmpty() || m_ownWords.contains(word))
        return;
    m_ownWords.append(word);
    // Takes effect at once, without waiting for the worker, and drops suggestions that no longer
    // apply.
    m_verdicts.insert(word, true);
    m_suggestions.remove(word);
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->toAdd.push_back(word);
    }
    m_worker->wake.notify_one();
    // The whole list is written each time, from bytes built here, so the queued write does not
    // touch the members.
    const QByteArray bytes = m_ownWords.join(u'\n').toUtf8() + '\n';
    const QString path = m_wordListPath;
    device::enqueueWrite([path, bytes] {
        if (!device::replaceFile(path, bytes))
            qCWarning(lcState) << "could not save the spelling word list";
    });
    emit checked();
}

void SpellChecker::acceptForSession(const QStringList& words)
{
    for (const QString& word : words)
        m_sessionWords.insert(word);
}

void SpellChecker::receive(const QList<Verdict>& verdicts, const QHash<QString, QStringList>& suggested)
{
    for (const Verdict& v : verdicts) {
        m_pending.remove(v.word);
        // A word added to the dictionary while it was being checked stays accepted.
        m_verdicts.insert(v.word, v.correct || m_ownWords.contains(v.word));
    }
    for (auto it = suggested.cbegin(); it != suggested.cend(); ++it)
        if (!m_ownWords.contains(it.key()))
            m_suggestions.insert(it.key(), it.value());
    emit checked();
}

} // namespace ostrel
