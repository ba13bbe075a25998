#include "settings/langtable.h"

#include "settings/fieldreader.h"

#include <QStringList>

namespace ruvex {

LangTable builtinLangTable() {
    LangTable t;
    t.langs = {
        {QStringLiteral("SED"), QStringLiteral("sed -f scr obj > res"), QStringLiteral(".sed")},
        {QStringLiteral("GREP"), QStringLiteral("grep com obj > res"), QStringLiteral(".grep")},
        {QStringLiteral("GAWK"), QStringLiteral("gawk -f scr obj > res"), QStringLiteral(".awk")}};
    t.selected = 0;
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

    LangTable t;
    FieldReader reader(withoutByteOrderMark(*text));
    while (t.count() < LangTable::MaxLangs && !reader.atEnd()) {
        std::optional<QString> name = reader.next();
        std::optional<QString> command = reader.next();
        std::optional<QString> ext = reader.next();
        if (!ext)
            break; // the text ends inside this record: keep the whole ones before it
        t.langs.push_back({*name, *command, QLatin1Char('.') + *ext});
    }
    if (t.langs.empty()) {
        failureSet(failure, Failure::Kind::NoEntries, path);
        return builtinLangTable();
    }
    t.selected = 0;
    // The table stays as read; the line that shifted its fields is told.
    if (failure && !*failure) {
        if (const int line = wrongFieldCountLine(*text)) {
            failureSet(failure, Failure::Kind::FieldCount, path);
            failure->line = line;
        }
    }
    return t;
}

void langSelect(LangTable& table, int storedIndex) {
    if (storedIndex == -1)
        table.selected.reset();
    else
        table.selected = storedIndex >= 0 && storedIndex < table.count() ? storedIndex : 0;
}

qint16 langStoredIndex(std::optional<int> selected) {
    return static_cast<qint16>(selected.value_or(-1));
}

std::optional<int> langNamed(const LangTable& table, const QString& name) {
    for (int i = 0; i < table.count(); ++i)
        if (table.langs[std::size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

QString langTemplate(const LangTable& table, const QString& name) {
    const LangEntry* lang = table.at(langNamed(table, name));
    return lang ? lang->command : QString();
}

QString langNames(const LangTable& table) {
    QStringList names;
    for (const LangEntry& language : table.langs)
        names << language.name;
    return names.join(QStringLiteral(", "));
}

} // namespace ruvex
