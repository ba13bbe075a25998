#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace ruvex {

// About how many nodes glibc's regcomp builds for a pattern: it copies the tree under a "+" and
// an interval as many times as they repeat, so stacked and nested repeats grow it without bound
// ("a++++++++++++++++++++++++++++++++" takes gigabytes), and more than three repeats straight
// after one another make its closures slow past any use. A pattern past RegexTreeLimit is not
// compiled in this process.
inline constexpr qint64 RegexTreeLimit = qint64(1) << 12;
// A search compiles its pattern once, not at every key: a long literal one is fine.
inline constexpr qint64 RegexSearchLimit = qint64(1) << 20;
qint64 regexTreeEstimate(QByteArrayView pattern, bool extended);

} // namespace ruvex
