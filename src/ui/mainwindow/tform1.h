// The main window: the controls and menus of the plotter, and the handlers of their commands.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "motion/machine.h"
#include "motion/motioncontrol.h"
#include "motion/portaccess.h"
#include "plot/plotloader.h"
#include "plotter/plottermodel.h"
#include "port/portdevice.h"
#include "port/watchedport.h"
#include "resume/fromrecordpreview.h"
#include "resume/journal.h"
#include "resume/journalkeeper.h"
#include "resume/resumablerun.h"
#include "resume/runtimeline.h"
#include "timing/handlergate.h"
#include "timing/ticktimer.h"
#include "ui/mainwindow/autosizelabel.h"
#include "ui/mainwindow/errorbox.h"
#include "ui/mainwindow/loglineedit.h"
#include "ui/mainwindow/plotfiledialog.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;

namespace steptrace::ui {

// The window's three tick timers, made by the caller in this order (on the real-time schedule
// in the program, on a virtual clock in tests), and the gate through which the window reaches
// what their handlers touch; none when the handlers run on the window's own thread.
struct FormTimers {
    std::unique_ptr<TickTimer> ThreadedTimer3;  // status poll
    std::unique_ptr<TickTimer> ThreadedTimer5;  // X axis
    std::unique_ptr<TickTimer> ThreadedTimer6;  // Y axis
    HandlerGate* gate = nullptr;
};

// The window works on the machine it is given and never owns machine state. It owns its
// three timers and the motion control over them, and reaches the port through the devices
// `ports` opens. Every handler run from the window goes through one error boundary that shows
// the error box, so no exception crosses Qt's event loop.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // The open-file dialog of "Load file": the chosen name, or nothing when cancelled.
    using PlotFileChooser = std::function<std::optional<QString>()>;
    // Shows the error box (modal) for an exception that ended a handler.
    using ErrorBox = std::function<void(const ErrorBoxContent&)>;
    // Asks the operator a yes/no question (modal); whether the answer is yes.
    using ConfirmBox = std::function<bool(const QString& question)>;

    // The answer to the offer to continue a run the program did not end: continue it with the
    // head at the plot's start or where the run stopped, discard its journal, or ask again at
    // the next start.
    enum class ContinueAnswer { PlotStart, WhereItStopped, Discard, Later };
    // The dialog of "Start from record…": the record chosen (1..records), or nothing.
    using RecordChooser = std::function<std::optional<int>(int proposed, int records)>;
    // The offer to continue a run at start-up (modal).
    using ContinueBox = std::function<ContinueAnswer(const QString& question)>;

    // `ports` must outlive the window.
    TForm1(Machine& machine, FormTimers timers, PortDeviceFactory& ports,
           QWidget* parent = nullptr);

    // Replace the dialog and the box, e.g. by tests that answer them without a modal loop.
    void setPlotFileChooser(PlotFileChooser chooser);
    void setErrorBox(ErrorBox box);
    void setConfirmBox(ConfirmBox box);
    void setRecordChooser(RecordChooser chooser);
    void setContinueBox(ContinueBox box);
    // While the dialog of "Start from record…" is open: shows what a start from `record` (in
    // the dialog now) will do, to the windows that follow the machine.
    void previewFromRecord(int record);

    // Why the schedule runs at no real-time priority, one line under the port notice; empty
    // where it has one.
    void setPriorityNotice(const QString& why);

    // Pause and resume, "Start from record…" and the journal of the run (under `journalPath`)
    // on `timeline`, the one the window's timers follow (the gate's); the head's place is read
    // from `commanded`. Both must outlive the window. Before the window is first shown.
    void enableResume(RunTimeline& timeline, const PlotterModel& commanded,
                      const QString& journalPath);
    // At start-up (once; again does nothing): offers to continue a run the journal shows
    // unfinished, its plot loaded and the continuation from the plot's start in the windows
    // that follow the machine while the operator decides; says in the status bar why not when
    // its plot file changed or the journal cannot be read.
    void offerContinue();
    // Whether the run is paused.
    bool runPaused() const;
    // Brings the journal up to date with the run, as the window does four times a second and
    // at every pause, resume, stop and start from a record.
    void keepJournal();

