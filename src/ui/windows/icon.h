#pragma once

#include <QIcon>

namespace ruvex {

// The program icon shared by the three windows: a 32 x 32 picture drawn at run time.
QIcon programIcon();

} // namespace ruvex
