// The journal the main window keeps of its run, and the offer to continue a run at start-up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "resume/journal.h"
#include "text/messages.h"
#include "ui/mainwindow/resumefixture.h"

namespace steptrace::ui::test {
namespace {

const std::string kPlot = "PD+30,+30;PD+25,+0;PU+0,-18;PD+0,+0;PD+12,+20;PD-14,-14;";
constexpr int kRecords = 6;
const PlotterGeometry kStart{};  // the simulated plotter's travel area and start

std::string sha256Hex(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

class JournalInTheWindow : public ResumeFixture {
protected:
    std::optional<JournalSnapshot> journal() {
        return readJournal(QFile::encodeName(journalPath()).toStdString());
    }
};

TEST_F(JournalInTheWindow, FollowsTheRunAndGoesAtItsEnd) {
    const QString path = load(kPlot);
    const Reference reference = headlessRun(path, 1);
    form.keepJournal();
    EXPECT_FALSE(journal()) << "no run yet";

    form.Button1->click();
    timeline.runBefore(reference.recordStartMs.at(3) + 1);
    form.keepJournal();
    std::optional<JournalSnapshot> kept = journal();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->plotFile, QFile::encodeName(path).toStdString());
    EXPECT_EQ(kept->plotSha256, sha256Hex(path));
    EXPECT_EQ(kept->speedFactor, 1.0);
    EXPECT_EQ(kept->record, 3);
    EXPECT_EQ(kept->records, kRecords);
    EXPECT_EQ(kept->headX, plotter.x() - kStart.startX);
    EXPECT_EQ(kept->headY, plotter.y() - kStart.startY);
    EXPECT_EQ(kept->state, JournalState::Running);

    // A pause, a resume and a stop are written at once.
    form.PauseButton->click();
    ASSERT_TRUE(kept = journal());
    EXPECT_EQ(kept->state, JournalState::Paused);
    EXPECT_EQ(kept->record, 3);
    form.PauseButton->click();
    ASSERT_TRUE(kept = journal());
    EXPECT_EQ(kept->state, JournalState::Running);
    timeline.runBefore(reference.recordStartMs.at(5) + 80);
    form.Button3->click();
    ASSERT_TRUE(kept = journal());
    EXPECT_EQ(kept->state, JournalState::Stopped);
    EXPECT_EQ(kept->record, 5);
    EXPECT_EQ(kept->headX, plotter.x() - kStart.startX);
    EXPECT_EQ(kept->headY, plotter.y() - kStart.startY);

    // A run that reaches the plot's end leaves no journal behind.
    form.Button1->click();
    runToEnd();
    form.keepJournal();
    EXPECT_FALSE(journal());
    EXPECT_FALSE(QFile::exists(journalPath()));
}

// The journal of an earlier program, from record 3, and where its head stood then.
JournalSnapshot interrupted(const QString& path, std::int32_t headX, std::int32_t headY) {
    JournalSnapshot snapshot;
    snapshot.plotFile = QFile::encodeName(path).toStdString();
    snapshot.plotSha256 = sha256Hex(path);
    snapshot.record = 3;
    snapshot.records = kRecords;
    snapshot.headX = headX;
    snapshot.headY = headY;
    snapshot.state = JournalState::Running;
    return snapshot;
}

struct ContinueCase {
    const char* name;
    TForm1::ContinueAnswer answer;
    std::int32_t headX, headY;  // where the journal says the head stopped, from the origin
};

class ContinueAtStartUp : public JournalInTheWindow,
                          public ::testing::WithParamInterface<ContinueCase> {};

// Continuing loads the plot and starts it from the journal's record, with the head where the
// answer says: the rest of the run is the uninterrupted run's, from the plot's origin.
TEST_P(ContinueAtStartUp, LoadsAndStartsFromTheJournalsRecord) {
    const ContinueCase& c = GetParam();
    const QString path = dir.filePath(QStringLiteral("kept.mind"));
    writeFile(path, kPlot);
    const Reference reference = headlessRun(path, 3);
    writeJournal(QFile::encodeName(journalPath()).toStdString(),
                 interrupted(path, c.headX, c.headY));
    continueAnswer = c.answer;

    form.offerContinue();
    ASSERT_EQ(offers.size(), 1);
    EXPECT_TRUE(offers.front().contains(
        QStringLiteral("Continue %1 from record 3 of 6?").arg(QFileInfo(path).filePath())));
    EXPECT_EQ(form.loadedFile(), QStringLiteral("kept.mind"));
    runToEnd();

    // The head stood at the simulated plotter's start: at the plot's start, or `head` away
    // from the plot's origin.
    const bool atStart = c.answer == TForm1::ContinueAnswer::PlotStart;
    const std::int32_t originX = kStart.startX - (atStart ? 0 : c.headX);
    const std::int32_t originY = kStart.startY - (atStart ? 0 : c.headY);
    EXPECT_EQ(plotter.x(), originX + reference.endX - kStart.startX);
    EXPECT_EQ(plotter.y(), originY + reference.endY - kStart.startY);
    const std::vector<PortWrite> writes = bus.writes();
    const std::vector<PortWrite> rest(reference.writes.begin() + reference.splitAt,
                                      reference.writes.end());
    ASSERT_GE(writes.size(), rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        EXPECT_EQ(writes[writes.size() - rest.size() + i].value, rest[i].value) << i;
    }
    EXPECT_EQ(plotter.penDownSteps(), reference.penDownStepsFrom);
    EXPECT_TRUE(errorBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ContinueAtStartUp,
    ::testing::Values(
        ContinueCase{"AtThePlotsStart", TForm1::ContinueAnswer::PlotStart, 40, 12},
        ContinueCase{"WhereItStopped", TForm1::ContinueAnswer::WhereItStopped, 40, 12},
        ContinueCase{"WhereItStoppedBehind", TForm1::ContinueAnswer::WhereItStopped, -9, -30}),
    [](const auto& info) { return std::string(info.param.name); });

// The offer says the run did not end, when its journal was last written, how the run stood
// and what is left: records 3 to 6, and the time the headless program takes from record 3.
TEST_F(JournalInTheWindow, TheOfferSaysWhenAndWhatIsLeft) {
    const QString path = dir.filePath(QStringLiteral("kept.mind"));
    writeFile(path, kPlot);
    JournalSnapshot kept = interrupted(path, 0, 0);
    kept.state = JournalState::Paused;
    writeJournal(QFile::encodeName(journalPath()).toStdString(), kept);
    const QString written =
        QFileInfo(journalPath()).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    std::optional<FromRecordPreview> shown;
    QObject::connect(&form, &TForm1::fromRecordPreviewed, &form,
                     [&shown](const FromRecordPreview& preview) { shown = preview; });
    form.offerContinue();
    ASSERT_EQ(offers.size(), 1);
    ASSERT_TRUE(shown.has_value()) << "no continuation on show while asking";
    EXPECT_EQ(shown->record, 3);
    EXPECT_EQ(shown->fromX, 0);  // the safe answer's: the head at the plot's start
    EXPECT_EQ(shown->fromY, 0);
    const QString expected =
        QStringLiteral(
            "The last run did not end. It was last recorded at %1, paused at record "
            "3 of 6. Left: 4 records, about %2.")
            .arg(written, QString::fromStdString(messages::durationText(shown->durationMs)));
    EXPECT_TRUE(offers.front().startsWith(expected)) << offers.front().toStdString();
    EXPECT_GT(shown->durationMs, 0);
}

// "Not now" starts nothing and keeps the journal for the next start; "Discard the run" removes
// it. Neither writes to the port.
class DeclinedOffer : public JournalInTheWindow,
                      public ::testing::WithParamInterface<TForm1::ContinueAnswer> {};

TEST_P(DeclinedOffer, StartsNothing) {
    const QString path = dir.filePath(QStringLiteral("kept.mind"));
    writeFile(path, kPlot);
    writeJournal(QFile::encodeName(journalPath()).toStdString(), interrupted(path, 0, 0));
    continueAnswer = GetParam();
    form.offerContinue();
    EXPECT_EQ(offers.size(), 1);
    EXPECT_FALSE(form.plotRunning());
    EXPECT_TRUE(bus.writes().empty());
    EXPECT_EQ(journal().has_value(), continueAnswer == TForm1::ContinueAnswer::Later);
}

INSTANTIATE_TEST_SUITE_P(Answers, DeclinedOffer,
                         ::testing::Values(TForm1::ContinueAnswer::Later,
                                           TForm1::ContinueAnswer::Discard));

// A run the operator left by loading another plot or by "Exit" is not offered again.
class AbandonedRun : public JournalInTheWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(AbandonedRun, LeavesNoJournal) {
    const bool byExit = GetParam();
    load(kPlot);
    ASSERT_TRUE(showActive(form));
    form.Button1->click();
    timeline.runBefore(60);
    form.keepJournal();
    ASSERT_TRUE(journal()) << "the run's journal was not written";
    if (byExit) {
        QTimer::singleShot(0, form.Exit1, &QAction::trigger);
        QTimer::singleShot(5000, &form, [] { QCoreApplication::exit(1); });
        EXPECT_EQ(QApplication::exec(), 0);
    } else {
        load(kPlot);
        form.keepJournal();
    }
    EXPECT_FALSE(journal());
}

INSTANTIATE_TEST_SUITE_P(ByLoadOrExit, AbandonedRun, ::testing::Bool());

TEST_F(JournalInTheWindow, AChangedFileIsNamedAndNothingOffered) {
    const QString path = dir.filePath(QStringLiteral("kept.mind"));
    writeFile(path, kPlot);
    writeJournal(QFile::encodeName(journalPath()).toStdString(), interrupted(path, 0, 0));
    writeFile(path, kPlot + "PD+1,+1;");
    continueAnswer = TForm1::ContinueAnswer::PlotStart;

    form.offerContinue();
    EXPECT_TRUE(offers.isEmpty());
    EXPECT_TRUE(form.statusBar()->currentMessage().contains(path));
    EXPECT_TRUE(form.loadedFile().isEmpty());
    EXPECT_TRUE(bus.writes().empty());
}

TEST_F(JournalInTheWindow, ACorruptJournalIsOneLineInTheStatusBar) {
    QDir().mkpath(QFileInfo(journalPath()).path());
    writeFile(journalPath(), std::string("steptrace journal\nrecord \xff\x01 of ???\n"));
    continueAnswer = TForm1::ContinueAnswer::PlotStart;

    form.offerContinue();
    EXPECT_TRUE(offers.isEmpty());
    const QString note = form.statusBar()->currentMessage();
    EXPECT_FALSE(note.isEmpty());
    EXPECT_FALSE(note.contains(QLatin1Char('\n')));
    EXPECT_TRUE(errorBoxes.empty());
}

// The journal's hostile cases: what the journal file is, and what it holds.
enum class Hostile {
    RecordBeyondThePlot,
    HeadOutOfReach,
    JournalIsAFifo,
    PlotIsAFifo,
    PlotIsDevZero
};

class HostileJournal : public JournalInTheWindow, public ::testing::WithParamInterface<Hostile> {};

// Nothing is offered or run, one line in the status bar says why, and the start-up never waits
// on a FIFO or a device (after 5 s the test frees a blocked open, and fails).
TEST_P(HostileJournal, IsNamedAndNothingRunsWithoutWaiting) {
    const QString plot = dir.filePath(QStringLiteral("kept.mind"));
    writeFile(plot, kPlot);
    const QString fifo = dir.filePath(QStringLiteral("plot.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir().mkpath(QFileInfo(journalPath()).path());
    JournalSnapshot kept = interrupted(plot, 0, 0);
    switch (GetParam()) {
        case Hostile::RecordBeyondThePlot:  // the journal counts 240 records, the plot has 6
            kept.record = 200;
            kept.records = 240;
            break;
        case Hostile::HeadOutOfReach:
            kept.headY = 100'000'000;
            break;
        case Hostile::JournalIsAFifo:
            ASSERT_EQ(::mkfifo(QFile::encodeName(journalPath()).constData(), 0600), 0);
            break;
        case Hostile::PlotIsAFifo:  // named, never read here: that would wait on it
            kept.plotFile = QFile::encodeName(fifo).toStdString();
            break;
        case Hostile::PlotIsDevZero:
            kept.plotFile = "/dev/zero";
            break;
    }
    if (GetParam() != Hostile::JournalIsAFifo)
        writeJournal(QFile::encodeName(journalPath()).toStdString(), kept);
    continueAnswer = TForm1::ContinueAnswer::WhereItStopped;

    std::atomic<bool> returned{false};
    std::thread freer([&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!returned && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (returned) return;
        for (const QString& path : {fifo, journalPath()}) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    });
    const auto started = std::chrono::steady_clock::now();
    form.offerContinue();
    const bool prompt = std::chrono::steady_clock::now() - started < std::chrono::seconds(5);
    returned = true;
    freer.join();

    EXPECT_TRUE(prompt);
    const QString note = form.statusBar()->currentMessage();
    EXPECT_FALSE(note.isEmpty());
    EXPECT_FALSE(note.contains(QLatin1Char('\n')));
    if (GetParam() == Hostile::RecordBeyondThePlot || GetParam() == Hostile::HeadOutOfReach) {
        EXPECT_TRUE(note.startsWith(QStringLiteral("The journal of the last run does not fit")))
            << note.toStdString();
    } else {
        EXPECT_TRUE(offers.isEmpty());
    }
    EXPECT_TRUE(bus.writes().empty());
    EXPECT_TRUE(errorBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileJournal,
                         ::testing::Values(Hostile::RecordBeyondThePlot, Hostile::HeadOutOfReach,
                                           Hostile::JournalIsAFifo, Hostile::PlotIsAFifo,
                                           Hostile::PlotIsDevZero));

TEST_F(JournalInTheWindow, NoJournalNoOffer) {
    form.offerContinue();
    EXPECT_TRUE(offers.isEmpty());
    EXPECT_TRUE(form.statusBar()->currentMessage().isEmpty());
}

}  // namespace
}  // namespace steptrace::ui::test