    // Loads the plot file `path` as "Load file" does once the dialog has answered; a failure
    // shows the error box. Used for the file named on the command line: before the activation
    // reset has set the speed, the load waits for it.
    void loadFile(const QString& path);

    // The controls, under their designer names.
    AutoSizeLabel* Label1 = nullptr;  // X period of the last loaded record
    AutoSizeLabel* Label5 = nullptr;
    AutoSizeLabel* Label2 = nullptr;  // Y interval text of the last loaded record
    AutoSizeLabel* Label6 = nullptr;
    AutoSizeLabel* Label7 = nullptr;  // live status byte
    AutoSizeLabel* Label8 = nullptr;
    AutoSizeLabel* Label9 = nullptr;  // number of loaded positions
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    QPushButton* Button1 = nullptr;  // "Start plotter"
    QPushButton* Button3 = nullptr;  // "stop"
    QPushButton* Button2 = nullptr;  // "Run (from file)": no action
    QLineEdit* Edit3 = nullptr;      // no role
    QLineEdit* Edit4 = nullptr;      // no role
    LogLineEdit* Edit5 = nullptr;    // Ysteps_log of the last load
    LogLineEdit* Edit6 = nullptr;    // direction_log ";" end_position; grows with every load
    // In the status bar: the device of the current base, or why the hardware is not used there.
    QLabel* PortNotice = nullptr;
    // In the status bar: the speed in force ("Speed 1.0"); empty until the activation reset.
    QLabel* SpeedNotice = nullptr;

    // In the status bar, an icon: the recent plot files, each loaded as "Load file" does.
    QToolButton* RecentButton = nullptr;
    // In the status bar: opens the drawing window.
    QToolButton* DrawingButton = nullptr;
    // In the status bar, with enableResume: pause or resume the run (F8), and start the plot
    // from a record.
    QToolButton* PauseButton = nullptr;
    QToolButton* FromRecordButton = nullptr;
    QAction* PauseAction = nullptr;
    QAction* FromRecordAction = nullptr;

    QMenu* File1 = nullptr;
    QAction* Loadfile1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Portsetting1 = nullptr;
    QAction* N3781 = nullptr;
    QAction* N3BC1 = nullptr;
    QAction* N2781 = nullptr;
    QAction* N2681 = nullptr;
    QMenu* SpeedSetting1 = nullptr;
    QAction* high1 = nullptr;
    QAction* medium1 = nullptr;
    QAction* Low1 = nullptr;
    QAction* normal1 = nullptr;  // speed 1.0, the activation reset's
    // In "File": the recent plot files (the status bar's "Recent" menu) and the drawing window.
    QMenu* RecentMenu = nullptr;
    QAction* DrawingAction = nullptr;

    // The plot files loaded last, newest first (at most kRecentFiles), in the status bar's
    // "Recent" menu; and the folder "Load file" opens in. Both are kept between starts.
    static constexpr int kRecentFiles = 8;
    const QStringList& recentFiles() const { return recentFiles_; }
    void setRecentFiles(const QStringList& files);
    const QString& plotFolder() const { return plotFileDialog_.startFolder(); }
    void setPlotFolder(const QString& folder) { plotFileDialog_.setStartFolder(folder); }

    // The name (without folder) of the last plot file loaded; empty before the first load.
    const QString& loadedFile() const { return loadedFile_; }

