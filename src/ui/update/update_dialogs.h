#pragma once
// The member-started update check and the dialogs that show its outcome.

#include "update_manifest.h"

#include <QCoroTask>
#include <QDialog>

class QLabel;

namespace ostrel {

// "Update available": the newer version, the running one, and "Later" to close.
class UpdateDialog : public QDialog
{
    Q_OBJECT
public:
    UpdateDialog(const UpdateInfo& info, const QString& currentVersion, QWidget* parent = nullptr);
};

// Runs the update check and shows its outcome over context; shows nothing when context is gone by
// the time the answer arrives.
QCoro::Task<> checkForUpdatesInteractively(QWidget* context);

// Opens the "Update available" dialog over context.
UpdateDialog* showUpdateDialog(QWidget* context, const UpdateInfo& info);

} // namespace ostrel
