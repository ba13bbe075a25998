#pragma once

#include "core/failure.h"
#include "core/textfile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace ruvex {

// Texts not saved when the program ended wait in this folder of the program folder, one file
// per window, until the next start puts them back.
inline constexpr auto RecoveryFolderName = "recovery";

// One window's kept text. The file holds a header of "key: value" lines, an empty line and
// then the text's bytes as they are:
//
//     Ruvex recovery 1
//     file: yes            ("no": the window had no file; path is then empty)
//     path: /home/u/in.txt (UTF-8; "%", control bytes and DEL as %XX)
//     partial: no          ("yes": a result whose load was stopped)
//     bytes: 1234
//
// Unknown keys are passed over, so that a later version can add some.
struct KeptText {
    QString path; // the window's file; empty when it had none
    bool partial = false;
    QByteArray text;
    bool operator==(const KeptText&) const = default;
};

QByteArray keptTextEncode(const KeptText& kept);
// Nothing when the bytes are not a whole kept text (another file, a torn or cut one).
std::optional<KeptText> keptTextDecode(QByteArrayView bytes);

// Writes the file, making its folder when it is missing; the old file, if any, stays as it was
// until the new one is completely on disk.
bool keptTextWrite(const QString& file, const KeptText& kept, Failure* failure = nullptr);
// The same from a window's text as it stands, with no copy of it.
bool keptTextWrite(const QString& file, const QString& path, bool partial, QByteArrayView text,
                   Failure* failure = nullptr);
// NotFound (nothing was kept), Opened with the text, or Failed: unreadable, or not a kept
// text (then failure's reason says so).
std::optional<KeptText> keptTextRead(const QString& file, FileState* state = nullptr,
                                     Failure* failure = nullptr);
// No file afterwards; true also when there was none.
bool keptTextRemove(const QString& file, Failure* failure = nullptr);

} // namespace ruvex
