/*
 * Forwards key requests to the one installed reader; a missing reader and a failed read both count
 * as ended input and leave no key.
 */
#include "core/key_reader.h"

#include "core/key_state.h"
#include "core/program_end.h"

namespace core {
namespace {

KeyReader g_reader;

}  // namespace

void InstallKeyReader(const KeyReader& reader) { g_reader = reader; }

bool ReadKeyUnlessInputEnded() {
    if (g_reader.read != nullptr && g_reader.read()) return true;
    g_key_event.key = key::kNone;
    return false;
}

KeyCode ReadKey() {
    if (!ReadKeyUnlessInputEnded()) EndProgram();
    return g_key_event.key;
}

}  // namespace core
