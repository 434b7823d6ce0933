#pragma once
// The search panel: it takes the conversation view's place while a workspace search is open. It
// runs the searches itself (each numbered; only the answer to the latest is shown), and shows the
// result count with "Save", the member's saved searches as chips, the Messages and People tabs,
// the filters the server recognised, and the hits. A failed search says so, with a way to retry.

#include "query_sequence.h"
#include "search_results.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QHBoxLayout;

namespace ostrel {

class AppState;
class ChangeSet;
class PeopleList;

class SearchPanel : public QWidget
{
    Q_OBJECT
public:
    explicit SearchPanel(AppState* state, QWidget* parent = nullptr);

    // Runs the search for the trimmed `query` (nothing for an empty one). The previous results stay
    // until the answer replaces them; an answer to an older query is dropped.
    void runSearch(const QString& query);

    [[nodiscard]] const QString& query() const { return m_query; }
    [[nodiscard]] bool isSearching() const { return m_searching; }
    [[nodiscard]] const std::optional<SearchResults>& results() const { return m_results; }
    // "Search failed …" while the last search failed, else "".
    [[nodiscard]] const QString& failure() const { return m_failure; }

    // Opens the "Save this search" dialog for the current query.
    void askToSave();

signals:
    // Close the search (close control, a hit or a person chosen).
    void closeRequested();
    // Run this query as the workspace's search (a saved search's chip, Retry).
    void searchRequested(const QString& query);
    // An answer to one of the panel's searches came back: shown when it was the latest query's,
    // dropped otherwise.
    void answerHandled(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> search(QString query, quint64 number);
    QCoro::Task<> save(QString name, QString query);
    void storeChanged(const ChangeSet& what);
    void openHit(const SearchHit& hit);
    void syncHeader();
    void syncSaved();
    void syncTabs();
    void syncChips();
    void syncBody();
    void syncHits();
    void syncPeople();

    QPointer<AppState> m_state;
    QuerySequence m_sequence;
    QString m_query;
    bool m_searching = false;
    std::optional<SearchResults> m_results;
    QString m_failure;

    QLabel* m_count;
    QPushButton* m_save;
    QWidget* m_savedStrip;
    QHBoxLayout* m_savedRow;
    QPushButton* m_messagesTab;
    QPushButton* m_peopleTab;
    QWidget* m_chips;
    QHBoxLayout* m_chipsRow;
    QStackedWidget* m_body;
    QWidget* m_progress;
    QScrollArea* m_hitsArea;
    QWidget* m_hits = nullptr;
    QWidget* m_empty;
    QLabel* m_emptyText;
    QLabel* m_failed;
    QPushButton* m_retry;
    QLabel* m_idle;
    QLabel* m_peopleEmpty;
    PeopleList* m_people;
};

} // namespace ostrel
