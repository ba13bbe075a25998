#include "ui/app/runwaitindicator.h"

#include "ui/messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>

namespace ruvex {
namespace {

const QString RunningText = QStringLiteral("スクリプトを実行しています…");
const QString StoppingText = QStringLiteral("停止しています…");
const QString LoadingText = QStringLiteral("結果を読み込んでいます…");

// Esc and the close button press Stop: closing the indicator would leave no way to stop the run.
class IndicatorDialog : public QDialog {
public:
    IndicatorDialog(QWidget* parent, Qt::WindowFlags flags, std::function<void()> stop)
        : QDialog(parent, flags), stop_(std::move(stop)) {}
    void reject() override { stop_(); }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        stop_();
    }

private:
    std::function<void()> stop_;
};

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

RunWaitIndicator::RunWaitIndicator(QWidget* parent) : QObject(parent) {
    dialog_ = new IndicatorDialog(parent,
                                  Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowCloseButtonHint,
                                  [this] { stop_->click(); });
    dialog_->setWindowTitle(QStringLiteral("実行中"));
    dialog_->setModal(true);
    label_ = new QLabel(RunningText, dialog_);
    stop_ = new QPushButton(QStringLiteral("停止"), dialog_);
    auto* layout = new QVBoxLayout(dialog_);
    layout->addWidget(label_);
    layout->addWidget(stop_, 0, Qt::AlignHCenter);

    showTimer_ = new QTimer(this);
    showTimer_->setSingleShot(true);
    connect(showTimer_, &QTimer::timeout, dialog_, [this] {
        dialog_->show();
        dialog_->raise();
        dialog_->activateWindow();
    });
    connect(stop_, &QPushButton::clicked, this, [this] {
        stop_->setEnabled(false);
        label_->setText(StoppingText);
        stopAsked_ = true;
        if (process_)
            process_->stop();
    });
}

RunWaitIndicator::~RunWaitIndicator() {
    finish();
    delete dialog_; // null when the parent window has already deleted it
}

void RunWaitIndicator::begin() {
    if (active_)
        return;
    active_ = true;
    stopAsked_ = false;
    label_->setText(RunningText);
    stop_->setEnabled(true);
    // Events go on (paint, timers, the process's output), so the windows stay painted while
    // the filter drops their input.
    qApp->installEventFilter(this);
    showTimer_->start(ShowDelayMs);
}

void RunWaitIndicator::wait(BatchProcess& process) {
    begin();
    QEventLoop loop;
    connect(&process, &BatchProcess::finished, &loop, &QEventLoop::quit);
    process_ = &process;
    if (process.isRunning() && !stopAsked_)
        loop.exec();
    process_ = nullptr;
    // A Stop during the run ended the batch; what it wrote can still be loaded, and that load
    // can be stopped in its turn.
    stopAsked_ = false;
    if (dialog_) {
        stop_->setEnabled(true);
        label_->setText(LoadingText);
    }
}

QString RunWaitIndicator::text() const {
    return label_ ? label_->text() : QString();
}

void RunWaitIndicator::progress(qint64 resultBytes) {
    // Not over a Stop's words: the batch is ending.
    if (dialog_ && process_ && !stopAsked_)
        label_->setText(RunningText + QLatin1Char('\n') + resultSoFarText(resultBytes));
}

bool RunWaitIndicator::poll() {
    begin();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !stopAsked_;
}

void RunWaitIndicator::finish() {
    if (!active_)
        return;
    active_ = false;
    qApp->removeEventFilter(this);
    showTimer_->stop();
    if (dialog_)
        dialog_->hide();
}

bool RunWaitIndicator::insideDialog(QObject* object) const {
    if (auto* window = qobject_cast<QWindow*>(object))
        return window == dialog_->windowHandle();
    for (QObject* o = object; o; o = o->parent()) {
        if (o == dialog_)
            return true;
    }
    return false;
}

bool RunWaitIndicator::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A close request from the window system: the user's, never the program's own closing.
    const bool closeRequest = type == QEvent::Close && event->spontaneous();
    if ((isUserInput(type) || closeRequest) && !insideDialog(watched)) {
        // An accepted ShortcutOverride keeps the shortcut from firing; the key press itself is
        // then dropped here as well.
        if (type == QEvent::ShortcutOverride)
            event->accept();
        else if (type == QEvent::Close)
            event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ruvex
