#include "ui/app/runwaitindicator.h"

#include "support/testutil.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <cerrno>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

// The entry points through which QtTest hands input to the window system layer; events sent
// through them take the same way as those of a real mouse and keyboard.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key,
                                    Qt::KeyboardModifiers mods, const QString& text, bool autorep,
                                    ushort count);

namespace ruvex {
namespace {

int timestamp = 0;

void click(QWidget* w) {
    QWidget* top = w->window();
    const QPointF local = w->mapTo(top, w->rect().center());
    const QPointF global = w->mapToGlobal(w->rect().center());
    timestamp += 1000; // far apart, never a double click
    qt_handleMouseEvent(top->windowHandle(), local, global, Qt::LeftButton, Qt::LeftButton,
                        QEvent::MouseButtonPress, Qt::NoModifier, timestamp);
    qt_handleMouseEvent(top->windowHandle(), local, global, Qt::NoButton, Qt::LeftButton,
                        QEvent::MouseButtonRelease, Qt::NoModifier, timestamp + 10);
}

void pressKey(QWidget* top, int key, Qt::KeyboardModifiers mods, const QString& text) {
    qt_handleKeyEvent(top->windowHandle(), QEvent::KeyPress, key, mods, text, false, 1);
    qt_handleKeyEvent(top->windowHandle(), QEvent::KeyRelease, key, mods, text, false, 1);
}

void requestClose(QWidget* top) {
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QApplication::sendEvent(top->windowHandle(), &close);
}

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

// Another window of the program, with a button, a text box and a shortcut.
struct OtherWindow {
    QWidget window;
    QPushButton* button = new QPushButton(u"push"_qs, &window);
    QLineEdit* edit = new QLineEdit(&window);
    QAction* action = new QAction(&window);
    int clicks = 0;
    int triggers = 0;

    OtherWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(button);
        button->setFocusPolicy(Qt::NoFocus); // keys go to the text box
        layout->addWidget(edit);
        action->setShortcut(QKeySequence(u"Ctrl+R"_qs));
        window.addAction(action);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        QObject::connect(action, &QAction::triggered, [this] { ++triggers; });
        window.resize(300, 120);
        window.show();
        edit->setFocus();
    }
    void poke() {
        click(button);
        pressKey(&window, Qt::Key_X, Qt::NoModifier, u"x"_qs);
        pressKey(&window, Qt::Key_R, Qt::ControlModifier, QString());
        requestClose(&window);
    }
    bool untouched() const {
        return clicks == 0 && triggers == 0 && edit->text().isEmpty() && window.isVisible();
    }
};

class RunWaitIndicatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        owner.resize(400, 300);
        owner.show();
    }
    void start(const QByteArray& batch) { start(process, batch); }
    void start(BatchProcess& p, const QByteArray& batch) {
        test::writeBytes(dir.filePath(u"temp.bat"_qs), batch);
        ASSERT_TRUE(p.start(dir.path() + u'/', u"temp.bat"_qs));
        // Whatever a failing test leaves, the process does not outlive it.
        QTimer::singleShot(20000, &p, &BatchProcess::stop);
    }
    QTemporaryDir dir;
    QWidget owner;
    BatchProcess process;
};

// The ways to press Stop: its button, Esc and the indicator's close button.
struct StopWay {
    const char* name;
    std::function<void(RunWaitIndicator&)> press;
};
const StopWay StopWays[] = {
    {"Stop button", [](RunWaitIndicator& i) { click(i.stopButton()); }},
    {"Esc", [](RunWaitIndicator& i) { pressKey(i.dialog(), Qt::Key_Escape, {}, QString()); }},
    {"close button", [](RunWaitIndicator& i) { requestClose(i.dialog()); }},
};

TEST_F(RunWaitIndicatorTest, AppearsAfterHalfASecondAndStopEndsTheRun) {
    for (const StopWay& way : StopWays) {
        SCOPED_TRACE(way.name);
        BatchProcess run;
        RunWaitIndicator indicator(&owner);
        start(run, "sleep 1000\n");
        QElapsedTimer sinceWait;
        qint64 shownAfter = -1;
        int stopClicks = 0;
        QObject::connect(indicator.stopButton(), &QPushButton::clicked, [&] { ++stopClicks; });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (shownAfter < 0 && indicator.dialog()->isVisible()) {
                shownAfter = sinceWait.elapsed();
                way.press(indicator);
            }
        });
        poll.start(10);
        sinceWait.start();
        indicator.wait(run);
        EXPECT_TRUE(indicator.dialog()->isVisible()) << "the indicator stays for the load";
        indicator.finish();

        ASSERT_GE(shownAfter, 0) << "the indicator never showed";
        // A coarse timer may fire up to 5% early.
        EXPECT_GE(shownAfter, RunWaitIndicator::ShowDelayMs * 95 / 100);
        EXPECT_EQ(stopClicks, 1) << "the run ended by Stop, not by the test's guard";
        EXPECT_EQ(indicator.dialog()->windowTitle(), u"実行中"_qs);
        EXPECT_EQ(indicator.stopButton()->text(), u"停止"_qs);
        EXPECT_FALSE(run.isRunning());
        const BatchOutcome out = run.outcome();
        EXPECT_TRUE(out.stopped);
        EXPECT_TRUE(::kill(-pid_t(out.processId), 0) == -1 && errno == ESRCH);
        EXPECT_FALSE(indicator.dialog()->isVisible());
    }
}

