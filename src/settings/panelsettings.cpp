/*
 * Turns PanelSettings into lines of text and back. Reading starts from the defaults and lets each
 * recognised line change one setting, while other lines are skipped. Writing puts the autorun line
 * first, because the reader looks for it nowhere else. Option words are percent-encoded on the way
 * out and decoded on the way in, so a plain blank can separate them.
 */
#include "settings/panelsettings.h"

#include "core/safewrite.h"
#include "core/textfile.h"

namespace ruvex {

namespace {

const char* const WindowNames[3] = {"script", "object", "result"};

// A part of an options line: a word may hold blanks, line ends and any byte.
QByteArray partEncoded(const QString& text) {
    QByteArray out;
    // Works on UTF-8 bytes, taken as unsigned so that those from 0x80 up do not compare below a
    // blank where char is signed; they pass unchanged. "a b%" becomes "a%20b%25", and a tab, one
    // hex digit, is padded to "%09".
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '%' || u <= ' ' || u == 0x7f)
            out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        else
            out += c;
    }
    return out;
}

} // namespace

PanelSettings panelSettingsRead(const QString& path, Failure* failure) {
    PanelSettings settings;
    FileState state = FileState::NoPath;
    const QByteArray bytes = textFileRead(path, &state, failure);
    if (state != FileState::Opened)
        return settings;
    const QList<QByteArray> lines = bytes.split('\n');
    settings.autoRun = lines.value(0).trimmed() != "autorun=off";
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.startsWith("allow=") && line.size() > 6) {
            settings.allowed << QString::fromUtf8(line.mid(6));
        } else if (line.startsWith("numbers=")) {
            // Sets all three windows at once: one not named is turned off, even if it is on by
            // default.
            const QList<QByteArray> names = line.mid(8).split(',');
            for (int w = 0; w < 3; ++w)
                settings.lineNumbers[std::size_t(w)] = names.contains(WindowNames[w]);
        } else if (lines[i].startsWith("library=") && line.size() > 8) {
            // Not trimmed: a folder's name may end in a blank.
            QByteArray folder = lines[i].mid(8);
            // Splitting at LF leaves the CR of a CR LF line end, which would otherwise become part
            // of the folder's name.
            if (folder.endsWith('\r'))
                folder.chop(1);
            settings.libraryFolder = QString::fromUtf8(folder);
        } else if (line.startsWith("options=")) {
            const QList<QByteArray> parts = line.mid(8).split(' ');
            QStringList words;
            for (qsizetype k = 1; k < parts.size(); ++k)
                words << QString::fromUtf8(QByteArray::fromPercentEncoding(parts[k]));
            const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(parts[0]));
            // A later line for the same language replaces an earlier one, and one without words
            // removes it.
            if (!words.isEmpty())
                settings.options.insert(name, words);
            else
                settings.options.remove(name);
        }
    }
    return settings;
}

bool panelSettingsWrite(const QString& path, const PanelSettings& settings, Failure* failure) {
    QByteArray bytes = settings.autoRun ? "autorun=on\n" : "autorun=off\n";
    for (const QString& language : settings.allowed)
        bytes += "allow=" + language.toUtf8() + '\n';
    if (settings.lineNumbers != PanelSettings().lineNumbers) {
        QList<QByteArray> shown;
        for (int w = 0; w < 3; ++w) {
            if (settings.lineNumbers[std::size_t(w)])
                shown << WindowNames[w];
        }
        // With every window off this is a bare "numbers=", which reads back as all off; leaving
        // the line out would bring back the defaults.
        bytes += "numbers=" + shown.join(',') + '\n';
    }
    if (!settings.libraryFolder.isEmpty())
        bytes += "library=" + settings.libraryFolder.toUtf8() + '\n';
    for (auto it = settings.options.cbegin(); it != settings.options.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        bytes += "options=" + partEncoded(it.key());
        for (const QString& word : it.value())
            if (!word.isEmpty()) // no switch keeps an empty word
                bytes += ' ' + partEncoded(word);
        bytes += '\n';
    }
    // Told at once, as the item is checked: the setting survives a program that is killed.
    return fileWriteSafe(path, bytes, failure, Durability::Replaced);
}

} // namespace ruvex
