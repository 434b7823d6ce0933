#pragma once
// Numbers the queries a view sends so that only the answer to the latest one is shown: an answer
// that arrives after a newer query was sent is stale, whatever order the answers come back in.

#include <QtGlobal>

namespace ostrel {

class QuerySequence
{
public:
    // The number of a query about to be sent; every earlier number is stale from now on.
    quint64 next() { return ++m_latest; }
    [[nodiscard]] bool isLatest(quint64 number) const { return number == m_latest; }
    [[nodiscard]] quint64 latest() const { return m_latest; }

private:
    quint64 m_latest = 0;
};

} // namespace ostrel
