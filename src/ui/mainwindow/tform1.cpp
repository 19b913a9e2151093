// The main window: controls, menus and command handlers.
#include "ui/mainwindow/tform1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaObject>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#include "convert/speedmarker.h"
#include "plot/directionoverride.h"
#include "plot/machinesettings.h"
#include "resume/sha256.h"
#include "text/messages.h"
#include "ui/mainwindow/textconv.h"

namespace steptrace::ui {

namespace {

const QColor kFuchsia(0xFF, 0x00, 0xFF);
const QColor kAqua(0x00, 0xFF, 0xFF);

// The client area below the menu: every control of the window fits in it.
constexpr QSize kClientSize(477, 317);

// The window was laid out for "MS Sans Serif" at 11 pixels, which Linux systems rarely have.
// Fonts with Arial's character widths come closest among the scalable ones (5 to 10 % wider),
// and every caption still fits: Liberation Sans (fonts-liberation2, installed with the
// program) is the one preferred. Debian's stock fallback, DejaVu Sans, is a fifth wider, which
// cuts the group box titles.
QFont windowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("Arimo"), QStringLiteral("Helvetica")});
    font.setPixelSize(11);
    return font;
}

template <typename Widget>
Widget* place(Widget* widget, const char* name, const QRect& geometry) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

// A label sizing itself between `minimum` and `maximum` (no limits when they are empty).
AutoSizeLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QPoint topLeft,
                         QSize minimum = {}, QSize maximum = {}) {
    auto* label = new AutoSizeLabel(QString(), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(topLeft);
    if (minimum.isValid()) label->setMinimumSize(minimum);
    if (maximum.isValid()) label->setMaximumSize(maximum);
    label->setText(text);
    return label;
}

// The period displays stand out: bold, 16 pixels.
void setBigBoldFont(QLabel* label) {
    QFont font = label->font();
    font.setPixelSize(16);
    font.setBold(true);
    label->setFont(font);
}

void setBackground(QLabel* label, const QColor& background) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, background);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& geometry) {
    auto* button = place(new QPushButton(caption, parent), name, geometry);
    // As in the designer's windows, Enter presses the button that has the focus.
    button->setAutoDefault(true);
    return button;
}

QRadioButton* makeRadio(QGroupBox* group, const char* name, const QString& caption,
                        const QRect& geometry) {
    return place(new QRadioButton(caption, group), name, geometry);
}

// One radio button of a group is a tab stop: the selected one, or the first while none is,
// so that Tab reaches every group and the arrow keys move within it.
void keepOneTabStop(QRadioButton* first, QRadioButton* second) {
    const auto setTabStop = [](QRadioButton* radio, bool stop) {
        const int policy = radio->focusPolicy();
        radio->setFocusPolicy(
            Qt::FocusPolicy(stop ? policy | Qt::TabFocus : policy & ~Qt::TabFocus));
    };
    const auto follow = [first, second, setTabStop] {
        setTabStop(first, first->isChecked() || !second->isChecked());
        setTabStop(second, second->isChecked());
    };
    follow();
    QObject::connect(first, &QRadioButton::toggled, first, follow);
    QObject::connect(second, &QRadioButton::toggled, second, follow);
}

QLineEdit* makeEdit(QWidget* parent, const char* name, const QRect& geometry) {
    return place(new QLineEdit(parent), name, geometry);
}

}  // namespace

TForm1::TForm1(Machine& machine, FormTimers timers, PortDeviceFactory& ports, QWidget* parent)
    : QMainWindow(parent),
      machine_(machine),
      gate_(timers.gate ? *timers.gate : directGate_),
      choosePlotFile_([this] { return plotFileDialog_.choose(this); }),
      showErrorBox_([this](const ErrorBoxContent& content) { showErrorBox(this, content); }),
      confirm_([this](const QString& question) {
          return QMessageBox::question(this, windowTitle(), question) == QMessageBox::Yes;
      }),
      timers_(std::move(timers)),
      ports_(ports, WatchedPortFactory::When::BeforeDevice,
             [this](std::uint16_t address, std::uint16_t value) {
                 if (resumable_) resumable_->beforeWrite(address, value);
             }),
      port_(machine.run, ports_),
      motion_(machine, {*timers_.ThreadedTimer3, *timers_.ThreadedTimer5, *timers_.ThreadedTimer6},
              port_) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Steptrace"));
    setFont(windowFont());
    createControls();
    createMenus();
    createStatusBar();
    createTabOrder();
    connectHandlers();
    connectMotion();
    // With a typical frame (4-pixel borders, 23-pixel title) the window is about 485 x 363,
    // and taller by the status bar, which takes no room from the controls.
    resize(kClientSize.width(), menuBar()->sizeHint().height() + kClientSize.height() +
                                    statusBar()->sizeHint().height());
    move(194, 104);
}

