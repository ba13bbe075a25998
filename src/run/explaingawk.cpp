/*
 * Reads a gawk program and adds its parts to a Sink, with a sentence for each, or reports the
 * first place where the program is refused. The work takes two passes: lex() cuts the script into
 * tokens, then parse() goes through them rule by rule and hands patterns, function heads and
 * actions to their own methods, with expression() reading the tokens inside. Word tables link
 * keywords, built-in names and operators to their sentences. Regular expressions, written as
 * constants or as strings, go on to the shared regex reader with the Awk syntax.
 */
#include "run/explaininternal.h"
#include "run/explaintext.h"

#include <QSet>
#include <cstring>

namespace ruvex::explain {

namespace {

// Kinds of tokens. Blanks, comments and line continuations get no token, so the parser does not
// meet them. lex() makes no End token: type() answers End for an index past the last one, which
// lets the parser look ahead freely.
enum class T {
    Newline,
    Semi,
    LBrace,
    RBrace,
    LParen,
    RParen,
    LBracket,
    RBracket,
    Comma,
    Name,
    Keyword,
    Number,
    String,
    Regex,
    Op,
    Directive,
    End, // past the last token
};

// A token is a half-open byte range of the script and holds no text: "NR" at the very start goes
// from 0 to 2. text() cuts the bytes out when they are needed.
struct Tok {
    T type;
    qsizetype from;
    qsizetype to;
};

bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

struct Word {
    const char* name;
    Say say;
};

// A word in this table becomes a Keyword token in lex(), so function() cannot take it as a
// function's name. The same entry later gives the sentence. A new keyword that needs its own
// syntax also needs a branch in parse() or expression().
const Word Keywords[] = {
    {"BEGIN", Say::AwkBegin},
    {"END", Say::AwkEnd},
    {"BEGINFILE", Say::AwkBeginFile},
    {"ENDFILE", Say::AwkEndFile},
    {"function", Say::AwkFunction},
    {"func", Say::AwkFunction},
    {"if", Say::AwkIf},
    {"else", Say::AwkElse},
    {"while", Say::AwkWhile},
    {"for", Say::AwkFor},
    {"do", Say::AwkDo},
    {"break", Say::AwkBreak},
    {"continue", Say::AwkContinue},
    {"next", Say::AwkNext},
    {"nextfile", Say::AwkNextFile},
    {"exit", Say::AwkExit},
    {"return", Say::AwkReturn},
    {"delete", Say::AwkDelete},
    {"getline", Say::AwkGetline},
    {"print", Say::AwkPrint},
    {"printf", Say::AwkPrintf},
    {"in", Say::AwkIn},
    {"switch", Say::AwkSwitch},
    {"case", Say::AwkCase},
    {"default", Say::AwkDefault},
};

// Names in this table or in the next one are plain Name tokens for lex(). expression() looks them
// up for their sentences, and function() refuses them as names of new functions.
const Word Variables[] = {
    {"NR", Say::VarNR},
    {"NF", Say::VarNF},
    {"FS", Say::VarFS},
    {"OFS", Say::VarOFS},
    {"RS", Say::VarRS},
    {"ORS", Say::VarORS},
    {"FILENAME", Say::VarFILENAME},
    {"FNR", Say::VarFNR},
    {"RSTART", Say::VarRSTART},
    {"RLENGTH", Say::VarRLENGTH},
    {"SUBSEP", Say::VarSUBSEP},
    {"ENVIRON", Say::VarENVIRON},
    {"IGNORECASE", Say::VarIGNORECASE},
    {"OFMT", Say::VarOFMT},
    {"CONVFMT", Say::VarCONVFMT},
    {"ARGC", Say::VarARGC},
    {"ARGV", Say::VarARGV},
    {"FPAT", Say::VarFPAT},
    {"FIELDWIDTHS", Say::VarFIELDWIDTHS},
    {"RT", Say::VarRT},
    {"PROCINFO", Say::VarPROCINFO},
    {"BINMODE", Say::VarBINMODE},
    {"ERRNO", Say::VarERRNO},
    {"TEXTDOMAIN", Say::VarTEXTDOMAIN},
    {"LINT", Say::VarLINT},
    {"ARGIND", Say::VarARGIND},
    {"SYMTAB", Say::VarSYMTAB},
    {"FUNCTAB", Say::VarFUNCTAB},
};

const Word Functions[] = {
    {"length", Say::FnLength},   {"substr", Say::FnSubstr},     {"index", Say::FnIndex},
    {"split", Say::FnSplit},     {"sub", Say::FnSub},           {"gsub", Say::FnGsub},
    {"gensub", Say::FnGensub},   {"match", Say::FnMatch},       {"sprintf", Say::FnSprintf},
    {"tolower", Say::FnTolower}, {"toupper", Say::FnToupper},   {"int", Say::FnInt},
    {"sqrt", Say::FnSqrt},       {"exp", Say::FnExp},           {"log", Say::FnLog},
    {"sin", Say::FnSin},         {"cos", Say::FnCos},           {"atan2", Say::FnAtan2},
    {"rand", Say::FnRand},       {"srand", Say::FnSrand},       {"system", Say::FnSystem},
    {"close", Say::FnClose},     {"fflush", Say::FnFflush},     {"strftime", Say::FnStrftime},
    {"systime", Say::FnSystime}, {"mktime", Say::FnMktime},     {"asort", Say::FnAsort},
    {"asorti", Say::FnAsorti},   {"patsplit", Say::FnPatsplit}, {"and", Say::FnAnd},
    {"or", Say::FnOr},           {"xor", Say::FnXor},           {"lshift", Say::FnLshift},
    {"rshift", Say::FnRshift},   {"compl", Say::FnCompl},       {"strtonum", Say::FnStrtonum},
    {"isarray", Say::FnIsarray}, {"typeof", Say::FnTypeof},
};

// The order matters, since lex() takes the first entry that the text starts with. A longer
// operator must come before its own beginning: "**=" before "**" before "*", and "||" and "|&"
// before "|". With "|" first, "||" would be read as two pipes.
const Word Operators[] = {
    {"**=", Say::OpPowAssign}, {"**", Say::OpPow},       {"^=", Say::OpPowAssign},
    {"+=", Say::OpAddAssign},  {"-=", Say::OpSubAssign}, {"*=", Say::OpMulAssign},
    {"/=", Say::OpDivAssign},  {"%=", Say::OpModAssign}, {"==", Say::OpEq},
    {"!=", Say::OpNe},         {"<=", Say::OpLe},        {">=", Say::OpGe},
    {"&&", Say::OpAnd},        {"||", Say::OpOr},        {"++", Say::OpIncrement},
    {"--", Say::OpDecrement},  {">>", Say::OpAppendTo},  {"|&", Say::OpCoprocess},
    {"!~", Say::OpNotMatch},   {"+", Say::OpAdd},        {"-", Say::OpSub},
    {"*", Say::OpMul},         {"/", Say::OpDiv},        {"%", Say::OpMod},
    {"^", Say::OpPow},         {"!", Say::OpNot},        {">", Say::OpGt},
    {"<", Say::OpLt},          {"|", Say::OpPipe},       {"?", Say::OpQuestion},
    {":", Say::OpColon},       {"~", Say::OpMatch},      {"=", Say::OpAssign},
    {"$", Say::OpField},
};

// Compares whole words and minds case, so "NR" is found and "nr" is not. Null means that the word
// is not in the table.
template <std::size_t N> const Word* find(const Word (&table)[N], QByteArrayView word) {
    for (const Word& w : table)
        if (word == QByteArrayView(w.name))
            return &w;
    return nullptr;
}

// Which argument (from 0) of a built-in function is read as a regular expression.
int regexArgument(QByteArrayView name) {
    if (name == "match")
        return 1;
    if (name == "sub" || name == "gsub" || name == "gensub")
        return 0;
    if (name == "split" || name == "patsplit")
        return 2;
    // An argument count starts at 0 and goes up, so it does not equal -1, and no string in such a
    // call is read as an expression.
    return -1;
}

// One scan of one script. The object keeps a view of the script and a reference to the sink, so
// both must outlive it, and its lists are filled once, by a single run().
class AwkScan {
public:
    AwkScan(QByteArrayView script, Sink& sink) : s_(script), n_(script.size()), sink_(sink) {
        read_.syntax = RegexSyntax::Awk;
        read_.tool = ExplainDialect::Tool::Gawk;
    }

