#include "run/workfolder.h"

#include "core/textfile.h"
#include "run/commandline.h"

#include <QFile>

namespace ruvex {

QString workPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString workPath(const QString& folder, const char* name) {
    return workPath(folder, QString::fromLatin1(name));
}

bool workFilesWrite(const QString& folder, const std::vector<WorkFile>& files, Failure* failure) {
    for (const WorkFile& file : files)
        if (!textFileWrite(workPath(folder, file.name), file.bytes, failure))
            return false;
    return true;
}

QByteArray workBatch(const QString& commandTemplate, QByteArrayView script) {
    return commandLineMake(commandTemplate, script) + '\n';
}

std::vector<WorkFile> workFiles(const WorkInputs& inputs) {
    return {{QString::fromLatin1(ScriptWorkName), inputs.script},
            {QString::fromLatin1(ObjectWorkName), inputs.object},
            {QString::fromLatin1(BatchName), inputs.batch},
            {QString::fromLatin1(ResultWorkName), {}}};
}

bool workInputsWrite(const QString& folder, const WorkInputs& inputs, Failure* failure) {
    return workFilesWrite(folder, workFiles(inputs), failure);
}

QByteArray jobScript(const char* name) {
    QFile file(QStringLiteral(":/ruvex/jobs/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool jobScriptWrite(const char* name, const QString& path, Failure* failure) {
    const QByteArray text = jobScript(name);
    if (text.isEmpty()) {
        failureSet(failure, Failure::Kind::Read,
                   QStringLiteral(":/ruvex/jobs/") + QString::fromLatin1(name),
                   QStringLiteral("not built into the program"));
        return false;
    }
    return textFileWrite(path, text, failure);
}

QByteArray printfArgument(QByteArrayView bytes) {
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\0')
            out += "\\0000";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

} // namespace ruvex