void TForm1::setPlotFileChooser(PlotFileChooser chooser) {
    choosePlotFile_ = std::move(chooser);
}

void TForm1::setErrorBox(ErrorBox box) {
    showErrorBox_ = std::move(box);
}

void TForm1::setConfirmBox(ConfirmBox box) {
    confirm_ = std::move(box);
}

void TForm1::createControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setMinimumSize(kClientSize);
    setCentralWidget(client);

    Label1 = makeLabel(client, "Label1", toQString(display_.xText), {256, 32}, {60, 20}, {100, 30});
    Label5 = makeLabel(client, "Label5", QStringLiteral("X timer"), {272, 58});
    Label2 = makeLabel(client, "Label2", toQString(display_.yIntervalText), {256, 104}, {60, 20},
                       {100, 30});
    Label6 = makeLabel(client, "Label6", QStringLiteral("Y timer"), {272, 131});
    Label7 = makeLabel(client, "Label7", QString(), {272, 248}, {60, 16}, {150, 20});
    Label8 = makeLabel(client, "Label8", QStringLiteral("input data (status port)"), {256, 272});
    Label9 = makeLabel(client, "Label9", toQString(display_.endPositionText), {416, 280});
    setBigBoldFont(Label1);
    setBigBoldFont(Label2);
    setBackground(Label1, kFuchsia);
    setBackground(Label2, kFuchsia);
    setBackground(Label7, kAqua);
    Label7->setAlignment(Qt::AlignCenter);

    GroupBox1 = place(new QGroupBox(QStringLiteral("X direction setting"), client), "GroupBox1",
                      {16, 192, 97, 89});
    RadioButton1 = makeRadio(GroupBox1, "RadioButton1", QStringLiteral("X cw"), {8, 24, 57, 17});
    RadioButton2 = makeRadio(GroupBox1, "RadioButton2", QStringLiteral("X ccw"), {8, 56, 65, 17});
    GroupBox2 = place(new QGroupBox(QStringLiteral("Y direction setting"), client), "GroupBox2",
                      {128, 192, 97, 89});
    RadioButton3 = makeRadio(GroupBox2, "RadioButton3", QStringLiteral("Y cw"), {16, 24, 57, 17});
    RadioButton4 = makeRadio(GroupBox2, "RadioButton4", QStringLiteral("Y ccw"), {16, 56, 57, 17});
    keepOneTabStop(RadioButton1, RadioButton2);
    keepOneTabStop(RadioButton3, RadioButton4);

    Button1 = makeButton(client, "Button1", QStringLiteral("Start plotter"), {72, 56, 75, 25});
    Button3 = makeButton(client, "Button3", QStringLiteral("stop"), {64, 112, 75, 25});
    Button2 = makeButton(client, "Button2", QStringLiteral("Run (from file)"), {248, 168, 81, 25});

    Edit3 = makeEdit(client, "Edit3", {240, 8, 121, 21});
    Edit4 = makeEdit(client, "Edit4", {248, 80, 121, 21});
    // The two logs can hold millions of characters: boxes that lay out only what is in view.
    Edit5 = place(new LogLineEdit(client), "Edit5", {240, 200, 137, 21});
    Edit6 = place(new LogLineEdit(client), "Edit6", {240, 296, 121, 21});
}

