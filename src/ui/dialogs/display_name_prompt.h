#pragma once
// "What should we call you?": asks a member whose name the server made up for a better one. The
// dialog only collects a value; the workspace screen decides what to save.

#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;

namespace ostrel {

class DisplayNamePrompt : public QDialog
{
    Q_OBJECT
public:
    // `current`: the name the field starts with.
    explicit DisplayNamePrompt(const QString& current, QWidget* parent = nullptr);

    // The field's text when closed with Save or Enter; none when skipped or closed any other way.
    [[nodiscard]] const std::optional<QString>& value() const { return m_value; }

private:
    void closeWithValue();

    QLineEdit* m_field;
    std::optional<QString> m_value;
};

} // namespace ostrel
