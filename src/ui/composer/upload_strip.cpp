/*
 * Builds a row of the elided file name, a progress bar and a cancel button, hidden until a
 * single-shot timer fires. Progress signals move the bar whether or not the row is visible, and a
 * click on the button goes straight to the progress object. Closing only hides the row, while
 * done() also schedules its deletion.
 */
#include "upload_strip.h"

#include "common/element_keys.h"
#include "theme/metrics.h"
#include "theme/text_style.h"
#include "upload_progress.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace ostrel {

UploadStrip::UploadStrip(const QString& fileName, UploadProgress* progress, QWidget* parent)
    : QWidget(parent)
    , m_bar(new QProgressBar(this))
    , m_showTimer(new QTimer(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(metrics::gap, 0, metrics::gap, 0);
    row->setSpacing(metrics::gap);
    auto* name = new QLabel(this);
    name->setTextFormat(Qt::PlainText);
    name->setFont(TextStyle::caption.font());
    name->setText(
        QFontMetrics(name->font()).elidedText(QStringLiteral("Uploading ") + fileName, Qt::ElideMiddle, 260));
    m_bar->setObjectName(keys::uploadProgress);
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(metrics::radius);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(keys::cancelUpload);
    cancel->setFlat(true);
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setFont(TextStyle::caption.font());
    row->addWidget(name);
    row->addWidget(m_bar, 1);
    row->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, progress, &UploadProgress::cancel);
    connect(progress, &UploadProgress::progressed, this, [this](qint64 sent, qint64 total) {
        // The guard avoids dividing by zero. Progress is kept in thousandths, rounded down: 512 of
        // 2048 bytes gives 250, and isFinished() needs the full 1000.
        if (total > 0)
            m_bar->setValue(int(sent * 1000 / total));
    });
    hide();
    m_showTimer->setSingleShot(true);
    connect(m_showTimer, &QTimer::timeout, this, [this] {
        if (!m_closed)
            show();
    });
    m_showTimer->start(kShowAfterMs);
}

// Stopping the timer keeps a short upload from ever showing the strip. deleteLater() waits for the
// event loop, so a slot may call this.
void UploadStrip::done()
{
    m_showTimer->stop();
    hide();
    deleteLater();
}

bool UploadStrip::isFinished() const
{
    return m_bar->value() == m_bar->maximum();
}

void UploadStrip::close()
{
    m_closed = true;
    m_showTimer->stop();
    hide();
}

} // namespace ostrel