void TForm1::createMenus() {
    File1 = menuBar()->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    Loadfile1 =
        addCommand(File1, QStringLiteral("&Load file"), "Loadfile1", &TForm1::Loadfile1Click);
    // Keyboard ways to what the status bar's icons offer: the recent files and the drawing
    // window ("Start from record…" and "Pause" join them with enableResume).
    RecentMenu = new QMenu(QStringLiteral("&Recent plot files"), this);
    RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
    RecentMenu->menuAction()->setObjectName(QStringLiteral("RecentMenuAction"));
    File1->addMenu(RecentMenu);
    DrawingAction = File1->addAction(QStringLiteral("&Drawing window"));
    DrawingAction->setObjectName(QStringLiteral("DrawingAction"));
    DrawingAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(DrawingAction, &QAction::triggered, this, &TForm1::drawingWindowRequested);
    File1->addSeparator();
    Exit1 = addCommand(File1, QStringLiteral("&Exit"), "Exit1", &TForm1::Exit1Click);

    Portsetting1 = menuBar()->addMenu(QStringLiteral("&Port setting"));
    Portsetting1->setObjectName(QStringLiteral("Portsetting1"));
    N3781 = addCommand(Portsetting1, QStringLiteral("&378"), "N3781", &TForm1::N3781Click);
    N3BC1 = addCommand(Portsetting1, QStringLiteral("3&BC"), "N3BC1", &TForm1::N3BC1Click);
    N2781 = addCommand(Portsetting1, QStringLiteral("&278"), "N2781", &TForm1::N2781Click);
    N2681 = addCommand(Portsetting1, QStringLiteral("2&68"), "N2681", &TForm1::N2681Click);

    SpeedSetting1 = menuBar()->addMenu(QStringLiteral("&Speed Setting"));
    SpeedSetting1->setObjectName(QStringLiteral("SpeedSetting1"));
    high1 = addCommand(SpeedSetting1, QStringLiteral("&high"), "high1", &TForm1::high1Click);
    medium1 =
        addCommand(SpeedSetting1, QStringLiteral("&medium"), "medium1", &TForm1::medium1Click);
    Low1 = addCommand(SpeedSetting1, QStringLiteral("&slow"), "Low1", &TForm1::Low1Click);
    // The speed of the activation reset, by the name the import and the converter give it, so
    // that it can be chosen again.
    normal1 = SpeedSetting1->addAction(QStringLiteral("&normal"));
    normal1->setObjectName(QStringLiteral("normal1"));
    connect(normal1, &QAction::triggered, this, [this] { runHandler(&TForm1::normalSpeedClick); });
    // The item of the speed in force carries the check mark.
    for (QAction* speed : {high1, medium1, Low1, normal1}) speed->setCheckable(true);
}

QAction* TForm1::addCommand(QMenu* menu, const QString& caption, const char* name,
                            Handler handler) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, handler] { runHandler(handler); });
    return action;
}

// The port device notice: not modal; it names the device of the current base, and says why
// when the hardware could not be used there. The bar keeps two lines for it
// from the start, so the longest notice (why the hardware could not be used) reads whole in
// the window's width and the window does not change size when a notice comes.
void TForm1::createStatusBar() {
    PortNotice = new QLabel(statusBar());
    PortNotice->setObjectName(QStringLiteral("PortNotice"));
    PortNotice->setWordWrap(true);
    PortNotice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Two lines as the label lays them out (a little more than twice the line spacing).
    PortNotice->setText(QStringLiteral("\n"));
    PortNotice->setFixedHeight(PortNotice->heightForWidth(PortNotice->sizeHint().width()));
    PortNotice->clear();
    statusBar()->addWidget(PortNotice, 1);
    SpeedNotice = new QLabel(statusBar());
    SpeedNotice->setObjectName(QStringLiteral("SpeedNotice"));
    statusBar()->addPermanentWidget(SpeedNotice);
    // A small flat button outside the tab order: the designer's controls keep theirs, and the
    // notice keeps nearly the whole width.
    DrawingButton = new QToolButton(statusBar());
    DrawingButton->setText(QStringLiteral("Drawing"));
    DrawingButton->setToolTip(QStringLiteral("Drawing window (Ctrl+D)"));
    DrawingButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    DrawingButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    DrawingButton->setObjectName(QStringLiteral("DrawingButton"));
    DrawingButton->setAutoRaise(true);
    DrawingButton->setFocusPolicy(Qt::NoFocus);
    RecentButton = new QToolButton(statusBar());
    RecentButton->setObjectName(QStringLiteral("RecentButton"));
    // An icon only, as the Drawing button: the notice keeps its two lines' width.
    RecentButton->setText(QStringLiteral("Recent plot files"));
    RecentButton->setToolTip(QStringLiteral("Recent plot files"));
    RecentButton->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    RecentButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // No menu arrow beside the icon.
    RecentButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    RecentButton->setAutoRaise(true);
    RecentButton->setFocusPolicy(Qt::NoFocus);
    RecentButton->setPopupMode(QToolButton::InstantPopup);
    RecentButton->setMenu(RecentMenu);
    RecentButton->setEnabled(false);
    RecentMenu->setEnabled(false);
    statusBar()->addPermanentWidget(RecentButton);
    statusBar()->addPermanentWidget(DrawingButton);
    // The button takes the size grip's place; the frame still resizes the window.
    statusBar()->setSizeGripEnabled(false);
    connect(DrawingButton, &QToolButton::clicked, DrawingAction, &QAction::trigger);
}