TEST_F(RunWaitIndicatorTest, QuickRunShowsNothing) {
    RunWaitIndicator indicator(&owner);
    start("sleep 0.1\n");
    bool everShown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout,
                     [&] { everShown |= indicator.dialog()->isVisible(); });
    poll.start(10);
    indicator.wait(process);
    EXPECT_FALSE(process.isRunning());
    EXPECT_FALSE(everShown);
    EXPECT_FALSE(process.outcome().stopped);
}

// Clicks, keys, shortcuts and close requests for the windows are dropped during the wait, both
// before and after the indicator shows, and do not arrive once the wait is over.
TEST_F(RunWaitIndicatorTest, InputToOtherWindowsIsDroppedNotDeferred) {
    OtherWindow other;
    RunWaitIndicator indicator(&owner);
    PaintCounter painted;
    start("sleep 1000\n");
    // Input once the wait has begun, and again once the indicator shows; then Stop.
    enum { Started, PokedBefore, PokedAfter, Stopped } step = Started;
    bool shownAtFirstPoke = true;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const bool shown = indicator.dialog()->isVisible();
        if (step == Started) {
            shownAtFirstPoke = shown;
            other.poke();
            other.window.installEventFilter(&painted);
            other.window.update();
            step = PokedBefore;
        } else if (step == PokedBefore && shown) {
            other.poke();
            click(&owner);
            pressKey(&owner, Qt::Key_Escape, Qt::NoModifier, QString());
            step = PokedAfter;
        } else if (step == PokedAfter && painted.paints > 0) {
            process.stop();
            step = Stopped;
        }
    });
    poll.start(10);
    indicator.wait(process);
    indicator.finish();
    poll.stop();
    EXPECT_FALSE(shownAtFirstPoke) << "the first input came after the indicator showed";
    EXPECT_EQ(step, Stopped) << "the run ended by the test's guard";
    EXPECT_GT(painted.paints, 0) << "the windows keep painting during the wait";
    other.window.removeEventFilter(&painted);
    // Input kept for later would come through with whatever was queued during the wait.
    EXPECT_TRUE(test::drainEvents());
    EXPECT_TRUE(other.untouched()) << "clicks " << other.clicks << ", triggers " << other.triggers
                                   << ", text " << other.edit->text().toStdString();

    // The same input reaches the window now that the run is over.
    other.window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&other.window));
    other.poke();
    EXPECT_TRUE(test::drainEvents());
    EXPECT_EQ(other.clicks, 1);
    EXPECT_EQ(other.triggers, 1);
    EXPECT_EQ(other.edit->text(), u"x"_qs);
    EXPECT_FALSE(other.window.isVisible());
}

// After the batch the indicator stays for the load of its result: it shows once the whole run
// has taken long enough, and its Stop then stops the load.
TEST_F(RunWaitIndicatorTest, StopDuringTheLoadStopsTheLoad) {
    for (const StopWay& way : StopWays) {
        SCOPED_TRACE(way.name);
        BatchProcess run;
        RunWaitIndicator indicator(&owner);
        start(run, "exit 0\n");
        indicator.wait(run);
        EXPECT_FALSE(run.isRunning());
        bool going = true;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !(going = indicator.poll()) || indicator.dialog()->isVisible(); }, 5000));
        ASSERT_TRUE(going) << "stopped before anybody asked";
        EXPECT_EQ(indicator.dialog()->findChild<QLabel*>()->text(), u"結果を読み込んでいます…"_qs);
        way.press(indicator);
        EXPECT_FALSE(indicator.poll());
        EXPECT_FALSE(indicator.poll()) << "a stop stays asked for";
        EXPECT_TRUE(indicator.dialog()->isVisible()) << "the indicator stays until the end";
        indicator.finish();
        EXPECT_FALSE(indicator.dialog()->isVisible());
    }
}

} // namespace
} // namespace ruvex