    bool run() {
        // Parts that were in the sink before this scan stay out of the sort below.
        const qsizetype first = sink_.size();
        if (!lex() || !parse())
            return false;
        // A continued line's backslash is a part of its own, among the others by its place.
        for (qsizetype at : continued_)
            sink_.add(at, at + 1, ExplainKind::Separator, say(Say::AwkContinuation));
        if (!continued_.empty())
            sink_.sortFrom(first);
        return true;
    }

private:
    QByteArrayView text(const Tok& t) const { return s_.sliced(t.from, t.to - t.from); }

    // After an operand a "/" divides; elsewhere it opens a regular expression.
    bool divides() const {
        // With no token yet there is nothing to divide, so a script that begins with "/x/" begins
        // with a regular expression.
        if (toks_.empty())
            return false;
        const Tok& t = toks_.back();
        switch (t.type) {
        case T::Name:
        case T::Number:
        case T::String:
        case T::Regex:
        case T::RParen:
        case T::RBracket:
            return true;
        case T::Op:
            // In "x++ / 2" the "/" divides. After another operator, as in "$1 ~ /x/", an operand
            // must follow, so the "/" opens an expression.
            return text(t) == "++" || text(t) == "--";
        case T::Keyword:
            // getline gives a value and can stand alone as an operand. After another keyword, as
            // in "print /x/", an expression begins.
            return text(t) == "getline";
        default:
            return false;
        }
    }
    // Fills toks_ in script order and stops at the first unclosed string, unclosed regular
    // expression or unknown character. Strings and regular expressions are taken whole, so a "#",
    // ";" or "}" inside them makes no token. The test for a regular expression must come before
    // the operator table, which would take its "/" for a division.
    bool lex() {
        qsizetype p = 0;
        while (p < n_) {
            const char c = s_[p];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++p;
                continue;
            }
            if (c == '\\' && p + 1 < n_ && (s_[p + 1] == '\n' || s_[p + 1] == '\r')) {
                continued_.push_back(p);
                p += 2;
                continue;
            }
            if (c == '#') {
                // Stops before the newline, which still becomes a token and ends the statement or
                // rule in front of the comment.
                while (p < n_ && s_[p] != '\n')
                    ++p;
                continue;
            }
            const qsizetype from = p;
            if (c == '\n') {
                toks_.push_back({T::Newline, p, p + 1});
                ++p;
                continue;
            }
            if (c == '"') {
                ++p;
                // A backslash takes the next byte with it, so the middle quote of "a\"b" does not
                // end the string. A bare newline stops the search, and the failure then points at
                // the opening quote.
                while (p < n_ && s_[p] != '"' && s_[p] != '\n')
                    p += s_[p] == '\\' && p + 1 < n_ ? 2 : 1;
                if (p >= n_ || s_[p] != '"')
                    return sink_.fail(from, say(Say::AwkErrString));
                // The token includes both quotes; dynamicRegex() counts on that when it leaves out
                // the first and the last byte.
                toks_.push_back({T::String, from, ++p});
                continue;
            }
            if (c == '/' && !divides()) {
                ++p;
                // Inside a bracket list a "/" is an ordinary member, so "/[/]/" is one constant
                // and does not end at its second slash.
                bool inList = false;
                while (p < n_ && s_[p] != '\n' && (inList || s_[p] != '/')) {
                    if (s_[p] == '\\' && p + 1 < n_ && s_[p + 1] != '\n') {
                        p += 2;
                        continue;
                    }
                    if (!inList && s_[p] == '[') {
                        inList = true;
                        ++p;
                        if (p < n_ && s_[p] == '^')
                            ++p;
                        // A "]" right after "[" or "[^" is a member and does not close the list.
                        // In "/[]/]/" the first "]" is a member, so is the "/" after it, the
                        // second "]" closes the list and the last "/" ends the constant.
                        if (p < n_ && s_[p] == ']')
                            ++p;
                        continue;
                    }
                    // A class such as "[:alpha:]" is skipped as a whole. Otherwise its "]" would
                    // close the list in "/[[:alpha:]/]/", and the "/" after it would end the
                    // constant too early.
                    if (inList && s_[p] == '[' && p + 1 < n_ &&
                        (s_[p + 1] == ':' || s_[p + 1] == '.' || s_[p + 1] == '=')) {
                        const char kind = s_[p + 1];
                        qsizetype k = p + 2;
                        while (k + 1 < n_ && s_[k] != '\n' && !(s_[k] == kind && s_[k + 1] == ']'))
                            ++k;
                        // With the closing pair found, goes on after it; without it, goes on from
                        // where the search stopped, and the outer loop decides whether the
                        // constant still ends.
                        p = k + 1 < n_ && s_[k] == kind ? k + 2 : k;
                        continue;
                    }
                    if (inList && s_[p] == ']')
                        inList = false;
                    ++p;
                }
                if (p >= n_ || s_[p] != '/')
                    return sink_.fail(from, say(Say::AwkErrRegex));
                toks_.push_back({T::Regex, from, ++p});
                continue;
            }
            if (isDigit(c) || (c == '.' && p + 1 < n_ && isDigit(s_[p + 1]))) {
                if (c == '0' && p + 1 < n_ && (s_[p + 1] == 'x' || s_[p + 1] == 'X')) {
                    p += 2;
                    // The cast is needed because isxdigit() takes the value of an unsigned char,
                    // and a plain char may be negative for a byte of a multi-byte character.
                    while (p < n_ && std::isxdigit(uchar(s_[p])))
                        ++p;
                } else {
                    while (p < n_ && (isDigit(s_[p]) || s_[p] == '.'))
                        ++p;
                    if (p < n_ && (s_[p] == 'e' || s_[p] == 'E')) {
                        // Looks ahead before taking an exponent, since an "e" belongs to the
                        // number only when digits follow, with or without a sign. "1e5" is one
                        // number, while "1ex" is the number "1" and then the name "ex".
                        qsizetype k = p + 1;
                        if (k < n_ && (s_[k] == '+' || s_[k] == '-'))
                            ++k;
                        if (k < n_ && isDigit(s_[k])) {
                            p = k;
                            while (p < n_ && isDigit(s_[p]))
                                ++p;
                        }
                    }
                }
                toks_.push_back({T::Number, from, p});
                continue;
            }
            if (isNameStart(c)) {
                // A name may hold "::" when a name goes on behind it, so "ns::f" is one token. A
                // single ":" is left for the operators, so the "b" of "a ? b:c" ends before it.
                while (p < n_ &&
                       (isNameChar(s_[p]) ||
                        (s_[p] == ':' && p + 2 < n_ && s_[p + 1] == ':' && isNameStart(s_[p + 2]))))
                    p += s_[p] == ':' ? 2 : 1;
                const QByteArrayView word = s_.sliced(from, p - from);
                // Variables and functions are not told apart here; that needs the next token,
                // which expression() can see.
                toks_.push_back({find(Keywords, word) ? T::Keyword : T::Name, from, p});
                continue;
            }
            // The same token serves a directive such as "@include" and an indirect call such as
            // "@f(x)". Its place decides: parse() meets it at the start of a rule, expression()
            // inside one.
            if (c == '@') {
                ++p;
                while (p < n_ && isNameChar(s_[p]))
                    ++p;
                toks_.push_back({T::Directive, from, p});
                continue;
            }
            static const struct {
                char c;
                T type;
            } punctuation[] = {{';', T::Semi},     {'{', T::LBrace}, {'}', T::RBrace},
                               {'(', T::LParen},   {')', T::RParen}, {'[', T::LBracket},
                               {']', T::RBracket}, {',', T::Comma}};
            bool punct = false;
            for (const auto& pu : punctuation)
                if (pu.c == c) {
                    toks_.push_back({pu.type, p, p + 1});
                    ++p;
                    punct = true;
                    break;
                }
            if (punct)
                continue;
            bool op = false;
            for (const Word& w : Operators) {
                const auto len = qsizetype(std::strlen(w.name));
                if (s_.sliced(p).startsWith(QByteArrayView(w.name, len))) {
                    toks_.push_back({T::Op, p, p + len});
                    p += len;
                    op = true;
                    break;
                }
            }
            if (op)
                continue;
            // charEnd() widens the place to a whole character, so a letter of several bytes shows
            // in the message in full and not as its first byte.
            return sink_.fail(p, say(Say::AwkErrChar).arg(shown(s_.sliced(p, charEnd(s_, p) - p))));
        }
        return true;
    }