// The window opens with the focus on "Start plotter"; Tab goes on from "stop" to the direction
// groups, one stop each.
void TForm1::createTabOrder() {
    QWidget::setTabOrder(RadioButton1, RadioButton2);
    QWidget::setTabOrder(RadioButton2, RadioButton3);
    QWidget::setTabOrder(RadioButton3, RadioButton4);
    QWidget::setTabOrder(RadioButton4, Button1);
    QWidget::setTabOrder(Button1, Edit3);
    QWidget::setTabOrder(Edit3, Edit4);
    QWidget::setTabOrder(Edit4, Edit5);
    QWidget::setTabOrder(Edit5, Button2);
    QWidget::setTabOrder(Button2, Edit6);
    QWidget::setTabOrder(Edit6, Button3);
    Button1->setFocus();
}

void TForm1::connectHandlers() {
    const auto onSelected = [this](QRadioButton* radio, Handler handler) {
        connect(radio, &QRadioButton::toggled, this, [this, handler](bool selected) {
            if (!selected) return;
            runHandler(handler);
            emit plotEdited();
        });
    };
    onSelected(RadioButton1, &TForm1::RadioButton1Click);
    onSelected(RadioButton2, &TForm1::RadioButton2Click);
    onSelected(RadioButton3, &TForm1::RadioButton3Click);
    onSelected(RadioButton4, &TForm1::RadioButton4Click);
    connect(Button1, &QPushButton::clicked, this, [this] { runHandler(&TForm1::Button1Click); });
    connect(Button3, &QPushButton::clicked, this, [this] { runHandler(&TForm1::Button3Click); });
}

// The motion control calls back from inside tick handlers, which may run on the real-time
// schedule's thread: the window is told on its own thread, at once when the handler runs there.
void TForm1::connectMotion() {
    motion_.setOnStatus([this](std::int32_t statusByte) {
        QMetaObject::invokeMethod(
            this, [this, statusByte] { Label7->setText(QString::number(statusByte)); },
            Qt::AutoConnection);
    });
    // A device opens at the first access to its base, which is the current one.
    port_.setOnNotice([this](const std::string&) {
        QMetaObject::invokeMethod(
            this, [this] { showPortNotice(); }, Qt::AutoConnection);
    });
    // The box is modal: shown from the event loop after the failing tick has returned, so no
    // modal loop runs inside a tick. Every timer is stopped by then, so one failure makes one
    // box.
    motion_.setOnFailure([this](const std::string& message) {
        QMetaObject::invokeMethod(
            this, [this, message] { showErrorBox_(errorBoxFor(message.c_str())); },
            Qt::QueuedConnection);
    });
}

void TForm1::withMachine(const std::function<void()>& action) const {
    gate_.exclusive(action);
}

void TForm1::runHandler(Handler handler) {
    guarded([&] { (this->*handler)(); });
}

bool TForm1::guarded(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const std::exception& error) {
        showErrorBox_(errorBoxFor(error.what()));
        return false;
    }
}

// Not every window manager activates a new window, and a bare X server has none to do it: the
// window asks for the focus itself, once, so the activation reset runs without a click.
void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!activationAsked_) {
        activationAsked_ = true;
        activateWindow();
    }
}

// The window becomes active only once in a run: when it is first shown, or, started
// minimized, when it is first restored.
void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_) {
        activated_ = true;
        runHandler(&TForm1::FormCreate);
        if (loadAfterActivation_) loadFile(*std::exchange(loadAfterActivation_, std::nullopt));
        if (resumable_) offerContinue();
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    runHandler(&TForm1::Exit1Click);
}

void TForm1::FormCreate() {
    withMachine([this] { machine_.settings.activationReset(); });
    showSpeed();
}

