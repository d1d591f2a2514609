// The fatal path as an exception, so that a test can see where FatalExit or
// AssertFailed would have ended the process, and with what.
#pragma once

#include <stdexcept>
#include <string>

#include "base/fatal.h"

struct FatalThrown : std::runtime_error {
  explicit FatalThrown(const FatalEnd& end);

  std::string text;  // the message shown; "" for the quiet way out
  int status;        // the exit status the process would have ended with
  bool aborted;      // ended by AssertFailed (abnormally)
};
// what() is the text, or "<quiet>" for the quiet way out.

// The end action that throws FatalThrown.
[[noreturn]] void ThrowOnFatal(const FatalEnd& end);

// Makes every fatal end throw FatalThrown until SetFatalEndAction(nullptr)
// (or the base layer's reset) puts the real end back.
void ThrowFatalEnds();
