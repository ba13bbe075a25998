#pragma once

#include <QString>
#include <QStringList>

namespace ruvex {

// The tool a template runs, as its first word names it: which switches the script window
// offers for the language.
enum class SwitchTool { None, Sed, Grep, Gawk };
SwitchTool switchToolOf(const QString& commandTemplate);

// The tool's on/off switches, in the order they are shown ("-n", "-E", ...); gawk has none but
// its -F field and -v assignments.
QStringList toolFlags(SwitchTool tool);
// gawk's -F and -v, each a word with its value as the next word.
inline constexpr auto FieldSeparatorOption = "-F";
inline constexpr auto AssignOption = "-v";
bool takesValues(SwitchTool tool);

// Whether the template's own words already give the option, as the tool's option parsing takes
// them (a cluster "-nE", a long name, -r for sed's -E). option: a switch ("-n"), "-F", or
// "-v NAME" for an assignment to that variable.
bool templateGives(const QString& commandTemplate, const QString& option);

// A word as a POSIX shell passes it on to the tool exactly: plain when it holds only harmless
// characters, otherwise single-quoted (a quote as '\''). A placeholder ("scr", "obj", "res",
// "com") in it is split by an empty quote pair, so the template's expansion leaves it alone.
QString shellWord(const QString& word);

// A template with option words put in after its first word. range: where those words are in
// the template's UTF-8 bytes, so that the auto-run's guard reads them as the user's own.
struct SwitchedTemplate {
    QString commandTemplate;
    qsizetype from = 0, to = 0;
};

// The template a language runs with its options (each word one argument of the tool): every
// run of it (F5, auto-run, the views, --apply, --test, the export) takes this one. An option
// the template already gives, or one given twice, is left out; without options the template is
// returned as it is.
SwitchedTemplate templateSwitched(const QString& commandTemplate, const QStringList& options);
inline QString switchedTemplate(const QString& commandTemplate, const QStringList& options) {
    return templateSwitched(commandTemplate, options).commandTemplate;
}

// The options as the switches read and set them: each word of a switch is its own, a value
// follows its option as the next word (gawk's -F and -v). Whether the options give the option
// (as templateGives reads it), and the options with a switch put in or taken out: taking one
// out removes only what it had put in, never a word that is another option's value.
bool optionsGive(SwitchTool tool, const QStringList& options, const QString& option);
QStringList optionsWithFlag(SwitchTool tool, const QStringList& options, const QString& flag,
                            bool on);
// The value of gawk's -F in the options, empty when none; an empty value takes it out.
QString optionValue(SwitchTool tool, const QStringList& options, const QString& option);
QStringList optionsWithValue(SwitchTool tool, const QStringList& options, const QString& option,
                             const QString& value);
// The values of every -v in order ("NAME=VALUE"); set replaces them all, empty ones left out.
QStringList optionValues(SwitchTool tool, const QStringList& options, const QString& option);
QStringList optionsWithValues(SwitchTool tool, const QStringList& options, const QString& option,
                              const QStringList& values);

} // namespace ruvex
