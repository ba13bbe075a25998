/*
 * Turns the words of the command line into one ProgramArgs: an action and the values that go with
 * it. The bytes overload of programArgsParse chooses the reader, looking for --apply, then
 * --explain, then --test, and otherwise reads the panel's own line. Nothing here prints, exits or
 * opens a file; a bad line comes back as the action Error with its text, so a caller looks at the
 * action before the other fields. The --apply reader keeps words as Latin-1 until each value is
 * stored, either as bytes or decoded by the locale, while the other readers decode at the start.
 */
#include "core/programargs.h"

#include "core/common.h"

#include <QCommandLineParser>

namespace ruvex {

namespace {

// Starts from a fresh ProgramArgs, so what a reader had gathered before the error is dropped and
// only the action and the text are set.
ProgramArgs usageError(const QString& why) {
    ProgramArgs out;
    out.action = ProgramArgs::Action::Error;
    out.error = why;
    return out;
}

// A word read as Latin-1, one character a byte, back in the locale's encoding.
QString localWord(const QString& latin1) {
    // Latin-1 maps bytes 0 to 255 onto the characters of the same numbers, so toLatin1 gives back
    // the word's bytes unchanged. In a UTF-8 locale the bytes C3 A9 arrive here as two characters
    // and leave as one, é.
    return QString::fromLocal8Bit(latin1.toLatin1());
}

// Goes by the end of the name alone, in either case of letters; the file is not looked at.
// applyArgsParse uses it to let a script do without its -l.
bool isChainPath(const QString& file) {
    return file.endsWith(QLatin1StringView(ChainFileExtension), Qt::CaseInsensitive);
}

// --apply's scripts in their order: each -s with the -l that follows it before the next -s (an
// -l before the first -s is the first's, as with one script the order never mattered). The
// words are the parser's; what is wrong, or nothing.
QString scriptsPaired(const QStringList& arguments, QList<ScriptArg>* scripts) {
    // With "-l sed -s a -s b" the name waits here until a is added, and b stays without a
    // language, which applyArgsParse then judges.
    QString early; // an -l before any -s
    // Tells whether the word at *i is the option s or l and, if so, fetches its value. When the
    // value is the next word, *i moves onto it, so the loop goes on behind it: in "-s -l" the -l
    // is the script's name and not an option.
    const auto valueOf = [&](qsizetype* i, QLatin1StringView s, QLatin1StringView l,
                             QString* value) {
        // The short name and the long one, or the long one with "=VALUE".
        const QString& arg = arguments[*i];
        if (arg.startsWith(l + u'=')) {
            *value = arg.mid(l.size() + 1);
            return true;
        }
        if (arg != s && arg != l)
            return false;
        *value = *i + 1 < arguments.size() ? arguments[++*i] : QString();
        return true;
    };
    // Starts at 1 to pass over the program's name and stops at "--", since the words after it are
    // files even when they look like options.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--"))
            break;
        QString value;
        if (valueOf(&i, QLatin1StringView("-s"), QLatin1StringView("--script"), &value)) {
            scripts->push_back({localWord(value), QString()});
            // The early -l is handed over only to the first script. From then on the list is not
            // empty, so a later -l goes to the last script and early is not written again.
            if (scripts->size() == 1 && !early.isEmpty())
                scripts->first().language = early;
        } else if (valueOf(&i, QLatin1StringView("-l"), QLatin1StringView("--language"), &value)) {
            // In "-l sed -s a -l gawk" the first script already has sed from the early -l, so the
            // second -l is refused. The test is for a name that is not empty, not for the option
            // having been seen.
            QString& to = scripts->isEmpty() ? early : scripts->last().language;
            if (!to.isEmpty())
                return QStringLiteral("-l may be given only once for each -s");
            to = localWord(value);
        } else if (valueOf(&i, QLatin1StringView("--output-dir"), QLatin1StringView("--output-dir"),
                           &value) ||
                   valueOf(&i, QLatin1StringView("--jobs"), QLatin1StringView("--jobs"), &value) ||
                   valueOf(&i, QLatin1StringView("--hosts"), QLatin1StringView("--hosts"),
                           &value)) {
        }
    }
    return {};
}

// --apply's own line: its options, then the files (all that follows "--" too). The words are
// read as Latin-1, one character a byte, so that a file's name comes back as its very bytes
// (the options are ASCII, read alike either way).
ProgramArgs applyArgsParse(const QByteArrayList& words) {
    // QCommandLineParser takes only QString, so the bytes have to travel as characters. Decoding
    // by the locale here could replace bytes that are not valid in it, and the file's name could
    // not be had back.
    QStringList arguments;
    for (const QByteArray& word : words)
        arguments << QString::fromLatin1(word);
    ProgramArgs out;
    out.action = ProgramArgs::Action::Apply;
    // The parser knows no option with an optional value: --in-place=SUFFIX is taken here.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--"))
            break;
        if (arguments[i] == QLatin1String("--in-place")) {
            out.inPlace = true;
            // The next word slides into place i when this one is removed; stepping i back makes
            // the loop's ++i land on it instead of skipping it. At i = 2 the removal leaves i = 1,
            // and the next turn reads 2 again.
            arguments.removeAt(i--);
        } else if (arguments[i].startsWith(QLatin1String("--in-place="))) {
            out.inPlace = true;
            // 11 is the length of "--in-place=", so "--in-place=.bak" gives ".bak".
            out.suffix = localWord(arguments[i].mid(11));
            arguments.removeAt(i--);
            // An empty suffix is an error only after the "=". The bare --in-place leaves suffix
            // alone, which is how a caller sees that no copy of the original was asked for.
            if (out.suffix.isEmpty() || out.suffix.contains(u'/'))
                return usageError(QStringLiteral("--in-place=SUFFIX takes a suffix without '/'"));
        }
    }
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Declared only so that the parser does not refuse the word as unknown; programArgsParse has
    // already acted on it. The descriptions are empty because the help text is written out in
    // programUsage.
    const QCommandLineOption apply(QStringLiteral("apply"), QString());
    const QCommandLineOption script({QStringLiteral("s"), QStringLiteral("script")}, QString(),
                                    QStringLiteral("SCRIPT"));
    const QCommandLineOption language({QStringLiteral("l"), QStringLiteral("language")}, QString(),
                                      QStringLiteral("LANGUAGE"));
    const QCommandLineOption outputDir(QStringLiteral("output-dir"), QString(),
                                       QStringLiteral("DIR"));
    const QCommandLineOption jobs(QStringLiteral("jobs"), QString(), QStringLiteral("N"));
    const QCommandLineOption hosts(QStringLiteral("hosts"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption option(QStringLiteral("option"), QString(), QStringLiteral("WORD"));
    parser.addOptions({apply, script, language, outputDir, jobs, hosts, option});
    if (!parser.parse(arguments))
        return usageError(localWord(parser.errorText()));
    // The parser accepts repeats and value() would quietly give the last one. -s and --option may
    // be repeated, and -l is counted for each script by scriptsPaired.
    for (const QCommandLineOption* once : {&outputDir, &jobs, &hosts}) {
        if (parser.values(*once).size() > 1)
            return usageError(
                QStringLiteral("--%1 may be given only once").arg(once->names().last()));
    }
    // The parser lists the values of -s and of -l separately, without saying which stood next to
    // which, so the same words are walked a second time. This comes after parse, which has by then
    // refused an -s or -l that ends the line without a value.
    if (const QString why = scriptsPaired(arguments, &out.scripts); !why.isEmpty())
        return usageError(why);
    // scriptFile and language repeat the first entry of scripts, so both must be changed together.
    if (!out.scripts.isEmpty()) {
        out.scriptFile = out.scripts.first().file;
        out.language = out.scripts.first().language;
    }
    // Back to the bytes as they were typed, as for the files below: a folder whose name is not
    // valid in the locale's encoding can still be reached.
    out.outputDir = parser.value(outputDir).toLatin1();
    out.hostsFile = localWord(parser.value(hosts));
    // Kept apart from the list because --option '' leaves options empty but still counts as given.
    // That is the difference between running with no options and falling back on those kept for
    // the language.
    out.optionsGiven = parser.isSet(option);
    for (const QString& word : parser.values(option))
        if (!word.isEmpty())
            out.options << localWord(word);
    for (const QString& file : parser.positionalArguments())
        out.files << file.toLatin1();
    if (out.scripts.isEmpty() || out.scriptFile.isEmpty())
        return usageError(QStringLiteral("--apply needs -s SCRIPT and -l LANGUAGE"));
    for (const ScriptArg& s : std::as_const(out.scripts)) {
        if (s.file.isEmpty())
            return usageError(QStringLiteral("-s needs a SCRIPT"));
        // A chain file needs no -l. With one script the general message is enough; with several
        // the script is named, so "-s a.sed -l sed -s b" reports "-s b needs its -l LANGUAGE".
        if (s.language.isEmpty() && !isChainPath(s.file))
            return usageError(out.scripts.size() == 1
                                  ? QStringLiteral("--apply needs -s SCRIPT and -l LANGUAGE")
                                  : QStringLiteral("-s %1 needs its -l LANGUAGE").arg(s.file));
    }
    if (out.files.isEmpty())
        return usageError(QStringLiteral("--apply needs at least one FILE"));
    // Each of the two says where the results go, so only one can hold. With neither, outputDir
    // stays empty and inPlace unset, which stands for standard output.
    if (out.inPlace && parser.isSet(outputDir))
        return usageError(QStringLiteral("--in-place and --output-dir cannot both be given"));
    // isSet tells "--output-dir=" from the option not being there; the empty value alone looks the
    // same in both cases.
    if (parser.isSet(outputDir) && out.outputDir.isEmpty())
        return usageError(QStringLiteral("--output-dir needs a folder"));
    if (parser.isSet(jobs)) {
        bool ok = false;
        // toInt gives 0 and clears ok for a word that is not a whole decimal number or does not
        // fit an int, so "4x" and "0" both end in the error. Without --jobs the field keeps its
        // default.
        out.jobs = parser.value(jobs).toInt(&ok);
        if (!ok || out.jobs < 1)
            return usageError(QStringLiteral("--jobs takes a number from 1"));
    }
    return out;
}

// --test's own line. The scripts' places are kept, so it is read here rather than by
// QCommandLineParser, which gives only the values.
ProgramArgs testArgsParse(const QStringList& arguments) {
    ProgramArgs out;
    out.action = ProgramArgs::Action::Test;
    bool languageSet = false;
    bool jobsSet = false;
    bool optionsOver = false;
    // Unlike the one in scriptsPaired, this expects the caller to have matched the option already
    // and only fetches the value, from behind "=" or from the next word. False means that the line
    // ended first; otherwise i has moved onto a value taken from the next word.
    const auto valueOf = [&](qsizetype* i, const QString& name, QString* value) {
        const QString& arg = arguments[*i];
        if (arg.startsWith(name + u'=')) {
            *value = arg.mid(name.size() + 1);
            return true;
        }
        if (*i + 1 >= arguments.size())
            return false;
        *value = arguments[++*i];
        return true;
    };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // A lone "-" counts as a script, not as an option. After "--" so does a word with a dash
        // in front: "--test -- -x.sed" has the one script "-x.sed".
        if (optionsOver || arg == QLatin1String("-") || !arg.startsWith(u'-')) {
            out.files << arg.toLocal8Bit(); // the exact bytes are argv's, at fileArguments
            // files and fileArguments grow together, so entry n of one belongs to entry n of the
            // other. The number counts from the program's name at 0: in "ruvex --test a.sed" it is
            // 2.
            out.fileArguments << int(i);
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsOver = true;
        } else if (arg == QLatin1String("--test")) {
        } else if (arg == QLatin1String("--update")) {
            out.update = true;
        } else if (arg == QLatin1String("-l") || arg == QLatin1String("--language") ||
                   arg.startsWith(QLatin1String("--language="))) {
            if (languageSet)
                return usageError(QStringLiteral("--language may be given only once"));
            languageSet = true;
            // valueOf compares with the name and "=", so it needs the long name for
            // "--language=sed". "-l=sed" does not get this far and ends as an unknown option.
            const QString name = arg == QLatin1String("-l") ? arg : QStringLiteral("--language");
            if (!valueOf(&i, name, &out.language) || out.language.isEmpty())
                return usageError(QStringLiteral("-l needs a LANGUAGE"));
        } else if (arg == QLatin1String("--jobs") || arg.startsWith(QLatin1String("--jobs="))) {
            if (jobsSet)
                return usageError(QStringLiteral("--jobs may be given only once"));
            jobsSet = true;
            QString value;
            // ok stays false when there is no value at all, so a missing number and a wrong one
            // share the message below.
            bool ok = false;
            if (valueOf(&i, QStringLiteral("--jobs"), &value))
                out.jobs = value.toInt(&ok);
            if (!ok || out.jobs < 1)
                return usageError(QStringLiteral("--jobs takes a number from 1"));
        } else if (arg == QLatin1String("--option") || arg.startsWith(QLatin1String("--option="))) {
            QString word;
            if (!valueOf(&i, QStringLiteral("--option"), &word))
                return usageError(QStringLiteral("--option needs a WORD"));
            out.optionsGiven = true;
            if (!word.isEmpty())
                out.options << word;
        } else {
            return usageError(QStringLiteral("unknown option '%1' for --test").arg(arg));
        }
    }
    if (out.files.isEmpty())
        return usageError(QStringLiteral("--test needs at least one SCRIPT"));
    return out;
}

// --explain [-l LANGUAGE] [--option WORD]... SCRIPT-FILE.
ProgramArgs explainArgsParse(const QByteArrayList& words) {
    // Decoded at once, since the one file is kept here as a QString and not as bytes.
    QStringList arguments;
    for (const QByteArray& word : words)
        arguments << QString::fromLocal8Bit(word);
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption explain(QStringLiteral("explain"), QString());
    const QCommandLineOption language({QStringLiteral("l"), QStringLiteral("language")}, QString(),
                                      QStringLiteral("LANGUAGE"));
    const QCommandLineOption option(QStringLiteral("option"), QString(), QStringLiteral("WORD"));
    parser.addOptions({explain, language, option});
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.values(language).size() > 1)
        return usageError(QStringLiteral("--language may be given only once"));
    const QStringList files = parser.positionalArguments();
    // Refuses none as well as several.
    if (files.size() != 1)
        return usageError(QStringLiteral("--explain needs one SCRIPT-FILE"));
    ProgramArgs out;
    out.action = ProgramArgs::Action::Explain;
    out.scriptFile = files.first();
    out.language = parser.value(language);
    // Without -l the language stays empty and that is no error: it is then to be found from the
    // file's extension. An empty name given on purpose is refused, or it would pass for the same
    // thing.
    if (parser.isSet(language) && out.language.isEmpty())
        return usageError(QStringLiteral("--language needs a name"));
    out.optionsGiven = parser.isSet(option);
    for (const QString& word : parser.values(option))
        if (!word.isEmpty())
            out.options << word;
    return out;
}

} // namespace