void TForm1::RadioButton1Click() {
    withMachine([this] { overrideXdir(machine_.plot.table, true); });
}
void TForm1::RadioButton2Click() {
    withMachine([this] { overrideXdir(machine_.plot.table, false); });
}
void TForm1::RadioButton3Click() {
    withMachine([this] { overrideYdir(machine_.plot.table, true); });
}
void TForm1::RadioButton4Click() {
    withMachine([this] { overrideYdir(machine_.plot.table, false); });
}

void TForm1::N3781Click() {
    setPortBase(0x378);
}
void TForm1::N3BC1Click() {
    setPortBase(0x3BC);
}
void TForm1::N2781Click() {
    setPortBase(0x278);
}
void TForm1::N2681Click() {
    setPortBase(0x268);
}

void TForm1::setPortBase(std::uint16_t base) {
    withMachine([&] { machine_.settings.port_base = base; });
    showPortNotice();
}

void TForm1::high1Click() {
    setSpeedFactor(kHighSpeedFactor);
}
void TForm1::medium1Click() {
    setSpeedFactor(kMediumSpeedFactor);
}
void TForm1::Low1Click() {
    setSpeedFactor(kSlowSpeedFactor);
}
void TForm1::normalSpeedClick() {
    setSpeedFactor(kNormalSpeedFactor);
}

void TForm1::setSpeedFactor(double factor) {
    withMachine([&] { machine_.settings.speed_factor = factor; });
    showSpeed();
}

void TForm1::Exit1Click() {
    // The operator leaves the run: it is not offered again at the next start.
    if (journalTimer_) journalTimer_->stop();
    dropJournal();
    QCoreApplication::quit();
}

void TForm1::Loadfile1Click() {
    const std::optional<QString> chosen = choosePlotFile_();
    if (!chosen) {
        withMachine([this] { showPositionTexts(machine_.plot, display_); });
        showPositionDisplay();
        return;
    }
    loadChosen(*chosen);
}

void TForm1::loadFile(const QString& path) {
    if (!activated_) {
        loadAfterActivation_ = path;
        return;
    }
    guarded([&] { loadChosen(path); });
}

// A load that would succeed ends a running or paused plot: the operator says first whether it
// may. A load that fails says why and leaves the run alone, with no question.
bool TForm1::confirmStopForLoad() {
    return (!plotRunning() && !runPaused()) || confirm_(toQString(messages::loadStopsRun()));
}

// A plot converted for another speed than the one in force would be distorted at this one:
// the operator is told, and may switch to a menu speed (or 1.0) before the load times the
// records. A file that cannot be read is left to the load to report.
void TForm1::offerMarkedSpeed(const QString& path) {
    std::ifstream file(QFile::encodeName(path).toStdString(), std::ios::binary);
    char head[64];
    file.read(head, sizeof head);
    const std::optional<double> marked =
        convert::markedSpeed(std::string_view(head, static_cast<std::size_t>(file.gcount())));
    double inForce = 0.0;
    withMachine([&] { inForce = machine_.settings.speed_factor; });
    if (!marked || *marked == inForce) return;
    const bool offered = std::any_of(std::begin(kNamedSpeeds), std::end(kNamedSpeeds),
                                     [&](const NamedSpeed& s) { return s.factor == *marked; });
    if (!offered || !confirm_(toQString(messages::speedDiffers(*marked, inForce)))) return;
    setSpeedFactor(*marked);
}

void TForm1::loadChosen(const QString& path) {
    offerMarkedSpeed(path);
    // A load that succeeds ends a run first, so the axes never go on over another plot's
    // records; a failed or declined one leaves the run alone. The operator is asked outside
    // the gate, so that the run goes on while the question is open.
    std::optional<PreparedLoad> load;
    withMachine([&] {
        load = preparePlotFile(QFile::encodeName(path).toStdString(), machine_.plot.table,
                               machine_.settings.speed_factor);
    });
    if (!confirmStopForLoad()) return;
    withMachine([&] {
        endPause();
        motion_.haltAxes();
        commitPlot(std::move(*load), machine_.plot, display_);
    });
    dropJournal();
    if (resumable_) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        std::string sha256;
        try {
            sha256 = sha256OfFile(QFile::encodeName(absolute).toStdString());
        } catch (const std::exception& error) {
            // Without its hash the run is kept all the same, and a later start finds it
            // changed; the operator is told now.
            statusBar()->showMessage(toQString(messages::plotNotFingerprinted(
                QFileInfo(path).fileName().toStdString(), error.what())));
        }
        withMachine([&] { resumable_->loaded(QFile::encodeName(absolute).toStdString(), sha256); });
        showPaused(false);
    }
    showLoadDisplay();
    loadedFile_ = QFileInfo(path).fileName();
    QStringList recent = recentFiles_;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    plotFileDialog_.setStartFolder(QFileInfo(path).absolutePath());
    recent.removeAll(absolute);
    recent.prepend(absolute);
    setRecentFiles(recent);
    emit plotLoaded();
}

