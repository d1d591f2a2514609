/*
 * Throws a fatal end as an exception that holds its own copy of the text, with null stored as "".
 */
#include "tests/support/fatal_throw.h"

FatalThrown::FatalThrown(const FatalEnd& end)
    : std::runtime_error(end.text ? end.text : "<quiet>"),
      text(end.text ? end.text : ""),
      status(end.status),
      aborted(end.aborted) {}

void ThrowOnFatal(const FatalEnd& end) { throw FatalThrown(end); }

void ThrowFatalEnds() { SetFatalEndAction(ThrowOnFatal); }
