/*
 * Keeps the outputs of a chain's leading steps, so that a rerun can start at the first changed
 * one. A run calls begin, which cuts the outputs back to its start, then takes each step's input
 * from inputOf and hands its output to store, in step order. Entry k of outputs_ belongs to step
 * k, with no gaps.
 */
#include "run/stagecache.h"

#include <algorithm>

namespace ruvex {

int StageCache::kept(QByteArrayView input, const QList<StageCommand>& steps) const {
    if (outputs_.empty() || input != QByteArrayView(input_))
        return 0;
    int same = 0;
    // With A, B, C kept and A, X, C asked for, this stops at 1: C is unchanged, but its input came
    // from B.
    while (same < count() && same < steps.size() && same < steps_.size() &&
           steps[same] == steps_[same])
        ++same;
    return same;
}

void StageCache::begin(QByteArrayView input, const QList<StageCommand>& steps, int from) {
    from = std::clamp(from, 0, kept(input, steps));
    outputs_.resize(std::size_t(from));
    if (from == 0 && input != QByteArrayView(input_))
        input_ = input.toByteArray();
    steps_ = steps;
    droppedFrom_ = -1;
    // The bound holds with the input alone too: nothing after it is kept then.
    if (input_.size() > bound_) {
        input_.clear();
        outputs_.clear();
        droppedFrom_ = 0;
    }
}

QByteArrayView StageCache::inputOf(int step) const {
    if (step <= 0)
        return input_;
    if (step > count())
        return {};
    return outputs_[std::size_t(step - 1)];
}

bool StageCache::store(int step, QByteArray output) {
    // An output after a dropped one would land at the wrong index.
    if (droppedFrom_ >= 0 || step != count())
        return false;
    if (bytes() + output.size() > bound_) {
        droppedFrom_ = step;
        return false;
    }
    outputs_.push_back(std::move(output));
    return true;
}

QByteArrayView StageCache::output(int step) const {
    if (step < 0 || step >= count())
        return {};
    return outputs_[std::size_t(step)];
}

qsizetype StageCache::bytes() const {
    qsizetype total = input_.size();
    for (const QByteArray& output : outputs_)
        total += output.size();
    return total;
}

void StageCache::clear() {
    input_.clear();
    steps_.clear();
    outputs_.clear();
    droppedFrom_ = -1;
}

} // namespace ruvex