// Encodes the words and joins the other overload, so both ways in follow the same rules.
// Characters that the locale's encoding cannot hold do not survive the trip.
ProgramArgs programArgsParse(const QStringList& arguments) {
    QByteArrayList words;
    for (const QString& word : arguments)
        words << word.toLocal8Bit();
    return programArgsParse(words);
}

// The order of the tests decides when several of the words are present: --apply goes before
// --explain, and that before --test. mid(1) leaves out the program's name, and the words must
// match whole.
ProgramArgs programArgsParse(const QByteArrayList& words) {
    if (words.mid(1).contains("--apply"))
        return applyArgsParse(words);
    if (words.mid(1).contains("--explain"))
        return explainArgsParse(words);
    QStringList arguments;
    for (const QByteArray& word : words)
        arguments << QString::fromLocal8Bit(word);
    // Only the words before "--" can ask for --test. With "--" at 3 this takes 2 words, those at 1
    // and 2; without one, indexOf gives -1, the length is -2, and mid takes the whole rest.
    const QStringList options = arguments.mid(1, arguments.indexOf(QLatin1String("--")) - 1);
    if (options.contains(QLatin1String("--test")))
        return testArgsParse(arguments);
    QCommandLineParser parser;
    // "-s" takes a value; no bundling of short options, so "-sfile" is not "-s file".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version(QStringLiteral("version"), QString());
    const QCommandLineOption script({QStringLiteral("s"), QStringLiteral("script")}, QString(),
                                    QStringLiteral("SCRIPT-FILE"));
    parser.addOptions({help, version, script});

    ProgramArgs out;
    // The errors are looked for before --help and --version, so "--help a b" reports the second
    // file instead of printing the help.
    if (!parser.parse(arguments)) {
        out.action = ProgramArgs::Action::Error;
        out.error = parser.errorText();
        return out;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        out.action = ProgramArgs::Action::Error;
        out.error = QStringLiteral("only one object file may be given");
        return out;
    }
    if (parser.values(script).size() > 1) {
        out.action = ProgramArgs::Action::Error;
        out.error = QStringLiteral("only one script file may be given");
        return out;
    }
    // Help wins when both are given. With neither, the action keeps its default, the panel itself.
    if (parser.isSet(help))
        out.action = ProgramArgs::Action::Help;
    else if (parser.isSet(version))
        out.action = ProgramArgs::Action::Version;
    if (!files.isEmpty())
        out.objectFile = files.first();
    // Empty when there is no -s. No check here tells that from an -s with an empty value.
    out.scriptFile = parser.value(script);
    return out;
}