void TForm1::Button1Click() {
    std::int32_t endPosition = 0;
    withMachine([&] { endPosition = machine_.plot.table.end_position; });
    if (endPosition <= 0) throw std::runtime_error(messages::loadPlotFirst());
    withMachine([this] {
        endPause();
        motion_.plot_diagram();
        if (resumable_) resumable_->started();
    });
    showPaused(false);
    emit runStarted();
}

void TForm1::Button3Click() {
    withMachine([this] {
        endPause();
        motion_.stop();
    });
    showPaused(false);
    keepJournal();
    emit runStopped();
}

bool TForm1::plotRunning() const {
    bool running = false;
    withMachine(
        [&] { running = motion_.phase() == RunPhase::Running && motion_.axisTimersArmed(); });
    return running;
}

std::pair<bool, bool> TForm1::keptAxisWaits() const {
    std::pair<bool, bool> kept;
    withMachine([&] { kept = motion_.keptAxisWaits(); });
    return kept;
}

void TForm1::setPenSettleMs(std::int32_t ms) {
    withMachine([&] { machine_.settings.pen_settle_ms = ms; });
}

void TForm1::setDirSetupUs(std::int32_t us) {
    withMachine([&] { machine_.settings.dir_setup_us = us; });
}

// The notice of the current base's device; none until that device has been opened, at the
// base's first port access.
void TForm1::showPortNotice() {
    std::string notice;
    withMachine([&] { notice = port_.noticeFor(machine_.settings.port_base); });
    // A word joiner keeps "I/O" whole when the notice wraps; a long path may still break at its
    // slashes.
    QString text = toQString(notice).replace(QStringLiteral("I/O"), QStringLiteral("I/\u2060O"));
    if (!priorityNotice_.isEmpty()) {
        text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + priorityNotice_;
    }
    PortNotice->setText(text);
}

void TForm1::setPriorityNotice(const QString& why) {
    priorityNotice_ = why;
    showPortNotice();
}

void TForm1::setRecentFiles(const QStringList& files) {
    recentFiles_ = files.mid(0, kRecentFiles);
    QMenu* menu = RecentButton->menu();
    menu->clear();
    for (const QString& file : recentFiles_) {
        connect(menu->addAction(file), &QAction::triggered, this, [this, file] { loadFile(file); });
    }
    RecentButton->setEnabled(!recentFiles_.isEmpty());
    RecentMenu->setEnabled(!recentFiles_.isEmpty());
}

// The speed in force by its name and factor, "Speed normal (1.0)", as the import names it.
void TForm1::showSpeed() {
    double speed = 0.0;
    withMachine([&] { speed = machine_.settings.speed_factor; });
    high1->setChecked(speed == kHighSpeedFactor);
    medium1->setChecked(speed == kMediumSpeedFactor);
    Low1->setChecked(speed == kSlowSpeedFactor);
    normal1->setChecked(speed == kNormalSpeedFactor);
    const auto named = std::find_if(std::begin(kNamedSpeeds), std::end(kNamedSpeeds),
                                    [speed](const NamedSpeed& s) { return s.factor == speed; });
    const QString factor = QString::number(speed, 'f', 1);
    SpeedNotice->setText(
        speed <= 0.0 ? QString()
        : named != std::end(kNamedSpeeds)
            ? QStringLiteral("Speed %1 (%2)").arg(QLatin1String(named->name), factor)
            : QStringLiteral("Speed %1").arg(factor));
}

void TForm1::showLoadDisplay() {
    Label1->setText(toQString(display_.xText));
    Label2->setText(toQString(display_.yIntervalText));
    Edit5->setText(toQString(display_.ystepsLogText));
    showPositionDisplay();
}

void TForm1::showPositionDisplay() {
    Edit6->setText(toQString(display_.directionLogText));
    Label9->setText(toQString(display_.endPositionText));
}

}  // namespace steptrace::ui
