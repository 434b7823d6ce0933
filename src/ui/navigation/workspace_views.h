#pragma once
// The views the workspace screen places in its primary and secondary areas. Each shows what the
// store holds for it so far; the message list, the thread list and the result lists grow here.

#include <QPointer>
#include <QString>
#include <QWidget>

class AppState;
class QLabel;

namespace ostrel {

// A titled column bound to the store: rebuilt on every change.
class StoreView : public QWidget
{
    Q_OBJECT
public:
    StoreView(AppState* state, const QString& key, QWidget* parent);

protected:
    virtual void sync() = 0;
    void paintEvent(QPaintEvent* event) override;
    QLabel* addLine(int pixelSize, int weight);

    QPointer<AppState> m_state;
};

// The selected conversation with its tabs; "Select a conversation" while nothing is selected.
class ConversationArea : public StoreView
{
    Q_OBJECT
public:
    explicit ConversationArea(AppState* state, QWidget* parent = nullptr);

protected:
    void sync() override;

private:
    QLabel* m_title;
    QLabel* m_topic;
    QLabel* m_empty;
};

// The followed threads.
class ThreadsView : public StoreView
{
    Q_OBJECT
public:
    explicit ThreadsView(AppState* state, QWidget* parent = nullptr);

protected:
    void sync() override;

private:
    QLabel* m_count;
};

// Mentions, reactions and replies.
class ActivityView : public StoreView
{
    Q_OBJECT
public:
    explicit ActivityView(AppState* state, QWidget* parent = nullptr);

protected:
    void sync() override {}
};

// The results of one workspace search; its close action ends the search.
class SearchPanel : public StoreView
{
    Q_OBJECT
public:
    SearchPanel(AppState* state, const QString& query, QWidget* parent = nullptr);

signals:
    void closeRequested();

protected:
    void sync() override {}
};

// The open thread's replies.
class ThreadPanel : public StoreView
{
    Q_OBJECT
public:
    explicit ThreadPanel(AppState* state, QWidget* parent = nullptr);

protected:
    void sync() override;

private:
    QLabel* m_replies;
};

// The open member profile.
class ProfilePanel : public StoreView
{
    Q_OBJECT
public:
    explicit ProfilePanel(AppState* state, QWidget* parent = nullptr);

protected:
    void sync() override;

private:
    QLabel* m_name;
};

} // namespace ostrel
