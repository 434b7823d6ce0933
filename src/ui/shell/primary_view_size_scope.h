#pragma once
// Carries the primary view's size class to every view inside it. A view reads it with of(), and
// listens to sizeChanged() of the scope, which fires only when the class changes.

#include "shell_size.h"

#include <QWidget>

namespace ostrel {

class PrimaryViewSizeScope : public QWidget
{
    Q_OBJECT
public:
    explicit PrimaryViewSizeScope(QWidget* parent = nullptr);

    [[nodiscard]] PrimaryViewSize size() const { return m_size; }
    void setSize(PrimaryViewSize size);

    // The class of the nearest scope around `view`; large outside any scope.
    [[nodiscard]] static PrimaryViewSize of(const QWidget* view);
    // The nearest scope around `view`, if any (to listen to).
    [[nodiscard]] static PrimaryViewSizeScope* scopeOf(const QWidget* view);

signals:
    void sizeChanged(ostrel::PrimaryViewSize size);

private:
    PrimaryViewSize m_size = PrimaryViewSize::large;
};

} // namespace ostrel
