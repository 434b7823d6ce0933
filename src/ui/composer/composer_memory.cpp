/*
 * Keeps per-conversation and per-thread composer state in hashes, on an object that hangs off the
 * AppState as a child. Callers reach it through of(), and each sendStarted needs one matching
 * sendEnded.
 */
#include "composer_memory.h"

#include "app_state.h"

namespace ostrel {
namespace {

// The separator keeps pairs apart that would otherwise join to the same string, such as "ab" + "c"
// and "a" + "bc".
QString threadKey(const QString& conversationId, const QString& threadTs)
{
    return conversationId + QChar(u'\x1f') + threadTs;
}

} // namespace

ComposerMemory::ComposerMemory(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("composer-memory"));
}

// `state` must not be null. An empty name matches a child of any name, so the type alone
// identifies the existing memory.
ComposerMemory& ComposerMemory::of(AppState* state)
{
    if (auto* found = state->findChild<ComposerMemory*>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new ComposerMemory(state);
}

QString ComposerMemory::threadText(const QString& conversationId, const QString& threadTs) const
{
    return m_threadText.value(threadKey(conversationId, threadTs));
}

void ComposerMemory::setThreadText(const QString& conversationId, const QString& threadTs,
                                   const QString& text)
{
    if (text.isEmpty())
        m_threadText.remove(threadKey(conversationId, threadTs));
    else
        m_threadText.insert(threadKey(conversationId, threadTs), text);
}

void ComposerMemory::sendEnded(const QString& conversationId)
{
    // With two sends running, the first end leaves 1 and the second removes the entry. An
    // unmatched end also removes it, so no negative count stays behind.
    if (--m_inFlight[conversationId] <= 0)
        m_inFlight.remove(conversationId);
}

// A later refusal for the same thread replaces the earlier one.
void ComposerMemory::keepRefusedEdit(const QString& conversationId, const QString& threadTs, RefusedEdit edit)
{
    m_refusedEdits.insert(threadKey(conversationId, threadTs), std::move(edit));
}

std::optional<ComposerMemory::RefusedEdit> ComposerMemory::takeRefusedEdit(const QString& conversationId,
                                                                           const QString& threadTs)
{
    const auto found = m_refusedEdits.find(threadKey(conversationId, threadTs));
    if (found == m_refusedEdits.end())
        return std::nullopt;
    // Moved out before the erase destroys the entry; a second take finds nothing.
    RefusedEdit edit = std::move(*found);
    m_refusedEdits.erase(found);
    return edit;
}

} // namespace ostrel
