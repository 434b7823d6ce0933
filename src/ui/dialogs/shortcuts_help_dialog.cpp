/*
 * Builds the window that lists the keyboard shortcuts, with the keys of each drawn as small caps.
 * The constructor does the work once: a coloured header with a close button, then a scroll area
 * whose rows come from the shortcut table, grouped under category headings. The rows are not
 * refreshed afterwards, and the header keeps the colours it was built with, while the key caps and
 * the dialog's background look the theme up at each paint. showShortcutsHelp makes a new dialog
 * per call.
 */
#include "dialogs/shortcuts_help_dialog.h"

#include "common/element_keys.h"
#include "common/material_icons.h"
#include "common/modal_barrier.h"
#include "shortcut_table.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace ostrel {
namespace {

// One key cap: a small rounded box with a border and a 1.5-pixel shadow under it.
class KeyCap : public QLabel
{
public:
    // The bottom margin is two pixels larger than the top one because the shadow takes up the
    // lower edge; this centres the text on the box rather than on the whole widget. The minimum
    // width keeps a one-letter cap from getting too narrow.
    KeyCap(const QString& text, QWidget* parent)
        : QLabel(text, parent)
    {
        setFont(TextStyle::smallStrong.font());
        setAlignment(Qt::AlignCenter);
        setContentsMargins(7, 2, 7, 4);
        setMinimumWidth(24);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const OstrelTheme& theme = OstrelTheme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The box ends 2 pixels above the widget's bottom to leave room for the shadow: at a
        // height of 24 the box reaches down to 22 and the shadow, moved by 1.5, to 23.5. The
        // half-pixel insets at the left, top and right put the border on whole pixels, so it stays
        // sharp there.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -2);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.border);
        p.drawRoundedRect(box.translated(0, 1.5), 4, 4);
        p.setPen(theme.border);
        p.setBrush(theme.mutedSurface);
        p.drawRoundedRect(box, 4, 4);
        QLabel::paintEvent(event);
    }
};

} // namespace

ShortcutsHelpDialog::ShortcutsHelpDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(keys::shortcutsHelp);
    setWindowTitle(QStringLiteral("Keyboard shortcuts"));
    setAccessibleName(QStringLiteral("Keyboard shortcuts"));
    setMaximumSize(560, 660);
    resize(560, 660);
    const OstrelTheme& theme = OstrelTheme::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(52);
    // A plain child widget does not fill itself from its palette unless told to. The labels inside
    // inherit the WindowText colour set below.
    header->setAutoFillBackground(true);
    QPalette hp = header->palette();
    hp.setColor(QPalette::Window, theme.brand);
    hp.setColor(QPalette::WindowText, fixedColor(kInkOnFill));
    header->setPalette(hp);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 0, 10, 0);
    auto* icon = new QLabel(icons::glyph(icons::keyboard), header);
    icon->setFont(TextStyle::icon.font());
    headerRow->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Keyboard shortcuts"), header);
    title->setFont(TextStyle::titleSmall.font());
    headerRow->addWidget(title, 1);
    auto* close = new QToolButton(header);
    close->setObjectName(keys::shortcutsHelpClose);
    close->setToolTip(QStringLiteral("Close"));
    close->setText(icons::glyph(icons::close));
    close->setFont(TextStyle::iconSmall.font());
    close->setAutoRaise(true);
    // A tool button draws its text in the ButtonText role, so the header's WindowText does not
    // reach it.
    close->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(fixedColor(kInkOnFill))));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    headerRow->addWidget(close);
    column->addWidget(header);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(keys::shortcutsHelpList);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(20, 12, 20, 16);
    rows->setSpacing(6);
    for (ShortcutCategory category :
         {ShortcutCategory::navigation, ShortcutCategory::unreads, ShortcutCategory::threads,
          ShortcutCategory::general, ShortcutCategory::formatting}) {
        const QList<OstrelShortcut> entries = shortcutsIn(category);
        if (entries.isEmpty())
            continue;
        auto* section = new QLabel(shortcutCategoryTitle(category).toUpper(), body);
        section->setObjectName(keys::shortcutSection(shortcutCategoryTitle(category).toLower()));
        section->setFont(TextStyle::overline.font());
        section->setContentsMargins(0, 10, 0, 2);
        rows->addWidget(section);
        for (const OstrelShortcut& entry : entries) {
            // The composer has no link dialog yet: a chord that does nothing is not offered.
            if (entry.action == ShortcutAction::link)
                continue;
            auto* row = new QWidget(body);
            row->setObjectName(keys::shortcutRow(shortcutActionName(entry.action)));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 2, 0, 2);
            line->setSpacing(4);
            auto* text = new QLabel(entry.description, row);
            text->setFont(TextStyle::label.font());
            line->addWidget(text, 1);
            for (const QString& cap : entry.keyCaps(hostKeyNames()))
                line->addWidget(new KeyCap(cap, row));
            rows->addWidget(row);
        }
    }
    // Takes up the spare height when the list is shorter than the view, so the rows stay together
    // at the top.
    rows->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
}

void ShortcutsHelpDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), OstrelTheme::of(this).popoverSurface);
}

// open() returns at once, so the dialog has to outlive this call: it lives on the heap and is
// deleted when closed, which includes the reject() behind the close button.
void showShortcutsHelp(QWidget* parent)
{
    auto* dialog = new ShortcutsHelpDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dimBehind(dialog);
    dialog->open();
}

} // namespace ostrel
