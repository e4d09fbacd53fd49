// How code below the key pipeline asks for a key: the key reader port. Start-up installs
// the pipeline (ReadKey with its type-ahead, macro text, function keys and break handling),
// so that the message display, prompts, menus and editors read every key the same way
// without reaching up to it. Until a reader is installed no input will ever come.
#pragma once

#include "core/key_codes.h"

namespace core {

struct KeyReader {
    // Waits for the next key and leaves it in g_key_event.key; false (the key is 0) when
    // no input will ever come.
    bool (*read)() = nullptr;
};

// Installs the reader (an empty record removes it).
void InstallKeyReader(const KeyReader& reader);

// The next key (also in g_key_event.key). When no input will ever come the program ends
// (EndProgram).
KeyCode ReadKey();

// As ReadKey, but when no input will ever come it returns false (the key is 0) instead of
// ending the program: for waits that must let their caller finish, such as the message
// display.
bool ReadKeyUnlessInputEnded();

}  // namespace core
