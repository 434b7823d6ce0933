// AppState's operations for the composer beyond the messaging actions: a send to a named
// conversation, and an upload that reports its progress and can be stopped.

#include "app_state.h"

#include "kavro_api.h"
#include "spell_checker.h"

#include <QFileInfo>

namespace ostrel {

QCoro::Task<std::optional<Message>> AppState::sendTo(QString conversationId, QString text, QString threadTs,
                                                     QString clientMsgId)
{
    if (conversationId.isEmpty() || text.trimmed().isEmpty())
        co_return std::nullopt;
    if (clientMsgId.isEmpty())
        clientMsgId = _uuid4();
    co_return co_await m_api->postMessage(conversationId, text, clientMsgId, threadTs);
}

QCoro::Task<> AppState::uploadFile(QString conversationId, QString localPath, QString threadTs,
                                   QPointer<UploadProgress> progress)
{
    if (conversationId.isEmpty())
        co_return;
    QPointer<AppState> self(this);
    const QString name = QFileInfo(localPath).fileName();
    co_await m_api->uploadFile(conversationId, name, localPath, threadTs, std::move(progress));
    if (!self)
        co_return;
    co_await _hydrateFiles(conversationId);
    if (!self)
        co_return;
    _notify(ChangeSet(StoreChange::sideData));
}

void AppState::setSpellChecker(SpellChecker* checker)
{
    m_spellChecker = checker;
}

SpellChecker* AppState::spellChecker() const
{
    return m_spellChecker;
}

} // namespace ostrel
