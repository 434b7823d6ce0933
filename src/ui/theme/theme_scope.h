#pragma once
// Hands the current palette to every view. It follows appWorkspaceTheme(): when the palette
// changes it installs the toolkit palette application-wide and tells every view to repaint at once.

#include <QObject>
#include <chrono>
#include <functional>

class QWidget;

namespace ostrel {

struct OstrelTheme;
class WorkspaceThemeController;

class ThemeScope : public QObject
{
    Q_OBJECT
public:
    // The process-wide scope over appWorkspaceTheme().
    static ThemeScope& instance();

    explicit ThemeScope(WorkspaceThemeController* controller, QObject* parent = nullptr);

    [[nodiscard]] const OstrelTheme& theme() const { return *m_theme; }

    // Installs the current palette application-wide (start-up calls it before the first frame).
    void apply();

signals:
    // Before the palette changes: the root takes its picture of the old look here.
    void aboutToChange();
    // After the palette changed and every view has been asked to repaint.
    void changed();

private:
    void onControllerChanged();

    WorkspaceThemeController* m_controller;
    const OstrelTheme* m_theme;
};

// Runs `apply` now and again after every palette change, for as long as `owner` lives: how a view
// that baked the palette's colours into its pieces (style sheets, pixmaps, cached layouts) follows a
// colour-mode or workspace-theme switch at once.
void followTheme(QObject* owner, std::function<void(const OstrelTheme&)> apply);
// Sets a style sheet made from the current palette, and makes it again after every palette change.
void setThemedStyleSheet(QWidget* widget, std::function<QString(const OstrelTheme&)> sheet);

// The duration of small UI animations: 140 ms, or none when the member asked for reduced motion
// (OSTREL_REDUCE_MOTION=1).
[[nodiscard]] std::chrono::milliseconds ostrelMotion();

} // namespace ostrel
