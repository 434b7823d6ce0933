#pragma once
// The root window's first page, around the sign-in screen.

#include <QWidget>

namespace ostrel {

// The root's home: holds only the sign-in screen. It runs no check of its own; the member starts
// the update check from the preferences.
class UpdateGate : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateGate(QWidget* content, QWidget* parent = nullptr);
};

} // namespace ostrel
