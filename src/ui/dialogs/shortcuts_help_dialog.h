#pragma once
// The keyboard shortcuts help: every entry of the shortcut table by category, with its key caps.

#include <QDialog>

namespace ostrel {

class ShortcutsHelpDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ShortcutsHelpDialog(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Opens the dialog over `parent` (not waited for).
void showShortcutsHelp(QWidget* parent);

} // namespace ostrel