    // Whether a run is going on: its record is armed on the axis timers.
    bool plotRunning() const;
    // Whether the X and Y timers hold a wait the next run finishes (MotionControl).
    std::pair<bool, bool> keptAxisWaits() const;
    // The time (ms) a resume waits after lowering the pen; a setting of the plotter, kept
    // between starts.
    void setPenSettleMs(std::int32_t ms);
    // The µs a changed direction line leads its step edge (0: none); a setting of the
    // plotter's drivers, kept between starts.
    void setDirSetupUs(std::int32_t us);
    // Runs `action` while no tick handler runs; every reach into the machine from a window
    // goes through it. Never from inside another such action.
    void withMachine(const std::function<void()>& action) const;
    HandlerGate& gate() const { return gate_; }

signals:
    // Hooks for the windows that follow the machine; each comes after its command's work.
    void plotLoaded();
    // A direction override changed the record at the cursor.
    void plotEdited();
    void runStarted();
    void runStopped();
    // The run was paused (true) or resumed (false).
    void runPausedChanged(bool paused);
    // A run from a record began: the travel and the rest of the plot, as `preview` works
    // them out.
    void runStartedFromRecord(const steptrace::FromRecordPreview& preview);
    // The dialog of "Start from record…" shows `preview`'s record; then it closed.
    void fromRecordPreviewed(const steptrace::FromRecordPreview& preview);
    void fromRecordPreviewEnded();
    void drawingWindowRequested();

public slots:
    // The activation reset: run once, at the window's first activation.
    void FormCreate();
    // Direction overrides of the record at the cursor; each runs only when its button
    // goes from unselected to selected.
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton4Click();
    void N3781Click();
    void N3BC1Click();
    void N2781Click();
    void N2681Click();
    void high1Click();
    void medium1Click();
    void Low1Click();
    void normalSpeedClick();
    void Exit1Click();
    void Loadfile1Click();
    void Button1Click();
    void Button3Click();
    // Pauses the run, or resumes it when paused.
    void PauseClick();
    // "Start from record…".
    void FromRecordClick();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The close box ends the program as "Exit" does, whatever other window is open.
    void closeEvent(QCloseEvent* event) override;

private:
    using Handler = void (TForm1::*)();

    void createControls();
    void createMenus();
    void createStatusBar();
    void createTabOrder();
    void connectHandlers();
    void connectMotion();

    QAction* addCommand(QMenu* menu, const QString& caption, const char* name, Handler handler);
    void runHandler(Handler handler);
    // The window's one error boundary: runs `action` and shows what it throws in the error box.
    // False when it threw.
    bool guarded(const std::function<void()>& action);
    void setPortBase(std::uint16_t base);
    void setSpeedFactor(double factor);
    void showPortNotice();
    void showSpeed();
    bool confirmStopForLoad();
    void loadChosen(const QString& path);
    void offerMarkedSpeed(const QString& path);
    void showLoadDisplay();
    void showPositionDisplay();
    void createResumeControls();
    void showPaused(bool paused);
    void startFromRecord(int record, std::optional<ResumableRun::Head> from,
                         std::optional<FromRecordPreview> shown = std::nullopt);
    std::optional<FromRecordPreview> fromRecordPreview(int record,
                                                       std::optional<ResumableRun::Head> from);
    QString continueQuestion(const JournalSnapshot& kept, const std::string& offer,
                             std::int64_t timeLeftMs) const;
    void discardJournal();
    void dropJournal();
    void endPause();

    Machine& machine_;
    DirectGate directGate_;
    HandlerGate& gate_;
    LoadDisplay display_;  // the texts the loader writes, shown in the controls
    PlotFileDialog plotFileDialog_;
    PlotFileChooser choosePlotFile_;
    ErrorBox showErrorBox_;
    ConfirmBox confirm_;
    bool activationAsked_ = false;  // the window has asked for the focus at its first show
    bool activated_ = false;        // the activation reset has run
    std::optional<QString> loadAfterActivation_;
    QString loadedFile_;
    QStringList recentFiles_;
    // Made before and destroyed after the motion control that drives them.
    FormTimers timers_;
    // The devices of `ports`, each output told to the resumable run before the device takes it.
    WatchedPortFactory ports_;
    PortAccess port_;
    MotionControl motion_;
    // With enableResume.
    RunTimeline* timeline_ = nullptr;
    std::unique_ptr<ResumableRun> resumable_;
    std::unique_ptr<JournalKeeper> journal_;
    QString journalPath_;
    QTimer* journalTimer_ = nullptr;
    QTimer* pausedPoll_ = nullptr;  // the status poll while a pause holds the timeline
    bool journalKept_ = false;      // this program wrote the journal of its run
    bool continueOffered_ = false;  // the journal found at start-up was looked at
    RecordChooser chooseRecord_;
    ContinueBox askContinue_;
    std::optional<FromRecordPreview> fromRecordShown_;  // the last the dialog showed
    QString priorityNotice_;                            // setPriorityNotice
};

}  // namespace steptrace::ui
