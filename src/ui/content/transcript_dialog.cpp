/*
 * Builds a dialog that starts out with a spinner and swaps it for text once a single fetch ends.
 * The constructor lays out the frame, then starts load() as a detached coroutine. Each outcome
 * ends in showTranscript() or showNone(), which hide the spinner and add to the same body. The
 * fetch can outlast the dialog, so code that runs after it checks a QPointer first.
 */
#include "content/transcript_dialog.h"

#include "clip_transcript.h"
#include "common/dialog_frame.h"
#include "common/element_keys.h"
#include "common/spinner.h"
#include "detached.h"
#include "kavro_api.h"
#include "theme/fonts.h"
#include "theme/metrics.h"
#include "theme/ostrel_theme.h"
#include "theme/text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ostrel {
namespace {

constexpr int kBodyWidth = 420;

} // namespace

TranscriptDialog::TranscriptDialog(KavroApi* api, const KavroFile& file, QWidget* parent)
    : QDialog(parent)
{
    const OstrelTheme& theme = OstrelTheme::of(this);
    setObjectName(keys::clipTranscriptDialog(file.id()));
    QVBoxLayout* layout = frameDialog(this, file.name(), metrics::dialogGapWide);
    layout->addWidget(plainLabel(file.name(), TextStyle::bodyStrong.font(), theme.text));

    auto* body = new QWidget;
    body->setFixedWidth(kBodyWidth);
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    // The common spinner while the transcript loads.
    m_spinner = new QWidget;
    m_spinner->setFixedHeight(60);
    auto* spinnerLayout = new QHBoxLayout(m_spinner);
    auto* spinner = new Spinner(metrics::icon, m_spinner);
    spinner->setObjectName(keys::transcriptLoading);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->addWidget(m_spinner);
    layout->addWidget(body);

    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(keys::transcriptClose);
    addClosingButton(this, layout, close);

    // This comes last because showNone() needs m_body and m_spinner in place. Without a client the
    // dialog settles at once and no fetch starts.
    if (!api) {
        showNone();
        return;
    }
    // A failed fetch reads "No transcript"; nothing is retried until the dialog opens again.
    QPointer<TranscriptDialog> self(this);
    // Exceptions thrown inside load() arrive here, not at the caller, possibly after the dialog
    // has been closed.
    startDetached(this, load(api, file.id()), [self](std::exception_ptr) {
        if (self)
            self->showNone();
    });
}

TranscriptDialog* TranscriptDialog::openFor(KavroApi* api, const KavroFile& file, QWidget* parent)
{
    // open() returns without waiting for the user, so callers get the dialog while it is still
    // loading. Closing deletes it, so the returned pointer must not be used after that.
    auto* dialog = new TranscriptDialog(api, file, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// The id is taken by value so that the coroutine keeps its own copy while suspended; a reference
// could dangle by the time it resumes.
QCoro::Task<> TranscriptDialog::load(KavroApi* api, QString fileId)
{
    QPointer<TranscriptDialog> self(this);
    const ClipTranscript transcript = co_await api->clipTranscript(fileId);
    // No member may be touched after the co_await until this check has passed.
    if (!self)
        co_return;
    if (transcript.hasTranscript())
        self->showTranscript(transcript);
    else
        self->showNone();
}

void TranscriptDialog::showNone()
{
    m_loading = false;
    m_spinner->hide();
    const OstrelTheme& theme = OstrelTheme::of(this);
    m_body->addWidget(
        plainLabel(QStringLiteral("No transcript"), theme.messageBody.font(), theme.messageBody.color));
}

void TranscriptDialog::showTranscript(const ClipTranscript& transcript)
{
    m_loading = false;
    m_spinner->hide();
    const OstrelTheme& theme = OstrelTheme::of(this);
    auto* column = new QWidget;
    auto* lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    lines->addWidget(plainLabel(transcript.summary(), theme.timestamp.font(), theme.timestamp.color));
    lines->addWidget(plainLabel(transcript.text(), theme.messageBody.font(), theme.messageBody.color));
    const QColor brand = theme.isDark ? theme.accent : theme.brand;
    for (const Caption& caption : transcript.captions()) {
        auto* row = new QHBoxLayout;
        auto* time = plainLabel(caption.startLabel(), TextStyle::small.font(), brand);
        // A fixed width makes the captions of all rows start at the same x; the stretch of 1 below
        // gives them the remaining width.
        time->setFixedWidth(44);
        time->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        row->addWidget(time);
        row->addWidget(plainLabel(caption.text(), theme.messageBody.font(), theme.messageBody.color), 1);
        lines->addLayout(row);
    }
    // Takes up spare height, so a short transcript stays at the top instead of spreading out.
    lines->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(column);
    // Longer transcripts scroll within this height, so the dialog does not grow with the number of
    // captions.
    scroll->setMaximumHeight(360);
    m_body->addWidget(scroll);
}

} // namespace ostrel
