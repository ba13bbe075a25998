#include "settings/langtable.h"

#include "settings/fieldreader.h"

namespace ruvex {

LangTable builtinLangTable() {
    LangTable t;
    t(1) = {QStringLiteral("SED"), QStringLiteral("sed -f scr obj > res"), QStringLiteral(".sed")};
    t(2) = {QStringLiteral("GREP"), QStringLiteral("grep com obj > res"), QStringLiteral(".grep")};
    t(3) = {QStringLiteral("GAWK"), QStringLiteral("gawk -f scr obj > res"),
            QStringLiteral(".awk")};
    t.langCount = 3;
    return t;
}

namespace {

// The first line (from 1) that does not hold the three fields of one language, 0 when all do.
// Blank lines at the end of the text change no language and are not counted.
int wrongFieldCountLine(const QString& text) {
    FieldReader reader(text);
    int fields = 0;
    int start = 1;
    int blank = 0; // the first of the blank lines since the last line with fields
    auto lineDone = [&](bool isBlank) {
        if (isBlank) {
            if (blank == 0)
                blank = start;
            return 0;
        }
        return blank ? blank : fields != 3 ? start : 0;
    };
    while (std::optional<QString> field = reader.next()) {
        ++fields;
        if (!reader.lineEnded())
            continue;
        if (const int wrong = lineDone(fields == 1 && field->isEmpty()))
            return wrong;
        fields = 0;
        start = reader.line();
    }
    // A comma at the very end leaves a line that no line end closed.
    return fields > 0 ? lineDone(false) : 0;
}

} // namespace

LangTable langListRead(const QString& path, Failure* failure) {
    const std::optional<QString> text = settingsFileText(path, failure);
    if (!text) {
        settingsNotRegularTell(path, failure);
        return builtinLangTable();
    }

    constexpr int MaxLangs = LangTable::Size - 1;
    LangTable t;
    FieldReader reader(withoutByteOrderMark(*text));
    int n = 0;
    while (n < MaxLangs && !reader.atEnd()) {
        std::optional<QString> name = reader.next();
        std::optional<QString> command = reader.next();
        std::optional<QString> ext = reader.next();
        if (!ext)
            break; // the text ends inside this record: keep the whole ones before it
        ++n;
        t(n) = {*name, *command, QLatin1Char('.') + *ext};
    }
    if (n == 0) {
        failureSet(failure, Failure::Kind::NoEntries, path);
        return builtinLangTable();
    }
    t.langCount = static_cast<qint16>(n);
    // The table stays as read; the line that shifted its fields is told.
    if (failure && !*failure) {
        if (const int line = wrongFieldCountLine(*text)) {
            failureSet(failure, Failure::Kind::FieldCount, path);
            failure->line = line;
        }
    }
    return t;
}

} // namespace ruvex
