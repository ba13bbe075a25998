#pragma once

#include "core/failure.h"

#include <QString>

namespace ruvex {

// "<what>: <path> (<reason>)", the one form a failed file step is told in.
QString failureMessage(const QString& what, const Failure& failure);

// A window's file that is not there (or is no regular file).
QString notFoundMessage(const QString& path);

// A result whose load was stopped: how much of it is shown.
QString partialResultMessage(qint64 shown, qint64 whole);

// A run's failure: a work file not written or read, or a batch not started.
QString runMessage(const Failure& failure);

// The settings files, each told with what is used in its place.
enum class SettingsFile { Languages, WebReferences, Workspace };

// The sentence for a settings file that could not be read or written, was read only in part,
// or gave way to the built-in list.
QString settingsMessage(SettingsFile file, const Failure& failure);

} // namespace ruvex
