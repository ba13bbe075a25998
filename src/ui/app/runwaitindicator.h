#pragma once

#include "run/batchrun.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace ruvex {

// Waits for a batch run and the load of its result, until finish(). Meanwhile every window keeps
// painting but takes no input: user input for anything but the indicator is dropped, not kept
// for later. A run that lasts longer than ShowDelayMs shows a small modal window "実行中" whose
// Stop button ends the batch, or stops the load once the batch is over; Esc and the window's
// close button press Stop.
class RunWaitIndicator : public QObject, public BatchWaiter {
    Q_OBJECT
public:
    static constexpr int ShowDelayMs = 500;

    explicit RunWaitIndicator(QWidget* parent);
    ~RunWaitIndicator() override;

    void wait(BatchProcess& process) override;
    bool poll() override;
    // The result's bytes so far under the running words.
    void progress(qint64 resultBytes) override;
    void finish() override;
    QString text() const;

    // The indicator window; shown only during a long wait.
    QDialog* dialog() const { return dialog_; }
    QPushButton* stopButton() const { return stop_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void begin();
    bool insideDialog(QObject* object) const;

    QPointer<QDialog> dialog_;
    QLabel* label_ = nullptr;
    QPushButton* stop_ = nullptr;
    QTimer* showTimer_ = nullptr;
    BatchProcess* process_ = nullptr; // while the batch runs
    bool active_ = false;
    bool stopAsked_ = false;
};

} // namespace ruvex
