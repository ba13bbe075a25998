#pragma once

// Where the help tells of each construct the explainer names: the quick reference of each
// language (help/sed.html, grep.html, gawk.html), an entry a construct.

#include "run/explain.h"
#include "run/explaintext.h"

#include <QList>

namespace ruvex::explain {

// The tools' pages a row holds for.
enum HelpTools : unsigned { S = 1, G = 2, A = 4 };

// One row of the table: the sentence a part is said by, the pages, the entry's anchor there.
struct HelpRow {
    Say say;
    unsigned tools;
    const char* anchor;
};

// Every row, for the check that the pages hold each anchor.
QList<HelpRow> helpRows();

// The quick reference's page of a tool, under help/ ("sed.html"); empty for none.
QString helpPage(ExplainDialect::Tool tool);

// The page and anchor of the entry for a part the sentence says, in the tool's page
// ("sed.html#cmd-s"); empty where the page has no entry for it.
QString helpEntry(Say sentence, ExplainDialect::Tool tool);

} // namespace ruvex::explain
