#pragma once
// A small question before an action that cannot be taken back or that would overwrite something: a
// title, a line that explains it, then "Cancel" and the answers, the last one the default (Enter
// gives it). "Cancel", Escape and closing the window answer nothing. The dialog dims the window
// under it, is window-modal without a nested event loop, and deletes itself when it closes.

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

namespace ostrel {

class ChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Tone { plain, confirm, danger };
    struct Answer
    {
        QString key; // the button's element key and what answered() carries
        QString label;
        Tone tone = Tone::plain;
    };

    // `key` names the dialog; its "Cancel" button is "{key}-cancel".
    ChoiceDialog(const QString& key, const QString& title, const QString& body, const QList<Answer>& answers,
                 QWidget* parent);

    // Opens the question over `parent`; `onAnswer` runs with the answer's key when one is chosen.
    static ChoiceDialog* ask(QWidget* parent, const QString& key, const QString& title, const QString& body,
                             const QList<Answer>& answers, std::function<void(const QString&)> onAnswer);

signals:
    void answered(const QString& key);
};

} // namespace ostrel
