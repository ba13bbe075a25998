#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <vector>

namespace ruvex {

// One step of a chain as a run takes it: the template it runs and its script.
struct StageCommand {
    QString commandTemplate;
    QByteArray script;
    bool operator==(const StageCommand&) const = default;
};

// The outputs of a chain's steps as the last auto-run left them, so that a change in a step
// reruns only the steps from it: step k's output holds while the chain's input and steps
// 0..k are those it was made of. Values only, within a bound on the bytes it keeps (the input's
// copy included); an output beyond it is not kept, nor any after it.
class StageCache {
public:
    static constexpr qsizetype DefaultBound = qsizetype(256) * 1024 * 1024;
    explicit StageCache(qsizetype bound = DefaultBound) : bound_(bound) {}

    // How many leading steps' outputs hold for this input and these steps.
    int kept(QByteArrayView input, const QList<StageCommand>& steps) const;
    // A run of the steps from `from` (at most kept()): the outputs from there on go, and the
    // input and the steps are noted for those to come.
    void begin(QByteArrayView input, const QList<StageCommand>& steps, int from);
    // The input of step k of the run begun: the chain's input for 0, else step k-1's output.
    QByteArrayView inputOf(int step) const;
    // Step k's output (the next one after those kept). False when the bound let it not be
    // kept: nothing after it is kept either.
    bool store(int step, QByteArray output);
    // Step k's kept output; empty when it is not kept.
    QByteArrayView output(int step) const;
    int count() const { return int(outputs_.size()); }
    // The step whose output the bound dropped in the last run, -1 when none.
    int droppedFrom() const { return droppedFrom_; }
    qsizetype bytes() const;
    qsizetype bound() const { return bound_; }
    void clear();

private:
    qsizetype bound_;
    QByteArray input_;
    QList<StageCommand> steps_;
    std::vector<QByteArray> outputs_;
    int droppedFrom_ = -1;
};

} // namespace ruvex
