#include "core/programargs.h"

#include <QCommandLineParser>

namespace ruvex {

ProgramArgs programArgsParse(const QStringList& arguments) {
    QCommandLineParser parser;
    // "-s" takes a value; no bundling of short options, so "-sfile" is not "-s file".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version(QStringLiteral("version"), QString());
    const QCommandLineOption script({QStringLiteral("s"), QStringLiteral("script")}, QString(),
                                    QStringLiteral("SCRIPT-FILE"));
    parser.addOptions({help, version, script});

    ProgramArgs out;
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
    if (parser.isSet(help))
        out.action = ProgramArgs::Action::Help;
    else if (parser.isSet(version))
        out.action = ProgramArgs::Action::Version;
    if (!files.isEmpty())
        out.objectFile = files.first();
    out.scriptFile = parser.value(script);
    return out;
}

QString programUsage() {
    return QStringLiteral("Usage: ruvex [-s SCRIPT-FILE] [OBJECT-FILE]\n"
                          "A script panel for sed, grep, gawk and other text-processing tools.\n"
                          "\n"
                          "  OBJECT-FILE         open this file in the object window\n"
                          "  -s, --script FILE   open this file in the script window\n"
                          "  -h, --help          print this help and exit\n"
                          "      --version       print the version and exit\n"
                          "\n"
                          "Without files the panel opens the files it had at its last stop.\n");
}

QString programVersion() {
    return QStringLiteral("ruvex " RUVEX_VERSION "\n");
}

} // namespace ruvex
