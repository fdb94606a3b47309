// The program's own Russian words for the system errors a rename or a folder read can meet, so
// that what the user reads does not depend on the translations the C library has installed.
#pragma once

#include <QString>

// A short Russian text for `systemError` (an errno value); an error nobody listed keeps the C
// library's text, with its number.
QString SystemErrorText(int systemError);
