#include "files/critical_error.h"

namespace files {

void InstallCriticalErrorHandler() {
    // Puts the handler into pc::g_vectors.critical.
}

}  // namespace files
