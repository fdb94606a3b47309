// The main window: the four wizard pages and their controls as laid out in main_window.ui,
// and the click handlers that the design binds. Form1 is the program's one window.
#pragma once

#include "engine/chosen_paths.h"
#include "ui_main_window.h"
#include "window/fit/window_fit.h"
#include "window/open_dialog/open_dialog.h"
#include "window/preview/name_preview.h"
#include "window/run/run_progress.h"
#include "window/run/run_worker.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The one non-widget component of the design; the flow reads the chosen files from it.
    std::unique_ptr<TOpenDialog> OpenDialog1;
    // What the run of the name page would do, shown on the page as the user types.
    std::unique_ptr<TNamePreview> NamePreview;

    // From the click that starts a run until its finish page (or its error box) is shown.
    bool RunGoingOn() const { return worker_.Running(); }
    // The progress of the run going on; its dialog comes after half a second.
    TRunProgress& RunProgress() { return *progress_; }

    // Runs `run` over `selection` on the worker while the window stays alive and takes no
    // input; then, back on this thread, keeps the run's report in LastReport and calls
    // `finish` (skipped when the run threw: the error box shows what).
    void StartRun(TSelection selection, std::function<void(const TSelection&, TRunReport&)> run,
                  std::function<void()> finish);

    // What the last run that has ended did, as the worker handed it over; never null, and
    // empty until a run has ended.
    std::unique_ptr<TRunReport> LastReport = std::make_unique<TRunReport>();

signals:
    void RunEnded();

public slots:
    // The ten handlers of the design, and the eleventh below, live in wizard_flow.cpp.
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton7Click();
    void CheckBox1Click();
    void Selfnum1Click();
    void CheckBox2Click();
    // The list of the files that the run did not rename, behind «Подробнее…».
    void SpeedButton8Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EndRun();
    void KeepOnScreen();

    TRunWorker worker_;
    TRunProgress* progress_;
    std::function<void()> finish_;
    bool closeAfterRun_ = false;
    bool placed_ = false;
};

extern TForm1* Form1;
