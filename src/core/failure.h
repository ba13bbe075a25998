#pragma once

#include <QString>

namespace ruvex {

// What went wrong, as values: the windows put it into words, once.
struct Failure {
    enum class Kind {
        None,
        Read,       // the file could not be read
        Write,      // the file could not be written completely
        Start,      // the batch could not be started
        Truncated,  // a settings file too long: only its first `limit` bytes were used
        NotRegular, // a settings file's name is taken by a folder, device or pipe
        NoEntries,  // a settings file without one whole entry
        FieldCount, // a settings file's line (`line`) with the wrong number of fields
        NotKept,    // a file of the recovery folder that is not a kept text
    };

    Kind kind = Kind::None;
    QString path;
    QString reason; // the system's own words, when it gave any
    qint64 limit = 0;
    int line = 0; // from 1
    int code = 0; // the system's error number (errno), when it gave one

    explicit operator bool() const { return kind != Kind::None; }
};

// Stores the failure where the caller asked for one.
inline void failureSet(Failure* out, Failure::Kind kind, const QString& path,
                       const QString& reason = QString()) {
    if (out)
        *out = Failure{kind, path, reason, 0};
}

// The same for a failure the system gave an error number for: the number goes with it, so the
// windows can put it into their own words; reason keeps the system's own for the logs.
inline void failureSetCode(Failure* out, Failure::Kind kind, const QString& path, int code) {
    if (out)
        *out = Failure{kind, path, qt_error_string(code), 0, 0, code};
}

} // namespace ruvex