// Written by hand, not made from the option tables, so a change to an option in one of the readers
// needs its change here too. The pieces are joined into one literal at compile time, and each line
// carries its own "\n".
QString programUsage() {
    return QStringLiteral(
        "Usage: ruvex [-s SCRIPT-FILE] [OBJECT-FILE]\n"
        "       ruvex --apply -s SCRIPT -l LANGUAGE [-s SCRIPT -l LANGUAGE]...\n"
        "             [--in-place[=SUFFIX] | --output-dir DIR]\n"
        "             [--jobs N] [--hosts FILE] [--option WORD]... FILE...\n"
        "       ruvex --test [-l LANGUAGE] [--jobs N] [--update] [--option WORD]... SCRIPT...\n"
        "       ruvex --explain [-l LANGUAGE] [--option WORD]... SCRIPT-FILE\n"
        "A script panel for sed, grep, gawk and other text-processing tools.\n"
        "\n"
        "  OBJECT-FILE         open this file in the object window\n"
        "  -s, --script FILE   open this file in the script window\n"
        "  -h, --help          print this help and exit\n"
        "      --version       print the version and exit\n"
        "\n"
        "Without files the panel opens the files it had at its last stop.\n"
        "\n"
        "--apply runs the script over each FILE as Run runs the object, without a display:\n"
        "  -l, --language NAME  a language of the language table (Ruvex.cfg)\n"
        "  -s FILE -l NAME ...  several scripts, each with its language: a chain, the result\n"
        "                       of each the object of the next; -s CHAIN.chain (a chain file)\n"
        "                       needs no -l\n"
        "  --in-place[=SUFFIX]  replace each file once its result is whole (the original\n"
        "                       kept beside it under SUFFIX)\n"
        "  --output-dir DIR     write DIR/FILE; without either, the results go to standard\n"
        "                       output in the order of the FILEs\n"
        "  --jobs N             N jobs at a time (default: one per core), through GNU parallel\n"
        "  --hosts FILE         run the jobs on the hosts of GNU parallel's sshlogin FILE (the\n"
        "                       files sent and the results brought back by parallel)\n"
        "  --option WORD        put WORD into the language's command after its tool, as one\n"
        "                       argument (repeatable); without it, the options the panel's\n"
        "                       switches keep for the language (Ruvex.cf4); --option '' for none\n"
        "A file whose tool fails is left as it was and named on standard error; the exit\n"
        "status is 0 when every file succeeded, 1 when any failed, 2 for a usage error.\n"
        "\n"
        "--test runs the cases beside each SCRIPT (a chain file too), without a display: for\n"
        "dates.sed the folder dates.sed.cases holds NAME.in (the object), NAME.ok (the expected "
        "result) and, when\n"
        "the tool is to end otherwise, NAME.status (its exit status). Each case runs as Run\n"
        "runs the object; the report is TAP version 14 on standard output.\n"
        "  -l, --language NAME  the language for every SCRIPT (default: by its extension, as\n"
        "                       Open chooses it)\n"
        "  --jobs N             N cases at a time (default: one per core)\n"
        "  --update             write the actual result of each failing case as its NAME.ok\n"
        "                       (and NAME.status)\n"
        "  --option WORD        as for --apply\n"
        "The exit status is 0 when every case passed, 1 when any failed, 2 for a usage error\n"
        "or a SCRIPT without cases.\n"
        "\n"
        "--explain prints what each part of a sed, grep or gawk script says, a line a part:\n"
        "LINE:COLUMN-COLUMN, a tab, the part, a tab, its explanation. The language is -l's\n"
        "(a name of the language table) or the one whose extension the file's name has. A\n"
        "script the tool would refuse prints LINE:COLUMN: why on standard error and exits 1;\n"
        "a usage error exits 2. The script is read as the language's runs read it, with its\n"
        "options (sed -E, grep -F, ...):\n"
        "  --option WORD        as for --apply\n");
}

// RUVEX_VERSION has to be a string literal: it is joined to its neighbours at compile time, and a
// bare number would not build.
QString programVersion() {
    return QStringLiteral("ruvex " RUVEX_VERSION "\n");
}

} // namespace ruvex
