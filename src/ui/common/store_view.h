#pragma once
// A column of the workspace screen bound to the store: it paints on the surface colour and
// rebuilds itself on every change of the store.

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

namespace ostrel {

class AppState;
struct TextStyle;

// A titled column bound to the store: rebuilt on every change.
class StoreView : public QWidget
{
    Q_OBJECT
public:
    StoreView(AppState* state, const QString& key, QWidget* parent);

protected:
    virtual void sync() = 0;
    void paintEvent(QPaintEvent* event) override;
    QLabel* addLine(const TextStyle& style);

    QPointer<AppState> m_state;
};

} // namespace ostrel
