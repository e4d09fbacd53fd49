// The disk critical-error handler (interrupt 24h): shows a message chosen by the error,
// waits for a key and fails the operation. Not built: with no handler installed the
// emulated DOS fails the operation silently.
#pragma once

namespace files {

void InstallCriticalErrorHandler();

}  // namespace files