    // The token k's type, End past the last.
    T type(std::size_t k) const { return k < toks_.size() ? toks_[k].type : T::End; }
    // Also false for an index past the end or a token that is not an operator, so a string whose
    // text is "~" is not taken for one.
    bool opIs(std::size_t k, const char* op) const {
        return k < toks_.size() && toks_[k].type == T::Op && text(toks_[k]) == op;
    }
    void add(const Tok& t, ExplainKind kind, Sentence explanation) {
        sink_.add(t.from, t.to, kind, std::move(explanation));
    }

    // Reads the top level: directives, functions, special patterns and rules. A branch that goes
    // on must leave k on a later token than it found, or the loop would not end. Newlines get no
    // part, as they only separate rules.
    bool parse() {
        std::size_t k = 0;
        while (k < toks_.size()) {
            const Tok& t = toks_[k];
            if (t.type == T::Newline) {
                ++k;
                continue;
            }
            if (t.type == T::Semi) {
                add(t, ExplainKind::Separator, say(Say::AwkRuleSemicolon));
                ++k;
                continue;
            }
            if (t.type == T::Directive) {
                add(t, ExplainKind::Command, say(Say::AwkDirective).arg(shown(text(t))));
                ++k;
                // The file name is taken only when it comes right after the directive; anything
                // else is read as the start of a rule.
                if (type(k) == T::String)
                    add(toks_[k++], ExplainKind::Literal, say(Say::AwkDirectiveFile));
                continue;
            }
            if (t.type == T::Keyword && (text(t) == "function" || text(t) == "func")) {
                if (!function(&k))
                    return false;
                continue;
            }
            if (t.type == T::Keyword && (text(t) == "BEGIN" || text(t) == "END" ||
                                         text(t) == "BEGINFILE" || text(t) == "ENDFILE")) {
                add(t, ExplainKind::Pattern, say(find(Keywords, text(t))->say));
                ++k;
                // The "{" must stand on the same line as the word. For "BEGIN", a newline and "{",
                // the failure points at the "{" after the newline; in other cases it points at the
                // word itself.
                if (type(k) != T::LBrace)
                    return sink_.fail(k < toks_.size() && type(k) == T::Newline &&
                                              k + 1 < toks_.size()
                                          ? toks_[k + 1].from
                                          : t.from,
                                      say(Say::AwkErrNeedsAction).arg(shown(text(t))));
                if (!action(&k, Say::AwkActionOpenSpecial))
                    return false;
                continue;
            }
            if (t.type == T::LBrace) {
                if (!action(&k, Say::AwkActionOpenAll))
                    return false;
                continue;
            }
            // A closing sign with nothing open is refused here. For a "}" this also keeps the loop
            // going: pattern() would stop on it without moving past it, and parse() would come
            // back to the same token for ever.
            if (t.type == T::RBrace || t.type == T::RParen || t.type == T::RBracket)
                return sink_.fail(t.from, say(Say::AwkErrUnexpected).arg(shown(text(t))));
            if (!pattern(&k))
                return false;
        }
        return true;
    }
    // Reads the head of a function, from the keyword to its body, with k on the keyword. Where the
    // tokens run out in the head, the failure points at the end of the script, since there is no
    // token to point at.
    bool function(std::size_t* k) {
        add(toks_[(*k)++], ExplainKind::Command, say(Say::AwkFunction));
        if (type(*k) != T::Name)
            return sink_.fail(*k < toks_.size() ? toks_[*k].from : n_,
                              say(Say::AwkErrFunctionName));
        const QByteArray name = text(toks_[*k]).toByteArray();
        // Keywords do not get this far, as they are not Name tokens. Built-in names are, so they
        // are refused here with a message of their own.
        if (find(Functions, name) || find(Variables, name))
            return sink_.fail(toks_[*k].from, say(Say::AwkErrBuiltinName).arg(shown(name)));
        if (functions_.contains(name))
            return sink_.fail(toks_[*k].from, say(Say::AwkErrFunctionTwice).arg(shown(name)));
        functions_.insert(name);
        add(toks_[*k], ExplainKind::Function,
            say(Say::AwkFunctionName).arg(shown(text(toks_[*k]))));
        ++*k;
        if (type(*k) != T::LParen)
            return sink_.fail(*k < toks_.size() ? toks_[*k].from : n_,
                              say(Say::AwkErrFunctionName));
        add(toks_[(*k)++], ExplainKind::Separator, say(Say::AwkParamsOpen));
        // Names, commas and newlines are taken in whatever order they come, and a newline gets no
        // part. The first other token ends the list and must be the ")".
        while (type(*k) == T::Name || type(*k) == T::Comma || type(*k) == T::Newline) {
            if (type(*k) == T::Name)
                add(toks_[*k], ExplainKind::Variable,
                    say(Say::AwkParam).arg(shown(text(toks_[*k]))));
            else if (type(*k) == T::Comma)
                add(toks_[*k], ExplainKind::Separator, say(Say::AwkComma));
            ++*k;
        }
        if (type(*k) != T::RParen)
            return sink_.fail(*k < toks_.size() ? toks_[*k].from : n_,
                              say(Say::AwkErrUnclosedParen));
        add(toks_[(*k)++], ExplainKind::Separator, say(Say::AwkParamsClose));
        // Newlines may stand between the head and its "{", unlike after BEGIN or after a rule's
        // pattern, where a newline ends the search for an action.
        while (type(*k) == T::Newline && *k < toks_.size())
            ++*k;
        if (type(*k) != T::LBrace)
            return sink_.fail(*k < toks_.size() ? toks_[*k].from : n_,
                              say(Say::AwkErrFunctionBody));
        return action(k, Say::AwkActionOpenFunction);
    }
    // A pattern, a range's two, and the action if one follows on the line.
    bool pattern(std::size_t* k) {
        // Looks ahead for the end of the pattern before reading it, because the first part already
        // has to say what kind of pattern this is. The end is the first "{", newline or ";"
        // outside parentheses and brackets.
        const std::size_t start = *k;
        std::size_t end = start;
        int depth = 0;
        bool range = false;
        while (end < toks_.size()) {
            const T ty = toks_[end].type;
            if (depth == 0 && (ty == T::LBrace || ty == T::Newline || ty == T::Semi))
                break;
            if (ty == T::LParen || ty == T::LBracket)
                ++depth;
            if (ty == T::RParen || ty == T::RBracket)
                --depth;
            // Only a comma outside parentheses makes a range: "/a/,/b/" is one, while the comma in
            // "substr($0, 1)" is at depth 1 and separates arguments.
            if (depth == 0 && ty == T::Comma)
                range = true;
            ++end;
        }
        const bool lone = end == start + 1 && toks_[start].type == T::Regex;
        const bool hasAction = type(end) == T::LBrace;
        // A range wins over the other kinds. "/a/" alone is a regex pattern, but "/a/ && x" has
        // more than one token and counts as an expression.
        kind_ = range ? Say::AwkRangePattern : lone ? Say::AwkRegexPattern : Say::AwkExprPattern;
        ruleNote_ = true;
        if (!expression(k, end, true))
            return false;
        if (!hasAction) {
            // The ";" is added before the note, so when there is one, it is the last part and
            // carries the note.
            if (*k < toks_.size() && toks_[*k].type == T::Semi)
                add(toks_[(*k)++], ExplainKind::Separator, say(Say::AwkRuleSemicolon));
            // The rule's last part says that it prints.
            sink_.note(say(Say::AwkNoAction));
            return true;
        }
        return action(k, Say::AwkActionOpen);
    }
    // A string that a regex-taking place reads as a dynamic regular expression.
    bool dynamicRegex(const Tok& t) {
        add(Tok{T::String, t.from, t.from + 1}, ExplainKind::Regex,
            rule(say(Say::AwkDynamicRegexOpen)));
        // Builds the expression as it stands after the string's own escapes are read. The two
        // lists run beside it: byte i of the expression was written in the script from from[i] up
        // to to[i], which lets its parts point back at the script.
        QByteArray re;
        std::vector<qsizetype> from, to;
        for (qsizetype p = t.from + 1; p < t.to - 1;) {
            const qsizetype at = p;
            if (s_[p] != '\\' || p + 1 >= t.to - 1) {
                re += s_[p];
                from.push_back(at);
                to.push_back(++p);
                continue;
            }
            const char d = s_[p + 1];
            p += 2;
            // An escape without a case below stands for the character after the backslash, so "\/"
            // gives "/". The range still covers both bytes of the script.
            char value = d;
            switch (d) {
            case 'n':
                value = '\n';
                break;
            case 't':
                value = '\t';
                break;
            case 'r':
                value = '\r';
                break;
            case 'f':
                value = '\f';
                break;
            case 'v':
                value = '\v';
                break;
            case 'a':
                value = '\a';
                break;
            case 'b':
                value = '\b';
                break;
            default:
                break;
            }
            // Takes up to three octal digits, as "\056" shows: 0, then 5, then 5 * 8 + 6 = 46,
            // which is ".". That one byte of the expression stands for four bytes of the script.
            if (d >= '0' && d <= '7') {
                int v = d - '0';
                for (int m = 0; m < 2 && p < t.to - 1 && s_[p] >= '0' && s_[p] <= '7'; ++m)
                    v = v * 8 + (s_[p++] - '0');
                value = char(v);
            }
            if (d == '\\' && p < t.to - 1) {
                // "\\" is one backslash, which escapes what follows in the expression: both
                // go to the regular expression, from "\\" and the next character.
                re += '\\';
                from.push_back(at);
                to.push_back(p);
                continue;
            }
            re += value;
            from.push_back(at);
            to.push_back(p);
        }
        // Taken after the opening quote was added, so the loop below goes over just the parts of
        // the expression.
        const qsizetype firstPart = sink_.size();
        if (!regexExplain(re, from, to, read_, sink_))
            return false;
        // Where the string's text is not the expression's, say what the expression got.
        for (qsizetype i = firstPart; i < sink_.size(); ++i) {
            const QByteArrayView written = sink_.bytes(i);
            // A backslash in the written text means that the string's escapes had a say in this
            // part, so the reader may see more characters than the expression got.
            if (written.contains('\\'))
                sink_.noteAt(i, say(Say::AwkStringEscapeNote).arg(shown(written)));
        }
        add(Tok{T::String, t.to - 1, t.to}, ExplainKind::Regex, say(Say::AwkDynamicRegexClose));
        return true;
    }
    // Adds the opening slash, the expression and the closing slash. It returns nothing, so the
    // caller must ask the sink whether the expression was refused.
    void regexConstant(const Tok& t, Say opening) {
        add(Tok{T::Regex, t.from, t.from + 1}, ExplainKind::Regex, rule(say(opening)));
        // Leaves out the two slashes: for "/ab/" from 10 to 14 the expression is the two bytes
        // that start at 11.
        regexExplainAt(s_.sliced(t.from + 1, t.to - t.from - 2), t.from + 1, read_, sink_);
        if (!sink_.failed())
            add(Tok{T::Regex, t.to - 1, t.to}, ExplainKind::Regex, say(Say::AwkRegexClose));
    }
    // Tokens [*k, end) of a pattern, a statement or several; stops early at a "}" that closes
    // the action (returned with *k on it).
    bool expression(std::size_t* k, std::size_t end, bool inPattern) {
        // A built-in call whose ")" is still to come: which argument is an expression, which
        // argument is being read, both from 0, and how many parentheses and brackets are open
        // inside it. The depth tells its own commas from those of a call nested in it.
        struct Call {
            int regexArg;
            int arg;
            int depth;
        };
        std::vector<Call> calls;
        // Holds their places in the script, so that a missing closing sign can be reported where
        // the opening one stands.
        std::vector<qsizetype> parens; // open ( and [
        int printDepth = -1;           // parens open where print began: its > and | redirect
        // Goes through the tokens in a row and builds no tree; what a token means comes from its
        // neighbours and from the depth. A "continue" skips the add() at the end of the loop, for
        // tokens that make no part or whose parts are already added.
        for (; *k < end; ++*k) {
            const Tok& t = toks_[*k];
            const QByteArrayView word = text(t);
            const int depth = int(parens.size());
            Sentence explanation;
            ExplainKind kind = ExplainKind::Operator;
            switch (t.type) {
            case T::Newline:
                // Inside parentheses a line may break only after a comma, "&&" or "||". Something
                // is open here, so there is a token before this one and the index cannot go below
                // 0.
                if (!parens.empty()) {
                    const std::size_t before = *k - 1;
                    if (!(type(before) == T::Comma || opIs(before, "&&") || opIs(before, "||")))
                        return sink_.fail(t.from, say(Say::AwkErrNewlineInParens));
                }
                printDepth = -1;
                continue;
            case T::Semi:
                printDepth = -1;
                kind = ExplainKind::Separator;
                explanation = say(Say::AwkSemicolon);
                break;
            case T::LBrace:
                // Counts the blocks inside the action. The action's own "{" was taken by action()
                // and is not counted, which is how its "}" is known below.
                ++blocks_;
                blockOpen_.push_back(t.from);
                kind = ExplainKind::Separator;
                explanation = say(Say::AwkBlockOpen);
                break;
            case T::RBrace:
                if (blocks_ == 0)
                    return true; // the action's own
                --blocks_;
                blockOpen_.pop_back();
                printDepth = -1;
                kind = ExplainKind::Separator;
                explanation = say(Say::AwkBlockClose);
                break;
            case T::LParen:
            case T::LBracket:
                parens.push_back(t.from);
                kind = ExplainKind::Separator;
                // A "(" that touches the name before it opens a call, as in "f(x)"; with a blank
                // between them it is a plain parenthesis.
                explanation =
                    t.type == T::LBracket ? say(Say::AwkSubscriptOpen)
                    : *k > 0 && toks_[*k - 1].type == T::Name && toks_[*k - 1].to == t.from
                        ? say(Say::AwkCallOpen)
                        : say(Say::AwkParenOpen);
                break;
            case T::RParen:
            case T::RBracket:
                if (parens.empty())
                    return sink_.fail(t.from, say(Say::AwkErrUnexpected).arg(shown(word)));
                parens.pop_back();
                // The depth was taken before the pop, so it is still the depth inside the call,
                // and only the call's own ")" ends it.
                if (!calls.empty() && calls.back().depth == depth)
                    calls.pop_back();
                kind = ExplainKind::Separator;
                explanation =
                    t.type == T::RBracket ? say(Say::AwkSubscriptClose) : say(Say::AwkParenClose);
                break;
            case T::Comma:
                // Commas of a nested call or subscript are at another depth and do not count: in
                // "sub(f(a, b), c)" only the second comma moves sub on to its next argument.
                if (!calls.empty() && calls.back().depth == depth)
                    ++calls.back().arg;
                // In a pattern a comma at depth 0 stands between the two ends of a range;
                // elsewhere it separates values.
                kind = inPattern && depth == 0 ? ExplainKind::Pattern : ExplainKind::Separator;
                explanation =
                    inPattern && depth == 0 ? say(Say::AwkRangeComma) : say(Say::AwkComma);
                break;
            case T::Keyword:
                kind = ExplainKind::Command;
                // These words start a rule of their own, so here they mean that something before
                // them was not finished or not expected.
                if (word == "BEGIN" || word == "END" || word == "BEGINFILE" || word == "ENDFILE" ||
                    word == "function" || word == "func")
                    return sink_.fail(t.from, say(Say::AwkErrUnexpected).arg(shown(word)));
                if (word == "print" || word == "printf")
                    printDepth = depth;
                explanation = say(find(Keywords, word)->say);
                break;
            case T::Number:
                kind = ExplainKind::Literal;
                explanation = say(Say::AwkNumber).arg(shown(word));
                break;
            case T::String: {
                const bool afterMatch = *k > 0 && (opIs(*k - 1, "~") || opIs(*k - 1, "!~"));
                // The string must be the whole rest of its argument. In "sub("a", "b")" the first
                // string is argument 0 and a comma follows, so it is read as an expression; the
                // second is argument 1 and stays a plain string. In "sub("a" x, y)" a name follows
                // the string, so it stays plain as well.
                const bool argument = !calls.empty() && calls.back().depth == depth &&
                                      calls.back().arg == calls.back().regexArg &&
                                      (type(*k + 1) == T::Comma || type(*k + 1) == T::RParen);
                if (afterMatch || argument) {
                    if (!dynamicRegex(t))
                        return false;
                    continue;
                }
                kind = ExplainKind::Literal;
                explanation = say(Say::AwkString);
                break;
            }
            case T::Regex:
                regexConstant(t, *k > 0 && (opIs(*k - 1, "~") || opIs(*k - 1, "!~"))
                                     ? Say::AwkRegexOpenMatched
                                     : Say::AwkRegexOpen);
                // regexConstant() gives no result, so a refused expression shows only in the sink.
                if (sink_.failed())
                    return false;
                continue;
            case T::End:
                continue;
            case T::Directive:
                kind = ExplainKind::Function;
                // The sentence names what stands after the "@".
                explanation = say(Say::AwkIndirectCall).arg(shown(word.sliced(1)));
                break;
            case T::Name: {
                // Awk wants the "(" of a user's function right after the name. "f(x)" is a call,
                // while in "f (x)" the name is a variable next to a parenthesis.
                const bool call = type(*k + 1) == T::LParen && toks_[*k + 1].from == t.to;
                if (const Word* f = find(Functions, word)) {
                    kind = ExplainKind::Function;
                    explanation = say(f->say);
                    // A built-in may have blanks before its "(", so touching is not asked for.
                    // Without a "(", as in "length > 5", no call is noted, since no ")" would come
                    // to end it.
                    if (type(*k + 1) == T::LParen)
                        calls.push_back({regexArgument(word), 0, depth + 1});
                } else if (const Word* v = find(Variables, word)) {
                    kind = ExplainKind::Variable;
                    explanation = say(v->say);
                } else if (call) {
                    kind = ExplainKind::Function;
                    explanation = say(Say::AwkUserCall).arg(shown(word));
                } else {
                    kind = ExplainKind::Variable;
                    explanation = type(*k + 1) == T::LBracket
                                      ? say(Say::AwkArray).arg(shown(word))
                                      : say(Say::AwkVariable).arg(shown(word));
                }
                break;
            }
            case T::Op: {
                // Not null, because lex() makes Op tokens from the entries of this same table.
                const Word* op = find(Operators, word);
                explanation = say(op->say);
                // "$" and a number that touches it become one part, and the number is stepped over
                // here. In "$NF" or "$(i + 1)" the "$" stays a part of its own and the field's
                // number is explained after it.
                if (word == "$" && type(*k + 1) == T::Number && toks_[*k + 1].from == t.to) {
                    const Tok& number = toks_[++*k];
                    const QByteArrayView digits = text(number);
                    sink_.add(t.from, number.to, ExplainKind::Variable,
                              rule(digits == "0" ? say(Say::AwkFieldZero)
                                                 : say(Say::AwkFieldN).arg(shown(digits))));
                    continue;
                }
                // The same sign means different things by its place. In "print a > "f"" the ">" is
                // at print's depth and writes to a file; in "print (a > b)" it is one deeper and
                // compares. A "<" reads from a file after "getline" or "getline name", and a "|"
                // right before getline reads a command's output.
                if (printDepth >= 0 && depth == printDepth &&
                    (word == ">" || word == ">>" || word == "|" || word == "|&"))
                    explanation = say(word == ">"    ? Say::OpWriteTo
                                      : word == ">>" ? Say::OpAppendTo
                                      : word == "|"  ? Say::OpPipeTo
                                                     : Say::OpCoprocess);
                else if (word == "<" && *k > 0 &&
                         (text(toks_[*k - 1]) == "getline" ||
                          (*k > 1 && text(toks_[*k - 2]) == "getline" && type(*k - 1) == T::Name)))
                    explanation = say(Say::OpReadFrom);
                else if (word == "|" && type(*k + 1) == T::Keyword &&
                         text(toks_[*k + 1]) == "getline")
                    explanation = say(Say::OpPipeFrom);
                break;
            }
            }
            add(t, kind, rule(explanation));
        }
        // Reports the innermost sign still open, the last one put on the stack.
        if (!parens.empty())
            return sink_.fail(parens.back(), say(Say::AwkErrUnclosedParen));
        return true;
    }
    // The first part of a rule's pattern says what kind of pattern it is.
    Sentence rule(Sentence explanation) {
        // The note is used up by the first part that asks for it, so the later parts of the same
        // pattern do not repeat it.
        if (!ruleNote_)
            return explanation;
        ruleNote_ = false;
        return explanation.after(say(kind_));
    }
    // "{", the statements, "}".
    bool action(std::size_t* k, Say opening) {
        // Expects k on the "{" and leaves it after the matching "}". The "{" is kept at hand for
        // the failure below.
        const Tok& open = toks_[*k];
        add(open, ExplainKind::Separator, say(opening));
        ++*k;
        // Clears what an earlier pattern or action left behind: the body's parts must not carry a
        // pattern's note, and the count of blocks must start at 0 for the action's own "}" to be
        // known.
        ruleNote_ = false;
        blocks_ = 0;
        blockOpen_.clear();
        if (!expression(k, toks_.size(), false))
            return false;
        // The tokens ran out before the action's "}". The failure points at the innermost block
        // still open, or at the action's own "{" when its inner blocks are closed.
        if (*k >= toks_.size())
            return sink_.fail(blockOpen_.empty() ? open.from : blockOpen_.back(),
                              say(Say::AwkErrUnclosedBrace));
        add(toks_[(*k)++], ExplainKind::Separator, say(Say::AwkActionClose));
        return true;
    }

    QByteArrayView s_;
    qsizetype n_;
    Sink& sink_;
    RegexRead read_;
    std::vector<Tok> toks_;
    // Places of the backslashes that continue a line. lex() gathers them without making tokens,
    // and run() turns them into parts after parsing.
    std::vector<qsizetype> continued_;
    // Names defined so far, kept to refuse a second definition. Calls are not looked up here, so a
    // function may be called before the place that defines it.
    QSet<QByteArray> functions_;
    int blocks_ = 0;
    // Places of the "{" of the open blocks, the innermost last. It grows and shrinks together with
    // blocks_, so its size equals that count.
    std::vector<qsizetype> blockOpen_;
    // Set by pattern() together with ruleNote_ and read by rule(); it has a meaning only while the
    // note is still to be given.
    Say kind_ = Say::AwkExprPattern;
    bool ruleNote_ = false;
};

} // namespace

// A new scanner for each call, so function names and open blocks of one script do not reach the
// next. False means that the script was refused, with the place and the reason in the sink.
bool gawkExplain(QByteArrayView script, Sink& sink) {
    return AwkScan(script, sink).run();
}

} // namespace ruvex::explain
